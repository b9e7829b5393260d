#pragma once
// The rules that tie a lesson to other lessons of the week, judged on the whole timetable a
// placement leaves behind:
//  - combined class: the members of a combined-class group (each class with the subject and
//    teacher of its group row) are taught together, hand lessons and automatic ones alike: the
//    lessons of a member stand at the lessons of every other member whose share of the segment
//    (its plan count, or its lessons when more are placed) is at least as large. While the week
//    is being filled, a member's lessons that stand where the other member has none may number
//    no more than the other member's lessons still to place (those can still join them);
//  - second teacher: the same for the teachers of a subject the class has from two teachers;
//  - progress ("课程进度" strict): the k-th main-segment lesson of a class lies after the (k-1)-th
//    and before the (k+1)-th lesson of every parallel class (same grade, subject and teacher);
//    classes whose subject comes in blocks take no part, on either side.
// A lesson is numbered by its place in the week, not by the order it was placed in: a lesson put
// between two others renumbers the ones after it, in its own class and, through them, against
// the parallel classes. The progress rule binds the automatic lessons; hand lessons count but are
// never out of step themselves. A placement breaks the progress rule when an automatic lesson (the
// new one, one of its class or of a parallel class) is out of step afterwards and was not before,
// and it breaks the group or second-teacher rule when it leaves more lessons alone than can still
// be joined, over what was so before; what was out of line already does not close the position.
// The group and second-teacher rules do not depend on the order lessons are placed in: every
// part of a timetable that keeps them passes them, so a search in any order finds it.
//
// Cost: the constructor walks the segment's cells of the classes concerned once; a judgement costs
// about the number of their lessons.

#include <string>
#include <vector>

#include "engine/model/working_set.h"
#include "engine/rules/judgement_rule.h"
#include "engine/rules/primitives.h"

namespace kelvora {

class LinkedLessons {
public:
    // The lessons of plan row `planRow` placed in `segment` (kSegEarly / kSegMain / kSegEvening)
    // by the automatic run. `progress`: "课程进度" is strict. `linked` false leaves out the group
    // and second-teacher rules (for lessons placed together with their partners as one unit).
    LinkedLessons(const WorkingSet& ws, int planRow, int segment, bool progress, bool linked = true);
    // The same when the caller already knows whether the class has the row's subject from another
    // teacher too (the question otherwise costs a pass over the whole plan).
    LinkedLessons(const WorkingSet& ws, int planRow, int segment, bool progress, bool linked, bool partnered);

    // The first rule (GroupWindow, PartnerWindow, ProgressWindow) that a new lesson at periods
    // period..period+length-1 of the day breaks; Ok when it breaks none.
    Rule Judge(int day, int period, int length) const {
        return m_bindsNothing ? Rule::Ok : JudgeBound(day, period, length);
    }
    // For a lesson moved from (day, period..period+length-1), taken out of the grid this judge was
    // built on: what was out of step before is what was so with the lesson still there, so a move
    // that leaves a parallel class out of step is refused even where taking the lesson out alone
    // would have done so already.
    void MovedFrom(int day, int period, int length, bool automatic);
    // Whether the classes of the group that must still join a new lesson there can ever come: a
    // lesson placed by hand in such a class at that time, or its "×", keeps it away for good. The
    // search leaves such positions out (they lead nowhere); the rule itself allows them.
    bool Joinable(int day, int period, int length) const {
        return m_ties.empty() || JoinableTies(day, period, length);
    }

private:
    Rule JudgeBound(int day, int period, int length) const;
    // No group, second teacher, follower or parallel class to keep in line: every position passes
    // (most plan rows; their judges are asked about every position of a scan).
    void NoteBindsNothing() { m_bindsNothing = m_ties.empty() && (!m_progress || m_parallels.empty()); }
    bool m_bindsNothing = false;

    void Build(const WorkingSet& ws, int planRow, int segment, bool progress, bool linked,
               const bool* partnered);

    // A cell of the week as one number, ordered day by day and period by period.
    static int At(int day, int period) { return day * 256 + period; }

    // One class's lessons of a subject and teacher in week order, for the progress rule.
    struct Cell {
        int at = 0;
        bool continues = false;  // a later period of a block: the lesson before goes on
        bool judged = false;     // an automatic single lesson: bound by the rule
    };
    struct Sequence {
        std::vector<std::pair<int, int>> lessons;  // first and last cell
        std::vector<std::pair<int, int>> judged;   // cell and the 0-based number of its lesson
    };
    static Sequence InOrder(const std::vector<Cell>& cells);
    static void InOrder(const std::vector<Cell>& cells, Sequence& into);
    static std::vector<int> OutOfStep(const Sequence& mine, const Sequence& theirs);
    static void OutOfStep(const Sequence& mine, const Sequence& theirs, std::vector<int>& into);

    struct Parallel {
        Sequence lessons;
        bool bindsUs = false;                 // the placed class's lessons keep in step with this class
        bool boundByUs = false;               // and this class's lessons with the placed class
        std::vector<int> oursOut, theirsOut;  // out of step before the placement
    };

    // A pair of members whose lessons must meet, one of them the placed row.
    bool JoinableTies(int day, int period, int length) const;
    struct Tie {
        int klass = 0, subject = 0, teacher = 0;  // the other member
        bool group = true;                        // a combined-class group, else a second teacher
        bool ownFirst = true;    // the placed row's lessons meet the other's, else the other's meet ours
        std::vector<int> other;  // the other member's lesson cells in the segment, in week order
        int otherShare = 0;      // its plan count, or its lessons when more
        int alone = 0;           // the first member's lessons where the second has none, now
    };
    // Lessons left alone beyond those that can still be joined, for a tie, with `added` new cells
    // of the placed row of which `met` stand at the other member's lessons (0 and 0: as it is).
    int Excess(const Tie& tie, int added, int met) const;
    bool Breaks(bool group, int day, int period, int length) const;
    bool BreaksProgress(int day, int period, int length) const;

    const WorkingSet& m_ws;
    int m_klass = 0;
    int m_subject = 0;
    int m_teacher = 0;
    PeriodRange m_range;

    bool m_partnered = false;
    std::vector<Tie> m_ties;
    std::vector<int> m_ownAt;  // the placed row's lesson cells in the segment (group or partner only)
    int m_ownPlanned = 0;      // the plan count of the placed (class, subject, teacher) in the segment

    // Progress.
    bool m_progress = false;
    std::vector<Cell> m_ownCells;
    std::vector<Parallel> m_parallels;
};

}  // namespace kelvora
