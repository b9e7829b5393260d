/*
 * Renders and runs the audit of a finished timetable through a flat snapshot instead of the
 * working set itself. Audit builds one audit::Index from a Snapshot and passes it to TimeRules,
 * SequenceRules and PlanRules, which append to one vector in that order. AuditTimetable first
 * flattens a WorkingSet with the run's settings into a Snapshot. Text is shared by both
 * FindingText overloads through a Names set of lookups: by database id for a snapshot, by 1-based
 * row for a working set. WithOrigin then marks findings the user caused by hand.
 */
#include "engine/audit/audit.h"

#include <functional>
#include <sstream>

#include "engine/audit/audit_index.h"
#include "engine/audit/audit_rules.h"

namespace kelvora {

namespace {

// English names for Describe; "?" covers any value outside the listed enumerators.
const char* BreachName(Breach b) {
    switch (b) {
        case Breach::ClassSharing:
            return "class sharing";
        case Breach::TeacherDoubleBooked:
            return "teacher double-booked";
        case Breach::TeacherExcluded:
            return "excluded teachers together";
        case Breach::VenueOverCapacity:
            return "venue over capacity";
        case Breach::ClassRestricted:
            return "class restricted";
        case Breach::SubjectRestricted:
            return "subject restricted";
        case Breach::TeacherRestricted:
            return "teacher restricted";
        case Breach::VenueRestricted:
            return "venue restricted";
        case Breach::BrokenBlock:
            return "broken block";
        case Breach::VenueNumbering:
            return "venue numbering";
        case Breach::CountMismatch:
            return "count mismatch";
        case Breach::OutsideConsecutiveRange:
            return "block outside its part of the day";
        case Breach::NextToSameLesson:
            return "next to the same lesson";
        case Breach::GroupApart:
            return "combined class apart";
        case Breach::PartnerApart:
            return "second teacher apart";
        case Breach::ProgressBehind:
            return "out of step with a parallel class";
        case Breach::CrossGradeDay:
            return "teacher's other grade on the day";
        case Breach::OtherSubjectDay:
            return "teacher's other subject on the day";
        case Breach::OverPlan:
            return "more lessons than planned";
        case Breach::Incomplete:
            return "fewer lessons than planned";
    }
    return "?";
}

// Four name lookups, so one Text serves both the id-keyed snapshot and the row-numbered working
// set.
struct Names {
    std::function<std::string(int)> klass, subject, teacher, venue;
};

// Days 2 to 8 pick the seven weekday names in order; any other day falls back to a numbered day of
// day-1.
std::string WhenText(int day, int period) {
    static const char* const kDays[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    const std::string d = day >= 2 && day <= 8 ? kDays[day - 2] : "第" + std::to_string(day - 1) + "天";
    return d + "第" + std::to_string(period) + "节";
}

// The segment text is built for every finding but only the counter breaches (CountMismatch,
// OverPlan, Incomplete) use it, and they omit the time. GroupApart names the other class only when
// otherClass is set.
std::string Text(const Names& n, const Finding& f) {
    const std::string klass = n.klass(f.klass);
    const std::string other = n.klass(f.otherClass);
    std::string lesson = klass;
    if (f.subject > 0) lesson += " " + n.subject(f.subject);
    if (f.teacher > 0) lesson += "（" + n.teacher(f.teacher) + "）";
    const std::string at = f.day > 0 ? WhenText(f.day, f.period) + " " : std::string();
    static const char* const kSegs[] = {"早自习", "上下午", "晚自习"};
    const std::string seg = f.segment >= 0 && f.segment <= 2 ? kSegs[f.segment] : "?";
    switch (f.breach) {
        case Breach::ClassSharing:
            return at + lesson + "：同一班级同时有两节不能共用的课";
        case Breach::TeacherDoubleBooked:
            return at + lesson + "：教师同时在" + other + "上课";
        case Breach::TeacherExcluded:
            return at + lesson + "：与互斥教师在" + other + "同时上课";
        case Breach::VenueOverCapacity:
            return at + "场地" + n.venue(f.venue) + "：同时使用的班级超过容量";
        case Breach::ClassRestricted:
            return at + lesson + "：排在班级受限（×）的位置";
        case Breach::SubjectRestricted:
            return at + lesson + "：排在课程受限（×）的位置";
        case Breach::TeacherRestricted:
            return at + lesson + "：排在教师受限（×）的位置";
        case Breach::VenueRestricted:
            return at + lesson + "：排在场地" + n.venue(f.venue) + "受限（×）的位置";
        case Breach::BrokenBlock:
            return at + lesson + "：连堂课不完整";
        case Breach::VenueNumbering:
            return at + lesson + "：单双节使用场地的编号不对";
        case Breach::OutsideConsecutiveRange:
            return at + lesson + "：连堂课不在规定的安排时段";
        case Breach::NextToSameLesson:
            return at + lesson + "：与同一课程相邻（非连堂）";
        case Breach::GroupApart:
            return at + lesson + "：合班课没有与合班班级" + (f.otherClass > 0 ? other : std::string()) +
                   "同时上课";
        case Breach::PartnerApart:
            return at + lesson + "：没有与本班另一任课教师同时上课";
        case Breach::ProgressBehind:
            return at + lesson + "：课程进度与平行班" + other + "不一致";
        case Breach::CrossGradeDay:
            return at + lesson + "：教师当天还有其他年级的课";
        case Breach::OtherSubjectDay:
            return at + lesson + "：教师当天还有其他学科的课";
        case Breach::CountMismatch:
            return lesson + "：教学计划的" + seg + "已排节数与课表不符";
        case Breach::OverPlan:
            return lesson + "：" + seg + "已排节数超过教学计划";
        case Breach::Incomplete:
            return lesson + "：" + seg + "还有课程未排";
    }
    return at + lesson;
}

// Linear search for the first row whose id matches, "?" if none; the lambda keeps a reference to
// rows, so it must not outlive them.
template <typename Rows>
std::function<std::string(int)> ById(const Rows& rows) {
    return [&rows](int id) -> std::string {
        for (const auto& r : rows)
            if (r.id == id) return r.name;
        return "?";
    };
}

// Rows are 1-based; "?" for 0, negative or past-the-end numbers.
template <typename Rows>
std::function<std::string(int)> ByRow(const Rows& rows) {
    return [&rows](int row) -> std::string {
        if (row < 1 || row > static_cast<int>(rows.size())) return "?";
        return rows[static_cast<std::size_t>(row - 1)].name;
    };
}

}  // namespace

// The automatic or by-hand mark is added only for findings with a time, as counter findings have
// no single lesson.
std::string Finding::Describe() const {
    std::ostringstream s;
    s << BreachName(breach);
    if (day > 0) s << " at day " << day << " period " << period;
    s << ": class " << klass;
    if (otherClass > 0) s << " with class " << otherClass;
    s << ", subject " << subject << ", teacher " << teacher;
    if (venue > 0) s << ", venue " << venue;
    if (planRow > 0) s << ", plan row " << planRow << " segment " << segment;
    if (day > 0) s << (automatic ? " (automatic)" : " (by hand)");
    return s.str();
}

// The index is built once and shared by all three rule groups.
std::vector<Finding> Audit(const audit::Snapshot& snapshot, const AuditOptions& options) {
    std::vector<Finding> out;
    const audit::Index index(snapshot);
    audit::TimeRules(index, out);
    audit::SequenceRules(index, options, out);
    audit::PlanRules(index, options, out);
    return out;
}

// Settings and options are value-initialized: no strict setting and neither extra option.
std::vector<Finding> AuditTimetable(const WorkingSet& ws) { return AuditTimetable(ws, {}, {}); }

std::vector<Finding> AuditTimetable(const WorkingSet& ws, const ScheduleSettings& settings,
                                    const AuditOptions& options) {
    // A null grid gives no findings without flattening anything.
    if (ws.grid.IsNull()) return {};
    return Audit(audit::FlattenWorkingSet(ws, settings), options);
}

namespace {

// Only by-hand findings with a time get the suffix; counter findings never do.
std::string WithOrigin(std::string text, const Finding& f) {
    if (f.byHand && f.day > 0) text += "（手动排的课）";
    return text;
}

}  // namespace

std::string FindingText(const audit::Snapshot& s, const Finding& f) {
    return WithOrigin(Text({ById(s.classes), ById(s.subjects), ById(s.teachers), ById(s.venues)}, f), f);
}

std::string FindingText(const WorkingSet& ws, const Finding& f) {
    return WithOrigin(Text({ByRow(ws.classes), ByRow(ws.subjects), ByRow(ws.teachers), ByRow(ws.venues)}, f),
                      f);
}

}  // namespace kelvora
