// The scheduling windows over a main window with the small sample school: settings storage, the
// automatic run on its worker thread, batch scheduling with its undo record, clearing.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "engine/audit/audit.h"
#include "services/projects/sample_school.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/sql.h"
#include "forms/scheduling/auto_pk_form.h"
#include "forms/scheduling/batch_pk_form.h"
#include "forms/scheduling/del_pk_form.h"
#include "forms/scheduling/pk_set_form.h"
#include "forms/workspace/workspace.h"

using namespace kelvora;
using namespace kelvora::autopk;
using namespace Qt::StringLiterals;

namespace {

// One main window over a fresh small sample school in its own temporary database; any failed step
// ends the whole test run through qFatal. Members are destroyed in reverse order, so the window
// goes before the database and the database before its directory.
struct Window {
    QTemporaryDir dir;
    store::Database db;
    std::unique_ptr<app::TMainForm> main;
    int kbid = 0;

    Window() {
        if (!dir.isValid() || !db.Open(dir.filePath(u"k.db"_s)).isEmpty()) qFatal("no database");
        const auto school =
            projects::CreateSampleSchool(db.Connection(), {projects::SampleSize::Small, 1, {}, false});
        if (!school) qFatal("no sample school");
        kbid = school->kbid;
        main = std::make_unique<app::TMainForm>(db);
        // The workspace is installed before the project loads; the batch test later reaches it
        // through Workspace::Of to read its undo stack.
        workspace::InstallWorkspace(*main);
        if (!main->LoadProject(kbid)) qFatal("cannot load");
    }
    WorkingSet& Ws() { return main->Ws(); }
};

// Counts entries, not filled cells: a cell holding two shared lessons adds two. Days run from 2 to
// LastDay, matching the other grid loops in these tests.
int Lessons(const WorkingSet& ws) {
    int n = 0;
    for (int c = 1; c <= ws.grid.Classes(); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                n += static_cast<int>(ws.grid.Cell(d, p, c).size());
    return n;
}

}  // namespace

class SchedulingDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void settingsAreStoredAndShownAgain();
    void settingsCancelChangesNothing();
    void autoRunPlacesEveryLessonOnAWorkerThread();
    void autoRunRefusesWithoutClasses();
    void incompleteRunListsWhyAndKeepsOrRestores_data();
    void incompleteRunListsWhyAndKeepsOrRestores();
    void batchPlacesAGradeAndPushesOneUndoRecord();
    void batchNamesTheEmptyChoice();
    void clearingEmptiesTheChosenClasses();
};

// With the six settings deleted, all six boxes open at index 0. OK writes every box, which is why
// the untouched 跨年级课程 now reads 0 instead of nothing. The second window is built over reset
// default settings yet still shows box 5 at 1, so it takes its values from the database.
void SchedulingDialogsTest::settingsAreStoredAndShownAgain() {
    Window w;
    store::Exec(
        w.db.Connection(),
        u"DELETE FROM SYSPKSet WHERE SETNAME IN ('课程分布','课程进度','教师周课时','教师日课时','跨年级课程','不同学科课')"_s);
    {
        TPKSetForm dialog(w.db.Connection(), w.main->Settings());
        dialog.FormShow();
        for (int i = 0; i < 6; ++i) QCOMPARE(dialog.Box(i)->currentIndex(), 0);
        dialog.Box(5)->setCurrentIndex(1);  // 不同学科课: 一定不同一天
        dialog.OKBtnClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(w.main->Settings().teacherCrossSubject, 1);
    QCOMPARE(store::ReadSetting(w.db.Connection(), u"不同学科课"_s), std::optional<int>(1));
    QCOMPARE(store::ReadSetting(w.db.Connection(), u"跨年级课程"_s), std::optional<int>(0));
    w.main->Settings() = ScheduleSettings{};
    TPKSetForm again(w.db.Connection(), w.main->Settings());
    again.FormShow();
    QCOMPARE(again.Box(5)->currentIndex(), 1);
    QCOMPARE(again.Box(4)->currentIndex(), 0);
}

// Rejecting after a change leaves both the in-memory value and the stored one unchanged; a missing
// stored row counts as 0.
void SchedulingDialogsTest::settingsCancelChangesNothing() {
    Window w;
    TPKSetForm dialog(w.db.Connection(), w.main->Settings());
    dialog.FormShow();
    dialog.Box(0)->setCurrentIndex(1);
    dialog.reject();
    QCOMPARE(w.main->Settings().subjectSpread, 0);
    QCOMPARE(store::ReadSetting(w.db.Connection(), u"课程分布"_s).value_or(0), 0);
}

// The recorder answers Yes to the confirmation. The second OK, given while the run is still going,
// only adds the wait message, which is why that message is the second text. The run must end
// within 60 seconds with the success text last. Undo was enabled beforehand, yet the undo action
// is off after the run. The lesson count must equal the plan's total over all three segments.
void SchedulingDialogsTest::autoRunPlacesEveryLessonOnAWorkerThread() {
    Window w;
    app::ScopedRecordingMessenger messages;
    messages.recorder.answers = {QMessageBox::Yes};
    w.main->SetUndoEnabled(true);
    TAutoPKForm dialog(*w.main);
    dialog.FormShow();
    QCOMPARE(dialog.CandidateList()->count(), static_cast<int>(w.Ws().classes.size()));
    QVERIFY(dialog.RangeButton(ScheduleRange::All)->isChecked());
    dialog.SelAllBtnClick();
    dialog.SelAllBtnClick();  // nothing twice
    QCOMPARE(dialog.SelectedList()->count(), dialog.CandidateList()->count());
    dialog.SetSeed(1);
    QSignalSpy finished(&dialog, &TAutoPKForm::runFinished);
    dialog.OKBtnClick();
    QVERIFY(dialog.Running());
    dialog.OKBtnClick();  // a second OK while the run goes on
    QVERIFY(finished.wait(60000));
    const QStringList texts = messages.recorder.Texts();
    QCOMPARE(texts.at(0), u"自动排课不会改变手动排课的位置，确定自动排课吗？"_s);
    QCOMPARE(texts.at(1), u"正在排课，请等待！"_s);
    // "质量优先" (the choice when none is stored) adds the quality totals on a second line.
    QVERIFY2(texts.last().startsWith(u"恭喜您，自动排课成功！\n课表质量总分"_s), qPrintable(texts.last()));
    QCOMPARE(dialog.StateLabel()->text(), u"自动排课成功"_s);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(w.main->SaveEnabled());
    QVERIFY(!w.main->Action(u"UndoPKItem"_s)->isEnabled());
    const auto findings = AuditTimetable(w.Ws());
    QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().Describe().c_str());
    int planned = 0;
    for (const PlanRow& r : w.Ws().plan) planned += r.planned[0] + r.planned[1] + r.planned[2];
    QCOMPARE(Lessons(w.Ws()), planned);
}

// OK with no class chosen only warns. Double-clicking then moves the first candidate into the
// chosen list. Answering No to the confirmation leaves the grid with no lessons.
void SchedulingDialogsTest::autoRunRefusesWithoutClasses() {
    Window w;
    app::ScopedRecordingMessenger messages;
    TAutoPKForm dialog(*w.main);
    dialog.FormShow();
    dialog.OKBtnClick();
    QCOMPARE(messages.recorder.Texts(), QStringList{u"请选择排课班级后再进行此操作！"_s});
    QVERIFY(!dialog.Running());
    // Answering No to the confirmation starts nothing.
    dialog.CandidateList()->item(0)->setSelected(true);
    dialog.ListBoxBXDblClick();
    messages.recorder.answers = {QMessageBox::No};
    dialog.OKBtnClick();
    QVERIFY(!dialog.Running());
    QCOMPARE(Lessons(w.Ws()), 0);
}

// Three ways to answer an incomplete run: the keep button, the restore button, or closing the
// window.
void SchedulingDialogsTest::incompleteRunListsWhyAndKeepsOrRestores_data() {
    QTest::addColumn<QString>("choice");
    QTest::newRow("keep_partial") << u"KeepBtn"_s;
    QTest::newRow("restore_previous") << u"RestoreBtn"_s;
    QTest::newRow("close_restores") << u"close"_s;
}

// The first class's first plan row asks for more main lessons than the class can hold.
void SchedulingDialogsTest::incompleteRunListsWhyAndKeepsOrRestores() {
    QFETCH(QString, choice);
    Window w;
    // Raised only in memory, so the run cannot finish. The class of this row must then be named by
    // the first unplaced entry.
    w.Ws().plan.front().planned[kSegMain] += 40;
    const int klass = w.Ws().plan.front().klass;
    app::ScopedRecordingMessenger messages;
    messages.recorder.answers = {QMessageBox::Yes};
    TAutoPKForm dialog(*w.main);
    // With KELVORA_SHOT set, the window is shown for real and its picture is saved to the path
    // that variable holds.
    if (qEnvironmentVariableIsSet("KELVORA_SHOT"))
        dialog.show();  // to look at the window afterwards
    else
        dialog.FormShow();
    dialog.SelAllBtnClick();
    dialog.SetSeed(2);
    QSignalSpy finished(&dialog, &TAutoPKForm::runFinished);
    dialog.OKBtnClick();
    QVERIFY(finished.wait(60000));
    // After the run the window waits for the choice instead of closing, and the search has applied
    // nothing to the grid yet.
    QVERIFY(dialog.Choosing());
    QCOMPARE(dialog.result(), 0);  // still open
    auto* list = dialog.findChild<QListWidget*>(u"UnplacedList"_s);
    QVERIFY(list && list->isVisibleTo(&dialog));
    // The cause, found before the search, above the list; the list holds the unplaced lessons.
    auto* cause = dialog.findChild<QLabel*>(u"CauseLabel"_s);
    QVERIFY(cause && cause->isVisibleTo(&dialog));
    QVERIFY2(cause->text().startsWith(u"无法排下："_s), qPrintable(cause->text()));
    QVERIFY(list->count() >= 1);
    QVERIFY2(list->item(0)->text().contains(QString::fromStdString(w.Ws().Class(klass).name)),
             qPrintable(list->item(0)->text()));
    // The window fits a 1366x768 screen; the list scrolls inside it, the choice stays in view.
    QVERIFY2(dialog.minimumSizeHint().height() <= 660,
             qPrintable(QString::number(dialog.minimumSizeHint().height())));
    QVERIFY2(dialog.minimumSizeHint().width() <= 1300,
             qPrintable(QString::number(dialog.minimumSizeHint().width())));
    QVERIFY(dialog.height() <= dialog.screen()->availableGeometry().height());
    QVERIFY(dialog.findChild<QPushButton*>(u"KeepBtn"_s)->isVisibleTo(&dialog));
    QVERIFY(dialog.findChild<QPushButton*>(u"RestoreBtn"_s)->isVisibleTo(&dialog));
    QVERIFY(messages.recorder.Texts().contains(u"对不起，自动排课失败！"_s));
    QCOMPARE(Lessons(w.Ws()), 0);  // nothing applied before the choice
    if (qEnvironmentVariableIsSet("KELVORA_SHOT")) dialog.grab().save(qEnvironmentVariable("KELVORA_SHOT"));

    // Closing acts as the restore choice: every way ends Accepted. Only the keep button leaves
    // lessons, which must then pass the audit and enable saving.
    if (choice == u"close"_s)
        dialog.reject();
    else
        dialog.findChild<QPushButton*>(choice)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    if (choice == u"KeepBtn"_s) {
        QVERIFY(Lessons(w.Ws()) > 0);
        QVERIFY(w.main->SaveEnabled());
        const auto findings = AuditTimetable(w.Ws());
        QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().Describe().c_str());
    } else {
        QCOMPARE(Lessons(w.Ws()), 0);
    }
}

// Picks the first grade, its first subject, the first of the five days, and the first period of
// the morning-and-afternoon range. That period is grid period early + 1 on day 2, and every lesson
// placed there must be a hand lesson.
void SchedulingDialogsTest::batchPlacesAGradeAndPushesOneUndoRecord() {
    Window w;
    app::ScopedRecordingMessenger messages;
    TBatchPKForm dialog(*w.main);
    dialog.FormShow();
    QCOMPARE(dialog.WeekBox()->count(), 5);
    dialog.GradeBox()->setCurrentIndex(0);
    dialog.GradeMCClick();
    QVERIFY(dialog.SubjectBox()->count() > 0);
    dialog.SubjectBox()->setCurrentIndex(0);
    dialog.WeekBox()->setCurrentIndex(0);
    dialog.RangeBox()->setCurrentIndex(1);  // 上下午
    dialog.RangeClick();
    QCOMPARE(dialog.PeriodBox()->count(), w.Ws().format.morning + w.Ws().format.afternoon);
    dialog.PeriodBox()->setCurrentIndex(0);
    dialog.OKBtnClick();
    const int placed = Lessons(w.Ws());
    QVERIFY(placed > 0);
    // Each class either gets one lesson or one recorded message, so the two add up to the class
    // count. One undo record covers the whole batch, and undoing it leaves no lessons.
    QCOMPARE(placed + messages.recorder.records.size(), qsizetype(w.Ws().classes.size()));
    for (int c = 1; c <= w.Ws().grid.Classes(); ++c)
        for (const LessonEntry& e : w.Ws().grid.Cell(2, w.Ws().format.early + 1, c)) QCOMPARE(e.manual, 1);
    workspace::Workspace* space = workspace::Workspace::Of(*w.main);
    QVERIFY(space);
    QCOMPARE(space->Undo().Size(), std::size_t(1));
    QVERIFY(w.main->SaveEnabled());
    QVERIFY(space->Undo().Undo(w.Ws()));
    QCOMPARE(Lessons(w.Ws()), 0);
}

// Each OK refuses with one message. The first names the missing grade; the second, after a grade
// is chosen, names the missing subject.
void SchedulingDialogsTest::batchNamesTheEmptyChoice() {
    Window w;
    app::ScopedRecordingMessenger messages;
    TBatchPKForm dialog(*w.main);
    dialog.FormShow();
    dialog.OKBtnClick();
    dialog.GradeBox()->setCurrentIndex(0);
    dialog.GradeMCClick();
    dialog.OKBtnClick();
    QCOMPARE(messages.recorder.Texts(),
             (QStringList{u"'年级名称'不能为空，请重新选择！"_s, u"'课程名称'不能为空，请重新选择！"_s}));
}

// Fills the timetable with the engine directly for every class, without the dialog. Then only the
// main segment of the chosen class is cleared.
void SchedulingDialogsTest::clearingEmptiesTheChosenClasses() {
    Window w;
    {
        AutoScheduleOptions o;
        for (int c = 1; c <= static_cast<int>(w.Ws().classes.size()); ++c) o.classes.push_back(c);
        o.seed = 1;
        QVERIFY(RunAutoSchedule(w.Ws(), o).success);
    }
    app::ScopedRecordingMessenger messages;
    messages.recorder.answers = {QMessageBox::Yes};
    TDelPKForm dialog(*w.main);
    dialog.FormShow();
    QCOMPARE(dialog.StateLabel()->text(), u"清除进度"_s);
    dialog.CandidateList()->item(0)->setSelected(true);
    dialog.ListBoxBXDblClick();
    dialog.RangeButton(ScheduleRange::Main)->setChecked(true);
    dialog.OKBtnClick();
    QCOMPARE(messages.recorder.Texts(), QStringList{u"一定要清除排课吗？"_s});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const WorkingSet& ws = w.Ws();
    // The chosen list holds names, so the class row is looked up by the first one.
    const int first = ws.ClassRowOfName(dialog.SelectedNames().first().toStdString());
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
            const bool cleared = ws.format.SegmentOf(p) == kSegMain;
            if (cleared) QVERIFY(ws.grid.IsEmpty(d, p, first));
        }
    // The class's main executed counters must drop to zero and the audit must stay clean, so grid
    // and counters agree.
    for (const PlanRow& r : ws.plan)
        if (r.klass == first) QCOMPARE(r.executed[kSegMain], 0);
    QVERIFY(AuditTimetable(ws).empty());
    QVERIFY(w.main->SaveEnabled());
}

QTEST_MAIN(SchedulingDialogsTest)
#include "dialogs_test.moc"
