#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "engine/audit/audit_rules.h"

namespace kelvora::audit {

namespace {

using Pos = std::pair<int, int>;  // (day, period), ordered as the week is read

struct Walk {
    const Index& ix;

    // The class's entries of a segment, day by day and period by period.
    template <typename Visit>
    void Entries(int klass, int segment, Visit visit) const {
        const auto [first, last] = ix.SegmentPeriods(segment);
        for (int d = ix.FirstDay(); d <= ix.LastDay(); ++d)
            for (int p = first; p <= last; ++p)
                for (const int n : ix.Cell(klass, d, p)) visit(ix.entries[static_cast<std::size_t>(n)]);
    }
    int Count(int klass, int segment, int subject, int teacher) const {
        int n = 0;
        Entries(klass, segment, [&](const Entry& e) { n += e.subject == subject && e.teacher == teacher; });
        return n;
    }
    bool Holds(int klass, int day, int period, int subject, int teacher) const {
        for (const int n : ix.Cell(klass, day, period)) {
            const Entry& e = ix.entries[static_cast<std::size_t>(n)];
            if (e.subject == subject && e.teacher == teacher) return true;
        }
        return false;
    }
};

// Whether a set of values (teachers of a class's subject, grades or subjects of a teacher) holds
// one other than a given value, known from its first value and whether a second one was seen.
struct Values {
    bool seen = false;
    bool many = false;
    int first = 0;
    void Add(int v) {
        if (!seen) {
            seen = true;
            first = v;
        } else if (v != first) {
            many = true;
        }
    }
    bool HasOtherThan(int v) const { return seen && (many || first != v); }
};

// What the rules ask of the plan for every lesson, gathered in one pass over it: asking the
// plan row by row for each of a few thousand lessons was most of the audit's time.
struct PlanFacts {
    std::map<std::tuple<int, int, int>, const PlanRow*> firstRow;  // (class, subject, teacher)
    std::map<int, std::pair<Values, Values>> ofTeacher;            // teacher -> grades, subjects
    // (grade, subject, teacher) -> the classes that can follow it in progress.
    std::map<std::tuple<int, int, int>, std::set<int>> progressClasses;

    explicit PlanFacts(const Index& ix) {
        for (const PlanRow& r : ix.snap.plan) {
            firstRow.try_emplace({r.klass, r.subject, r.teacher}, &r);
            auto& [grades, subjects] = ofTeacher[r.teacher];
            grades.Add(r.grade);
            subjects.Add(r.subject);
            if (ix.snap.settings.subjectProgress == 1 && ix.KnownClass(r.klass) &&
                ix.BlockRuleOf(r.klass, r.subject) == nullptr)
                progressClasses[{r.grade, r.subject, r.teacher}].insert(r.klass);
        }
    }
    // The first plan row of the lesson's class, subject and teacher; nullptr when it has none.
    const PlanRow* RowOf(const Entry& e) const {
        const auto it = firstRow.find({e.klass, e.subject, e.teacher});
        return it == firstRow.end() ? nullptr : it->second;
    }
};

bool BlockMate(const Entry& e, const Entry& o, int wantPos) {
    return o.subject == e.subject && o.teacher == e.teacher && o.blockLength == e.blockLength &&
           o.blockPos == wantPos && o.automatic;
}

void Blocks(const Index& ix, const Entry& e, std::vector<Finding>& out) {
    bool whole = e.blockLength >= 1 && e.blockPos >= 1 && e.blockPos <= e.blockLength;
    for (const int step : {-1, 1}) {
        if (!whole) break;
        if ((step < 0 && e.blockPos == 1) || (step > 0 && e.blockPos == e.blockLength)) continue;
        const int q = e.period + step;
        bool found = false;
        if (ix.PartOf(q) == ix.PartOf(e.period))
            for (const int n : ix.Cell(e.klass, e.day, q))
                found = found || BlockMate(e, ix.entries[static_cast<std::size_t>(n)], e.blockPos + step);
        whole = found;
    }
    if (!whole) out.push_back(About(Breach::BrokenBlock, e));
    if (e.blockLength <= 1) return;
    const Consecutive* rule = ix.BlockRuleOf(e.klass, e.subject);
    if (rule == nullptr || rule->length != e.blockLength) return;
    const Layout& l = ix.snap.layout;
    int first = l.early + 1, last = l.early + l.morning + l.afternoon;  // "自动": morning or afternoon
    if (rule->where == "上午") last = l.early + l.morning;
    if (rule->where == "下午") first = l.early + l.morning + 1;
    if (e.period < first || e.period > last) out.push_back(About(Breach::OutsideConsecutiveRange, e));
}

// Pairs of lessons of one subject and teacher right after one another in a part of the day that
// are not one block; named once, at the automatic one of the two.
void SideBySide(const Index& ix, const Entry& e, std::vector<Finding>& out) {
    const int q = e.period + 1;
    if (ix.PartOf(q) != ix.PartOf(e.period)) return;
    for (const int n : ix.Cell(e.klass, e.day, q)) {
        const Entry& o = ix.entries[static_cast<std::size_t>(n)];
        if (o.subject != e.subject || o.teacher != e.teacher || (!e.automatic && !o.automatic)) continue;
        const bool oneBlock =
            e.blockPos < e.blockLength && o.blockLength == e.blockLength && o.blockPos == e.blockPos + 1;
        if (!oneBlock) out.push_back(About(Breach::NextToSameLesson, e.automatic ? e : o));
    }
}

void VenueNumbering(const Index& ix, std::vector<Finding>& out) {
    std::set<std::pair<int, int>> seen;
    for (const VenueUse& r : ix.snap.venueUses) {
        if (!seen.insert({r.klass, r.subject}).second) continue;  // the first rule is in force
        if (r.mode != 1 && r.mode != 2) continue;
        for (int segment = 0; segment < 3; ++segment) {
            const auto [first, last] = ix.SegmentPeriods(segment);
            int number = 0;
            for (int d = ix.FirstDay(); d <= ix.LastDay(); ++d)
                for (int p = first; p <= last; ++p) {
                    const std::span<const int> cell = ix.Cell(r.klass, d, p);
                    const bool lesson = std::any_of(cell.begin(), cell.end(), [&](int n) {
                        return ix.entries[static_cast<std::size_t>(n)].subject == r.subject;
                    });
                    if (!lesson) continue;
                    ++number;
                    const int want = (number % 2 == 1) == (r.mode == 1) ? r.venue : 0;
                    for (const int n : cell) {
                        const Entry& e = ix.entries[static_cast<std::size_t>(n)];
                        if (e.subject == r.subject && e.venue != want)
                            out.push_back(About(Breach::VenueNumbering, e));
                    }
                }
        }
    }
}

// Combined classes and a class's two teachers of one subject: lessons that must stand together.
// A member is one class's lessons of one subject and teacher.
struct Member {
    int klass = 0;
    int subject = 0;
    int teacher = 0;
    auto operator<=>(const Member&) const = default;
};

// Every (member, other member) pair whose lessons must meet, as seen from the first member: the
// other rows of the first member's own (first) combined-class group, and the other teachers of
// the class's subject in the plan.
std::vector<std::tuple<Member, Member, Breach>> TiedPairs(const Index& ix) {
    std::vector<std::tuple<Member, Member, Breach>> pairs;
    std::set<Member> seen;
    for (const Combined& r : ix.snap.combined) {
        const Member a{r.klass, r.subject, r.teacher};
        if (!ix.KnownClass(a.klass) || !seen.insert(a).second) continue;
        const std::string* group = ix.GroupOf(a.klass, a.subject, a.teacher);
        if (group == nullptr) continue;
        std::set<int> classes;
        for (const Combined& o : ix.snap.combined)
            if (o.group == *group && o.klass != a.klass && ix.KnownClass(o.klass) &&
                classes.insert(o.klass).second)
                pairs.emplace_back(a, Member{o.klass, o.subject, o.teacher}, Breach::GroupApart);
    }
    // The plan's (class, subject, teacher) rows in order: a class's teachers of one subject lie together.
    std::vector<Member> rows;
    rows.reserve(ix.snap.plan.size());
    for (const PlanRow& r : ix.snap.plan) rows.push_back({r.klass, r.subject, r.teacher});
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j < rows.size() && rows[j].klass == rows[i].klass && rows[j].subject == rows[i].subject) ++j;
        if (j - i >= 2 && ix.KnownClass(rows[i].klass))
            for (std::size_t a = i; a < j; ++a)
                for (std::size_t b = i; b < j; ++b)
                    if (a != b) pairs.emplace_back(rows[a], rows[b], Breach::PartnerApart);
        i = j;
    }
    return pairs;
}

// The cells of a member's lessons in a segment, in week order, each with its first entry.
std::vector<const Entry*> LessonCells(const Index& ix, const Member& m, int segment) {
    std::vector<const Entry*> cells;
    const auto [first, last] = ix.SegmentPeriods(segment);
    for (int d = ix.FirstDay(); d <= ix.LastDay(); ++d)
        for (int p = first; p <= last; ++p)
            for (const int n : ix.Cell(m.klass, d, p)) {
                const Entry& e = ix.entries[static_cast<std::size_t>(n)];
                if (e.subject == m.subject && e.teacher == m.teacher) {
                    cells.push_back(&e);
                    break;
                }
            }
    return cells;
}

int Planned(const Index& ix, const Member& m, int segment) {
    int n = 0;
    for (const PlanRow& r : ix.snap.plan)
        if (r.klass == m.klass && r.subject == m.subject && r.teacher == m.teacher)
            n += r.planned[static_cast<std::size_t>(segment)];
    return n;
}

void TiedLessons(const Index& ix, std::vector<Finding>& out) {
    const auto pairs = TiedPairs(ix);
    if (pairs.empty()) return;
    std::map<std::pair<Member, int>, std::vector<const Entry*>> cellsOf;
    auto cells = [&](const Member& m, int segment) -> const std::vector<const Entry*>& {
        auto it = cellsOf.find({m, segment});
        if (it == cellsOf.end())
            it = cellsOf.emplace(std::pair{m, segment}, LessonCells(ix, m, segment)).first;
        return it->second;
    };
    for (const auto& [a, b, breach] : pairs)
        for (int segment = 0; segment < 3; ++segment) {
            const auto& mine = cells(a, segment);
            if (mine.empty()) continue;
            const auto& theirs = cells(b, segment);
            const int ownShare = std::max(Planned(ix, a, segment), static_cast<int>(mine.size()));
            const int theirShare = std::max(Planned(ix, b, segment), static_cast<int>(theirs.size()));
            if (ownShare > theirShare) continue;  // the other member's extra lessons stand alone
            std::vector<const Entry*> alone;
            for (const Entry* e : mine) {
                const bool met = std::any_of(theirs.begin(), theirs.end(), [&](const Entry* o) {
                    return o->day == e->day && o->period == e->period;
                });
                if (!met) alone.push_back(e);
            }
            const int toPlace = theirShare - static_cast<int>(theirs.size());
            if (static_cast<int>(alone.size()) <= toPlace) continue;
            const bool theirsByHand =
                std::none_of(theirs.begin(), theirs.end(), [](const Entry* o) { return o->automatic; });
            for (const Entry* e : alone) {
                Finding f = About(breach, *e, b.klass == a.klass ? 0 : b.klass);
                f.byHand = !e->automatic && theirsByHand;
                out.push_back(f);
            }
        }
}

// The lessons of a class's subject and teacher in the main segment, in week order, each as its
// first and last cell; a later period of a block continues the lesson before it. Two single
// lessons that meet only across the lunch break are two lessons.
std::vector<std::pair<Pos, Pos>> LessonsInOrder(const Index& ix, int klass, int subject, int teacher) {
    std::vector<std::pair<Pos, Pos>> lessons;
    const auto [first, last] = ix.SegmentPeriods(1);
    for (int d = ix.FirstDay(); d <= ix.LastDay(); ++d)
        for (int p = first; p <= last; ++p) {
            bool held = false, continues = false;
            for (const int n : ix.Cell(klass, d, p)) {
                const Entry& e = ix.entries[static_cast<std::size_t>(n)];
                if (e.subject != subject || e.teacher != teacher) continue;
                held = true;
                continues = continues || e.blockPos > 1;
            }
            if (!held) continue;
            if (continues && !lessons.empty() && lessons.back().second == Pos{d, p - 1})
                lessons.back().second = {d, p};
            else
                lessons.push_back({{d, p}, {d, p}});
        }
    return lessons;
}

void Progress(const Index& ix, const PlanFacts& plan, const Entry& e, std::vector<Finding>& out) {
    if (e.teacher == 0 || e.blockLength > 1 || ix.SegmentOf(e.period) != 1) return;
    if (ix.BlockRuleOf(e.klass, e.subject) != nullptr) return;
    const PlanRow* own = plan.RowOf(e);
    const int grade = own != nullptr ? own->grade : ix.GradeOf(e.klass);
    const auto mine = LessonsInOrder(ix, e.klass, e.subject, e.teacher);
    const Pos at{e.day, e.period};
    std::size_t k = 0;  // 1-based number of the lesson holding this cell
    for (std::size_t i = 0; i < mine.size() && k == 0; ++i)
        if (mine[i].first <= at && at <= mine[i].second) k = i + 1;
    const auto parallel = plan.progressClasses.find({grade, e.subject, e.teacher});
    if (parallel == plan.progressClasses.end()) return;
    const std::string* ownGroup = ix.GroupOf(e.klass, e.subject, e.teacher);
    for (const int other : parallel->second) {
        if (other == e.klass) continue;
        // Classes of one combined-class group are taught together: one class, not parallel ones.
        const std::string* theirGroup = ix.GroupOf(other, e.subject, e.teacher);
        if (ownGroup != nullptr && theirGroup != nullptr && *ownGroup == *theirGroup) continue;
        const auto theirs = LessonsInOrder(ix, other, e.subject, e.teacher);
        const bool afterPrevious = k < 2 || k - 1 > theirs.size() || theirs[k - 2].second < at;
        const bool beforeNext = k + 1 > theirs.size() || at < theirs[k].first;
        if (!afterPrevious || !beforeNext) out.push_back(About(Breach::ProgressBehind, e, other));
    }
}

void Days(const Index& ix, const PlanFacts& plan, const Entry& e, std::vector<Finding>& out) {
    if (e.teacher == 0) return;
    const ScheduleSettings& s = ix.snap.settings;
    const PlanRow* own = plan.RowOf(e);
    const int grade = own != nullptr ? own->grade : ix.GradeOf(e.klass);
    bool manyGrades = false, manySubjects = false;
    if (const auto it = plan.ofTeacher.find(e.teacher); it != plan.ofTeacher.end()) {
        manyGrades = it->second.first.HasOtherThan(grade);
        manySubjects = it->second.second.HasOtherThan(e.subject);
    }
    const bool grades = s.teacherCrossGrade == 1 && manyGrades;
    const bool subjects = s.teacherCrossSubject == 1 && manySubjects;
    if (!grades && !subjects) return;
    bool otherGrade = false, otherSubject = false;
    for (int p = 1; p <= ix.periods; ++p)
        for (const int n : ix.AtTime(e.day, p)) {
            const Entry& o = ix.entries[static_cast<std::size_t>(n)];
            if (o.teacher != e.teacher) continue;
            otherGrade = otherGrade || ix.GradeOf(o.klass) != grade;
            otherSubject = otherSubject || o.subject != e.subject;
        }
    if (grades && otherGrade) out.push_back(About(Breach::CrossGradeDay, e));
    if (subjects && otherSubject) out.push_back(About(Breach::OtherSubjectDay, e));
}

}  // namespace

void SequenceRules(const Index& ix, const AuditOptions& options, std::vector<Finding>& out) {
    const PlanFacts plan(ix);
    for (const Entry& e : ix.entries) {
        if (options.sideBySide) SideBySide(ix, e, out);
        if (!e.automatic) continue;  // the rules below bind the automatic run, not the hand
        Blocks(ix, e, out);
        if (ix.snap.settings.subjectProgress == 1) Progress(ix, plan, e, out);
        Days(ix, plan, e, out);
    }
    VenueNumbering(ix, out);
    TiedLessons(ix, out);
}

}  // namespace kelvora::audit
