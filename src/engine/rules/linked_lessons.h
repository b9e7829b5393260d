#pragma once
// The rules that tie a lesson to other lessons of the week, judged on the whole timetable a
// placement leaves behind:
//  - combined class: a lesson of a combined-class group stands at a lesson of the group's other
//    classes, unless those classes have fewer lessons of it in the segment;
//  - second teacher: a lesson of a subject the class has from two teachers stands at the other
//    teacher's lesson, unless the other teacher has fewer lessons in the segment;
//  - progress ("课程进度" strict): the k-th main-segment lesson of a class lies after the (k-1)-th
//    and before the (k+1)-th lesson of every parallel class (same grade, subject and teacher);
//    classes whose subject comes in blocks take no part, on either side.
// A lesson is numbered by its place in the week, not by the order it was placed in: a lesson put
// between two others renumbers the ones after it, in its own class and, through them, against
// the parallel classes. These rules bind the automatic lessons; hand lessons count but are never
// out of line themselves. A placement breaks a rule when an automatic lesson (the new one, one of
// its class, of a parallel class, of the group or of the other teacher) is out of line afterwards
// and was not before; what was out of line already does not close the position.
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

private:
    Rule JudgeBound(int day, int period, int length) const;
    // No group, second teacher, follower or parallel class to keep in line: every position passes
    // (most plan rows; their judges are asked about every position of a scan).
    void NoteBindsNothing() {
        m_bindsNothing = !m_hasGroup && m_groupFollowers.empty() && !m_partnered &&
                         m_partnerFollowers.empty() && (!m_progress || m_parallels.empty());
    }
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
    // Automatic lessons of another (class, subject, teacher), or of another teacher of the class,
    // that stand alone where they may; they fall out of line when the new lesson raises the
    // lessons they follow to their own number without standing with them.
    struct Follower {
        std::vector<int> alone;  // automatic lessons at no lesson they follow
        int own = 0;             // their lessons in the segment
        int others = 0;          // the lessons they follow
        int added = 0;           // how many of those one period of the new lesson adds
    };

    bool BreaksGroup(int day, int period, int length) const;
    bool BreaksPartner(int day, int period, int length) const;
    bool BreaksProgress(int day, int period, int length) const;
    static bool FollowerFalls(const Follower& f, int day, int period, int length);

    const WorkingSet& m_ws;
    int m_klass = 0;
    int m_subject = 0;
    int m_teacher = 0;
    PeriodRange m_range;

    // Combined class: the group of the placed lesson and the lessons that follow it.
    bool m_hasGroup = false;
    std::vector<CombinedRow> m_groupRows;  // the group's rows of other classes
    int m_groupOthers = 0;
    std::vector<Follower> m_groupFollowers;

    // Second teacher.
    bool m_partnered = false;
    int m_partnerOthers = 0;
    std::vector<Follower> m_partnerFollowers;

    int m_own = 0;  // lessons of the placed (class, subject, teacher) in the segment

    // Progress.
    bool m_progress = false;
    std::vector<Cell> m_ownCells;
    std::vector<Parallel> m_parallels;
};

}  // namespace kelvora
