// The workspace in a real main window on a small school: views and their cell texts, manual
// placement and deletion, swapping, undo and restore, the current-teacher panel and the display
// switches. Drags are driven through the handlers the mouse events call.

#include <QAction>
#include <QTest>
#include <QTreeWidget>

#include "forms/shell/messenger.h"
#include "forms/workspace/grid_painter.h"
#include "forms/workspace/manual_pk_form.h"
#include "forms/workspace/teacher_kb_form.h"
#include "store/settings.h"
#include "workspace_fixture.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::testing;
using School = SmallSchool;

namespace {

// Joins the parts with '\n', the separator a grid cell uses between the lines it shows, so an
// expected multi-line cell text can be written as a list.
QString Lines(std::initializer_list<QString> lines) {
    QStringList list(lines);
    return list.join(u'\n');
}

// Looks the action up by its object name on the form and reports whether it is enabled; the
// returned pointer is used directly, so the name must exist on the form.
bool Enabled(app::TMainForm& form, const char* name) {
    return form.Action(QString::fromLatin1(name))->isEnabled();
}

// Gives the fill colour of a grid cell, or an invalid QColor when the cell has no item or its
// brush is Qt::NoBrush; comparing the result with QColor() therefore asserts that a cell carries
// no mark.
QColor Background(QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item && item->background().style() != Qt::NoBrush ? item->background().color() : QColor();
}

}  // namespace

// Every slot builds its own SmallSchool, so each case starts from the fixture's stored lessons
// with an empty undo list and no marked cells. In a class or teacher week a cell is read as
// Text(period, day), with periods as rows and the day constants kMon..kFri as columns.
class WorkspaceWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The two expected cells are 一班 Tuesday period 2, the one cell holding an odd-week and an
    // even-week lesson together, and Monday period 3, the only lesson with a venue, so every flag
    // changes at least one of them.
    void classViewTextsFollowTheDisplayOptions_data() {
        QTest::addColumn<bool>("classNames");
        QTest::addColumn<bool>("subjectNames");
        QTest::addColumn<bool>("teacherNames");
        QTest::addColumn<bool>("venueNames");
        QTest::addColumn<QString>("oddEvenCell");  // Tuesday period 2
        QTest::addColumn<QString>("venueCell");    // Monday period 3
        QTest::newRow("subject names only (default)")
            << false << true << false << false << Lines({u"物理[单周]"_s, u"化学[双周]"_s}) << u"数学"_s;
        QTest::newRow("class and subject names give two lines per lesson")
            << true << true << false << false
            << Lines({u"一班[单周]"_s, u"物理[单周]"_s, u"一班[双周]"_s, u"化学[双周]"_s})
            << Lines({u"一班"_s, u"数学"_s});
        QTest::newRow("teacher names") << false << false << true << false
                                       << Lines({u"王老师[单周]"_s, u"王老师[双周]"_s}) << u"李老师"_s;
        // Tuesday 2's lessons have no venue, so with venue names alone that cell is empty while
        // Monday 3 still shows 实验室.
        QTest::newRow("venue names: a lesson without venue shows nothing")
            << false << false << false << true << QString() << u"实验室"_s;
        // With every flag on, each lesson gives its parts in the order class, subject, teacher,
        // venue, and every part of an odd- or even-week lesson carries its week suffix; the
        // Tuesday lessons have no venue, so each gives three lines.
        QTest::newRow("all four") << true << true << true << true
                                  << Lines({u"一班[单周]"_s, u"物理[单周]"_s, u"王老师[单周]"_s,
                                            u"一班[双周]"_s, u"化学[双周]"_s, u"王老师[双周]"_s})
                                  << Lines({u"一班"_s, u"数学"_s, u"李老师"_s, u"实验室"_s});
        QTest::newRow("no option: empty cells") << false << false << false << false << QString() << QString();
    }
    void classViewTextsFollowTheDisplayOptions() {
        QFETCH(bool, classNames);
        QFETCH(bool, subjectNames);
        QFETCH(bool, teacherNames);
        QFETCH(bool, venueNames);
        QFETCH(QString, oddEvenCell);
        QFETCH(QString, venueCell);
        School s;
        QVERIFY(s.ok);
        QVERIFY(s.SelectClass(kClass1));
        app::DisplayOptions options = s.Form().Display();
        options.showClassName = classNames;
        options.showSubjectName = subjectNames;
        options.showTeacherName = teacherNames;
        options.showVenueName = venueNames;
        // SetDisplay only stores the flags; RefreshCurrentView follows so the cells are refilled
        // with them before they are read.
        s.Form().SetDisplay(options);
        s.Form().RefreshCurrentView();
        QCOMPARE(s.Text(2, School::kTue), oddEvenCell);
        QCOMPARE(s.Text(3, School::kMon), venueCell);
        QCOMPARE(s.Text(4, School::kTue), QString());  // a free period stays empty
    }

    void displayOptionSwitchStoresItsRowAndRefills() {
        School s;
        QVERIFY(s.ok);
        // The recording messenger captures what the form would show, so prompts can be compared by
        // text and kind and an empty record list means no message at all.
        app::ScopedRecordingMessenger messages;
        // On the root the option refuses and changes nothing.
        QVERIFY(s.Form().SelectTreeNode(0, QString::fromUtf16(app::kAppTitle)));
        // On the root node RunCommand still returns true, but the command only prompts and the
        // teacher-name flag stays off.
        QVERIFY(s.Form().RunCommand(u"STeacherItem"_s));
        QCOMPARE(messages.recorder.LastText(), u"请选择相应的课表后再进行此操作！"_s);
        QVERIFY(!s.Form().Display().showTeacherName);

        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Form().RunCommand(u"STeacherItem"_s));
        QVERIFY(s.Form().Display().showTeacherName);
        QVERIFY(s.Form().Action(u"PSTeacherItem"_s)->isChecked());
        // Monday 2 of 一班 holds 语文 taught by 张老师, so switching teacher names on adds a second line
        // to that cell.
        QCOMPARE(s.Text(2, School::kMon), Lines({u"语文"_s, u"张老师"_s}));
        // The switch writes its new state, 1, into its settings row in the project database.
        QCOMPARE(store::ReadSetting(s.Db(), QString::fromUtf16(store::kShowTeacherName)),
                 std::optional<int>(1));

        // A missing row is neither read nor created.
        store::Exec(s.Db(), u"DELETE FROM SYSPKSet WHERE SETNAME = ?"_s,
                    {QString::fromUtf16(store::kShowClassName)});
        // With its settings row deleted, SClassItem still turns the class-name flag on but
        // ReadSetting returns nullopt afterwards: the switch updates an existing row and never
        // inserts one.
        QVERIFY(s.Form().RunCommand(u"SClassItem"_s));
        QVERIFY(s.Form().Display().showClassName);
        QCOMPARE(store::ReadSetting(s.Db(), QString::fromUtf16(store::kShowClassName)), std::nullopt);
    }

    // Both panel switches start shown, and each click flips the panel, the checked state of its
    // action and the stored setting together.
    void panelSwitchesPersist() {
        School s;
        QVERIFY(s.ok);
        QVERIFY(s.Form().TeacherPanelShown());
        QVERIFY(s.Form().RunCommand(u"STeacherKBItem"_s));
        QVERIFY(!s.Form().TeacherPanelShown());
        QVERIFY(!s.Form().Action(u"STeacherKBItem"_s)->isChecked());
        QCOMPARE(store::ReadSetting(s.Db(), QString::fromUtf16(store::kShowTeacherPanel)),
                 std::optional<int>(0));
        // ManualPKItem hides the manual-scheduling panel and stores 0 for it, independently of the
        // teacher panel's row.
        QVERIFY(s.Form().RunCommand(u"ManualPKItem"_s));
        QVERIFY(!s.Form().ManualPanelShown());
        QCOMPARE(store::ReadSetting(s.Db(), QString::fromUtf16(store::kShowManualPanel)),
                 std::optional<int>(0));
        QVERIFY(s.Form().RunCommand(u"STeacherKBItem"_s));
        QVERIFY(s.Form().TeacherPanelShown());
        QCOMPARE(store::ReadSetting(s.Db(), QString::fromUtf16(store::kShowTeacherPanel)),
                 std::optional<int>(1));
    }

    // In an overview a lesson's column is (day - 2) * P + period, with column 0 holding the row
    // names and each day header spanning P columns from column 1: Monday 2 is column 2, Tuesday 2
    // is 9 + 2 = 11, Wednesday 4 is 2 * 9 + 4 = 22.
    void overviewsPutEachLessonAtItsColumn() {
        School s;
        QVERIFY(s.ok);
        QVERIFY(s.SelectBranch(u"班级课表"_s));
        // Rows 0 and 1 carry the headers, so the two classes sit on rows 2 and 3.
        QCOMPARE(s.Text(2, 0), kClass1);
        QCOMPARE(s.Text(3, 0), kClass2);
        QCOMPARE(s.Text(0, 1), u"星期一"_s);
        QCOMPARE(s.Grid()->columnSpan(0, 1), School::P);
        QCOMPARE(s.Text(0, School::P + 1), u"星期二"_s);
        QCOMPARE(s.Text(3, (School::kMon - 2) * School::P + 2), u"数学"_s);
        QCOMPARE(s.Text(2, (School::kTue - 2) * School::P + 2), Lines({u"物理[单周]"_s, u"化学[双周]"_s}));
        QCOMPARE(s.Text(2, (School::kWed - 2) * School::P + 4), u"体育"_s);

        // The teacher overview: rows in name order, a combined lesson shows once, under its
        // group's name in the narrow overview column (its classes are in the cell's tip).
        QVERIFY(s.SelectBranch(u"教师课表"_s));
        // The teacher's grid row is looked up through RowOfItem from his data row instead of being
        // assumed, since the overview orders teachers by name.
        const int wangRow = s.Ws().View().RowOfItem(s.Data().TeacherRowOfName("王老师"));
        QVERIFY(wangRow >= 2);
        QCOMPARE(s.Text(wangRow, 0), u"王老师"_s);
        QCOMPARE(s.Text(wangRow, (School::kWed - 2) * School::P + 4), Lines({u"体育合班"_s, u"体育"_s}));
        QCOMPARE(s.Text(wangRow, (School::kMon - 2) * School::P + 2), u"数学"_s);

        // The venue overview and a teacher's week.
        QVERIFY(s.SelectBranch(u"场地课表"_s));
        QCOMPARE(s.Text(2, 0), u"实验室"_s);
        QCOMPARE(s.Text(2, (School::kMon - 2) * School::P + 3), u"数学"_s);
        QVERIFY(s.SelectTeacher(u"王老师"_s));
        // In a teacher's own week the combined 体育 lists its classes joined with '+' instead of the
        // group name used in the narrow overview column.
        QCOMPARE(s.Text(4, School::kWed), Lines({u"一班+二班"_s, u"体育"_s}));  // the week's wider column
        QCOMPARE(s.Text(2, School::kMon), u"数学"_s);
    }

    // Each row drops a subject of 一班 from the manual list onto (day, period); a non-empty message
    // is the one warning expected, naming the first check that fails.
    void droppingASubjectPlacesItOrSaysWhy_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("message");  // empty: placed
        QTest::newRow("free cell: placed") << u"语文"_s << int(School::kThu) << 3 << QString();
        QTest::newRow("class restricted")
            << u"语文"_s << int(School::kFri) << 2 << u"该位置班级受限，不能排课！"_s;
        QTest::newRow("class busy") << u"数学"_s << int(School::kMon) << 2 << u"该位置班级有课，不能排课！"_s;
        // Monday 2 is taken both by 一班's 语文 and by 王老师's 数学 in 二班; only the class message is
        // given.
        QTest::newRow("class busy wins over teacher busy")
            << u"物理"_s << int(School::kMon) << 2 << u"该位置班级有课，不能排课！"_s;
        // 一班 is free on Thursday 6, but 王老师 teaches 二班 数学 there, so the teacher check refuses.
        QTest::newRow("teacher busy in the other class")
            << u"体育"_s << int(School::kThu) << 6 << u"该位置教师有课，不能排课！"_s;
        QTest::newRow("even-week plan row into a free cell")
            << u"化学"_s << int(School::kMon) << 4 << QString();
        // Period 1 is the early segment and the plan counts only morning and afternoon lessons, so
        // for that segment the plan already counts as done.
        QTest::newRow("no planned early lesson")
            << u"语文"_s << int(School::kTue) << 1 << u"该课程此时段教学计划已经执行完成！"_s;
    }
    void droppingASubjectPlacesItOrSaysWhy() {
        QFETCH(QString, subject);
        QFETCH(int, day);
        QFETCH(int, period);
        QFETCH(QString, message);
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        workspace::TManualPKForm* list = s.Ws().ManualPanel();
        QVERIFY(list->SelectRow(subject));
        // The plan row, the list's progress text and the whole grid are copied before the drop so
        // either outcome can be compared against them.
        const PlanRow before = s.Plan(kClass1, subject);
        const QString progressBefore = list->ListView()->selectedItems().first()->text(3);
        const KBGrid gridBefore = s.Data().grid;

        // ListDropOnGrid takes (row, column), i.e. period first and day second, the same order as
        // Text.
        s.Ws().ListDropOnGrid(period, day);

        const PlanRow& after = s.Plan(kClass1, subject);
        if (message.isEmpty()) {
            QVERIFY2(messages.recorder.records.isEmpty(), qPrintable(messages.recorder.Texts().join(u'|')));
            QVERIFY(s.Text(period, day).contains(subject));
            // A placement counts once in the main segment's executed total and once in its manual
            // total.
            QCOMPARE(after.executed[kSegMain], before.executed[kSegMain] + 1);
            QCOMPARE(after.manual[kSegMain], before.manual[kSegMain] + 1);
            const QString progress = list->ListView()->selectedItems().first()->text(3);
            QVERIFY(progress != progressBefore);
            // The progress column reads remaining/planned: 一班 语文 starts at 5 planned and 1
            // executed, "4/5", and after one drop it reads 3/5.
            QCOMPARE(progress, QString::number(after.planned[kSegMain] - after.executed[kSegMain]) + u'/' +
                                   QString::number(after.planned[kSegMain]));
            QVERIFY(s.Data().Class(1).changed);
            QVERIFY(Enabled(s.Form(), "UndoPKItem"));
            QVERIFY(Enabled(s.Form(), "SaveKBItem"));
            // A new edit leaves nothing to restore, so the restore action stays off.
            QVERIFY(!Enabled(s.Form(), "RestorePKItem"));
            // The new entry is appended to the cell's list, so back() is the placed lesson; it is
            // flagged as manual and one period long.
            const LessonEntry& placed = s.Data().grid.Cell(day, period, 1).back();
            QCOMPARE(placed.manual, 1);
            QCOMPARE(placed.blockLength, 1);
        } else {
            // A refusal gives exactly one Warning with the expected text, while the grid, the
            // executed counts and the undo state stay as they were.
            QCOMPARE(messages.recorder.Texts(), QStringList{message});
            QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Warning);
            QVERIFY(s.Data().grid == gridBefore);
            QCOMPARE(after.executed, before.executed);
            QVERIFY(!Enabled(s.Form(), "UndoPKItem"));
        }
    }

    void dropOutsideAClassViewIsRefused() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectBranch(u"班级课表"_s));
        // In a class overview the drop is refused with a prompt to pick a class week, before any
        // list row is looked at.
        s.Ws().ListDropOnGrid(2, 5);
        QCOMPARE(messages.recorder.LastText(), u"请选择班级课表后再进行此操作！"_s);
        QVERIFY(s.SelectClass(kClass1));
        // With no list row selected, a drop in a class week is refused with the prompt to pick one
        // of the class's subjects.
        s.Ws().ManualPanel()->ListView()->clearSelection();
        s.Ws().ListDropOnGrid(4, School::kThu);
        QCOMPARE(messages.recorder.LastText(), u"请选择该班相应的课程后再进行此操作！"_s);
    }

    void deletingACellAndUndoingIt() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        // The cell's entries are copied so the undo can be compared with the original entry for
        // entry.
        const KBCell original = s.Data().grid.Cell(School::kMon, 2, 1);
        const PlanRow before = s.Plan(kClass1, u"语文"_s);

        // ClickCell makes Monday 2 the current cell, which the Delete key then acts on.
        s.Ws().ClickCell(2, School::kMon);
        QTest::keyClick(s.Grid(), Qt::Key_Delete);
        QVERIFY(s.Data().grid.IsEmpty(School::kMon, 2, 1));
        QCOMPARE(s.Text(2, School::kMon), QString());
        // Deleting hands one executed lesson back to the plan row of 语文.
        QCOMPARE(s.Plan(kClass1, u"语文"_s).executed[kSegMain], before.executed[kSegMain] - 1);
        QVERIFY(Enabled(s.Form(), "UndoPKItem"));
        QVERIFY(Enabled(s.Form(), "UndoPKButton"));
        QVERIFY(!Enabled(s.Form(), "RestorePKItem"));

        // Undo puts back the cell and the counts and turns the single record into a pending
        // restore: undo goes off, restore turns on in the menu and in the popup.
        QVERIFY(s.Form().RunCommand(u"UndoPKItem"_s));
        QCOMPARE(s.Data().grid.Cell(School::kMon, 2, 1), original);
        QCOMPARE(s.Text(2, School::kMon), u"语文"_s);
        QCOMPARE(s.Plan(kClass1, u"语文"_s).executed, before.executed);
        QVERIFY(!Enabled(s.Form(), "UndoPKItem"));
        QVERIFY(Enabled(s.Form(), "RestorePKItem"));
        QVERIFY(Enabled(s.Form(), "PRestorePKItem"));

        // Restore applies the deletion again and flips the two states back.
        QVERIFY(s.Form().RunCommand(u"RestorePKItem"_s));
        QVERIFY(s.Data().grid.IsEmpty(School::kMon, 2, 1));
        QVERIFY(!Enabled(s.Form(), "RestorePKItem"));
        QVERIFY(Enabled(s.Form(), "UndoPKItem"));

        // The 'D' key and a drag from the grid onto the list delete as well.
        QVERIFY(s.SelectClass(kClass1));
        s.Ws().ClickCell(3, School::kMon);
        QTest::keyClick(s.Grid(), Qt::Key_D);
        QVERIFY(s.Data().grid.IsEmpty(School::kMon, 3, 1));
        s.Ws().GridDropOnList(2, School::kTue);
        QVERIFY(s.Data().grid.IsEmpty(School::kTue, 2, 1));
        // Three records: the restored deletion plus the deletions by the 'D' key and by the drag
        // onto the list.
        QCOMPARE(s.Ws().Undo().Size(), std::size_t{3});
        QVERIFY(messages.recorder.records.isEmpty());

        // Deleting outside a class view is refused.
        QVERIFY(s.SelectBranch(u"班级课表"_s));
        // In the overview, DeletePKItem still returns true but only prompts to pick a cell in a
        // class week.
        s.Ws().ClickCell(2, 3);
        QVERIFY(s.Form().RunCommand(u"DeletePKItem"_s));
        QCOMPARE(messages.recorder.LastText(), u"请选择班级课表中相应的位置后再进行此操作！"_s);
    }

    // A new edit after an undo discards the undone record: two drops give two records, the undo
    // leaves one pending restore, and the deletion replaces it, leaving two records and restore
    // off.
    void pushAfterUndoDropsTheUndoneRecord() {
        School s;
        QVERIFY(s.ok);
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Ws().ManualPanel()->SelectRow(u"语文"_s));
        s.Ws().ListDropOnGrid(2, School::kThu);
        s.Ws().ListDropOnGrid(3, School::kThu);
        QVERIFY(s.Form().RunCommand(u"UndoPKItem"_s));
        QVERIFY(s.Data().grid.IsEmpty(School::kThu, 3, 1));
        QVERIFY(Enabled(s.Form(), "RestorePKItem"));
        s.Ws().ClickCell(2, School::kThu);
        QVERIFY(s.Form().RunCommand(u"DeletePKItem"_s));
        QVERIFY(!Enabled(s.Form(), "RestorePKItem"));
        QCOMPARE(s.Ws().Undo().Size(), std::size_t{2});
    }

    // Each row drags 一班 cell (fromDay, fromPeriod) onto (toDay, toPeriod); an empty message means
    // the two cells' whole entry lists are exchanged.
    void swapInAClassWeek_data() {
        QTest::addColumn<int>("fromDay");
        QTest::addColumn<int>("fromPeriod");
        QTest::addColumn<int>("toDay");
        QTest::addColumn<int>("toPeriod");
        QTest::addColumn<QString>("message");  // empty: exchanged
        // With one early, four morning and four afternoon periods, rows 2–5 are morning and 6–9
        // afternoon, and Monday 3 and Monday 6 may still be exchanged.
        QTest::newRow("morning to afternoon is one segment")
            << int(School::kMon) << 3 << int(School::kMon) << 6 << QString();
        // Thursday 8 is empty, so the exchange moves 数学 there and leaves Monday 3 empty.
        QTest::newRow("empty cell onto a lesson moves the lesson back")
            << int(School::kThu) << 8 << int(School::kMon) << 3 << QString();
        // Monday 1 is the early period, a different segment from Monday 4, so the exchange is
        // refused.
        QTest::newRow("early self-study into the morning")
            << int(School::kMon) << 1 << int(School::kMon) << 4 << u"对不起，不同时段之间不能进行调课！"_s;
        QTest::newRow("onto a restricted cell") << int(School::kMon) << 2 << int(School::kFri) << 2
                                                << u"源位置调到目标位置后班级受限，不能调课！"_s;
        // Both lessons of Tuesday 2 are one cell's entry list and travel to Monday 5 as a unit.
        QTest::newRow("odd and even lessons move together")
            << int(School::kTue) << 2 << int(School::kMon) << 5 << QString();
        // 王老师 teaches 二班 数学 at Thursday 6, where his 一班 lessons would land.
        QTest::newRow("teacher busy in the other class at the target")
            << int(School::kTue) << 2 << int(School::kThu) << 6
            << u"源位置调到目标位置后教师有课，不能调课！"_s;
    }
    void swapInAClassWeek() {
        QFETCH(int, fromDay);
        QFETCH(int, fromPeriod);
        QFETCH(int, toDay);
        QFETCH(int, toPeriod);
        QFETCH(QString, message);
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        const KBCell a = s.Data().grid.Cell(fromDay, fromPeriod, 1);
        const KBCell b = s.Data().grid.Cell(toDay, toPeriod, 1);
        const QString textA = s.Text(fromPeriod, fromDay), textB = s.Text(toPeriod, toDay);

        // AdvStringGridDragDrop takes QPoints as (column, row), i.e. (day, period), the reverse of
        // the order Text and ClickCell use.
        s.Ws().AdvStringGridDragDrop(QPoint(fromDay, fromPeriod), QPoint(toDay, toPeriod));

        if (message.isEmpty()) {
            QVERIFY2(messages.recorder.records.isEmpty(), qPrintable(messages.recorder.Texts().join(u'|')));
            QCOMPARE(s.Data().grid.Cell(toDay, toPeriod, 1), a);
            QCOMPARE(s.Data().grid.Cell(fromDay, fromPeriod, 1), b);
            QCOMPARE(s.Text(toPeriod, toDay), textA);
            QCOMPARE(s.Text(fromPeriod, fromDay), textB);
            // A successful exchange pushes one undo record, and undoing it puts both cells back.
            QVERIFY(Enabled(s.Form(), "UndoPKItem"));
            QVERIFY(s.Form().RunCommand(u"UndoPKItem"_s));
            QCOMPARE(s.Data().grid.Cell(fromDay, fromPeriod, 1), a);
            QCOMPARE(s.Data().grid.Cell(toDay, toPeriod, 1), b);
        } else {
            QCOMPARE(messages.recorder.Texts(), QStringList{message});
            // Exchange refusals are Information messages, unlike the Warning given for a refused
            // drop.
            QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Information);
            QCOMPARE(s.Data().grid.Cell(fromDay, fromPeriod, 1), a);
            QCOMPARE(s.Data().grid.Cell(toDay, toPeriod, 1), b);
            QVERIFY(!Enabled(s.Form(), "UndoPKItem"));
        }
    }

    void swapConflictsOfTheOtherClassAndRows() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        // 二班's 数学 with 王老师 onto Wednesday 4, where 王老师 teaches 一班 体育 (the cell of 二班
        // there is emptied during the check, but 一班 keeps its lesson).
        QVERIFY(s.SelectClass(kClass2));
        s.Ws().AdvStringGridDragDrop(QPoint(School::kMon, 2), QPoint(School::kWed, 4));
        QCOMPARE(messages.recorder.LastText(), u"源位置调到目标位置后教师有课，不能调课！"_s);
        // The source stays marked sky blue after a refusal.
        QCOMPARE(Background(s.Grid(), 2, School::kMon), workspace::kSkyBlue);
        // The marking is also reported by the form, not only by the cell colour.
        QVERIFY(s.Form().CellsMarked());

        // Releasing on the cell where the drag started does nothing at all.
        messages.recorder.records.clear();
        // Source and target are the same cell, so no check runs and nothing is recorded.
        s.Ws().AdvStringGridDragDrop(QPoint(School::kMon, 2), QPoint(School::kMon, 2));
        QVERIFY(messages.recorder.records.isEmpty());

        // In the class overview a drop on another class's row is refused.
        QVERIFY(s.SelectBranch(u"班级课表"_s));
        // Monday 2 is column 2 in the overview; the drop lands one column right on row 3, another
        // class's row here and another teacher's row below, so the row check refuses.
        const int col = (School::kMon - 2) * School::P + 2;
        s.Ws().AdvStringGridDragDrop(QPoint(col, 2), QPoint(col + 1, 3));
        QCOMPARE(messages.recorder.LastText(), u"对不起，不同班级之间不能进行调课！"_s);
        QVERIFY(s.SelectBranch(u"教师课表"_s));
        s.Ws().AdvStringGridDragDrop(QPoint(col, 2), QPoint(col + 1, 3));
        QCOMPARE(messages.recorder.LastText(), u"对不起，不同教师之间不能进行调课！"_s);
    }

    void teacherOverviewSwapMovesACombinedLessonInEveryClass() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectBranch(u"教师课表"_s));
        const int wangRow = s.Ws().View().RowOfItem(s.Data().TeacherRowOfName("王老师"));
        // Wednesday 4 is column 2 * 9 + 4 = 22, Thursday 4 is 3 * 9 + 4 = 31, both on 王老师's row.
        const int from = (School::kWed - 2) * School::P + 4;
        const int to = (School::kThu - 2) * School::P + 4;
        s.Ws().AdvStringGridDragDrop(QPoint(from, wangRow), QPoint(to, wangRow));
        QVERIFY2(messages.recorder.records.isEmpty(), qPrintable(messages.recorder.Texts().join(u'|')));
        // The combined group moves in both class rows, leaving each with one 体育 entry on Thursday
        // 4 and each class flagged as changed.
        for (int c : {1, 2}) {
            QVERIFY(s.Data().grid.IsEmpty(School::kWed, 4, c));
            QCOMPARE(s.Data().grid.Cell(School::kThu, 4, c).size(), std::size_t{1});
            QCOMPARE(s.Data().grid.Cell(School::kThu, 4, c).front().subject,
                     s.Data().SubjectRowOfName("体育"));
            QVERIFY(s.Data().Class(c).changed);
        }
        QCOMPARE(s.Text(wangRow, to), Lines({u"体育合班"_s, u"体育"_s}));
        QCOMPARE(s.Text(wangRow, from), QString());
        // The single undo record holds one swap per class of the group.
        QCOMPARE(s.Ws().Undo().At(0).swaps.size(), std::size_t{2});
    }

    void doubleClickMarksWhereTheCellCanGo() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        // ClickCell selects Monday 3 first, the lesson whose possible targets the double click
        // then marks.
        s.Ws().ClickCell(3, School::kMon);
        s.Ws().AdvStringGridDblClickCell(3, School::kMon);
        QVERIFY(s.Form().CellsMarked());
        // Row 1 is the early period, another segment than Monday 3, so it stays unmarked.
        QCOMPARE(Background(s.Grid(), 1, School::kMon), QColor());                // another segment
        QCOMPARE(Background(s.Grid(), 6, School::kMon), workspace::kMoneyGreen);  // afternoon, free
        QCOMPARE(Background(s.Grid(), 2, School::kFri), QColor());                // 一班 restricted there
        // 李老师 is free everywhere else; 一班 Tue 2 holds 物理/化学 of 王老师, who is free at Mon 3.
        QCOMPARE(Background(s.Grid(), 2, School::kTue), workspace::kMoneyGreen);
        QVERIFY(messages.recorder.records.isEmpty());

        // A subject's double click in the list marks the cells where it can be placed.
        QVERIFY(s.Ws().ManualPanel()->SelectRow(u"数学"_s));
        // With 数学 selected in the list, a double click marks free targets of a placement rather
        // than of an exchange.
        s.Ws().ListViewDblClick();
        QCOMPARE(Background(s.Grid(), 4, School::kThu), workspace::kMoneyGreen);
        QCOMPARE(Background(s.Grid(), 3, School::kMon), QColor());  // the class has a lesson there
        QCOMPARE(Background(s.Grid(), 2, School::kFri), QColor());  // restricted
        // Thursday 1 is in the early segment, for which nothing is planned.
        QCOMPARE(Background(s.Grid(), 1, School::kThu), QColor());  // no early lesson planned
        s.Form().ClearCellMarks();
        QCOMPARE(Background(s.Grid(), 4, School::kThu), QColor());
    }

    void panelShowsTheTeachersOfTheSelectedCell() {
        School s;
        QVERIFY(s.ok);
        QVERIFY(s.SelectClass(kClass1));
        // Clicking Tuesday 2 fills the teacher panel with the week of that cell's teacher, 王老师.
        s.Ws().ClickCell(2, School::kTue);
        workspace::TTeacherKBForm* panel = s.Ws().TeacherPanel();
        QTableWidget* grid = panel->Grid();
        auto text = [&](int row, int col) { return workspace::CellTextAt(grid, row, col); };
        // For each lesson the panel shows class then subject, and both lines of an odd- or
        // even-week lesson carry the week suffix.
        QCOMPARE(text(2, School::kTue),
                 Lines({u"一班[单周]"_s, u"物理[单周]"_s, u"一班[双周]"_s, u"化学[双周]"_s}));
        // The combined Wednesday 4 lists one class and subject pair per class of the group.
        QCOMPARE(text(4, School::kWed), Lines({u"一班"_s, u"体育"_s, u"二班"_s, u"体育"_s}));
        QCOMPARE(text(2, School::kMon), Lines({u"二班"_s, u"数学"_s}));
        QCOMPARE(text(3, School::kMon), QString());  // 李老师's lesson: not 王老师's
        // The selected time is marked sky blue in the panel as well.
        QCOMPARE(Background(grid, 2, School::kTue), workspace::kSkyBlue);
        QCOMPARE(text(0, School::kTue), u"星期二"_s);

        // The class overview takes the teachers of the row's class at the column's time.
        QVERIFY(s.SelectBranch(u"班级课表"_s));
        QCOMPARE(text(2, School::kTue), QString());  // selecting a node empties the panel
        // Row 2 column 3 is 一班 Monday 3, 李老师's 数学, so the panel now shows his week with Monday 3
        // marked and nothing at Tuesday 2.
        s.Ws().ClickCell(2, (School::kMon - 2) * School::P + 3);
        QCOMPARE(text(3, School::kMon), Lines({u"一班"_s, u"数学"_s}));
        QCOMPARE(text(2, School::kTue), QString());
        QCOMPARE(Background(grid, 3, School::kMon), workspace::kSkyBlue);
    }

    void progressRowsOfTheNodes() {
        School s;
        QVERIFY(s.ok);
        QVERIFY(s.SelectClass(kClass1));
        QTreeWidget* list = s.Ws().ManualPanel()->ListView();
        // In a class week, list column 1 holds the subject name, column 3 the remaining/planned
        // progress and column 5 a mark.
        QCOMPARE(list->headerItem()->text(1), u"课程名称"_s);
        QCOMPARE(list->topLevelItemCount(), 5);
        QCOMPARE(list->topLevelItem(0)->text(1), u"语文"_s);
        // 一班 语文: 5 planned, 1 executed in the fixture, so 5 - 1 = 4 of 5 remain.
        QCOMPARE(list->topLevelItem(0)->text(3), u"4/5"_s);
        QCOMPARE(list->topLevelItem(0)->text(5), u"×"_s);
        QVERIFY(s.SelectBranch(u"教师课表"_s));
        QCOMPARE(list->headerItem()->text(1), u"教师姓名"_s);
        // The teacher branch fills the list with the three teachers instead of the class's five
        // subjects.
        QCOMPARE(list->topLevelItemCount(), 3);
        QVERIFY(s.SelectBranch(u"场地课表"_s));
        QCOMPARE(list->topLevelItem(0)->text(1), u"实验室"_s);
        // The venue has no planned lessons, so its progress is 0/0.
        QCOMPARE(list->topLevelItem(0)->text(3), u"0/0"_s);
        QCOMPARE(list->topLevelItem(0)->text(5), u"√"_s);
    }
    void mouseEventsDriveTheDrags() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        // The window is shown and exposed so visualRect and the mapTo/mapFrom calls give real
        // on-screen positions for the mouse events.
        s.Form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.Form()));
        QVERIFY(s.SelectClass(kClass1));
        QTableWidget* grid = s.Grid();
        QWidget* viewport = grid->viewport();
        auto centre = [&](int row, int col) {
            return grid->visualRect(grid->model()->index(row, col)).center();
        };
        const int maths = s.Data().SubjectRowOfName("数学");

        // Grid onto grid: an exchange.
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre(3, School::kMon));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(6, School::kMon));
        QVERIFY2(messages.recorder.records.isEmpty(), qPrintable(messages.recorder.Texts().join(u'|')));
        QCOMPARE(s.Data().grid.Cell(School::kMon, 6, 1).front().subject, maths);
        QVERIFY(s.Data().grid.IsEmpty(School::kMon, 3, 1));
        QCOMPARE(s.Text(6, School::kMon), u"数学"_s);

        // Grid onto the manual-scheduling list: the cell where the drag started is deleted.
        QWidget* list = s.Ws().ManualPanel()->ListView()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre(2, School::kTue));
        // Mouse events go to the widget that got the press, so the point over the list is mapped
        // into the grid viewport's coordinates.
        QTest::mouseRelease(viewport, Qt::LeftButton, {},
                            viewport->mapFromGlobal(list->mapToGlobal(list->rect().center())));
        QVERIFY(s.Data().grid.IsEmpty(School::kTue, 2, 1));
        // Only the drag's source cell is deleted; the 数学 moved to Monday 6 stays.
        QVERIFY(!s.Data().grid.IsEmpty(School::kMon, 6, 1));

        // A subject of the list onto a grid cell: placed there.
        QTreeWidget* tree = s.Ws().ManualPanel()->ListView();
        QTreeWidgetItem* item = tree->findItems(u"数学"_s, Qt::MatchExactly, 1).value(0);
        QVERIFY(item);
        const QPoint itemCentre = tree->visualItemRect(item).center();
        // Pressing on the list row selects 数学 already at press time, before any release.
        QTest::mousePress(list, Qt::LeftButton, {}, itemCentre);
        QCOMPARE(s.Ws().ManualPanel()->SelectedName(), u"数学"_s);
        QTest::mouseRelease(list, Qt::LeftButton, {},
                            list->mapFromGlobal(viewport->mapToGlobal(centre(7, School::kMon))));
        QVERIFY2(messages.recorder.records.isEmpty(), qPrintable(messages.recorder.Texts().join(u'|')));
        QCOMPARE(s.Data().grid.Cell(School::kMon, 7, 1).size(), std::size_t{1});
        QCOMPARE(s.Data().grid.Cell(School::kMon, 7, 1).front().subject, maths);
        // Three undo records: the exchange, the deletion and the placement.
        QCOMPARE(s.Ws().Undo().Size(), std::size_t{3});
    }

    // A subject dragged across other rows of the list still carries the row it started on.
    void dragFromTheListTakesTheRowItStartedOn() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        s.Form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.Form()));
        QVERIFY(s.SelectClass(kClass1));
        QTableWidget* grid = s.Grid();
        QTreeWidget* tree = s.Ws().ManualPanel()->ListView();
        QWidget* list = tree->viewport();
        QTreeWidgetItem* maths = tree->findItems(u"数学"_s, Qt::MatchExactly, 1).value(0);
        QVERIFY(maths);
        QTest::mousePress(list, Qt::LeftButton, {}, tree->visualItemRect(maths).center());
        // The drag passes over every row of the list, the case the slot's own comment describes.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)  // across every other row
            QTest::mouseMove(list, tree->visualItemRect(tree->topLevelItem(i)).center());
        const QPoint target = grid->visualRect(grid->model()->index(7, School::kMon)).center();
        // The release is mapped from the grid's Monday 7 into the list viewport, which received
        // the press.
        QTest::mouseRelease(list, Qt::LeftButton, {},
                            list->mapFromGlobal(grid->viewport()->mapToGlobal(target)));
        QVERIFY2(messages.recorder.records.isEmpty(), qPrintable(messages.recorder.Texts().join(u'|')));
        QCOMPARE(s.Data().grid.Cell(School::kMon, 7, 1).size(), std::size_t{1});
        QCOMPARE(s.Data().grid.Cell(School::kMon, 7, 1).front().subject, s.Data().SubjectRowOfName("数学"));
        // The selection ends on 数学 even though the moves passed over every other row.
        QCOMPARE(s.Ws().ManualPanel()->SelectedName(), u"数学"_s);
    }

    // The modifiers are stored as int so they fit a plain data column and are cast back when
    // fetched.
    void shiftAndCtrlDDeleteLikeD_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("D") << int(Qt::NoModifier);
        QTest::newRow("Shift+D") << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+D") << int(Qt::ControlModifier);
    }
    void shiftAndCtrlDDeleteLikeD() {
        QFETCH(int, modifiers);
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        s.Ws().ClickCell(2, School::kTue);
        QVERIFY(!s.Data().grid.IsEmpty(School::kTue, 2, 1));
        // Each modifier row deletes the current cell exactly as the plain 'D' key does.
        QTest::keyClick(s.Grid(), Qt::Key_D, Qt::KeyboardModifiers(modifiers));
        QVERIFY(s.Data().grid.IsEmpty(School::kTue, 2, 1));
    }

    // A right click neither moves the current cell nor leaves the teacher panel behind it.
    void rightClickKeepsTheCurrentCell() {
        School s;
        QVERIFY(s.ok);
        s.Form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.Form()));
        QVERIFY(s.SelectClass(kClass1));
        QTableWidget* grid = s.Grid();
        auto centre = [&](int row, int col) {
            return grid->visualRect(grid->model()->index(row, col)).center();
        };
        // A left click sets the current cell to Tuesday 2.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(2, School::kTue));
        QCOMPARE(grid->currentRow(), 2);
        QCOMPARE(grid->currentColumn(), School::kTue);
        // The right press and release at Wednesday 4 leave the current cell and the panel's marked
        // time unchanged.
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, centre(4, School::kWed));
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, centre(4, School::kWed));
        QCOMPARE(grid->currentRow(), 2);
        QCOMPARE(grid->currentColumn(), School::kTue);
        QCOMPARE(Background(s.Ws().TeacherPanel()->Grid(), 2, School::kTue), workspace::kSkyBlue);
    }

    void savedHandWorkComesBackAfterReloading() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Ws().ManualPanel()->SelectRow(u"语文"_s));
        s.Ws().ListDropOnGrid(2, School::kThu);
        // The exchange moves 一班's 数学 from Monday 3 to the free Monday 7.
        s.Ws().AdvStringGridDragDrop(QPoint(School::kMon, 3), QPoint(School::kMon, 7));
        s.Ws().ClickCell(2, School::kTue);
        QVERIFY(s.Form().RunCommand(u"DeletePKItem"_s));
        QVERIFY(messages.recorder.records.isEmpty());
        QVERIFY(s.Form().SaveEnabled());
        // The grid and every plan row's executed and manual counts are copied before saving, in
        // plan order.
        const KBGrid grid = s.Data().grid;
        std::vector<SegmentCounts> executed, manual;
        for (const PlanRow& r : s.Data().plan) {
            executed.push_back(r.executed);
            manual.push_back(r.manual);
        }

        // The project is saved and then loaded again from the database by its id.
        QVERIFY(s.Form().SaveKBItemClick());
        QVERIFY(s.Form().LoadProject(s.Data().kbid));
        QVERIFY(s.Data().grid == grid);
        for (size_t i = 0; i < s.Data().plan.size(); ++i) {
            QCOMPARE(s.Data().plan[i].executed, executed[i]);
            QCOMPARE(s.Data().plan[i].manual, manual[i]);
        }
        // Loading starts a new undo list, so nothing can be undone after the reload.
        QVERIFY(!Enabled(s.Form(), "UndoPKItem"));
        QCOMPARE(s.Ws().Undo().Size(), std::size_t{0});
        QVERIFY(s.SelectClass(kClass1));
        QCOMPARE(s.Text(2, School::kThu), u"语文"_s);
        QCOMPARE(s.Text(7, School::kMon), u"数学"_s);
    }
    void refreshAfterAnEditorAddedATeacherShowsItsRow() {
        School s;
        QVERIFY(s.ok);
        QVERIFY(s.SelectBranch(u"教师课表"_s));
        // Two header rows plus one per teacher: 2 + 3 rows.
        QCOMPARE(s.Grid()->rowCount(), 2 + 3);
        TeacherRow added;
        // The teacher is appended straight to the working data with id 999, standing in for what
        // an editor adds, together with its tree node.
        added.id = 999;
        added.name = "赵老师";
        s.Data().teachers.push_back(added);
        s.Form().AddTreeNode(1, u"赵老师"_s, u"教师课表"_s);
        s.Form().RefreshCurrentView();
        QCOMPARE(s.Grid()->rowCount(), 2 + 4);
        // Item indices count from 1 here, so the appended teacher's index is teachers.size(), 4,
        // and RowOfItem maps it to its grid row.
        const int row = s.Ws().View().RowOfItem(static_cast<int>(s.Data().teachers.size()));
        QCOMPARE(s.Text(row, 0), u"赵老师"_s);
        // The other rows still show their lessons.
        const int wangRow = s.Ws().View().RowOfItem(s.Data().TeacherRowOfName("王老师"));
        QCOMPARE(s.Text(wangRow, (School::kMon - 2) * School::P + 2), u"数学"_s);
    }
};

// QTEST_MAIN creates the application and runs every private slot, each _data slot before its test;
// the moc include follows because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(WorkspaceWindowTest)
#include "workspace_window_test.moc"
