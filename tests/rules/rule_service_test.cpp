// Consecutive, venue and combined-class rules through RuleService, and every rule kind as the
// engine sees it right after the service changed it: the next placement check, swap check and
// automatic run obey it, and the independent audit finds nothing.

#include <gtest/gtest.h>

#include "engine/audit/audit.h"
#include "engine/search/auto_schedule.h"
#include "engine/rules/checks.h"
#include "engine/edits/hand_edits.h"
#include "rules/rules_fixture.h"

namespace kelvora::testing {
namespace {

using rules::ConsecutiveInput;
using rules::RuleChange;
using rules::VenueInput;

// Days are numbered from 2 for Monday; the constants below are fixture rows, numbered from 1.
constexpr int kMon = 2, kTue = 3, kWed = 4;
// Rows of the fixture.
constexpr int kChinese = 1, kMaths = 2, kEnglish = 3, kSports = 4;
constexpr int kLab = 1, kField = 2;
constexpr int kWangFang = 1, kLiMing = 2, kZhaoLi = 4;

class RuleServiceTest : public RulesFixture {
protected:
    // Returns the first plan row, numbered from 1, for the class and subject, or 0 when there is
    // none.
    int PlanRowOf(int klass, int subject) {
        for (size_t i = 0; i < ws.plan.size(); ++i)
            if (ws.plan[i].klass == klass && ws.plan[i].subject == subject) return static_cast<int>(i) + 1;
        return 0;
    }
    // Schedules classes 1 to 4 with a fixed seed and a 30-second limit.
    AutoScheduleResult RunAll() {
        AutoScheduleOptions options;
        options.classes = {1, 2, 3, 4};
        options.seed = 11;
        options.timeLimitSeconds = 30;
        return RunAutoSchedule(ws, options);
    }
    // Joins each audit finding's description on its own line; an empty string means the audit
    // found nothing, and a failing EXPECT_EQ prints the findings.
    static std::string Findings(const WorkingSet& w) {
        std::string out;
        for (const Finding& f : AuditTimetable(w)) out += f.Describe() + "\n";
        return out;
    }
    // Entries of a class's subject: (day, period, entry).
    std::vector<std::tuple<int, int, LessonEntry>> Lessons(int klass, int subject) {
        // Scans days from 2 to LastDay and then periods, so the entries come in day-then-period
        // order and front() is the earliest.
        std::vector<std::tuple<int, int, LessonEntry>> out;
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                    if (e.subject == subject) out.emplace_back(d, p, e);
        return out;
    }
};

// ---- Lists ----------------------------------------------------------------------------------------

TEST_F(RuleServiceTest, SubjectListsFollowThePlanOfTheGradeOrClass) {
    auto service = Rules();
    EXPECT_EQ(service.PlanSubjectsOfGrade(1), (std::vector<int>{kChinese, kMaths, kSports}));
    EXPECT_EQ(service.PlanSubjectsOfGrade(2), std::vector<int>{kEnglish});
    EXPECT_EQ(service.PlanSubjectsOfClass(4), std::vector<int>{kEnglish});
    // Class 2's 体育 lists teacher row 5 alone.
    EXPECT_EQ(service.PlanTeachersOf(2, kSports), std::vector<int>{5});
    EXPECT_EQ(service.ClassesOfGrade(1), (std::vector<int>{1, 2, 3}));
}

// ---- Consecutive lessons ---------------------------------------------------------------------------

TEST_F(RuleServiceTest, AddingForThreeClassesReportsTheOneThatHasTheRuleAndAddsTheOthers) {
    auto service = Rules();
    // Gives class 2 a maths rule first, so the three-class add finds one class that already has
    // one.
    ASSERT_TRUE(service.AddConsecutive({2}, {kMaths, 2, 1, u"上午"_s}).Changed());

    const RuleChange change = service.AddConsecutive({1, 2, 3}, {kMaths, 3, 2, u"自动"_s});
    EXPECT_EQ(change.status, RuleChange::Status::Done);
    // Class 2 is refused with a message, classes 1 and 3 are added, and the status is still Done.
    EXPECT_EQ(change.messages, QStringList{u"'高一(2)'此连堂课已经存在！"_s});
    EXPECT_EQ(change.changedClasses, (std::vector<int>{1, 3}));
    // Class 2 keeps its 2x1 上午 rule; the refusal does not overwrite it.
    EXPECT_EQ(RulesOf(ws), (QStringList{u"consecutive 高一(2) 数学 2x1 上午"_s, u"consecutive 高一(1) 数学 3x2 自动"_s,
                                        u"consecutive 高一(3) 数学 3x2 自动"_s}));
    // ConsecutiveOf lists the subjects that have a rule in the class.
    EXPECT_EQ(service.ConsecutiveOf(3), std::vector<int>{2});
    ExpectMatchesDatabase();
}

struct InvalidCase {
    const char* name;
    ConsecutiveInput input;
    // The single message the refusal must carry.
    const char16_t* message;
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class ConsecutiveValidationTest : public RuleServiceTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(ConsecutiveValidationTest, RefusesWithItsMessageAndWritesNothing) {
    // One bad field refuses the add for both classes with exactly one message, and nothing reaches
    // LTKE or ws.
    const RuleChange change = Rules().AddConsecutive({1, 2}, GetParam().input);
    EXPECT_EQ(change.status, RuleChange::Status::Refused);
    EXPECT_EQ(change.messages, QStringList{QString::fromUtf16(GetParam().message)});
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM LTKE"_s), 0);
    EXPECT_TRUE(ws.consecutive.empty());
}

// UnknownPlace gets the same message as an empty place, so a place outside the known ones counts
// as empty.
INSTANTIATE_TEST_SUITE_P(
    Fields, ConsecutiveValidationTest,
    ::testing::Values(InvalidCase{"NoSubject", {0, 2, 1, u"自动"_s}, u"'课程名称'不能为空，请重新选择！"},
                      InvalidCase{"EmptyLength", {kMaths, 0, 1, u"自动"_s}, u"'连堂节数'不能为空，请重新输入！"},
                      InvalidCase{"LengthOver100", {kMaths, 101, 1, u"自动"_s}, u"'连堂节数'必须在1到100之间，请重新输入！"},
                      InvalidCase{"EmptyCount", {kMaths, 2, 0, u"自动"_s}, u"'连堂次数'不能为空，请重新输入！"},
                      InvalidCase{"EmptyPlace", {kMaths, 2, 1, u""_s}, u"'安排时段'不能为空，请重新选择！"},
                      InvalidCase{"UnknownPlace", {kMaths, 2, 1, u"晚上"_s}, u"'安排时段'不能为空，请重新选择！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuleServiceTest, EditingMovesEachSelectedClassToTheNewSubjectUnlessItHasOne) {
    auto service = Rules();
    service.AddConsecutive({1, 2, 3}, {kMaths, 2, 1, u"自动"_s});
    service.AddConsecutive({2}, {kChinese, 2, 2, u"下午"_s});

    // Each selected class's maths rule becomes a 语文 rule with the new values. Class 2 already has
    // a 语文 rule, so it is refused and keeps its maths rule.
    const RuleChange change = service.EditConsecutive({1, 2, 3}, kMaths, {kChinese, 3, 1, u"上午"_s});
    EXPECT_EQ(change.messages, QStringList{u"'高一(2)'此连堂课已经存在！"_s});
    EXPECT_EQ(change.changedClasses, (std::vector<int>{1, 3}));
    EXPECT_EQ(RulesOf(ws), (QStringList{u"consecutive 高一(1) 语文 3x1 上午"_s, u"consecutive 高一(2) 数学 2x1 自动"_s,
                                        u"consecutive 高一(3) 语文 3x1 上午"_s, u"consecutive 高一(2) 语文 2x2 下午"_s}));
    ExpectMatchesDatabase();
}

TEST_F(RuleServiceTest, DeletingRemovesTheSubjectsRuleOfEverySelectedClassThatHasOne) {
    auto service = Rules();
    service.AddConsecutive({1, 3}, {kMaths, 2, 1, u"自动"_s});
    service.AddConsecutive({1}, {kChinese, 2, 1, u"自动"_s});
    // Only classes holding a maths rule are changed. A delete that finds no rule returns Nothing.
    const RuleChange change = service.DeleteConsecutive({1, 2, 3}, kMaths);
    EXPECT_EQ(change.changedClasses, (std::vector<int>{1, 3}));
    EXPECT_EQ(RulesOf(ws), QStringList{u"consecutive 高一(1) 语文 2x1 自动"_s});
    EXPECT_EQ(service.DeleteConsecutive({2}, kMaths).status, RuleChange::Status::Nothing);
    ExpectMatchesDatabase();
}

TEST_F(RuleServiceTest, DatabaseRefusalOfOneClassLeavesEveryClassUnchanged) {
    // The insert for class row 3 fails, and classes 1 and 2 are rolled back as well.
    FailInsertsInto(u"LTKE"_s, u"ClassID"_s, klass[2]);
    const RuleChange change = Rules().AddConsecutive({1, 2, 3}, {kMaths, 2, 1, u"自动"_s});
    EXPECT_EQ(change.status, RuleChange::Status::Failed);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM LTKE"_s), 0);
    EXPECT_TRUE(ws.consecutive.empty());
}

// ---- Venue lessons --------------------------------------------------------------------------------

TEST_F(RuleServiceTest, VenueRulesCheckTheirFieldsAndDuplicates) {
    auto service = Rules();
    // A venue rule is (subject, venue, use). Venue 0, subject 0 and use -1 each count as empty,
    // and each refusal names one field.
    EXPECT_EQ(service.AddVenueRule({1}, {kSports, 0, 0}).messages, QStringList{u"'场地名称'不能为空，请重新选择！"_s});
    EXPECT_EQ(service.AddVenueRule({1}, {0, kLab, 0}).messages, QStringList{u"'课程名称'不能为空，请重新选择！"_s});
    EXPECT_EQ(service.AddVenueRule({1}, {kSports, kLab, -1}).messages, QStringList{u"'使用方式'不能为空，请重新选择！"_s});

    ASSERT_TRUE(service.AddVenueRule({1}, {kSports, kLab, kVenueOddLessons}).Changed());
    // Class 1 already has the rule and is refused; class 2 is added with venue kField and use 0.
    const RuleChange again = service.AddVenueRule({1, 2}, {kSports, kField, 0});
    EXPECT_EQ(again.messages, QStringList{u"'高一(1)'此场地课已经存在！"_s});
    EXPECT_TRUE(service.EditVenueRule({1}, kSports, {kSports, kField, kVenueEvenLessons}).Changed());
    EXPECT_EQ(RulesOf(ws), (QStringList{u"venue rule 高一(1) 体育 运动场 2"_s, u"venue rule 高一(2) 体育 运动场 0"_s}));
    ExpectMatchesDatabase();
    EXPECT_EQ(service.DeleteVenueRule({1, 2}, kSports).changedClasses, (std::vector<int>{1, 2}));
    EXPECT_TRUE(ws.venueRules.empty());
    ExpectMatchesDatabase();
}

// ---- Combined classes ------------------------------------------------------------------------------

TEST_F(RuleServiceTest, GroupsHoldEachClassOnceAndKeepTheirSpelling) {
    auto service = Rules();
    // A combined row is (group, class, subject, teacher). A name of only spaces counts as empty.
    EXPECT_EQ(service.AddCombined({u"  "_s, 1, kSports, kZhaoLi}).messages, QStringList{u"'分组名称'不能为空，请重新输入！"_s});
    EXPECT_EQ(service.AddCombined({u"A组"_s, 0, kSports, kZhaoLi}).messages, QStringList{u"'班级名称'不能为空，请重新选择！"_s});
    EXPECT_EQ(service.AddCombined({u"A组"_s, 1, 0, kZhaoLi}).messages, QStringList{u"'课程名称'不能为空，请重新选择！"_s});

    // The name is trimmed to A组, and a组 falls into the same group, which keeps its first spelling,
    // as Groups shows below.
    ASSERT_TRUE(service.AddCombined({u" A组 "_s, 1, kSports, kZhaoLi}).Changed());
    ASSERT_TRUE(service.AddCombined({u"a组"_s, 3, kSports, 0}).Changed());  // no teacher: key 0
    EXPECT_EQ(service.AddCombined({u"A组"_s, 3, kSports, kZhaoLi}).messages,
              QStringList{u"该分组中已经存在此班级，请重新选择！"_s});
    ASSERT_TRUE(service.AddCombined({u"B组"_s, 3, kChinese, kWangFang}).Changed());
    EXPECT_EQ(service.Groups(), (QStringList{u"A组"_s, u"B组"_s}));
    // The group's two rows, numbered from 0.
    EXPECT_EQ(service.GroupRows(u"A组"_s), (std::vector<int>{0, 1}));
    EXPECT_EQ(Count(u"SELECT TeacherID FROM HBKE WHERE ClassID = ? AND GroupMC = 'A组'"_s, {klass[2]}), 0);

    // Editing: another row's class is refused, unchanged values write nothing.
    EXPECT_EQ(service.EditCombined(3, {u"A组"_s, 1, kSports, 0}).messages,
              QStringList{u"该分组中已经存在此班级，请重新选择！"_s});
    EXPECT_EQ(service.EditCombined(3, {u"A组"_s, 3, kSports, 0}).status, RuleChange::Status::Nothing);
    // Changing class and teacher together is written; teacher row 5 shows as 陈刚.
    EXPECT_TRUE(service.EditCombined(3, {u"A组"_s, 2, kSports, 5}).Changed());
    EXPECT_EQ(RulesOf(ws), (QStringList{u"combined A组 高一(1) 体育 赵丽"_s, u"combined A组 高一(2) 体育 陈刚"_s,
                                        u"combined B组 高一(3) 语文 王芳"_s}));
    ExpectMatchesDatabase();

    // Removing class 3's row empties B组, which drops out of Groups.
    EXPECT_TRUE(service.DeleteCombined(u"B组"_s, 3).Changed());
    EXPECT_EQ(service.Groups(), QStringList{u"A组"_s});
    ExpectMatchesDatabase();
}

// ---- The engine sees every change at once --------------------------------------------------------

TEST_F(RuleServiceTest, MarksAndExclusionsChangeTheNextPlacementAndSwapChecks) {
    PlaceHandLesson(ws, PlanRowOf(1, kChinese), kMon, 2);
    // The checks read the rules straight from ws: after the Click below, the same placement fails
    // with no reload.
    EXPECT_EQ(JudgePlacement(ws, PlanRowOf(1, kChinese), kTue, 2), PlacementVerdict::Ok);
    // Swaps class 1's lesson between Monday 2 and Tuesday 2 within the segment of period 2.
    EXPECT_TRUE(CheckSwap(ws, 1, kMon, 2, kTue, 2, SegmentOfPeriod(ws, 2).range).Allowed());

    auto restrictions = Restrictions();
    restrictions.Click(rules::RestrictionKind::Teacher, {kWangFang}, kWangFang, kForbidden, kTue, 2);
    EXPECT_EQ(JudgePlacement(ws, PlanRowOf(1, kChinese), kTue, 2), PlacementVerdict::TeacherRestricted);
    EXPECT_EQ(CheckSwap(ws, 1, kMon, 2, kTue, 2, SegmentOfPeriod(ws, 2).range).verdict,
              PlacementVerdict::TeacherRestricted);

    EXPECT_EQ(JudgePlacement(ws, PlanRowOf(2, kMaths), kMon, 2), PlacementVerdict::Ok);
    restrictions.SetExclusion({kWangFang}, kLiMing, true);
    // 李明's lesson at Monday 2 now meets the excluded 王芳, who teaches there.
    EXPECT_EQ(JudgePlacement(ws, PlanRowOf(2, kMaths), kMon, 2), PlacementVerdict::TeacherExcluded);

    // The automatic run keeps 王芳 off Tuesday 2 and 李明 away from her lessons.
    ASSERT_TRUE(RunAll().success);
    EXPECT_EQ(Findings(ws), "");
    for (int c = 1; c <= 3; ++c)
        for (const LessonEntry& e : ws.grid.Cell(kTue, 2, c)) EXPECT_NE(e.teacher, kWangFang);
}

TEST_F(RuleServiceTest, ConsecutiveRuleShapesTheNextAutomaticRunAndHandWorkStaysSingle) {
    auto service = Rules();
    ASSERT_TRUE(service.AddConsecutive({1}, {kMaths, 2, 2, u"上午"_s}).Changed());
    ASSERT_TRUE(RunAll().success);
    EXPECT_EQ(Findings(ws), "");
    auto blocksOf = [&](int klass, int subject) {
        std::vector<std::pair<int, int>> starts;  // (period, length) of each block's first lesson
        // blockPos 1 marks a block's first lesson, so each block counts once.
        for (const auto& [d, p, e] : Lessons(klass, subject))
            if (e.blockPos == 1) starts.emplace_back(p, e.blockLength);
        return starts;
    };
    auto blocks = blocksOf(1, kMaths);
    // Each block starts on period 2 or later and ends by 5.
    ASSERT_EQ(blocks.size(), 4u - 2u);  // 4 lessons: two blocks of two
    for (const auto& [p, length] : blocks) {
        EXPECT_EQ(length, 2);
        EXPECT_GE(p, 2);
        EXPECT_LE(p + length - 1, 5);  // inside the morning (periods 2..5)
    }
    // Class 2 has no rule, so each of its maths lessons stays single.
    for (const auto& [d, p, e] : Lessons(2, kMaths)) EXPECT_EQ(e.blockLength, 1);

    // A changed rule: the next run makes one block of three in the afternoon (periods 6..8).
    ASSERT_TRUE(service.EditConsecutive({1}, kMaths, {kMaths, 3, 1, u"下午"_s}).Changed());
    ASSERT_TRUE(RunAll().success);
    EXPECT_EQ(Findings(ws), "");
    blocks = blocksOf(1, kMaths);
    // One block of three plus one single lesson make two starts. Sorting by length puts the block
    // first, and it must start at period 6.
    ASSERT_EQ(blocks.size(), 2u);  // the block and the one single lesson left
    std::sort(blocks.begin(), blocks.end(), [](auto a, auto b) { return a.second > b.second; });
    EXPECT_EQ(blocks[0], std::make_pair(6, 3));
    EXPECT_EQ(blocks[1].second, 1);

    // By hand a lesson of the subject is one period, and the audit accepts the broken block.
    const auto [d, p, e] = Lessons(1, kMaths).front();
    DeleteCellLessons(ws, d, p, 1);
    const int row = PlanRowOf(1, kMaths);
    bool placed = false;
    // The !placed conditions stop both loops at the first placement; placed stays false when no
    // cell was allowed.
    for (int day = 2; day <= ws.format.LastDay() && !placed; ++day)
        for (int period = 2; period <= 8 && !placed; ++period)
            if (ws.grid.Cell(day, period, 1).empty() && JudgePlacement(ws, row, day, period) == PlacementVerdict::Ok) {
                PlaceHandLesson(ws, row, day, period);
                ASSERT_EQ(ws.grid.Cell(day, period, 1).size(), 1u);
                EXPECT_EQ(ws.grid.Cell(day, period, 1).front().blockLength, 1);
                placed = true;
            }
    EXPECT_TRUE(placed);
    EXPECT_EQ(Findings(ws), "");
}

TEST_F(RuleServiceTest, VenueRuleOfSmallVenueKeepsClassesApart) {
    const int sports1 = PlanRowOf(1, kSports), sports2 = PlanRowOf(2, kSports);
    PlaceHandLesson(ws, sports1, kMon, 2);
    // Before any venue rule the two classes' 体育 can share a time, because their teachers differ.
    EXPECT_EQ(JudgePlacement(ws, sports2, kMon, 2), PlacementVerdict::Ok);  // other teacher, no venue yet
    DeleteCellLessons(ws, kMon, 2, 1);

    // Lessons placed after the rule take kLab. The lab holds one class, so class 2 at the same
    // time is VenueFull.
    ASSERT_TRUE(Rules().AddVenueRule({1, 2}, {kSports, kLab, kVenueEveryLesson}).Changed());  // capacity 1
    PlaceHandLesson(ws, sports1, kMon, 2);
    EXPECT_EQ(ws.grid.Cell(kMon, 2, 1).front().venue, kLab);
    EXPECT_EQ(JudgePlacement(ws, sports2, kMon, 2), PlacementVerdict::VenueFull);
    PlaceHandLesson(ws, sports2, kMon, 3);
    EXPECT_EQ(ws.grid.Cell(kMon, 3, 2).front().venue, kLab);
    EXPECT_EQ(Findings(ws), "");

    ASSERT_TRUE(RunAll().success);
    EXPECT_EQ(Findings(ws), "");
    for (int c : {1, 2}) {
        ASSERT_EQ(Lessons(c, kSports).size(), 2u);
        for (const auto& [d, p, e] : Lessons(c, kSports)) {
            EXPECT_EQ(e.venue, kLab);
            // 3 - c picks the other class (1 and 2), so the two classes' 体育 never share a time.
            for (const auto& [d2, p2, other] : Lessons(3 - c, kSports)) EXPECT_FALSE(d == d2 && p == p2);
        }
    }
    // Class 3 is outside the rule, so its lessons carry venue 0.
    for (const auto& [d, p, e] : Lessons(3, kSports)) EXPECT_EQ(e.venue, 0);
}

TEST_F(RuleServiceTest, CombinedGroupLetsItsTeacherTeachBothClassesAtOnce) {
    const int sports1 = PlanRowOf(1, kSports), sports3 = PlanRowOf(3, kSports);
    PlaceHandLesson(ws, sports1, kMon, 3);
    // 赵丽 teaches 体育 of both classes, so without a group the second placement is TeacherBusy.
    EXPECT_EQ(JudgePlacement(ws, sports3, kMon, 3), PlacementVerdict::TeacherBusy);

    auto service = Rules();
    ASSERT_TRUE(service.AddCombined({u"体育合班"_s, 1, kSports, kZhaoLi}).Changed());
    ASSERT_TRUE(service.AddCombined({u"体育合班"_s, 3, kSports, kZhaoLi}).Changed());
    // With both classes in one group for 体育 under 赵丽, the busy check lets the second class in, and
    // the two cells are cleared again for the run.
    EXPECT_EQ(JudgePlacement(ws, sports3, kMon, 3), PlacementVerdict::Ok);
    PlaceHandLesson(ws, sports3, kMon, 3);
    EXPECT_EQ(Findings(ws), "");
    DeleteCellLessons(ws, kMon, 3, 1);
    DeleteCellLessons(ws, kMon, 3, 3);

    // 赵丽 may teach only on Monday 3 and Wednesday 3: the four 体育 lessons of the two classes fit
    // only when the group shares both times.
    auto restrictions = Restrictions();
    // Each cell is clicked exactly once, because a second click would clear the mark again. This
    // leaves 赵丽 only Monday 3 and Wednesday 3.
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p)
            if (!((d == kMon || d == kWed) && p == 3))
                restrictions.Click(rules::RestrictionKind::Teacher, {kZhaoLi}, kZhaoLi, kForbidden, d, p);
    ASSERT_TRUE(RunAll().success);
    EXPECT_EQ(Findings(ws), "");
    for (int c : {1, 3}) {
        std::vector<std::pair<int, int>> at;
        for (const auto& [d, p, e] : Lessons(c, kSports)) at.emplace_back(d, p);
        // Lessons lists in day order, so each class must hold exactly Monday 3 and then Wednesday
        // 3.
        EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{kMon, 3}, {kWed, 3}})) << c;
    }
}

}  // namespace
}  // namespace kelvora::testing
