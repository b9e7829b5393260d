/*
 * Implements ItemJudge. It also gives each rule its display text and kind, and turns the shared
 * checks' placement verdicts into rules. The constructor reads the row's facts once: its venue,
 * combined group, lesson number and whether the progress rule applies. The per-day teacher answers
 * and the progress window are worked out on first ask and kept in mutable members. Judge runs
 * every check in the candidate builder's order. Open and Collect let the caller pass StaticRule's
 * result in, so the static checks are not run again; Collect also appends the lessons that block
 * the position.
 */
#include "engine/search/judgement.h"

#include <algorithm>

namespace kelvora {

std::string RuleText(Rule rule) {
    switch (rule) {
        case Rule::Ok:
            return "可以排课";
        case Rule::BlockCrossesPart:
            return "连堂跨越上午、下午或自习";
        case Rule::ClassRestricted:
            return "班级受限（×）";
        case Rule::SubjectRestricted:
            return "课程受限（×）";
        case Rule::TeacherRestricted:
            return "教师受限（×）";
        case Rule::VenueRestricted:
            return "场地受限（×）";
        case Rule::OutsideConsecutiveRange:
            return "不在连堂规定的时段";
        case Rule::GroupWindow:
            return "须与合班班级同时上课";
        case Rule::PartnerWindow:
            return "须与本班另一任课教师同时上课";
        case Rule::ProgressWindow:
            return "课程进度须与平行班一致";
        case Rule::NextToSameLesson:
            return "与同一课程相邻（非连堂）";
        case Rule::ClassBusy:
            return "班级有课";
        case Rule::TeacherBusy:
            return "教师有课";
        case Rule::TeacherExcluded:
            return "教师互斥";
        case Rule::VenueFull:
            return "场地容量已满";
        case Rule::VenueAdjustConflict:
            return "场地单双节调整冲突";
        case Rule::CrossGrade:
            return "教师当天有其他年级的课";
        case Rule::OtherSubject:
            return "教师当天有其他学科的课";
    }
    // Reached only when `rule` holds a value outside the listed enumerators; the text is then
    // empty.
    return {};
}

// True for the rules that Collect returns before appending any blockers. Ok and every blocking
// rule give false.
bool RuleIsFixed(Rule rule) {
    switch (rule) {
        case Rule::BlockCrossesPart:
        case Rule::ClassRestricted:
        case Rule::SubjectRestricted:
        case Rule::TeacherRestricted:
        case Rule::VenueRestricted:
        case Rule::OutsideConsecutiveRange:
        case Rule::GroupWindow:
        case Rule::PartnerWindow:
        case Rule::ProgressWindow:
            return true;
        default:
            return false;
    }
}

namespace {

// PlanDone maps to Ok, so a verdict that the row is done never closes a position here.
Rule RuleOf(PlacementVerdict v) {
    switch (v) {
        case PlacementVerdict::Ok:
        case PlacementVerdict::PlanDone:
            return Rule::Ok;
        case PlacementVerdict::ClassRestricted:
            return Rule::ClassRestricted;
        case PlacementVerdict::SubjectRestricted:
            return Rule::SubjectRestricted;
        case PlacementVerdict::TeacherRestricted:
            return Rule::TeacherRestricted;
        case PlacementVerdict::VenueRestricted:
            return Rule::VenueRestricted;
        case PlacementVerdict::ClassBusy:
            return Rule::ClassBusy;
        case PlacementVerdict::TeacherBusy:
            return Rule::TeacherBusy;
        case PlacementVerdict::TeacherExcluded:
            return Rule::TeacherExcluded;
        case PlacementVerdict::VenueFull:
            return Rule::VenueFull;
        case PlacementVerdict::VenueAdjustConflict:
            return Rule::VenueAdjustConflict;
    }
    // Reached only for a verdict value outside the listed enumerators; it is treated as open.
    return Rule::Ok;
}

}  // namespace

ItemJudge::ItemJudge(const WorkingSet& ws, const RankingLookups& lookups, const ScheduleSettings& settings,
                     WorkItem item, int segment, bool linkedWindows)
    : m_ws(ws),
      m_facts(lookups.Row(item.planRow)),
      m_settings(settings),
      m_row(ws.plan[static_cast<std::size_t>(item.planRow - 1)]),
      m_item(item),
      m_segment(segment),
      m_range(SearchRange(ws.format, segment)),
      m_linked(ws, item.planRow, segment, settings.subjectProgress == 1, linkedWindows, m_facts.partner) {
    const int teacher = m_row.teacher;
    const int length = item.length;
    // The number the next lesson of the row takes in this segment. For example, 3 lessons already
    // executed gives k = 4. The progress window is looked up for this number.
    m_k = m_row.executed[static_cast<std::size_t>(segment)] + 1;
    // 0 stands for no venue rule. It is passed as is to the restriction, occupancy and
    // venue-adjustment checks.
    m_venue = m_facts.venue.found ? m_facts.venue.venue : 0;
    m_alternating = m_facts.venue.Alternating();
    if (m_facts.group.found) m_group = m_facts.group.group;
    // Progress is judged only for single lessons of the main segment that have a teacher, no
    // consecutive rule and parallel rows.
    m_progress =
        segment == kSegMain && length == 1 && teacher != 0 && !m_facts.consecutive.found && m_facts.Parallel();

    // Inside the range a day's value is found when first asked (kUnknown until then); the days
    // before the range stay 0.
    for (int d = std::max(m_range.firstDay, 0); d <= std::min(m_range.lastDay, kDaySlots - 1); ++d) {
        // The day range is clamped to 0..kDaySlots-1 so the array index stays in bounds.
        const auto di = static_cast<std::size_t>(d);
        // When the row's fact is false, the day stays 0 and is never read: every caller tests
        // m_facts.otherGrade or otherSubject before asking.
        if (m_facts.otherGrade) m_freeGrade[di] = kUnknown;
        if (m_facts.otherSubject) m_freeSubject[di] = kUnknown;
    }
}

int ItemJudge::FreeOfOtherGradeOn(int day) const {
    // A reference into the cache, so the first ask stores the answer and later asks for the same
    // day reuse it. Judge, Open and Collect treat 0 as a closed day.
    std::int8_t& v = m_freeGrade[static_cast<std::size_t>(day)];
    if (v == kUnknown) v = static_cast<std::int8_t>(FreeOfOtherGrade(m_ws, m_row.teacher, m_row.grade, day));
    return v;
}

int ItemJudge::FreeOfOtherSubjectOn(int day) const {
    std::int8_t& v = m_freeSubject[static_cast<std::size_t>(day)];
    if (v == kUnknown)
        v = static_cast<std::int8_t>(FreeOfOtherSubject(m_ws, m_row.teacher, m_row.subject, day));
    return v;
}

const Window& ItemJudge::ProgressWindow() const {
    // The window depends on the parallel rows, k and the range fixed at construction. It is looked
    // up once, on first use.
    if (!m_progressWinFound) {
        m_progressWin =
            FindProgressWindowOf(m_ws, m_facts.parallelRows, m_row.subject, m_row.teacher, m_k, m_range);
        m_progressWinFound = true;
    }
    return m_progressWin;
}

bool ItemJudge::InProgressWindow(int day, int period) const {
    // When m_progress is false, the short-circuit means the progress window is never looked up.
    return m_progress &&
           InWindow(day, period, m_item.length, ProgressWindow(), m_range.firstPeriod, m_range.lastPeriod);
}

Rule ItemJudge::StaticRule(int d, int p) const {
    const int length = m_item.length;
    if (CrossesPartOfDay(m_ws.format, p, length)) return Rule::BlockCrossesPart;
    if (const auto v = CheckRestrictions(m_ws, d, p, length, m_venue, m_row.teacher, m_row.subject, m_row.klass);
        v != PlacementVerdict::Ok)
        return RuleOf(v);
    // A block of `length` periods starting at p ends at p + length - 1. With a consecutive range
    // of 2..4, a block of two at period 3 ends at 4 and passes; at period 4 it ends at 5 and
    // fails.
    if (length > 1 && (p < m_facts.consecutive.firstPeriod || p + length - 1 > m_facts.consecutive.lastPeriod))
        return Rule::OutsideConsecutiveRange;
    return Rule::Ok;
}

// The static rules come before the linked ones, so a static failure is reported first.
Rule ItemJudge::FixedRule(int d, int p) const {
    if (const Rule fixed = StaticRule(d, p); fixed != Rule::Ok) return fixed;
    return LinkedRule(d, p);
}

Rule ItemJudge::LinkedRule(int d, int p) const {
    const int length = m_item.length;
    if (const Rule linked = m_linked.Judge(d, p, length); linked != Rule::Ok) return linked;
    // The repair keeps to the run's order of progress too, so that what it leaves stays in step.
    if (m_progress && m_settings.subjectProgress == 1 && !InProgressWindow(d, p)) return Rule::ProgressWindow;
    return Rule::Ok;
}

// This uses Joinable instead of the linked rules' Judge, then adds the strict progress window the
// same way LinkedRule does.
bool ItemJudge::InRunOrder(int d, int p) const {
    if (!m_linked.Joinable(d, p, m_item.length)) return false;
    return !(m_progress && m_settings.subjectProgress == 1 && !InProgressWindow(d, p));
}

Rule ItemJudge::Judge(int d, int p) const {
    const int length = m_item.length;
    const int klass = m_row.klass, subject = m_row.subject, teacher = m_row.teacher;
    // The candidate builder's order: block fit, restrictions, occupancy, consecutive range, venue
    // numbering, windows, the strict day rules of teachers.
    const int fit = CheckBlockFit(m_ws, d, p, length, klass, subject, teacher);
    // CheckBlockFit's 1 means the block crosses a part of the day and 2 means it lies next to the
    // same lesson. Any other value counts as fitting.
    if (fit == 1) return Rule::BlockCrossesPart;
    if (fit == 2) return Rule::NextToSameLesson;
    if (const auto v = CheckRestrictions(m_ws, d, p, length, m_venue, teacher, subject, klass);
        v != PlacementVerdict::Ok)
        return RuleOf(v);
    // The row's week validity and the alternating and group facts go in, so odd-week and even-week
    // lessons or joined group lessons can share a cell.
    if (const auto v = CheckOccupancy(m_ws, d, p, length, klass, subject, teacher, m_venue, m_row.weekValidity,
                                      m_alternating, m_group);
        v != PlacementVerdict::Ok)
        return RuleOf(v);
    if (length > 1 && (p < m_facts.consecutive.firstPeriod || p + length - 1 > m_facts.consecutive.lastPeriod))
        return Rule::OutsideConsecutiveRange;
    // The odd/even venue numbering is checked only for rows whose venue use alternates.
    if (m_alternating && CheckVenueAdjustment(m_ws, d, p, klass, subject, teacher, m_venue, m_row.weekValidity,
                                              m_facts.venue.use, m_range, length) != PlacementVerdict::Ok)
        return Rule::VenueAdjustConflict;
    if (const Rule linked = m_linked.Judge(d, p, length); linked != Rule::Ok) return linked;
    // The strict day rules come last. They close the day only when the setting is 1 and the cached
    // day answer is 0.
    if (m_facts.otherGrade && m_settings.teacherCrossGrade == 1 && FreeOfOtherGradeOn(d) == 0)
        return Rule::CrossGrade;
    if (m_facts.otherSubject && m_settings.teacherCrossSubject == 1 && FreeOfOtherSubjectOn(d) == 0)
        return Rule::OtherSubject;
    return Rule::Ok;
}

// Gives the same verdict as Judge once staticRule is known. It calls NextToSameLesson directly
// because the crossing case of CheckBlockFit is a static rule already passed.
bool ItemJudge::Open(int d, int p, Rule staticRule) const {
    if (staticRule != Rule::Ok) return false;
    // Judge without its static rules (the block's part of the day, the marks, the consecutive
    // rule's periods), in the same order otherwise.
    const int length = m_item.length;
    const int klass = m_row.klass, subject = m_row.subject, teacher = m_row.teacher;
    if (NextToSameLesson(m_ws, d, p, length, klass, subject, teacher)) return false;
    if (CheckOccupancy(m_ws, d, p, length, klass, subject, teacher, m_venue, m_row.weekValidity,
                       m_alternating, m_group) != PlacementVerdict::Ok)
        return false;
    if (m_alternating &&
        CheckVenueAdjustment(m_ws, d, p, klass, subject, teacher, m_venue, m_row.weekValidity,
                             m_facts.venue.use, m_range, length) != PlacementVerdict::Ok)
        return false;
    if (m_linked.Judge(d, p, length) != Rule::Ok) return false;
    if (m_facts.otherGrade && m_settings.teacherCrossGrade == 1 && FreeOfOtherGradeOn(d) == 0) return false;
    return !(m_facts.otherSubject && m_settings.teacherCrossSubject == 1 && FreeOfOtherSubjectOn(d) == 0);
}

Rule ItemJudge::Collect(int d, int p, std::vector<BlockingLesson>& out) const {
    return Collect(d, p, out, StaticRule(d, p));
}

Rule ItemJudge::Collect(int d, int p, std::vector<BlockingLesson>& out, Rule staticRule) const {
    // Fixed rules are returned before anything is appended; no removal of lessons would open them.
    if (staticRule != Rule::Ok) return staticRule;
    if (const Rule fixed = LinkedRule(d, p); fixed != Rule::Ok) return fixed;
    const int length = m_item.length;
    const int klass = m_row.klass, subject = m_row.subject, teacher = m_row.teacher;
    Rule first = Rule::Ok;
    // Only the first failing rule is kept as the result, but the later checks still run so that
    // their blockers are appended too.
    auto fail = [&](Rule r) {
        if (first == Rule::Ok) first = r;
    };
    // The block does not cross a part of the day (a static rule), so CheckBlockFit's 2 is this.
    if (NextToSameLesson(m_ws, d, p, length, klass, subject, teacher)) {
        fail(Rule::NextToSameLesson);
        // The neighbours are p - 1 and p + length. For p = 1 with length 2, period 0 is skipped
        // and period 3 is scanned.
        for (const int q : {p - 1, p + length})
            if (q >= 1 && q <= m_ws.format.PeriodCount())
                for (const LessonEntry& e : m_ws.grid.Cell(d, q, klass))
                    if (e.subject == subject && e.teacher == teacher)
                        out.emplace_back(klass, d, q, e, Rule::NextToSameLesson);
    }
    // OccupancyBlockers appends its blockers and returns a verdict. An Ok verdict maps to Ok,
    // which fail ignores.
    fail(RuleOf(OccupancyBlockers(m_ws, d, p, length, klass, subject, teacher, m_venue, m_row.weekValidity,
                                  m_alternating, m_group, out)));
    if (m_alternating)
        fail(RuleOf(VenueAdjustmentBlockers(m_ws, d, p, klass, subject, teacher, m_venue, m_row.weekValidity,
                                            m_facts.venue.use, m_range, length, out)));
    // Both strict rules are worked out first. When both hold, CrossGrade is the rule recorded, and
    // every blocker is tagged CrossGrade, even one caught only by the subject test.
    const bool strictGrade = m_facts.otherGrade && m_settings.teacherCrossGrade == 1 && FreeOfOtherGradeOn(d) == 0;
    const bool strictSubject =
        m_facts.otherSubject && m_settings.teacherCrossSubject == 1 && FreeOfOtherSubjectOn(d) == 0;
    if (strictGrade || strictSubject) {
        fail(strictGrade ? Rule::CrossGrade : Rule::OtherSubject);
        // Every period of the day is scanned: a lesson of the teacher in another grade or subject
        // anywhere that day keeps the position closed.
        for (int q = 1; q <= m_ws.format.PeriodCount(); ++q)
            for (const TimeRef& r : m_ws.grid.TeacherAt(d, q, teacher))
                if ((strictGrade && m_ws.Class(r.klass).grade != m_row.grade) ||
                    (strictSubject && r.lesson.subject != subject))
                    out.emplace_back(r.klass, d, q, r.lesson, strictGrade ? Rule::CrossGrade : Rule::OtherSubject);
    }
    // Ok only if no check appended a failure; otherwise the first rule that failed, in the order
    // above.
    return first;
}

}  // namespace kelvora
