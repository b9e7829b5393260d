// Adding, editing and deleting plan rows from both sides: checks, totals, rule rows and lessons.
#include <gtest/gtest.h>

#include <functional>

#include "plan_fixture.h"

namespace kelvora::testing {
namespace {

using plan::PlanChange;
using plan::PlanInput;
using plan::PlanSide;

// Adds Input, which builds a PlanInput from the numbers listed below rather than from the database
// ids held in klass, teacher and subject. By default it plans five lessons in the middle segment
// at level 2.
class PlanServiceTest : public PlanFixture {
protected:
    // Rows by name: class 高一(1) = 1, 高三(1) = 3; teachers 张三 = 1, 李四 = 2, 王五 = 3;
    // subjects 语文 = 1, 数学 = 2, 英语 = 3, 物理 = 4. Plan row 1: 高三(1) 英语 王五 (4 lessons),
    // with a consecutive rule and a combined-class row; plan row 2: 初一(1) 物理 Zhao Liu.
    PlanInput Input(int klass, int subject, int teacher, SegmentCounts counts = {0, 5, 0}, int level = 2) {
        // syncSubject keeps PlanInput's default; the refusal cases set it on the returned value.
        PlanInput in;
        in.klass = klass;
        in.subject = subject;
        in.teacher = teacher;
        in.level = level;
        in.planned = counts;
        return in;
    }
};

TEST_F(PlanServiceTest, TotalsFollowAddEditMoveAndDelete) {
    // The stored totals start at 20 for 高一(1), 10 for 张三 and 3 for 李四, and each later expectation
    // adds to or takes from these bases.
    Run(u"UPDATE ClassSet SET ClassZKS = 20 WHERE ClassID = ?"_s, {klass[0]});
    Run(u"UPDATE TeacherSet SET TeacherZKS = 10 WHERE TeacherID = ?"_s, {teacher[0]});
    Run(u"UPDATE TeacherSet SET TeacherZKS = 3 WHERE TeacherID = ?"_s, {teacher[1]});
    Reload();
    plan::PlanService s = Plan();

    // The row plans 2+5+0 = 7 lessons, so 高一(1) reads 20+7 = 27 and 张三 reads 10+7 = 17. The
    // fixture's two rows make this row number 3.
    const PlanChange added = s.Add(PlanSide::Class, Input(1, 1, 1, {2, 5, 0}));
    ASSERT_TRUE(added.Ok()) << added.message.toStdString();
    EXPECT_EQ(added.row, 3);
    EXPECT_EQ(ClassTotal("高一(1)"), 27);
    EXPECT_EQ(TeacherTotal("张三"), 17);
    ExpectPlanMatchesDatabase();

    // The new counts 0+4+1 = 5 replace the old 7 instead of adding to them: the class reads 27-7+5
    // = 25 and the teacher 17-7+5 = 15.
    ASSERT_TRUE(s.Edit(PlanSide::Class, 3, Input(1, 1, 1, {0, 4, 1})).Ok());
    EXPECT_EQ(ClassTotal("高一(1)"), 25);
    EXPECT_EQ(TeacherTotal("张三"), 15);
    ExpectPlanMatchesDatabase();

    // Moving the row to 李四 takes its 5 lessons off 张三 (15 back to 10) and adds them to 李四 (3 to
    // 8). The class total stays at 25.
    ASSERT_TRUE(s.Edit(PlanSide::Class, 3, Input(1, 1, 2, {0, 4, 1})).Ok());
    EXPECT_EQ(ClassTotal("高一(1)"), 25);
    EXPECT_EQ(TeacherTotal("张三"), 10);
    EXPECT_EQ(TeacherTotal("李四"), 8);
    ExpectPlanMatchesDatabase();

    // Deleting takes the 5 off both 高一(1) (25 to 20) and 李四 (8 to 3), leaving only the fixture's
    // two rows.
    ASSERT_TRUE(s.Delete(3).Ok());
    EXPECT_EQ(ClassTotal("高一(1)"), 20);
    EXPECT_EQ(TeacherTotal("李四"), 3);
    EXPECT_EQ(ws.plan.size(), 2u);
    ExpectPlanMatchesDatabase();
}

TEST_F(PlanServiceTest, ARowWithoutTeacherCountsOnlyForTheClassAndNotOnTheTeacherTab) {
    plan::PlanService s = Plan();
    // Teacher 0 stands for no teacher, so the row's 1+3+0 = 4 lessons reach the class total only.
    ASSERT_TRUE(s.Add(PlanSide::Class, Input(1, 2, 0, {1, 3, 0})).Ok());
    EXPECT_EQ(ClassTotal("高一(1)"), 4);
    // Every teacher reads 0, even 王五, who teaches plan row 1. So totalLessons is the stored total
    // and not a sum over the rows.
    for (const TeacherRow& t : ws.teachers) EXPECT_EQ(t.totalLessons, 0) << t.name;
    // Teacher 0 has no rows listed, not even the teacherless row just added.
    EXPECT_TRUE(s.RowsOfTeacher(0).empty());
    EXPECT_EQ(s.RowsOfClass(1), std::vector<int>{3});
    // The teacher cell is empty, level 2 is shown as 较高级, and the three counts come as separate
    // texts.
    EXPECT_EQ(s.ClassSideTexts(3),
              (QStringList{u"数学"_s, u""_s, u"较高级"_s, u"1"_s, u"3"_s, u"0"_s, u"每周有效"_s, u""_s}));
    ExpectPlanMatchesDatabase();
}

// One add or edit that must be refused: the side and row to use, the input values, and the exact
// message expected.
struct RefusalCase {
    const char* name;
    PlanSide side;
    int editRow;  // 0: add
    // sync fills syncSubject. Level 0 and subject 0 stand for an empty choice, as the no_priority
    // and no_subject cases show.
    int klass, subject, teacher, level, sync;
    const char* message;
};
// gtest prints a parameter through this overload, so a failure shows the case name instead of the
// struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PlanRefusals : public PlanServiceTest, public ::testing::WithParamInterface<RefusalCase> {};

// 高一(1) already takes 语文 from 张三, from 李四 and without teacher, and 数学 from 李四 (plan rows
// 3 to 6).
TEST_P(PlanRefusals, LeaveEverythingAsItWas) {
    plan::PlanService s = Plan();
    ASSERT_TRUE(s.Add(PlanSide::Class, Input(1, 1, 1)).Ok());
    ASSERT_TRUE(s.Add(PlanSide::Class, Input(1, 1, 2)).Ok());
    ASSERT_TRUE(s.Add(PlanSide::Class, Input(1, 1, 0)).Ok());
    ASSERT_TRUE(s.Add(PlanSide::Teacher, Input(1, 2, 2)).Ok());
    // The snapshot is taken after the four setup rows, so only the refused call can make it
    // differ.
    const QStringList before = PlanState(ws);
    const RefusalCase& c = GetParam();
    PlanInput in = Input(c.klass, c.subject, c.teacher, {0, 5, 0}, c.level);
    in.syncSubject = c.sync;
    // editRow 0 selects Add; any other value edits that plan row from the case's side.
    const PlanChange r = c.editRow ? s.Edit(c.side, c.editRow, in) : s.Add(c.side, in);
    EXPECT_EQ(r.status, PlanChange::Status::Refused);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    EXPECT_EQ(PlanState(ws), before);
    ExpectPlanMatchesDatabase();
}

// Each case either collides with a setup row or leaves a required field empty. A teacher-side edit
// words the duplicate message differently from a teacher-side add or a class-side edit, which is
// why messages are matched exactly. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRefusals,
    ::testing::Values(
        RefusalCase{"same_subject_same_teacher", PlanSide::Class, 0, 1, 1, 1, 2, 0, "'张三'已经任教此课程，请重新选择！"},
        RefusalCase{"same_subject_no_teacher_again", PlanSide::Class, 0, 1, 1, 0, 2, 0, "班级已经存在此课程，请重新选择！"},
        RefusalCase{"own_subject_as_synchronised", PlanSide::Class, 0, 1, 2, 1, 2, 2,
                    "'课程名称'与'同步课程'不能相同，请重新选择！"},
        RefusalCase{"no_subject", PlanSide::Class, 0, 1, 0, 1, 2, 0, "'课程名称'不能为空，请重新选择！"},
        RefusalCase{"no_priority", PlanSide::Class, 0, 1, 2, 1, 0, 0, "'课程级别'不能为空，请重新选择！"},
        RefusalCase{"teacher_side_no_class", PlanSide::Teacher, 0, 0, 2, 1, 2, 0, "'班级名称'不能为空，请重新选择！"},
        RefusalCase{"teacher_side_add_duplicate", PlanSide::Teacher, 0, 1, 1, 2, 2, 0, "'李四'已经任教此课程，请重新选择！"},
        RefusalCase{"teacher_side_edit_onto_existing", PlanSide::Teacher, 6, 1, 1, 2, 2, 0,
                    "'李四'任教此课程已经存在，请重新选择！"},
        RefusalCase{"class_side_edit_onto_other_teacher", PlanSide::Class, 3, 1, 1, 2, 2, 0,
                    "'李四'已经任教此课程，请重新选择！"},
        RefusalCase{"class_side_edit_to_no_teacher_taken", PlanSide::Class, 3, 1, 1, 0, 2, 0,
                    "班级已经存在此课程，请重新选择！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanServiceTest, TheSameSubjectWithTwoTeachersAndWithoutTeacherIsAccepted) {
    plan::PlanService s = Plan();
    EXPECT_TRUE(s.Add(PlanSide::Class, Input(1, 1, 1)).Ok());
    EXPECT_TRUE(s.Add(PlanSide::Class, Input(1, 1, 2)).Ok());
    // Class 2 with 语文 and 李四 does not clash with class 1's row 4, so the same teacher and subject
    // in another class is accepted.
    EXPECT_TRUE(s.Add(PlanSide::Teacher, Input(2, 1, 2)).Ok());
    // One teacherless 语文 row may sit beside taught ones; PlanRefusals shows that a second one is
    // refused.
    EXPECT_TRUE(s.Add(PlanSide::Class, Input(1, 1, 0)).Ok());
    // Editing a row onto its own values is no conflict.
    EXPECT_TRUE(s.Edit(PlanSide::Class, 3, Input(1, 1, 1, {1, 1, 1})).Ok());
    EXPECT_TRUE(s.Edit(PlanSide::Teacher, 5, Input(2, 1, 2, {1, 1, 1})).Ok());
    // 李四's rows come back in row order: row 4 in class 1 and row 5 in class 2.
    EXPECT_EQ(s.RowsOfTeacher(2), (std::vector<int>{4, 5}));
    ExpectPlanMatchesDatabase();
}

// One edit of plan row 1 and what it keeps. keepsPairRules covers the consecutive rule and the
// class-subject venue rule; keepsCombined covers the combined-class row.
struct RuleCase {
    const char* name;
    PlanSide side;
    int klass, subject, teacher;
    bool keepsPairRules, keepsCombined;
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class EditRuleRows : public PlanServiceTest, public ::testing::WithParamInterface<RuleCase> {};

// Plan row 1 (高三(1) 英语 王五) has a consecutive rule, a venue rule and a combined-class row.
TEST_P(EditRuleRows, GoWithTheOldPairOrEntry) {
    // A venue rule tied to 高三(1) and 英语 is added, so one of the two venue rules follows the row's
    // class and subject and the other does not.
    Insert(u"INSERT INTO CDKE (KBID, ClassID, SubjectID, CDID, SYCDFS) VALUES (?, ?, ?, ?, 0)"_s,
           {kbid, klass[2], subject[2], venue[0]});
    Reload();
    ASSERT_EQ(ws.consecutive.size(), 1u);
    ASSERT_EQ(ws.venueRules.size(), 2u);
    ASSERT_EQ(ws.combined.size(), 2u);
    const RuleCase& c = GetParam();
    plan::PlanService s = Plan();
    // Every case also changes the counts to {1, 2, 3}. Only changes of class, subject or teacher
    // decide what is dropped.
    const PlanChange r = s.Edit(c.side, 1, Input(c.klass, c.subject, c.teacher, {1, 2, 3}));
    ASSERT_TRUE(r.Ok()) << r.message.toStdString();
    EXPECT_EQ(ws.consecutive.size(), c.keepsPairRules ? 1u : 0u);
    // One venue rule and one combined row stay in every case, so only the entries tied to row 1
    // are dropped.
    EXPECT_EQ(ws.venueRules.size(), c.keepsPairRules ? 2u : 1u);
    // The combined-class row goes even when only the teacher changes, while the pair rules survive
    // that change.
    EXPECT_EQ(ws.combined.size(), c.keepsCombined ? 2u : 1u);
    // The lesson placed for the old entry follows the row: same day and period, the row's class.
    EXPECT_EQ(ws.grid.Cell(2, 2, ws.plan[0].klass).size(), 1u);
    // When the class changed, the old class's cell must be empty, so the lesson was moved and not
    // copied.
    if (ws.plan[0].klass != 3) {
        EXPECT_TRUE(ws.grid.IsEmpty(2, 2, 3));
    }
    ExpectPlanMatchesDatabase();
}

INSTANTIATE_TEST_SUITE_P(Cases, EditRuleRows,
                         ::testing::Values(RuleCase{"counts_only", PlanSide::Class, 3, 3, 3, true, true},
                                           RuleCase{"subject", PlanSide::Class, 3, 2, 3, false, false},
                                           RuleCase{"teacher", PlanSide::Class, 3, 3, 1, true, false},
                                           RuleCase{"teacher_side_class", PlanSide::Teacher, 1, 3, 3, false, false},
                                           RuleCase{"teacher_side_counts_only", PlanSide::Teacher, 3, 3, 3, true,
                                                    true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanServiceTest, TeacherSideMovesARowToAnotherClassWithItsTotalAndGrade) {
    // Totals of 4 match row 1's four lessons. After the move 高三(1) drops to 0, 高一(1) rises to 6,
    // and 王五 reads 4-4+6 = 6.
    Run(u"UPDATE ClassSet SET ClassZKS = 4 WHERE ClassID = ?"_s, {klass[2]});
    Run(u"UPDATE TeacherSet SET TeacherZKS = 4 WHERE TeacherID = ?"_s, {teacher[2]});
    Reload();
    plan::PlanService s = Plan();
    ASSERT_TRUE(s.Edit(PlanSide::Teacher, 1, Input(1, 3, 0, {0, 6, 0})).Ok());  // teacher stays 王五
    const PlanRow& p = ws.plan[0];
    EXPECT_EQ(p.klass, 1);
    // The grade comes from the new class and is not kept from the old row.
    EXPECT_EQ(p.grade, 1);
    EXPECT_EQ(p.teacher, 3);
    EXPECT_EQ(ClassTotal("高三(1)"), 0);
    EXPECT_EQ(ClassTotal("高一(1)"), 6);
    EXPECT_EQ(TeacherTotal("王五"), 6);
    // The query selects GradeID, so Count here returns the stored grade id, which is compared with
    // the database id of 高一's grade.
    EXPECT_EQ(Count(u"SELECT GradeID FROM ClassPlan WHERE ClassID = ?"_s, {klass[0]}), grade[0]);
    ExpectPlanMatchesDatabase();
}

TEST_F(PlanServiceTest, DeleteTakesOutOnlyThatTeachersLessonsFromGridAndDatabase) {
    // 高三(1) also takes 英语 from 李四, with a lesson on Tuesday.
    AddPlan(kbid, grade[2], klass[2], subject[2], teacher[1], 2);
    AddLesson(kbid, grade[2], klass[2], 3, 3, subject[2], teacher[1]);
    // The (3,3) lesson belongs to 李四 and the (4,2) one to 王五, in the same class and subject as
    // plan row 1.
    AddLesson(kbid, grade[2], klass[2], 4, 2, subject[2], teacher[2]);
    Reload();
    plan::PlanService s = Plan();
    const PlanChange r = s.Delete(1);
    ASSERT_TRUE(r.Ok()) << r.message.toStdString();
    // Two lessons go: the fixture's lesson at (2,2) and the one at (4,2). 李四's lesson at (3,3)
    // stays, so removal also matches the teacher.
    EXPECT_EQ(r.lessonsRemoved, 2);
    EXPECT_TRUE(ws.grid.IsEmpty(2, 2, 3));
    EXPECT_TRUE(ws.grid.IsEmpty(4, 2, 3));
    EXPECT_EQ(ws.grid.Cell(3, 3, 3).size(), 1u);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB WHERE ClassID = ?"_s, {klass[2]}), 1);
    // Its rule rows stay.
    EXPECT_EQ(ws.consecutive.size(), 1u);
    EXPECT_EQ(ws.combined.size(), 2u);
    ExpectPlanMatchesDatabase();
}

TEST_F(PlanServiceTest, DeletingEveryRowLeavesAnEmptyPlan) {
    plan::PlanService s = Plan();
    // Both fixture rows go, and the table itself must end empty, not just ws.plan.
    ASSERT_TRUE(s.Delete(2).Ok());
    ASSERT_TRUE(s.Delete(1).Ok());
    EXPECT_TRUE(ws.plan.empty());
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassPlan"_s), 0);
    ExpectPlanMatchesDatabase();
}

TEST_F(PlanServiceTest, SynchronisedSubjectsAreTheClassesPlannedSubjects) {
    plan::PlanService s = Plan();
    ASSERT_TRUE(s.Add(PlanSide::Class, Input(1, 2, 1)).Ok());
    ASSERT_TRUE(s.Add(PlanSide::Class, Input(1, 1, 1)).Ok());
    ASSERT_TRUE(s.Add(PlanSide::Class, Input(1, 2, 2)).Ok());
    // Subjects come in order of first appearance, and 数学 is listed once even though two rows plan
    // it.
    EXPECT_EQ(s.SubjectsOfClass(1), (std::vector<int>{2, 1}));
    EXPECT_TRUE(s.SubjectsOfClass(2).empty());
}

}  // namespace
}  // namespace kelvora::testing

namespace kelvora::testing {
namespace {

// A database that refuses the teacher total's update, the last statement of each change: the
// change is rolled back whole and the WorkingSet stays as it was.
struct FailureCase {
    const char* name;
    // change makes one service call and returns its result, so one test body covers add, edit and
    // delete.
    std::function<plan::PlanChange(plan::PlanService&)> change;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PlanFailures : public PlanFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PlanFailures, LeaveDatabaseAndWorkingSetUnchanged) {
    // RAISE inside a trigger is SQLite syntax, so other dialects skip this test instead of failing
    // it.
    if (store::DialectOf(Db()) != store::Dialect::SQLite) GTEST_SKIP() << "the refusal uses an SQLite trigger";
    // Every TeacherSet update aborts with the text 'refused', which the returned message must
    // carry.
    Run(u"CREATE TRIGGER refuse BEFORE UPDATE ON TeacherSet BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    const QStringList before = PlanState(ws);
    // The lesson count is saved as well, because a delete also removes placed lessons, and those
    // must remain when the change fails.
    const int lessons = Count(u"SELECT COUNT(*) FROM ClassKB"_s);
    plan::PlanService s = Plan();
    const plan::PlanChange r = GetParam().change(s);
    EXPECT_EQ(r.status, plan::PlanChange::Status::Failed);
    EXPECT_TRUE(r.message.contains(u"refused"_s)) << r.message.toStdString();
    EXPECT_EQ(PlanState(ws), before);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB"_s), lessons);
    ExpectPlanMatchesDatabase();
}

// Level 1 satisfies the level check. planned keeps PlanInput's default.
plan::PlanInput Row(int klass, int subject, int teacher) {
    plan::PlanInput in;
    in.klass = klass;
    in.subject = subject;
    in.teacher = teacher;
    in.level = 1;
    return in;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanFailures,
    ::testing::Values(
        FailureCase{"add", [](plan::PlanService& s) { return s.Add(plan::PlanSide::Class, Row(1, 1, 1)); }},
        FailureCase{"edit_to_another_teacher_and_subject",
                    [](plan::PlanService& s) { return s.Edit(plan::PlanSide::Class, 1, Row(3, 1, 1)); }},
        FailureCase{"delete_with_placed_lessons", [](plan::PlanService& s) { return s.Delete(1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanFixture, AFailedImportRowIsReportedAndWritesNothingOfTheRow) {
    if (store::DialectOf(Db()) != store::Dialect::SQLite) GTEST_SKIP() << "the refusal uses an SQLite trigger";
    Run(u"CREATE TRIGGER refuse BEFORE INSERT ON ClassPlan BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    const QStringList before = PlanState(ws);
    const size_t grades = ws.grades.size();
    plan::PlanService s = Plan();
    // The grade, class and teacher names are all new, so anything created for them before the
    // refused ClassPlan insert has to be undone along with it.
    const plan::PlanImportRow r = s.ImportRow({u"新年级"_s, u"新班"_s, u"语文"_s, u"新老师"_s, u"最高级"_s, u"0"_s, u"5"_s,
                                               u"0"_s, u"每周有效"_s, u""_s});
    EXPECT_EQ(r.status, plan::PlanImportRow::Status::Failed);
    // No new grade is reported, and the grade list keeps its size.
    EXPECT_TRUE(r.newGrade.isEmpty());
    EXPECT_EQ(ws.grades.size(), grades);
    EXPECT_EQ(PlanState(ws), before);
    ExpectPlanMatchesDatabase();
}

}  // namespace
}  // namespace kelvora::testing
