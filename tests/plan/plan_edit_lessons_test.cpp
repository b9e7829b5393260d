// A plan row edit with lessons placed: the lessons follow the row where the placement checks still
// pass at their cells and are taken out otherwise, hand-placed ones as the user says; the counters,
// the saved lessons and the audit agree afterwards, for the edit dialogs' changes and the import's
// updates alike.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/audit/audit.h"
#include "plan_fixture.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::testing {
namespace {

using plan::PlanChange;
using plan::PlanInput;
using plan::PlanSide;

std::string AuditText(const WorkingSet& ws) {
    std::string text;
    for (const Finding& f : AuditTimetable(ws)) text += f.Describe() + "\n";
    return text;
}

// Plan row 1, 高三(1) 英语 王五 (class 3, subject 3, teacher 3), has lessons on Monday 2 and
// Tuesday 5 (automatic) and Thursday 4 (by hand); plan row 2, 初一(1) 物理 Zhao Liu (class 4,
// subject 4, teacher 4), a hand lesson on Tuesday 5. 物理 is barred on Thursday 4. The counters
// match the lessons, so the audit is clean before every edit.
class PlacedPlan : public PlanFixture {
public:
    static PlanInput Input(int klass, int subject, int teacher, SegmentCounts counts = {0, 4, 0}) {
        PlanInput in;
        in.klass = klass;
        in.subject = subject;
        in.teacher = teacher;
        in.level = 3;
        in.planned = counts;
        return in;
    }

protected:
    void SetUp() override {
        PlanFixture::SetUp();
        Run(u"DELETE FROM TeacherHC"_s);
        AddLesson(kbid, grade[2], klass[2], 3, 5, subject[2], teacher[2]);
        AddLesson(kbid, grade[2], klass[2], 5, 4, subject[2], teacher[2], 0, 1);
        Run(u"UPDATE ClassPlan SET SXWZXJS = 3, MSXWZXJS = 1 WHERE ClassID = ?"_s, {klass[2]});
        Run(u"UPDATE ClassPlan SET SXWZXJS = 1, MSXWZXJS = 1 WHERE ClassID = ?"_s, {klass[3]});
        Reload();
        ASSERT_EQ(AuditText(ws), "");
    }
};

struct EditCase {
    const char* name;
    PlanSide side;
    PlanInput input;
    HandLessons hand;
    int kept;
    int takenOut;
    int handKept;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditWithLessons : public PlacedPlan, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditWithLessons, FollowWhereLegalAndLeaveACleanAuditInMemoryAndOnDisk) {
    const EditCase& c = GetParam();
    plan::PlanService s = Plan();
    const kelvora::PlanEditLessons touched = s.TouchedByEdit(c.side, 1, c.input);
    EXPECT_EQ(touched.lessons, 3);
    EXPECT_EQ(touched.handLessons, 1);

    const PlanChange r = s.Edit(c.side, 1, c.input, c.hand);

    ASSERT_TRUE(r.Ok()) << r.message.toStdString();
    EXPECT_EQ(r.lessons.kept, c.kept);
    EXPECT_EQ(r.lessons.takenOut, c.takenOut);
    EXPECT_EQ(r.lessons.handKept, c.handKept);
    EXPECT_NE(r.storedBefore, r.storedAfter);
    const PlanRow& row = ws.plan[0];
    EXPECT_EQ(row.executed, (SegmentCounts{0, c.kept, 0}));
    EXPECT_EQ(row.manual, (SegmentCounts{0, c.handKept, 0}));
    // Nothing of the old entry is left behind in the old class.
    for (int d = 2; d <= 6; ++d)
        for (int p = 1; p <= ws.grid.Periods(); ++p)
            for (const LessonEntry& e : ws.grid.Cell(d, p, 3))
                EXPECT_FALSE(e.subject == 3 && e.teacher == 3 &&
                             (row.subject != 3 || row.teacher != 3 || row.klass != 3))
                    << "day " << d << " period " << p;
    EXPECT_EQ(AuditText(ws), "");
    ExpectPlanMatchesDatabase();
    WorkingSet saved;
    ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, saved), QString());
    EXPECT_EQ(AuditText(saved), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EditWithLessons,
                         ::testing::Values(
                             // Zhao Liu teaches 初一(1) on Tuesday 5.
                             EditCase{"teacher", PlanSide::Class, PlacedPlan::Input(3, 3, 4),
                                      HandLessons::KeepWhereLegal, 2, 1, 1},
                             // 物理 is barred on Thursday 4, where the hand lesson is.
                             EditCase{"subject", PlanSide::Class, PlacedPlan::Input(3, 4, 3),
                                      HandLessons::KeepWhereLegal, 2, 1, 0},
                             // 初一(1) has a lesson on Tuesday 5.
                             EditCase{"class", PlanSide::Teacher, PlacedPlan::Input(4, 3, 3),
                                      HandLessons::KeepWhereLegal, 2, 1, 1},
                             // One lesson left: the hand lesson keeps it.
                             EditCase{"counts_down", PlanSide::Class, PlacedPlan::Input(3, 3, 3, {0, 1, 0}),
                                      HandLessons::KeepWhereLegal, 1, 2, 1},
                             // 李四 is free at every lesson; the user had the hand lesson taken out.
                             EditCase{"hand_taken_out", PlanSide::Class, PlacedPlan::Input(3, 3, 2),
                                      HandLessons::TakeOut, 2, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlacedPlan, AnEditThatTouchesNoLessonLeavesTheSavedLessonsAlone) {
    plan::PlanService s = Plan();
    const WorkingSet before = ws;
    PlanInput in = Input(3, 3, 3, {0, 5, 0});
    in.syncSubject = 4;
    EXPECT_EQ(s.TouchedByEdit(PlanSide::Class, 1, in).lessons, 0);
    const PlanChange r = s.Edit(PlanSide::Class, 1, in);
    ASSERT_TRUE(r.Ok()) << r.message.toStdString();
    EXPECT_FALSE(r.GridChanged());
    EXPECT_EQ(r.storedBefore, r.storedAfter);
    EXPECT_TRUE(ws.grid == before.grid);
    ExpectPlanMatchesDatabase();
}

TEST_F(PlacedPlan, ARowOfNoLessonsAtAllIsRefusedButZeroMainLessonsIsNot) {
    plan::PlanService s = Plan();
    EXPECT_EQ(s.Edit(PlanSide::Class, 1, Input(3, 3, 3, {0, 0, 0})).message, plan::kNoLessons);
    EXPECT_EQ(s.Add(PlanSide::Class, Input(1, 1, 1, {0, 0, 0})).message, plan::kNoLessons);
    const PlanChange early = s.Add(PlanSide::Class, Input(1, 1, 1, {2, 0, 0}));
    EXPECT_TRUE(early.Ok()) << early.message.toStdString();
    ExpectPlanMatchesDatabase();
}

TEST_F(PlacedPlan, AnImportUpdateTakesTheEntrysLessonsAlongAsAnEditDoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    basedata::SpreadsheetWriter w;
    w.AddSheet(u"教学计划"_s);
    const QStringList headers = plan::PlanSheetHeaders();
    for (int c = 0; c < headers.size(); ++c) w.SetCell(1, c + 1, headers[c]);
    // Two lessons a week, odd weeks only.
    const QStringList row{u"高三"_s, u"高三(1)"_s, u"英语"_s, u"王五"_s,     u"普通级"_s,
                          u"0"_s,    u"2"_s,       u"0"_s,    u"单周有效"_s, u"物理"_s};
    for (int c = 0; c < row.size(); ++c) w.SetCell(2, c + 1, row[c]);
    const QString path = dir.filePath(u"plan.xlsx"_s);
    ASSERT_EQ(w.Save(path), QString());
    basedata::SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(path), QString());

    for (const HandLessons hand : {HandLessons::TakeOut, HandLessons::KeepWhereLegal}) {
        SCOPED_TRACE(hand == HandLessons::TakeOut ? "take out" : "keep");
        Reload();
        plan::PlanService s = Plan();
        const plan::PlanImportSummary summary = s.ImportSheet(sheet, {}, hand);
        EXPECT_EQ(summary.updated, 1);
        EXPECT_EQ(summary.lessonsKept, 2);
        EXPECT_EQ(summary.lessonsTakenOut, 1);
        const PlanRow& p = ws.plan[0];
        EXPECT_EQ(p.weekValidity, kOddWeeks);
        EXPECT_EQ(p.executed, (SegmentCounts{0, 2, 0}));
        EXPECT_EQ(p.manual, (SegmentCounts{0, hand == HandLessons::TakeOut ? 0 : 1, 0}));
        EXPECT_EQ(ws.grid.IsEmpty(5, 4, 3), hand == HandLessons::TakeOut);
        for (int d = 2; d <= 6; ++d)
            for (int period = 1; period <= ws.grid.Periods(); ++period)
                for (const LessonEntry& e : ws.grid.Cell(d, period, 3)) EXPECT_EQ(e.weekValidity, kOddWeeks);
        EXPECT_EQ(AuditText(ws), "");
        ExpectPlanMatchesDatabase();
        // Back to where the next round starts: the saved lessons as the fixture made them.
        Run(u"DELETE FROM ClassKB WHERE ClassID = ?"_s, {klass[2]});
        AddLesson(kbid, grade[2], klass[2], 2, 2, subject[2], teacher[2], 0, 0, venue[2]);
        AddLesson(kbid, grade[2], klass[2], 3, 5, subject[2], teacher[2]);
        AddLesson(kbid, grade[2], klass[2], 5, 4, subject[2], teacher[2], 0, 1);
        Run(u"UPDATE ClassPlan SET SXWZXJS = 3, MSXWZXJS = 1, SXWKS = 4, YXSD = 0 WHERE ClassID = ?"_s,
            {klass[2]});
    }
}

}  // namespace
}  // namespace kelvora::testing
