/*
 * Judges whether a lesson of a plan row, placed at a position of the segment's range, stays with
 * the lessons it is bound to: the other classes of a combined-class group (GroupWindow), the
 * class's other teachers of the subject (PartnerWindow) and parallel classes taught the subject by
 * the same teacher (ProgressWindow). Construction reads the grid once into sorted position lists,
 * plan counts and out-of-step baselines. JudgeBound then compares each candidate against those
 * baselines, so a position is refused only when it makes matters worse than they already are.
 * MovedFrom rebuilds the progress baselines and must come before judging when a placed lesson is
 * being moved.
 */
#include "engine/rules/linked_lessons.h"

#include <algorithm>
#include <set>
#include <span>
#include <tuple>

namespace kelvora {

namespace {

bool ValidClass(const WorkingSet& ws, int klass) { return klass >= 1 && klass <= ws.grid.Classes(); }

// True when any entry of the cell has both the subject and the teacher; the block position and
// manual flag are ignored here.
bool Holds(const KBCell& cell, int subject, int teacher) {
    return std::any_of(cell.begin(), cell.end(),
                       [&](const LessonEntry& e) { return e.subject == subject && e.teacher == teacher; });
}

}  // namespace

LinkedLessons::LinkedLessons(const WorkingSet& ws, int planRow, int segment, bool progress, bool linked)
    : m_ws(ws) {
    Build(ws, planRow, segment, progress, linked, nullptr);
    NoteBindsNothing();
}

LinkedLessons::LinkedLessons(const WorkingSet& ws, int planRow, int segment, bool progress, bool linked,
                             bool partnered)
    : m_ws(ws) {
    Build(ws, planRow, segment, progress, linked, &partnered);
    NoteBindsNothing();
}

void LinkedLessons::Build(const WorkingSet& ws, int planRow, int segment, bool progress, bool linked,
                          const bool* partnered) {
    // planRow is 1-based.
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    m_klass = row.klass;
    m_subject = row.subject;
    m_teacher = row.teacher;
    m_range = SegmentRange(ws.format, segment);
    // Without a set range or with a class outside 1..Classes() nothing is tied and progress is
    // never built, so JudgeBound finds nothing to break.
    if (!m_range.IsSet() || !ValidClass(ws, m_klass)) return;

    if (linked) {
        // The members tied to the placed row: the other rows of its own (first) combined-class
        // group; the rows whose own group holds it; the other teachers of its class and subject.
        auto cellsOf = [&](int klass, int subject, int teacher) {
            // Positions are collected day by day, then period by period; the binary_search calls
            // below rely on this giving lists ascending in At.
            std::vector<int> cells;
            for (int d = m_range.firstDay; d <= m_range.lastDay; ++d)
                for (int p = m_range.firstPeriod; p <= m_range.lastPeriod; ++p)
                    if (Holds(ws.grid.Cell(d, p, klass), subject, teacher)) cells.push_back(At(d, p));
            return cells;
        };
        auto tie = [&](bool group, bool ownFirst, int klass, int subject, int teacher) {
            Tie t;
            t.klass = klass;
            t.subject = subject;
            t.teacher = teacher;
            t.group = group;
            t.ownFirst = ownFirst;
            t.other = cellsOf(klass, subject, teacher);
            m_ties.push_back(std::move(t));
        };
        // The first row of each other class in a group.
        auto firstRowsOf = [&](const std::string& group, int exceptClass) {
            std::vector<const CombinedRow*> rows;
            for (const CombinedRow& r : ws.combined)
                if (r.group == group && r.klass != exceptClass && ValidClass(ws, r.klass) &&
                    std::none_of(rows.begin(), rows.end(),
                                 [&](const CombinedRow* o) { return o->klass == r.klass; }))
                    rows.push_back(&r);
            return rows;
        };
        // In the row's own group every other class's lessons must meet ours (ownFirst true): each
        // own lesson without a lesson of that class beside it counts as alone.
        const CombinedLookup own = FindCombinedGroup(ws, m_klass, m_subject, m_teacher);
        if (own.found)
            for (const CombinedRow* r : firstRowsOf(own.group, m_klass))
                tie(true, true, r->klass, r->subject, r->teacher);
        std::set<std::string> holding;
        for (const CombinedRow& r : ws.combined)
            if (r.klass == m_klass && r.subject == m_subject && r.teacher == m_teacher)
                holding.insert(r.group);
        std::set<std::tuple<int, int, int>> seen;
        // With no group holding our row the loop runs over an empty span and ties nothing.
        for (const CombinedRow& r : holding.empty() ? std::span<const CombinedRow>() : ws.combined) {
            if (holding.count(r.group) == 0 || r.klass == m_klass || !ValidClass(ws, r.klass)) continue;
            // Each (class, subject, teacher) of the holding groups is looked at once, even when it
            // appears in several of them.
            if (!seen.insert({r.klass, r.subject, r.teacher}).second) continue;
            const CombinedLookup theirs = FindCombinedGroup(ws, r.klass, r.subject, r.teacher);
            if (!theirs.found) continue;
            // Tied only when that member's own first group picks our row as our class's first row;
            // then its lessons must be met by ours (ownFirst false).
            for (const CombinedRow* m : firstRowsOf(theirs.group, r.klass))
                if (m->klass == m_klass && m->subject == m_subject && m->teacher == m_teacher)
                    tie(true, false, r.klass, r.subject, r.teacher);
        }
        // Second teacher: the class has the subject from another teacher too.
        if (partnered)
            m_partnered = *partnered;
        else
            m_partnered = std::any_of(ws.plan.begin(), ws.plan.end(), [&](const PlanRow& r) {
                return r.klass == m_klass && r.subject == m_subject && r.teacher != m_teacher;
            });
        // Each other teacher is tied both ways, so lessons of either side left without the other
        // count.
        if (m_partnered) {
            std::set<int> teachers;
            for (const PlanRow& r : ws.plan)
                if (r.klass == m_klass && r.subject == m_subject && r.teacher != m_teacher)
                    teachers.insert(r.teacher);
            for (const int t : teachers) {
                tie(false, true, m_klass, m_subject, t);
                tie(false, false, m_klass, m_subject, t);
            }
        }
        if (!m_ties.empty()) {
            m_ownAt = cellsOf(m_klass, m_subject, m_teacher);
            // The plan counts of the placed row and of every tied member, in one pass over the plan.
            const auto seg = static_cast<std::size_t>(segment);
            for (const PlanRow& r : ws.plan) {
                if (r.klass == m_klass && r.subject == m_subject && r.teacher == m_teacher)
                    m_ownPlanned += r.planned[seg];
                for (Tie& t : m_ties)
                    if (r.klass == t.klass && r.subject == t.subject && r.teacher == t.teacher)
                        t.otherShare += r.planned[seg];
            }
            for (Tie& t : m_ties) {
                // A side with more placed lessons than planned counts its placed number, so
                // toPlace in Excess never goes below zero for it.
                t.otherShare = std::max(t.otherShare, static_cast<int>(t.other.size()));
                const std::vector<int>& first = t.ownFirst ? m_ownAt : t.other;
                const std::vector<int>& second = t.ownFirst ? t.other : m_ownAt;
                // alone counts the lessons of the side that must be met which have no lesson of
                // the other side at the same position.
                for (const int at : first)
                    if (!std::binary_search(second.begin(), second.end(), at)) ++t.alone;
            }
        }
    }

    // Progress: main-segment lessons with a teacher, of classes whose subject has no block rule.
    m_progress = progress && segment == kSegMain && m_teacher != 0 &&
                 !FindConsecutiveRule(ws, m_klass, m_subject).found;
    if (!m_progress) return;
    auto cellsOf = [&](int klass) {
        std::vector<Cell> cells;
        for (int d = m_range.firstDay; d <= m_range.lastDay; ++d)
            for (int p = m_range.firstPeriod; p <= m_range.lastPeriod; ++p) {
                Cell c{At(d, p), false, false};
                bool held = false;
                for (const LessonEntry& e : ws.grid.Cell(d, p, klass)) {
                    if (e.subject != m_subject || e.teacher != m_teacher) continue;
                    held = true;
                    // A cell continues the previous one when an entry there is not the first
                    // period of its block; it is judged only for an automatic single lesson, so
                    // manual lessons and blocks never count as out of step.
                    c.continues = c.continues || e.blockPos > 1;
                    c.judged = c.judged || (e.manual == 0 && e.blockLength <= 1);
                }
                if (held) cells.push_back(c);
            }
        return cells;
    };
    m_ownCells = cellsOf(m_klass);
    const Sequence ours = InOrder(m_ownCells);
    // The rows of the subject and teacher, once: (class, grade) of each; a lesson's grade is its
    // class's first row's.
    std::vector<std::pair<int, int>> rows;
    for (const PlanRow& r : ws.plan)
        if (r.subject == m_subject && r.teacher == m_teacher) rows.push_back({r.klass, r.grade});
    auto gradeOf = [&](int klass) {
        for (const auto& [c, g] : rows)
            if (c == klass) return g;
        return ws.Class(klass).grade;
    };
    auto hasRow = [&](int klass, int grade) {
        return std::find(rows.begin(), rows.end(), std::pair{klass, grade}) != rows.end();
    };
    const int ourGrade = gradeOf(m_klass);
    std::set<int> classes;
    for (const auto& [klass, grade] : rows)
        if (klass != m_klass && ValidClass(ws, klass) && !FindConsecutiveRule(ws, klass, m_subject).found &&
            !TaughtTogether(ws, m_klass, klass, m_subject, m_teacher))
            classes.insert(klass);
    for (const int klass : classes) {
        Parallel par;
        // bindsUs: the other class has a row of our grade, so our lessons must keep step with it;
        // boundByUs: the reverse.
        par.bindsUs = hasRow(klass, ourGrade);
        par.boundByUs = hasRow(m_klass, gradeOf(klass));
        if (!par.bindsUs && !par.boundByUs) continue;
        par.lessons = InOrder(cellsOf(klass));
        if (par.bindsUs) par.oursOut = OutOfStep(ours, par.lessons);
        if (par.boundByUs) par.theirsOut = OutOfStep(par.lessons, ours);
        m_parallels.push_back(std::move(par));
    }
}

void LinkedLessons::MovedFrom(int day, int period, int length, bool automatic) {
    if (!m_progress || m_parallels.empty()) return;
    std::vector<Cell> cells;
    const int first = At(day, period);
    auto it = m_ownCells.begin();
    for (; it != m_ownCells.end() && it->at < first; ++it) cells.push_back(*it);
    // The moved lesson is put back at its old place among the own cells; m_ownCells itself is left
    // unchanged.
    for (int i = 0; i < length; ++i) cells.push_back({first + i, i > 0, automatic && length <= 1});
    for (; it != m_ownCells.end(); ++it) cells.push_back(*it);
    const Sequence before = InOrder(cells);
    for (Parallel& par : m_parallels) {
        if (par.bindsUs) par.oursOut = OutOfStep(before, par.lessons);
        if (par.boundByUs) par.theirsOut = OutOfStep(par.lessons, before);
    }
    m_bindsNothing = false;
}

LinkedLessons::Sequence LinkedLessons::InOrder(const std::vector<Cell>& cells) {
    Sequence s;
    InOrder(cells, s);
    return s;
}

void LinkedLessons::InOrder(const std::vector<Cell>& cells, Sequence& s) {
    s.lessons.clear();
    s.judged.clear();
    for (const Cell& c : cells) {
        // A continuing cell right after the previous lesson's last period extends that lesson, so
        // a three-period block at 5..7 becomes the one lesson (5, 7).
        if (c.continues && !s.lessons.empty() && s.lessons.back().second == c.at - 1)
            s.lessons.back().second = c.at;
        else
            s.lessons.push_back({c.at, c.at});
        // Records the judged cell with the 0-based index of the lesson it belongs to.
        if (c.judged) s.judged.push_back({c.at, static_cast<int>(s.lessons.size()) - 1});
    }
}

std::vector<int> LinkedLessons::OutOfStep(const Sequence& mine, const Sequence& theirs) {
    std::vector<int> out;
    OutOfStep(mine, theirs, out);
    return out;
}

void LinkedLessons::OutOfStep(const Sequence& mine, const Sequence& theirs, std::vector<int>& out) {
    out.clear();
    const auto n = static_cast<int>(theirs.lessons.size());
    // Our k-th lesson (1-based) must start after their (k-1)-th ends and before their (k+1)-th
    // starts; a missing neighbour sets no bound. Example: k = 2 at 10 with theirs (3,3), (8,8),
    // (12,12): 3 < 10 and 10 < 12, so it is in step.
    for (const auto& [at, index] : mine.judged) {
        const int k = index + 1;
        const bool afterPrevious =
            k < 2 || k - 1 > n || theirs.lessons[static_cast<std::size_t>(k - 2)].second < at;
        const bool beforeNext = k + 1 > n || at < theirs.lessons[static_cast<std::size_t>(k)].first;
        if (!afterPrevious || !beforeNext) out.push_back(at);
    }
}

// Returns how many lessons of the side that must be met stay alone beyond what the other side's
// unplaced lessons could still cover. Example with ownFirst: alone 1, added 1, met 0 gives 2;
// otherShare 3 with 2 placed gives toPlace 1; the excess is 1 against 0 without the candidate.
int LinkedLessons::Excess(const Tie& tie, int added, int met) const {
    const int ownLessons = static_cast<int>(m_ownAt.size()) + added;
    const int ownShare = std::max(m_ownPlanned, ownLessons);
    const int otherLessons = static_cast<int>(tie.other.size());
    int alone = 0, toPlace = 0;
    if (tie.ownFirst) {
        // When our share exceeds theirs, not every own lesson can have a partner, so none is
        // counted.
        if (ownShare > tie.otherShare) return 0;  // our extra lessons may stand alone
        alone = tie.alone + added - met;
        toPlace = tie.otherShare - otherLessons;
    } else {
        if (tie.otherShare > ownShare) return 0;
        // Our new lessons that land on their cells cover that many of their alone lessons, and our
        // added lessons leave fewer of ours to place.
        alone = tie.alone - met;
        toPlace = ownShare - ownLessons;
    }
    return std::max(0, alone - toPlace);
}

bool LinkedLessons::JoinableTies(int day, int period, int length) const {
    const int ownShare = std::max(m_ownPlanned, static_cast<int>(m_ownAt.size()) + length);
    for (const Tie& t : m_ties) {
        // Only group ties where the other class's lessons must be met by ours and its share does
        // not exceed ours are looked at.
        if (!t.group || t.ownFirst || t.otherShare > ownShare) continue;  // the other class need not come
        const ClassRow& klass = m_ws.Class(t.klass);
        const SubjectRow* subject = t.subject >= 1 && t.subject <= static_cast<int>(m_ws.subjects.size())
                                        ? &m_ws.Subject(t.subject)
                                        : nullptr;
        for (int p = period; p < period + length; ++p) {
            // A period already met by the tied class needs no check; otherwise that class's or
            // subject's "×" or a manual entry there returns false.
            if (std::binary_search(t.other.begin(), t.other.end(), At(day, p))) continue;
            if ((klass.restriction && klass.restriction->At(day, p) == kForbidden) ||
                (subject && subject->restriction && subject->restriction->At(day, p) == kForbidden))
                return false;
            for (const LessonEntry& e : m_ws.grid.Cell(day, p, t.klass))
                if (e.manual != 0) return false;
        }
    }
    return true;
}

bool LinkedLessons::Breaks(bool group, int day, int period, int length) const {
    for (const Tie& t : m_ties) {
        if (t.group != group) continue;
        int met = 0;
        for (int p = period; p < period + length; ++p)
            if (std::binary_search(t.other.begin(), t.other.end(), At(day, p))) ++met;
        // The candidate breaks a tie only when it raises that tie's excess above the excess
        // without it.
        if (Excess(t, length, met) > Excess(t, 0, 0)) return true;
    }
    return false;
}

bool LinkedLessons::BreaksProgress(int day, int period, int length) const {
    if (m_parallels.empty()) return false;
    // Scratch kept between calls: this runs for every position judged.
    thread_local std::vector<Cell> cells;
    thread_local Sequence ours;
    thread_local std::vector<int> out;
    cells.clear();
    const int first = At(day, period);
    auto it = m_ownCells.begin();
    for (; it != m_ownCells.end() && it->at < first; ++it) cells.push_back(*it);
    // The candidate's later periods continue its first, and it is judged only as a single lesson.
    for (int i = 0; i < length; ++i) cells.push_back({first + i, i > 0, length <= 1});
    for (; it != m_ownCells.end(); ++it) cells.push_back(*it);
    InOrder(cells, ours);
    for (const Parallel& par : m_parallels) {
        if (par.bindsUs) {
            OutOfStep(ours, par.lessons, out);
            // out is ascending like the judged cells, as std::includes needs; any lesson out of
            // step that the baseline did not already have refuses the position.
            if (!std::includes(par.oursOut.begin(), par.oursOut.end(), out.begin(), out.end())) return true;
        }
        if (par.boundByUs) {
            OutOfStep(par.lessons, ours, out);
            if (!std::includes(par.theirsOut.begin(), par.theirsOut.end(), out.begin(), out.end()))
                return true;
        }
    }
    return false;
}

Rule LinkedLessons::JudgeBound(int day, int period, int length) const {
    if (!m_range.IsSet()) return Rule::Ok;
    // Group ties are judged before partner ties, and progress last; the first rule broken is
    // returned.
    if (Breaks(true, day, period, length)) return Rule::GroupWindow;
    if (Breaks(false, day, period, length)) return Rule::PartnerWindow;
    if (m_progress && BreaksProgress(day, period, length)) return Rule::ProgressWindow;
    return Rule::Ok;
}

}  // namespace kelvora
