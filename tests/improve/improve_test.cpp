// The improvement phase: never worse than the first complete timetable, every hard rule kept
// (with every setting strict too), only the run's own lessons moved, the same result for the same
// data, and a stop request honoured.

#include <gtest/gtest.h>

#include <atomic>

#include "engine/analysis/quality.h"
#include "engine/audit/audit.h"
#include "engine/search/improve.h"
#include "improve/improve_school.h"

namespace kelvora {
namespace {

using testing::Describe;
using testing::PlantedOptions;

AuditOptions RunAudit() {
    AuditOptions a;
    a.sideBySide = true;
    return a;
}

ImproveOptions OptionsFor(const WorkingSet& ws, const ScheduleSettings& settings) {
    ImproveOptions o;
    o.classes = testing::AllClasses(ws);
    o.settings = settings;
    return o;
}

struct SettingsCase {
    const char* name;
    ScheduleSettings settings;
};

ScheduleSettings One(int index) {
    ScheduleSettings s;
    *s.Values()[static_cast<std::size_t>(index)] = 1;
    return s;
}

class ImproveUnder : public ::testing::TestWithParam<SettingsCase> {};

// Better or equal by the report, audit-clean, and every plan row's lessons all still there.
TEST_P(ImproveUnder, NeverWorseAndAuditClean) {
    const ScheduleSettings settings = GetParam().settings;
    int schools = 0;
    for (std::uint32_t seed = 1; seed <= 8 && schools < 3; ++seed) {
        PlantedOptions o;
        o.seed = seed;
        o.classes = 8;
        o.handLessons = 2;
        // Under strict progress the lessons of parallel classes stay where the run put them (the
        // phase moves no lesson whose rule follows other lessons); teachers of one class each
        // leave every lesson free to move under the other strict rules.
        if (settings.subjectProgress == 1) o.classesPerTeacher = 1;
        WorkingSet ws;
        if (!testing::QualitySchool(o, ws)) continue;
        // Strict settings can make a planted school impossible; only complete runs are improved.
        if (!testing::Schedule(ws, settings, seed).success) continue;
        // The run's own result may already break a rule (the audit gate mends that afterwards);
        // the improvement must add no breach to what it was given.
        const auto findingsBefore = AuditTimetable(ws, settings, RunAudit());
        const std::int64_t before = MeasureQuality(ws, settings).weightedTotal;

        const ImproveResult r = ImproveTimetable(ws, OptionsFor(ws, settings));
        const std::int64_t after = MeasureQuality(ws, settings).weightedTotal;
        EXPECT_LE(after, before) << "seed " << seed;
        EXPECT_EQ(r.before, before);
        EXPECT_EQ(r.after, after) << "the phase's own count drifted from the report";
        EXPECT_EQ(r.end, ImproveEnd::LocalOptimum);
        EXPECT_FALSE(r.reverted);
        auto unexplained = AuditTimetable(ws, settings, RunAudit());
        for (const Finding& f : findingsBefore)
            if (const auto it = std::find(unexplained.begin(), unexplained.end(), f); it != unexplained.end())
                unexplained.erase(it);
        EXPECT_TRUE(unexplained.empty()) << "seed " << seed << "\n" << Describe(unexplained);
        ++schools;
    }
    EXPECT_GE(schools, 2);
}

INSTANTIATE_TEST_SUITE_P(Settings, ImproveUnder,
                         ::testing::Values(SettingsCase{"defaults", ScheduleSettings{}},
                                           SettingsCase{"all_strict", testing::StrictSettings()},
                                           SettingsCase{"progress_strict", One(1)},
                                           SettingsCase{"cross_grade_strict", One(4)},
                                           SettingsCase{"other_subject_strict", One(5)},
                                           SettingsCase{"spread_and_teacher_day",
                                                        [] {
                                                            ScheduleSettings s;
                                                            s.subjectSpread = 1;
                                                            s.teacherDay = 1;
                                                            return s;
                                                        }()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A random complete timetable leaves plenty to improve: the phase must find some of it, most of
// all in the measures it aims at first.
TEST(Improve, LowersTheTotalOfARandomTimetable) {
    PlantedOptions o;
    o.seed = 4;
    o.classes = 12;
    WorkingSet ws;
    ASSERT_TRUE(testing::QualitySchool(o, ws));
    const ScheduleSettings settings;
    ASSERT_TRUE(testing::Schedule(ws, settings, 4).success);
    const QualityReport before = MeasureQuality(ws, settings);
    const ImproveResult r = ImproveTimetable(ws, OptionsFor(ws, settings));
    const QualityReport after = MeasureQuality(ws, settings);
    EXPECT_LT(after.weightedTotal, before.weightedTotal);
    EXPECT_GT(r.moves + r.swaps + r.chains, 0);
    auto aimed = [](const QualityReport& q) {
        return q.Of(QualityMeasure::Gaps).total + q.Of(QualityMeasure::Stacked).total +
               q.Of(QualityMeasure::Afternoon).total;
    };
    EXPECT_LT(aimed(after), aimed(before));
}

// Hand lessons, classes not chosen and segments not handed over stay exactly where they were.
TEST(Improve, TouchesOnlyTheRunsOwnLessons) {
    testing::SchoolBuilder b;
    const int g = b.Grade("初一");
    const int c1 = b.Class("1班", g), c2 = b.Class("2班", g), c3 = b.Class("3班", g);
    const int yw = b.Subject("语文", kLevelHighest), sx = b.Subject("数学"), yy = b.Subject("英语");
    const int t1 = b.Teacher("甲"), t2 = b.Teacher("乙"), t3 = b.Teacher("丙");
    for (int c : {c1, c2, c3}) {
        b.Plan(c, yw, t1, 1, 5, 1);
        b.Plan(c, sx, t2, 1, 5, 1);
        b.Plan(c, yy, t3, 0, 4, 0);
    }
    b.HandLesson(1, testing::kMon, 2);
    b.HandLesson(4, testing::kTue, 6);
    WorkingSet ws = b.ws;
    const ScheduleSettings settings;
    ASSERT_TRUE(testing::Schedule(ws, settings, 9).success);
    const WorkingSet start = ws;

    ImproveOptions o = OptionsFor(ws, settings);
    o.classes = {c1, c2};
    o.segments = {false, true, false};
    ImproveTimetable(ws, o);

    const ProjectFormat& f = ws.format;
    int moved = 0;
    for (int c = 1; c <= 3; ++c)
        for (int d = 2; d <= f.LastDay(); ++d)
            for (int p = 1; p <= f.PeriodCount(); ++p) {
                const KBCell& now = ws.grid.Cell(d, p, c);
                const KBCell& was = start.grid.Cell(d, p, c);
                if (c == c3 || f.SegmentOf(p) != kSegMain) {
                    EXPECT_EQ(now, was) << "class " << c << " day " << d << " period " << p;
                }
                for (const LessonEntry& e : was) {
                    if (e.manual == 1) {
                        EXPECT_NE(std::find(now.begin(), now.end(), e), now.end());
                    }
                }
                moved += now != was ? 1 : 0;
            }
    EXPECT_GT(moved, 0) << "nothing moved: the fixture shows nothing";
    EXPECT_TRUE(AuditTimetable(ws, settings, RunAudit()).empty());
}

// Strict "课程进度": lessons of parallel classes may move, each keeping its number among its own
// lessons and staying between the neighbouring lessons of the parallel classes.
TEST(Improve, MovesParallelClassesInStepUnderStrictProgress) {
    int schools = 0, movedParallel = 0;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        testing::SchoolBuilder b;
        const int g = b.Grade("初一");
        std::vector<int> classes;
        for (const char* name : {"1班", "2班", "3班", "4班"}) classes.push_back(b.Class(name, g));
        const int yw = b.Subject("语文", kLevelHighest), sx = b.Subject("数学", kLevelHighest);
        const int yy = b.Subject("英语"), ty = b.Subject("体育");
        const int t1 = b.Teacher("甲"), t2 = b.Teacher("乙"), t3 = b.Teacher("丙"), t4 = b.Teacher("丁");
        const int t5 = b.Teacher("戊"), t6 = b.Teacher("己");
        for (int c : classes) {
            const bool first = c <= classes[1];
            b.Plan(c, yw, first ? t1 : t2, 0, 5, 0);  // 1班 and 2班 share 甲: parallel classes
            b.Plan(c, sx, first ? t3 : t4, 0, 5, 0);
            b.Plan(c, yy, first ? t5 : t6, 0, 4, 0);
            b.Plan(c, ty, first ? t5 : t6, 0, 2, 0);
        }
        WorkingSet ws = b.ws;
        const ScheduleSettings settings = testing::StrictSettings();
        if (!testing::Schedule(ws, settings, seed).success) continue;
        const auto findings = AuditTimetable(ws, settings, RunAudit());
        if (!findings.empty()) continue;  // a run the audit gate would mend first
        const WorkingSet start = ws;
        const ImproveResult r = ImproveTimetable(ws, OptionsFor(ws, settings));
        EXPECT_FALSE(r.reverted) << "seed " << seed;
        EXPECT_LE(r.after, r.before);
        const auto after = AuditTimetable(ws, settings, RunAudit());
        EXPECT_TRUE(after.empty()) << "seed " << seed << "\n" << Describe(after);
        for (int c : classes)
            for (int d = 2; d <= ws.format.LastDay(); ++d)
                for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                    movedParallel += ws.grid.Cell(d, p, c) != start.grid.Cell(d, p, c) ? 1 : 0;
        ++schools;
    }
    ASSERT_GT(schools, 0);
    EXPECT_GT(movedParallel, 0) << "no lesson of a parallel class moved: the fixture shows nothing";
}

TEST(Improve, SameDataSameTimetable) {
    PlantedOptions o;
    o.seed = 6;
    o.classes = 8;
    WorkingSet ws;
    ASSERT_TRUE(testing::QualitySchool(o, ws));
    const ScheduleSettings settings;
    ASSERT_TRUE(testing::Schedule(ws, settings, 6).success);
    WorkingSet a = ws, b = ws;
    const ImproveResult ra = ImproveTimetable(a, OptionsFor(a, settings));
    const ImproveResult rb = ImproveTimetable(b, OptionsFor(b, settings));
    EXPECT_TRUE(a.grid == b.grid);
    EXPECT_EQ(ra.after, rb.after);
    EXPECT_EQ(ra.moves + ra.swaps + ra.chains, rb.moves + rb.swaps + rb.chains);
    EXPECT_FALSE(a.grid == ws.grid) << "nothing moved: the fixture shows nothing";
}

// A stop before the first step changes nothing; a stop in the middle keeps a legal timetable no
// worse than the first.
TEST(Improve, StopIsHonoured) {
    PlantedOptions o;
    o.seed = 8;
    o.classes = 12;
    WorkingSet ws;
    ASSERT_TRUE(testing::QualitySchool(o, ws));
    const ScheduleSettings settings;
    ASSERT_TRUE(testing::Schedule(ws, settings, 8).success);
    const std::int64_t first = MeasureQuality(ws, settings).weightedTotal;

    std::atomic<bool> stop{true};
    WorkingSet stoppedAtOnce = ws;
    ImproveOptions o1 = OptionsFor(ws, settings);
    o1.cancel = &stop;
    EXPECT_EQ(ImproveTimetable(stoppedAtOnce, o1).end, ImproveEnd::Cancelled);
    EXPECT_TRUE(stoppedAtOnce.grid == ws.grid);

    stop = false;
    WorkingSet midway = ws;
    ImproveOptions o2 = OptionsFor(ws, settings);
    o2.cancel = &stop;
    int reports = 0;
    o2.progress = [&](const ImproveProgress& p) {
        EXPECT_LE(p.total, p.start);
        if (++reports == 3) stop = true;  // the user presses the stop button
    };
    const ImproveResult r = ImproveTimetable(midway, o2);
    EXPECT_EQ(r.end, ImproveEnd::Cancelled);
    EXPECT_EQ(reports, 3);
    EXPECT_LE(MeasureQuality(midway, settings).weightedTotal, first);
    EXPECT_TRUE(AuditTimetable(midway, settings, RunAudit()).empty());

    WorkingSet noTime = ws;
    ImproveOptions o3 = OptionsFor(ws, settings);
    o3.budgetSeconds = 0.0;
    EXPECT_EQ(ImproveTimetable(noTime, o3).end, ImproveEnd::TimeUp);
    EXPECT_LE(MeasureQuality(noTime, settings).weightedTotal, first);
}

// A timetable with a breach among lessons placed by hand is improved around it; the breach stays
// the only one (the phase adds none, and does not revert for one it found).
TEST(Improve, KeepsToTheRulesAroundABreachItDidNotMake) {
    PlantedOptions o;
    o.seed = 2;
    o.classes = 8;
    o.handLessons = 3;
    WorkingSet ws;
    ASSERT_TRUE(testing::QualitySchool(o, ws));
    const ScheduleSettings settings;
    ASSERT_TRUE(testing::Schedule(ws, settings, 2).success);
    // A hand lesson on a "×" of its class: a breach the run did not cause.
    int klass = 0, day = 0, period = 0;
    for (int d = 2; d <= ws.format.LastDay() && !klass; ++d)
        for (int p = 1; p <= ws.format.PeriodCount() && !klass; ++p)
            for (const LessonEntry& e : ws.grid.Cell(d, p, 1))
                if (e.manual == 1) klass = 1, day = d, period = p;
    ASSERT_NE(klass, 0);
    testing::SchoolBuilder::Mark(ws.Class(klass).restriction, ws.format, day, period, kForbidden);
    const auto before = AuditTimetable(ws, settings, RunAudit());
    ASSERT_EQ(before.size(), 1u) << Describe(before);
    const ImproveResult r = ImproveTimetable(ws, OptionsFor(ws, settings));
    EXPECT_FALSE(r.reverted);
    EXPECT_LT(r.after, r.before);
    EXPECT_EQ(AuditTimetable(ws, settings, RunAudit()), before);
}

}  // namespace
}  // namespace kelvora
