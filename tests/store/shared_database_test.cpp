// Several clients on one database at once, and a server that ends the program's session in the
// middle of a load or a save. Clients loading and saving different projects never wait for or
// fail because of each other; two saving one project get the designed "changed since load"
// refusal; a dropped server connection is reopened and the work done whole, once.

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "store/lessons_digest.h"
#include "store/retry.h"
#include "store/working_set_store.h"
#include "store_fixture.h"

using namespace kelvora;
using namespace kelvora::store;

namespace {

struct Project {
    int kbid = 0, grade = 0, klass = 0, subject = 0, teacher = 0;
};

}  // namespace

class SharedDatabaseTest : public kelvora::testing::StoreFixture {
protected:
    Project AddSmallProject(const QString& name) {
        Project p;
        p.kbid = AddProject(name);
        p.grade = AddGrade(p.kbid, u"高一"_s);
        p.klass = AddClass(p.kbid, u"高一(1)班"_s, p.grade);
        AddClass(p.kbid, u"高一(2)班"_s, p.grade);
        p.subject = AddSubject(p.kbid, u"语文"_s);
        p.teacher = AddTeacher(p.kbid, u"张伟"_s);
        AddPlan(p.kbid, p.grade, p.klass, p.subject, p.teacher, 5);
        AddLesson(p.kbid, p.grade, p.klass, 2, 1, p.subject, p.teacher);
        return p;
    }
    int Lessons(int kbid) { return Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ?"_s, {kbid}); }
    int BackendOf(const QSqlDatabase& db) { return QueryInt(db, u"SELECT pg_backend_pid()"_s).value_or(0); }
    // Ends the program's server session as an administrator would.
    void Terminate(int pid) {
        ASSERT_EQ(QueryInt(Db(), u"SELECT CASE WHEN pg_terminate_backend(?) THEN 1 ELSE 0 END"_s, {pid}), 1);
        // Until the session is gone, so that the program's next statement finds it gone.
        for (int i = 0; i < 500 && Count(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"_s, {pid}) > 0;
             ++i)
            QThread::msleep(10);
    }
};

TEST_F(SharedDatabaseTest, ClientsOfDifferentAndSameProjectsOnlyMeetRefusals) {
    constexpr int kProjects = 4, kClients = 8, kRounds = 6;
    std::vector<Project> projects;
    for (int i = 0; i < kProjects; ++i) projects.push_back(AddSmallProject(u"课表%1"_s.arg(i)));
    std::vector<int> initial;
    for (const Project& p : projects) initial.push_back(Lessons(p.kbid));

    std::mutex lock;
    QStringList errors;
    std::vector<int> saved(kProjects, 0);
    int refused = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            Database db;  // a connection of its own, opened in its thread
            if (QString err = db.Open(DbPath()); !err.isEmpty()) {
                std::lock_guard g(lock);
                errors << u"open: "_s + err;
                return;
            }
            for (int round = 0; round < kRounds; ++round) {
                // Two clients on each project in every round, the pairs changing from round to round.
                const int index = (c + round * (c % 2 ? 1 : 3)) % kProjects;
                const Project& p = projects[static_cast<size_t>(index)];
                QString err;
                const auto digest = StoredLessonsDigest(db.Connection(), p.kbid, &err);
                WorkingSet ws;
                if (err.isEmpty()) err = LoadWorkingSet(db.Connection(), p.kbid, ws);
                if (!err.isEmpty() || !digest) {
                    std::lock_guard g(lock);
                    errors << u"load: "_s + err;
                    continue;
                }
                LessonEntry e;
                e.subject = 1;
                e.teacher = 1;
                ws.grid.Append(2 + (c + round) % 5, 1 + round % 6, 1 + c % 2, e);
                const CheckedSave result = SaveWorkingSetIfUnchanged(db.Connection(), ws, *digest);
                std::lock_guard g(lock);
                if (result.status == CheckedSave::Status::Saved) ++saved[static_cast<size_t>(index)];
                if (result.status == CheckedSave::Status::ChangedSinceLoad) ++refused;
                if (result.status == CheckedSave::Status::Failed) errors << u"save: "_s + result.error;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u"\n"_s).toStdString();
    // Each successful save added one lesson to exactly what the one before it stored.
    for (int i = 0; i < kProjects; ++i) {
        EXPECT_GT(saved[static_cast<size_t>(i)], 0) << i;
        EXPECT_EQ(Lessons(projects[static_cast<size_t>(i)].kbid),
                  initial[static_cast<size_t>(i)] + saved[static_cast<size_t>(i)])
            << i;
    }
    int total = refused;
    for (int s : saved) total += s;
    EXPECT_EQ(total + errors.size(), kClients * kRounds);
}

TEST_F(SharedDatabaseTest, SessionEndedInTheMiddleOfALoadIsReopenedAndTheLoadWhole) {
    if (!OnServer()) GTEST_SKIP() << "a server session can be ended from outside; a file cannot";
    const Project p = AddSmallProject(u"课表"_s);
    AddLesson(p.kbid, p.grade, p.klass, 3, 2, p.subject, p.teacher);
    WorkingSet expected;
    ASSERT_EQ(LoadWorkingSet(Db(), p.kbid, expected), QString());

    Database program;
    ASSERT_EQ(program.Open(DbPath()), QString());
    const int reconnects = ReconnectCount();
    for (int killAt : {1, 6, kLoadSteps - 2}) {
        const int pid = BackendOf(program.Connection());
        ASSERT_GT(pid, 0);
        int step = 0;
        WorkingSet ws;
        const QString err = LoadWorkingSet(program.Connection(), p.kbid, ws, [&] {
            if (++step == killAt) Terminate(pid);
        });
        ASSERT_EQ(err, QString()) << "killed at step " << killAt;
        EXPECT_EQ(ws.grid, expected.grid);
        EXPECT_EQ(ws.plan.size(), expected.plan.size());
        EXPECT_EQ(ws.teachers.size(), expected.teachers.size());
        EXPECT_NE(BackendOf(program.Connection()), pid);
    }
    EXPECT_EQ(ReconnectCount(), reconnects + 3);
}

TEST_F(SharedDatabaseTest, SessionEndedInTheMiddleOfASaveIsReopenedAndTheSaveStoredOnce) {
    if (!OnServer()) GTEST_SKIP() << "a server session can be ended from outside; a file cannot";
    const Project p = AddSmallProject(u"课表"_s);
    // The first insert of lessons ends its own session, as an administrator's kill would in the
    // middle of the save's transaction (a sequence, so that the rollback does not undo the count).
    Run(u"CREATE SEQUENCE kill_once"_s);
    Run(u"CREATE FUNCTION kill_first_save() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF nextval('kill_once') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
        "PERFORM pg_sleep(5); END IF; RETURN NULL; END $$"_s);
    Run(u"CREATE TRIGGER kill_first_save BEFORE INSERT ON ClassKB FOR EACH STATEMENT "
        "EXECUTE FUNCTION kill_first_save()"_s);

    Database program;
    ASSERT_EQ(program.Open(DbPath()), QString());
    const auto digest = StoredLessonsDigest(program.Connection(), p.kbid);
    ASSERT_TRUE(digest);
    WorkingSet ws;
    ASSERT_EQ(LoadWorkingSet(program.Connection(), p.kbid, ws), QString());
    LessonEntry e;
    e.subject = 1;
    ws.grid.Append(4, 3, 1, e);
    const int reconnects = ReconnectCount();
    const CheckedSave result = SaveWorkingSetIfUnchanged(program.Connection(), ws, *digest);
    ASSERT_EQ(result.status, CheckedSave::Status::Saved) << result.error.toStdString();
    EXPECT_EQ(ReconnectCount(), reconnects + 1);
    EXPECT_EQ(Count(u"SELECT last_value FROM kill_once"_s), 2);  // the rerun, once
    EXPECT_EQ(Lessons(p.kbid), 2);
    EXPECT_EQ(StoredLessonsDigest(Db(), p.kbid), std::optional(result.digest));

    // An idle session ended between two operations: the next transaction reaches the server again.
    Terminate(BackendOf(program.Connection()));
    {
        Transaction tx(program.Connection());
        ASSERT_TRUE(tx.Started()) << tx.Error().toStdString();
        ASSERT_EQ(Exec(program.Connection(), u"UPDATE KBSet SET KBMC = '改名' WHERE KBID = ?"_s, {p.kbid}),
                  QString());
        ASSERT_EQ(tx.Commit(), QString());
    }
    EXPECT_EQ(QueryText(Db(), u"SELECT KBMC FROM KBSet WHERE KBID = ?"_s, {p.kbid}),
              std::optional(u"改名"_s));
}

TEST(FailureKindTest, DeadlocksAndLostConnectionsAreToldApart) {
    struct Case {
        const char* code;
        const char* text;
        QSqlError::ErrorType type;
        FailureKind kind;
    };
    const Case cases[] = {
        {"40P01", "deadlock detected", QSqlError::StatementError, FailureKind::Conflict},
        {"40001", "could not serialize access", QSqlError::StatementError, FailureKind::Conflict},
        {"57P01", "terminating connection due to administrator command", QSqlError::StatementError,
         FailureKind::ConnectionLost},
        {"08006", "connection failure", QSqlError::StatementError, FailureKind::ConnectionLost},
        {"", "server closed the connection unexpectedly", QSqlError::StatementError,
         FailureKind::ConnectionLost},
        {"", "no connection to the server", QSqlError::TransactionError, FailureKind::ConnectionLost},
        {"", "could not connect", QSqlError::ConnectionError, FailureKind::ConnectionLost},
        {"23505", "duplicate key value", QSqlError::StatementError, FailureKind::Other},
        // A row's text that merely mentions a lost connection is not taken for one.
        {"22001", "value too long: server closed the connection", QSqlError::StatementError,
         FailureKind::Other},
        {"5", "database is locked", QSqlError::StatementError, FailureKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Classify(QSqlError(QString(), QString::fromUtf8(c.text), c.type, QString::fromLatin1(c.code))),
            c.kind)
            << c.text;
    EXPECT_EQ(Classify(QSqlError()), FailureKind::None);
}
