// Forming teaching classes, judged by the independent checker: grades that can be formed are, with
// the fewest classes; impossible ones are proven with their cause named; the seed fixes the result.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

#include "engine/zouban/forming.h"
#include "zouban/forming_checker.h"
#include "zouban/forming_instances.h"

namespace kelvora::testing {
namespace {

using zouban::FormingInput;
using zouban::FormingResult;
using zouban::FormingStatus;

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Students per course and classes per course of a result.
std::map<int, int> Demand(const FormingInput& in) {
    std::map<int, int> d;
    for (const auto& s : in.students)
        for (int c : s.courses) ++d[c];
    return d;
}
std::map<int, int> ClassesPerCourse(const FormingResult& r) {
    std::map<int, int> n;
    for (const auto& k : r.classes) ++n[k.course];
    return n;
}

struct FormableCase {
    const char* name;
    GradeShape shape;
    std::vector<ShareOfCombination> (*shares)();
};
void PrintTo(const FormableCase& c, std::ostream* os) { *os << c.name; }

class FormableGrade : public ::testing::TestWithParam<FormableCase> {};

TEST_P(FormableGrade, EveryRuleHoldsWithTheFewestClassesAndBlocks) {
    const FormingInput in = MakeGrade(GetParam().shape, GetParam().shares());
    const FormingResult r = zouban::FormTeachingClasses(in);
    ASSERT_EQ(r.status, FormingStatus::Formed) << Joined(r.causes);
    EXPECT_EQ(Joined(FormingViolations(in, r)), "");
    // Three walking subjects each: three blocks when none is asked for.
    EXPECT_EQ(r.blocks, in.blocks > 0 ? in.blocks : 3);
    const auto demand = Demand(in);
    const auto classes = ClassesPerCourse(r);
    for (const auto& [course, students] : demand)
        EXPECT_EQ(classes.at(course), (students + in.maxSize - 1) / in.maxSize)
            << in.courses[size_t(course)].name << " " << students << " students";
    // Even sizes within a course: no two classes of a course differ by more than a few students
    // (unless small rooms force small classes).
    if (GetParam().shape.smallRooms > 0) return;
    std::map<int, std::pair<int, int>> range;
    for (const auto& k : r.classes) {
        auto& [lo, hi] = range.try_emplace(k.course, 1 << 30, 0).first->second;
        lo = std::min(lo, int(k.students.size()));
        hi = std::max(hi, int(k.students.size()));
    }
    for (const auto& [course, lohi] : range)
        EXPECT_LE(lohi.second - lohi.first, 8) << in.courses[size_t(course)].name;
}

INSTANTIATE_TEST_SUITE_P(
    All, FormableGrade,
    ::testing::Values(
        FormableCase{"typical_312_600", {}, Typical312}, FormableCase{"flat_312_600", {}, Flat312},
        FormableCase{"typical_33_600", {.teachersPerSubject = 5, .rooms = 18}, Typical33},
        FormableCase{"typical_312_1500",
                     {.students = 1500, .adminClasses = 30, .teachersPerSubject = 9, .rooms = 36},
                     Typical312},
        FormableCase{"four_blocks_asked", {.blocks = 4}, Typical312},
        FormableCase{"rooms_of_two_sizes", {.seats = 52, .smallRooms = 4, .smallSeats = 36}, Typical312},
        FormableCase{"small_grade_tight_sizes",
                     {.students = 180,
                      .adminClasses = 4,
                      .minSize = 20,
                      .maxSize = 30,
                      .teachersPerSubject = 3,
                      .rooms = 8,
                      .seats = 30},
                     Typical312}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Forming, TheSameSeedGivesTheSameClasses) {
    FormingInput in = MakeGrade({}, Typical33());
    const FormingResult a = zouban::FormTeachingClasses(in);
    const FormingResult b = zouban::FormTeachingClasses(in);
    ASSERT_EQ(a.status, FormingStatus::Formed) << Joined(a.causes);
    ASSERT_EQ(a.classes.size(), b.classes.size());
    for (size_t i = 0; i < a.classes.size(); ++i) {
        EXPECT_EQ(a.classes[i].students, b.classes[i].students);
        EXPECT_EQ(a.classes[i].teacher, b.classes[i].teacher);
        EXPECT_EQ(a.classes[i].room, b.classes[i].room);
        EXPECT_EQ(a.classes[i].block, b.classes[i].block);
    }
}

// A handful of students with an unusual combination join existing classes: no course gets a class
// more than its students need at the largest size.
TEST(Forming, RareCombinationsDoNotForceNewClasses) {
    FormingInput in = MakeGrade({}, Typical312());
    // 物理+历史 never go together in 3+1+2; in 3+3 a student may take both.
    for (int i = 0; i < 2; ++i) in.students.push_back({i, {0, 1, 4}});
    for (int i = 0; i < 3; ++i) in.students.push_back({5 + i, {1, 2, 3}});
    in.students.push_back({9, {0, 1, 2}});
    const FormingResult r = zouban::FormTeachingClasses(in);
    ASSERT_EQ(r.status, FormingStatus::Formed) << Joined(r.causes);
    EXPECT_EQ(Joined(FormingViolations(in, r)), "");
    const auto demand = Demand(in);
    const auto classes = ClassesPerCourse(r);
    for (const auto& [course, students] : demand)
        EXPECT_EQ(classes.at(course), (students + in.maxSize - 1) / in.maxSize)
            << in.courses[size_t(course)].name;
}

// Students of one 行政班 sit together: per course and 行政班, the share of its students in the
// class holding most of them is well above what the same class sizes filled at random give.
int Together(const FormingInput& in, const std::vector<zouban::FormedClass>& classes) {
    int together = 0;
    for (size_t c = 0; c < in.courses.size(); ++c) {
        std::map<int, std::map<size_t, int>> byAdmin;
        for (size_t i = 0; i < classes.size(); ++i)
            if (classes[i].course == int(c))
                for (int s : classes[i].students) ++byAdmin[in.students[size_t(s)].adminClass][i];
        for (const auto& [admin, perClass] : byAdmin) {
            int most = 0;
            for (const auto& [k, n] : perClass) most = std::max(most, n);
            together += most;
        }
    }
    return together;
}

TEST(Forming, ClassmatesStayTogether) {
    const FormingInput in = MakeGrade({}, Flat312());
    const FormingResult r = zouban::FormTeachingClasses(in);
    ASSERT_EQ(r.status, FormingStatus::Formed) << Joined(r.causes);
    // The same classes with each course's students dealt out at random.
    std::vector<zouban::FormedClass> shuffled = r.classes;
    std::mt19937 rng(7);
    for (size_t c = 0; c < in.courses.size(); ++c) {
        std::vector<int> students;
        for (const auto& k : shuffled)
            if (k.course == int(c)) students.insert(students.end(), k.students.begin(), k.students.end());
        std::shuffle(students.begin(), students.end(), rng);
        size_t at = 0;
        for (auto& k : shuffled)
            if (k.course == int(c))
                for (int& s : k.students) s = students[at++];
    }
    const int formed = Together(in, r.classes), random = Together(in, shuffled);
    EXPECT_GT(formed * 2, random * 3) << formed << " against " << random << " at random";
}

struct ImpossibleCase {
    const char* name;
    GradeShape shape;
    std::vector<ShareOfCombination> (*shares)();
    void (*change)(FormingInput&);
    const char* cause;  // a part of the first cause
};
void PrintTo(const ImpossibleCase& c, std::ostream* os) { *os << c.name; }

class ImpossibleGrade : public ::testing::TestWithParam<ImpossibleCase> {};

TEST_P(ImpossibleGrade, IsProvenAndTheCauseNamed) {
    FormingInput in = MakeGrade(GetParam().shape, GetParam().shares());
    if (GetParam().change) GetParam().change(in);
    const FormingResult r = zouban::FormTeachingClasses(in);
    ASSERT_EQ(r.status, FormingStatus::Impossible) << Joined(r.causes);
    EXPECT_TRUE(r.classes.empty());
    ASSERT_FALSE(r.causes.empty());
    EXPECT_NE(r.causes.front().find(GetParam().cause), std::string::npos) << Joined(r.causes);
}

// Four courses each limited to one class by their single teacher; every pair of them meets in some
// combination, so three blocks cannot hold them apart.
void FourSingleClassCourses(FormingInput& in) {
    in.students.clear();
    const std::vector<std::vector<int>> combos = {{0, 2, 3}, {0, 2, 4}, {0, 3, 4}, {2, 3, 4}};
    for (size_t k = 0; k < combos.size(); ++k)
        for (int i = 0; i < (k == 3 ? 3 : 10); ++i) in.students.push_back({i % 4, combos[k]});
    in.minSize = 1;
    for (auto& t : in.teachers) t.weeklyLimit = 5;
    std::vector<zouban::FormingTeacher> one;
    std::set<int> seen;
    for (const auto& t : in.teachers)
        if (seen.insert(t.courses.front()).second) one.push_back(t);
    in.teachers = one;
}

INSTANTIATE_TEST_SUITE_P(
    All, ImpossibleGrade,
    ::testing::Values(
        ImpossibleCase{"too_few_physics_teachers",
                       {.teachersPerSubject = 2},
                       Typical312,
                       nullptr,
                       "物理选考372人，每班最多50人，至少需要8个教学班；可任物理的教师只有2位"},
        ImpossibleCase{
            "too_few_rooms", {.blocks = 3, .rooms = 11}, Typical312, nullptr, "间可用教室，最多只能开33个"},
        ImpossibleCase{"course_smaller_than_a_class",
                       {},
                       Typical312,
                       [](FormingInput& in) {
                           in.courses.push_back({"技术选考", "技术", "技术", 5});
                           in.teachers.push_back({"技术教师", 15, {6}});
                           for (int i = 0; i < 7; ++i) in.students[size_t(i)].courses = {0, 2, 6};
                       },
                       "技术选考7人，少于每班最少人数35人"},
        ImpossibleCase{
            "more_subjects_than_blocks", {.blocks = 2}, Typical312, nullptr, "的走班科目多于2个时段"},
        ImpossibleCase{"combination_cannot_be_split",
                       {.blocks = 3},
                       Typical312,
                       FourSingleClassCourses,
                       "的3名学生无法在3个时段中各上一门"}),
    [](const auto& info) { return std::string(info.param.name); });

// Small random grades: a formed result keeps every rule; otherwise a cause is given.
TEST(Forming, RandomSmallGradesKeepEveryRuleOrSayWhy) {
    std::map<FormingStatus, int> outcomes;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        GradeShape g;
        g.students = 40 + int(rng() % 160);
        g.adminClasses = 2 + int(rng() % 4);
        g.minSize = 5 + int(rng() % 15);
        g.maxSize = g.minSize + 5 + int(rng() % 20);
        g.teachersPerSubject = 1 + int(rng() % 3);
        g.teacherLimit = 5 * (1 + int(rng() % 3));
        g.rooms = 2 + int(rng() % 6);
        g.seats = g.maxSize - 3 + int(rng() % 6);
        g.seed = seed;
        FormingInput in = MakeGrade(g, seed % 2 ? Typical312() : Typical33());
        in.effort = 50000;
        const FormingResult r = zouban::FormTeachingClasses(in);
        ++outcomes[r.status];
        if (r.status == FormingStatus::Formed)
            EXPECT_EQ(Joined(FormingViolations(in, r)), "") << "seed " << seed;
        else
            EXPECT_FALSE(r.causes.empty()) << "seed " << seed;
    }
    // The grades are drawn to fall on both sides.
    EXPECT_GE(outcomes[FormingStatus::Formed], 5);
    EXPECT_GE(outcomes[FormingStatus::Impossible], 5);
    std::cout << "formed " << outcomes[FormingStatus::Formed] << ", proven impossible "
              << outcomes[FormingStatus::Impossible] << ", not found " << outcomes[FormingStatus::NotFound]
              << "\n";
}

}  // namespace
}  // namespace kelvora::testing
