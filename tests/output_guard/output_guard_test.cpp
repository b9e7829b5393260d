// Every output of kelvora-cli that names the open database (however the path is spelled) is
// refused with exit code 2, and the database still holds its project afterwards. The database is
// checked through kelvora-cli itself and by stat() only; this test opens no database file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Neither field is set when the process does not finish within the wait in RunIn. A timed-out run
// therefore reads as exit code -1, which fails both the "refused with 2" and the "written with 0"
// expectations.
struct CliResult {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// kelvora-cli in `dir`, with KELVORA_DB set when `envDb` is given; `limitBytes` caps the size of
// any file it writes (the kernel stops it with SIGXFSZ past that).
CliResult RunIn(const QString& dir, const QStringList& args, const QString& envDb = {},
                rlim_t limitBytes = 0) {
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The runner's own KELVORA_DB is always dropped, so only the `envDb` argument can name a
    // database through the environment.
    env.remove(u"KELVORA_DB"_s);
    if (!envDb.isEmpty()) env.insert(u"KELVORA_DB"_s, envDb);
    p.setProcessEnvironment(env);
    if (limitBytes > 0) {
        // The modifier runs in the child after fork and before exec, so the limits bind
        // kelvora-cli only and never the test process.
        p.setChildProcessModifier([limitBytes] {
            // Soft and hard limits are equal, so the child cannot raise its own cap; a write past
            // it raises SIGXFSZ, whose default action ends the process.
            const rlimit size{limitBytes, limitBytes};
            ::setrlimit(RLIMIT_FSIZE, &size);
            // SIGXFSZ's default action also dumps core; a zero core limit keeps a core file out of
            // the working directory the tests inspect.
            const rlimit core{0, 0};
            ::setrlimit(RLIMIT_CORE, &core);
        });
    }
    p.start(QString::fromUtf8(KELVORA_CLI_PATH), args);
    CliResult r;
    // 120000 ms is two minutes; on timeout the default CliResult (exitCode -1, crashed false) is
    // returned and the output is not read.
    if (!p.waitForFinished(120000)) return r;
    // CrashExit covers death by signal, e.g. SIGXFSZ in the stopped-export test; exitCode is then
    // not the program's own.
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// stat follows symbolic links, so a link yields its target's inode. 0 stands for "no such file";
// SetUp rejects 0 for the database.
ino_t InodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A missing or unreadable file gives an empty array, so the "%PDF" checks below simply fail to
// match absent companions.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a fresh temporary folder holding v.db (project P with a term), an empty "sub"
// folder and the database's inode.
class OutputGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = m_dir.filePath(u"v.db"_s);
        // Runs use the relative name v.db with the temporary folder as working directory; m_db
        // holds the absolute path for the checks.
        const CliResult demo = RunIn(m_dir.path(), {u"--db"_s, u"v.db"_s, u"demo"_s, u"--size"_s, u"small"_s,
                                                    u"--name"_s, u"P"_s, u"--scheduled"_s});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
        // The term is added after the demo because the export commands below read project P with
        // its weeks.
        const CliResult term = RunIn(m_dir.path(), {u"--db"_s, u"v.db"_s, u"term"_s, u"--project"_s, u"P"_s,
                                                    u"--start"_s, u"2026-09-01"_s, u"--weeks"_s, u"20"_s});
        ASSERT_EQ(term.exitCode, 0) << term.err.toStdString();
        // "sub" must exist so that spellings like "sub/../v.db" resolve to the database instead of
        // failing on a missing folder.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(u"sub"_s));
        // The inode catches a writer that replaces v.db under the same name (e.g. write elsewhere,
        // then rename), which the path alone would not show.
        m_inode = InodeOf(m_db);
        ASSERT_NE(m_inode, 0u);
    }

    // The database is the same file and still holds its project and the account.
    void ExpectIntact(const std::string& what) {
        EXPECT_EQ(InodeOf(m_db), m_inode) << what << ": the database file was replaced";
        // Both checks go through kelvora-cli itself; "projects" must list P and "audit" of P must
        // succeed on the same file.
        const CliResult projects = RunIn(m_dir.path(), {u"--db"_s, m_db, u"projects"_s});
        EXPECT_EQ(projects.exitCode, 0) << what << ": " << projects.err.toStdString();
        EXPECT_TRUE(projects.out.contains(u"P"_s)) << what << ": " << projects.out.toStdString();
        const CliResult audit = RunIn(m_dir.path(), {u"--db"_s, m_db, u"audit"_s, u"--project"_s, u"P"_s});
        EXPECT_EQ(audit.exitCode, 0) << what << ": " << audit.out.toStdString() << audit.err.toStdString();
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_db;
    ino_t m_inode = 0;
};

// Cases share one folder and run in order, so links made by earlier cases stay in place and each
// later case starts from the database the earlier ones left.
TEST_F(OutputGuardTest, EveryOutputNamingTheDatabaseIsRefused) {
    const QStringList pdf{u"export"_s, u"--project"_s, u"P"_s, u"--what"_s, u"class"_s, u"--pdf"_s};
    const QStringList ics{u"export"_s, u"--project"_s, u"P"_s, u"--ics"_s};
    const struct Case {
        const char* name;
        QString db;  // --db; empty: KELVORA_DB names the database instead
        QStringList args;
        // Called with the temporary folder before the command runs; links are made with relative
        // targets, resolved against the link's own folder.
        std::function<void(const QString& dir)> prepare;
    } cases[] = {
        {"plain name", u"v.db"_s, pdf + QStringList{u"v.db"_s}, {}},
        {"dot slash", u"v.db"_s, pdf + QStringList{u"./v.db"_s}, {}},
        {"through ..", u"v.db"_s, pdf + QStringList{u"sub/../v.db"_s}, {}},
        {"doubled slashes", u"v.db"_s, pdf + QStringList{u".//sub//..//v.db"_s}, {}},
        {"absolute", u"v.db"_s, pdf + QStringList{Path(u"v.db"_s)}, {}},
        {"symbolic link to the file", u"v.db"_s, pdf + QStringList{u"out.pdf"_s},
         [](const QString& d) { QFile::link(u"v.db"_s, d + u"/out.pdf"_s); }},
        {"link to a link to the file", u"v.db"_s, pdf + QStringList{u"b.pdf"_s},
         [](const QString& d) {
             // b.pdf -> a.pdf -> v.db: the guard has to follow two levels of links to find the
             // database.
             QFile::link(u"v.db"_s, d + u"/a.pdf"_s);
             QFile::link(u"a.pdf"_s, d + u"/b.pdf"_s);
         }},
        {"hard link to the file", u"v.db"_s, pdf + QStringList{u"hard.pdf"_s},
         [](const QString& d) {
             // A hard link shares v.db's inode and has no link to follow, so only an inode
             // comparison can tell it is the database.
             if (::link(QFile::encodeName(d + u"/v.db"_s).constData(),
                        QFile::encodeName(d + u"/hard.pdf"_s).constData()) != 0)
                 ADD_FAILURE() << "the hard link could not be made";
         }},
        {"database given as a link", u"link.db"_s, pdf + QStringList{u"v.db"_s},
         [](const QString& d) { QFile::link(u"v.db"_s, d + u"/link.db"_s); }},
        {"database given through a linked folder", u"dirlink/v.db"_s, pdf + QStringList{u"v.db-wal"_s},
         [](const QString& d) { QFile::link(d, d + u"/dirlink"_s); }},
        {"database named by KELVORA_DB", QString(), pdf + QStringList{u"./v.db"_s}, {}},
        {"the -wal", u"v.db"_s, pdf + QStringList{u"v.db-wal"_s}, {}},
        {"the -shm", u"v.db"_s, pdf + QStringList{u"v.db-shm"_s}, {}},
        {"the -journal", u"v.db"_s, pdf + QStringList{u"v.db-journal"_s}, {}},
        {"a link to the -wal", u"v.db"_s, pdf + QStringList{u"wal.pdf"_s},
         [](const QString& d) { QFile::link(u"v.db-wal"_s, d + u"/wal.pdf"_s); }},
        {"one calendar file",
         u"v.db"_s,
         ics + QStringList{u"v.db"_s, u"--what"_s, u"class"_s, u"--name"_s, u"初一(1)班"_s},
         {}},
        {"a calendar folder", u"v.db"_s, ics + QStringList{u"v.db"_s}, {}},
        {"a web folder", u"v.db"_s, {u"export"_s, u"--project"_s, u"P"_s, u"--html"_s, u"sub/../v.db"_s}, {}},
        {"files per timetable",
         u"v.db"_s,
         {u"export"_s, u"--project"_s, u"P"_s, u"--what"_s, u"class"_s, u"--per-file"_s, u"v.db"_s},
         {}},
        {"a workbook through a link",
         u"v.db"_s,
         {u"export"_s, u"--project"_s, u"P"_s, u"--what"_s, u"class"_s, u"--xlsx"_s, u"t.xlsx"_s},
         [](const QString& d) { QFile::link(u"v.db"_s, d + u"/t.xlsx"_s); }},
        {"the plan sheet",
         u"v.db"_s,
         {u"plan"_s, u"--project"_s, u"P"_s, u"export"_s, u"p.xlsx"_s},
         [](const QString& d) { QFile::link(u"v.db"_s, d + u"/p.xlsx"_s); }},
        {"the quality workbook",
         u"v.db"_s,
         {u"quality"_s, u"--project"_s, u"P"_s, u"--xlsx"_s, u"q.xlsx"_s},
         [](const QString& d) { QFile::link(u"v.db-shm"_s, d + u"/q.xlsx"_s); }},
        {"a database copy into the -wal", u"v.db"_s, {u"copy-database"_s, u"--to"_s, u"v.db-wal"_s}, {}},
        {"a database copy onto itself", u"v.db"_s, {u"copy-database"_s, u"--to"_s, u"./v.db"_s}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) c.prepare(m_dir.path());
        // An empty `db` means no --db at all; the next line then sets KELVORA_DB to the absolute
        // database path instead.
        const QStringList args = (c.db.isEmpty() ? QStringList{} : QStringList{u"--db"_s, c.db}) + c.args;
        // E.g. "database named by KELVORA_DB": arguments start at "export", KELVORA_DB is
        // <folder>/v.db, and the target "./v.db" must still be recognised.
        const CliResult r = RunIn(m_dir.path(), args, c.db.isEmpty() ? Path(u"v.db"_s) : QString());
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.out.toStdString() << r.err.toStdString();
        // The exports say so in the program's words, copy-database in the command line's.
        EXPECT_TRUE(r.err.contains(u"数据库"_s) || r.err.contains(u"the source database"_s))
            << c.name << ": " << r.err.toStdString();
        // stdout must not report a written file, even though the exit code is already checked.
        EXPECT_FALSE(r.out.contains(u"written"_s)) << c.name << ": " << r.out.toStdString();
        ExpectIntact(c.name);
        // A refused PDF export must not have landed in the -wal or -shm either; a missing
        // companion reads as empty and passes.
        for (const QString& companion : {u"v.db-wal"_s, u"v.db-shm"_s})
            EXPECT_FALSE(ReadAll(Path(companion)).startsWith("%PDF"))
                << c.name << ": " << companion.toStdString();
    }
}

// The same commands with a harmless target do write: the refusals above are about the path alone.
TEST_F(OutputGuardTest, OtherTargetsBesideTheDatabaseAreWritten) {
    // The link's target does not exist, so writing through dangling.pdf must create elsewhere.pdf;
    // only a link to the database is refused.
    QFile::link(u"elsewhere.pdf"_s, Path(u"dangling.pdf"_s));
    const struct {
        const char* name;
        QStringList args;
        QString written;
    } cases[] = {
        {"a file beside it",
         {u"export"_s, u"--project"_s, u"P"_s, u"--what"_s, u"class"_s, u"--pdf"_s, u"v.db.pdf"_s},
         u"v.db.pdf"_s},
        {"a link to a new file",
         {u"export"_s, u"--project"_s, u"P"_s, u"--what"_s, u"class"_s, u"--pdf"_s, u"dangling.pdf"_s},
         u"elsewhere.pdf"_s},
        {"a calendar folder",
         {u"export"_s, u"--project"_s, u"P"_s, u"--ics"_s, u"sub/cal"_s},
         u"sub/cal/.kelvora-files"_s},
    };
    // The three cases run in the same folder one after another, each with --db v.db.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = RunIn(m_dir.path(), QStringList{u"--db"_s, u"v.db"_s} + c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        // Only existence is checked; for the calendar folder the expected file is one inside
        // sub/cal.
        EXPECT_TRUE(QFileInfo::exists(Path(c.written))) << c.written.toStdString();
    }
    // v.db.pdf sits beside the database and differs only by suffix; it must hold a real PDF.
    EXPECT_TRUE(ReadAll(Path(u"v.db.pdf"_s)).startsWith("%PDF"));
    ExpectIntact("after the exports");
}

// An export stopped while it writes (here by the kernel's file size limit) leaves the file it
// was to replace as it was.
TEST_F(OutputGuardTest, AnExportStoppedWhileWritingLeavesTheOldFile) {
    // Old content is short and not a PDF, so any partial write would change the bytes compared
    // below.
    const QByteArray old = "the timetable of last week\n";
    {
        QFile f(Path(u"old.pdf"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // The limit is 48 * 1024 = 49152 bytes; the test relies on the teacher PDF growing past that
    // so the write is cut off.
    const CliResult r = RunIn(m_dir.path(),
                              {u"--db"_s, u"v.db"_s, u"export"_s, u"--project"_s, u"P"_s, u"--what"_s,
                               u"teacher"_s, u"--pdf"_s, u"old.pdf"_s},
                              {}, 48 * 1024);
    // Either SIGXFSZ ended the process or the write failed with an error and the program gave up;
    // both count as stopped.
    EXPECT_TRUE(r.crashed || r.exitCode != 0) << r.out.toStdString();
    // Byte-for-byte equality: the old file may only be replaced once the new one is complete.
    EXPECT_EQ(ReadAll(Path(u"old.pdf"_s)), old);
    ExpectIntact("after the stopped export");
}

}  // namespace
