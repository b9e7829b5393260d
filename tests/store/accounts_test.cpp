/*
 * Checks sign-in, password change and the choice of project to open against the fixture's
 * database, which the tests assume holds an account Admin with password 480397 and type 系统管理员.
 * Sign-in cases run as one parameterised test, one row per case. The project tests cover an empty
 * table, no flag, a flag, and a KBSet read that fails.
 */
#include <gtest/gtest.h>

#include "store/accounts.h"
#include "store/projects_table.h"
#include "store_fixture.h"

using namespace kelvora;
using namespace kelvora::store;
using Outcome = SignInResult::Outcome;

// One parameter row: a name for the test and its output, the account and password as UTF-16
// literals, and the outcome expected.
struct SignInCase {
    const char* name;
    const char16_t* account;
    const char16_t* password;
    Outcome outcome;
};
// Lets gtest print a case as its name alone in failure messages.
void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }

class SignInTest : public kelvora::testing::StoreFixture, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(SignInTest, Outcome) {
    const SignInCase& c = GetParam();
    const SignInResult r = SignIn(Db(), QString::fromUtf16(c.account), QString::fromUtf16(c.password));
    EXPECT_EQ(r.outcome, c.outcome);
    // Name and type are checked only on success; every Ok row signs in to Admin, so "admin" and
    // "ADMIN" must return the stored spelling "Admin".
    if (c.outcome == Outcome::Ok) {
        EXPECT_EQ(r.account, u"Admin"_s);
        EXPECT_EQ(r.accountType, u"系统管理员"_s);
    }
}

// The last lambda turns each row's name into the test's name, such as
// Cases/SignInTest.Outcome/exactName.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignInTest,
    ::testing::Values(SignInCase{"exactName", u"Admin", u"480397", Outcome::Ok},
                      SignInCase{"lowerCaseName", u"admin", u"480397", Outcome::Ok},
                      SignInCase{"upperCaseName", u"ADMIN", u"480397", Outcome::Ok},
                      SignInCase{"wrongPassword", u"Admin", u"480398", Outcome::WrongPassword},
                      SignInCase{"passwordWithBlank", u"Admin", u"480397 ", Outcome::WrongPassword},
                      SignInCase{"emptyPassword", u"Admin", u"", Outcome::WrongPassword},
                      SignInCase{"emptyAccount", u"", u"480397", Outcome::EmptyAccount},
                      SignInCase{"unknownAccount", u"Guest", u"480397", Outcome::NoSuchAccount},
                      SignInCase{"likePatternIsNotAWildcard", u"Adm%", u"480397", Outcome::NoSuchAccount}),
    [](const auto& info) { return std::string(info.param.name); });

class PasswordChangeTest : public kelvora::testing::StoreFixture {};

TEST_F(PasswordChangeTest, ChangesOnlyWhenOldMatchesAndNewEntriesAgree) {
    const int id = SignIn(Db(), u"Admin"_s, u"480397"_s).accountId;
    // Both refusals come first; the sign-in that follows shows that neither of them wrote a new
    // password.
    EXPECT_EQ(ChangePassword(Db(), id, u"wrong"_s, u"a"_s, u"a"_s), PasswordChange::WrongOldPassword);
    EXPECT_EQ(ChangePassword(Db(), id, u"480397"_s, u"abc"_s, u"abd"_s), PasswordChange::NewPasswordsDiffer);
    EXPECT_EQ(SignIn(Db(), u"Admin"_s, u"480397"_s).outcome, Outcome::Ok);
    EXPECT_EQ(ChangePassword(Db(), id, u"480397"_s, u"12345678"_s, u"12345678"_s), PasswordChange::Ok);
    EXPECT_EQ(SignIn(Db(), u"Admin"_s, u"480397"_s).outcome, Outcome::WrongPassword);
    EXPECT_EQ(SignIn(Db(), u"Admin"_s, u"12345678"_s).outcome, Outcome::Ok);
    // An empty new password is accepted.
    EXPECT_EQ(ChangePassword(Db(), id, u"12345678"_s, QString(), QString()), PasswordChange::Ok);
    // After an empty new password is set, signing in with an empty password succeeds.
    EXPECT_EQ(SignIn(Db(), u"Admin"_s, QString()).outcome, Outcome::Ok);
}

class ProjectToOpenTest : public kelvora::testing::StoreFixture {};

TEST_F(ProjectToOpenTest, NoProjectMeansNothingToOpen) {
    // The error is preset so the test sees that an empty table clears it rather than leaving it as
    // it was.
    QString error = u"untouched"_s;
    EXPECT_FALSE(ProjectToOpen(Db(), &error).has_value());
    EXPECT_EQ(error, QString());
}

TEST_F(ProjectToOpenTest, WithoutOpenFlagTheSmallestKeyIsOpened) {
    const int first = AddProject(u"甲"_s);
    AddProject(u"乙"_s);
    EXPECT_EQ(ProjectToOpen(Db()), first);
}

// A failed read of KBSet is reported, never taken for "no project".
TEST_F(ProjectToOpenTest, ReadFailuresAreReportedNotTakenForNone) {
    AddProject(u"甲"_s);
    Run(u"ALTER TABLE KBSet RENAME COLUMN OpenFlag TO Unreadable"_s);
    // Each error starts non-empty, so a call that fails without writing its error is caught by the
    // loop below.
    QString toOpen = u"untouched"_s, list = u"untouched"_s, byName = u"untouched"_s;
    EXPECT_FALSE(ProjectToOpen(Db(), &toOpen).has_value());
    EXPECT_TRUE(ListProjects(Db(), &list).isEmpty());
    EXPECT_FALSE(FindProjectByName(Db(), u"甲"_s, &byName).has_value());
    for (const QString& error : {toOpen, list, byName}) {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_NE(error, u"untouched"_s);
    }
}

TEST_F(ProjectToOpenTest, TheFlaggedProjectIsOpenedAndMarkingKeepsOneFlag) {
    AddProject(u"甲"_s);
    const int second = AddProject(u"乙"_s, 1, 4, 4, 2, 0, 0, 1);
    const int third = AddProject(u"丙"_s);
    // No project has been marked, so the flagged one, second, wins over the smaller key of the
    // first.
    EXPECT_EQ(ProjectToOpen(Db()), second);
    ASSERT_EQ(MarkProjectOpen(Db(), third), QString());
    // Marking third clears the flag on second, so exactly one row stays flagged.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBSet WHERE OpenFlag = 1"_s), 1);
    EXPECT_EQ(ProjectToOpen(Db()), third);
}
