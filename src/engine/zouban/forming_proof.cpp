// Proofs that a forming request is impossible: counts per course, subject and block, then a SAT
// model of which course may lie in which block.
#include <cadical.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "engine/zouban/forming_model.h"

namespace kelvora::zouban {

// Returns 0 for a non-positive divisor instead of dividing. Otherwise it rounds up: CeilDiv(101,
// 50) = (101 + 49) / 50 = 3.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

namespace {

std::string Num(long long n) { return std::to_string(n); }

// Classes a teacher can take of a course: one per block, within the weekly limit.
int TeacherClasses(const FormingTeacher& t, int hours, int blocks) {
    // With no weekly limit, or a course of zero hours, the teacher can take one class in every
    // block. Otherwise the limit also caps it: a limit of 10 with 3-hour classes over 4 blocks
    // gives min(4, 10 / 3) = 3.
    if (t.weeklyLimit <= 0 || hours <= 0) return blocks;
    return std::min(blocks, t.weeklyLimit / hours);
}

}  // namespace

// Labels are joined with "+" in the order the indexes are given, and a course without a label
// falls back on its name. Each index must be a valid position in in.courses.
std::string CombinationName(const FormingInput& in, const std::vector<int>& courses) {
    std::string name;
    for (int c : courses) {
        if (!name.empty()) name += "+";
        const Course& course = in.courses[size_t(c)];
        name += course.label.empty() ? course.name : course.label;
    }
    return name;
}

// Only rooms seating at least minSize are counted. The class size is capped by the largest such
// room. Teacher course indexes outside the course list are dropped, and repeated ones are merged.
FormingModel BuildFormingModel(const FormingInput& in, int blocks) {
    FormingModel m;
    m.in = &in;
    m.blocks = blocks;
    const size_t n = in.courses.size();
    int largestSeats = 0;
    for (const FormingRoom& r : in.rooms)
        if (r.seats >= in.minSize) {
            ++m.rooms;
            largestSeats = std::max(largestSeats, r.seats);
        }
    // When no room qualifies, largestSeats stays 0, so maxSize becomes 0.
    m.maxSize = std::min(in.maxSize, largestSeats);
    m.demand.assign(n, 0);
    m.teachersOf.assign(n, {});
    for (size_t t = 0; t < in.teachers.size(); ++t)
        for (int c : in.teachers[t].courses)
            if (c >= 0 && size_t(c) < n) m.teachersOf[size_t(c)].push_back(int(t));
    for (auto& list : m.teachersOf) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    std::map<std::vector<int>, std::vector<int>> byCourses;
    for (size_t s = 0; s < in.students.size(); ++s) {
        std::vector<int> courses = in.students[s].courses;
        // Sorting and deduplicating makes two students with the same set of courses, listed in any
        // order or with repeats, share one key and so one combination.
        std::sort(courses.begin(), courses.end());
        courses.erase(std::unique(courses.begin(), courses.end()), courses.end());
        // A student with no walking course adds no demand and joins no combination.
        if (courses.empty()) continue;
        for (int c : courses) ++m.demand[size_t(c)];
        byCourses[courses].push_back(int(s));
    }
    // The std::map walks its keys in lexicographic order, so the combinations come out in the same
    // order for the same input.
    for (auto& [courses, students] : byCourses) m.combinations.push_back({courses, std::move(students)});
    m.least.assign(n, 0);
    m.most.assign(n, 0);
    for (size_t c = 0; c < n; ++c) {
        if (m.demand[c] == 0) continue;
        // Fewest classes that can hold the demand: 95 students with maxSize 45 need CeilDiv(95,
        // 45) = 3. The max(1, …) keeps the divisor positive when maxSize is 0.
        m.least[c] = CeilDiv(m.demand[c], std::max(1, m.maxSize));
        int teacherClasses = 0;
        for (int t : m.teachersOf[c])
            teacherClasses += TeacherClasses(in.teachers[size_t(t)], in.courses[c].hours, blocks);
        // Each class needs minSize students, so 95 students with minSize 20 allow at most 95 / 20
        // = 4 classes.
        const int bySize = in.minSize > 0 ? m.demand[c] / in.minSize : m.demand[c];
        // The ceiling is the tightest of three bounds: the class sizes, the qualified teachers'
        // capacity over the blocks, and one class per room per block.
        m.most[c] = std::min({bySize, teacherClasses, blocks * m.rooms});
    }
    return m;
}

// The checks run in stages, and each stage returns before the next. Per-course faults are reported
// before subject totals, and subject totals before grade totals, so a later count is never blamed
// when an earlier one already fails.
std::vector<std::string> CountCauses(const FormingModel& m) {
    const FormingInput& in = *m.in;
    std::vector<std::string> causes;
    const std::string blocks = Num(m.blocks);
    // Students with more walking courses than blocks.
    std::vector<const Combination*> tooMany;
    long tooManyStudents = 0;
    for (const Combination& k : m.combinations)
        if (int(k.courses.size()) > m.blocks) {
            tooMany.push_back(&k);
            tooManyStudents += long(k.students.size());
        }
    // More than three such combinations are folded into one sentence that names only the first as
    // an example.
    if (tooMany.size() > 3)
        causes.push_back(Num(long(tooMany.size())) + "种组合共" + Num(tooManyStudents) +
                         "名学生的走班科目多于" + blocks + "个时段（如组合 " +
                         CombinationName(in, tooMany.front()->courses) + " 有" +
                         Num(long(tooMany.front()->courses.size())) + "门）");
    else
        for (const Combination* k : tooMany)
            causes.push_back("组合 " + CombinationName(in, k->courses) + " 的" +
                             Num(long(k->students.size())) + "名学生有" + Num(long(k->courses.size())) +
                             "门走班科目，多于" + blocks + "个时段");
    bool anyDemand = false;
    for (int d : m.demand) anyDemand = anyDemand || d > 0;
    // Every combination adds demand, so with no demand there is also no combination and `causes`
    // is empty here.
    if (!anyDemand) return causes;
    if (m.rooms == 0) {
        causes.push_back("没有可用的走班教室（座位不少于每班最少人数" + Num(in.minSize) + "人的教室）");
        return causes;
    }
    // Counted rooms all seat at least minSize, so m.maxSize can fall below minSize only through
    // in.maxSize. That is why in.maxSize is the number reported.
    if (m.maxSize < in.minSize) {
        causes.push_back("每班最多人数" + Num(in.maxSize) + "人少于最少人数" + Num(in.minSize) + "人");
        return causes;
    }
    // The text names the room only when the room, not maxSize, caps the class size.
    const std::string sizeText =
        m.maxSize < in.maxSize
            ? "每班最多" + Num(m.maxSize) + "人（最大的走班教室只有" + Num(m.maxSize) + "个座位）"
            : "每班最多" + Num(m.maxSize) + "人";
    for (size_t c = 0; c < in.courses.size(); ++c) {
        const int n = m.demand[c];
        if (n == 0) continue;
        const Course& course = in.courses[c];
        const std::string head = course.name + Num(n) + "人";
        if (n < in.minSize) {
            causes.push_back(head + "，少于每班最少人数" + Num(in.minSize) + "人，组不成教学班");
            continue;
        }
        // The classes needed cannot all be filled. For example, 50 students with sizes 30 to 40
        // give least 2: one class cannot hold 50, and 2 × 30 = 60 exceeds 50.
        if (m.least[c] * in.minSize > n) {
            causes.push_back(head + "，每班" + Num(in.minSize) + "至" + Num(m.maxSize) +
                             "人，无法分成人数合规的教学班（" + Num(m.least[c] - 1) + "个班容纳不下，" +
                             Num(m.least[c]) + "个班凑不满）");
            continue;
        }
        if (m.teachersOf[c].empty()) {
            causes.push_back(head + "，没有可任" + course.name + "的教师");
            continue;
        }
        int teacherClasses = 0;
        for (int t : m.teachersOf[c])
            teacherClasses += TeacherClasses(in.teachers[size_t(t)], course.hours, m.blocks);
        if (teacherClasses < m.least[c]) {
            std::string text = head + "，" + sizeText + "，至少需要" + Num(m.least[c]) + "个教学班；可任" +
                               course.subject + "的教师只有" + Num(long(m.teachersOf[c].size())) + "位";
            // The clause about blocks and weekly limits is added only when it explains something.
            // With one block and no limit cutting in, teacherClasses equals the number of
            // teachers, and the head already says it.
            if (teacherClasses != long(m.teachersOf[c].size()) * m.blocks || m.blocks > 1)
                text += "，在" + blocks + "个时段中（每人每个时段一个班、不超过每周课时上限）最多上" +
                        Num(teacherClasses) + "个班";
            causes.push_back(text);
        }
    }
    if (!causes.empty()) return causes;
    // Per subject: the weekly lessons its teachers can give (teachers may take several levels).
    std::map<std::string, std::vector<int>> coursesOfSubject;
    for (size_t c = 0; c < in.courses.size(); ++c)
        if (m.demand[c] > 0) coursesOfSubject[in.courses[c].subject].push_back(int(c));
    for (const auto& [subject, courses] : coursesOfSubject) {
        long long need = 0;
        int classes = 0, longest = 0;
        std::set<int> teachers;
        for (int c : courses) {
            // `need` is the weekly lessons of the fewest classes. Each teacher can give at most
            // one class per block, so at most blocks × longest lessons, cut by the weekly limit.
            need += 1LL * m.least[size_t(c)] * in.courses[size_t(c)].hours;
            classes += m.least[size_t(c)];
            longest = std::max(longest, in.courses[size_t(c)].hours);
            teachers.insert(m.teachersOf[size_t(c)].begin(), m.teachersOf[size_t(c)].end());
        }
        long long can = 0;
        for (int t : teachers) {
            const int limit = in.teachers[size_t(t)].weeklyLimit;
            can +=
                limit > 0 ? std::min<long long>(limit, 1LL * m.blocks * longest) : 1LL * m.blocks * longest;
        }
        // The class count is checked first. The lesson count is reported only when the classes
        // themselves would fit.
        if (classes > int(teachers.size()) * m.blocks)
            causes.push_back(subject + "至少需要" + Num(classes) + "个教学班；可任" + subject + "的" +
                             Num(long(teachers.size())) + "位教师在" + blocks + "个时段中最多上" +
                             Num(long(teachers.size()) * m.blocks) + "个班");
        else if (need > can)
            causes.push_back(subject + "的教学班至少需要每周" + Num(need) + "节课；可任" + subject + "的" +
                             Num(long(teachers.size())) + "位教师按每周课时上限最多共上" + Num(can) + "节");
    }
    if (!causes.empty()) return causes;
    // Grade-wide, the fewest classes of all courses must fit into blocks × usable rooms, and into
    // blocks × distinct walking teachers.
    long long total = 0;
    std::set<int> walkingTeachers;
    for (size_t c = 0; c < in.courses.size(); ++c) {
        total += m.least[c];
        if (m.demand[c] > 0) walkingTeachers.insert(m.teachersOf[c].begin(), m.teachersOf[c].end());
    }
    if (total > 1LL * m.blocks * m.rooms)
        causes.push_back("走班至少需要" + Num(total) + "个教学班；" + blocks + "个时段、每个时段" +
                         Num(m.rooms) + "间可用教室，最多只能开" + Num(1LL * m.blocks * m.rooms) + "个");
    else if (total > 1LL * m.blocks * long(walkingTeachers.size()))
        causes.push_back("走班至少需要" + Num(total) + "个教学班；" + Num(long(walkingTeachers.size())) +
                         "位走班教师在" + blocks + "个时段中最多上" +
                         Num(1LL * m.blocks * long(walkingTeachers.size())) + "个班");
    return causes;
}

namespace {

// CaDiCaL polls terminate() while solving. With no cancel flag it never stops. The flag only needs
// to be seen eventually, so a relaxed load is enough.
class StopWhenCancelled : public CaDiCaL::Terminator {
public:
    explicit StopWhenCancelled(const std::atomic<bool>* cancel) : m_cancel(cancel) {}
    bool terminate() override { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>* m_cancel;
};

// At most `k` of `lits` true (sequential counter).
void AtMost(CaDiCaL::Solver& s, int& nextVar, const std::vector<int>& lits, int k) {
    const int n = int(lits.size());
    if (k >= n) return;
    if (k <= 0) {
        for (int x : lits) s.add(-x), s.add(0);
        return;
    }
    // r[i][j]: at least j+1 of the first i+1 literals are true.
    std::vector<std::vector<int>> r(size_t(n), std::vector<int>(size_t(k), 0));
    for (auto& row : r)
        for (int& v : row) v = nextVar++;
    // Per literal: it raises the first count, counts carry forward, a true literal lifts the count
    // by one, and a true literal after k true ones is forbidden. With k = 1 over a, b: a → r0, b ∧
    // r0 → false, so a and b are never both true.
    for (int i = 0; i < n; ++i) {
        const int x = lits[size_t(i)];
        s.add(-x), s.add(r[size_t(i)][0]), s.add(0);
        if (i > 0) {
            for (int j = 0; j < k; ++j)
                s.add(-r[size_t(i - 1)][size_t(j)]), s.add(r[size_t(i)][size_t(j)]), s.add(0);
            for (int j = 1; j < k; ++j)
                s.add(-x), s.add(-r[size_t(i - 1)][size_t(j - 1)]), s.add(r[size_t(i)][size_t(j)]), s.add(0);
            s.add(-x), s.add(-r[size_t(i - 1)][size_t(k - 1)]), s.add(0);
        }
    }
}

// Every injective map of `k` positions to `blocks` blocks, in lexicographic order.
void Patterns(int k, int blocks, std::vector<int>& current, std::vector<bool>& used,
              std::vector<std::vector<int>>& out) {
    if (int(current.size()) == k) {
        out.push_back(current);
        return;
    }
    for (int b = 0; b < blocks; ++b) {
        if (used[size_t(b)]) continue;
        used[size_t(b)] = true;
        current.push_back(b);
        Patterns(k, blocks, current, used, out);
        current.pop_back();
        used[size_t(b)] = false;
    }
}

}  // namespace

// Yields nothing when k exceeds blocks, and a single empty pattern when k is 0.
std::vector<std::vector<int>> BlockPatterns(int k, int blocks) {
    std::vector<std::vector<int>> out;
    std::vector<int> current;
    std::vector<bool> used(size_t(std::max(blocks, 0)), false);
    if (k <= blocks) Patterns(k, blocks, current, used, out);
    return out;
}

// Variables start at 1 because 0 ends a clause. Courses nobody takes get no y variables, and their
// entries stay 0 and are never used.
std::vector<std::string> LayoutCauses(const FormingModel& m, bool* cancelled) {
    if (cancelled) *cancelled = false;
    const FormingInput& in = *m.in;
    const int blocks = m.blocks;
    const size_t n = in.courses.size();
    CaDiCaL::Solver solver;
    StopWhenCancelled stop(in.cancel);
    solver.connect_terminator(&stop);
    int next = 1;
    // y[c][b]: course c has a class in block b.
    std::vector<std::vector<int>> y(n, std::vector<int>(size_t(blocks), 0));
    for (size_t c = 0; c < n; ++c)
        if (m.demand[c] > 0)
            for (int b = 0; b < blocks; ++b) y[c][size_t(b)] = next++;
    for (size_t c = 0; c < n; ++c)
        if (m.demand[c] > 0) AtMost(solver, next, y[c], m.most[c]);
    std::map<std::string, std::vector<int>> coursesOfSubject;
    for (size_t c = 0; c < n; ++c)
        if (m.demand[c] > 0) coursesOfSubject[in.courses[c].subject].push_back(int(c));
    // In every block, the courses present must fit the usable rooms, and the courses of each
    // subject must fit that subject's distinct teachers.
    for (int b = 0; b < blocks; ++b) {
        std::vector<int> present;
        for (size_t c = 0; c < n; ++c)
            if (m.demand[c] > 0) present.push_back(y[c][size_t(b)]);
        AtMost(solver, next, present, m.rooms);
        for (const auto& [subject, courses] : coursesOfSubject) {
            std::set<int> teachers;
            std::vector<int> lits;
            for (int c : courses) {
                teachers.insert(m.teachersOf[size_t(c)].begin(), m.teachersOf[size_t(c)].end());
                lits.push_back(y[size_t(c)][size_t(b)]);
            }
            AtMost(solver, next, lits, int(teachers.size()));
        }
    }
    // One switch per combination: on, the combination needs a pattern of blocks its courses fill.
    std::vector<int> guards;
    for (const Combination& k : m.combinations) {
        const int guard = next++;
        guards.push_back(guard);
        // A combination with more courses than blocks gets no pattern. Its clause is then just
        // −guard, so assuming the guard fails at once, and that combination alone forms a core.
        const auto patterns = BlockPatterns(int(k.courses.size()), blocks);
        std::vector<int> choice;
        for (const auto& p : patterns) {
            const int q = next++;
            choice.push_back(q);
            for (size_t i = 0; i < p.size(); ++i)
                solver.add(-q), solver.add(y[size_t(k.courses[i])][size_t(p[i])]), solver.add(0);
        }
        solver.add(-guard);
        for (int q : choice) solver.add(q);
        solver.add(0);
    }
    // CaDiCaL drops assumptions after every solve, so each call assumes its guards afresh. The
    // result is 10 when satisfiable, 20 when unsatisfiable, and anything else when stopped.
    auto solve = [&](const std::vector<size_t>& on) {
        for (size_t i : on) solver.assume(guards[i]);
        return solver.solve();
    };
    std::vector<size_t> core(guards.size());
    for (size_t i = 0; i < core.size(); ++i) core[i] = i;
    int result = solve(core);
    if (result == 10) return {};
    if (result != 20) {
        if (cancelled) *cancelled = true;
        return {};
    }
    // Keeps only the assumed guards that the last unsatisfiable solve blamed, which is often far
    // fewer than were assumed.
    auto failedOf = [&](const std::vector<size_t>& on) {
        std::vector<size_t> out;
        for (size_t i : on)
            if (solver.failed(guards[i])) out.push_back(i);
        return out;
    };
    core = failedOf(core);
    // Shrink: drop each member whose removal keeps the rest impossible.
    for (size_t pos = 0; pos < core.size();) {
        std::vector<size_t> without = core;
        without.erase(without.begin() + long(pos));
        result = solve(without);
        if (result == 20) {
            core = failedOf(without);
            pos = 0;
            continue;
        }
        // On cancel the core found so far, still impossible but perhaps not minimal, is reported,
        // with `cancelled` set.
        if (result != 10) {
            if (cancelled) *cancelled = true;
            break;
        }
        ++pos;
    }
    // The smallest combination of the core is the one named; the others are what it clashes with.
    std::sort(core.begin(), core.end(), [&](size_t a, size_t b) {
        return m.combinations[a].students.size() < m.combinations[b].students.size() ||
               (m.combinations[a].students.size() == m.combinations[b].students.size() && a < b);
    });
    // When no guard was blamed, only a general sentence is given.
    if (core.empty()) return {"走班科目无法在" + Num(blocks) + "个时段中排开"};
    const Combination& named = m.combinations[core.front()];
    std::string text = "组合 " + CombinationName(in, named.courses) + " 的" +
                       Num(long(named.students.size())) + "名学生无法在" + Num(blocks) + "个时段中各上一门";
    std::string with;
    for (size_t i = 1; i < core.size(); ++i) {
        if (!with.empty()) with += "、";
        const Combination& k = m.combinations[core[i]];
        with += "组合 " + CombinationName(in, k.courses) + "（" + Num(long(k.students.size())) + "人）";
    }
    std::set<int> courses;
    for (size_t i : core) courses.insert(m.combinations[i].courses.begin(), m.combinations[i].courses.end());
    std::string limits;
    for (int c : courses) {
        // Only courses whose class ceiling is below the number of blocks are listed, since only
        // these limit which blocks a course can fill.
        if (m.most[size_t(c)] >= blocks) continue;
        if (!limits.empty()) limits += "、";
        limits += in.courses[size_t(c)].name + Num(m.demand[size_t(c)]) + "人最多开" +
                  Num(m.most[size_t(c)]) + "个班";
    }
    if (!with.empty() || !limits.empty()) {
        text += "（";
        if (!with.empty()) text += "同时要排开" + with;
        if (!with.empty() && !limits.empty()) text += "；";
        text += limits;
        text += "）";
    }
    return {text};
}

}  // namespace kelvora::zouban
