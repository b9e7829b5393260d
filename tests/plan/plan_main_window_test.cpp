// From base data to a scheduled class through the real main window with every feature wired in:
// plan rows entered from both tabs of "教学计划(&P)...", the automatic run, the class view and the
// two reports.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/composition_root.h"
#include "dialog_test_util.h"
#include "engine/search/auto_schedule.h"
#include "forms/plan/class_plan_form.h"
#include "forms/plan/plan_reports.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "store/database.h"
#include "store/sql.h"

namespace kelvora::testing {
namespace {

// Builds a new database in a temporary directory with one project, the grade 初一 with its class
// 初一(1), the subjects 语文 and 数学 and the teachers 张老师 and 李老师, then opens the real main window on
// that project.
class PlanMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(db.Open(dir.filePath(u"CourseTable.db"_s)), QString());
        // Returns the new row's id, or 0 after recording a failure with the database error, so the
        // remaining inserts still run and the test goes on to report every problem.
        auto insert = [&](const QString& sql, const QVariantList& values) {
            QString error;
            const auto id = store::Insert(db.Connection(), sql, values, &error);
            EXPECT_TRUE(id) << error.toStdString();
            return id.value_or(0);
        };
        // The project row: its id becomes kbid, and every row below and LoadProject refer to it.
        kbid = insert(u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, RowH, "
                      u"OpenFlag) VALUES ('新课表', 0, 4, 3, 0, 0, 0, 66, 30, 1)"_s,
                      {});
        // The grade's id is passed into the class row so 初一(1) belongs to 初一.
        const int grade = insert(u"INSERT INTO GradeSet (KBID, GradeMC, GradeBZ) VALUES (?, '初一', '')"_s, {kbid});
        insert(u"INSERT INTO ClassSet (KBID, ClassMC, GradeID, ClassBZR, ClassZKS) VALUES (?, '初一(1)', ?, '', 0)"_s,
               {kbid, grade});
        for (const QString& s : {u"语文"_s, u"数学"_s})
            insert(u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, 1)"_s, {kbid, s});
        for (const QString& t : {u"张老师"_s, u"李老师"_s})
            insert(u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, 0, '')"_s,
                   {kbid, t});
        // The window is built only after all rows are written, because LoadProject reads them. The
        // commands this test runs (KBAttrItem, ClassPlanItem, KSCountItem) have to be installed
        // before the first RunCommand.
        form = std::make_unique<app::TMainForm>(db);
        app::InstallFeatureCommands(*form);
        form->resize(1400, 800);
        ASSERT_TRUE(form->LoadProject(kbid));
        form->show();
    }
    // Destroys the window first, while the database and the recording messenger it may still use
    // are alive.
    void TearDown() override { form.reset(); }

    QTemporaryDir dir;
    store::Database db;
    int kbid = 0;
    std::unique_ptr<app::TMainForm> form;
    // Collects the texts of the messages the window would show, so the test can check and clear
    // them.
    app::ScopedRecordingMessenger messages;
};

TEST_F(PlanMainWindow, PlanFromBothTabsThenAutomaticRunFillsTheClassView) {
    // At the root the attributes are refused.
    ASSERT_TRUE(form->RunCommand(u"KBAttrItem"_s));
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"请选择相应课表后再进行此操作！"_s});
    // Cleared so the later empty check covers only what happens after this point.
    messages.recorder.records.clear();
    // With the class node selected, the plan and attribute commands act on 初一(1).
    ASSERT_TRUE(form->SelectTreeNode(3, u"初一(1)"_s, u"初一"_s, u"班级课表"_s));

    // WithModal runs the first lambda, which opens a dialog, and drives that dialog with the
    // second. The plan dialog and the edit dialogs inside it nest this way.
    WithModal([&] { ASSERT_TRUE(form->RunCommand(u"ClassPlanItem"_s)); },
              [&](QDialog* d) {
                  auto* plan = qobject_cast<plan::TClassPlanForm*>(d);
                  ASSERT_NE(plan, nullptr);
                  // Class tab: 语文 taught by 张老师, six lessons.
                  WithModal([&] { plan->AppendClassPlanBtnClick(); },
                            [&](QDialog* edit) {
                                edit->findChild<QComboBox*>(u"SubjectMC"_s)->setCurrentText(u"语文"_s);
                                edit->findChild<QComboBox*>(u"TeacherXM"_s)->setCurrentText(u"张老师"_s);
                                edit->findChild<QComboBox*>(u"SubjectJB"_s)->setCurrentIndex(0);
                                edit->findChild<QSpinBox*>(u"SXWKS"_s)->setValue(6);
                                edit->findChild<QPushButton*>(u"OKBtn"_s)->click();
                            });
                  // Teacher tab: 李老师 is selected first, so the new row for 初一(1) 数学 (five lessons)
                  // is his.
                  plan->Tabs()->setCurrentIndex(1);
                  const auto li = plan->TeacherXM()->findItems(u"李老师"_s, Qt::MatchExactly);
                  ASSERT_EQ(li.size(), 1);
                  plan->TeacherXM()->setCurrentItem(li.first());
                  WithModal([&] { plan->AppendTeacherPlantBtnClick(); },
                            [&](QDialog* edit) {
                                edit->findChild<QComboBox*>(u"ClassMC"_s)->setCurrentText(u"初一(1)"_s);
                                edit->findChild<QComboBox*>(u"SubjectMC"_s)->setCurrentText(u"数学"_s);
                                edit->findChild<QComboBox*>(u"SubjectJB"_s)->setCurrentIndex(1);
                                edit->findChild<QSpinBox*>(u"SXWKS"_s)->setValue(5);
                                edit->findChild<QPushButton*>(u"OKBtn"_s)->click();
                            });
                  // The label shows 5, the count just entered for 李老师.
                  EXPECT_EQ(plan->ZKSTLabel()->text(), u"5"_s);
              });
    ASSERT_EQ(form->Ws().plan.size(), 2u);
    // The class total adds both rows: 6 + 5 = 11.
    EXPECT_EQ(form->Ws().Class(1).totalLessons, 11);
    EXPECT_TRUE(messages.recorder.Texts().isEmpty()) << messages.recorder.Texts().join(u'|').toStdString();

    // The automatic run over the plan just entered, then the class view.
    AutoScheduleOptions options;
    options.classes = {1};
    options.seed = 7;
    const AutoScheduleResult result = RunAutoSchedule(form->Ws(), options);
    (void)result;
    ASSERT_TRUE(form->SelectTreeNode(3, u"初一(1)"_s, u"初一"_s, u"班级课表"_s));
    // Rebuilds the grid for the selected class node so that it shows the lessons the run placed.
    form->TreeViewMainChange(form->Tree()->currentItem());
    // Each cell counts at most once per subject, so 6 and 5 mean each planned lesson of both rows
    // is in its own cell.
    int chinese = 0, maths = 0;
    for (int r = 0; r < form->Grid()->rowCount(); ++r)
        for (int c = 0; c < form->Grid()->columnCount(); ++c)
            if (const QTableWidgetItem* item = form->Grid()->item(r, c)) {
                chinese += item->text().contains(u"语文"_s);
                maths += item->text().contains(u"数学"_s);
            }
    EXPECT_EQ(chinese, 6);
    EXPECT_EQ(maths, 5);

    WithModal([&] { ASSERT_TRUE(form->RunCommand(u"KBAttrItem"_s)); },
              [&](QDialog* d) {
                  auto* attr = qobject_cast<plan::TKBAttrForm*>(d);
                  ASSERT_NE(attr, nullptr);
                  EXPECT_EQ(d->windowTitle(), u"课表属性-[初一(1)]"_s);
                  // In each row, the number after the slash is the planned count, 6 and 5.
                  EXPECT_EQ(Column(attr->ListView(), 3), (QStringList{u"0/6"_s, u"0/5"_s}));
                  EXPECT_EQ(Column(attr->ListView(), 5), (QStringList{u"√"_s, u"√"_s}));
              });
    WithModal([&] { ASSERT_TRUE(form->RunCommand(u"KSCountItem"_s)); },
              [&](QDialog* d) {
                  auto* count = qobject_cast<plan::TKSCountForm*>(d);
                  ASSERT_NE(count, nullptr);
                  // The teacher column is paired with the counts: 李老师 with 5 and 张老师 with 6.
                  EXPECT_EQ(Column(count->ListView(), 1), (QStringList{u"李老师"_s, u"张老师"_s}));
                  EXPECT_EQ(Column(count->ListView(), 3), (QStringList{u"5"_s, u"6"_s}));
              });
}

}  // namespace
}  // namespace kelvora::testing
