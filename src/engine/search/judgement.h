#pragma once
// One judgement of "may this work item go to this position?" for the automatic run: the first
// rule that closes the position and, when asked, every placed lesson that keeps it closed.
//
// The candidate builder filters positions with Judge(); the repair phase and the explanations of
// unplaced lessons ask Collect(), which names the blocking lessons, so a rule lives in one place.
// Rules come in two kinds: fixed ones (marks, the shape of the day, the consecutive rule's period
// range, the windows that follow other classes' lessons) that no removal of lessons opens, and
// blocking ones (occupancy, neighbours of the same lesson, venue numbering, the strict day rules
// of teachers) that removing the named lessons opens.
//
// Cost: building a judge walks the item's windows once (O(cells of the class and its partners));
// a judgement costs about one CheckOccupancy over the block's periods.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/search/candidates.h"
#include "engine/rules/checks.h"
#include "engine/rules/judgement_rule.h"
#include "engine/rules/linked_lessons.h"

namespace kelvora {

class ItemJudge {
public:
    // `linkedWindows` false leaves out the combined-group and partner windows: the repair phase
    // places such lessons together as one unit instead.
    ItemJudge(const WorkingSet& ws, const RankingLookups& lookups, const ScheduleSettings& settings,
              WorkItem item, int segment, bool linkedWindows = true);

    // The first rule that closes (day, period), in the candidate builder's order; Ok when open.
    Rule Judge(int day, int period) const;
    // Whether Judge(day, period) is Ok, with StaticRule(day, period) already known.
    bool Open(int day, int period, Rule staticRule) const;
    // The same judgement naming the blockers: a fixed rule is returned at once (nothing
    // appended); otherwise every blocking rule is judged and all its blocking lessons appended
    // to `out`. Returns the first failing rule, Ok when the position is open. It keeps to the
    // run's order as well (InRunOrder), so the repair takes the positions the search would.
    Rule Collect(int day, int period, std::vector<BlockingLesson>& out) const;
    // The rules that no lesson opens or closes (the shape of the day, the "×" marks, the
    // consecutive rule's period range): the first failing one, Ok when none. They depend on the
    // position alone, so a caller judging one item often may keep them.
    Rule StaticRule(int day, int period) const;
    // Collect with StaticRule(day, period) already known.
    Rule Collect(int day, int period, std::vector<BlockingLesson>& out, Rule staticRule) const;

    // The automatic run's own order on top of the rules: with strict progress, the k-th lesson of
    // a row placed (k = its lessons placed + 1) goes between the (k-1)-th and (k+1)-th lessons of
    // the parallel classes. Judge() numbers lessons by their place in the week instead; a search
    // that keeps to this order never renumbers a lesson it placed. Combined groups and second
    // teachers need no order: their rule passes every part of a timetable that keeps it; only
    // positions where a class that must join can never come are left out.
    bool InRunOrder(int day, int period) const;

    // Judges a lesson of the row moved from (day, period), taken out of the grid the judge was
    // built on, against the timetable as it was with the lesson there (LinkedLessons::MovedFrom).
    void MovedFrom(int day, int period, bool automatic) {
        m_linked.MovedFrom(day, period, m_item.length, automatic);
    }

    // Facts the ranking reuses.
    const PeriodRange& Range() const { return m_range; }
    bool HasProgressRule() const { return m_progress; }
    bool InProgressWindow(int day, int period) const;
    int FreeOfOtherGradeOn(int day) const;
    int FreeOfOtherSubjectOn(int day) const;
    int Venue() const { return m_venue; }
    int LessonNumber() const { return m_k; }

private:
    Rule FixedRule(int day, int period) const;
    // The fixed rules after the static ones: the lessons the item is tied to.
    Rule LinkedRule(int day, int period) const;
    // The progress window, found when first asked (the repair never asks for it unless strict).
    const Window& ProgressWindow() const;

    const WorkingSet& m_ws;
    const RankingLookups::RowFacts& m_facts;
    const ScheduleSettings& m_settings;
    const PlanRow& m_row;
    WorkItem m_item;
    int m_segment = kSegMain;
    PeriodRange m_range;
    int m_k = 1;
    int m_venue = 0;
    bool m_alternating = false;
    std::string m_group;
    bool m_progress = false;
    mutable Window m_progressWin;
    mutable bool m_progressWinFound = false;
    LinkedLessons m_linked;  // the group, second-teacher and progress rules on the whole week
    // By day number, found when first asked: a judge asked once (the repair's checked placement,
    // the week-order replay) needs one day at most.
    static constexpr std::int8_t kUnknown = -1;
    // Held in the judge itself: thousands of judges are made in a run. Day numbers end at 8.
    static constexpr int kDaySlots = 16;
    mutable std::array<std::int8_t, kDaySlots> m_freeGrade{}, m_freeSubject{};
};

}  // namespace kelvora
