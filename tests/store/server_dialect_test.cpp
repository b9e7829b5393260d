// What must behave alike on SQLite and on a PostgreSQL server: server addresses, name folding,
// text order, multi-row inserts, key generation after explicit keys, the project lock, and
// copying a whole database.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QThread>

#include "store/accounts.h"
#include "store/database_copy.h"
#include "store/projects_table.h"
#include "store/schema.h"
#include "store_fixture.h"

using namespace kelvora;
using namespace kelvora::store;

// ---- Server addresses --------------------------------------------------------------------------

struct AddressCase {
    // Serves as the instance name and as PrintTo's output, so it must be a valid gtest name.
    const char* name;
    const char* address;
    bool server;     // taken for a server address at all
    bool valid;      // parsed without error
    // The fields from user to options are checked only when valid is true.
    const char* user;
    const char* host;
    // 0 when the address names no port.
    int port;
    const char* database;
    const char* options;  // joined with ';'
};

// Makes gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class ServerAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressTest, Parses) {
    const AddressCase& c = GetParam();
    const QString address = QString::fromUtf8(c.address);
    EXPECT_EQ(ServerAddress::IsServerAddress(address), c.server);
    QString error;
    const auto parsed = ServerAddress::Parse(address, &error);
    ASSERT_EQ(parsed.has_value(), c.valid) << error.toStdString();
    // An error is expected only when the text is taken for a server address but fails to parse. A
    // file path gives no value and no error, as in the last two cases.
    EXPECT_EQ(error.isEmpty(), c.valid || !c.server);
    if (!parsed) return;
    EXPECT_EQ(parsed->user, QString::fromUtf8(c.user));
    EXPECT_EQ(parsed->host, QString::fromUtf8(c.host));
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(parsed->database, QString::fromUtf8(c.database));
    EXPECT_EQ(parsed->options.join(u';'), QString::fromUtf8(c.options));
    // Display drops the query part, so no option appears in what is shown.
    EXPECT_FALSE(parsed->Display().contains(u'?'));
}

TEST(ServerAddressDisplay, NeverShowsAPassword) {
    // A password in the user part and a password option are both removed, while the port and
    // database stay. A file path comes back unchanged.
    EXPECT_EQ(Database::DisplayAddress(u"postgresql://u:secret@h:5/d?password=x"_s), u"postgresql://u@h:5/d"_s);
    EXPECT_EQ(Database::DisplayAddress(u"/tmp/a.db"_s), u"/tmp/a.db"_s);
}

// Empty strings and a 0 port mean the parse failed or the address named none. The options case
// shows %3D decoded to = and each value single-quoted. A password anywhere, or an option name that
// is not a plain keyword, makes the parse fail.
INSTANTIATE_TEST_SUITE_P(
    All, ServerAddressTest,
    ::testing::Values(
        AddressCase{"full", "postgresql://office@db.school.cn:5433/kelvora", true, true, "office", "db.school.cn", 5433,
                    "kelvora", ""},
        AddressCase{"host_and_database_only", "postgresql://10.0.0.5/timetable", true, true, "", "10.0.0.5", 0,
                    "timetable", ""},
        AddressCase{"short_scheme", "postgres://u@h/d", true, true, "u", "h", 0, "d", ""},
        AddressCase{"options_are_quoted", "postgresql://u@h/d?sslmode=require&options=-csearch_path%3Ds1", true, true,
                    "u", "h", 0, "d", "sslmode='require';options='-csearch_path=s1'"},
        AddressCase{"password_in_the_user_part", "postgresql://u:secret@h/d", true, false, "", "", 0, "", ""},
        AddressCase{"password_as_an_option", "postgresql://u@h/d?password=secret", true, false, "", "", 0, "", ""},
        AddressCase{"option_that_is_not_a_keyword", "postgresql://u@h/d?x%20y=1", true, false, "", "", 0, "", ""},
        AddressCase{"no_database", "postgresql://u@h", true, false, "", "", 0, "", ""},
        AddressCase{"no_host", "postgresql:///d", true, false, "", "", 0, "", ""},
        AddressCase{"a_file_path", "/home/office/CourseTable.db", false, false, "", "", 0, "", ""},
        AddressCase{"a_relative_file", "CourseTable.db", false, false, "", "", 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerOpen, AnUnreachableServerIsReportedWithoutThePasswordSource) {
    Database db;
    // Port 1 on the loopback address: nothing listens there.
    const QString err = db.Open(u"postgresql://nobody@127.0.0.1:1/none?connect_timeout=2"_s);
    // The error names the server by its display form, which drops the query part.
    // connect_timeout=2 keeps the attempt short.
    EXPECT_TRUE(err.contains(u"postgresql://nobody@127.0.0.1:1/none"_s)) << err.toStdString();
    EXPECT_FALSE(db.IsOpen());
}

// ---- The same behaviour on both dialects -------------------------------------------------------

class DialectTest : public kelvora::testing::StoreFixture {};

TEST_F(DialectTest, NamesFoldOnlyLatinLettersAThroughZ) {
    const int abc = AddProject(u"Grade ABC 课表"_s);
    const int wide = AddProject(u"Ａ班"_s);  // full-width A: not folded, as the engine does not
    EXPECT_EQ(FindProjectByName(Db(), u"grade abc 课表"_s)->kbid, abc);
    // Leading and trailing spaces are trimmed and ASCII letters fold, so this finds the same
    // project.
    EXPECT_EQ(FindProjectByName(Db(), u"  GRADE ABC 课表 "_s)->kbid, abc);
    EXPECT_EQ(FindProjectByName(Db(), u"Ａ班"_s)->kbid, wide);
    // Full-width lower-case a is its own code point and is not folded to the full-width capital,
    // so no project matches.
    EXPECT_FALSE(FindProjectByName(Db(), u"ａ班"_s).has_value());
    // Account names fold the same way, so ADMIN signs in to the delivered account.
    EXPECT_EQ(SignIn(Db(), u"ADMIN"_s, u"480397"_s).outcome, SignInResult::Outcome::Ok);
}

TEST_F(DialectTest, TextOrderIsCodePointOrder) {
    for (const QString& name : {u"b"_s, u"B"_s, u"一班"_s, u"a"_s, u"Ａ"_s, u"_"_s}) AddProject(name);
    QSqlQuery q(Db());
    ASSERT_EQ(Exec(q, u"SELECT KBMC FROM KBSet ORDER BY KBMC"_s), QString());
    QStringList names;
    while (q.next()) names << q.value(0).toString();
    // Code point order puts B (U+0042) before _ (U+005F), then a (U+0061), b, 一 (U+4E00) and Ａ
    // (U+FF21). Both dialects must sort by code points, not by any locale rule.
    EXPECT_EQ(names, (QStringList{u"B"_s, u"_"_s, u"a"_s, u"b"_s, u"一班"_s, u"Ａ"_s}));
}

TEST_F(DialectTest, TypedPlaceholdersWorkWhereTheStatementDoesNotFixTheType) {
    const int source = AddProject(u"源"_s);
    // In INSERT … SELECT the bound values sit in the select list, where no column fixes their
    // type. kTextParam and kIntParam are filled in by arg as placeholders that carry a type. The
    // bound values are the new name, the SHANGWU value and the source key.
    Run(u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, RowH, OpenFlag) "
        "SELECT %1, ZAOSHANG, %2, XIAWU, WANSHANG, XING6, XING7, ColW, RowH, 0 FROM KBSet WHERE KBID = ?"_s.arg(
            kTextParam, kIntParam),
        {u"副本"_s, 6, source});
    // Count reads the first column of the one matching row, here SHANGWU, so 6 shows the integer
    // placeholder was stored.
    EXPECT_EQ(Count(u"SELECT SHANGWU FROM KBSet WHERE KBMC = ?"_s, {u"副本"_s}), 6);
}

TEST_F(DialectTest, RowInserterKeepsTheOrderAcrossFullAndPartialStatements) {
    const int kbid = AddProject(u"P"_s);
    // With 4 as the last argument, ten rows are written as 4 + 4 + 2, and SJID order must still
    // match the order of Add calls.
    RowInserter insert(Db(), u"SJSet"_s, {u"KBID"_s, u"JS"_s, u"SJ"_s}, 4);
    for (int js = 1; js <= 10; ++js) ASSERT_EQ(insert.Add({kbid, js, u"第%1节"_s.arg(js)}), QString());
    EXPECT_FALSE(insert.Add({kbid, 11}).isEmpty());  // a row with a missing value is refused
    // Finish writes what is still pending, so it comes before RowsWritten and the read-back.
    ASSERT_EQ(insert.Finish(), QString());
    // The refused row is not counted.
    EXPECT_EQ(insert.RowsWritten(), 10);
    QSqlQuery q(Db());
    ASSERT_EQ(Exec(q, u"SELECT JS, SJ FROM SJSet ORDER BY SJID"_s), QString());
    for (int js = 1; js <= 10; ++js) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), js);
        EXPECT_EQ(q.value(1).toString(), u"第%1节"_s.arg(js));
    }
}

TEST_F(DialectTest, RowUpdaterSetsTheRowsItNamesOnly) {
    const int kbid = AddProject(u"P"_s);
    std::vector<int> teachers;
    for (int i = 0; i < 5; ++i) teachers.push_back(AddTeacher(kbid, u"教师%1"_s.arg(i)));
    // Sets TeacherZKS on rows matched by both KBID and TeacherID. Each Add gives the new value
    // first, then the keys in that order.
    RowUpdater update(Db(), u"TeacherSet"_s, {u"TeacherZKS"_s}, {u"KBID"_s, u"TeacherID"_s});
    for (int i : {0, 1, 3, 4}) ASSERT_EQ(update.Add({10 + i, kbid, teachers[size_t(i)]}), QString());
    ASSERT_EQ(update.Add({99, kbid + 1, teachers[2]}), QString());  // another project's key: no row
    ASSERT_EQ(update.Finish(), QString());
    QSqlQuery q(Db());
    ASSERT_EQ(Exec(q, u"SELECT TeacherZKS FROM TeacherSet ORDER BY TeacherID"_s), QString());
    // The third teacher keeps the 0 it was added with, because its update named another project.
    // The others got 10 + i.
    for (int expected : {10, 11, 0, 13, 14}) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), expected);
    }
}

TEST_F(DialectTest, KeysAfterExplicitKeysComeAfterTheLargest) {
    Run(u"INSERT INTO GradeSet (GradeID, KBID, GradeMC, GradeBZ) VALUES (41, 1, 'x', '')"_s);
    // The explicit key 41 bypassed the key generator, so SyncKeyGenerator moves it past the
    // largest key and the next AddGrade gets 42.
    ASSERT_EQ(SyncKeyGenerator(Db(), u"GradeSet"_s, u"GradeID"_s), QString());
    EXPECT_EQ(AddGrade(1, u"y"_s), 42);
    ASSERT_EQ(SyncKeyGenerator(Db(), u"TeacherSet"_s, u"TeacherID"_s), QString());  // an empty table
    // On an empty table the sync must leave the next key at 1.
    EXPECT_EQ(AddTeacher(1, u"t"_s), 1);
}

// While one client's transaction holds a project, another client's lock waits; it gets the
// lock once the first commits.
TEST_F(DialectTest, AProjectLockKeepsOutASecondClientUntilCommit) {
    const int kbid = AddProject(u"共享"_s);
    const QString second = u"second-client"_s;
    {
        QSqlDatabase other;
        // On a server the second client is a separate session cloned from a freshly opened
        // Database's settings. On SQLite it is a second connection to the same file.
        if (OnServer()) {
            Database peer;  // opened only to borrow its settings
            ASSERT_EQ(peer.Open(DbPath()), QString());
            other = QSqlDatabase::cloneDatabase(peer.Connection(), second);
        } else {
            other = QSqlDatabase::addDatabase(u"QSQLITE"_s, second);
            other.setDatabaseName(DbPath());
            // The 100 ms busy timeout makes the blocked lock fail quickly instead of hanging.
            // lock_timeout does the same on a server.
            other.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=100"_s);
        }
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        if (OnServer()) {
            ASSERT_EQ(Exec(other, u"SET lock_timeout = '100ms'"_s), QString());
        }
        {
            Transaction first(Db());
            ASSERT_EQ(LockProject(Db(), kbid), QString());
            Transaction late(other);
            // first's transaction holds the project, so this attempt must fail once the timeout
            // passes.
            EXPECT_FALSE(LockProject(other, kbid).isEmpty());
            // Committing releases the lock. late leaves scope uncommitted before the retry begins.
            ASSERT_EQ(first.Commit(), QString());
        }
        Transaction retry(other);
        EXPECT_EQ(LockProject(other, kbid), QString());
        EXPECT_EQ(retry.Commit(), QString());
        other.close();
    }
    // The named connection is removed only after other has left scope.
    QSqlDatabase::removeDatabase(second);
}

// ---- Copying a whole database ------------------------------------------------------------------

class CopyDatabaseTest : public kelvora::testing::StoreFixture {
protected:
    // A little of everything: two projects, base data, plan, rules, lessons, settings, accounts.
    void Fill() {
        const int a = AddProject(u"初一课表"_s, 1, 4, 4, 2, 1, 0, 1);
        const int b = AddProject(u"初二课表"_s);
        for (int kbid : {a, b}) {
            const int grade = AddGrade(kbid, u"初一"_s);
            const int klass = AddClass(kbid, u"一班"_s, grade);
            const int math = AddSubject(kbid, u"数学"_s, 1);
            const int t = AddTeacher(kbid, u"王老师"_s);
            AddVenue(kbid, u"实验室"_s, 2);
            AddPlan(kbid, grade, klass, math, t, 5, 1);
            AddLesson(kbid, grade, klass, 2, 3, math, t, 1, 1);
            AddRestriction(kbid, u"教师受限"_s, t, 3, 2, 0);
            Run(u"INSERT INTO LTKE (KBID, ClassID, SubjectID, LTJS, LTCS, APSD) VALUES (?, ?, ?, 2, 1, '上午')"_s,
                {kbid, klass, math});
        }
        // A second account next to the delivered one, so the copy must carry accounts as rows.
        Run(u"INSERT INTO ManageZH (ZHM, ZHMM, ZHLX) VALUES ('教务处', ?, '排课员')"_s, {PasswordDigest(u"pw"_s)});
        Run(u"INSERT INTO PrintSet (SETNAME, SETVALUE1, SETVALUE2, SETVALUE3) VALUES ('纸张类型', 'A4', '', '')"_s);
        Run(u"UPDATE SYSPKSet SET SETVALUE = 0 WHERE SETNAME = '显示教师课表'"_s);
    }
};

TEST_F(CopyDatabaseTest, RoundTripThroughAnotherDatabaseGivesIdenticalRows) {
    Fill();
    // Each entry stands for one row, which is why the copy's row count is compared with the list's
    // length.
    const QStringList original = kelvora::testing::DumpAllRows(Db());
    // Through a file and back to a database of this run's kind: server -> SQLite -> server in the
    // server run.
    using kelvora::testing::TestDatabase;
    // middle is always a file, and last takes this run's default kind.
    TestDatabase middle(u"middle.db"_s, TestDatabase::Kind::File), last(u"last.db"_s);
    ASSERT_EQ(middle.Error(), QString());
    Database there, back;
    ASSERT_EQ(there.Open(middle.Address()), QString());
    ASSERT_EQ(back.Open(last.Address()), QString());
    QStringList tables;
    // The callback records table names in copy order, which must equal TableNames().
    const CopyOutcome out = CopyDatabase(Db(), there.Connection(), [&](const QString& t, int) { tables << t; });
    ASSERT_TRUE(out.Ok()) << out.error.toStdString();
    EXPECT_EQ(out.rows, original.size());
    EXPECT_EQ(tables, TableNames());
    // The second copy starts from the file, so a value changed on either leg shows in the
    // comparisons below.
    ASSERT_TRUE(CopyDatabase(there.Connection(), back.Connection()).Ok());
    EXPECT_EQ(kelvora::testing::DumpAllRows(there.Connection()), original);
    EXPECT_EQ(kelvora::testing::DumpAllRows(back.Connection()), original);
    // New rows get keys after the copied ones.
    QString error;
    const auto key = store::Insert(there.Connection(), u"INSERT INTO KBSet (KBMC) VALUES ('新')"_s, {}, &error);
    ASSERT_TRUE(key) << error.toStdString();
    // Two projects were copied, giving KBSet keys 1 and 2. The new row getting 3 shows the copy
    // left the target's key generator past the copied keys.
    EXPECT_EQ(*key, 3);
}

TEST_F(CopyDatabaseTest, ATargetWithDataIsRefusedAndLeftAlone) {
    Fill();
    kelvora::testing::TestDatabase other(u"other.db"_s);
    Database target;
    ASSERT_EQ(target.Open(other.Address()), QString());
    // Changing the password gives the target data beyond its delivered state, so it no longer
    // counts as empty.
    ASSERT_EQ(ChangePassword(target.Connection(), 1, u"480397"_s, u"new"_s, u"new"_s), PasswordChange::Ok);
    const QStringList before = kelvora::testing::DumpAllRows(target.Connection());
    const CopyOutcome out = CopyDatabase(Db(), target.Connection());
    EXPECT_FALSE(out.Ok());
    // targetNotEmpty tells this refusal apart from a failed copy, and the target's rows must be
    // unchanged.
    EXPECT_TRUE(out.targetNotEmpty);
    EXPECT_EQ(kelvora::testing::DumpAllRows(target.Connection()), before);
}

TEST_F(CopyDatabaseTest, AFailureHalfWayLeavesTheTargetAsItWas) {
    if (OnServer()) GTEST_SKIP() << "only an SQLite file can hold text in an integer field";
    Fill();
    kelvora::testing::TestDatabase other(u"other.db"_s);
    Database target;
    ASSERT_EQ(target.Open(other.Address()), QString());
    const QStringList before = kelvora::testing::DumpAllRows(target.Connection());
    // A lesson whose day is not a number (an old or damaged file) cannot be copied.
    Run(u"UPDATE ClassKB SET ZS = 'Mon' WHERE ClassKBID = 2"_s);
    const CopyOutcome out = CopyDatabase(Db(), target.Connection());
    EXPECT_FALSE(out.Ok());
    // The error names the table whose row could not be copied.
    EXPECT_TRUE(out.error.contains(u"ClassKB"_s)) << out.error.toStdString();
    // The target was empty, so the flag stays false. Whatever the copy wrote before failing must
    // be gone, leaving the earlier dump.
    EXPECT_FALSE(out.targetNotEmpty);
    EXPECT_EQ(kelvora::testing::DumpAllRows(target.Connection()), before);
}
