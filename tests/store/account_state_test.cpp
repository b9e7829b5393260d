// The project each account has open, and the per-account table added to older databases.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "store/account_state.h"
#include "store/accounts.h"
#include "store/projects_table.h"
#include "store/schema.h"
#include "store_fixture.h"

using namespace kelvora;
using namespace kelvora::store;

class AccountStateTest : public kelvora::testing::StoreFixture {
protected:
    QStringList ProjectRows() {
        QStringList rows;
        QSqlQuery q(Db());
        EXPECT_EQ(Exec(q, u"SELECT KBID, KBMC, OpenFlag FROM KBSet ORDER BY KBID"_s), QString());
        while (q.next())
            rows << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
        return rows;
    }
};

TEST_F(AccountStateTest, EachAccountReopensItsOwnProject) {
    const int a = AddProject(u"初一"_s), b = AddProject(u"初二"_s), c = AddProject(u"初三"_s);
    Insert(u"INSERT INTO ManageZH (ZHM, ZHMM, ZHLX) VALUES ('教务二', ?, '排课员')"_s,
           {PasswordDigest(u"2"_s)});
    Database office1, office2;
    ASSERT_EQ(office1.Open(DbPath()), QString());
    ASSERT_EQ(office2.Open(DbPath()), QString());
    ASSERT_EQ(SignIn(office1.Connection(), u"Admin"_s, u"480397"_s).outcome, SignInResult::Outcome::Ok);
    ASSERT_EQ(SignIn(office2.Connection(), u"教务二"_s, u"2"_s).outcome, SignInResult::Outcome::Ok);
    ASSERT_EQ(MarkProjectOpen(office1.Connection(), b), QString());
    ASSERT_EQ(MarkProjectOpen(office2.Connection(), c), QString());
    EXPECT_EQ(ProjectToOpen(office1.Connection()), b);
    EXPECT_EQ(ProjectToOpen(office2.Connection()), c);
    // The list marks the project of the connection's own account, one at most.
    for (const auto& [db, open] : {std::pair{office1.Connection(), b}, std::pair{office2.Connection(), c}}) {
        int flagged = 0;
        for (const ProjectInfo& p : ListProjects(db)) {
            flagged += p.openFlag;
            EXPECT_EQ(p.openFlag, p.kbid == open) << p.kbid;
        }
        EXPECT_EQ(flagged, 1);
    }
    // Without a sign-in (kelvora-cli) there is a record of its own; until it has one, a file's
    // project-wide flag (the project last opened there by anyone) is followed, as before.
    EXPECT_EQ(ProjectToOpen(Db()), OnServer() ? a : c);
    ASSERT_EQ(MarkProjectOpen(Db(), a), QString());
    EXPECT_EQ(ProjectToOpen(office1.Connection()), b);
    // A deleted project is not reopened: the smallest key is.
    Run(u"DELETE FROM KBSet WHERE KBID = ?"_s, {b});
    Run(u"UPDATE KBSet SET OpenFlag = 0"_s);
    EXPECT_EQ(ProjectToOpen(office1.Connection()), a);
}

TEST_F(AccountStateTest, OnAServerOpeningAProjectWritesNoProjectRow) {
    const int a = AddProject(u"初一"_s, 1, 4, 4, 2, 0, 0, 1);
    const int b = AddProject(u"初二"_s);
    const QStringList before = ProjectRows();
    ASSERT_EQ(MarkProjectOpen(Db(), b), QString());
    EXPECT_EQ(ProjectToOpen(Db()), b);
    if (OnServer()) {
        EXPECT_EQ(ProjectRows(), before);
    } else {
        // A file keeps the old flag for older copies of the program.
        EXPECT_EQ(Count(u"SELECT KBID FROM KBSet WHERE OpenFlag = 1"_s), b);
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBSet WHERE OpenFlag = 1"_s), 1);
    }
    EXPECT_EQ(ProjectToOpen(Db()), b);
    EXPECT_NE(a, b);
}

TEST_F(AccountStateTest, OlderDatabaseGainsTheTableAndNothingElseChanges) {
    const int a = AddProject(u"初一"_s, 1, 4, 4, 2, 0, 0, 1);
    AddTeacher(a, u"张伟"_s);
    Run(u"DROP TABLE ZHState"_s);
    const QStringList rows = kelvora::testing::DumpAllRows(Db());
    // What a database of the previous version shows: the flagged project is opened.
    Database older;
    ASSERT_EQ(older.Open(DbPath()), QString());
    EXPECT_EQ(kelvora::testing::DumpAllRows(older.Connection()), rows);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ZHState"_s), 0);
    EXPECT_EQ(ProjectToOpen(older.Connection()), a);
    // Opening it twice more changes nothing either.
    Database again;
    ASSERT_EQ(again.Open(DbPath()), QString());
    EXPECT_EQ(kelvora::testing::DumpAllRows(again.Connection()), rows);
}

TEST_F(AccountStateTest, ReadFailureOfTheAccountRecordIsReported) {
    AddProject(u"初一"_s);
    Run(u"ALTER TABLE ZHState RENAME COLUMN OpenKBID TO Unreadable"_s);
    QString error;
    EXPECT_FALSE(ProjectToOpen(Db(), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(ListProjects(Db(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
