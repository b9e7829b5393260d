// The project commands in the main window: a scheduled sample school through format change,
// rename, save-as, delete and new, each driven through its dialog.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "forms/projects/project_commands.h"
#include "services/projects/sample_school.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/sql.h"
#include "store/working_set_store.h"
#include "forms/workspace/workspace.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

class ProjectCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formatChangeRenumbersTheLoadedTimetable();
    void renameSaveAsDeleteAndNewThroughTheMenu();

private:
    // Runs `command`; `fill` acts on the dialog it opens (found as the active modal widget).
    void RunWithDialog(const QString& command, const std::function<void(QWidget*)>& fill) {
        // `seen` becomes true only if the timer below fires while `RunCommand` is still running.
        // If the command returns without opening a modal dialog, no event loop has run yet, so
        // `seen` stays false and the check after `RunCommand` fails.
        bool seen = false;
        // The zero-delay timer can only fire from a running event loop. That loop is the modal
        // dialog's own, entered inside `RunCommand`, so at that moment `activeModalWidget()` is
        // the dialog the command opened.
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            // A failed `QVERIFY` here leaves only the lambda; QtTest still records the failure,
            // and `seen` stays false.
            QVERIFY(dialog);
            seen = true;
            fill(dialog);
        });
        QVERIFY(m_form->RunCommand(command));
        QVERIFY(seen);
    }
    // The OK button is found by its object name. `click()` emits `clicked` at once, so the
    // dialog's accept path has run before this returns.
    static void ClickOk(QWidget* dialog) {
        auto* ok = dialog->findChild<QPushButton*>(u"OKBtn"_s);
        QVERIFY(ok);
        ok->click();
    }
    // Screenshots are taken only when the environment variable names a folder. The window is given
    // a fixed size and a class node is selected, so the picture shows that class's timetable.
    void Shot(const QString& name) {
        const QString dir = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        m_form->resize(1200, 760);
        m_form->show();
        m_form->SelectTreeNode(3, u"高一(1)班"_s, u"高一"_s, QString::fromUtf16(app::kClassBranchText));
        QCoreApplication::processEvents();
        // Events are processed before `grab()` so that the resize, show and tree selection are
        // painted.
        m_form->grab().save(dir + u'/' + name + u".png"_s);
    }

    QTemporaryDir* m_dir = nullptr;
    store::Database* m_db = nullptr;
    app::TMainForm* m_form = nullptr;
    app::ScopedRecordingMessenger* m_messages = nullptr;
    // Key of the sample project that `init` creates, schedules and loads into the form.
    int m_kbid = 0;
};

// Each test gets a new temporary folder and database, so changes made by one test are never seen
// by the next.
void ProjectCommandsTest::init() {
    m_dir = new QTemporaryDir;
    m_db = new store::Database;
    QCOMPARE(m_db->Open(m_dir->filePath(u"CourseTable.db"_s)), QString());
    // The recording messenger collects message boxes instead of showing them. Tests read
    // `recorder.records` and queue answers in `recorder.answers`.
    m_messages = new app::ScopedRecordingMessenger;
    QString error;
    const auto school = projects::CreateSampleSchool(
        m_db->Connection(), {projects::SampleSize::Small, 3, u"示例"_s, false}, &error);
    QVERIFY2(school, qPrintable(error));
    m_kbid = school->kbid;
    // Schedule it: the generator's own timetable, saved as the program saves one.
    WorkingSet ws;
    QCOMPARE(store::LoadWorkingSet(m_db->Connection(), m_kbid, ws), QString());
    for (const projects::SampleLesson& l : school->solution) {
        LessonEntry e;
        e.subject = ws.SubjectRowOfKey(l.subjectId);
        e.teacher = ws.TeacherRowOfKey(l.teacherId);
        e.venue = ws.VenueRowOfKey(l.venueId);
        e.weekValidity = l.weekValidity;
        e.blockLength = l.blockLength;
        e.blockPos = l.blockPos;
        ws.grid.Append(l.day, l.period, ws.ClassRowOfKey(l.classId), e);
    }
    // Setting executed equal to planned marks every planned lesson as placed. This gives the
    // format test real executed counts, evening ones included, to check after renumbering.
    for (PlanRow& row : ws.plan) row.executed = row.planned;
    QCOMPARE(store::SaveWorkingSet(m_db->Connection(), ws), QString());

    // The form keeps a reference to `*m_db`, which is why `cleanup` deletes the form before the
    // database.
    m_form = new app::TMainForm(*m_db);
    // Registering the project commands is what lets `RunCommand` find names such as `KBFormatItem`
    // and `DelKBItem`.
    projects::InstallProjectCommands(*m_form);
    // The timetable views, for the screenshots only.
    if (!qEnvironmentVariable("KELVORA_SCREENSHOT_DIR").isEmpty()) workspace::InstallWorkspace(*m_form);
    QVERIFY(m_form->LoadProject(m_kbid));
}

// Deletion runs in reverse order of creation: the form uses the database, and the database file
// lives in the temporary folder.
void ProjectCommandsTest::cleanup() {
    delete m_form;
    delete m_messages;
    delete m_db;
    delete m_dir;
}

void ProjectCommandsTest::formatChangeRenumbersTheLoadedTimetable() {
    // The grid and the executed counts are copied before the change, so the loaded timetable can
    // be compared cell by cell afterwards.
    const KBGrid before = m_form->Ws().grid;
    const auto executed = [this] {
        std::vector<SegmentCounts> out;
        for (const PlanRow& r : m_form->Ws().plan) out.push_back(r.executed);
        return out;
    }();
    // At least one plan row must have evening lessons. Otherwise the check that executed counts
    // survive renumbering would prove nothing about the periods that move.
    QVERIFY(std::any_of(executed.begin(), executed.end(),
                        [](const SegmentCounts& c) { return c[kSegEvening] > 0; }));
    Shot(u"main_before_format"_s);
    RunWithDialog(u"KBFormatItem"_s, [](QWidget* dialog) {
        dialog->findChild<QComboBox*>(u"ZAOSHANG"_s)->setCurrentIndex(2);  // early self-study 1 -> 2
        ClickOk(dialog);
    });
    // An empty record means the format change raised no warning or question.
    QVERIFY(m_messages->recorder.records.isEmpty());
    const WorkingSet& ws = m_form->Ws();
    QCOMPARE(ws.format.early, 2);
    // With one more early period, every later period number shifts by one. For example, old period
    // 5 is now period 6.
    QCOMPARE(ws.format.PeriodCount(), before.Periods() + 1);
    for (int c = 1; c <= before.Classes(); ++c)
        for (int d = 2; d <= before.Days() + 1; ++d) {
            QCOMPARE(ws.grid.Cell(d, 1, c), before.Cell(d, 1, c));  // the first early period stays
            QVERIFY(ws.grid.Cell(d, 2, c).empty());                 // the new early period is empty
            for (int p = 2; p <= before.Periods(); ++p)
                QCOMPARE(ws.grid.Cell(d, p + 1, c), before.Cell(d, p, c));
        }
    // Moving lessons to new period numbers must leave each plan row's executed counts exactly as
    // they were.
    for (size_t i = 0; i < ws.plan.size(); ++i) QCOMPARE(ws.plan[i].executed, executed[i]);
    Shot(u"main_after_format"_s);
}

void ProjectCommandsTest::renameSaveAsDeleteAndNewThroughTheMenu() {
    RunWithDialog(u"ReNameKBItem"_s, [](QWidget* dialog) {
        // The padded name must come back trimmed, both in the window title and in the stored
        // project.
        dialog->findChild<QLineEdit*>(u"KBMC"_s)->setText(u"  高一课表 "_s);
        ClickOk(dialog);
    });
    QVERIFY(m_form->windowTitle().endsWith(u"-[高一课表]"_s));
    QCOMPARE(store::FindProject(m_db->Connection(), m_kbid)->name, u"高一课表"_s);

    RunWithDialog(u"SaveAsItem"_s, [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>(u"KBMC"_s)->setText(u"高一课表（副本）"_s);
        ClickOk(dialog);
    });
    // After save-as the form has the copy loaded, so the current key must be a new one.
    const int copy = m_form->CurrentKbid();
    QVERIFY(copy != m_kbid);
    QCOMPARE(QString::fromStdString(m_form->Ws().kbmc), u"高一课表（副本）"_s);
    QCOMPARE(m_db->Connection().isOpen(), true);
    // The copy must hold exactly as many lesson rows in `ClassKB` as the source.
    QCOMPARE(store::QueryInt(m_db->Connection(), u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ?"_s, {copy}),
             store::QueryInt(m_db->Connection(), u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ?"_s, {m_kbid}));

    // The queued Yes answers the delete confirmation. Without it the recorder answers with the
    // default button, which the forms test shows is No.
    m_messages->recorder.answers << QMessageBox::Yes;
    QVERIFY(m_form->RunCommand(u"DelKBItem"_s));
    QCOMPARE(m_form->CurrentKbid(), m_kbid);  // the copy was the last one: the one before opens
    QVERIFY(!store::FindProject(m_db->Connection(), copy));

    RunWithDialog(u"NewKBItem"_s, [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>(u"KBMC"_s)->setText(u"空课表"_s);
        ClickOk(dialog);
    });
    QCOMPARE(QString::fromStdString(m_form->Ws().kbmc), u"空课表"_s);
    // A new project starts with no classes, and it is the only one with `OpenFlag = 1`.
    QVERIFY(m_form->Ws().classes.empty());
    QCOMPARE(store::QueryInt(m_db->Connection(), u"SELECT COUNT(*) FROM KBSet WHERE OpenFlag = 1"_s), 1);
}

QTEST_MAIN(ProjectCommandsTest)
#include "project_commands_qtest.moc"
