// The list, edit and import dialogs over the test school, with a recording host in place of the
// main window. Modal dialogs are driven from a zero timer, as a user would click them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "base_data_fixture.h"
#include "forms/basedata/base_data_commands.h"
#include "forms/basedata/base_data_host.h"
#include "forms/basedata/edit_forms.h"
#include "forms/basedata/set_forms.h"
#include "services/spreadsheet/spreadsheet.h"
#include "forms/workspace/workspace.h"

using namespace kelvora;
using namespace kelvora::basedata;

namespace {

// One application for the whole run, never destroyed: tearing Qt down after main() has returned
// would outlive the objects it relies on.
QApplication& App() {
    // QApplication keeps references to argc and argv, so both are static and live as long as the
    // application.
    static int argc = 1;
    static char name[] = "basedata_dialog_tests";
    static char* argv[] = {name, nullptr};
    // Created on the first call; every later call returns the same application.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Each callback appends one line to `calls`, so a test checks the whole sequence of tree edits and
// refreshes in a single comparison.
class RecordingHost : public BaseDataHost {
public:
    QStringList calls;
    void AddTreeNode(int level, const QString& text, const QString& parent, const QString& grand) override {
        // `trimmed` drops the trailing space left by an empty grandparent, so level 1, text X,
        // parent 教师课表 reads "add 1 X under 教师课表".
        calls << u"add %1 %2 under %3 %4"_s.arg(level).arg(text, parent, grand).trimmed();
    }
    void DeleteTreeNode(int level, const QString& text, const QString& parent,
                        const QString& grand) override {
        calls << u"delete %1 %2 under %3 %4"_s.arg(level).arg(text, parent, grand).trimmed();
    }
    void RenameTreeNode(int level, const QString& newText, const QString& oldText, const QString& parent,
                        const QString& grand) override {
        // The old text fills %2 and the new one %3, so the line reads "rename level old to new
        // under ...".
        calls
            << u"rename %1 %2 to %3 under %4 %5"_s.arg(level).arg(oldText, newText, parent, grand).trimmed();
    }
    void RefreshView() override { calls << u"refresh"_s; }
    void ForgetUndoHistory() override { calls << u"forget undo"_s; }
    void ShowHelp(QWidget*) override { calls << u"help"_s; }
};

// Runs `action` on the modal dialog that `open` shows, then closes it with its Cancel button.
template <typename Action>
void WithModal(const std::function<void()>& open, Action action) {
    // The zero timer is set before `open` because `open` does not return while the modal dialog
    // runs its own event loop; the timer fires inside that loop, where the dialog is the active
    // modal widget.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed assertion only leaves the lambda, so `ran` stays false and the check after
        // `open` reports it as well.
        ASSERT_NE(dialog, nullptr);
        action(dialog);
        ran = true;
        // An action that already closed the dialog, as an edit's OK does, needs no reject. Calls
        // nest: a WithModal inside an action finds the inner dialog, since its timer fires in the
        // inner dialog's loop.
        if (dialog->isVisible()) dialog->reject();
    });
    open();
    EXPECT_TRUE(ran);
}

// A cell without an item reads as an empty string, so the list always has one entry per row.
QStringList Column(QTableWidget* list, int column) {
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << (list->item(r, column) ? list->item(r, column)->text() : QString());
    return out;
}

class Dialogs : public kelvora::testing::SchoolFixture {
protected:
    void SetUp() override {
        // The application must exist before the fixture or any dialog creates widgets.
        App();
        SchoolFixture::SetUp();
    }
    // The choosers are reset because tests install lambdas that capture their own locals by
    // reference, such as a temporary path, which end with the test.
    void TearDown() override {
        SetOpenFileChooser({});
        SetSaveFileChooser({});
    }
    // Collects every message the dialogs show and answers their questions from its queued
    // `answers`.
    app::ScopedRecordingMessenger messages;
    RecordingHost host;
};

// One add dialog takes four names in a row: three new teachers and one the dialog refuses as
// already existing.
TEST_F(Dialogs, AddingThreeTeachersKeepsTheDialogOpenAndNumbersOn) {
    TTeacherSetForm list(Db(), ws, host);
    EXPECT_EQ(list.windowTitle(), u"教师设置"_s);
    EXPECT_EQ(Column(list.ListView(), 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    WithModal([&] { list.AppendBtnClick(); },
              [&](QDialog* d) {
                  EXPECT_EQ(d->windowTitle(), u"增加教师"_s);
                  auto* name = d->findChild<QLineEdit*>(u"TeacherXM"_s);
                  auto* ok = d->findChild<QPushButton*>(u"OKBtn"_s);
                  for (const QString& n : {u"甲老师"_s, u"  zhao liu "_s, u"乙老师"_s, u"丙老师"_s}) {
                      name->setText(n);
                      ok->click();
                  }
                  // The add dialog stays open after each OK and clears the name for the next
                  // entry.
                  EXPECT_TRUE(d->isVisible());
                  EXPECT_TRUE(name->text().isEmpty());
              });
    // New rows take numbers 5 to 7 after the four existing ones; the refused name takes none.
    EXPECT_EQ(Column(list.ListView(), 0),
              (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
    EXPECT_EQ(Column(list.ListView(), 1).mid(4), (QStringList{u"甲老师"_s, u"乙老师"_s, u"丙老师"_s}));
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"'教师姓名'已经存在，如同名，请加以区分！"_s});
    // Each accepted teacher adds a level-1 node under 教师课表 followed by a refresh; the refused one
    // triggers nothing.
    EXPECT_EQ(host.calls,
              (QStringList{u"add 1 甲老师 under 教师课表"_s, u"refresh"_s, u"add 1 乙老师 under 教师课表"_s,
                           u"refresh"_s, u"add 1 丙老师 under 教师课表"_s, u"refresh"_s}));
    // The dialog's changes must also be in the database the fixture checks against.
    ExpectMatchesDatabase();
}

// With no row selected, Edit and Delete open nothing; each shows the same prompt, the first as a
// question.
TEST_F(Dialogs, EditAndDeleteWithoutSelectionAskForOne) {
    TGradeSetForm list(Db(), ws, host);
    list.EditBtnClick();
    list.DelBtnClick();
    ASSERT_EQ(messages.recorder.records.size(), 2);
    EXPECT_EQ(messages.recorder.records[0].kind, app::Messenger::Kind::Question);
    EXPECT_EQ(messages.recorder.Texts(), (QStringList{kNoSelection, kNoSelection}));
}

// Deletes the second of four venues; the queued Yes answers the confirmation.
TEST_F(Dialogs, DeletingRowTwoOfFourRenumbersTheListAndDropsTheTreeNode) {
    TCDSetForm list(Db(), ws, host);
    list.ListView()->selectRow(1);
    messages.recorder.answers << QMessageBox::Yes;
    list.DelBtnClick();
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"一定要删除该场地吗？"_s});
    EXPECT_EQ(Column(list.ListView(), 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(Column(list.ListView(), 1), (QStringList{u"实验室"_s, u"运动场"_s, u"音乐室"_s}));
    // The venue node goes at level 2, then the undo history is dropped before the refresh.
    EXPECT_EQ(host.calls, (QStringList{u"delete 2 微机室 under 场地课表"_s, u"forget undo"_s, u"refresh"_s}));
    ExpectMatchesDatabase();
}

// The first delete is answered No and stops there; the second, answered Yes, is refused with a
// warning because the subject is in use. Neither reaches the host or removes a row.
TEST_F(Dialogs, DeletingAnInUseRowIsRefusedAndAnsweringNoChangesNothing) {
    TSubjectSetForm list(Db(), ws, host);
    list.ListView()->selectRow(2);
    messages.recorder.answers << QMessageBox::No << QMessageBox::Yes;
    list.DelBtnClick();
    list.DelBtnClick();
    EXPECT_EQ(messages.recorder.Texts(), (QStringList{u"一定要删除该课程吗？"_s, u"一定要删除该课程吗？"_s,
                                                      u"该课程正在使用，不能删除！"_s}));
    EXPECT_EQ(messages.recorder.records.last().kind, app::Messenger::Kind::Warning);
    EXPECT_EQ(list.ListView()->rowCount(), 4);
    EXPECT_TRUE(host.calls.isEmpty());
}

// Moves a class to another grade and renames it in one edit.
TEST_F(Dialogs, EditingAClassMovesAndRenamesItsTreeNode) {
    TClassSetForm list(Db(), ws, host);
    list.ListView()->selectRow(2);
    WithModal([&] { list.EditBtnClick(); },
              [&](QDialog* d) {
                  EXPECT_EQ(d->windowTitle(), u"编辑班级"_s);
                  EXPECT_EQ(d->findChild<QLineEdit*>(u"ClassMC"_s)->text(), u"高三(1)"_s);
                  d->findChild<QLineEdit*>(u"ClassMC"_s)->setText(u"高二(9)"_s);
                  d->findChild<QComboBox*>(u"GradeMC"_s)->setCurrentText(u"高二"_s);
                  d->findChild<QPushButton*>(u"OKBtn"_s)->click();
                  EXPECT_FALSE(d->isVisible());  // an edit closes the dialog
              });
    // The host first moves the node, deleting it at level 3 under the old grade and adding it at
    // level 2 under the new one with the old name; only then is it renamed, followed by one
    // refresh.
    EXPECT_EQ(host.calls,
              (QStringList{u"delete 3 高三(1) under 高三 班级课表"_s, u"add 2 高三(1) under 高二 班级课表"_s,
                           u"rename 3 高三(1) to 高二(9) under 高二 班级课表"_s, u"refresh"_s}));
    EXPECT_EQ(list.ListView()->item(2, 1)->text(), u"高二(9)"_s);
    EXPECT_EQ(list.ListView()->item(2, 2)->text(), u"高二"_s);
    ExpectMatchesDatabase();
}

// Each add dialog's defaults and which fields survive an OK, for subjects, venues and classes in
// turn.
TEST_F(Dialogs, AddingDialogsOpenWithTheirDefaults) {
    TSubjectSetForm subjects(Db(), ws, host);
    WithModal([&] { subjects.AppendBtnClick(); },
              [&](QDialog* d) {
                  // The level combo opens on a preset level and the name combo offers 16 entries.
                  EXPECT_EQ(d->findChild<QComboBox*>(u"SubjectJB"_s)->currentText(), u"较高级"_s);
                  EXPECT_EQ(d->findChild<QComboBox*>(u"SubjectMC"_s)->count(), 16);
                  d->findChild<QComboBox*>(u"SubjectJB"_s)->setCurrentText(u"普通级"_s);
                  d->findChild<QComboBox*>(u"SubjectMC"_s)->setEditText(u"化学"_s);
                  d->findChild<QPushButton*>(u"OKBtn"_s)->click();
                  EXPECT_EQ(d->findChild<QComboBox*>(u"SubjectJB"_s)->currentText(),
                            u"普通级"_s);  // kept for the next
              });
    // The new subject fills the fifth row with the level that was picked.
    EXPECT_EQ(subjects.ListView()->item(4, 2)->text(), u"普通级"_s);
    EXPECT_TRUE(host.calls.isEmpty());  // subjects have no tree node and do not redraw after adding

    TCDSetForm venues(Db(), ws, host);
    WithModal([&] { venues.AppendBtnClick(); },
              [&](QDialog* d) {
                  auto* count = d->findChild<QSpinBox*>(u"CDBS"_s);
                  EXPECT_EQ(count->value(), 1);
                  d->findChild<QComboBox*>(u"CDMC"_s)->setEditText(u"礼堂"_s);
                  count->setValue(6);
                  d->findChild<QPushButton*>(u"OKBtn"_s)->click();
                  // Unlike the subject's level, the venue count goes back to 1 after an add.
                  EXPECT_EQ(count->value(), 1);
              });
    EXPECT_EQ(venues.ListView()->item(4, 2)->text(), u"6"_s);

    TClassSetForm classes(Db(), ws, host);
    WithModal([&] { classes.AppendBtnClick(); },
              [&](QDialog* d) {
                  auto* grade = d->findChild<QComboBox*>(u"GradeMC"_s);
                  // The grade combo lists four grades with none chosen; OK without a grade is
                  // refused with kClassGradeRequired and adds no class.
                  EXPECT_EQ(grade->count(), 4);
                  EXPECT_EQ(grade->currentIndex(), -1);
                  d->findChild<QLineEdit*>(u"ClassMC"_s)->setText(u"高二(1)"_s);
                  d->findChild<QPushButton*>(u"OKBtn"_s)->click();
              });
    EXPECT_EQ(messages.recorder.LastText(), kClassGradeRequired);
    EXPECT_EQ(classes.ListView()->rowCount(), 4);
    ExpectMatchesDatabase();
}

// Enter moves focus field by field and finally to OK without ever accepting the dialog.
TEST_F(Dialogs, EnterMovesThroughTheFieldsToOk) {
    TEditCDForm form;
    form.setWindowTitle(u"增加场地"_s);
    form.show();
    // The form is made the active window so that focusWidget follows the key presses.
    QApplication::setActiveWindow(&form);
    QWidget* name = form.findChild<QComboBox*>(u"CDMC"_s);
    name->setFocus();
    auto pressEnter = [] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Each press goes to whatever holds the focus at that moment.
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    };
    pressEnter();
    EXPECT_EQ(QApplication::focusWidget(), form.findChild<QSpinBox*>(u"CDBS"_s));
    pressEnter();
    EXPECT_EQ(QApplication::focusWidget(), form.findChild<QLineEdit*>(u"CDGLY"_s));
    pressEnter();
    EXPECT_EQ(QApplication::focusWidget(), form.OKBtn());
    EXPECT_TRUE(form.isVisible());  // Enter in a field never presses OK by itself
}

// ---- import and export ------------------------------------------------------------------------

TEST_F(Dialogs, ImportListsRejectedRowsAdvancesPerRowAndAddsTreeNodes) {
    // Four class rows are imported: one new class, one with an unknown grade, one with no grade,
    // and one that moves an existing class to another grade.
    QTemporaryDir dir;
    SpreadsheetWriter w;
    w.AddSheet(u"导出班级"_s);
    const QList<QStringList> rows = {{u"高二(1)"_s, u"高二"_s, u"周九"_s},
                                     {u"高二(2)"_s, u"高四"_s, u""_s},
                                     {u"高二(3)"_s, u""_s, u""_s},
                                     {u"高一(2)"_s, u"初一"_s, u"吴十"_s}};
    // Data starts at sheet row 2, columns 1 to 3; row 1 is left for the header.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) w.SetCell(r + 2, c + 1, rows[r][c]);
    const QString path = dir.filePath(u"班级.xlsx"_s);
    // Save returns an empty string on success, an error text otherwise.
    ASSERT_EQ(w.Save(path), QString());
    // The chooser returns the file at once in place of a file dialog.
    SetOpenFileChooser([&](QWidget*, const QString&, const QString&) { return path; });

    TClassSetForm list(Db(), ws, host);
    WithModal([&] { list.ImportBtnClick(); },
              [&](QDialog* d) {
                  EXPECT_EQ(d->windowTitle(), u"导入班级"_s);
                  auto* form = qobject_cast<TBaseImportForm*>(d);
                  ASSERT_NE(form, nullptr);
                  // Errors are listed by sheet row: rows 3 and 4 are rejected, yet progress
                  // reaches 4 of 4, one step per data row.
                  form->OkBtnClick();
                  EXPECT_EQ(Column(form->ErrorList(), 0), (QStringList{u"3"_s, u"4"_s}));
                  EXPECT_EQ(Column(form->ErrorList(), 1),
                            (QStringList{u"所属年级不存在"_s, u"所属年级不能为空"_s}));
                  EXPECT_EQ(form->Progress()->value(), 4);
                  EXPECT_EQ(form->Progress()->maximum(), 4);
              });
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"导入班级完毕！"_s});
    // The new class gets a level-2 node under its grade; the existing class's node is deleted at
    // level 3 under its old grade and added again at level 2 under the new one; a single refresh
    // ends the import.
    EXPECT_EQ(host.calls,
              (QStringList{u"add 2 高二(1) under 高二 班级课表"_s, u"delete 3 高一(2) under 高一 班级课表"_s,
                           u"add 2 高一(2) under 初一 班级课表"_s, u"refresh"_s}));
    // The moved class keeps its row and only the new one is appended, raising the grid to five
    // classes.
    EXPECT_EQ(Column(list.ListView(), 1),
              (QStringList{u"高一(1)"_s, u"高一(2)"_s, u"高三(1)"_s, u"初一(1)"_s, u"高二(1)"_s}));
    EXPECT_EQ(ws.grid.Classes(), 5);
    ExpectMatchesDatabase();
}

struct BadImportCase {
    const char* name;
    QByteArray content;  // empty: no file at all
    const char* words;
};
void PrintTo(const BadImportCase& c, std::ostream* os) { *os << c.name; }
class BadImports : public Dialogs, public ::testing::WithParamInterface<BadImportCase> {};

// Each bad file must end in exactly one error message with the expected words, no change to the
// base rows and no host call.
TEST_P(BadImports, ReportAnErrorAndChangeNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"教师.xlsx"_s);
    // With empty content no file is written, so the chooser names a file that does not exist.
    if (!GetParam().content.isEmpty()) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().content);
    }
    SetOpenFileChooser([&](QWidget*, const QString&, const QString&) { return path; });
    BaseDataService service(Db(), ws);
    // Snapshot of every base row, compared again after the failed import.
    const QStringList before = BaseRows(service);
    TTeacherSetForm list(Db(), ws, host);
    WithModal([&] { list.ImportBtnClick(); },
              [&](QDialog* d) { qobject_cast<TBaseImportForm*>(d)->OkBtnClick(); });
    ASSERT_EQ(messages.recorder.records.size(), 1);
    EXPECT_EQ(messages.recorder.records[0].kind, app::Messenger::Kind::Error);
    EXPECT_EQ(messages.recorder.records[0].caption, u"错误"_s);
    EXPECT_TRUE(messages.recorder.records[0].text.contains(QString::fromUtf8(GetParam().words)))
        << messages.recorder.records[0].text.toStdString();
    EXPECT_EQ(BaseRows(service), before);
    EXPECT_TRUE(host.calls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, BadImports,
                         ::testing::Values(BadImportCase{"missing", {}, "不存在"},
                                           BadImportCase{"damaged_xlsx",
                                                         QByteArray("PK\x03\x04", 4) + QByteArray(300, 'x'),
                                                         "已损坏"},
                                           BadImportCase{"text_file", "教师姓名\n张三\n", "不是Excel工作簿"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sheet has a header in row 1 and a name only in row 3; the import counts zero records and
// adds nothing.
TEST_F(Dialogs, ImportWithoutDataRowsSaysSo) {
    QTemporaryDir dir;
    SpreadsheetWriter w;
    w.AddSheet(u"导出年级"_s);
    w.SetCell(1, 1, u"年级名称"_s);
    w.SetCell(3, 1, u"高四"_s);
    ASSERT_EQ(w.Save(dir.filePath(u"g.xlsx"_s)), QString());
    SetOpenFileChooser([&](QWidget*, const QString&, const QString&) { return dir.filePath(u"g.xlsx"_s); });
    TGradeSetForm list(Db(), ws, host);
    WithModal([&] { list.ImportBtnClick(); },
              [&](QDialog* d) { qobject_cast<TBaseImportForm*>(d)->OkBtnClick(); });
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"对不起，年级记录数为0，不能导入！"_s});
    EXPECT_EQ(list.ListView()->rowCount(), 4);
}

// Exports the teacher list to a name the user gives with the legacy extension.
TEST_F(Dialogs, ExportWritesTheSheetAndResetsTheProgressBar) {
    QTemporaryDir dir;
    QString proposed;
    // The user picks a legacy name; the workbook is written as .xlsx.
    SetSaveFileChooser([&](QWidget*, const QString&, const QString& p) {
        proposed = p;
        return dir.filePath(u"教师名单.xls"_s);
    });
    TTeacherSetForm list(Db(), ws, host);
    list.ExportBtnClick();
    // The name offered to the user ends in 导出教师.xlsx.
    EXPECT_TRUE(proposed.endsWith(u"导出教师.xlsx"_s));
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"导出教师完毕！"_s});
    // The progress bar is back at 0 once the export ends.
    EXPECT_EQ(list.ProgressBar1()->value(), 0);
    SpreadsheetReader sheet;
    // The workbook is read back under the .xlsx name, not the chosen .xls one.
    ASSERT_EQ(sheet.Open(dir.filePath(u"教师名单.xlsx"_s)), QString());
    EXPECT_EQ(sheet.Cell(1, 1), u"教师姓名"_s);
    EXPECT_EQ(sheet.Cell(5, 1), u"Zhao Liu"_s);
    // A header in row 1 and the four teachers in rows 2 to 5.
    EXPECT_EQ(sheet.DataRowCount(), 4);
}

// The workbook is written under the .xlsx name: replacing another file of that name is asked first.
TEST_F(Dialogs, ExportAsksBeforeReplacingTheXlsxFile) {
    // An unrelated file already holds the .xlsx name the export will write to.
    QTemporaryDir dir;
    const QString other = dir.filePath(u"教师名单.xlsx"_s);
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone else's workbook");
    }
    SetSaveFileChooser([&](QWidget*, const QString&, const QString&) { return dir.filePath(u"教师名单.xls"_s); });
    TTeacherSetForm list(Db(), ws, host);
    // Answering No leaves that file byte for byte as it was; the question names its path in native
    // separators.
    messages.recorder.answers = {QMessageBox::No};
    list.ExportBtnClick();
    ASSERT_EQ(messages.recorder.records.size(), 1);
    EXPECT_EQ(messages.recorder.records[0].kind, app::Messenger::Kind::Question);
    EXPECT_TRUE(messages.recorder.records[0].text.contains(QDir::toNativeSeparators(other)));
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("someone else's workbook"));
    kept.close();

    // Answering Yes replaces it with the teacher workbook.
    messages.recorder.answers = {QMessageBox::Yes};
    list.ExportBtnClick();
    SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(other), QString());
    EXPECT_EQ(sheet.Cell(1, 1), u"教师姓名"_s);
}

// A capacity stored by an import (no upper bound there) survives an unchanged "确定".
TEST_F(Dialogs, VenueEditKeepsAnImportedCapacity) {
    // The capacity is written straight into the table and the working set reloaded from it.
    Run(u"UPDATE CDSet SET CDBS = 150 WHERE CDID = ?"_s, {venue[0]});
    Reload();
    TCDSetForm list(Db(), ws, host);
    list.ListView()->selectRow(0);
    WithModal([&] { list.EditBtnClick(); },
              [&](QDialog* d) {
                  // The edit form shows the stored 150 as it is.
                  EXPECT_EQ(d->findChild<QSpinBox*>(u"CDBS"_s)->value(), 150);
                  d->findChild<QPushButton*>(u"OKBtn"_s)->click();
              });
    // After OK both the table and the working set still hold 150.
    EXPECT_EQ(Count(u"SELECT CDBS FROM CDSet WHERE CDID = ?"_s, {venue[0]}), 150);
    EXPECT_EQ(ws.Venue(1).capacity, 150);
}

// An empty string from either chooser ends export and import without a message of any kind.
TEST_F(Dialogs, CancelledFileChoicesDoNothing) {
    SetSaveFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    SetOpenFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    TTeacherSetForm list(Db(), ws, host);
    list.ExportBtnClick();
    WithModal([&] { list.ImportBtnClick(); },
              [&](QDialog* d) { qobject_cast<TBaseImportForm*>(d)->OkBtnClick(); });
    EXPECT_TRUE(messages.recorder.records.isEmpty());
}

// ---- tree upkeep rules --------------------------------------------------------------------------

struct TreeCase {
    const char* name;
    BaseKind kind;
    const char* op;  // "add", "edit", "delete"
    QStringList expected;
};
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }
class TreeRules : public ::testing::TestWithParam<TreeCase> {};

// The tree helpers are called directly, without dialogs; a refresh follows add and edit only where
// the kind's rule says so, and always follows delete.
TEST_P(TreeRules, FollowEachKind) {
    const TreeCase& c = GetParam();
    RecordingHost host;
    // For classes the two records differ only in their third field, so the edit touches neither
    // name nor grade.
    const Record before =
        c.kind == BaseKind::Class ? Record{u"一班"_s, u"高一"_s, u""_s} : Record{u"旧"_s, u""_s, u""_s};
    const Record after = c.kind == BaseKind::Class ? Record{u"一班"_s, u"高一"_s, u"新班主任"_s}
                                                   : Record{u"新"_s, u""_s, u""_s};
    if (QByteArray(c.op) == "add") {
        TreeAfterAdd(host, c.kind, after);
        if (RefreshesAfterAdd(c.kind)) host.RefreshView();
    } else if (QByteArray(c.op) == "edit") {
        TreeAfterEdit(host, c.kind, before, after);
        if (RefreshesAfterEdit(c.kind)) host.RefreshView();
    } else {
        TreeAfterDelete(host, c.kind, before);
        host.RefreshView();
    }
    EXPECT_EQ(host.calls, c.expected);
}

// Across the cases: teachers and venues add at level 1 and rename or delete at level 2; subjects
// have no node; grades add and rename without a refresh; classes add at level 2 under their grade
// and delete at level 3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TreeRules,
    ::testing::Values(
        TreeCase{"teacher_add", BaseKind::Teacher, "add", {u"add 1 新 under 教师课表"_s, u"refresh"_s}},
        TreeCase{"teacher_rename",
                 BaseKind::Teacher,
                 "edit",
                 {u"rename 2 旧 to 新 under 教师课表"_s, u"refresh"_s}},
        TreeCase{
            "teacher_delete", BaseKind::Teacher, "delete", {u"delete 2 旧 under 教师课表"_s, u"refresh"_s}},
        TreeCase{"subject_add", BaseKind::Subject, "add", {}},
        TreeCase{"subject_rename", BaseKind::Subject, "edit", {u"refresh"_s}},
        TreeCase{"subject_delete", BaseKind::Subject, "delete", {u"refresh"_s}},
        TreeCase{"venue_add", BaseKind::Venue, "add", {u"add 1 新 under 场地课表"_s, u"refresh"_s}},
        TreeCase{
            "venue_rename", BaseKind::Venue, "edit", {u"rename 2 旧 to 新 under 场地课表"_s, u"refresh"_s}},
        TreeCase{"grade_add", BaseKind::Grade, "add", {u"add 1 新 under 班级课表"_s}},
        TreeCase{"grade_rename", BaseKind::Grade, "edit", {u"rename 2 旧 to 新 under 班级课表"_s}},
        TreeCase{"grade_delete", BaseKind::Grade, "delete", {u"delete 2 旧 under 班级课表"_s, u"refresh"_s}},
        TreeCase{"class_add", BaseKind::Class, "add", {u"add 2 一班 under 高一 班级课表"_s, u"refresh"_s}},
        TreeCase{"class_head_teacher_only", BaseKind::Class, "edit", {u"refresh"_s}},
        TreeCase{"class_delete",
                 BaseKind::Class,
                 "delete",
                 {u"delete 3 一班 under 高一 班级课表"_s, u"refresh"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- through the main window ----------------------------------------------------------------

QStringList ChildTexts(const QTreeWidgetItem* node) {
    // A null node yields an empty list.
    QStringList out;
    for (int i = 0; node && i < node->childCount(); ++i) out << node->child(i)->text(0);
    return out;
}

TEST_F(Dialogs, MainWindowCommandsKeepTheTreeInStep) {
    // The list dialogs opened through the main window's commands change its tree, its grid and its
    // undo history together.
    app::TMainForm main(m_db);
    workspace::InstallWorkspace(main);
    ASSERT_TRUE(main.LoadProject(kbid));
    InstallBaseDataCommands(main);
    // A hand-made change of class 4 waits in the undo history.
    UndoRecord record;
    record.kind = UndoKind::Placement;
    record.lessons.push_back(UndoLesson{4, 1, 4, LessonEntry{4, 4, 0, 0, 1, 1, 1}});
    workspace::Workspace::Of(main)->PushUndo(record);
    ASSERT_TRUE(main.Action(u"UndoPKItem"_s)->isEnabled());
    // The list dialogs edit the main window's WorkingSet.
    auto grade = [&](const QString& name) { return main.FindTreeNode(2, name, u"班级课表"_s); };

    // The list dialog is itself modal, so the add dialog is driven by a WithModal nested in its
    // action.
    WithModal([&] { ASSERT_TRUE(main.RunCommand(u"ClassSetItem"_s)); },
              [&](QDialog* d) {
                  auto* list = qobject_cast<TBaseSetForm*>(d);
                  ASSERT_NE(list, nullptr);
                  EXPECT_EQ(list->objectName(), u"TClassSetForm"_s);
                  WithModal([&] { list->AppendBtnClick(); },
                            [&](QDialog* edit) {
                                edit->findChild<QLineEdit*>(u"ClassMC"_s)->setText(u"高二(5)"_s);
                                edit->findChild<QComboBox*>(u"GradeMC"_s)->setCurrentText(u"高二"_s);
                                edit->findChild<QPushButton*>(u"OKBtn"_s)->click();
                            });
                  EXPECT_EQ(ChildTexts(grade(u"高二"_s)), QStringList{u"高二(5)"_s});
                  EXPECT_EQ(main.Ws().grid.Classes(), 5);
                  // Row 4 is the class just added.
                  list->ListView()->selectRow(4);
                  messages.recorder.answers << QMessageBox::Yes;
                  list->DelBtnClick();
                  EXPECT_EQ(ChildTexts(grade(u"高二"_s)), QStringList{});
                  EXPECT_EQ(main.Ws().grid.Classes(), 4);
                  // Deleting renumbered the rows after it: the history, which names rows, is gone.
                  EXPECT_EQ(workspace::Workspace::Of(main)->Undo().Size(), 0u);
                  EXPECT_FALSE(main.Action(u"UndoPKItem"_s)->isEnabled());
              });

    WithModal([&] { ASSERT_TRUE(main.RunCommand(u"TeacherSetItem"_s)); },
              [&](QDialog* d) {
                  auto* list = qobject_cast<TBaseSetForm*>(d);
                  list->ListView()->selectRow(1);
                  WithModal([&] { list->EditBtnClick(); },
                            [&](QDialog* edit) {
                                edit->findChild<QLineEdit*>(u"TeacherXM"_s)->setText(u"李四四"_s);
                                edit->findChild<QPushButton*>(u"OKBtn"_s)->click();
                            });
              });
    // The teacher's level-2 node carries the new name and no node keeps the old one.
    EXPECT_NE(main.FindTreeNode(2, u"李四四"_s, u"教师课表"_s), nullptr);
    EXPECT_EQ(main.FindTreeNode(2, u"李四"_s, u"教师课表"_s), nullptr);
    EXPECT_EQ(main.Ws().Teacher(2).name, "李四四");
    // The class delete's confirmation is the only message in the whole test.
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"一定要删除该班级吗？"_s});
}

// ---- pictures and exported workbooks for a look by eye (only when KELVORA_SHOTS_DIR is set) -----

TEST_F(Dialogs, Screenshots) {
    // Runs only when the variable names a directory; otherwise the test is skipped.
    const QString shots = qEnvironmentVariable("KELVORA_SHOTS_DIR");
    if (shots.isEmpty()) GTEST_SKIP() << "set KELVORA_SHOTS_DIR to write the dialogs' pictures";
    // For each kind: the list, an edit form filled with record 3, the exported workbook and the
    // import form, with pictures named by the kind's number.
    for (BaseKind kind : kAllKinds) {
        TBaseSetForm list(kind, Db(), ws, host);
        list.show();
        list.grab().save(shots + u"/list_%1.png"_s.arg(static_cast<int>(kind)));
        auto edit = MakeEditForm(kind, ws, nullptr);
        edit->setWindowTitle(TextsOf(kind).editCaption);
        edit->SetValues(BaseDataService(Db(), ws).Values(kind, 3));
        edit->show();
        edit->grab().save(shots + u"/edit_%1.png"_s.arg(static_cast<int>(kind)));
        BaseDataService service(Db(), ws);
        // Export returns an empty string on success.
        EXPECT_EQ(service.Export(kind, shots + u"/"_s + TextsOf(kind).exportName + u".xlsx"_s), QString());
        TBaseImportForm import(kind, service, host);
        import.show();
        import.grab().save(shots + u"/import_%1.png"_s.arg(static_cast<int>(kind)));
    }
}

}  // namespace
