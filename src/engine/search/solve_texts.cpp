/*
 * Turns the rule instances behind an unsatisfiable segment into sentences a timetabler reads. Each
 * instance kind gets its own wording. The capacity, class and teacher kinds also add up the
 * periods the segment's items ask of that venue, class or teacher, and set them against the
 * segment's cell count. Name lookups return an empty string for ids out of range, so a rule with
 * an unknown id still yields a sentence. CauseText puts the segment's name first and joins the
 * per-instance sentences; an empty cause means the plan counts alone.
 */
#include "engine/search/solve_texts.h"

#include <algorithm>
#include <set>

#include "engine/search/candidates.h"

namespace kelvora {

namespace {

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// Ids are 1-based in all four name helpers; anything outside 1..size gives an empty name instead
// of reaching the working set's accessor.
std::string ClassName(const WorkingSet& ws, int klass) {
    return klass >= 1 && klass <= static_cast<int>(ws.classes.size()) ? ws.Class(klass).name : std::string();
}
std::string SubjectName(const WorkingSet& ws, int subject) {
    return subject >= 1 && subject <= static_cast<int>(ws.subjects.size()) ? ws.Subject(subject).name
                                                                           : std::string();
}
std::string TeacherName(const WorkingSet& ws, int teacher) {
    return teacher >= 1 && teacher <= static_cast<int>(ws.teachers.size()) ? ws.Teacher(teacher).name
                                                                           : std::string();
}

std::string VenueName(const WorkingSet& ws, int venue) {
    return venue >= 1 && venue <= static_cast<int>(ws.venues.size()) ? ws.Venue(venue).name : std::string();
}

// Cells of the segment (days x periods).
int SegmentCells(const WorkingSet& ws, int segment) {
    const PeriodRange r = SearchRange(ws.format, segment);
    // Days times periods, with the period span clamped at zero so an inverted period range gives 0
    // cells; e.g. days 1..5 and periods 9..10 give 5 × 2 = 10.
    return (r.lastDay - r.firstDay + 1) * std::max(0, r.lastPeriod - r.firstPeriod + 1);
}

// The lessons a rule concerns, counted in periods, and the first few named.
struct Lessons {
    int periods = 0;
    std::vector<std::string> names;
    // Periods add up on every call, but a name is listed only if it is new and fewer than three
    // are listed, so repeated items of one class and subject count in full and appear once.
    void Add(const std::string& name, int n) {
        periods += n;
        if (names.size() < 3 && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    std::string List() const {
        std::string s;
        // Names are joined by the ideographic comma and the ellipsis is always appended, even with
        // fewer than three names; with no names the result is only the brackets and the ellipsis.
        for (std::size_t i = 0; i < names.size(); ++i) s += (i ? "、" : "") + names[i];
        return "（" + s + "……）";
    }
};

template <typename Pred>
Lessons LessonsOf(const WorkingSet& ws, const std::vector<WorkItem>& items, Pred pred) {
    Lessons out;
    for (const WorkItem& item : items) {
        // planRow is 1-based, hence the minus one.
        const PlanRow& row = ws.plan[static_cast<std::size_t>(item.planRow - 1)];
        // Each item counts its length in periods, so a double lesson adds 2.
        if (pred(row)) out.Add(ClassName(ws, row.klass) + " " + SubjectName(ws, row.subject), item.length);
    }
    return out;
}

}  // namespace

std::string SegmentWords(int segment) {
    // Any value other than the early and main segment constants reads as the evening segment.
    return segment == kSegEarly ? "早自习" : segment == kSegMain ? "上下午" : "晚自习";
}

std::string NotFoundInTimeText(int segment) {
    return "在限定时间内未找到" + SegmentWords(segment) +
           "的完整课表（也未能证明无解），已停止；可延长时间后重试。";
}

std::string NotFoundText(int segment) {
    return "未找到" + SegmentWords(segment) + "的完整课表（未能证明无解），可更换随机种子或延长时间后重试。";
}

std::string RuleInstanceText(const WorkingSet& ws, const RuleInstance& r, int segment,
                             const std::vector<WorkItem>& items) {
    const std::string seg = SegmentWords(segment);
    const std::string cells = std::to_string(SegmentCells(ws, segment));
    switch (r.kind) {
        case RuleInstanceKind::VenueCapacity: {
            // Lessons that use the venue: every lesson, or the odd / even-numbered ones of a class.
            Lessons lessons;
            // An alternating class and subject is counted once for all its items; the set stops
            // later items of the same pair from adding again.
            std::set<std::pair<int, int>> alternating;
            for (const WorkItem& item : items) {
                const PlanRow& row = ws.plan[static_cast<std::size_t>(item.planRow - 1)];
                const VenueLookup v = FindVenueRule(ws, row.klass, row.subject);
                if (!v.found || v.venue != r.a) continue;
                const std::string name = ClassName(ws, row.klass) + " " + SubjectName(ws, row.subject);
                if (!v.Alternating()) {
                    lessons.Add(name, item.length);
                } else if (alternating.insert({row.klass, row.subject}).second) {
                    // Sums the lengths of every item of this class and subject, not only this one,
                    // because the odd/even split applies to their combined numbering.
                    int n = 0;
                    for (const WorkItem& other : items) {
                        const PlanRow& o = ws.plan[static_cast<std::size_t>(other.planRow - 1)];
                        if (o.klass == row.klass && o.subject == row.subject) n += other.length;
                    }
                    // Odd-numbered lessons take the rounded-up half and even-numbered ones the
                    // rounded-down half: 5 periods give 3 odd and 2 even.
                    lessons.Add(name, v.use == kVenueOddLessons ? (n + 1) / 2 : n / 2);
                }
            }
            const bool known = r.a >= 1 && r.a <= static_cast<int>(ws.venues.size());
            // An unknown venue reports capacity 0 instead of reading out of range.
            const int capacity = known ? ws.Venue(r.a).capacity : 0;
            return "场地" + Quoted(VenueName(ws, r.a)) + "（容量" + std::to_string(capacity) + "）在" + seg +
                   "的" + cells + "个时段需安排" + std::to_string(lessons.periods) + "节课" + lessons.List();
        }
        case RuleInstanceKind::ClassCells: {
            const Lessons l = LessonsOf(ws, items, [&](const PlanRow& row) { return row.klass == r.a; });
            return "班级" + Quoted(ClassName(ws, r.a)) + "在" + seg + "的" + cells + "个时段需安排" +
                   std::to_string(l.periods) + "节课" + l.List();
        }
        case RuleInstanceKind::TeacherCells: {
            const Lessons l = LessonsOf(ws, items, [&](const PlanRow& row) { return row.teacher == r.a; });
            return "教师" + Quoted(TeacherName(ws, r.a)) + "在" + seg + "的" + cells + "个时段需上" +
                   std::to_string(l.periods) + "节课" + l.List();
        }
        case RuleInstanceKind::ClassMarks:
            return "班级" + Quoted(ClassName(ws, r.a)) + "的受限时段（×）";
        case RuleInstanceKind::SubjectMarks:
            return "课程" + Quoted(SubjectName(ws, r.a)) + "的受限时段（×）";
        case RuleInstanceKind::TeacherMarks:
            return "教师" + Quoted(TeacherName(ws, r.a)) + "的受限时段（×）";
        case RuleInstanceKind::VenueMarks:
            return "场地" + Quoted(VenueName(ws, r.a)) + "的受限时段（×）";
        case RuleInstanceKind::Exclusion:
            // Equal teacher ids mean the exclusion concerns one teacher alone, so only one name is
            // shown.
            if (r.a == r.b) return "教师" + Quoted(TeacherName(ws, r.a)) + "的互斥设置";
            return "教师" + Quoted(TeacherName(ws, r.a)) + "与教师" + Quoted(TeacherName(ws, r.b)) +
                   "互斥（不能同时上课）";
        case RuleInstanceKind::Consecutive: {
            // The length and weekly count are looked up again from the working set; the instance
            // carries only the class and subject.
            const ConsecutiveLookup c = FindConsecutiveRule(ws, r.a, r.b);
            return "班级" + Quoted(ClassName(ws, r.a)) + "课程" + Quoted(SubjectName(ws, r.b)) +
                   "的连堂规则（" + std::to_string(c.length) + "节连堂" + std::to_string(c.timesPerWeek) +
                   "次）";
        }
        case RuleInstanceKind::SameLessonApart:
            return "班级" + Quoted(ClassName(ws, r.a)) + "课程" + Quoted(SubjectName(ws, r.b)) +
                   "的课不能相邻（非连堂）";
        case RuleInstanceKind::CombinedGroup:
            return "合班" + Quoted(r.group) + "（教师" + Quoted(TeacherName(ws, r.c)) + "）须同时上课";
        case RuleInstanceKind::Partner:
            return "班级" + Quoted(ClassName(ws, r.a)) + "课程" + Quoted(SubjectName(ws, r.b)) +
                   "的两位任课教师须同时上课";
        case RuleInstanceKind::Progress: {
            // Grade ids are 1-based as well; an unknown one leaves the grade blank.
            const std::string grade =
                r.a >= 1 && r.a <= static_cast<int>(ws.grades.size()) ? ws.Grade(r.a).name : "";
            return "课程进度一定一致（" + grade + " " + SubjectName(ws, r.b) + "，教师" +
                   Quoted(TeacherName(ws, r.c)) + "）";
        }
        case RuleInstanceKind::CrossGrade:
            return "教师" + Quoted(TeacherName(ws, r.a)) + "的跨年级课程一定不同一天";
        case RuleInstanceKind::OtherSubject:
            return "教师" + Quoted(TeacherName(ws, r.a)) + "的不同学科课一定不同一天";
    }
    // Reached only for a kind value outside the listed cases.
    return {};
}

std::string CauseText(const WorkingSet& ws, const std::vector<RuleInstance>& cause, int segment,
                      const std::vector<WorkItem>& items) {
    std::string s = SegmentWords(segment) + "无法排下：";
    // An empty cause means no switchable rule was needed, so the text blames the lesson counts
    // against the periods available.
    if (cause.empty()) return s + "各课程的课时数超过了可排的时段";
    for (std::size_t i = 0; i < cause.size(); ++i)
        s += (i ? "；" : "") + RuleInstanceText(ws, cause[i], segment, items);
    return s;
}

}  // namespace kelvora
