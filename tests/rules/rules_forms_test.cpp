// The restriction windows and the rule lists over the rule test school, driven headless as a user
// clicks them, with a recording messenger. Screenshots of every window go to
// <build>/screenshots/rules when the build folder is known.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "forms/rules/restriction_grid.h"
#include "forms/rules/rule_edit_forms.h"
#include "forms/rules/rule_set_forms.h"
#include "forms/rules/rules_commands.h"
#include "forms/rules/sx_forms.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "rules/rules_fixture.h"

namespace kelvora::testing {
namespace {

using rules::RestrictionGrid;
using rules::TRestrictionForm;

// Builds one QApplication per process on first call and never deletes it. argc and argv are static
// because QApplication keeps references to them for its whole life.
QApplication& App() {
    static int argc = 1;
    static char name[] = "rules_forms_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Saves a picture of the window for a look by eye (not compared).
void Shoot(QWidget& window, const QString& name) {
    // Without KELVORA_BIN_DIR no picture is taken, so the tests run the same with or without
    // screenshots. Pictures go to <bin>/../screenshots/rules/<name>.png.
    const QString bin = qEnvironmentVariable("KELVORA_BIN_DIR");
    if (bin.isEmpty()) return;
    const QString dir = bin + u"/../screenshots/rules"_s;
    QDir().mkpath(dir);
    // The window is shown and events are processed before grab() so the picture has its layout and
    // paint. It is hidden again afterwards so later steps of the test see it as before.
    window.show();
    QApplication::processEvents();
    window.grab().save(dir + u"/"_s + name + u".png"_s);
    window.hide();
}

// Records what the windows ask of the main window.
class RecordingHost : public forms::DialogHost {
public:
    // One entry per request, in call order. Tests compare the whole list, so an extra or missing
    // refresh fails them.
    QStringList calls;
    void AddTreeNode(int, const QString& text, const QString&, const QString&) override { calls << u"add "_s + text; }
    void DeleteTreeNode(int, const QString& text, const QString&, const QString&) override {
        calls << u"delete "_s + text;
    }
    void RenameTreeNode(int, const QString& text, const QString&, const QString&, const QString&) override {
        calls << u"rename "_s + text;
    }
    void RefreshView() override { calls << u"refresh"_s; }
    void ForgetUndoHistory() override { calls << u"forget undo"_s; }
    void ShowHelp(QWidget*) override { calls << u"help"_s; }
};

class RulesFormsTest : public RulesFixture {
protected:
    // The application object must exist before any form is built in a test body, so it is made
    // before the fixture loads the school.
    void SetUp() override {
        App();
        RulesFixture::SetUp();
    }
    // Selects list rows (0-based) with `current` focused, as Ctrl-clicks leave them.
    static void Select(QListWidget* list, const std::vector<int>& indexes, int current) {
        list->clearSelection();
        // The current row is set first with NoUpdate, then the rows are selected one by one.
        // Selecting first and then setting the current row with default flags would replace the
        // selection.
        list->setCurrentRow(current, QItemSelectionModel::NoUpdate);
        for (int i : indexes) list->item(i)->setSelected(true);
    }
    static QStringList Texts(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    static QStringList Row(QTableWidget* grid, int row) {
        QStringList out;
        // An empty string stands in for each cell with no item, so the list always has columnCount
        // entries. For example, row 0 keeps "" under the span of 节次.
        for (int c = 0; c < grid->columnCount(); ++c) out << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
        return out;
    }
    app::ScopedRecordingMessenger messages;
    RecordingHost host;
};

TEST_F(RulesFormsTest, GridLaysOutPartsPeriodsAndTheProjectsDays) {
    rules::TSubjectSXForm form(Db(), ws, host);
    RestrictionGrid* grid = form.Grid();
    EXPECT_EQ(grid->objectName(), u"AdvStringGrid"_s);
    // 7 columns are 2 label columns plus Monday to Friday. 10 rows are the day row plus 1+4+3+1
    // periods.
    ASSERT_EQ(grid->columnCount(), 7);  // no Saturday column
    ASSERT_EQ(grid->rowCount(), 10);    // 9 periods + the day row
    EXPECT_EQ(Row(grid, 0), (QStringList{u"节次"_s, u""_s, u"星期一"_s, u"星期二"_s, u"星期三"_s, u"星期四"_s, u"星期五"_s}));
    EXPECT_EQ(grid->columnSpan(0, 0), 2);
    QStringList parts, numbers;
    for (int r = 1; r < grid->rowCount(); ++r) {
        numbers << grid->item(r, 1)->text();
        if (grid->item(r, 0) && !grid->item(r, 0)->text().isEmpty())
            parts << u"%1@%2x%3"_s.arg(grid->item(r, 0)->text()).arg(r).arg(grid->rowSpan(r, 0));
    }
    // Each part label sits at its first row with a span equal to its period count. For example, 上午
    // starts at row 2 and spans 4, so 下午 starts at row 6.
    EXPECT_EQ(parts, (QStringList{u"早自习@1x1"_s, u"上午@2x4"_s, u"下午@6x3"_s, u"晚自习@9x1"_s}));
    // The morning and afternoon periods are numbered 1 to 7 straight through, while the early and
    // evening periods each show 1.
    EXPECT_EQ(numbers, (QStringList{u"1"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"1"_s}));
    EXPECT_EQ(grid->columnWidth(1), 20);
    EXPECT_EQ(grid->columnWidth(3), 46);

    ws.format.saturday = true;
    ws.format.sunday = true;
    grid->SetFormat(ws.format);
    // mid(7) skips the two label columns and the five weekdays, leaving only the weekend headers,
    // which follow the format as it is set again.
    EXPECT_EQ(Row(grid, 0).mid(7), (QStringList{u"星期六"_s, u"星期日"_s}));
    ws.format.saturday = false;
    grid->SetFormat(ws.format);
    EXPECT_EQ(Row(grid, 0).mid(7), QStringList{u"星期日"_s});
}

TEST_F(RulesFormsTest, ClicksMarkEverySelectedThingAndReportEachRefusal) {
    rules::TSubjectSXForm form(Db(), ws, host);
    QListWidget* list = form.Things();
    EXPECT_EQ(list->objectName(), u"ListBoxSubject"_s);
    ASSERT_EQ(Texts(list), (QStringList{u"语文"_s, u"数学"_s, u"英语"_s, u"体育"_s}));
    // Forbidden ("×") is the starting mode.
    ASSERT_TRUE(form.ModeForbidden()->isChecked());

    // 数学 prefers Monday 2 ("√"); then "×" with 语文 (focused) and 数学 selected.
    Select(list, {1}, 1);
    form.ModePreferred()->click();
    // AdvStringGridClickCell takes (row, column) while MarkAt takes (day column, period row). With
    // (2,2) they name the same cell: Monday, first morning period.
    form.AdvStringGridClickCell(2, 2);
    EXPECT_EQ(form.Grid()->MarkAt(2, 2), u"√"_s);
    form.ModeForbidden()->click();
    Select(list, {0, 1}, 0);
    // The grid shows the marks of the focused thing in the current mode. 语文 has none at Monday 2,
    // even though 数学 is still selected.
    EXPECT_EQ(form.Grid()->MarkAt(2, 2), QString());
    form.AdvStringGridClickCell(2, 2);
    // Only 数学 is refused, because it already has a "√" there. 语文 still gets the "×", so one click
    // both marks and reports.
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"'数学'此位置已经设置为尽量排课！"_s});
    EXPECT_EQ(form.Grid()->MarkAt(2, 2), u"×"_s);

    // Space on the current cell acts as a click.
    form.Grid()->setCurrentCell(5, 3);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
    QApplication::sendEvent(form.Grid(), &space);
    // setCurrentCell(5, 3) is row 5, column 3, which MarkAt reads as (3, 5). A second Space
    // removes the mark it set.
    EXPECT_EQ(form.Grid()->MarkAt(3, 5), u"×"_s);
    QApplication::sendEvent(form.Grid(), &space);
    EXPECT_EQ(form.Grid()->MarkAt(3, 5), QString());

    // Header and label cells do nothing.
    form.AdvStringGridClickCell(0, 3);
    form.AdvStringGridClickCell(3, 1);
    // The count is unchanged by the two clicks above: the day header row and the period number
    // column take no marks.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBSX"_s), 2);

    // The radio buttons switch the grid between the modes of the focused thing.
    Select(list, {1}, 1);
    // With 数学 focused, forbidden mode shows nothing at Monday 2. Preferred mode shows its "√", so
    // the two modes are kept apart for the same cell.
    EXPECT_EQ(form.Grid()->MarkAt(2, 2), QString());
    form.ModePreferred()->click();
    EXPECT_EQ(form.Grid()->MarkAt(2, 2), u"√"_s);
    Shoot(form, u"TSubjectSXForm"_s);
}

TEST_F(RulesFormsTest, TeacherWindowEditsExclusionsOfEverySelectedTeacher) {
    rules::TTeacherSXForm form(Db(), ws, host);
    QListWidget* teachers = form.Things();
    // The list order differs from the order in which the fixture added the teachers.
    ASSERT_EQ(Texts(teachers), (QStringList{u"陈刚"_s, u"李明"_s, u"王芳"_s, u"张伟"_s, u"赵丽"_s}));
    QListWidget* exclusions = form.Exclusions();
    ASSERT_NE(exclusions, nullptr);
    EXPECT_EQ(exclusions->objectName(), u"CheckListBoxTeacher"_s);

    Select(teachers, {0, 1, 2}, 2);  // 陈刚 李明 王芳, 王芳 current
    // The selected teachers are left out of the exclusion list, so with three selected only 张伟 and
    // 赵丽 remain.
    ASSERT_EQ(Texts(exclusions), (QStringList{u"张伟"_s, u"赵丽"_s}));
    exclusions->item(1)->setCheckState(Qt::Checked);
    // Checking one box writes one pair for each of the three selected teachers, so three rows name
    // 赵丽 as the excluded teacher.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM TeacherHC WHERE HCTeacherID = ?"_s, {teacher[3]}), 3);
    EXPECT_EQ(ws.exclusions.size(), 3u);

    // A pair binds both teachers: it shows under the teacher it was entered for and under 赵丽.
    Select(teachers, {1}, 1);
    EXPECT_EQ(exclusions->item(exclusions->count() - 1)->text(), u"赵丽"_s);
    EXPECT_EQ(exclusions->item(exclusions->count() - 1)->checkState(), Qt::Checked);
    Select(teachers, {4}, 4);
    ASSERT_EQ(Texts(exclusions), (QStringList{u"陈刚"_s, u"李明"_s, u"王芳"_s, u"张伟"_s}));
    for (int i = 0; i < exclusions->count(); ++i)
        EXPECT_EQ(exclusions->item(i)->checkState(), i < 3 ? Qt::Checked : Qt::Unchecked) << i;
    // 赵丽 sees three checked pairs, but the WorkingSet still holds three entries. Each pair is
    // shown from both ends rather than copied.
    EXPECT_EQ(ws.exclusions.size(), 3u);  // stored once

    // Unchecking with two selected removes their pairs only.
    Select(teachers, {0, 2}, 0);
    // The last item is 赵丽. Unchecking it with 陈刚 and 王芳 selected removes just their two pairs.
    exclusions->item(exclusions->count() - 1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(ws.exclusions.size(), 1u);
    EXPECT_EQ(ws.exclusions.front().teacher, 2);  // 李明 keeps his
    Shoot(form, u"TTeacherSXForm"_s);
}

TEST_F(RulesFormsTest, ClassWindowListsTheChosenGradesClasses) {
    rules::TClassSXForm form(Db(), ws, host);
    ASSERT_NE(form.Grades(), nullptr);
    // The first grade is chosen on opening, so only 高一's classes are listed.
    EXPECT_EQ(Texts(form.Things()), (QStringList{u"高一(1)"_s, u"高一(2)"_s, u"高一(3)"_s}));
    form.Grades()->setCurrentIndex(1);
    form.GradeClick();
    EXPECT_EQ(Texts(form.Things()), QStringList{u"高二(1)"_s});
    // CurrentRow gives the class's row number in the WorkingSet (高二(1) is the fourth class), not
    // its position in the list.
    EXPECT_EQ(form.CurrentRow(), 4);
    form.AdvStringGridClickCell(3, 4);
    // Row 3, column 4 becomes day 4, period 3 in the restriction, marked forbidden because that is
    // the starting mode.
    EXPECT_EQ(ws.Class(4).restriction->At(4, 3), kForbidden);
    Shoot(form, u"TClassSXForm"_s);
    rules::TCDSXForm venues(Db(), ws, host);
    EXPECT_EQ(Texts(venues.Things()), (QStringList{u"实验室"_s, u"运动场"_s}));
    Shoot(venues, u"TCDSXForm"_s);
}

TEST_F(RulesFormsTest, MainWindowCommandsOpenTheRuleWindows) {
    Run(u"UPDATE KBSet SET OpenFlag = 1 WHERE KBID = ?"_s, {kbid});
    app::TMainForm main(m_db);
    ASSERT_TRUE(main.LoadProject(kbid));
    rules::InstallRuleCommands(main);
    const QList<QPair<QString, QString>> commands{{u"TeacherSXItem"_s, u"TTeacherSXForm"_s},
                                                  {u"SubjectSXItem"_s, u"TSubjectSXForm"_s},
                                                  {u"ClassSXItem"_s, u"TClassSXForm"_s},
                                                  {u"CDSXItem"_s, u"TCDSXForm"_s},
                                                  {u"LTKeSetItem"_s, u"TLTKeSetForm"_s},
                                                  {u"CDKeSetItem"_s, u"TCDKeSetForm"_s},
                                                  {u"HBKeSetItem"_s, u"THBKeSetForm"_s}};
    for (const auto& [command, form] : commands) {
        QString opened;
        // The zero-delay timer fires inside the modal loop that RunCommand starts. It records
        // which dialog is active and closes it so RunCommand can return. If no modal window opens,
        // opened stays empty and the check below fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = w->objectName();
                w->close();
            }
        });
        EXPECT_TRUE(main.RunCommand(command));
        EXPECT_EQ(opened, form) << command.toStdString();
    }
}

// ---- Rule lists --------------------------------------------------------------------------------

// Drives the edit dialogs a list opens: `fill` gets the dialog instead of a modal loop.
template <typename Form>
class EditScript {
public:
    explicit EditScript(std::function<void(Form&)> fill) {
        // While the runner is set, the list forms call it instead of running the dialog modally,
        // so fill works on the live dialog. If the cast fails, the ASSERT returns from the lambda
        // before opened is counted or fill runs.
        rules::SetEditRunner([this, fill](QDialog& dialog) {
            auto* form = dynamic_cast<Form*>(&dialog);
            ASSERT_NE(form, nullptr);
            ++opened;
            fill(*form);
        });
    }
    // Clearing the runner ends the script's hold on the list forms. That is why each script lives
    // in its own block that closes before the next checks.
    ~EditScript() { rules::SetEditRunner({}); }
    int opened = 0;
};

QStringList ListRows(QTableWidget* list) {
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << (list->item(r, c) ? list->item(r, c)->text() : QString());
        // Cells are joined with '|', e.g. "1|数学|3|2|下午", and a missing item adds an empty field.
        out << cells.join(u'|');
    }
    return out;
}

QStringList ComboTexts(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

TEST_F(RulesFormsTest, ConsecutiveListAddsEditsAndDeletesForEverySelectedClass) {
    // 高一(2) gets a 数学 rule before the window opens, so adding 数学 for all three 高一 classes meets
    // one duplicate.
    Rules().AddConsecutive({2}, {2, 2, 1, u"上午"_s});  // 高一(2) 数学
    rules::TLTKeSetForm list(Db(), ws, host);
    EXPECT_EQ(Texts(list.ClassMC()), (QStringList{u"高一(1)"_s, u"高一(2)"_s, u"高一(3)"_s}));
    EXPECT_TRUE(ListRows(list.ListView()).isEmpty());

    Select(list.ClassMC(), {0, 1, 2}, 0);
    {
        EditScript<rules::TEditLTSubjectForm> script([&](rules::TEditLTSubjectForm& form) {
            EXPECT_EQ(form.windowTitle(), u"增加连堂课"_s);
            // Only subjects in 高一's plan are offered, so 英语 is absent.
            EXPECT_EQ(ComboTexts(form.SubjectMC), (QStringList{u"语文"_s, u"数学"_s, u"体育"_s}));  // 高一's plan
            EXPECT_EQ(form.SubjectMC->currentIndex(), -1);
            EXPECT_EQ(form.LTJS->value(), 2);
            EXPECT_EQ(form.APSD->currentText(), u"自动"_s);
            // With no subject chosen, OK reports the empty field and adds nothing.
            form.OKBtnClick();  // no subject
            EXPECT_EQ(messages.recorder.LastText(), u"'课程名称'不能为空，请重新选择！"_s);
            form.SubjectMC->setCurrentIndex(1);
            form.LTJS->setValue(3);
            form.LTCS->setValue(2);
            // The third time-slot item gives 下午, as the listed row shows.
            form.APSD->setCurrentIndex(2);
            form.OKBtnClick();
            // Stays open for the next rule, emptied.
            EXPECT_EQ(form.windowTitle(), u"增加连堂课"_s);
            EXPECT_EQ(form.SubjectMC->currentIndex(), -1);
            EXPECT_EQ(form.LTJS->value(), 2);
            EXPECT_EQ(form.LTCS->value(), 1);
            Shoot(form, u"TEditLTSubjectForm"_s);
        });
        list.AppendBtnClick();
        // The dialog stays open between adds, so the whole run opens it once.
        EXPECT_EQ(script.opened, 1);
    }
    // The duplicate for 高一(2) is reported, while 高一(1) and 高一(3) still get the rule. That gives
    // three rules in all with the one added first.
    EXPECT_EQ(messages.recorder.LastText(), u"'高一(2)'此连堂课已经存在！"_s);
    EXPECT_EQ(ListRows(list.ListView()), QStringList{u"1|数学|3|2|下午"_s});
    EXPECT_EQ(ws.consecutive.size(), 3u);

    // Editing without a selected row asks for one; with one it shows and changes the rule.
    messages.recorder.records.clear();
    list.EditBtnClick();
    EXPECT_EQ(messages.recorder.Texts(), QStringList{u"请选择一条记录后再进行此操作！"_s});
    list.ListView()->selectRow(0);
    {
        EditScript<rules::TEditLTSubjectForm> script([&](rules::TEditLTSubjectForm& form) {
            EXPECT_EQ(form.windowTitle(), u"编辑连堂课"_s);
            EXPECT_EQ(form.SubjectMC->currentText(), u"数学"_s);
            EXPECT_EQ(form.LTJS->value(), 3);
            form.LTCS->setValue(1);
            form.OKBtnClick();
        });
        list.EditBtnClick();
    }
    EXPECT_EQ(ListRows(list.ListView()), QStringList{u"1|数学|3|1|下午"_s});
    // The edit changed the 数学 rule of all three selected classes, 高一(2)'s own included.
    EXPECT_EQ(RulesOf(ws), (QStringList{u"consecutive 高一(2) 数学 3x1 下午"_s, u"consecutive 高一(1) 数学 3x1 下午"_s,
                                        u"consecutive 高一(3) 数学 3x1 下午"_s}));

    // Deleting asks first (No keeps everything), then removes the rule of every selected class.
    Select(list.ClassMC(), {0, 2}, 0);
    list.ListView()->selectRow(0);
    // The answers are used in order: the first delete gets No and changes nothing, the second gets
    // Yes.
    messages.recorder.answers = {QMessageBox::No, QMessageBox::Yes};
    list.DelBtnClick();
    EXPECT_EQ(ws.consecutive.size(), 3u);
    list.DelBtnClick();
    EXPECT_EQ(messages.recorder.LastText(), u"一定要删除该连堂课吗？"_s);
    // Only the selected 高一(1) and 高一(3) lose their rule, so 高一(2)'s edited rule remains.
    EXPECT_EQ(RulesOf(ws), QStringList{u"consecutive 高一(2) 数学 3x1 下午"_s});
    EXPECT_TRUE(ListRows(list.ListView()).isEmpty());
    ExpectMatchesDatabase();
    // 高一(2) is selected so the screenshot shows a list with a rule in it.
    Select(list.ClassMC(), {1}, 1);
    list.ListView()->selectRow(0);
    Shoot(list, u"TLTKeSetForm"_s);
}

TEST_F(RulesFormsTest, VenueListRefreshesTheViewAfterEachChange) {
    rules::TCDKeSetForm list(Db(), ws, host);
    list.GradeMC()->setCurrentIndex(1);
    list.GradeMCClick();
    // Choosing the grade only takes effect through GradeMCClick, which refills the class list with
    // 高二's one class.
    EXPECT_EQ(Texts(list.ClassMC()), QStringList{u"高二(1)"_s});
    {
        EditScript<rules::TEditCDSubjectForm> script([&](rules::TEditCDSubjectForm& form) {
            // The subject list follows 高二's plan, which has only 英语.
            EXPECT_EQ(ComboTexts(form.SubjectMC), QStringList{u"英语"_s});
            EXPECT_EQ(ComboTexts(form.CDMC), (QStringList{u"实验室"_s, u"运动场"_s}));
            EXPECT_EQ(form.SYCDFS->currentText(), u"每节都使用"_s);
            form.SubjectMC->setCurrentIndex(0);
            form.OKBtnClick();
            // A missing venue is refused like a missing subject, and nothing is added.
            EXPECT_EQ(messages.recorder.LastText(), u"'场地名称'不能为空，请重新选择！"_s);
            form.CDMC->setCurrentIndex(0);
            form.SYCDFS->setCurrentIndex(1);
            form.OKBtnClick();
            // After a successful add, the venue and its use are reset for the next entry, while
            // the subject is kept.
            EXPECT_EQ(form.CDMC->currentIndex(), -1);
            EXPECT_EQ(form.SYCDFS->currentText(), u"每节都使用"_s);
            Shoot(form, u"TEditCDSubjectForm"_s);
        });
        list.AppendBtnClick();
    }
    EXPECT_EQ(ListRows(list.ListView()), QStringList{u"1|英语|实验室|奇数节使用"_s});
    // The refused OK added no refresh; only the stored rule did.
    EXPECT_EQ(host.calls, QStringList{u"refresh"_s});
    list.ListView()->selectRow(0);
    messages.recorder.answers = {QMessageBox::Yes};
    list.DelBtnClick();
    EXPECT_EQ(messages.recorder.LastText(), u"一定要删除该场地课吗？"_s);
    EXPECT_TRUE(ws.venueRules.empty());
    EXPECT_EQ(host.calls, (QStringList{u"refresh"_s, u"refresh"_s}));
    // The rule is added through the service instead of the window. ClassMCClick is then called
    // before the screenshot.
    Rules().AddVenueRule({4}, {3, 2, 0});
    list.ClassMCClick();
    Shoot(list, u"TCDKeSetForm"_s);
}

TEST_F(RulesFormsTest, CombinedListMakesGroupsAndKeepsEachClassOncePerGroup) {
    rules::THBKeSetForm list(Db(), ws, host);
    EXPECT_EQ(list.GroupMC()->count(), 0);
    {
        EditScript<rules::TEditHBSubjectForm> script([&](rules::TEditHBSubjectForm& form) {
            EXPECT_EQ(form.windowTitle(), u"增加合班课"_s);
            EXPECT_TRUE(form.GroupMC->isEnabled());
            form.GroupMC->setCurrentText(u"体育合班"_s);
            // SetRow takes row numbers rather than combo indexes. SetRow(4) picks 体育 although the
            // subject combo holds only three items.
            form.ClassMC->SetRow(1);
            EXPECT_EQ(ComboTexts(form.SubjectMC), (QStringList{u"语文"_s, u"数学"_s, u"体育"_s}));
            form.SubjectMC->SetRow(4);
            // Only the planned teacher of 高一(1) 体育 is offered.
            EXPECT_EQ(ComboTexts(form.TeacherXM), QStringList{u"赵丽"_s});
            form.TeacherXM->setCurrentIndex(0);
            form.OKBtnClick();
            EXPECT_EQ(form.TeacherXM->currentIndex(), -1);  // the teacher is cleared for the next class
            form.ClassMC->SetRow(3);
            form.SubjectMC->SetRow(4);
            form.TeacherXM->setCurrentIndex(0);
            form.OKBtnClick();
            // With the teacher cleared, OK is pressed again for 高一(3) and refused because that
            // class is already in the group.
            form.OKBtnClick();  // 高一(3) again, teacher empty
            EXPECT_EQ(messages.recorder.LastText(), u"该分组中已经存在此班级，请重新选择！"_s);
            Shoot(form, u"TEditHBSubjectForm"_s);
        });
        list.AppendBtnClick();
    }
    EXPECT_EQ(Texts(list.GroupMC()), QStringList{u"体育合班"_s});
    EXPECT_EQ(ListRows(list.ListView()), (QStringList{u"1|高一(1)|体育|赵丽"_s, u"2|高一(3)|体育|赵丽"_s}));

    list.ListView()->selectRow(1);
    {
        EditScript<rules::TEditHBSubjectForm> script([&](rules::TEditHBSubjectForm& form) {
            EXPECT_EQ(form.windowTitle(), u"编辑合班课"_s);
            // The group cannot be changed while editing a row.
            EXPECT_FALSE(form.GroupMC->isEnabled());
            EXPECT_EQ(form.ClassMC->currentText(), u"高一(3)"_s);
            form.ClassMC->SetRow(2);
            form.SubjectMC->SetRow(4);
            form.TeacherXM->setCurrentIndex(0);
            form.OKBtnClick();
        });
        list.EditBtnClick();
    }
    // Moving the row to 高一(2) makes 陈刚 its teacher, the only planned 体育 teacher of that class.
    EXPECT_EQ(ListRows(list.ListView()), (QStringList{u"1|高一(1)|体育|赵丽"_s, u"2|高一(2)|体育|陈刚"_s}));
    Shoot(list, u"THBKeSetForm"_s);

    list.ListView()->selectRow(0);
    messages.recorder.answers = {QMessageBox::Yes};
    list.DelBtnClick();
    EXPECT_EQ(messages.recorder.LastText(), u"一定要删除该合班课吗？"_s);
    // After the first row is deleted, the remaining row is numbered 1 again.
    EXPECT_EQ(ListRows(list.ListView()), QStringList{u"1|高一(2)|体育|陈刚"_s});
    ExpectMatchesDatabase();
}

}  // namespace
}  // namespace kelvora::testing
