// The window's SQLite locks survive every file dialog of the program. A dialog that opens the
// database file (to sniff its type or icon) and closes it drops all of the process's POSIX locks
// on it; kelvora-cli then takes itself for the only user, deletes the -wal, and the window's later
// writes go into a deleted file. Each dialog is opened on the database's folder and cancelled
// once it has listed and typed the files there; then the locks must still be held, no second
// descriptor of the file may have been open meanwhile, a second process writes, and the window's
// own later write must be visible to that process and survive in a whole file.

#include <sys/stat.h>

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

#include "cli_run.h"
#include "forms/common/dialog_host.h"
#include "forms/common/file_chooser.h"
#include "forms/export/export_forms.h"
#include "forms/print/preview_form.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/load_form.h"
#include "services/term/term.h"
#include "store/database.h"
#include "store/file_identity.h"
#include "store/sql.h"
#include "store/working_set_store.h"

using namespace kelvora;
using namespace Qt::StringLiterals;

namespace {

// Descriptors of this process that name `path` (not its -wal or -shm).
int DescriptorsOf(const QByteArray& path) {
    int n = 0;
    QDir fds(u"/proc/self/fd"_s);
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)).toUtf8() == path) ++n;
    return n;
}

// Watches /proc/self/fd from a thread of its own for as long as it lives; Peak() is the most
// descriptors of the file seen at once.
class DescriptorWatch {
public:
    explicit DescriptorWatch(const QString& path) : m_path(path.toUtf8()) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const int n = DescriptorsOf(m_path);
                int seen = m_peak.load();
                while (n > seen && !m_peak.compare_exchange_weak(seen, n)) {
                }
            }
        });
    }
    ~DescriptorWatch() {
        m_stop = true;
        m_thread.join();
    }
    int Peak() const { return m_peak.load(); }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_peak{0};
    std::thread m_thread;
};

// POSIX locks this process holds on the file with `inode`, as the kernel lists them.
int LocksHeld(ino_t inode) {
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray suffix = ':' + QByteArray::number(static_cast<qulonglong>(inode));
    int n = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // "1: POSIX  ADVISORY  READ 4711 08:01:1234 128 128" (a blocked waiter has "->" first)
        if (f.size() >= 6 && f[1] == "POSIX" && f[4] == pid && f[5].endsWith(suffix)) ++n;
    }
    return n;
}

ino_t InodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

int CountTeachers(const QSqlDatabase& db, const QString& project, const QString& teacher) {
    return store::QueryInt(db,
                           u"SELECT COUNT(*) FROM TeacherSet t JOIN KBSet k ON k.KBID = t.KBID "
                           u"WHERE k.KBMC = ? AND t.TeacherXM = ?"_s,
                           {project, teacher})
        .value_or(-1);
}

// Opens the dialog under test; `db` is the window's database with its project 窗口课表.
using OpenDialog = std::function<void(QWidget* parent, const QSqlDatabase& db, int kbid)>;

// The project as the window has it loaded.
const WorkingSet& Loaded(const QSqlDatabase& db, int kbid) {
    static WorkingSet ws;
    ws = WorkingSet{};
    if (QString e = store::LoadWorkingSet(db, kbid, ws); !e.isEmpty()) qFatal("load: %s", qPrintable(e));
    return ws;
}

}  // namespace

Q_DECLARE_METATYPE(OpenDialog)

class FileDialogGuardTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void locksSurviveEveryDialog_data();
    void locksSurviveEveryDialog();
    void databaseTypedAsPrintFileIsRefused();
    void databaseFileIsRefusedAsImportOrExportFile_data();
    void databaseFileIsRefusedAsImportOrExportFile();
    void replacedFileOrDeletedWalStopsWrites_data();
    void replacedFileOrDeletedWalStopsWrites();

private:
    // Cancels the modal file dialog once its model has typed the database file (so whatever a
    // dialog reads to type a file has been read); other modal dialogs after a moment.
    void CancelWhenListed();

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    store::Database m_db;
    int m_kbid = 0;
    bool m_listed = false;
    QTimer m_closer;
    QString m_oldCurrent;
    QElapsedTimer m_typedAt;
};

// What the closer does with a print dialog: type into its file field, or press its "…".
static bool s_pressBrowse = false;

void FileDialogGuardTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_path = QDir(m_folder->path()).canonicalPath() + u"/CourseTable.db"_s;
    QCOMPARE(m_db.Open(m_path), QString());
    const auto kbid =
        store::Insert(m_db.Connection(),
                      u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, "
                      u"ColW, RowH, OpenFlag) VALUES ('窗口课表', 1, 4, 4, 2, 0, 0, 66, 30, 1)"_s,
                      {});
    QVERIFY(kbid);
    m_kbid = *kbid;
    QCOMPARE(store::Exec(m_db.Connection(), u"INSERT INTO TeacherSet (KBID, TeacherXM) VALUES (?, '张伟')"_s,
                         {m_kbid}),
             QString());
    // Files a dialog shows beside the database (a spreadsheet, a PDF, a calendar).
    for (const QString& name : {u"计划.xlsx"_s, u"课表.pdf"_s, u"日程.ics"_s}) {
        QFile f(m_folder->filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The program's default: the database in the working folder, where every dialog starts.
    m_oldCurrent = QDir::currentPath();
    QDir::setCurrent(m_folder->path());
    m_listed = false;
    connect(&m_closer, &QTimer::timeout, this, &FileDialogGuardTest::CancelWhenListed);
    m_closer.start(20);
}

void FileDialogGuardTest::cleanup() {
    m_closer.stop();
    m_closer.disconnect();
    QDir::setCurrent(m_oldCurrent);
    m_db.Close();
}

void FileDialogGuardTest::CancelWhenListed() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
        // Its 打印 opens the print dialog.
        if (!m_listed) {
            const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
            for (QAction* a : preview->findChildren<QAction*>())
                if (a->text() == print) {
                    QMetaObject::invokeMethod(a, "trigger", Qt::QueuedConnection);
                    return;
                }
        }
        modal->close();
        return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model) return;
        // The user goes to the database's folder first.
        if (QDir(dialog->directory()).canonicalPath() != QDir(m_folder->path()).canonicalPath()) {
            dialog->setDirectory(m_folder->path());
            return;
        }
        if (dialog->fileMode() == QFileDialog::Directory) {
            // Folders only: the folder has been read once its listing has had a moment.
            if (!m_typedAt.isValid()) m_typedAt.start();
            if (m_typedAt.elapsed() < 500) return;
            m_typedAt.invalidate();
            m_listed = true;
            modal->close();
            return;
        }
        // The database is hidden by the name filter but typed all the same; the visible files
        // beside it are typed in the same pass over the folder. A moment more for stragglers.
        bool typed = false;
        for (const QString& name : {u"计划.xlsx"_s, u"课表.pdf"_s, u"日程.ics"_s}) {
            const QModelIndex file = model->index(m_folder->filePath(name));
            typed = typed || (file.isValid() && !file.sibling(file.row(), 2).data().toString().isEmpty());
        }
        if (!typed) {
            m_typedAt.invalidate();
            return;
        }
        if (!m_typedAt.isValid()) m_typedAt.start();
        if (m_typedAt.elapsed() < 300) return;
        m_typedAt.invalidate();
        m_listed = true;
    } else {
        // A print dialog: its output-file field lists the folder on demand, its "…" asks for a file.
        if (auto* name = modal->findChild<QLineEdit*>(u"filename"_s)) {
            if (!m_listed && s_pressBrowse) {
                auto* browse = modal->findChild<QAbstractButton*>(u"fileBrowser"_s);
                if (!browse) return;  // fails as "not shown"
                // The file field is in use once printing into a file is chosen.
                if (!browse->isEnabled()) {
                    if (auto* printers = modal->findChild<QComboBox*>(u"printers"_s))
                        printers->setCurrentIndex(printers->count() - 1);
                    return;
                }
                QMetaObject::invokeMethod(browse, "click", Qt::QueuedConnection);
                return;
            }
            if (!m_listed) {
                name->setFocus();
                name->setText(m_folder->path() + u"/Course"_s);
                m_listed = true;
                return;
            }
        }
        m_listed = true;
    }
    modal->close();
}

void FileDialogGuardTest::locksSurviveEveryDialog_data() {
    QTest::addColumn<OpenDialog>("open");
    QTest::addColumn<bool>("pressBrowse");
    QTest::newRow("spreadsheet import")
        << OpenDialog([](QWidget* p, const QSqlDatabase&, int) { forms::ChooseOpenFile(p, u"导入"_s); })
        << false;
    QTest::newRow("spreadsheet export") << OpenDialog([](QWidget* p, const QSqlDatabase&, int) {
        forms::ChooseSaveFile(p, u"导出"_s, u"教师.xlsx"_s);
    }) << false;
    QTest::newRow("PDF export") << OpenDialog([](QWidget* p, const QSqlDatabase&, int) {
        static const WorkingSet ws;
        print::TPreviewForm preview(ws, {}, {}, {}, p);
        preview.ExportPdfClick();
    }) << false;
    QTest::newRow("PDF per timetable, folder") << OpenDialog([](QWidget* p, const QSqlDatabase&, int) {
        static const WorkingSet ws;
        print::TPreviewForm preview(ws, {}, {}, {}, p);
        preview.ExportPerFileClick();
    }) << false;
    QTest::newRow("print dialog, file field") << OpenDialog([](QWidget* p, const QSqlDatabase&, int) {
        static const WorkingSet ws;
        print::TPreviewForm preview(ws, {}, {}, {}, p);
        preview.PrintClick();
    }) << false;
    QTest::newRow("print dialog, its file button") << OpenDialog([](QWidget* p, const QSqlDatabase&, int) {
        static const WorkingSet ws;
        print::TPreviewForm preview(ws, {}, {}, {}, p);
        preview.PrintClick();
    }) << true;
    QTest::newRow("print preview, 打印, its file button")
        << OpenDialog([](QWidget* p, const QSqlDatabase& db, int kbid) {
               workspace::TLoadForm load(p);
               load.Refresh(Loaded(db, kbid));
               load.PrintClick();
           })
        << true;
    QTest::newRow("calendar, one file") << OpenDialog([](QWidget* p, const QSqlDatabase& db, int kbid) {
        const WorkingSet& ws = Loaded(db, kbid);
        exports::TKBIcsExportForm form(db, ws, {app::TreeNodeRef::Teacher, 1, u"张伟"_s}, p);
        form.OkBtnClick();
    }) << false;
    QTest::newRow("calendar, folder") << OpenDialog([](QWidget* p, const QSqlDatabase& db, int kbid) {
        const WorkingSet& ws = Loaded(db, kbid);
        exports::TKBIcsExportForm form(db, ws, {app::TreeNodeRef::Teacher, 1, u"张伟"_s}, p);
        form.TeacherRadioButton()->setChecked(true);
        form.OkBtnClick();
    }) << false;
    QTest::newRow("web pages, browse") << OpenDialog([](QWidget* p, const QSqlDatabase& db, int kbid) {
        const WorkingSet& ws = Loaded(db, kbid);
        exports::TKBHtmlExportForm form(ws, {}, p);
        form.findChild<QPushButton*>(u"BrowseBtn"_s)->click();
    }) << false;
}

void FileDialogGuardTest::locksSurviveEveryDialog() {
    QFETCH(OpenDialog, open);
    QFETCH(bool, pressBrowse);
    s_pressBrowse = pressBrowse;
    // The calendar needs the term.
    QCOMPARE(term::SaveTerm(m_db.Connection(), m_kbid, {QDate(2026, 9, 1), 20}), QString());
    const ino_t inode = InodeOf(m_path);
    const int locksBefore = LocksHeld(inode);
    QVERIFY2(locksBefore > 0, "an open WAL database holds a read lock on its file");
    int peak = 0;
    {
        DescriptorWatch watch(m_path);
        open(nullptr, m_db.Connection(), m_kbid);
        peak = watch.Peak();
    }
    QVERIFY2(m_listed, "the dialog was not shown");
    QCOMPARE(peak, 1);  // SQLite's own descriptor, never a second one
    QCOMPARE(LocksHeld(inode), locksBefore);

    // Another process writes while the window keeps the database open ...
    const QString db = u"--db"_s;
    auto run =
        testing::RunCli({db, m_path, u"copy"_s, u"--project"_s, u"窗口课表"_s, u"--to"_s, u"命令行副本"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // ... then the window writes, and the other process must see it.
    QCOMPARE(store::Exec(m_db.Connection(), u"INSERT INTO TeacherSet (KBID, TeacherXM) VALUES (?, '李明')"_s,
                         {m_kbid}),
             QString());
    run = testing::RunCli({db, m_path, u"copy"_s, u"--project"_s, u"窗口课表"_s, u"--to"_s, u"第二副本"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    m_db.Close();

    store::Database reopened;
    QCOMPARE(reopened.Open(m_path), QString());
    QCOMPARE(store::QueryText(reopened.Connection(), u"PRAGMA integrity_check"_s), std::optional(u"ok"_s));
    QCOMPARE(CountTeachers(reopened.Connection(), u"窗口课表"_s, u"李明"_s), 1);
    QCOMPARE(CountTeachers(reopened.Connection(), u"命令行副本"_s, u"张伟"_s), 1);
    QCOMPARE(CountTeachers(reopened.Connection(), u"第二副本"_s, u"李明"_s), 1);
}

void FileDialogGuardTest::databaseTypedAsPrintFileIsRefused() {
    m_closer.stop();
    // The user prints into a file and types the database's name, through a link, into the field.
    const QString link = m_folder->filePath(u"课表输出.pdf"_s);
    QVERIFY(QFile::link(m_path, link));
    int attempts = 0;
    bool stayedOpen = false;
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (qobject_cast<QMessageBox*>(modal)) return;  // recorded, never shown
        auto* name = modal->findChild<QLineEdit*>(u"filename"_s);
        if (!name) return;
        if (!name->isEnabled()) {
            if (auto* printers = modal->findChild<QComboBox*>(u"printers"_s))
                printers->setCurrentIndex(printers->count() - 1);
            return;
        }
        if (attempts == 0) {
            name->setText(link);
            auto* buttons = modal->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            ++attempts;
            buttons->button(QDialogButtonBox::Ok)->click();
            return;
        }
        stayedOpen = modal->isVisible();
        modal->close();
    });
    user.start(50);
    app::ScopedRecordingMessenger messages;
    static const WorkingSet ws;
    print::TPreviewForm preview(ws, {}, {}, {}, nullptr);
    preview.PrintClick();
    user.stop();
    QVERIFY(stayedOpen);
    QCOMPARE(messages.recorder.LastText(), store::OutputPathProblem(link));
    QCOMPARE(InodeOf(m_path), InodeOf(link));
    QCOMPARE(store::QueryText(m_db.Connection(), u"PRAGMA integrity_check"_s), std::optional(u"ok"_s));
    QCOMPARE(CountTeachers(m_db.Connection(), u"窗口课表"_s, u"张伟"_s), 1);
}

void FileDialogGuardTest::databaseFileIsRefusedAsImportOrExportFile_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("save");
    QTest::newRow("database, import") << QString() << false;
    QTest::newRow("database, export") << QString() << true;
    QTest::newRow("its -wal, import") << u"-wal"_s << false;
    QTest::newRow("its -shm, export") << u"-shm"_s << true;
}

void FileDialogGuardTest::databaseFileIsRefusedAsImportOrExportFile() {
    QFETCH(QString, suffix);
    QFETCH(bool, save);
    m_closer.stop();
    const QString chosen = m_path + suffix;
    // The user picks the file in the dialog and confirms (a save asks before replacing: yes).
    QTimer picker;
    connect(&picker, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            // Typed into the name field, as a user would (the name filter hides the file).
            if (auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)) name->setText(chosen);
            // Queued: a question the dialog asks then runs outside this timer's call.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
    });
    picker.start(50);
    app::ScopedRecordingMessenger messages;
    const QString got = save ? forms::ChooseSaveFile(nullptr, u"导出"_s, u"x.xlsx"_s)
                             : forms::ChooseOpenFile(nullptr, u"导入"_s);
    picker.stop();
    QCOMPARE(got, QString());
    QCOMPARE(messages.recorder.LastText(), store::DatabaseFileChosenMessage(chosen));
    QVERIFY(store::IsOpenDatabaseFile(chosen));
    // A path written another way, through a link to the file, is the same file.
    const QString link = m_folder->filePath(u"link.xlsx"_s);
    QVERIFY(QFile::link(m_path, link));
    QVERIFY(store::IsOpenDatabaseFile(link));
    QVERIFY(!store::IsOpenDatabaseFile(m_folder->filePath(u"教师.xlsx"_s)));
    QCOMPARE(m_db.FileProblem(), QString());
}

void FileDialogGuardTest::replacedFileOrDeletedWalStopsWrites_data() {
    QTest::addColumn<QString>("victim");  // what another program removes or replaces
    QTest::addColumn<bool>("replace");
    QTest::newRow("-wal deleted") << u"-wal"_s << false;
    QTest::newRow("database deleted") << QString() << false;
    QTest::newRow("database replaced by a copy") << QString() << true;
}

void FileDialogGuardTest::replacedFileOrDeletedWalStopsWrites() {
    QFETCH(QString, victim);
    QFETCH(bool, replace);
    m_closer.stop();
    const QString target = m_path + victim;
    QVERIFY(QFile::exists(target));
    // Renaming over the file (as a restore or a careless copy does) keeps nothing of the old inode.
    if (replace) {
        const QString copy = m_folder->filePath(u"copy.db"_s);
        QVERIFY(QFile::copy(target, copy));
        QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()) == 0);
    } else {
        QVERIFY(QFile::remove(target));
    }
    const QString problem = m_db.FileProblem();
    QVERIFY(problem.contains(QDir::toNativeSeparators(m_path)));
    QVERIFY(problem.contains(u"没有保存"_s));
    // Every way the store writes is stopped with that message.
    QSqlDatabase db = m_db.Connection();
    store::Transaction tx(db);
    QVERIFY(!tx.Started());
    QCOMPARE(tx.Error(), problem);
    QCOMPARE(store::Exec(db, u"UPDATE TeacherSet SET TeacherXM = 'x'"_s), problem);
    QString error;
    QVERIFY(
        !store::Insert(db, u"INSERT INTO TeacherSet (KBID, TeacherXM) VALUES (?, 'y')"_s, {m_kbid}, &error));
    QCOMPARE(error, problem);
    // Reading still works (the window can still show and export what it has).
    QCOMPARE(store::QueryInt(db, u"SELECT COUNT(*) FROM TeacherSet"_s), std::optional(1));
}

QTEST_MAIN(FileDialogGuardTest)
#include "file_dialog_guard_test.moc"
