// The main window: tree, caption and command states with and without a project, command dispatch,
// the save question and closing, tree upkeep, view selection, cell marks and the docked panels.

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "app/composition_root.h"
#include "fixture.h"
#include "forms/shell/help.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/projects/project_service.h"
#include "store/database.h"

using namespace kelvora;
using namespace kelvora::app;
using kelvora::testing::ChildTexts;
using kelvora::testing::TempDatabase;

namespace {

// A main window over a temporary database, optionally with the sample school loaded.
struct Window {
    TempDatabase data;
    TempDatabase::School school;
    store::Database db;
    std::unique_ptr<TMainForm> main;

    explicit Window(bool withProject) {
        if (withProject) school = data.AddSchool(u"高中课表"_s, 1);
        if (!db.Open(data.Path()).isEmpty()) qFatal("cannot open");
        main = std::make_unique<TMainForm>(db);
        if (!main->LoadProject(school.kbid)) qFatal("cannot load");
    }
    QTreeWidgetItem* Root() const { return main->Tree()->topLevelItem(0); }
    QTreeWidgetItem* Branch(int i) const { return Root()->child(i); }
};

QTableWidgetItem* Cell(QTableWidget* grid, int r, int c) {
    if (!grid->item(r, c)) grid->setItem(r, c, new QTableWidgetItem(u"x"_s));
    return grid->item(r, c);
}

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutProject();
    void withProject();
    void commandStates_data();
    void commandStates();
    void menusToolBarAndHints();
    void treeOrder();
    void selectingNodes();
    void selectingWithoutProjectDoesNothing();
    void refreshCurrentView();
    void treeUpkeep_data();
    void treeUpkeep();
    void askToSave_data();
    void askToSave();
    void askToSaveNotAskedWhenSaved();
    void saveAfterAnotherInstanceSaved_data();
    void saveAfterAnotherInstanceSaved();
    void closeQuery_data();
    void closeQuery();
    void dispatch_data();
    void dispatch();
    void checkMarksSetOnlyByHandlers();
    void cellMarks_data();
    void cellMarks();
    void panelsFollowStoredSwitches_data();
    void panelsFollowStoredSwitches();
    void statusBar();
    void shellCommands_data();
    void shellCommands();

private:
    // Windows shared by the tests that only read the window's state: [0] without, [1] with a project.
    std::unique_ptr<Window> m_shared[2];
};

void MainFormTest::initTestCase() {
    m_shared[0] = std::make_unique<Window>(false);
    m_shared[1] = std::make_unique<Window>(true);
}

void MainFormTest::cleanupTestCase() {
    m_shared[0].reset();
    m_shared[1].reset();
}

void MainFormTest::withoutProject() {
    Window w(false);
    QCOMPARE(w.main->windowTitle(), u"Kelvora智能排课系统V5.6"_s);
    QCOMPARE(w.main->Tree()->topLevelItemCount(), 1);
    QCOMPARE(w.Root()->text(0), u"Kelvora智能排课系统"_s);
    QCOMPARE(ChildTexts(w.Root()), (QStringList{u"班级课表"_s, u"教师课表"_s, u"场地课表"_s}));
    for (int i = 0; i < 3; ++i) QCOMPARE(w.Branch(i)->childCount(), 0);
    QCOMPARE(w.main->SelectedNode().kind, TreeNodeRef::Root);
    QVERIFY(w.main->BannerShown());
    QCOMPARE(w.main->CurrentKbid(), 0);
}

void MainFormTest::withProject() {
    Window w(true);
    QCOMPARE(w.main->windowTitle(), u"Kelvora智能排课系统V5.6-[高中课表]"_s);
    QCOMPARE(w.main->CurrentKbid(), w.school.kbid);
    QCOMPARE(w.main->SelectedNode().kind, TreeNodeRef::Root);
    QVERIFY(w.Root()->isExpanded());
    QVERIFY(w.main->BannerShown());
    QVERIFY(!w.main->SaveEnabled());
    QVERIFY(w.main->Action(u"SSubjectItem"_s)->isChecked());

    // Loading another project (or none) rebuilds everything.
    QVERIFY(w.main->LoadProject(0));
    QCOMPARE(w.main->windowTitle(), u"Kelvora智能排课系统V5.6"_s);
    QCOMPARE(w.Branch(0)->childCount(), 0);
    QVERIFY(!w.main->Action(u"DelKBItem"_s)->isEnabled());
}

void MainFormTest::commandStates_data() {
    QTest::addColumn<QString>("name");  // menu item, pop-up twin or tool button
    QTest::addColumn<bool>("withoutProject");
    QTest::addColumn<bool>("withProject");

    QTest::newRow("new timetable: always") << u"NewKBItem"_s << true << true;
    QTest::newRow("open timetable button: always") << u"OpenKBButton"_s << true << true;
    QTest::newRow("save: disabled after every load") << u"SaveKBItem"_s << false << false;
    QTest::newRow("save button follows") << u"SaveKBButton"_s << false << false;
    QTest::newRow("delete timetable: open") << u"DelKBItem"_s << false << true;
    QTest::newRow("print settings: always") << u"PrintSetItem"_s << true << true;
    QTest::newRow("password: always") << u"PasswordItem"_s << true << true;
    QTest::newRow("format pop-up twin: open") << u"PKBFormatItem"_s << false << true;
    QTest::newRow("teacher settings button: open") << u"TeacherSetButton"_s << false << true;
    QTest::newRow("venue restrictions: open") << u"CDSXItem"_s << false << true;
    QTest::newRow("scheduling settings: always") << u"PKSetItem"_s << true << true;
    QTest::newRow("undo: disabled after load") << u"UndoPKItem"_s << false << false;
    QTest::newRow("restore twin: disabled after load") << u"PRestorePKItem"_s << false << false;
    QTest::newRow("automatic scheduling button: open") << u"AutoPKButton"_s << false << true;
    QTest::newRow("venue names switch twin: open") << u"PSCDItem"_s << false << true;
    QTest::newRow("print timetable button: open") << u"PrintKBButton"_s << false << true;
    QTest::newRow("help: always") << u"HelpTopicItem"_s << true << true;
    QTest::newRow("about: always") << u"AbortItem"_s << true << true;
}

void MainFormTest::commandStates() {
    QFETCH(QString, name);
    QFETCH(bool, withoutProject);
    QFETCH(bool, withProject);
    for (bool open : {false, true}) {
        Window& w = *m_shared[open ? 1 : 0];
        const bool expected = open ? withProject : withoutProject;
        QAction* action = w.main->Action(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->isEnabled(), expected);
        if (name.endsWith(u"Button"_s)) {
            auto* button = w.main->findChild<QToolButton*>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->isEnabled(), expected);
        }
        if (name.startsWith(u'P') && name.endsWith(u"Item"_s) && name != u"PrintSetItem"_s &&
            name != u"PasswordItem"_s && name != u"PKSetItem"_s)
            QVERIFY(w.main->findChild<QMenu*>(u"PopupMenuR"_s)->actions().contains(action) ||
                    w.main->findChild<QMenu*>(u"PopupMenuL"_s)->actions().contains(action));
    }
}

void MainFormTest::menusToolBarAndHints() {
    Window& w = *m_shared[1];
    QStringList menus, hints;
    for (QAction* a : w.main->menuBar()->actions()) {
        menus << a->text();
        hints << a->statusTip();
    }
    QCOMPARE(menus, (QStringList{u"文件(&F)"_s, u"基本设置(&B)"_s, u"排课规则(&R)"_s, u"课表命令(&C)"_s,
                                 u"帮助(&H)"_s}));
    QCOMPARE(hints, (QStringList{u"文件有关命令"_s, u"基本设置有关命令"_s, u"排课规则有关命令"_s,
                                 u"课表有关命令"_s, u"帮助有关命令"_s}));

    QStringList buttons;
    for (QAction* a : w.main->findChild<QToolBar*>(u"ToolBar"_s)->actions())
        buttons << (a->isSeparator() ? u"|"_s : a->iconText());
    QCOMPARE(buttons,
             (QStringList{u"新建课表"_s, u"打开课表"_s, u"保存课表"_s, u"|"_s, u"教师设置"_s, u"课程设置"_s,
                          u"年级设置"_s, u"班级设置"_s, u"教学计划"_s, u"|"_s, u"撤消排课"_s, u"恢复排课"_s,
                          u"自动排课"_s, u"课表打印"_s, u"|"_s, u"帮助主题"_s}));

    QCOMPARE(w.main->Action(u"NewKBItem"_s)->statusTip(), u"新建课表"_s);
    QCOMPARE(w.main->Action(u"SaveAsItem"_s)->statusTip(), u"课表另存为"_s);
    QCOMPARE(w.main->Action(u"KBExportItem"_s)->statusTip(), u"课表导出到Excel文件"_s);
    QCOMPARE(w.main->Action(u"PSTeacherKBItem"_s)->statusTip(), u"显示当前教师课表"_s);
    QCOMPARE(w.main->Action(u"HelpTopicItem"_s)->shortcut(), QKeySequence(Qt::Key_F1));

    // The grid's pop-up menu holds the twins of "课表命令(&C)" in the same order.
    QStringList kbMenu, popup;
    for (QAction* a : w.main->findChild<QMenu*>(u"KBMenu"_s)->actions())
        kbMenu << (a->isSeparator() ? u"-"_s : a->text());
    for (QAction* a : w.main->findChild<QMenu*>(u"PopupMenuR"_s)->actions())
        popup << (a->isSeparator() ? u"-"_s : a->text());
    QCOMPARE(popup, kbMenu);
}

void MainFormTest::treeOrder() {
    Window& w = *m_shared[1];
    QTreeWidgetItem* classes = w.Branch(0);
    QCOMPARE(ChildTexts(classes), (QStringList{u"高一"_s, u"高二"_s, u"高三"_s}));
    // Classes under their grade in ClassSet order; a grade without classes is childless.
    QCOMPARE(ChildTexts(classes->child(0)), (QStringList{u"高一(1)班"_s, u"高一(2)班"_s}));
    QCOMPARE(classes->child(1)->childCount(), 0);
    QCOMPARE(ChildTexts(classes->child(2)), QStringList{u"高三(1)班"_s});
    // Teachers by name (entered as 张伟, 李明, 王芳), venues in CDSet order.
    QCOMPARE(ChildTexts(w.Branch(1)), (QStringList{u"李明"_s, u"王芳"_s, u"张伟"_s}));
    QCOMPARE(ChildTexts(w.Branch(2)), (QStringList{u"物理实验室"_s, u"操场"_s}));
}

void MainFormTest::selectingNodes() {
    Window w(true);
    QList<TreeNodeRef> shown;
    w.main->SetViewPresenter([&](const TreeNodeRef& node) { shown << node; });

    struct Case {
        int level;
        QString text, parent, grandparent;
        TreeNodeRef::Kind kind;
        int row;
    };
    const QList<Case> cases = {
        {3, u"高一(2)班"_s, u"高一"_s, u"班级课表"_s, TreeNodeRef::Class, 3},
        {2, u"高三"_s, u"班级课表"_s, {}, TreeNodeRef::Grade, 3},
        {2, u"张伟"_s, u"教师课表"_s, {}, TreeNodeRef::Teacher, 1},
        {2, u"操场"_s, u"场地课表"_s, {}, TreeNodeRef::Venue, 2},
        {1, u"教师课表"_s, u"Kelvora智能排课系统"_s, {}, TreeNodeRef::TeacherBranch, 0},
    };
    for (const Case& c : cases) {
        shown.clear();
        QVERIFY2(w.main->SelectTreeNode(c.level, c.text, c.parent, c.grandparent), qPrintable(c.text));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, c.kind);
        QCOMPARE(shown[0].row, c.row);
        QCOMPARE(shown[0].text, c.text);
        QVERIFY(!w.main->BannerShown());
        QVERIFY(w.main->TreePopupMenu());
        QCOMPARE(w.main->TreePopupMenu()->objectName(), u"PopupMenuL"_s);
    }
    // Selecting the root always brings the banner back, with a project open too.
    shown.clear();
    w.main->Tree()->setCurrentItem(w.Root());
    QVERIFY(w.main->BannerShown());
    QVERIFY(!w.main->TreePopupMenu());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, TreeNodeRef::Root);
}

void MainFormTest::selectingWithoutProjectDoesNothing() {
    Window w(false);
    int calls = 0;
    w.main->SetViewPresenter([&](const TreeNodeRef&) { ++calls; });
    w.main->Drag().gridDragging = true;
    w.main->Tree()->setCurrentItem(w.Branch(1));
    QCOMPARE(calls, 0);
    QVERIFY(w.main->BannerShown());
    QVERIFY(!w.main->Drag().gridDragging);  // the drag state is reset all the same
}

void MainFormTest::refreshCurrentView() {
    Window w(true);
    QList<TreeNodeRef> laidOut, refilled;
    w.main->SetViewPresenter([&](const TreeNodeRef& n) { laidOut << n; });
    w.main->SetViewRefresher([&](const TreeNodeRef& n) { refilled << n; });

    w.main->RefreshCurrentView();  // root: nothing
    QVERIFY(refilled.isEmpty());
    QVERIFY(w.main->SelectTreeNode(2, u"王芳"_s, u"教师课表"_s));
    laidOut.clear();
    w.main->RefreshCurrentView();
    QCOMPARE(refilled.size(), 1);
    QCOMPARE(refilled[0].kind, TreeNodeRef::Teacher);
    QCOMPARE(refilled[0].row, 3);
    QVERIFY(laidOut.isEmpty());  // only the fill runs
}

void MainFormTest::treeUpkeep_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("args");  // level first
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QString>("branchPath");  // branch index, then child indexes to the list checked
    QTest::addColumn<QStringList>("children");

    QTest::newRow("teacher added last, not sorted")
        << u"add"_s << QStringList{u"1"_s, u"艾青"_s, u"教师课表"_s} << true << u"1"_s
        << QStringList{u"李明"_s, u"王芳"_s, u"张伟"_s, u"艾青"_s};
    QTest::newRow("venue added") << u"add"_s << QStringList{u"1"_s, u"机房"_s, u"场地课表"_s} << true
                                 << u"2"_s << QStringList{u"物理实验室"_s, u"操场"_s, u"机房"_s};
    QTest::newRow("grade added") << u"add"_s << QStringList{u"1"_s, u"高四"_s, u"班级课表"_s} << true
                                 << u"0"_s << QStringList{u"高一"_s, u"高二"_s, u"高三"_s, u"高四"_s};
    QTest::newRow("class added under its grade")
        << u"add"_s << QStringList{u"2"_s, u"高二(1)班"_s, u"高二"_s, u"班级课表"_s} << true << u"0/1"_s
        << QStringList{u"高二(1)班"_s};
    QTest::newRow("class not added under a grade text of another branch")
        << u"add"_s << QStringList{u"2"_s, u"高二(1)班"_s, u"高二"_s, u"教师课表"_s} << false << u"0/1"_s
        << QStringList{};
    QTest::newRow("teacher renamed") << u"rename"_s
                                     << QStringList{u"2"_s, u"李明明"_s, u"李明"_s, u"教师课表"_s} << true
                                     << u"1"_s << QStringList{u"李明明"_s, u"王芳"_s, u"张伟"_s};
    QTest::newRow("class renamed under its grade")
        << u"rename"_s << QStringList{u"3"_s, u"高一(9)班"_s, u"高一(2)班"_s, u"高一"_s, u"班级课表"_s}
        << true << u"0/0"_s << QStringList{u"高一(1)班"_s, u"高一(9)班"_s};
    QTest::newRow("class under another grade not renamed")
        << u"rename"_s << QStringList{u"3"_s, u"高一(9)班"_s, u"高一(2)班"_s, u"高三"_s, u"班级课表"_s}
        << false << u"0/0"_s << QStringList{u"高一(1)班"_s, u"高一(2)班"_s};
    QTest::newRow("venue deleted") << u"delete"_s << QStringList{u"2"_s, u"物理实验室"_s, u"场地课表"_s}
                                   << true << u"2"_s << QStringList{u"操场"_s};
    QTest::newRow("grade deleted with its classes")
        << u"delete"_s << QStringList{u"2"_s, u"高一"_s, u"班级课表"_s} << true << u"0"_s
        << QStringList{u"高二"_s, u"高三"_s};
    QTest::newRow("class deleted") << u"delete"_s
                                   << QStringList{u"3"_s, u"高三(1)班"_s, u"高三"_s, u"班级课表"_s} << true
                                   << u"0/2"_s << QStringList{};
    QTest::newRow("teacher name under the venue branch not deleted")
        << u"delete"_s << QStringList{u"2"_s, u"张伟"_s, u"场地课表"_s} << false << u"1"_s
        << QStringList{u"李明"_s, u"王芳"_s, u"张伟"_s};
}

void MainFormTest::treeUpkeep() {
    QFETCH(QString, operation);
    QFETCH(QStringList, args);
    QFETCH(bool, matched);
    QFETCH(QString, branchPath);
    QFETCH(QStringList, children);

    Window w(true);
    const int level = args[0].toInt();
    bool ok = false;
    if (operation == u"add"_s) {
        QTreeWidgetItem* node = w.main->AddTreeNode(level, args[1], args[2], args.value(3));
        ok = node != nullptr;
        if (node) QCOMPARE(node->icon(0).isNull(), false);
    } else if (operation == u"rename"_s) {
        ok = w.main->RenameTreeNode(level, args[1], args[2], args[3], args.value(4));
    } else {
        ok = w.main->DeleteTreeNode(level, args[1], args[2], args.value(3));
    }
    QCOMPARE(ok, matched);
    const QStringList path = branchPath.split(u'/');
    QTreeWidgetItem* item = w.Branch(path[0].toInt());
    for (qsizetype i = 1; i < path.size(); ++i) item = item->child(path[i].toInt());
    QCOMPARE(ChildTexts(item), children);
}

void MainFormTest::askToSave_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("Yes saves and goes on") << int(QMessageBox::Yes) << true << true << false;
    QTest::newRow("No goes on without saving") << int(QMessageBox::No) << true << false << false;
    QTest::newRow("Cancel stops") << int(QMessageBox::Cancel) << false << false << false;
    QTest::newRow("Yes with a failing save is reported and stops")
        << int(QMessageBox::Yes) << false << false << true;
}

void MainFormTest::askToSave() {
    QFETCH(int, answer);
    QFETCH(bool, goOn);
    QFETCH(bool, saved);
    QFETCH(bool, saveFails);

    Window w(true);
    if (saveFails) {  // neither lessons nor plan counters can be written: the save transaction fails
        w.data.Run(
            u"CREATE TRIGGER refuse BEFORE UPDATE ON ClassPlan BEGIN SELECT RAISE(FAIL, 'disk full'); END"_s);
        w.data.Run(
            u"CREATE TRIGGER refuseLessons BEFORE INSERT ON ClassKB BEGIN SELECT RAISE(FAIL, 'disk full'); END"_s);
    }
    w.data.AddPlan(w.school.kbid, w.school.grade1, w.school.class1, w.school.subject, 0);
    QVERIFY(w.main->LoadProject(w.school.kbid));
    WorkingSet& ws = w.main->Ws();
    LessonEntry lesson;
    lesson.subject = 1;
    lesson.teacher = 2;
    ws.grid.Append(3, 2, 1, lesson);
    w.main->SetSaveEnabled(true);
    ScopedRecordingMessenger messages;
    messages.recorder.answers << QMessageBox::StandardButton(answer);

    QCOMPARE(w.main->AskToSave(), goOn);

    QCOMPARE(messages.recorder.records.size(), saveFails ? 2 : 1);
    QCOMPARE(messages.recorder.records[0].kind, Messenger::Kind::Question);
    QCOMPARE(messages.recorder.records[0].text, u"您是否保存对当前课表的更改？"_s);
    QCOMPARE(messages.recorder.records[0].caption, u"Kelvora智能排课系统"_s);
    if (saveFails) {
        QCOMPARE(messages.recorder.records[1].kind, Messenger::Kind::Error);
        QVERIFY(messages.recorder.records[1].text.startsWith(u"保存课表失败"_s));
    }
    QCOMPARE(w.main->SaveEnabled(), !saved);
    QCOMPARE(
        w.data.Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ? AND ZS = 3 AND JS = 2"_s, {w.school.kbid}),
        saved ? 1 : 0);
}

// Another instance saved the project's lessons after this window loaded it: the save asks
// overwrite (Yes) / save as a new project (No) / cancel, and never overwrites silently.
void MainFormTest::saveAfterAnotherInstanceSaved_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mineStored");    // this window's lesson in the project
    QTest::addColumn<bool>("theirsStored");  // the other instance's lesson in the project
    QTest::addColumn<int>("newProjects");
    QTest::newRow("cancel keeps theirs") << int(QMessageBox::Cancel) << false << true << 0;
    QTest::newRow("overwrite") << int(QMessageBox::Yes) << true << false << 0;
    QTest::newRow("save as a new project") << int(QMessageBox::No) << false << true << 1;
}

void MainFormTest::saveAfterAnotherInstanceSaved() {
    QFETCH(int, answer);
    QFETCH(bool, mineStored);
    QFETCH(bool, theirsStored);
    QFETCH(int, newProjects);
    Window w(true);
    w.data.AddPlan(w.school.kbid, w.school.grade1, w.school.class1, w.school.subject, 0);
    QVERIFY(w.main->LoadProject(w.school.kbid));
    LessonEntry lesson;
    lesson.subject = 1;
    lesson.teacher = 2;
    w.main->Ws().grid.Append(3, 2, 1, lesson);
    w.main->SetSaveEnabled(true);
    // The other instance's save: a lesson at Wednesday, period 4.
    w.data.Run(
        u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, "
        "LTJS, ZXKS) VALUES (?, ?, ?, 4, 4, ?, 0, 0, 0, 1, 1, 1)"_s,
        {w.school.kbid, w.school.grade1, w.school.class1, w.school.subject});
    int handlerCalls = 0;
    int copy = 0;
    w.main->SetSaveAsNewProjectHandler([&](QWidget*) {
        ++handlerCalls;
        const projects::ProjectOutcome saved =
            projects::SaveLessonsAsNewProject(w.db.Connection(), w.main->Ws(), u"高中课表（我的）"_s);
        copy = saved.kbid;
        return saved.kbid;
    });
    ScopedRecordingMessenger messages;
    messages.recorder.answers << QMessageBox::StandardButton(answer);

    QCOMPARE(w.main->SaveKBItemClick(), answer != int(QMessageBox::Cancel));
    QCOMPARE(messages.recorder.records.size(), 1);
    QCOMPARE(messages.recorder.records[0].kind, Messenger::Kind::Question);
    QVERIFY(messages.recorder.records[0].text.contains(u"已被其它程序或用户保存"_s));
    auto lessonsAt = [&](int kbid, int day, int period) {
        return w.data.Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ? AND ZS = ? AND JS = ?"_s,
                            {kbid, day, period});
    };
    QCOMPARE(lessonsAt(w.school.kbid, 3, 2), mineStored ? 1 : 0);
    QCOMPARE(lessonsAt(w.school.kbid, 4, 4), theirsStored ? 1 : 0);
    QCOMPARE(handlerCalls, newProjects);
    if (newProjects) {
        QVERIFY(copy != 0);
        QCOMPARE(lessonsAt(copy, 3, 2), 1);  // mine, in the new project, which is now open
        QCOMPARE(lessonsAt(copy, 4, 4), 0);
        QCOMPARE(w.main->Ws().kbid, copy);
    }
    QCOMPARE(w.main->SaveEnabled(), answer == int(QMessageBox::Cancel));
}

void MainFormTest::askToSaveNotAskedWhenSaved() {
    Window w(true);
    ScopedRecordingMessenger messages;
    QVERIFY(w.main->AskToSave());
    QVERIFY(messages.recorder.records.isEmpty());
}

void MainFormTest::closeQuery_data() {
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");

    QTest::newRow("nothing unsaved: closes without asking") << true << false << 0 << false << true;
    QTest::newRow("unsaved, Cancel keeps the window")
        << true << true << int(QMessageBox::Cancel) << true << false;
    QTest::newRow("unsaved, No closes") << true << true << int(QMessageBox::No) << true << true;
    QTest::newRow("hidden window (sign-in cancelled) closes without asking")
        << false << true << 0 << false << true;
}

void MainFormTest::closeQuery() {
    QFETCH(bool, visible);
    QFETCH(bool, unsaved);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);

    Window w(true);
    if (visible) w.main->show();
    w.main->SetSaveEnabled(unsaved);
    ScopedRecordingMessenger messages;
    if (answer) messages.recorder.answers << QMessageBox::StandardButton(answer);
    QSignalSpy closing(w.main.get(), &TMainForm::aboutToClose);

    w.main->close();

    QCOMPARE(messages.recorder.records.size(), asked ? 1 : 0);
    QCOMPARE(closing.size(), closed ? 1 : 0);
    QCOMPARE(w.db.IsOpen(), !closed);
    QCOMPARE(w.main->Ws().IsOpen(), !closed);
    if (!closed) QVERIFY(w.main->isVisible());
}

void MainFormTest::dispatch_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("withHandler");
    QTest::addColumn<int>("answer");  // 0: no question expected
    QTest::addColumn<bool>("ran");

    QTest::newRow("open timetable asks first, Cancel stops")
        << u"OpenKBItem"_s << true << int(QMessageBox::Cancel) << false;
    QTest::newRow("open timetable asks first, No goes on")
        << u"OpenKBItem"_s << true << int(QMessageBox::No) << true;
    QTest::newRow("format via pop-up twin asks first")
        << u"PKBFormatItem"_s << true << int(QMessageBox::No) << true;
    QTest::newRow("delete timetable does not ask") << u"DelKBItem"_s << true << 0 << true;
    QTest::newRow("command without handler does nothing, asks nothing")
        << u"NewKBItem"_s << false << 0 << false;
    QTest::newRow("tool button runs its command") << u"TeacherSetButton"_s << true << 0 << true;
}

void MainFormTest::dispatch() {
    QFETCH(QString, command);
    QFETCH(bool, withHandler);
    QFETCH(int, answer);
    QFETCH(bool, ran);

    Window w(true);
    w.main->SetSaveEnabled(true);
    QString menuItem = command;
    if (command.startsWith(u'P') && command != u"PrintSetItem"_s) menuItem = command.mid(1);
    if (command.endsWith(u"Button"_s)) menuItem = command.chopped(6) + u"Item"_s;
    int runs = 0;
    if (withHandler) w.main->SetCommandHandler(menuItem, [&] { ++runs; });
    ScopedRecordingMessenger messages;
    if (answer) messages.recorder.answers << QMessageBox::StandardButton(answer);

    if (command.endsWith(u"Button"_s))
        QTest::mouseClick(w.main->findChild<QToolButton*>(command), Qt::LeftButton);
    else
        w.main->Action(command)->trigger();

    QCOMPARE(runs, ran ? 1 : 0);
    QCOMPARE(messages.recorder.records.size(), answer ? 1 : 0);
}

void MainFormTest::checkMarksSetOnlyByHandlers() {
    Window w(true);
    QAction* item = w.main->Action(u"SClassItem"_s);
    QAction* twin = w.main->Action(u"PSClassItem"_s);
    QVERIFY(!item->isChecked());

    item->trigger();  // no handler: nothing changes
    QVERIFY(!item->isChecked());

    w.main->SetCommandHandler(u"SClassItem"_s, [&] { item->setChecked(!item->isChecked()); });
    twin->trigger();  // the twin runs the same command
    QVERIFY(item->isChecked());
    QVERIFY(twin->isChecked());
    QVERIFY(w.main->Display().showClassName);

    w.main->SetCommandHandler(u"SClassItem"_s, [] {});  // e.g. refused while the root is selected
    item->trigger();
    QVERIFY(item->isChecked());
    QVERIFY(twin->isChecked());
}

void MainFormTest::cellMarks_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("dialog command clears the marks") << u"AutoPKItem"_s << true;
    QTest::newRow("display option clears the marks") << u"SSubjectItem"_s << true;
    QTest::newRow("save keeps them") << u"SaveKBItem"_s << false;
    QTest::newRow("undo keeps them") << u"UndoPKItem"_s << false;
    QTest::newRow("panel switch keeps them") << u"ManualPKItem"_s << false;
}

void MainFormTest::cellMarks() {
    QFETCH(QString, command);
    QFETCH(bool, cleared);

    Window w(true);
    QTableWidget* grid = w.main->Grid();
    QCOMPARE(grid->objectName(), u"AdvStringGrid"_s);
    grid->setRowCount(4);
    grid->setColumnCount(4);
    w.main->SetFixedCells(1, 2);
    const QColor moneyGreen(192, 220, 192);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) Cell(grid, r, c)->setBackground(moneyGreen);
    w.main->SetCellsMarked(true);
    w.main->SetSaveEnabled(true);
    w.main->SetUndoEnabled(true);
    w.main->SetCommandHandler(command, [] {});
    ScopedRecordingMessenger messages;

    QVERIFY(w.main->RunCommand(command));

    QCOMPARE(w.main->CellsMarked(), !cleared);
    QCOMPARE(grid->item(3, 3)->background().color() == moneyGreen, !cleared);
    QCOMPARE(grid->item(1, 2)->background().color() == moneyGreen, !cleared);
    // Fixed rows and columns are never repainted.
    QCOMPARE(grid->item(0, 3)->background().color(), moneyGreen);
    QCOMPARE(grid->item(2, 1)->background().color(), moneyGreen);
}

void MainFormTest::panelsFollowStoredSwitches_data() {
    QTest::addColumn<int>("teacherPanel");
    QTest::addColumn<int>("manualPanel");
    QTest::addColumn<bool>("panel1");
    QTest::newRow("both shown") << 1 << 1 << true;
    QTest::newRow("only the manual-scheduling window") << 0 << 1 << true;
    QTest::newRow("only the teacher panel") << 1 << 0 << true;
    QTest::newRow("both hidden: grid takes the whole width") << 0 << 0 << false;
}

void MainFormTest::panelsFollowStoredSwitches() {
    QFETCH(int, teacherPanel);
    QFETCH(int, manualPanel);
    QFETCH(bool, panel1);

    Window w(true);
    w.data.SetSwitch(u"显示教师课表"_s, teacherPanel);
    w.data.SetSwitch(u"显示手动排课"_s, manualPanel);
    w.data.SetSwitch(u"显示场地名称"_s, 1);
    w.data.Run(u"DELETE FROM SYSPKSet WHERE SETNAME = '显示教师姓名'"_s);  // a missing row keeps its mark
    w.main->Action(u"STeacherItem"_s)->setChecked(true);
    w.main->show();
    QVERIFY(w.main->LoadProject(w.school.kbid));
    QVERIFY(w.main->SelectTreeNode(2, u"高一"_s, u"班级课表"_s));

    QCOMPARE(w.main->TeacherPanelShown(), bool(teacherPanel));
    QCOMPARE(w.main->ManualPanelShown(), bool(manualPanel));
    QCOMPARE(w.main->findChild<QWidget*>(u"Panel1"_s)->isVisible(), panel1);
    QCOMPARE(w.main->Action(u"PSTeacherKBItem"_s)->isChecked(), bool(teacherPanel));
    QCOMPARE(w.main->Action(u"PManualPKItem"_s)->isChecked(), bool(manualPanel));
    const DisplayOptions shown = w.main->Display();
    QVERIFY(shown.showVenueName);
    QVERIFY(shown.showTeacherName);
    QVERIFY(shown.showSubjectName);
    QVERIFY(!shown.showClassName);
}

void MainFormTest::statusBar() {
    Window w(true);
    w.main->SetSignedIn(1, u"Admin"_s, u"系统管理员"_s);
    auto panel = [&](int i) { return w.main->findChild<QLabel*>(u"StatusPanel%1"_s.arg(i))->text(); };
    QCOMPARE(panel(1), u"登录帐号：Admin"_s);
    QCOMPARE(panel(2), u"帐号类型：系统管理员"_s);
    QCOMPARE(panel(3), u"提示：请双击课表查看可与其调课的位置，拖动鼠标可实现快速调课。"_s);

    // Hints of controls and menu items appear in panel 0.
    QStatusTipEvent tip(w.main->Grid()->statusTip());
    QApplication::sendEvent(w.main->Grid(), &tip);
    QCOMPARE(panel(0), u"按'D'键或'Del'键可删除课程"_s);
    w.main->Action(u"ClassPlanItem"_s)->showStatusText(w.main->menuBar());
    QCOMPARE(panel(0), u"教学计划"_s);
}

void MainFormTest::shellCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialogTitle");  // empty: no dialog expected
    QTest::newRow("about box") << u"AbortItem"_s << u"关于系统"_s;
    QTest::newRow("password change") << u"PasswordItem"_s << u"密码修改"_s;
    QTest::newRow("help opens the guide, no dialog") << u"HelpTopicItem"_s << QString();
}

void MainFormTest::shellCommands() {
    QFETCH(QString, command);
    QFETCH(QString, dialogTitle);

    Window w(false);
    InstallFeatureCommands(*w.main);  // the program's own wiring
    w.main->show();
    QStringList titles;
    // Close whatever modal dialog the command opens, noting its caption.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            titles << modal->windowTitle();
            modal->close();
        }
    });
    closer.start(20);
    QList<QUrl> opened;
    SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    ScopedRecordingMessenger messages;

    QVERIFY(w.main->RunCommand(command));
    SetUrlOpener({});

    QCOMPARE(titles, dialogTitle.isEmpty() ? QStringList() : QStringList{dialogTitle});
    QCOMPARE(opened.size(), command == u"HelpTopicItem"_s ? 1 : 0);
    QVERIFY(messages.recorder.records.isEmpty());
}

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
