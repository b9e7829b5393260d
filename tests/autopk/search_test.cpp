// The automatic run: clearing, preparation, the depth-first search and its results.

#include <gtest/gtest.h>

#include <random>

#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"

namespace kelvora {
namespace {

using testing::CountLessons;
using testing::Describe;
using testing::kMon;
using testing::kTue;
using testing::SchoolBuilder;

// Builds run options for the given class ids. Range defaults to every segment and seed to 1, so
// tests that pass no seed share one search order.
AutoScheduleOptions Options(std::vector<int> classes, ScheduleRange range = ScheduleRange::All,
                            std::uint64_t seed = 1) {
    AutoScheduleOptions o;
    o.classes = std::move(classes);
    o.range = range;
    o.seed = seed;
    return o;
}

// Collects only the message texts, so a test can compare the whole message list at once.
std::vector<std::string> Texts(const AutoScheduleResult& r) {
    std::vector<std::string> out;
    for (const AutoMessage& m : r.messages) out.push_back(m.text);
    return out;
}

// Every lesson of every plan row of the classes is placed once, and the timetable breaks no rule.
void ExpectCompleteAndSound(const WorkingSet& ws) {
    // Requires an empty audit and, for every plan row and segment, executed and grid counts that
    // both equal the planned count. It is used only after fully successful runs.
    const auto findings = AuditTimetable(ws);
    EXPECT_TRUE(findings.empty()) << Describe(findings);
    for (const PlanRow& r : ws.plan)
        for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
            EXPECT_EQ(r.executed[static_cast<std::size_t>(seg)], r.planned[static_cast<std::size_t>(seg)]);
            EXPECT_EQ(CountLessons(ws, r.klass, r.subject, r.teacher, seg),
                      r.planned[static_cast<std::size_t>(seg)]);
        }
}

// Forbids every main-segment cell of the class except Monday's morning (periods 2..5).
void OnlyMondayMorning(SchoolBuilder& b, int klass) {
    // Periods 1 and 9 stay open, so only the main segment is squeezed into four cells.
    for (int d = 2; d <= b.ws.format.LastDay(); ++d)
        for (int p = 2; p <= 8; ++p)
            if (!(d == kMon && p <= 5))
                SchoolBuilder::Mark(b.ws.Class(klass).restriction, b.ws.format, d, p, kForbidden);
}

// A school of two grades with shared teachers, a block rule, an odd/even pair and self-study.
SchoolBuilder MixedSchool() {
    // Four classes are created, 1 and 2 in the first grade and 3 and 4 in the second. Each needs 1
    // early lesson, 23 main lessons (6 + 6 + 5 + 2 + 2 + 2) and 1 evening self-study with teacher
    // 0. The chinese, english, physics, chemistry and art teachers are shared by all four classes,
    // while classes 3 and 4 each get their own maths teacher, added inside the loop.
    SchoolBuilder b;
    const int g1 = b.Grade("初一"), g2 = b.Grade("初二");
    const int chinese = b.Subject("语文", kLevelHighest), maths = b.Subject("数学", kLevelHighest);
    const int english = b.Subject("英语", kLevelHigher), physics = b.Subject("物理"),
              chemistry = b.Subject("化学");
    const int art = b.Subject("美术"), study = b.Subject("自习");
    const int tc = b.Teacher("语文甲"), tm = b.Teacher("数学乙"), te = b.Teacher("英语丙"),
              tp = b.Teacher("物理丁");
    const int tch = b.Teacher("化学戊"), ta = b.Teacher("美术己");
    for (int i = 0; i < 4; ++i) {
        const int k = b.Class(std::to_string(i + 1) + "班", i < 2 ? g1 : g2);
        b.Plan(k, chinese, tc + (i >= 2 ? 0 : 0), 1, 6, 0);
        b.Plan(k, maths, i < 2 ? tm : b.Teacher("数学" + std::to_string(i)), 0, 6, 0);
        b.Plan(k, english, te, 0, 5, 0);
        b.Plan(k, physics, tp, 0, 2, 0, kOddWeeks);
        b.Plan(k, chemistry, tch, 0, 2, 0, kEvenWeeks);
        b.Plan(k, art, ta, 0, 2, 0);
        b.Plan(k, study, 0, 0, 0, 1);
        // Each class's maths must include one block of two consecutive periods.
        b.Consecutive(k, maths, 2, 1);
    }
    (void)tc;
    // English teacher te may not teach on Monday period 2, and art prefers Tuesday period 7.
    SchoolBuilder::Mark(b.ws.Teacher(te).restriction, b.ws.format, kMon, 2, kForbidden);
    SchoolBuilder::Mark(b.ws.Subject(art).restriction, b.ws.format, kTue, 7, kPreferred);
    return b;
}

TEST(AutoRun, PlacesEveryLessonOfAMixedSchoolSoundly) {
    SchoolBuilder b = MixedSchool();
    const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({1, 2, 3, 4}));
    EXPECT_TRUE(r.success);
    // A full success yields exactly one message.
    EXPECT_EQ(Texts(r), std::vector<std::string>{"恭喜您，自动排课成功！"});
    EXPECT_EQ(r.finalState, "自动排课成功");
    ExpectCompleteAndSound(b.ws);
}

TEST(AutoRun, EqualSeedsGiveEqualTimetables) {
    const SchoolBuilder base = MixedSchool();
    for (std::uint64_t seed : {7u, 2024u}) {
        // Both runs start from copies of the same set, so any difference in the grids could only
        // come from the search itself.
        WorkingSet first = base.ws, second = base.ws;
        RunAutoSchedule(first, Options({1, 2, 3, 4}, ScheduleRange::All, seed));
        RunAutoSchedule(second, Options({1, 2, 3, 4}, ScheduleRange::All, seed));
        EXPECT_TRUE(first.grid == second.grid) << "seed " << seed;
    }
}

TEST(AutoRun, HandLessonsSurviveAndOnlyMissingLessonsArePlaced) {
    SchoolBuilder b = MixedSchool();
    b.HandLesson(1, kMon, 2);  // 语文 of class 1 by hand
    b.HandLesson(1, kTue, 1);  // its early lesson by hand
    b.AutoLesson(3, kMon, 4);  // an earlier automatic lesson: replaced by the run
    const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({1, 2, 3, 4}));
    ASSERT_TRUE(r.success);
    // Hand entries keep their manual mark (fifth field 1) and are single-period blocks (length 1,
    // position 1); the pair cells in the backtracking test show 2,1 and 2,2 in those last two
    // fields.
    EXPECT_EQ(b.ws.grid.Cell(kMon, 2, 1), (KBCell{LessonEntry{1, 1, 0, 0, 1, 1, 1}}));
    EXPECT_EQ(b.ws.grid.Cell(kTue, 1, 1), (KBCell{LessonEntry{1, 1, 0, 0, 1, 1, 1}}));
    // Row 0 is class 1's 语文, with one early and one main lesson placed by hand.
    EXPECT_EQ(b.ws.plan[0].manual, (SegmentCounts{1, 1, 0}));
    EXPECT_EQ(r.listSizes[kSegEarly], 3);  // classes 2..4 only
    ExpectCompleteAndSound(b.ws);
}

TEST(AutoRun, LessonsOutsideTheRangeAreLeftAlone) {
    SchoolBuilder b = MixedSchool();
    b.AutoLesson(7, kMon, 9);  // class 1's evening self-study from an earlier run
    b.AutoLesson(1, kMon, 1);  // and its early lesson
    const KBGrid before = b.ws.grid;
    // Only the main segment of class 1 is scheduled.
    const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({1}, ScheduleRange::Main));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.listSizes, (std::array<int, 3>{0, 22, 0}));  // 23 lessons, one of them a pair
    for (int d = 2; d <= b.ws.format.LastDay(); ++d) {
        EXPECT_EQ(b.ws.grid.Cell(d, 1, 1), before.Cell(d, 1, 1));
        EXPECT_EQ(b.ws.grid.Cell(d, 9, 1), before.Cell(d, 9, 1));
    }
    // The evening and early lessons from the earlier run keep both their cells and their executed
    // counters.
    EXPECT_EQ(b.ws.plan[6].executed[kSegEvening], 1);
    EXPECT_EQ(b.ws.plan[0].executed[kSegEarly], 1);
    // Class 1's maths (subject 2, teacher 2) is fully placed in the main segment.
    EXPECT_EQ(CountLessons(b.ws, 1, 2, 2, kSegMain), 6);
    EXPECT_TRUE(AuditTimetable(b.ws).empty()) << Describe(AuditTimetable(b.ws));
}

TEST(AutoRun, SegmentWithoutSolutionIsReportedAndLaterSegmentsStillRun) {
    SchoolBuilder b = MixedSchool();
    // Forbidding period 1 on every day leaves class 2's early lesson nowhere to go.
    for (int d = 2; d <= b.ws.format.LastDay(); ++d)
        SchoolBuilder::Mark(b.ws.Class(2).restriction, b.ws.format, d, 1,
                            kForbidden);  // no early study in class 2
    const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({1, 2, 3, 4}));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.segments, (std::array<SegmentOutcome, 3>{SegmentOutcome::NoSolution, SegmentOutcome::Placed,
                                                         SegmentOutcome::Placed}));
    EXPECT_EQ(Texts(r), (std::vector<std::string>{"所选班级早自习无可行解，请适当调宽受限条件！",
                                                  "对不起，自动排课失败！"}));
    EXPECT_EQ(r.finalState, "自动排课失败");
    // The failed segment keeps none of its lessons, not even those of classes 1, 3 and 4, which
    // had room.
    for (int k = 1; k <= 4; ++k)
        for (int d = 2; d <= b.ws.format.LastDay(); ++d) EXPECT_TRUE(b.ws.grid.IsEmpty(d, 1, k));
    // Counters agree with the grid: zero early lessons executed, and main and evening complete.
    for (const PlanRow& row : b.ws.plan) {
        EXPECT_EQ(row.executed[kSegEarly], 0);
        EXPECT_EQ(row.executed[kSegMain], row.planned[kSegMain]);
        EXPECT_EQ(row.executed[kSegEvening], row.planned[kSegEvening]);
    }
    EXPECT_TRUE(AuditTimetable(b.ws).empty()) << Describe(AuditTimetable(b.ws));
}

// Only Monday morning (periods 2..5) is open. The pair of 语文 prefers periods 4-5 and is placed
// there first; 数学's two single lessons cannot both fit into 2 and 3 (no two separate lessons of a
// subject side by side), so the search must withdraw the pair and end with it at 3-4.
TEST(AutoRun, BacktrackingWithdrawsEveryPeriodOfABlock) {
    SchoolBuilder b;
    const int k = b.Class("1班", b.Grade("初一"));
    const int chinese = b.Subject("语文"), maths = b.Subject("数学");
    const int tc = b.Teacher("甲"), tm = b.Teacher("乙");
    b.Plan(k, chinese, tc, 0, 2, 0);
    b.Plan(k, maths, tm, 0, 2, 0);
    b.Consecutive(k, chinese, 2, 1);
    OnlyMondayMorning(b, k);
    SchoolBuilder::Mark(b.ws.Subject(chinese).restriction, b.ws.format, kMon, 4, kPreferred);
    SchoolBuilder::Mark(b.ws.Subject(chinese).restriction, b.ws.format, kMon, 5, kPreferred);

    // Each seed runs on a fresh copy and must reach the same timetable. With the pair at 2-3 or
    // 4-5, the two maths lessons would sit side by side, so only 3-4 with maths at 2 and 5 fits.
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        WorkingSet ws = b.ws;
        const AutoScheduleResult r = RunAutoSchedule(ws, Options({k}, ScheduleRange::All, seed));
        ASSERT_TRUE(r.success) << "seed " << seed;
        EXPECT_GT(r.backtracks, 0u);
        EXPECT_EQ(ws.grid.Cell(kMon, 2, k), (KBCell{LessonEntry{maths, tm, 0, 0, 0, 1, 1}}));
        EXPECT_EQ(ws.grid.Cell(kMon, 3, k), (KBCell{LessonEntry{chinese, tc, 0, 0, 0, 2, 1}}));
        EXPECT_EQ(ws.grid.Cell(kMon, 4, k), (KBCell{LessonEntry{chinese, tc, 0, 0, 0, 2, 2}}));
        EXPECT_EQ(ws.grid.Cell(kMon, 5, k), (KBCell{LessonEntry{maths, tm, 0, 0, 0, 1, 1}}));
        // dayTally index 0 holds Monday, where the pair gives both teacher tc and row 0 two main
        // lessons.
        EXPECT_EQ(ws.Teacher(tc).dayTally[0][kSegMain], 2);
        EXPECT_EQ(ws.plan[0].dayTally[0][kSegMain], 2);
        ExpectCompleteAndSound(ws);
    }
}

// Five lessons for four open periods: the search exhausts every order, withdrawing each block.
TEST(AutoRun, FailedSegmentLeavesNoneOfItsLessons) {
    // The pair takes two periods and the three singles take one each, so five periods are needed
    // against the four open on Monday morning.
    SchoolBuilder b;
    const int k = b.Class("1班", b.Grade("初一"));
    const int chinese = b.Subject("语文");
    b.Plan(k, chinese, b.Teacher("甲"), 0, 2, 0);
    b.Plan(k, b.Subject("数学"), b.Teacher("乙"), 0, 1, 0);
    b.Plan(k, b.Subject("英语"), b.Teacher("丙"), 0, 1, 0);
    b.Plan(k, b.Subject("历史"), b.Teacher("丁"), 0, 1, 0);
    b.Consecutive(k, chinese, 2, 1);
    OnlyMondayMorning(b, k);
    const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({k}));
    EXPECT_EQ(r.segments[kSegMain], SegmentOutcome::NoSolution);
    EXPECT_GT(r.backtracks, 0u);
    // Every Monday period of the class is checked, early and evening included, to show that
    // nothing is left behind.
    for (int p = 1; p <= b.ws.format.PeriodCount(); ++p) EXPECT_TRUE(b.ws.grid.IsEmpty(kMon, p, k)) << p;
    for (const PlanRow& row : b.ws.plan) {
        EXPECT_EQ(row.executed[kSegMain], 0);
        for (const SegmentCounts& day : row.dayTally) EXPECT_EQ(day[kSegMain], 0);
    }
    // Teacher day tallies are withdrawn along with the lessons.
    for (const TeacherRow& t : b.ws.teachers)
        for (const SegmentCounts& day : t.dayTally) EXPECT_EQ(day[kSegMain], 0);
    EXPECT_TRUE(AuditTimetable(b.ws).empty()) << Describe(AuditTimetable(b.ws));
}

// Eight single lessons for seven open periods: a long, hopeless search.
SchoolBuilder Pigeonhole() {
    // Subjects and teachers 1..8 get one main lesson each. The early lesson is subject 9 with
    // teacher 9, which CountLessons looks for later.
    SchoolBuilder b;
    const int k = b.Class("1班", b.Grade("初一"));
    for (int i = 0; i < 8; ++i)
        b.Plan(k, b.Subject("科" + std::to_string(i)), b.Teacher("师" + std::to_string(i)), 0, 1, 0);
    b.Plan(k, b.Subject("早读"), b.Teacher("早"), 1, 0, 0);
    // Main periods 2..8 are forbidden on every day except Tuesday, leaving seven cells. Period 1
    // stays open, so the early segment can still succeed.
    for (int d = 2; d <= b.ws.format.LastDay(); ++d)
        for (int p = 2; p <= 8; ++p)
            if (d != kTue) SchoolBuilder::Mark(b.ws.Class(k).restriction, b.ws.format, d, p, kForbidden);
    return b;
}

TEST(AutoRun, TimeLimitStopsTheRunLikeAFailedSegment) {
    SchoolBuilder b = Pigeonhole();
    AutoScheduleOptions o = Options({1});
    // A zero limit still lets the early segment finish, then stops the main segment and leaves
    // evening unsearched.
    o.timeLimitSeconds = 0.0;
    const AutoScheduleResult r = RunAutoSchedule(b.ws, o);
    EXPECT_EQ(r.stop, AutoStop::TimeLimit);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.segments, (std::array<SegmentOutcome, 3>{SegmentOutcome::Placed, SegmentOutcome::Stopped,
                                                         SegmentOutcome::NotSearched}));
    EXPECT_EQ(Texts(r),
              (std::vector<std::string>{
                  "自动排课超过时间限制，已停止，所选班级上下午课程未排完！",
                  "在限定时间内未找到上下午的完整课表（也未能证明无解），已停止；可延长时间后重试。",
                  "对不起，自动排课失败！"}));
    // The stopped segment leaves none of its lessons on Tuesday.
    for (int p = 2; p <= 8; ++p) EXPECT_TRUE(b.ws.grid.IsEmpty(kTue, p, 1));
    EXPECT_EQ(CountLessons(b.ws, 1, 9, 9, kSegEarly), 1);  // the early segment, done before, stays
    EXPECT_TRUE(AuditTimetable(b.ws).empty()) << Describe(AuditTimetable(b.ws));
}

TEST(AutoRun, CancelFlagStopsTheRun) {
    SchoolBuilder b = Pigeonhole();
    std::atomic<bool> cancel{false};
    AutoScheduleOptions o = Options({1});
    o.cancel = &cancel;
    int calls = 0;
    // The first progress report from the main segment raises the flag, so the run stops inside
    // that segment.
    o.progress = [&](const AutoProgress& p) {
        ++calls;
        if (p.segment == kSegMain) cancel = true;
    };
    const AutoScheduleResult r = RunAutoSchedule(b.ws, o);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(r.stop, AutoStop::Cancelled);
    EXPECT_EQ(r.segments[kSegMain], SegmentOutcome::Stopped);
    // Cancellation reports its own message first, distinct from the time-limit message.
    EXPECT_EQ(Texts(r).front(), "自动排课已被终止，所选班级上下午课程未排完！");
    for (int p = 2; p <= 8; ++p) EXPECT_TRUE(b.ws.grid.IsEmpty(kTue, p, 1));
}

TEST(AutoRun, PigeonholeWithoutLimitEndsWithNoSolution) {
    SchoolBuilder b = Pigeonhole();
    AutoScheduleOptions o = Options({1});
    o.repair = false;  // the ranked depth-first search alone
    const AutoScheduleResult r = RunAutoSchedule(b.ws, o);
    EXPECT_EQ(r.segments[kSegMain], SegmentOutcome::NoSolution);
    EXPECT_GT(r.steps, 5000u);  // every partial order of 8 lessons over 7 periods is tried
}

TEST(AutoRun, EmptyTablesAndEmptyPlanStopWithTheirMessages) {
    {
        SchoolBuilder b = MixedSchool();
        // With no teachers, the run stops before touching the grid.
        b.ws.teachers.clear();
        const KBGrid before = b.ws.grid;
        const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({1}));
        EXPECT_EQ(r.stop, AutoStop::EmptyTable);
        EXPECT_EQ(Texts(r), std::vector<std::string>{"教师数据表为空，不能进行排课！"});
        EXPECT_TRUE(b.ws.grid == before);
    }
    {
        SchoolBuilder b = MixedSchool();
        // Class 5 has no plan rows. The grid is sized for five classes and given a class 1 lesson,
        // so only the chosen class's plan is empty.
        const int lonely = b.Class("5班", 1);
        b.ws.grid.Reset(5, 9, 5);
        b.AutoLesson(1, kMon, 2);
        const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({lonely}));
        EXPECT_EQ(r.stop, AutoStop::EmptyPlan);
        EXPECT_EQ(Texts(r), std::vector<std::string>{"选择班级教学计划为空，不能进行排课！"});
    }
}

TEST(AutoRun, EverythingPlacedByHandEndsInSuccess) {
    SchoolBuilder b;
    const int k = b.Class("1班", b.Grade("初一"));
    // Both main lessons are placed by hand, so nothing is left to search.
    const int row = b.Plan(k, b.Subject("语文"), b.Teacher("甲"), 0, 2, 0);
    b.HandLesson(row, kMon, 2);
    b.HandLesson(row, kTue, 2);
    const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({k}));
    EXPECT_TRUE(r.success);
    // With no lessons left in any segment, the run still reports success.
    EXPECT_EQ(r.listSizes, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Texts(r), std::vector<std::string>{"恭喜您，自动排课成功！"});
}

// Random small schools: whatever the search returns breaks no rule and matches the counters.
TEST(AutoRun, RandomSchoolsGiveSoundTimetables) {
    // Builds twenty seeded schools, each with two grades, six subjects of random level 1..3, seven
    // teachers, a one-seat venue and four classes that alternate between the grades.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        SchoolBuilder b;
        const int grades = 2;
        for (int g = 1; g <= grades; ++g) b.Grade("年级" + std::to_string(g));
        const int subjects = 6, teachers = 7;
        for (int s = 1; s <= subjects; ++s)
            b.Subject("科" + std::to_string(s), 1 + static_cast<int>(rng() % 3));
        for (int t = 1; t <= teachers; ++t) b.Teacher("师" + std::to_string(t));
        b.Venue("实验室", 1);
        std::vector<int> classes;
        for (int c = 1; c <= 4; ++c)
            classes.push_back(b.Class("班" + std::to_string(c), 1 + (c - 1) % grades));
        for (int c : classes) {
            for (int s = 1; s <= subjects; ++s) {
                // Subject 5 runs in odd weeks and subject 6 in even weeks. Subject 1 also has one
                // early lesson and subject 2 one evening lesson, and every subject gets 2..4 main
                // lessons with a random teacher.
                const int yx = s == 5 ? kOddWeeks : s == 6 ? kEvenWeeks : kEveryWeek;
                b.Plan(c, s, 1 + static_cast<int>(rng() % teachers), s == 1 ? 1 : 0,
                       2 + static_cast<int>(rng() % 3), s == 2 ? 1 : 0, yx);
            }
            // Each class may randomly get a two-period block for subject 3 and a venue rule entry.
            if (rng() % 2) b.Consecutive(c, 3, 2, 1);
            if (rng() % 2) b.ws.venueRules.push_back({c, 4, 1, static_cast<int>(rng() % 3)});
        }
        b.ws.exclusions.push_back({1, 2});
        // Marks six random forbidden cells for random teachers over days 2..6 and periods 1..9; a
        // repeated pick just marks the same cell again.
        for (int i = 0; i < 6; ++i)
            SchoolBuilder::Mark(b.ws.Teacher(1 + static_cast<int>(rng() % teachers)).restriction, b.ws.format,
                                2 + static_cast<int>(rng() % 5), 1 + static_cast<int>(rng() % 9), kForbidden);
        AutoScheduleOptions o = Options(classes, ScheduleRange::All, seed);
        o.timeLimitSeconds = 0.3;  // a few of these schools send the search into long backtracking
        const AutoScheduleResult r = RunAutoSchedule(b.ws, o);
        const auto findings = AuditTimetable(b.ws);
        // The audit must be clean whatever the outcome, stopped segments included.
        EXPECT_TRUE(findings.empty()) << "seed " << seed << "\n" << Describe(findings);
        for (const PlanRow& row : b.ws.plan)
            for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
                const auto s = static_cast<std::size_t>(seg);
                // Counters are checked only where the outcome fixes them: complete for a placed
                // segment and zero for one without a solution. Stopped or unsearched segments are
                // not checked.
                if (r.segments[s] == SegmentOutcome::Placed) {
                    EXPECT_EQ(row.executed[s], row.planned[s]) << "seed " << seed;
                }
                if (r.segments[s] == SegmentOutcome::NoSolution) {
                    EXPECT_EQ(row.executed[s], 0) << "seed " << seed;
                }
            }
    }
}

}  // namespace
}  // namespace kelvora
