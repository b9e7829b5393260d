// A real kelvora-cli process is killed (SIGKILL, no chance to clean up) at many moments of a
// schedule run and its save, a project copy, a format change and a spreadsheet import. Each time
// the database is reopened and must pass SQLite's integrity check, and every project must be
// wholly as before or wholly as after the operation (an import: as after some whole rows), with
// plan counters equal to its lessons and no hard rule broken (the audit). A teaching-plan import
// leaves every plan row whole (with the class, subject and teacher it names) or absent; a killed
// password change leaves the old password or the new one, never neither.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <map>

#include "engine/audit/audit.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/accounts.h"
#include "store/database.h"
#include "store/password_hash.h"
#include "store/projects_table.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/working_set_store.h"

namespace kelvora {
namespace {

using namespace Qt::StringLiterals;

const QString kScheduled = u"已排课表"_s;
const QString kUnscheduled = u"未排课表"_s;
constexpr int kKillPointsPerOperation = 24;

// Every row of every project table, without its own key (a re-saved row gets a new one), sorted:
// project name -> rows.
using Dump = std::map<QString, QStringList>;

Dump DumpProjects(const QString& path) {
    store::Database db;
    EXPECT_EQ(db.Open(path), QString());
    Dump out;
    for (const store::ProjectInfo& p : store::ListProjects(db.Connection())) {
        QStringList rows{u"format %1,%2,%3,%4"_s.arg(p.format.early)
                             .arg(p.format.morning)
                             .arg(p.format.afternoon)
                             .arg(p.format.evening)};
        for (const QString& table : store::ProjectTables()) {
            QSqlQuery q(db.Connection());
            EXPECT_EQ(store::Exec(q, u"SELECT * FROM "_s + table + u" WHERE KBID = ?"_s, {p.kbid}),
                      QString());
            while (q.next()) {
                QStringList fields{table};
                for (int i = 1; i < q.record().count(); ++i)  // column 0 is the key
                    if (q.record().fieldName(i) != "KBID"_L1) fields << q.value(i).toString();
                rows << fields.join(u'|');
            }
        }
        rows.sort();
        out[p.name] = rows;
    }
    return out;
}

QString IntegrityCheck(const QString& path) {
    store::Database db;
    if (QString e = db.Open(path); !e.isEmpty()) return e;
    return store::QueryText(db.Connection(), u"PRAGMA integrity_check"_s).value_or(u"no answer"_s);
}

// Every project loads, its counters equal its lessons and no rule is broken.
void ExpectSoundProjects(const QString& path, const std::string& where) {
    store::Database db;
    ASSERT_EQ(db.Open(path), QString()) << where;
    for (const store::ProjectInfo& p : store::ListProjects(db.Connection())) {
        WorkingSet ws;
        ASSERT_EQ(store::LoadWorkingSet(db.Connection(), p.kbid, ws), QString()) << where;
        EXPECT_TRUE(AuditTimetable(ws).empty()) << where << ": project " << p.name.toStdString();
    }
}

void CopyDatabase(const QString& from, const QString& to) {
    for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s}) {
        QFile::remove(to + suffix);
        if (QFile::exists(from + suffix)) {
            ASSERT_TRUE(QFile::copy(from + suffix, to + suffix));
        }
    }
}

int RunCli(const QString& db, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KELVORA_CLI_PATH), QStringList{u"--db"_s, db} + args);
    if (!p.waitForFinished(120000)) return -1;
    return p.exitCode();
}

struct Operation {
    const char* name;
    QStringList args;
    bool rowByRow;  // each row its own transaction (an import)
    // For an import whose rows also update derived totals (a plan row adds to its class's and
    // teacher's weekly lessons): only this table's rows are compared between; the totals are
    // checked by ExpectSoundProjects and the rows' base data by DanglingPlanRows.
    const char* wholeRowsOf = nullptr;
};

// Plan rows whose class, subject or teacher is missing: a row written without its base data.
QStringList DanglingPlanRows(const QString& path) {
    store::Database db;
    EXPECT_EQ(db.Open(path), QString());
    QSqlQuery q(db.Connection());
    EXPECT_EQ(store::Exec(q,
                          u"SELECT p.ClassPlanID FROM ClassPlan p "
                          "LEFT JOIN ClassSet c ON c.ClassID = p.ClassID AND c.KBID = p.KBID "
                          "LEFT JOIN SubjectSet s ON s.SubjectID = p.SubjectID AND s.KBID = p.KBID "
                          "LEFT JOIN TeacherSet t ON t.TeacherID = p.TeacherID AND t.KBID = p.KBID "
                          "WHERE c.ClassID IS NULL OR s.SubjectID IS NULL "
                          "OR (p.TeacherID <> 0 AND t.TeacherID IS NULL)"_s),
              QString());
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
}
void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

class KilledCli : public ::testing::TestWithParam<Operation> {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        s_base = s_dir->filePath(u"base.db"_s);
        ASSERT_EQ(RunCli(s_base, {u"demo"_s, u"--size"_s, u"small"_s, u"--seed"_s, u"3"_s, u"--name"_s,
                                  kScheduled, u"--scheduled"_s}),
                  0);
        ASSERT_EQ(RunCli(s_base, {u"demo"_s, u"--size"_s, u"small"_s, u"--seed"_s, u"1"_s, u"--name"_s,
                                  kUnscheduled}),
                  0);
        // 400 new teachers and the first existing one (an update) for the import.
        basedata::SpreadsheetWriter w;
        w.AddSheet(u"导出教师"_s);
        w.SetCell(1, 1, u"教师姓名"_s);
        w.SetCell(1, 2, u"周课时"_s);
        w.SetCell(1, 3, u"备注"_s);
        for (int r = 2; r <= 401; ++r) {
            w.SetCell(r, 1, u"新教师%1"_s.arg(r));
            w.SetNumber(r, 2, 10);
        }
        ASSERT_EQ(w.Save(s_dir->filePath(u"teachers.xlsx"_s)), QString());
        // The scheduled school's teaching plan, imported into the other school: new classes,
        // subjects and teachers are created with the rows that name them.
        ASSERT_EQ(RunCli(s_base, {u"plan"_s, u"--project"_s, kScheduled, u"export"_s, PlanSheet()}), 0);
        ASSERT_TRUE(DanglingPlanRows(s_base).isEmpty());
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString Sheet() { return s_dir->filePath(u"teachers.xlsx"_s); }
    static QString PlanSheet() { return s_dir->filePath(u"plan.xlsx"_s); }

    static QTemporaryDir* s_dir;
    static QString s_base;
};
QTemporaryDir* KilledCli::s_dir = nullptr;
QString KilledCli::s_base;

TEST_P(KilledCli, LeavesEveryProjectWholeBeforeOrAfter) {
    const Operation& op = GetParam();
    QStringList args = op.args;
    args.replaceInStrings(u"{sheet}"_s, Sheet());
    args.replaceInStrings(u"{plan}"_s, PlanSheet());
    const QString work = s_dir->filePath(QString::fromUtf8(op.name) + u".db"_s);

    CopyDatabase(s_base, work);
    const Dump before = DumpProjects(work);
    // The run's length as the kill points see it: from the started process to its end.
    qint64 fullUs = 0;
    {
        QProcess full;
        full.start(QStringLiteral(KELVORA_CLI_PATH), QStringList{u"--db"_s, work} + args);
        ASSERT_TRUE(full.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(full.waitForFinished(120000));
        fullUs = timer.nsecsElapsed() / 1000;
        ASSERT_EQ(full.exitCode(), 0);
    }
    const Dump after = DumpProjects(work);
    ASSERT_NE(before, after);

    // Half the kill points spread over the whole run, half over its last part and a little beyond,
    // where the writes and the commit are.
    int asBefore = 0, asAfter = 0, partial = 0;
    for (int k = 1; k <= kKillPointsPerOperation; ++k) {
        const double at = k % 2 ? double(k) / (kKillPointsPerOperation + 1)
                                : 0.6 + 0.6 * double(k) / (kKillPointsPerOperation + 1);
        const auto delayUs = static_cast<unsigned long>(at * double(fullUs));
        const std::string where = std::string(op.name) + " killed after " + std::to_string(delayUs) + " us";
        CopyDatabase(s_base, work);
        QProcess p;
        p.start(QStringLiteral(KELVORA_CLI_PATH), QStringList{u"--db"_s, work} + args);
        ASSERT_TRUE(p.waitForStarted()) << where;
        QThread::usleep(delayUs);
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(30000);

        EXPECT_EQ(IntegrityCheck(work), u"ok"_s) << where;
        const Dump now = DumpProjects(work);
        if (now == before) {
            ++asBefore;
        } else if (now == after) {
            ++asAfter;
        } else if (op.rowByRow) {
            // Whole rows only: every project but the target as before, the target's rows between.
            ++partial;
            for (const auto& [name, rows] : now) {
                const QStringList& b = before.at(name);
                const QStringList& a = after.at(name);
                auto compared = [&](const QString& row) {
                    return !op.wholeRowsOf || row.startsWith(QLatin1StringView(op.wholeRowsOf) + u'|');
                };
                for (const QString& row : b) {
                    if (compared(row)) {
                        EXPECT_TRUE(rows.contains(row) || a.contains(row)) << where << row.toStdString();
                    }
                }
                for (const QString& row : rows) {
                    if (compared(row)) {
                        EXPECT_TRUE(a.contains(row) || b.contains(row)) << where << row.toStdString();
                    }
                }
            }
        } else {
            ADD_FAILURE() << where << ": the database is neither as before nor as after";
        }
        ExpectSoundProjects(work, where);
        EXPECT_EQ(DanglingPlanRows(work), QStringList()) << where;
    }
    RecordProperty("as_before", asBefore);
    RecordProperty("as_after", asAfter);
    RecordProperty("between_rows", partial);
    std::cout << op.name << ": " << kKillPointsPerOperation << " kill points over " << fullUs / 1000
              << " ms: " << asBefore << " as before, " << asAfter << " as after, " << partial
              << " between whole rows" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(
    All, KilledCli,
    ::testing::Values(
        Operation{"schedule", {u"schedule"_s, u"--project"_s, kUnscheduled, u"--seed"_s, u"1"_s}, false},
        Operation{"copy", {u"copy"_s, u"--project"_s, kScheduled, u"--to"_s, u"副本"_s}, false},
        Operation{"format", {u"format"_s, u"--project"_s, kScheduled, u"--periods"_s, u"0,4,3,1"_s}, false},
        Operation{
            "import",
            {u"import"_s, u"--project"_s, kScheduled, u"--kind"_s, u"teachers"_s, u"--file"_s, u"{sheet}"_s},
            true},
        Operation{"planImport", {u"plan"_s, u"--project"_s, kUnscheduled, u"import"_s, u"{plan}"_s}, true,
                  "ClassPlan"}),
    [](const auto& info) { return std::string(info.param.name); });

// kelvora-cli password killed at many moments: the account keeps its old password or has the new
// one, stored whole.
TEST(KilledPasswordChange, LeavesTheOldOrTheNewPasswordNeverNeither) {
    QTemporaryDir dir;
    const QString base = dir.filePath(u"base.db"_s), work = dir.filePath(u"work.db"_s);
    ASSERT_EQ(RunCli(base, {u"init"_s}), 0);
    const QByteArray input = "480397\nNeu-12345\n";
    auto start = [&](QProcess& p) {
        p.start(QStringLiteral(KELVORA_CLI_PATH), {u"--db"_s, work, u"password"_s, u"--account"_s, u"admin"_s});
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        // Handed to the program now: the kill loop below runs no event loop that would.
        EXPECT_TRUE(p.waitForBytesWritten(10000));
        p.closeWriteChannel();
    };
    auto stored = [&]() {
        store::Database db;
        EXPECT_EQ(db.Open(work), QString());
        return store::QueryText(db.Connection(), u"SELECT ZHMM FROM ManageZH WHERE ZHM = 'Admin'"_s).value_or(QString());
    };
    qint64 fullUs = 0;
    {
        CopyDatabase(base, work);
        QProcess full;
        QElapsedTimer timer;
        timer.start();
        start(full);
        ASSERT_TRUE(full.waitForFinished(120000));
        fullUs = timer.nsecsElapsed() / 1000;
        ASSERT_EQ(full.exitCode(), 0) << full.readAllStandardError().toStdString();
        ASSERT_TRUE(store::CheckPassword(stored(), u"Neu-12345"_s).matches);
    }
    int asBefore = 0, asAfter = 0;
    for (int k = 1; k <= kKillPointsPerOperation; ++k) {
        const auto delayUs = static_cast<unsigned long>(double(k) / kKillPointsPerOperation * 1.2 * double(fullUs));
        const std::string where = "password change killed after " + std::to_string(delayUs) + " us";
        CopyDatabase(base, work);
        QProcess p;
        start(p);
        QThread::usleep(delayUs);
        if (const qint64 pid = p.processId(); pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
        p.waitForFinished(30000);
        EXPECT_EQ(IntegrityCheck(work), u"ok"_s) << where;
        const QString now = stored();
        const bool old = store::CheckPassword(now, u"480397"_s).matches;
        const bool changed = store::CheckPassword(now, u"Neu-12345"_s).matches;
        EXPECT_NE(old, changed) << where << ": " << now.toStdString();
        asBefore += old;
        asAfter += changed;
    }
    std::cout << "password: " << kKillPointsPerOperation << " kill points over " << fullUs / 1000 << " ms: " << asBefore
              << " old password, " << asAfter << " new password" << std::endl;
}

}  // namespace
}  // namespace kelvora
