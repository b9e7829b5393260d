#include "engine/rules/linked_lessons.h"

#include <algorithm>
#include <set>
#include <span>
#include <tuple>

namespace kelvora {

namespace {

bool ValidClass(const WorkingSet& ws, int klass) { return klass >= 1 && klass <= ws.grid.Classes(); }

bool Holds(const KBCell& cell, int subject, int teacher) {
    return std::any_of(cell.begin(), cell.end(),
                       [&](const LessonEntry& e) { return e.subject == subject && e.teacher == teacher; });
}

// Entries of the class in the range that `match` accepts.
template <typename Match>
int CountEntries(const WorkingSet& ws, int klass, const PeriodRange& range, Match match) {
    int n = 0;
    for (int d = range.firstDay; d <= range.lastDay; ++d)
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
            for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                if (e.subject != 0 && match(e)) ++n;
    return n;
}

int CountLessons(const WorkingSet& ws, int klass, int subject, int teacher, const PeriodRange& range) {
    return CountEntries(ws, klass, range,
                        [&](const LessonEntry& e) { return e.subject == subject && e.teacher == teacher; });
}

bool InNewLesson(int at, int day, int period, int length) {
    return at >= day * 256 + period && at < day * 256 + period + length;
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
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    m_klass = row.klass;
    m_subject = row.subject;
    m_teacher = row.teacher;
    m_range = SegmentRange(ws.format, segment);
    if (!m_range.IsSet() || !ValidClass(ws, m_klass)) return;

    if (linked) {
        // The placed lesson's own group (its first one) and what it follows there.
        const CombinedLookup own = FindCombinedGroup(ws, m_klass, m_subject, m_teacher);
        if (own.found) {
            m_hasGroup = true;
            for (const CombinedRow& r : ws.combined)
                if (r.group == own.group && r.klass != m_klass && ValidClass(ws, r.klass)) {
                    m_groupRows.push_back(r);
                    m_groupOthers += CountLessons(ws, r.klass, r.subject, r.teacher, m_range);
                }
        }
        // Lessons of other classes whose (first) group holds this lesson follow it; only the groups
        // that hold it matter (none when the lesson is in no group).
        std::set<std::string> holding;
        for (const CombinedRow& r : ws.combined)
            if (r.klass == m_klass && r.subject == m_subject && r.teacher == m_teacher)
                holding.insert(r.group);
        std::set<std::tuple<int, int, int>> seen;
        for (const CombinedRow& r : holding.empty() ? std::span<const CombinedRow>() : ws.combined) {
            if (holding.count(r.group) == 0 || r.klass == m_klass || !ValidClass(ws, r.klass)) continue;
            if (!seen.insert({r.klass, r.subject, r.teacher}).second) continue;
            const CombinedLookup theirs = FindCombinedGroup(ws, r.klass, r.subject, r.teacher);
            if (!theirs.found || holding.count(theirs.group) == 0) continue;
            std::vector<const CombinedRow*> mates;  // the group's rows of the other classes
            for (const CombinedRow& g : ws.combined)
                if (g.group == theirs.group && g.klass != r.klass && ValidClass(ws, g.klass))
                    mates.push_back(&g);
            Follower f;
            for (const CombinedRow* g : mates) {
                if (g->klass == m_klass && g->subject == m_subject && g->teacher == m_teacher) ++f.added;
                f.others += CountLessons(ws, g->klass, g->subject, g->teacher, m_range);
            }
            if (f.added == 0) continue;
            for (int d = m_range.firstDay; d <= m_range.lastDay; ++d)
                for (int p = m_range.firstPeriod; p <= m_range.lastPeriod; ++p)
                    for (const LessonEntry& e : ws.grid.Cell(d, p, r.klass)) {
                        if (e.subject != r.subject || e.teacher != r.teacher) continue;
                        ++f.own;
                        if (e.manual != 0) continue;
                        const bool met = std::any_of(mates.begin(), mates.end(), [&](const CombinedRow* g) {
                            return Holds(ws.grid.Cell(d, p, g->klass), g->subject, g->teacher);
                        });
                        if (!met) f.alone.push_back(At(d, p));
                    }
            m_groupFollowers.push_back(std::move(f));
        }

        // Second teacher: the class has the subject from another teacher too.
        if (partnered)
            m_partnered = *partnered;
        else
            m_partnered = std::any_of(ws.plan.begin(), ws.plan.end(), [&](const PlanRow& r) {
                return r.klass == m_klass && r.subject == m_subject && r.teacher != m_teacher;
            });
        if (m_partnered) {
            m_partnerOthers = CountEntries(ws, m_klass, m_range, [&](const LessonEntry& e) {
                return e.subject == m_subject && e.teacher != m_teacher;
            });
            // The other teachers' lessons follow this teacher's (the placed row makes them partnered).
            std::set<int> teachers;
            CountEntries(ws, m_klass, m_range, [&](const LessonEntry& e) {
                if (e.subject == m_subject && e.teacher != m_teacher) teachers.insert(e.teacher);
                return false;
            });
            for (const int t : teachers) {
                Follower f;
                f.added = 1;
                for (int d = m_range.firstDay; d <= m_range.lastDay; ++d)
                    for (int p = m_range.firstPeriod; p <= m_range.lastPeriod; ++p) {
                        const KBCell& cell = ws.grid.Cell(d, p, m_klass);
                        for (const LessonEntry& e : cell) {
                            if (e.subject != m_subject) continue;
                            if (e.teacher != t) {
                                ++f.others;
                                continue;
                            }
                            ++f.own;
                            const bool met = std::any_of(cell.begin(), cell.end(), [&](const LessonEntry& o) {
                                return o.subject == m_subject && o.teacher != t;
                            });
                            if (e.manual == 0 && !met) f.alone.push_back(At(d, p));
                        }
                    }
                m_partnerFollowers.push_back(std::move(f));
            }
        }
    }

    // Only the group and second-teacher rules compare the row's own count (most rows have neither).
    if (m_hasGroup || m_partnered) m_own = CountLessons(ws, m_klass, m_subject, m_teacher, m_range);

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
        if (klass != m_klass && ValidClass(ws, klass) && !FindConsecutiveRule(ws, klass, m_subject).found)
            classes.insert(klass);
    for (const int klass : classes) {
        Parallel par;
        par.bindsUs = hasRow(klass, ourGrade);
        par.boundByUs = hasRow(m_klass, gradeOf(klass));
        if (!par.bindsUs && !par.boundByUs) continue;
        par.lessons = InOrder(cellsOf(klass));
        if (par.bindsUs) par.oursOut = OutOfStep(ours, par.lessons);
        if (par.boundByUs) par.theirsOut = OutOfStep(par.lessons, ours);
        m_parallels.push_back(std::move(par));
    }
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
        if (c.continues && !s.lessons.empty() && s.lessons.back().second == c.at - 1)
            s.lessons.back().second = c.at;
        else
            s.lessons.push_back({c.at, c.at});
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
    for (const auto& [at, index] : mine.judged) {
        const int k = index + 1;
        const bool afterPrevious =
            k < 2 || k - 1 > n || theirs.lessons[static_cast<std::size_t>(k - 2)].second < at;
        const bool beforeNext = k + 1 > n || at < theirs.lessons[static_cast<std::size_t>(k)].first;
        if (!afterPrevious || !beforeNext) out.push_back(at);
    }
}

bool LinkedLessons::FollowerFalls(const Follower& f, int day, int period, int length) {
    if (f.others >= f.own || f.others + f.added * length < f.own) return false;
    return std::any_of(f.alone.begin(), f.alone.end(),
                       [&](int at) { return !InNewLesson(at, day, period, length); });
}

bool LinkedLessons::BreaksGroup(int day, int period, int length) const {
    if (m_hasGroup && m_groupOthers >= m_own + length)
        for (int p = period; p < period + length; ++p) {
            const bool met = std::any_of(m_groupRows.begin(), m_groupRows.end(), [&](const CombinedRow& r) {
                return Holds(m_ws.grid.Cell(day, p, r.klass), r.subject, r.teacher);
            });
            if (!met) return true;
        }
    return std::any_of(m_groupFollowers.begin(), m_groupFollowers.end(),
                       [&](const Follower& f) { return FollowerFalls(f, day, period, length); });
}

bool LinkedLessons::BreaksPartner(int day, int period, int length) const {
    if (!m_partnered) return false;
    if (m_partnerOthers >= m_own + length)
        for (int p = period; p < period + length; ++p) {
            const KBCell& cell = m_ws.grid.Cell(day, p, m_klass);
            const bool met = std::any_of(cell.begin(), cell.end(), [&](const LessonEntry& e) {
                return e.subject == m_subject && e.teacher != m_teacher;
            });
            if (!met) return true;
        }
    return std::any_of(m_partnerFollowers.begin(), m_partnerFollowers.end(),
                       [&](const Follower& f) { return FollowerFalls(f, day, period, length); });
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
    for (int i = 0; i < length; ++i) cells.push_back({first + i, i > 0, length <= 1});
    for (; it != m_ownCells.end(); ++it) cells.push_back(*it);
    InOrder(cells, ours);
    for (const Parallel& par : m_parallels) {
        if (par.bindsUs) {
            OutOfStep(ours, par.lessons, out);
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
    if (BreaksGroup(day, period, length)) return Rule::GroupWindow;
    if (BreaksPartner(day, period, length)) return Rule::PartnerWindow;
    if (m_progress && BreaksProgress(day, period, length)) return Rule::ProgressWindow;
    return Rule::Ok;
}

}  // namespace kelvora
