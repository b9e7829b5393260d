// The complete back end: the clauses against the judgement on random small schools, answers on
// schools with a known timetable, proofs with their cause, and stopping.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include "autopk/planted_school.h"
#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"
#include "engine/search/candidates.h"
#include "engine/search/segment_backend.h"
#include "engine/search/segment_sat.h"

namespace kelvora {
namespace {

using testing::BuildPlantedSchool;
using testing::Describe;
using testing::PlantedOptions;
using testing::SchoolBuilder;

ScheduleSettings Strict() {
    ScheduleSettings s;
    for (int* v : s.Values()) *v = 1;
    return s;
}

// The state the run has before searching: automatic lessons out, counters and lists ready.
struct Prepared {
    WorkLists lists;
    std::unique_ptr<RankingLookups> lookups;
};
Prepared Prepare(WorkingSet& ws) {
    std::vector<int> classes;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) classes.push_back(c);
    ClearAutomaticLessons(ws, classes, ScheduleRange::All);
    PrepareTeachers(ws, classes, ScheduleRange::All);
    PreparePlanRows(ws, classes, ScheduleRange::All);
    Prepared p;
    p.lookups = std::make_unique<RankingLookups>(ws);
    const int top = ComputePriorities(ws, classes, *p.lookups);
    p.lists = BuildWorkLists(ws, classes, ScheduleRange::All, top);
    return p;
}

// Two mornings and two afternoons a day, no self-study: 20 cells a week, small enough for random
// timetables to be legal now and then.
ProjectFormat TinyFormat() {
    ProjectFormat f;
    f.early = 0;
    f.morning = 2;
    f.afternoon = 2;
    f.evening = 0;
    return f;
}

// A random small school using every rule the encoding knows: parallel classes of one teacher
// (progress), a teacher of two grades and two subjects (strict day rules), a lab with every-lesson
// or odd/even use, an exclusion pair, a block rule, odd/even rows, a combined group, two teachers
// of one class and subject, and "×" marks.
WorkingSet RandomSchool(std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    auto between = [&](int lo, int hi) {
        return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
    };
    SchoolBuilder b(TinyFormat());
    const int g1 = b.Grade("初一"), g2 = b.Grade("初二");
    const int c1 = b.Class("1班", g1), c2 = b.Class("2班", g1), c3 = b.Class("3班", g2);
    const int chinese = b.Subject("语文"), maths = b.Subject("数学"), physics = b.Subject("物理");
    const int sport = b.Subject("体育"), music = b.Subject("音乐");
    const int tMaths = b.Teacher("数"), tChinese = b.Teacher("语"), tPhysics = b.Teacher("理");
    const int tSport = b.Teacher("体"), tMusic = b.Teacher("音"), tSecond = b.Teacher("助");
    const int lab = b.Venue("实验室", between(1, 2));

    const int mathsCount = between(1, 3);
    b.Plan(c1, maths, tMaths, 0, mathsCount, 0);
    b.Plan(c2, maths, tMaths, 0, mathsCount + (chance(30) ? 1 : 0), 0);
    b.Plan(c1, chinese, tChinese, 0, between(1, 2), 0);
    b.Plan(c3, chinese, tChinese, 0, between(1, 2), 0);     // another grade
    b.Plan(c3, music, tChinese, 0, chance(50) ? 1 : 0, 0);  // another subject
    for (int c : {c1, c2, c3}) {
        if (!chance(70)) continue;
        const int n = between(1, 3);
        b.Plan(c, physics, tPhysics, 0, n, 0);
        b.ws.venueRules.push_back({c, physics, lab, between(0, 2)});
        if (c == c3 && chance(30)) b.Plan(c, physics, tSecond, 0, n, 0);  // two teachers, one time
    }
    if (chance(50)) {
        const int n = between(1, 2);
        b.Plan(c1, sport, tSport, 0, n, 0);
        b.Plan(c2, sport, tSport, 0, n, 0);
        if (chance(60)) {
            b.ws.combined.push_back({"体育合班", c1, sport, tSport});
            b.ws.combined.push_back({"体育合班", c2, sport, tSport});
        }
    }
    if (chance(50)) {
        b.Plan(c2, music, tMusic, 0, 1, 0, kOddWeeks);
        b.Plan(c2, chinese, tSport, 0, 1, 0, kEvenWeeks);
    }
    if (chance(40)) {
        b.Plan(c3, maths, tMaths, 0, 2, 0);
        b.Consecutive(c3, maths, 2, 1, chance(50) ? "上午" : "自动");
    }
    if (chance(40)) b.ws.exclusions.push_back({tMaths, tPhysics});
    const auto& f = b.ws.format;
    for (int n = between(0, 4); n > 0; --n)
        SchoolBuilder::Mark(b.ws.Class(between(1, 3)).restriction, f, between(2, 6), between(1, 4),
                            kForbidden);
    for (int n = between(0, 3); n > 0; --n)
        SchoolBuilder::Mark(b.ws.Teacher(between(1, 6)).restriction, f, between(2, 6), between(1, 4),
                            kForbidden);
    if (chance(30))
        SchoolBuilder::Mark(b.ws.Venue(lab).restriction, f, between(2, 6), between(1, 4), kForbidden);
    return b.ws;
}

// What the judgement says of a whole assignment: every item accepted when placed in week order.
bool ChecksAccept(const WorkingSet& start, const Prepared& p, const ScheduleSettings& s,
                  const std::vector<ItemPosition>& at) {
    WorkingSet ws = start;
    SegmentPlacer placer(ws, *p.lookups, kSegMain);
    std::vector<ItemPosition> positions = at;
    if (std::any_of(positions.begin(), positions.end(), [](const ItemPosition& x) { return !x.Placed(); }))
        return false;
    return PlaceInWeekOrder(placer, s, p.lists[kSegMain], positions) == 0;
}

std::string Show(const std::vector<ItemPosition>& at) {
    std::string s;
    for (const ItemPosition& x : at) s += std::to_string(x.day) + ":" + std::to_string(x.period) + " ";
    return s;
}

// A random assignment is allowed by the clauses exactly when the judgement accepts it; the
// assignments are uniform ones, the solver's answers, and those answers with one lesson moved.
TEST(SatEncoding, AgreesWithTheJudgementOnRandomSchools) {
    int accepted = 0, refused = 0;
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        WorkingSet ws = RandomSchool(seed);
        const ScheduleSettings settings = seed % 4 == 0 ? ScheduleSettings{} : Strict();
        Prepared p = Prepare(ws);
        const auto& items = p.lists[kSegMain];
        if (items.empty()) continue;
        SegmentEncoding encoding(ws, *p.lookups, settings, items, kSegMain);
        ASSERT_TRUE(encoding.Unsupported().empty()) << "seed " << seed << ": " << encoding.Unsupported();
        std::mt19937 rng(seed);
        auto randomPosition = [&] {
            return ItemPosition{2 + static_cast<int>(rng() % 5), 1 + static_cast<int>(rng() % 4)};
        };
        std::vector<std::vector<ItemPosition>> trials;
        for (int t = 0; t < 30; ++t) {
            std::vector<ItemPosition> at(items.size());
            for (auto& x : at) x = randomPosition();
            trials.push_back(at);
        }
        const SegmentSatResult found = encoding.Solve({});
        if (found.answer == SatAnswer::Satisfiable) {
            trials.push_back(found.positions);
            for (int t = 0; t < 30; ++t) {
                std::vector<ItemPosition> at = found.positions;
                at[rng() % at.size()] = randomPosition();
                trials.push_back(at);
            }
        }
        for (const auto& at : trials) {
            const bool checks = ChecksAccept(ws, p, settings, at);
            const bool clauses = encoding.Allows(at);
            (checks ? accepted : refused)++;
            std::string objections;
            if (!clauses)
                for (const RuleInstance& rule : encoding.Objections())
                    objections +=
                        " " + std::to_string(static_cast<int>(rule.kind)) + "/" + std::to_string(rule.a);
            ASSERT_EQ(clauses, checks)
                << "seed " << seed << " positions " << Show(at) << " refused by" << objections;
        }
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}

// Schools with a known timetable: the solver alone finds one for the whole segment, every item
// goes in through the judgement and the audit finds nothing.
TEST(SatEncoding, SolvesSchoolsWithAKnownTimetable) {
    int built = 0;
    for (std::uint32_t seed = 1; built < 8 && seed < 60; ++seed) {
        PlantedOptions o{seed, 8, 2, 38, 0.4, true, 2};
        WorkingSet ws;
        if (!BuildPlantedSchool(o, ws)) continue;
        ++built;
        Prepared p = Prepare(ws);
        const auto& items = p.lists[kSegMain];
        SegmentPlacer placer(ws, *p.lookups, kSegMain);
        std::vector<ItemPosition> positions(items.size());
        const BackendResult r = CompleteBySat(placer, ScheduleSettings{}, items, positions, {});
        ASSERT_EQ(r.end, BackendResult::End::Placed) << "seed " << seed;
        EXPECT_TRUE(std::all_of(positions.begin(), positions.end(),
                                [](const ItemPosition& x) { return x.Placed(); }));
        const auto findings = AuditTimetable(ws);
        EXPECT_TRUE(findings.empty()) << Describe(findings);
    }
    EXPECT_EQ(built, 8);
}

// Twelve lessons need one lab that holds one class, in a week with too few free cells for it
// once the classes' "×" marks are counted: no count before the search sees it, the solver names
// the lab and the marks, and nothing else.
TEST(SatEncoding, NamesAMinimalSetOfRules) {
    SchoolBuilder b(TinyFormat());
    const int g = b.Grade("高一");
    const int physics = b.Subject("物理");
    const int lab = b.Venue("实验室", 1);
    for (int i = 1; i <= 3; ++i) {
        const int c = b.Class("高一(" + std::to_string(i) + ")班", g);
        b.Plan(c, physics, b.Teacher("理" + std::to_string(i)), 0, 2, 0);
        b.ws.venueRules.push_back({c, physics, lab, kVenueEveryLesson});
        // Each class only has Monday and Tuesday mornings.
        for (int d = 2; d <= 6; ++d)
            for (int p = 1; p <= 4; ++p)
                if (!(d <= 3 && p <= 2))
                    SchoolBuilder::Mark(b.ws.Class(c).restriction, b.ws.format, d, p, kForbidden);
    }
    Prepared p = Prepare(b.ws);
    const SegmentSatResult r = SolveSegment(b.ws, *p.lookups, Strict(), p.lists[kSegMain], kSegMain, {}, {});
    ASSERT_EQ(r.answer, SatAnswer::Unsatisfiable);
    EXPECT_TRUE(r.causeMinimal);
    std::vector<RuleInstance> expected{{RuleInstanceKind::VenueCapacity, lab, 0, 0, {}}};
    for (int c = 1; c <= 3; ++c) expected.push_back({RuleInstanceKind::ClassMarks, c, 0, 0, {}});
    std::sort(expected.begin(), expected.end());
    std::vector<RuleInstance> got = r.cause;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// The same school through the whole run: "无可行解", the cause first in words, the per-lesson
// list after it; a kept partial timetable holds the lab within its capacity.
TEST(AutoRunCause, ImpossibleSchoolGetsTheCauseInWords) {
    SchoolBuilder b(TinyFormat());
    const int g = b.Grade("高一");
    const int physics = b.Subject("物理");
    const int lab = b.Venue("实验室", 1);
    for (int i = 1; i <= 3; ++i) {
        const int c = b.Class("高一(" + std::to_string(i) + ")班", g);
        b.Plan(c, physics, b.Teacher("理" + std::to_string(i)), 0, 2, 0);
        b.ws.venueRules.push_back({c, physics, lab, kVenueEveryLesson});
        for (int d = 2; d <= 6; ++d)
            for (int p = 1; p <= 4; ++p)
                if (!(d <= 3 && p <= 2))
                    SchoolBuilder::Mark(b.ws.Class(c).restriction, b.ws.format, d, p, kForbidden);
    }
    for (const bool keep : {false, true}) {
        WorkingSet ws = b.ws;
        AutoScheduleOptions o;
        o.classes = {1, 2, 3};
        o.seed = 3;
        o.settings = Strict();
        o.keepPartial = keep;
        o.timeLimitSeconds = 60;  // a guard only
        const AutoScheduleResult r = RunAutoSchedule(ws, o);
        EXPECT_FALSE(r.success);
        EXPECT_TRUE(r.proven[kSegMain]);
        // The count before the search sees it already: the lab's room where its classes may be.
        ASSERT_EQ(r.causes.size() + r.obstacles.size(), 1u);
        const std::string cause = r.causes.empty() ? r.obstacles[0] : r.causes[0];
        EXPECT_NE(cause.find("上下午无法排下："), std::string::npos) << cause;
        EXPECT_NE(cause.find("场地'实验室'（容量1）在上下午的20个时段需安排6节课"), std::string::npos)
            << cause;
        EXPECT_NE(cause.find("受限时段（×）"), std::string::npos) << cause;
        EXPECT_FALSE(r.unplaced.empty());
        const auto findings = AuditTimetable(ws);
        EXPECT_TRUE(findings.empty()) << Describe(findings);
        int placed = 0;
        for (int c = 1; c <= 3; ++c) placed += testing::CountLessons(ws, c, physics, c, kSegMain);
        EXPECT_EQ(placed, keep ? 4 : 0);  // four cells, one class at a time
    }
}

// Twelve evening lessons need a lab of capacity 1 on odd-numbered lessons, in ten evening cells:
// the count before the search names the lab, without any search.
TEST(AutoRunCause, EveningLabCountedBeforeTheSearch) {
    ProjectFormat f = testing::SmallFormat();
    f.evening = 2;
    SchoolBuilder b(f);
    const int g = b.Grade("高一");
    const int physics = b.Subject("物理");
    const int lab = b.Venue("实验室", 1);
    for (int i = 1; i <= 12; ++i) {
        const int c = b.Class("高一(" + std::to_string(i) + ")班", g);
        b.Plan(c, physics, b.Teacher("理" + std::to_string(i)), 0, 0, 1);
        b.ws.venueRules.push_back({c, physics, lab, kVenueOddLessons});
    }
    AutoScheduleOptions o;
    for (int c = 1; c <= 12; ++c) o.classes.push_back(c);
    o.seed = 1;
    o.keepPartial = true;
    o.timeLimitSeconds = 60;
    WorkingSet ws = b.ws;
    const AutoScheduleResult r = RunAutoSchedule(ws, o);
    EXPECT_EQ(r.segments[kSegEvening], SegmentOutcome::Partial);
    EXPECT_TRUE(r.proven[kSegEvening]);
    ASSERT_EQ(r.obstacles.size(), 1u);
    EXPECT_EQ(r.obstacles[0].rfind(
                  "晚自习无法排下：场地'实验室'（容量1）在晚自习的10个时段需安排12节课（高一(1)班 物理、", 0),
              0u)
        << r.obstacles[0];
    const auto findings = AuditTimetable(ws);
    EXPECT_TRUE(findings.empty()) << Describe(findings);
    int placed = 0;
    for (int c = 1; c <= 12; ++c) placed += testing::CountLessons(ws, c, physics, c, kSegEvening);
    EXPECT_EQ(placed, 10);
}

// A problem far beyond the solver (fifteen lessons of one teacher for fourteen cells, as pairwise
// clauses): the stop flag, set while it searches, ends the search without an answer.
TEST(SatEncoding, StopFlagInterruptsTheSolver) {
    ProjectFormat f = TinyFormat();
    f.morning = 1;
    f.afternoon = 1;
    f.saturday = true;
    f.sunday = true;  // 7 days x 2 = 14 cells
    SchoolBuilder b(f);
    const int g = b.Grade("高一");
    const int t = b.Teacher("甲");
    for (int i = 1; i <= 15; ++i) {
        const int c = b.Class(std::to_string(i) + "班", g);
        b.Plan(c, b.Subject("科" + std::to_string(i)), t, 0, 1, 0);
    }
    Prepared p = Prepare(b.ws);
    SegmentEncoding encoding(b.ws, *p.lookups, ScheduleSettings{}, p.lists[kSegMain], kSegMain);
    std::atomic<bool> cancel{false};
    SatLimits limits;
    limits.cancel = &cancel;
    SegmentSatResult r;
    std::thread solver([&] { r = encoding.Solve(limits); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel = true;
    solver.join();
    EXPECT_EQ(r.answer, SatAnswer::Unknown);
}

// Rules that contradict each other end with the rules named, never with a crash or a hang.
struct ContradictionCase {
    const char* name;
    void (*make)(SchoolBuilder& b, int c1, int c2, int subject, int teacher);
    const char* named;  // a part of the cause
};
void PrintTo(const ContradictionCase& c, std::ostream* os) { *os << c.name; }

class Contradictions : public ::testing::TestWithParam<ContradictionCase> {};

TEST_P(Contradictions, EndWithTheRulesNamed) {
    SchoolBuilder b(TinyFormat());
    const int g = b.Grade("高一");
    const int c1 = b.Class("1班", g), c2 = b.Class("2班", g);
    const int subject = b.Subject("体育");
    const int teacher = b.Teacher("体");
    b.Plan(c1, subject, teacher, 0, 2, 0);
    b.Plan(c2, subject, teacher, 0, 2, 0);
    GetParam().make(b, c1, c2, subject, teacher);
    AutoScheduleOptions o;
    o.classes = {c1, c2};
    o.seed = 1;
    o.settings = Strict();
    o.keepPartial = true;
    o.timeLimitSeconds = 60;  // a guard only
    WorkingSet ws = b.ws;
    const AutoScheduleResult r = RunAutoSchedule(ws, o);
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.proven[kSegMain]);
    std::string all;
    for (const std::string& c : r.causes) all += c + "\n";
    for (const std::string& c : r.obstacles) all += c + "\n";
    EXPECT_NE(all.find(GetParam().named), std::string::npos) << all;
    const auto findings = AuditTimetable(ws);
    EXPECT_TRUE(findings.empty()) << Describe(findings);
}

INSTANTIATE_TEST_SUITE_P(
    All, Contradictions,
    ::testing::Values(
        // The two classes of a combined group never free at one time.
        ContradictionCase{"group_without_a_common_cell",
                          [](SchoolBuilder& b, int c1, int c2, int subject, int teacher) {
                              b.ws.combined.push_back({"合班", c1, subject, teacher});
                              b.ws.combined.push_back({"合班", c2, subject, teacher});
                              for (int d = 2; d <= 6; ++d)
                                  for (int p = 1; p <= 4; ++p)
                                      SchoolBuilder::Mark(b.ws.Class(p <= 2 ? c1 : c2).restriction,
                                                          b.ws.format, d, p, kForbidden);
                          },
                          "合班"},
        // A venue rule naming a venue the project does not have: it holds no class.
        ContradictionCase{"venue_rule_without_its_venue",
                          [](SchoolBuilder& b, int c1, int, int subject, int) {
                              b.ws.venueRules.push_back({c1, subject, 7, kVenueEveryLesson});
                          },
                          "（容量0）"},
        // A teacher excluded from teaching at the same time as himself, in a combined group.
        ContradictionCase{"group_teacher_excluded_with_himself",
                          [](SchoolBuilder& b, int c1, int c2, int subject, int teacher) {
                              b.ws.combined.push_back({"合班", c1, subject, teacher});
                              b.ws.combined.push_back({"合班", c2, subject, teacher});
                              b.ws.exclusions.push_back({teacher, teacher});
                          },
                          "互斥"}),
    [](const ::testing::TestParamInfo<ContradictionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora
