// The plan dialog with its two tabs, the edit and import dialogs and the two reports, over the
// test school with a recording host in place of the main window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include "dialog_test_util.h"
#include "forms/plan/class_plan_form.h"
#include "forms/plan/import_class_plan_form.h"
#include "forms/plan/plan_edit_forms.h"
#include "forms/plan/plan_reports.h"
#include "forms/shell/messenger.h"
#include "plan_fixture.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::testing {
namespace {

using plan::TClassPlanForm;

class PlanDialogs : public PlanFixture {
protected:
    // The application must exist before PlanFixture::SetUp or any test creates widgets.
    void SetUp() override {
        App();
        PlanFixture::SetUp();
    }
    void TearDown() override {
        // Clears the file choosers so a lambda capturing a finished test's locals is never called
        // by a later test.
        forms::SetOpenFileChooser({});
        forms::SetSaveFileChooser({});
    }
    // Selects a class in the first tab by name (grade first).
    static void ChooseClass(TClassPlanForm& form, const QString& grade, const QString& klass) {
        form.GradeMC()->setCurrentText(grade);
        // Setting the text fires no click handler, so GradeMCClick is called by hand to refill the
        // class list for that grade.
        form.GradeMCClick();
        const auto items = form.ClassMC()->findItems(klass, Qt::MatchExactly);
        // Exactly one entry must match; with none or several, the selection below would be wrong.
        ASSERT_EQ(items.size(), 1);
        form.ClassMC()->setCurrentItem(items.first());
    }
    static void ChooseTeacher(TClassPlanForm& form, const QString& name) {
        const auto items = form.TeacherXM()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        form.TeacherXM()->setCurrentItem(items.first());
    }
    // Fills an edit dialog's common controls.
    static void Fill(QDialog* d, const QString& subject, const QString& level, int early, int main, int evening) {
        auto* s = d->findChild<QComboBox*>(u"SubjectMC"_s);
        s->setCurrentText(subject);
        d->findChild<QComboBox*>(u"SubjectJB"_s)->setCurrentText(level);
        d->findChild<QSpinBox*>(u"ZZXKS"_s)->setValue(early);
        d->findChild<QSpinBox*>(u"SXWKS"_s)->setValue(main);
        d->findChild<QSpinBox*>(u"WZXKS"_s)->setValue(evening);
    }
    // Records each message shown and hands out queued answers to questions in order.
    app::ScopedRecordingMessenger messages;
    RecordingHost host;
};

TEST_F(PlanDialogs, ClassTabAddsRowsWhileTheDialogStaysOpenAndKeepsTheTotalsShown) {
    // The class's total is set to 20 and reloaded into the working set before the form opens; the
    // label starts at 20 with no rows.
    Run(u"UPDATE ClassSet SET ClassZKS = 20 WHERE ClassID = ?"_s, {klass[0]});
    Reload();
    TClassPlanForm form(Db(), ws, host);
    EXPECT_EQ(form.windowTitle(), u"教学计划"_s);
    EXPECT_EQ(form.Tabs()->tabText(0), u"以班级为中心"_s);
    EXPECT_EQ(form.GradeMC()->currentText(), u"高一"_s);
    EXPECT_EQ(form.ClassMC()->currentItem()->text(), u"高一(1)"_s);
    EXPECT_EQ(form.ZKSCLabel()->text(), u"20"_s);
    EXPECT_EQ(form.ClassPlanListView()->rowCount(), 0);

    WithModal([&] { form.AppendClassPlanBtnClick(); },
              [&](QDialog* d) {
                  EXPECT_EQ(d->objectName(), u"TEditClassPlanForm"_s);
                  EXPECT_EQ(d->windowTitle(), u"增加教学计划"_s);
                  EXPECT_EQ(d->findChild<QSpinBox*>(u"SXWKS"_s)->value(), 5);
                  auto* ok = d->findChild<QPushButton*>(u"OKBtn"_s);
                  // With no subject chosen this yields the first message and adds nothing.
                  ok->click();  // nothing chosen
                  Fill(d, u"语文"_s, u"较高级"_s, 2, 5, 0);
                  d->findChild<QComboBox*>(u"TeacherXM"_s)->setCurrentText(u"张三"_s);
                  // An add keeps the dialog open and clears subject, teacher and counts for the
                  // next row.
                  ok->click();
                  EXPECT_TRUE(d->isVisible());
                  EXPECT_EQ(d->findChild<QComboBox*>(u"SubjectMC"_s)->currentIndex(), -1);
                  EXPECT_EQ(d->findChild<QComboBox*>(u"TeacherXM"_s)->currentIndex(), -1);
                  EXPECT_EQ(d->findChild<QSpinBox*>(u"ZZXKS"_s)->value(), 0);
                  // The subject just added may be the next row's synchronised subject.
                  EXPECT_EQ(d->findChild<QComboBox*>(u"TBSubject"_s)->count(), 2);
                  Fill(d, u"数学"_s, u"普通级"_s, 0, 3, 0);
                  // A row without teacher is accepted; the same subject again is the duplicate the
                  // second message reports.
                  ok->click();  // no teacher
                  Fill(d, u"数学"_s, u"普通级"_s, 0, 3, 0);
                  ok->click();  // again without teacher: refused
              });
    EXPECT_EQ(messages.recorder.Texts(),
              (QStringList{u"'课程名称'不能为空，请重新选择！"_s, u"班级已经存在此课程，请重新选择！"_s}));
    EXPECT_EQ(Column(form.ClassPlanListView(), 0), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(Column(form.ClassPlanListView(), 1), (QStringList{u"语文"_s, u"数学"_s}));
    EXPECT_EQ(Column(form.ClassPlanListView(), 2), (QStringList{u"张三"_s, u""_s}));
    // 20 plus 7 (2 + 5 + 0) for 语文 and 3 (0 + 3 + 0) for 数学 gives the 30 expected.
    EXPECT_EQ(form.ZKSCLabel()->text(), u"30"_s);
    // One refresh per added row and nothing else: the rejected clicks reach the host not at all.
    EXPECT_EQ(host.calls, (QStringList{u"refresh"_s, u"refresh"_s}));
    ExpectPlanMatchesDatabase();
}

TEST_F(PlanDialogs, AnEditAsksAboutHandLessonsAndSaysWhatBecameOfThem) {
    // 高三(1)'s 英语 lesson on Monday 2 was placed by hand.
    Run(u"UPDATE ClassKB SET ManualKE = 1 WHERE ClassID = ?"_s, {klass[2]});
    // Reloaded below so the working set sees the hand-placed lesson and the row's counts.
    Run(u"UPDATE ClassPlan SET SXWZXJS = 1, MSXWZXJS = 1 WHERE ClassID = ?"_s, {klass[2]});
    Reload();
    TClassPlanForm form(Db(), ws, host);
    ChooseClass(form, u"高三"_s, u"高三(1)"_s);
    form.ClassPlanListView()->selectRow(0);
    // Answers are used in order: Cancel for the first question, No for the second.
    messages.recorder.answers << QMessageBox::Cancel << QMessageBox::No;
    WithModal([&] { form.EditClassPlanBtnClick(); },
              [&](QDialog* d) {
                  auto* edit = qobject_cast<plan::TEditClassPlanForm*>(d);
                  ASSERT_NE(edit, nullptr);
                  edit->TeacherXM()->setCurrentText(u"李四"_s);
                  edit->OKBtn()->click();  // cancelled: nothing changes, the dialog stays
                  EXPECT_TRUE(d->isVisible());
                  EXPECT_EQ(ws.plan[0].teacher, 3);
                  EXPECT_FALSE(ws.grid.IsEmpty(2, 2, 3));
                  edit->OKBtn()->click();  // "否": the hand lesson is taken out
                  EXPECT_FALSE(d->isVisible());
              });
    // The question is asked once per OK click, then the outcome of the lessons is reported.
    EXPECT_EQ(messages.recorder.Texts(),
              (QStringList{plan::HandLessonsQuestion(1), plan::HandLessonsQuestion(1),
                           plan::LessonsOutcomeText({0, 1, 0, 1})}));
    // Only the second answer took effect: the teacher changed, the lesson left the grid and the
    // row's executed counts dropped to zero.
    EXPECT_EQ(ws.plan[0].teacher, 2);
    EXPECT_TRUE(ws.grid.IsEmpty(2, 2, 3));
    EXPECT_EQ(ws.plan[0].executed, (SegmentCounts{0, 0, 0}));
    EXPECT_TRUE(host.calls.contains(u"timetable changed"_s));
    EXPECT_TRUE(host.calls.contains(u"forget undo"_s));
    EXPECT_TRUE(host.calls.contains(u"stored lessons rewritten"_s));
    ExpectPlanMatchesDatabase();
}

TEST_F(PlanDialogs, EditDialogOpensWithTheRowAndChoosingASubjectTakesItsPriority) {
    TClassPlanForm form(Db(), ws, host);
    ChooseClass(form, u"高三"_s, u"高三(1)"_s);
    ASSERT_EQ(form.ClassPlanListView()->rowCount(), 1);
    form.ClassPlanListView()->selectRow(0);
    WithModal([&] { form.EditClassPlanBtnClick(); },
              [&](QDialog* d) {
                  auto* edit = qobject_cast<plan::TEditClassPlanForm*>(d);
                  ASSERT_NE(edit, nullptr);
                  EXPECT_EQ(d->windowTitle(), u"编辑教学计划"_s);
                  // The dialog opens filled from the selected row of the fixture.
                  EXPECT_EQ(edit->SubjectMC()->currentText(), u"英语"_s);
                  EXPECT_EQ(edit->TeacherXM()->currentText(), u"王五"_s);
                  EXPECT_EQ(edit->SXWKS()->value(), 4);
                  EXPECT_EQ(edit->TBSubject()->currentText(), u"物理"_s);
                  // The class's planned subjects (and the empty entry), plus the row's own
                  // synchronised subject, which the class does not plan.
                  EXPECT_EQ(edit->TBSubject()->count(), 3);
                  edit->SubjectMC()->setCurrentText(u"语文"_s);
                  // SubjectMCClick, not setCurrentText alone, copies the chosen subject's level
                  // into SubjectJB.
                  edit->SubjectMCClick();
                  EXPECT_EQ(edit->SubjectJB()->currentText(), u"最高级"_s);
                  edit->TBSubject()->setCurrentIndex(0);
                  edit->OKBtn()->click();
                  EXPECT_FALSE(d->isVisible());  // an edit closes after saving
              });
    EXPECT_EQ(Column(form.ClassPlanListView(), 1), QStringList{u"语文"_s});
    EXPECT_EQ(Column(form.ClassPlanListView(), 3), QStringList{u"最高级"_s});
    ExpectPlanMatchesDatabase();
}

TEST_F(PlanDialogs, TeacherTabListsTeachersByNameAndOnlyRowsWithThatTeacher) {
    TClassPlanForm form(Db(), ws, host);
    form.Tabs()->setCurrentIndex(1);
    QStringList teachers;
    for (int i = 0; i < form.TeacherXM()->count(); ++i) teachers << form.TeacherXM()->item(i)->text();
    // The expected order here is the one the tab must show.
    EXPECT_EQ(teachers, (QStringList{u"李四"_s, u"王五"_s, u"张三"_s, u"Zhao Liu"_s}));
    ChooseTeacher(form, u"王五"_s);
    EXPECT_EQ(Column(form.TeacherPlanListView(), 1), QStringList{u"高三(1)"_s});
    EXPECT_EQ(Column(form.TeacherPlanListView(), 2), QStringList{u"英语"_s});

    WithModal([&] { form.AppendTeacherPlantBtnClick(); },
              [&](QDialog* d) {
                  auto* edit = qobject_cast<plan::TEditTeacherPlanForm*>(d);
                  ASSERT_NE(edit, nullptr);
                  EXPECT_EQ(edit->TBSubject()->count(), 0);  // until a class is chosen
                  Fill(d, u"语文"_s, u"普通级"_s, 0, 2, 0);
                  // Without a class the dialog refuses with the one message checked after the
                  // dialog.
                  edit->OKBtn()->click();  // no class
                  edit->ClassMC()->setCurrentText(u"高三(1)"_s);
                  edit->ClassMCClick();
                  // Choosing a class fills the synchronised subjects from that class.
                  EXPECT_EQ(edit->TBSubject()->count(), 2);
                  Fill(d, u"语文"_s, u"普通级"_s, 0, 2, 0);
                  edit->OKBtn()->click();
              });
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"'班级名称'不能为空，请重新选择！"_s});
    EXPECT_EQ(Column(form.TeacherPlanListView(), 2), (QStringList{u"英语"_s, u"语文"_s}));
    EXPECT_EQ(form.ZKSTLabel()->text(), u"2"_s);  // the fixture's rows were never counted in

    // A row without teacher never shows on this tab.
    plan::PlanInput none;
    none.klass = 1;
    none.subject = 2;
    none.level = 1;
    // The row goes in through the service, not the form; the loop then checks the list under every
    // teacher.
    ASSERT_TRUE(Plan().Add(plan::PlanSide::Class, none).Ok());
    for (int i = 0; i < form.TeacherXM()->count(); ++i) {
        form.TeacherXM()->setCurrentRow(i);
        EXPECT_FALSE(Column(form.TeacherPlanListView(), 2).contains(u"数学"_s));
    }
}

TEST_F(PlanDialogs, DeletingRowTwoOfFourRenumbersAndEditOrDeleteWithoutSelectionAskForOne) {
    plan::PlanService s = Plan();
    // Four rows for class 1 and teacher 1, subjects 1 to 4, before the form loads them.
    for (int subject = 1; subject <= 4; ++subject) {
        plan::PlanInput in;
        in.klass = 1;
        in.subject = subject;
        in.teacher = 1;
        in.level = 1;
        ASSERT_TRUE(s.Add(plan::PlanSide::Class, in).Ok());
    }
    // A placed lesson of the second subject, so deleting row 2 must also empty its cell in the
    // grid.
    AddLesson(kbid, grade[0], klass[0], 2, 3, subject[1], teacher[0]);
    Reload();
    TClassPlanForm form(Db(), ws, host);
    // With nothing selected both buttons ask for a row; the first record must be of kind Question.
    form.EditClassPlanBtnClick();
    form.DelClassPlanBtnClick();
    EXPECT_EQ(messages.recorder.Texts(), (QStringList{plan::kSelectRow, plan::kSelectRow}));
    EXPECT_EQ(messages.recorder.records[0].kind, app::Messenger::Kind::Question);

    form.ClassPlanListView()->selectRow(1);
    // Answering No leaves all four rows.
    messages.recorder.answers << QMessageBox::No;
    form.DelClassPlanBtnClick();
    EXPECT_EQ(form.ClassPlanListView()->rowCount(), 4);
    messages.recorder.answers << QMessageBox::Yes;
    form.DelClassPlanBtnClick();
    EXPECT_EQ(Column(form.ClassPlanListView(), 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(Column(form.ClassPlanListView(), 1), (QStringList{u"语文"_s, u"英语"_s, u"物理"_s}));
    // After deleting row 2 the selection stays at index 1, now the row that moved up.
    EXPECT_EQ(forms::SelectedIndex(form.ClassPlanListView()), 1);
    EXPECT_TRUE(ws.grid.IsEmpty(2, 3, 1));
    // The main window learns that the saved lessons changed here, not in another program.
    EXPECT_EQ(host.calls,
              (QStringList{u"refresh"_s, u"stored lessons rewritten"_s, u"forget undo"_s, u"refresh"_s}));
    ExpectPlanMatchesDatabase();
}

TEST_F(PlanDialogs, EnterMovesAlongTheFieldsInTheOrderOfEachSide) {
    auto order = [](plan::TPlanEditForm& form, const QStringList& expected) {
        form.show();
        // The form must be the active window for focus changes to take effect.
        QApplication::setActiveWindow(&form);
        QWidget* first = form.findChild<QWidget*>(expected.first());
        first->setFocus();
        QStringList seen{expected.first()};
        for (int i = 1; i < expected.size(); ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            QWidget* focus = QApplication::focusWidget();
            while (focus && focus->objectName().isEmpty()) focus = focus->parentWidget();
            seen << (focus ? focus->objectName() : QString());
        }
        EXPECT_EQ(seen, expected);
        // Return only moves focus; it must not accept and close the dialog, even on the last
        // field.
        EXPECT_TRUE(form.isVisible());
    };
    plan::TEditClassPlanForm classSide(ws, 1);
    order(classSide, {u"SubjectMC"_s, u"TeacherXM"_s, u"SubjectJB"_s, u"ZZXKS"_s, u"SXWKS"_s, u"WZXKS"_s,
                      u"YXSD"_s, u"TBSubject"_s, u"OKBtn"_s});
    plan::TEditTeacherPlanForm teacherSide(ws, 1);
    order(teacherSide, {u"ClassMC"_s, u"SubjectMC"_s, u"SubjectJB"_s, u"ZZXKS"_s, u"SXWKS"_s, u"WZXKS"_s,
                        u"YXSD"_s, u"TBSubject"_s, u"OKBtn"_s});
}

TEST_F(PlanDialogs, ImportListsRejectedRowsAddsTreeNodesAndRefreshesBothTabs) {
    QTemporaryDir dir;
    basedata::SpreadsheetWriter w;
    w.AddSheet(u"计划"_s);
    // No header row is written: data goes to sheet rows 2 to 4, so the second and third rows are
    // reported as 3 and 4.
    const QList<QStringList> rows = {
        {u"初二"_s, u"初二(1)"_s, u"语文"_s, u"孙七"_s, u"较高级"_s, u"0"_s, u"5"_s, u"0"_s, u"每周有效"_s, u""_s},
        {u"初二"_s, u"初二(2)"_s, u"语文"_s, u""_s, u"较高级"_s, u"0"_s, u"五"_s, u"0"_s, u"每周有效"_s, u""_s},
        {u"初一"_s, u"高一(1)"_s, u"语文"_s, u""_s, u"较高级"_s, u"0"_s, u"5"_s, u"0"_s, u"每周有效"_s, u""_s}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 10; ++c) w.SetCell(r + 2, c + 1, rows[r][c]);
    const QString path = dir.filePath(u"计划.xlsx"_s);
    ASSERT_EQ(w.Save(path), QString());
    // The open chooser returns the sheet's path in place of a file dialog.
    forms::SetOpenFileChooser([&](QWidget*, const QString&, const QString&) { return path; });

    TClassPlanForm form(Db(), ws, host);
    WithModal([&] { form.ImportBtnClick(); },
              [&](QDialog* d) {
                  EXPECT_EQ(d->windowTitle(), u"导入教学计划"_s);
                  auto* import = qobject_cast<plan::TImportClassPlanForm*>(d);
                  ASSERT_NE(import, nullptr);
                  import->OkBtnClick();
                  EXPECT_EQ(Column(import->ErrorList(), 0), (QStringList{u"3"_s, u"4"_s}));
                  EXPECT_EQ(Column(import->ErrorList(), 1),
                            (QStringList{u"上下午课时应为大于或等于0的整数"_s, u"班级名称已经在其它年级中使用"_s}));
                  // All three rows are counted as processed, the rejected ones included.
                  EXPECT_EQ(import->Progress()->value(), 3);
              });
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"导入教学计划完毕！"_s});
    // Grade, class and teacher nodes come in the order the first row needs them, then the class of
    // the second row, then one refresh.
    EXPECT_EQ(host.calls, (QStringList{u"add 1 初二 under 班级课表"_s, u"add 2 初二(1) under 初二 班级课表"_s,
                                       u"add 1 孙七 under 教师课表"_s, u"add 2 初二(2) under 初二 班级课表"_s,
                                       u"refresh"_s}));
    ChooseClass(form, u"初二"_s, u"初二(1)"_s);
    EXPECT_EQ(Column(form.ClassPlanListView(), 2), QStringList{u"孙七"_s});
    ExpectPlanMatchesDatabase();
}

TEST_F(PlanDialogs, ExportWritesThePlanAndResetsBothProgressBars) {
    QTemporaryDir dir;
    QString proposed;
    forms::SetSaveFileChooser([&](QWidget*, const QString&, const QString& p) {
        proposed = p;
        // The chooser answers with "plan.xls", yet the sheet is read from "plan.xlsx": the export
        // must write the .xlsx name.
        return dir.filePath(u"plan.xls"_s);
    });
    TClassPlanForm form(Db(), ws, host);
    form.ExportBtnClick();
    EXPECT_TRUE(proposed.endsWith(u"导出教学计划.xlsx"_s));
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"导出教学计划完毕！"_s});
    basedata::SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(dir.filePath(u"plan.xlsx"_s)), QString());
    // Two data rows are expected from the fixture's plan.
    EXPECT_EQ(sheet.DataRowCount(), 2);
    EXPECT_EQ(form.findChild<QProgressBar*>(u"ProgressBar1"_s)->value(), 0);
    EXPECT_EQ(form.findChild<QProgressBar*>(u"ProgressBar2"_s)->value(), 0);
}

TEST_F(PlanDialogs, ReportsListProgressRowsAndTeacherHours) {
    app::TreeNodeRef node{app::TreeNodeRef::Class, 3, u"高三(1)"_s};
    plan::TKBAttrForm attr(ws, node);
    EXPECT_EQ(attr.windowTitle(), u"课表属性-[高三(1)]"_s);
    EXPECT_EQ(attr.ListView()->horizontalHeaderItem(1)->text(), u"课程名称"_s);
    EXPECT_EQ(Column(attr.ListView(), 1), QStringList{u"英语"_s});

    plan::TKSCountForm count(ws);
    EXPECT_EQ(count.windowTitle(), u"课时统计"_s);
    EXPECT_EQ(Column(count.ListView(), 1), (QStringList{u"李四"_s, u"王五"_s, u"张三"_s, u"Zhao Liu"_s}));
    // Column 3 holds each teacher's hours, in the same order as the names.
    EXPECT_EQ(Column(count.ListView(), 3), (QStringList{u"0"_s, u"4"_s, u"0"_s, u"3"_s}));

    // With an empty working set the title has no bracketed name and the list has no rows.
    WorkingSet empty;
    plan::TKBAttrForm none(empty, node);
    EXPECT_EQ(none.windowTitle(), u"课表属性"_s);
    EXPECT_EQ(none.ListView()->rowCount(), 0);
}

// ---- pictures for a look by eye (only when KELVORA_SHOTS_DIR is set) ---------------------------

TEST_F(PlanDialogs, Screenshots) {
    const QString shots = qEnvironmentVariable("KELVORA_SHOTS_DIR");
    // Skipped unless KELVORA_SHOTS_DIR names a folder for the pictures.
    if (shots.isEmpty()) GTEST_SKIP() << "set KELVORA_SHOTS_DIR to write the dialogs' pictures";
    TClassPlanForm form(Db(), ws, host);
    ChooseClass(form, u"高三"_s, u"高三(1)"_s);
    form.show();
    form.grab().save(shots + u"/plan_class_tab.png"_s);
    form.Tabs()->setCurrentIndex(1);
    ChooseTeacher(form, u"王五"_s);
    form.grab().save(shots + u"/plan_teacher_tab.png"_s);
    plan::TEditClassPlanForm edit(ws, 3);
    edit.SetInput(Plan().InputOf(1));
    edit.show();
    edit.grab().save(shots + u"/plan_edit_class.png"_s);
    plan::TEditTeacherPlanForm add(ws, 3);
    // The add dialog is put into adding mode and prepared as the teacher tab does before it is
    // shown.
    add.SetAdding(true);
    add.PrepareForAdding();
    add.show();
    add.grab().save(shots + u"/plan_add_teacher.png"_s);
    plan::PlanService service = Plan();
    plan::TImportClassPlanForm import(service, host);
    import.show();
    import.grab().save(shots + u"/plan_import.png"_s);
    plan::TKBAttrForm attr(ws, app::TreeNodeRef{app::TreeNodeRef::TeacherBranch, 0, u"教师课表"_s});
    attr.show();
    attr.grab().save(shots + u"/kb_attr.png"_s);
    plan::TKSCountForm count(ws);
    count.show();
    count.grab().save(shots + u"/ks_count.png"_s);
}

}  // namespace
}  // namespace kelvora::testing
