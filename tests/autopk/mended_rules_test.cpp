// Faults of the automatic run's rules that were mended: odd/even venue use of a block, the
// progress window at the ends of the week, formats larger than the usual week, and blocks of a
// combined group or of two teachers of one class.

#include <gtest/gtest.h>

#include <set>

#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"
#include "engine/search/candidates.h"
#include "engine/rules/checks.h"

namespace kelvora {
namespace {

using testing::CountLessons;
using testing::Describe;
using testing::kFri;
using testing::kMon;
using testing::kTue;
using testing::kWed;
using testing::SchoolBuilder;
using Position = std::pair<int, int>;

std::vector<CandidateRow> Candidates(WorkingSet& ws, const ScheduleSettings& settings, int planRow,
                                     int length) {
    const std::vector<int> classes{ws.plan[static_cast<std::size_t>(planRow - 1)].klass};
    PrepareTeachers(ws, classes, ScheduleRange::All);
    PreparePlanRows(ws, classes, ScheduleRange::All);
    std::mt19937 rng(3);
    return BuildCandidates(ws, settings, WorkItem{planRow, length}, kSegMain, rng);
}

AutoScheduleOptions Options(std::vector<int> classes, std::uint64_t seed) {
    AutoScheduleOptions o;
    o.classes = std::move(classes);
    o.seed = seed;
    return o;
}

std::set<Position> Positions(const std::vector<CandidateRow>& rows) {
    std::set<Position> out;
    for (const CandidateRow& r : rows) out.insert({r.Day(), r.Period()});
    return out;
}

// Physics in a lab of one place, used by odd-numbered lessons; the class already has its first
// physics lesson on Monday. A block on Tuesday 2-3 makes lessons 2 and 3: the lab goes to
// Tuesday 3, where another class holds it.
TEST(MendedRules, BlockWithOddEvenVenueUseIsJudgedAtEveryPeriod) {
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int a = b.Class("1班", g), other = b.Class("2班", g);
    const int physics = b.Subject("物理"), chemistry = b.Subject("化学");
    const int lab = b.Venue("实验室", 1);
    const int row = b.Plan(a, physics, b.Teacher("甲"), 0, 3, 0);
    b.Consecutive(a, physics, 2, 1);
    b.ws.venueRules.push_back({a, physics, lab, kVenueOddLessons});
    b.HandLesson(row, kMon, 2);
    const int chemistryTeacher = b.Teacher("乙");
    b.Plan(other, chemistry, chemistryTeacher, 0, 1, 0);
    PutLesson(b.ws, kTue, 3, other, chemistry, chemistryTeacher, lab, kEveryWeek, 1, 1, 1, PutMode::Single);
    AddToCounts(b.ws, 2, kSegMain, 1, true);

    const PeriodRange range = SearchRange(b.ws.format, kSegMain);
    EXPECT_EQ(CheckVenueAdjustment(b.ws, kTue, 2, a, physics, 1, lab, kEveryWeek, kVenueOddLessons, range, 2),
              PlacementVerdict::VenueAdjustConflict);
    // A block on Tuesday 3-4: lesson 2 (no lab) at the lab's busy period, lesson 3 at period 4.
    EXPECT_EQ(CheckVenueAdjustment(b.ws, kTue, 3, a, physics, 1, lab, kEveryWeek, kVenueOddLessons, range, 2),
              PlacementVerdict::Ok);
    const auto blocks = Positions(Candidates(b.ws, {}, row, 2));
    EXPECT_EQ(blocks.count({kTue, 2}), 0u);
    EXPECT_EQ(blocks.count({kTue, 3}), 1u);

    // The whole run never puts the lab over its capacity.
    const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({a}, 1));
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(AuditTimetable(b.ws).empty()) << Describe(AuditTimetable(b.ws));
}

// The parallel class's first lesson fills the week's last main period: this class's second lesson
// has no position after it.
TEST(MendedRules, ProgressWindowAfterTheWeeksLastCellIsEmpty) {
    SchoolBuilder b;
    const int g = b.Grade("初一");
    const int a = b.Class("1班", g), parallel = b.Class("2班", g);
    const int s = b.Subject("数学"), t = b.Teacher("甲");
    const int row = b.Plan(a, s, t, 0, 2, 0);
    const int rowB = b.Plan(parallel, s, t, 0, 2, 0);
    b.HandLesson(rowB, kFri, 8);
    b.HandLesson(row, kMon, 2);
    const PeriodRange range = SearchRange(b.ws.format, kSegMain);
    const Window w = FindProgressWindow(b.ws, g, a, s, t, 2, range);
    for (int d = range.firstDay; d <= range.lastDay; ++d)
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
            EXPECT_FALSE(InWindow(d, p, 1, w, range.firstPeriod, range.lastPeriod)) << d << "," << p;

    ScheduleSettings strict;
    strict.subjectProgress = 1;
    EXPECT_TRUE(Candidates(b.ws, strict, row, 1).empty());
    for (const CandidateRow& c : Candidates(b.ws, {}, row, 1)) EXPECT_EQ(c[kColProgress], 0);
}

// A format beyond the usual week (22 periods, seven days): every position is judged and the edge
// periods are read at their own period numbers.
TEST(MendedRules, FormatsLargerThanTheUsualWeekAreRankedInFull) {
    ProjectFormat f;
    f.early = 2;
    f.morning = 10;
    f.afternoon = 10;
    f.evening = 4;
    f.saturday = f.sunday = true;
    SchoolBuilder b(f);
    const int g = b.Grade("初一");
    const int a = b.Class("1班", g), other = b.Class("2班", g);
    const int s = b.Subject("数学"), t = b.Teacher("甲");
    const int row = b.Plan(a, s, t, 0, 3, 0);
    const int otherRow = b.Plan(other, s, t, 0, 3, 0);
    const int lastAfternoon = f.early + f.morning + f.afternoon;  // 22, an edge period
    for (int d : {kMon, kTue, kWed}) b.HandLesson(otherRow, d, lastAfternoon);

    const auto rows = Candidates(b.ws, {}, row, 1);
    EXPECT_EQ(rows.size(), 7u * 20u - 3u);  // seven days of 20 main periods, less the teacher's three
    for (const CandidateRow& c : rows)
        EXPECT_EQ(c[kColEdgePeriods], c.Period() == lastAfternoon ? 0 : 1) << c.Day() << "," << c.Period();
}

// Every lesson of the plan row placed, at the same positions as the partner rows' lessons.
void ExpectSameTimes(const WorkingSet& ws, int classA, int subjectA, int teacherA, int classB, int subjectB,
                     int teacherB) {
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
            auto has = [&](int c, int s, int t) {
                for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                    if (e.subject == s && e.teacher == t) return true;
                return false;
            };
            EXPECT_EQ(has(classA, subjectA, teacherA), has(classB, subjectB, teacherB)) << d << "," << p;
        }
}

// Two classes taught together (combined group) and two teachers sharing one class's lessons, each
// with a block rule: the block goes where the other class's (teacher's) block starts.
TEST(MendedRules, BlocksOfCombinedGroupsAndPartnerTeachersArePlaced) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        SchoolBuilder b;
        const int g = b.Grade("初一");
        const int a = b.Class("1班", g), c2 = b.Class("2班", g), c3 = b.Class("3班", g);
        const int sports = b.Subject("体育"), lab = b.Subject("实验");
        const int coach = b.Teacher("教练"), t1 = b.Teacher("甲"), t2 = b.Teacher("乙");
        b.Plan(a, sports, coach, 0, 3, 0);
        b.Plan(c2, sports, coach, 0, 3, 0);
        b.ws.combined.push_back({"合班", a, sports, coach});
        b.ws.combined.push_back({"合班", c2, sports, coach});
        b.Consecutive(a, sports, 2, 1);
        b.Consecutive(c2, sports, 2, 1);
        b.Plan(c3, lab, t1, 0, 3, 0);
        b.Plan(c3, lab, t2, 0, 3, 0);
        b.Consecutive(c3, lab, 2, 1);

        const AutoScheduleResult r = RunAutoSchedule(b.ws, Options({a, c2, c3}, seed));
        EXPECT_TRUE(r.success) << "seed " << seed;
        EXPECT_TRUE(AuditTimetable(b.ws).empty()) << Describe(AuditTimetable(b.ws));
        EXPECT_EQ(CountLessons(b.ws, a, sports, coach, kSegMain), 3);
        EXPECT_EQ(CountLessons(b.ws, c3, lab, t2, kSegMain), 3);
        ExpectSameTimes(b.ws, a, sports, coach, c2, sports, coach);
        ExpectSameTimes(b.ws, c3, lab, t1, c3, lab, t2);
    }
}

}  // namespace
}  // namespace kelvora
