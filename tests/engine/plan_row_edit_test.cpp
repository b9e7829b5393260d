// Editing a plan row whose lessons are placed: the lessons follow the row where the placement
// checks still pass at their cells and leave the grid otherwise; the counters and the audit agree.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/audit/audit.h"
#include "engine/edits/plan_rows.h"
#include "school_builder.h"

namespace kelvora {
namespace {

using test::AddPlan;
using test::Lesson;
using test::MakeSchool;
using test::Mark;

std::string AuditText(const WorkingSet& ws) {
    std::string text;
    for (const Finding& f : AuditTimetable(ws)) text += f.Describe() + "\n";
    return text;
}

// Lessons of (class, subject, teacher) in the grid, and of them the hand-placed ones.
std::pair<int, int> LessonsOf(const WorkingSet& ws, int klass, int subject, int teacher) {
    int all = 0, hand = 0;
    for (int d = 2; d <= ws.grid.Days() + 1; ++d)
        for (int p = 1; p <= ws.grid.Periods(); ++p)
            for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                if (e.subject == subject && e.teacher == teacher) {
                    ++all;
                    hand += e.manual;
                }
    return {all, hand};
}

// Plan row 1: class 1, subject 1, teacher 1, five main lessons placed: automatic ones at Monday 2
// and Tuesday 3, an automatic block of two at Wednesday 2-3 and a hand lesson at Thursday 4.
// Plan row 2: class 2, subject 2, teacher 2, one lesson at Tuesday 3 (teacher 2 and class 2 are
// busy then). Subject 3 is barred on Wednesday 3.
WorkingSet EditSchool() {
    WorkingSet ws = MakeSchool(2, 3, 3, {});
    AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 5, 0});
    AddPlan(ws, 2, 2, 2, kEveryWeek, {0, 3, 0});
    ws.grid.Append(2, 2, 1, Lesson(1, 1, 0, kEveryWeek, 0));
    ws.grid.Append(3, 3, 1, Lesson(1, 1, 0, kEveryWeek, 0));
    ws.grid.Append(4, 2, 1, Lesson(1, 1, 0, kEveryWeek, 0, 2, 1));
    ws.grid.Append(4, 3, 1, Lesson(1, 1, 0, kEveryWeek, 0, 2, 2));
    ws.grid.Append(5, 4, 1, Lesson(1, 1, 0, kEveryWeek, 1));
    ws.plan[0].executed = {0, 5, 0};
    ws.plan[0].manual = {0, 1, 0};
    ws.grid.Append(3, 3, 2, Lesson(2, 2, 0, kEveryWeek, 0));
    ws.plan[1].executed = {0, 1, 0};
    Mark(ws, ws.Subject(3).restriction, 4, 3, kForbidden);
    return ws;
}

struct EditCase {
    const char* name;
    std::function<void(PlanRow&)> edit;
    int kept;
    int takenOut;
};

class PlanRowEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(PlanRowEditTest, LessonsFollowWhereLegalAndCountersMatch) {
    WorkingSet ws = EditSchool();
    ASSERT_EQ(AuditText(ws), "");
    PlanRow updated = ws.plan[0];
    GetParam().edit(updated);

    const PlanEditLessons touched = LessonsTouchedByEdit(ws, 1, updated);
    const PlanEditOutcome out = EditPlanRow(ws, 1, updated, HandLessons::KeepWhereLegal);

    EXPECT_EQ(touched.lessons, GetParam().kept + GetParam().takenOut);
    EXPECT_EQ(touched.handLessons, 1);
    EXPECT_EQ(out.kept, GetParam().kept);
    EXPECT_EQ(out.takenOut, GetParam().takenOut);
    EXPECT_EQ(out.handKept, 1);  // the hand lesson breaks no rule in any of these edits
    const PlanRow& row = ws.plan[0];
    EXPECT_EQ(row.klass, updated.klass);
    EXPECT_EQ(row.subject, updated.subject);
    EXPECT_EQ(row.teacher, updated.teacher);
    EXPECT_EQ(row.planned, updated.planned);
    EXPECT_EQ(row.executed, (SegmentCounts{0, out.kept, 0}));
    EXPECT_EQ(row.manual, (SegmentCounts{0, 1, 0}));
    EXPECT_EQ(LessonsOf(ws, row.klass, row.subject, row.teacher), std::make_pair(out.kept, 1));
    for (int d = 2; d <= ws.grid.Days() + 1; ++d)
        for (int p = 1; p <= ws.grid.Periods(); ++p)
            for (const LessonEntry& e : ws.grid.Cell(d, p, row.klass)) {
                if (e.subject == row.subject && e.teacher == row.teacher) {
                    EXPECT_EQ(e.weekValidity, row.weekValidity) << "day " << d << " period " << p;
                }
            }
    EXPECT_TRUE(ws.grid.IndexConsistent());
    EXPECT_EQ(AuditText(ws), "");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PlanRowEditTest,
    ::testing::Values(
        // Teacher 2 teaches class 2 on Tuesday 3: that lesson goes, the rest follow.
        EditCase{"teacherChange", [](PlanRow& p) { p.teacher = 2; }, 4, 1},
        // Subject 3 is barred on Wednesday 3: the block there goes whole, both of its lessons.
        EditCase{"subjectChange", [](PlanRow& p) { p.subject = 3; }, 3, 2},
        // Class 2 has a lesson on Tuesday 3.
        EditCase{"classChange", [](PlanRow& p) { p.klass = 2; }, 4, 1},
        // Two lessons left: the hand lesson first, then Monday 2; Tuesday 3 and the block go.
        EditCase{"countsDown",
                 [](PlanRow& p) {
                     p.planned = {0, 2, 0};
                 },
                 2, 3},
        // A block does not split to fit the count: four left keeps Monday, Tuesday and the hand
        // lesson, not half of the block.
        EditCase{"countsDownSplittingABlock",
                 [](PlanRow& p) {
                     p.planned = {0, 4, 0};
                 },
                 3, 2},
        EditCase{"validityChange", [](PlanRow& p) { p.weekValidity = kOddWeeks; }, 5, 0},
        EditCase{"teacherAndClassChange",
                 [](PlanRow& p) {
                     p.klass = 2;
                     p.teacher = 3;
                 },
                 4, 1}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(PlanRowEdit, HandLessonsGoWhenTheUserSaysSoOrWhenTheyBreakARule) {
    for (const HandLessons hand : {HandLessons::KeepWhereLegal, HandLessons::TakeOut}) {
        WorkingSet ws = EditSchool();
        // Teacher 3 is barred on Thursday 4, where the hand lesson is.
        Mark(ws, ws.Teacher(3).restriction, 5, 4, kForbidden);
        ws.grid.Append(6, 5, 1, Lesson(1, 1, 0, kEveryWeek, 1));  // a second hand lesson, Friday 5
        ws.plan[0].planned = {0, 6, 0};
        ws.plan[0].executed = {0, 6, 0};
        ws.plan[0].manual = {0, 2, 0};
        ASSERT_EQ(AuditText(ws), "");
        PlanRow updated = ws.plan[0];
        updated.teacher = 3;

        const PlanEditOutcome out = EditPlanRow(ws, 1, updated, hand);

        const bool keep = hand == HandLessons::KeepWhereLegal;
        EXPECT_EQ(out.handKept, keep ? 1 : 0);
        EXPECT_EQ(out.handTakenOut, keep ? 1 : 2);
        EXPECT_EQ(out.kept, 4 + out.handKept);  // every automatic lesson is legal for teacher 3
        EXPECT_TRUE(ws.grid.IsEmpty(5, 4, 1));
        EXPECT_EQ(ws.grid.IsEmpty(6, 5, 1), !keep);
        EXPECT_EQ(ws.plan[0].manual, (SegmentCounts{0, out.handKept, 0}));
        EXPECT_EQ(LessonsOf(ws, 1, 1, 1), std::make_pair(0, 0));
        EXPECT_EQ(AuditText(ws), "");
    }
}

TEST(PlanRowEdit, AnEditThatMovesNothingTouchesNothing) {
    WorkingSet ws = EditSchool();
    const WorkingSet before = ws;
    PlanRow updated = ws.plan[0];
    updated.level = kLevelHighest;
    updated.syncSubject = 2;
    updated.planned = {1, 5, 1};  // more lessons planned, none placed beyond them

    EXPECT_EQ(LessonsTouchedByEdit(ws, 1, updated).lessons, 0);
    const PlanEditOutcome out = EditPlanRow(ws, 1, updated, HandLessons::TakeOut);

    EXPECT_FALSE(out.Touched());
    EXPECT_TRUE(ws.grid == before.grid);
    EXPECT_EQ(ws.plan[0].level, kLevelHighest);
    EXPECT_EQ(ws.plan[0].syncSubject, 2);
    EXPECT_EQ(ws.plan[0].planned, (SegmentCounts{1, 5, 1}));
    EXPECT_EQ(ws.plan[0].executed, before.plan[0].executed);
    EXPECT_FALSE(ws.Class(1).changed);
}

TEST(PlanRowEdit, OnlyTheOverfullSegmentIsTouchedWhenCountsDrop) {
    WorkingSet ws = EditSchool();
    ws.grid.Append(2, 1, 1, Lesson(1, 1, 0, kEveryWeek, 1));  // early self-study, by hand
    ws.plan[0].planned = {1, 5, 0};
    ws.plan[0].executed = {1, 5, 0};
    ws.plan[0].manual = {1, 1, 0};
    PlanRow updated = ws.plan[0];
    updated.planned = {1, 3, 0};

    const PlanEditLessons touched = LessonsTouchedByEdit(ws, 1, updated);
    EXPECT_EQ(touched.lessons, 5);
    EXPECT_EQ(touched.handLessons, 1);  // the early lesson is not asked about
    const PlanEditOutcome out = EditPlanRow(ws, 1, updated, HandLessons::TakeOut);

    // Monday 2 and Tuesday 3 stay; the block does not fit the one count left and goes whole.
    EXPECT_EQ(out.kept, 2);
    EXPECT_EQ(out.handTakenOut, 1);
    EXPECT_EQ(ws.grid.Cell(2, 1, 1).size(), 1u);
    EXPECT_EQ(ws.plan[0].executed, (SegmentCounts{1, 2, 0}));
    EXPECT_EQ(ws.plan[0].manual, (SegmentCounts{1, 0, 0}));
    EXPECT_EQ(AuditText(ws), "");
}

TEST(PlanRowEdit, OddEvenVenueUseIsRenumberedForTheNewTeacher) {
    WorkingSet ws = MakeSchool(1, 2, 1, {1});
    AddPlan(ws, 1, 1, 1, kEveryWeek, {0, 3, 0});
    ws.venueRules = {{1, 1, 1, kVenueOddLessons}};
    for (int d = 2; d <= 4; ++d) ws.grid.Append(d, 2, 1, Lesson(1, 1, d == 3 ? 0 : 1, kEveryWeek, 0));
    ws.plan[0].executed = {0, 3, 0};
    ASSERT_EQ(AuditText(ws), "");
    PlanRow updated = ws.plan[0];
    updated.teacher = 2;

    const PlanEditOutcome out = EditPlanRow(ws, 1, updated, HandLessons::KeepWhereLegal);

    EXPECT_EQ(out.kept, 3);
    EXPECT_EQ(ws.grid.Cell(2, 2, 1), (KBCell{Lesson(1, 2, 1, kEveryWeek, 0)}));
    EXPECT_EQ(ws.grid.Cell(3, 2, 1), (KBCell{Lesson(1, 2, 0, kEveryWeek, 0)}));
    EXPECT_EQ(ws.grid.Cell(4, 2, 1), (KBCell{Lesson(1, 2, 1, kEveryWeek, 0)}));
    EXPECT_EQ(AuditText(ws), "");
}

}  // namespace
}  // namespace kelvora
