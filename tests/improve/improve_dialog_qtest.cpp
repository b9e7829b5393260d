// The automatic-run window's "速度优先" / "质量优先" choice: kept with the scheduling settings, and
// the quality totals before and after the improvement shown when the run ends.
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/analysis/quality.h"
#include "engine/audit/audit.h"
#include "forms/scheduling/auto_pk_form.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/workspace.h"
#include "services/projects/sample_school.h"
#include "services/scheduling/improve_run.h"
#include "store/database.h"
#include "store/settings.h"

using namespace kelvora;
using namespace kelvora::autopk;
using namespace Qt::StringLiterals;

namespace {

// Each test builds its own Window: a fresh database in a temporary folder, a small sample school
// written into it, and a main form with that school loaded. No test therefore sees a choice stored
// by another test.
struct Window {
    // The members are built in declaration order, so dir exists before db opens a file inside it,
    // and the main form is destroyed before db.
    QTemporaryDir dir;
    store::Database db;
    std::unique_ptr<app::TMainForm> main;

    Window() {
        // Open returns an error text that is empty on success. Any failed setup step calls qFatal,
        // which aborts the whole test binary instead of failing one test.
        if (!dir.isValid() || !db.Open(dir.filePath(u"k.db"_s)).isEmpty()) qFatal("no database");
        const auto school =
            projects::CreateSampleSchool(db.Connection(), {projects::SampleSize::Small, 1, {}, false});
        if (!school) qFatal("no sample school");
        // The form is made only after the database is open and the school exists, which is why it
        // is held by pointer.
        main = std::make_unique<app::TMainForm>(db);
        workspace::InstallWorkspace(*main);
        // LoadProject is given the id of the school just created. The workspace is installed on
        // the form before the load.
        if (!main->LoadProject(school->kbid)) qFatal("cannot load");
    }
};

}  // namespace

class ImproveDialogTest : public QObject {
    Q_OBJECT

private slots:
    void choiceIsKeptWithTheSettings();
    void runShowsTheTotalsOrNot_data();
    void runShowsTheTotalsOrNot();
};

// The first dialog lives in its own scope and is gone before the choice is written. The second
// dialog must then read the stored value when it is built, not keep a default.
void ImproveDialogTest::choiceIsKeptWithTheSettings() {
    Window w;
    {
        TAutoPKForm dialog(*w.main);
        QVERIFY(dialog.QualityFirst());  // improvement on when nothing was chosen yet
        QVERIFY(dialog.findChild<QRadioButton*>(u"QualityRadio"_s)->isChecked());
    }
    // WriteImproveChoice returns an error text, where empty means the value was stored.
    QCOMPARE(WriteImproveChoice(w.db.Connection(), false), QString());
    // Speed first is stored as 0 under the "排课优化" setting.
    QCOMPARE(store::ReadSetting(w.db.Connection(), u"排课优化"_s), std::optional<int>(0));
    TAutoPKForm dialog(*w.main);
    QVERIFY(!dialog.QualityFirst());
    QVERIFY(dialog.findChild<QRadioButton*>(u"SpeedRadio"_s)->isChecked());
}

// Each row runs the whole test once, with one of the two choices.
void ImproveDialogTest::runShowsTheTotalsOrNot_data() {
    QTest::addColumn<bool>("qualityFirst");
    QTest::newRow("quality_first") << true;
    QTest::newRow("speed_first") << false;
}

void ImproveDialogTest::runShowsTheTotalsOrNot() {
    QFETCH(bool, qualityFirst);
    Window w;
    // The recorder keeps every message text shown. Its queued Yes is the answer given when the run
    // asks a question, so no real message box waits.
    app::ScopedRecordingMessenger messages;
    messages.recorder.answers = {QMessageBox::Yes};
    TAutoPKForm dialog(*w.main);
    dialog.FormShow();
    dialog.SelAllBtnClick();
    // A fixed seed makes the run, and so the totals compared below, repeatable.
    dialog.SetSeed(3);
    dialog.SetQualityFirst(qualityFirst);
    // The spy is connected before the click, so a quick runFinished cannot be missed.
    QSignalSpy finished(&dialog, &TAutoPKForm::runFinished);
    // KELVORA_SHOT=FOLDER: pictures of the window before and after the run, to look at.
    const QString shots = qEnvironmentVariable("KELVORA_SHOT");
    if (!shots.isEmpty()) dialog.grab().save(shots + u"/improve_before_%1.png"_s.arg(qualityFirst));
    // The run goes on after the click returns. The mode box is checked as disabled at once, and
    // wait() keeps the event loop turning for up to 60 s until runFinished.
    dialog.OKBtnClick();
    QWidget* mode = dialog.findChild<QWidget*>(u"ModeBox"_s);
    QVERIFY(!mode->isEnabled());  // the choice holds still while the run goes on
    QVERIFY(finished.wait(60000));
    QVERIFY(mode->isEnabled());
    if (!shots.isEmpty()) dialog.grab().save(shots + u"/improve_after_%1.png"_s.arg(qualityFirst));
    // The choice of this run is the one the next window starts with.
    QCOMPARE(ReadImproveChoice(w.db.Connection()), qualityFirst);

    // The success message is the last text shown. Under quality first it also carries the totals
    // before and after.
    const QString last = messages.recorder.Texts().last();
    QVERIFY2(last.startsWith(u"恭喜您，自动排课成功！"_s), qPrintable(last));
    const ImproveOutcome& improved = dialog.LastImprovement();
    // The improvement runs only when quality first was chosen.
    QCOMPARE(improved.ran, qualityFirst);
    if (qualityFirst) {
        // The improvement never raises the weighted total. An equal total is accepted.
        QVERIFY(improved.after.weightedTotal <= improved.before.weightedTotal);
        QVERIFY2(last.contains(u"优化前 %1，优化后 %2"_s.arg(improved.before.weightedTotal)
                                   .arg(improved.after.weightedTotal)),
                 qPrintable(last));
        // What the window applied is the improved timetable.
        QCOMPARE(MeasureQuality(w.main->Ws(), w.main->Settings()).weightedTotal,
                 improved.after.weightedTotal);
    } else {
        // Under speed first the message is the bare success text, with no totals added.
        QCOMPARE(last, u"恭喜您，自动排课成功！"_s);
    }
    // In both modes the timetable left in the window must pass the side-by-side audit with no
    // finding.
    AuditOptions a;
    a.sideBySide = true;
    const auto findings = AuditTimetable(w.main->Ws(), w.main->Settings(), a);
    // front() is called only when there is a finding, since calling it on an empty list is
    // undefined.
    QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().Describe().c_str());
}

QTEST_MAIN(ImproveDialogTest)
#include "improve_dialog_qtest.moc"
