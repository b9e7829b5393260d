// The term fields of "课表属性" and the two export windows, offscreen over a main window with the
// small sample school (scheduled).
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "app/composition_root.h"
#include "forms/export/export_forms.h"
#include "forms/export/term_box.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/projects/sample_school.h"
#include "services/term/term.h"
#include "store/database.h"

using namespace kelvora;
using namespace kelvora::exports;
using namespace Qt::StringLiterals;

namespace {

// Members are built in the order they are declared and destroyed in reverse. The temporary folder
// exists before the database opens in it, and the main window is destroyed before the database it
// was built over.
struct Window {
    QTemporaryDir dir;
    store::Database db;
    std::unique_ptr<app::TMainForm> main;
    int kbid = 0;

    Window() {
        // Open reports an error as text; an empty string means the database opened.
        if (!dir.isValid() || !db.Open(dir.filePath(u"k.db"_s)).isEmpty()) qFatal("no database");
        projects::SampleOptions options;
        options.scheduled = true;
        const auto school = projects::CreateSampleSchool(db.Connection(), options);
        if (!school) qFatal("no sample school");
        kbid = school->kbid;
        main = std::make_unique<app::TMainForm>(db);
        app::InstallFeatureCommands(*main);
        if (!main->LoadProject(kbid)) qFatal("cannot load");
    }
    // Treats the first child of the first child of the root's first item as a grade, and selects
    // that grade's first class by its own, its grade's and the grade's parent's texts. Returns
    // false when there is no such grade or it has no classes.
    bool SelectFirstClass() {
        QTreeWidgetItem* grade = main->Tree()->topLevelItem(0)->child(0)->child(0);
        return grade && grade->childCount() > 0 &&
               main->SelectTreeNode(3, grade->child(0)->text(0), grade->text(0), grade->parent()->text(0));
    }
};

// Saves a picture of the widget when KELVORA_SHOT_DIR names a folder (to look at the windows).
void Shot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("KELVORA_SHOT_DIR");
    if (dir.isEmpty()) return;
    // The widget is shown and events are processed so it is painted before grab.
    w.show();
    QApplication::processEvents();
    w.grab().save(QDir(dir).filePath(name + u".png"_s));
    w.hide();
}

// Runs `command` and returns the objectName of the modal window it opens (closed at once).
QString ModalOf(app::TMainForm& main, const QString& command) {
    QString name;
    // RunCommand blocks inside the modal dialog's own event loop, so this zero-delay timer must be
    // queued before the call; it fires inside that loop, records the dialog's name and closes it.
    // When no modal window is open, the name stays empty.
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            name = w->objectName();
            // Adds the term box's object name when the dialog holds one, so a test can tell the
            // 课表属性 window carries the term fields.
            if (auto* box = w->findChild<TTermBox*>()) name += u"+"_s + box->objectName();
            Shot(*w, name);
            w->close();
        }
    });
    main.RunCommand(command);
    return name;
}

}  // namespace

class ExportFormsTest : public QObject {
    Q_OBJECT

private slots:
    // Each test records messages and scripted answers in m_messages. Cleanup removes the messenger
    // and resets both file choosers, so one test's fakes never reach the next.
    void init() { app::Messenger::Install(&m_messages); }
    void cleanup() {
        app::Messenger::Install(nullptr);
        m_messages.records.clear();
        m_messages.answers.clear();
        SetIcsFileChooser({});
        SetFolderChooser({});
    }

    void commandsOpenTheirWindows() {
        Window w;
        QVERIFY(w.SelectFirstClass());
        QCOMPARE(ModalOf(*w.main, u"KBIcsItem"_s), u"TKBIcsExportForm"_s);
        QCOMPARE(ModalOf(*w.main, u"KBHtmlItem"_s), u"TKBHtmlExportForm"_s);
        QCOMPARE(ModalOf(*w.main, u"KBAttrItem"_s), u"TKBAttrForm+TermBox"_s);
        QVERIFY(w.main->Action(u"PKBIcsItem"_s));
        QVERIFY(w.main->Action(u"PKBHtmlItem"_s));
    }

    void termBoxSavesAndShowsTheStoredTerm() {
        Window w;
        {
            QDialog dialog;
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(new QPushButton(u"关闭"_s));
            TTermBox* box = AttachTermBox(dialog, w.db.Connection(), w.kbid);
            // Until a term is saved, the summary starts with 尚未保存.
            QVERIFY(box->Summary()->text().startsWith(u"尚未保存"_s));
            box->StartEdit()->setDate(QDate(2025, 9, 3));
            box->WeeksEdit()->setValue(18);
            // 2026-01-04 is not 18 × 7 days after the start. It is the Sunday 18 weeks on from
            // Monday 2025-09-01, the week in which Wednesday 2025-09-03 falls.
            QVERIFY(box->Summary()->text().contains(u"2026-01-04"_s));
            QVERIFY(box->SaveTermBtnClick());
            QCOMPARE(m_messages.LastText(), u"学期设置已保存！"_s);
            QVERIFY(!box->Summary()->text().startsWith(u"尚未保存"_s));
            // The box sits above the dialog's buttons.
            QCOMPARE(layout->indexOf(box), 0);
        }
        QCOMPARE(term::LoadTerm(w.db.Connection(), w.kbid), (term::Term{QDate(2025, 9, 3), 18}));
        QDialog again;
        new QVBoxLayout(&again);
        TTermBox* box = AttachTermBox(again, w.db.Connection(), w.kbid);
        QCOMPARE(box->StartEdit()->date(), QDate(2025, 9, 3));
        QCOMPARE(box->WeeksEdit()->value(), 18);

        // Holidays and make-up days, one a line: a bad line is refused and nothing changes; good
        // lines are stored and shown again, ranges joined.
        box->DaysEdit()->setPlainText(u"2025-10-01..2025-10-03\n国庆"_s);
        // The line 国庆 is no date, so nothing is saved and the message names that line.
        QVERIFY(!box->SaveTermBtnClick());
        QVERIFY(m_messages.LastText().contains(u"国庆"_s));
        QVERIFY(term::LoadTerm(w.db.Connection(), w.kbid)->days.empty());
        // The blank line is skipped. The range's three days, 10-04 and the make-up day give 5
        // stored days; reloading sorts them by date and joins 10-01..10-04 into one range.
        box->DaysEdit()->setPlainText(u"2025-10-01..2025-10-03\n\n2025-10-04\n2025-09-28=1\n"_s);
        QVERIFY(box->SaveTermBtnClick());
        const auto saved = term::LoadTerm(w.db.Connection(), w.kbid);
        QCOMPARE(saved->days.size(), size_t(5));
        QCOMPARE(saved->TaughtAs(QDate(2025, 9, 28)), 1);
        QDialog third;
        new QVBoxLayout(&third);
        QCOMPARE(AttachTermBox(third, w.db.Connection(), w.kbid)->DaysEdit()->toPlainText(),
                 u"2025-09-28=1\n2025-10-01..2025-10-04"_s);
    }

    void calendarWindowNeedsATermThenWritesTheCurrentTimetable() {
        Window w;
        QVERIFY(w.SelectFirstClass());
        const app::TreeNodeRef node = w.main->SelectedNode();
        QTemporaryDir out;
        QString asked;
        // Records the proposed file name and answers with a path that has no extension, so the
        // check below shows that the form adds .ics.
        SetIcsFileChooser([&](QWidget*, const QString&, const QString& proposed) {
            asked = proposed;
            return out.filePath(u"mine"_s);  // the extension is added
        });
        {
            TKBIcsExportForm dialog(w.db.Connection(), w.main->Ws(), node);
            QVERIFY(dialog.CurrentRadioButton()->isEnabled());
            QVERIFY(dialog.CurrentRadioButton()->isChecked());
            QCOMPARE(dialog.TermLabel()->text(), term::NoTermMessage());
            // Without a term the form refuses before asking for a file, so asked stays empty.
            QVERIFY(!dialog.OkBtnClick());
            QCOMPARE(m_messages.LastText(), term::NoTermMessage());
            QVERIFY(asked.isEmpty());
        }
        // SaveTerm returns an empty string on success.
        QCOMPARE(term::SaveTerm(w.db.Connection(), w.kbid, {QDate(2025, 9, 1), 20}), QString());
        TKBIcsExportForm dialog(w.db.Connection(), w.main->Ws(), node);
        QVERIFY(dialog.TermLabel()->text().contains(u"2026-01-18"_s));
        QVERIFY(dialog.OkBtnClick());
        QVERIFY(asked.endsWith(u"班级-"_s + node.text + u".ics"_s));
        QVERIFY(QFile::exists(out.filePath(u"mine.ics"_s)));
        QVERIFY(m_messages.LastText().startsWith(u"已导出 1 个日历文件"_s));
        QCOMPARE(dialog.ProgressBar1()->value(), dialog.ProgressBar1()->maximum());
    }

    void calendarWindowWritesEveryTeacherIntoAFolder() {
        Window w;
        QCOMPARE(term::SaveTerm(w.db.Connection(), w.kbid, {QDate(2025, 9, 1), 20}), QString());
        QTemporaryDir out;
        SetFolderChooser([&](QWidget*, const QString&, const QString&) { return out.path(); });
        // The root is selected: no current timetable to export.
        TKBIcsExportForm dialog(w.db.Connection(), w.main->Ws(), app::TreeNodeRef{});
        QVERIFY(!dialog.CurrentRadioButton()->isEnabled());
        QVERIFY(dialog.TeacherRadioButton()->isChecked());
        QVERIFY(dialog.OkBtnClick());
        const int teachers = int(w.main->Ws().teachers.size());
        // One file per teacher and none for classes; the progress bar ends at the teacher count.
        QCOMPARE(QDir(out.path()).entryList({u"教师-*.ics"_s}, QDir::Files).size(), teachers);
        QCOMPARE(QDir(out.path()).entryList({u"班级-*.ics"_s}, QDir::Files).size(), 0);
        QCOMPARE(dialog.ProgressBar1()->value(), teachers);
        // A cancelled folder choice writes nothing and says nothing.
        SetFolderChooser([](QWidget*, const QString&, const QString&) { return QString(); });
        m_messages.records.clear();
        dialog.AllRadioButton()->setChecked(true);
        QVERIFY(!dialog.OkBtnClick());
        QVERIFY(m_messages.records.isEmpty());
    }

    void webWindowWritesTheSiteAndOffersToOpenIt() {
        Window w;
        QTemporaryDir out;
        TKBHtmlExportForm dialog(w.main->Ws(), w.main->Display());
        QVERIFY(dialog.FolderEdit()->text().contains(u"课表网页-"_s));
        dialog.FolderEdit()->setText(QDir::toNativeSeparators(out.filePath(u"site"_s)));
        // Answers No to the question about opening the site, so no browser is started; that
        // question is the last message.
        m_messages.answers = {QMessageBox::No};
        QVERIFY(dialog.OkBtnClick());
        QVERIFY(QFile::exists(out.filePath(u"site/index.html"_s)));
        QVERIFY(m_messages.LastText().contains(u"用浏览器打开"_s));
        QCOMPARE(dialog.ProgressBar1()->value(), dialog.ProgressBar1()->maximum());
        // A folder made only of spaces counts as empty and is refused.
        dialog.FolderEdit()->setText(u"  "_s);
        QVERIFY(!dialog.OkBtnClick());
        QCOMPARE(m_messages.LastText(), u"请选择存放网页的文件夹！"_s);
    }

private:
    app::RecordingMessenger m_messages;
};

QTEST_MAIN(ExportFormsTest)
#include "export_forms_test.moc"
