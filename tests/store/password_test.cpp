// Stored passwords: salted PBKDF2 in a self-describing form, old MD5 digests accepted and
// replaced at the next sign-in, and a growing wait after five wrong passwords in a row.

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "store/account_state.h"
#include "store/accounts.h"
#include "store/password_hash.h"
#include "store_fixture.h"

using namespace kelvora;
using namespace kelvora::store;
using Outcome = SignInResult::Outcome;

// Published PBKDF2-HMAC-SHA256 vectors (RFC 7914 section 11, and the common "password"/"salt"
// set); the 64-byte ones take two output blocks.
struct Pbkdf2Case {
    const char* name;
    const char* password;
    const char* salt;
    int iterations;
    int length;
    const char* hex;
};
void PrintTo(const Pbkdf2Case& c, std::ostream* os) { *os << c.name; }

class Pbkdf2Test : public ::testing::TestWithParam<Pbkdf2Case> {};

TEST_P(Pbkdf2Test, MatchesPublishedVector) {
    const Pbkdf2Case& c = GetParam();
    EXPECT_EQ(Pbkdf2Sha256(c.password, c.salt, c.iterations, c.length).toHex(), QByteArray(c.hex));
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Pbkdf2Test,
    ::testing::Values(Pbkdf2Case{"oneIteration", "password", "salt", 1, 32,
                                 "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
                      Pbkdf2Case{"twoIterations", "password", "salt", 2, 32,
                                 "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
                      Pbkdf2Case{"manyIterations", "password", "salt", 4096, 32,
                                 "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
                      Pbkdf2Case{"twoBlocks", "passwd", "salt", 1, 64,
                                 "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                 "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
                      Pbkdf2Case{"twoBlocksManyIterations", "Password", "NaCl", 80000, 64,
                                 "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                                 "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredPasswordTest, NamesItsSchemeAndCountAndIsSaltedPerHash) {
    const QString a = HashPassword(u"秘密Pass1"_s), b = HashPassword(u"秘密Pass1"_s);
    EXPECT_NE(a, b);  // a salt of its own each time
    EXPECT_TRUE(a.startsWith(u"pbkdf2-sha256$%1$"_s.arg(kPasswordIterations))) << a.toStdString();
    EXPECT_EQ(a.split(u'$').size(), 4);
    for (const QString& stored : {a, b}) {
        EXPECT_TRUE(CheckPassword(stored, u"秘密Pass1"_s).matches);
        EXPECT_FALSE(CheckPassword(stored, u"秘密Pass1"_s).needsRehash);
        EXPECT_FALSE(CheckPassword(stored, u"秘密pass1"_s).matches);
        EXPECT_FALSE(CheckPassword(stored, QString()).matches);
    }
    // Fewer iterations than today's still sign in, and ask to be rehashed.
    const PasswordCheck weak = CheckPassword(HashPassword(u"x"_s, 1000), u"x"_s);
    EXPECT_TRUE(weak.matches);
    EXPECT_TRUE(weak.needsRehash);
}

TEST(StoredPasswordTest, LegacyDigestMatchesInEitherCaseAndAsksForRehash) {
    const QString digest = PasswordDigest(u"480397"_s);
    for (const QString& stored : {digest, digest.toLower()}) {
        const PasswordCheck c = CheckPassword(stored, u"480397"_s);
        EXPECT_TRUE(c.matches);
        EXPECT_TRUE(c.needsRehash);
        EXPECT_FALSE(CheckPassword(stored, u"480398"_s).matches);
    }
}

TEST(StoredPasswordTest, DamagedOrUnknownFormsNeverMatch) {
    const QString good = HashPassword(u"pw"_s, 10);
    const QStringList parts = good.split(u'$');
    const QString forms[] = {
        QString(),
        u"pw"_s,                                                       // clear text is not a form
        u"pbkdf2-sha1$10$"_s + parts[2] + u'$' + parts[3],             // another scheme
        u"pbkdf2-sha256$0$"_s + parts[2] + u'$' + parts[3],            // no iterations
        u"pbkdf2-sha256$-5$"_s + parts[2] + u'$' + parts[3],           // negative
        u"pbkdf2-sha256$99999999999$"_s + parts[2] + u'$' + parts[3],  // would hang the sign-in
        u"pbkdf2-sha256$10$%%%$"_s + parts[3],                         // salt not base64
        u"pbkdf2-sha256$10$"_s + parts[2] + u"$"_s,                    // no key
        u"pbkdf2-sha256$10$"_s + parts[2],                             // a part missing
        good + u"$extra"_s,                                            // a part too many
        PasswordDigest(u"pw"_s).left(31),                              // a digest cut short
    };
    for (const QString& stored : forms)
        EXPECT_FALSE(CheckPassword(stored, u"pw"_s).matches) << stored.toStdString();
    EXPECT_TRUE(CheckPassword(good, u"pw"_s).matches);
}

class AccountSafetyTest : public kelvora::testing::StoreFixture {
protected:
    QString Stored(int id) {
        return QueryText(Db(), u"SELECT ZHMM FROM ManageZH WHERE ZHID = ?"_s, {id}).value_or(u"?"_s);
    }
    int AddAccount(const QString& name, const QString& stored) {
        return Insert(u"INSERT INTO ManageZH (ZHM, ZHMM, ZHLX) VALUES (?, ?, '教师')"_s, {name, stored});
    }
};

TEST_F(AccountSafetyTest, LegacyDigestIsReplacedAtTheFirstSignInOnly) {
    const int id = AddAccount(u"教务处"_s, PasswordDigest(u"Old12345"_s));
    // A wrong password upgrades nothing.
    EXPECT_EQ(SignIn(Db(), u"教务处"_s, u"old12345"_s).outcome, Outcome::WrongPassword);
    EXPECT_EQ(Stored(id), PasswordDigest(u"Old12345"_s));
    const SignInResult ok = SignIn(Db(), u"教务处"_s, u"Old12345"_s);
    ASSERT_EQ(ok.outcome, Outcome::Ok);
    EXPECT_EQ(ok.accountId, id);
    const QString upgraded = Stored(id);
    EXPECT_TRUE(upgraded.startsWith(u"pbkdf2-sha256$"_s)) << upgraded.toStdString();
    EXPECT_FALSE(upgraded.contains(PasswordDigest(u"Old12345"_s)));
    // Signing in again keeps the stored form; the old password still works, others do not.
    EXPECT_EQ(SignIn(Db(), u"教务处"_s, u"Old12345"_s).outcome, Outcome::Ok);
    EXPECT_EQ(Stored(id), upgraded);
    EXPECT_EQ(SignIn(Db(), u"教务处"_s, PasswordDigest(u"Old12345"_s)).outcome, Outcome::WrongPassword);
}

TEST_F(AccountSafetyTest, ChangedPasswordIsStoredSaltedAndOldFormChecked) {
    const int admin = SignIn(Db(), u"Admin"_s, u"480397"_s).accountId;
    ASSERT_GT(admin, 0);
    ASSERT_EQ(ChangePassword(Db(), admin, u"480397"_s, u"新密码1"_s, u"新密码1"_s), PasswordChange::Ok);
    const QString stored = Stored(admin);
    EXPECT_TRUE(stored.startsWith(u"pbkdf2-sha256$"_s));
    EXPECT_FALSE(stored.contains(PasswordDigest(u"新密码1"_s)));
    EXPECT_EQ(ChangePassword(Db(), admin, u"480397"_s, u"a"_s, u"a"_s), PasswordChange::WrongOldPassword);
    EXPECT_EQ(SignIn(Db(), u"admin"_s, u"新密码1"_s).outcome, Outcome::Ok);
    // A change from an account still holding an MD5 digest checks that digest.
    const int teacher = AddAccount(u"Teacher"_s, PasswordDigest(u"t"_s));
    EXPECT_EQ(ChangePassword(Db(), teacher, u"x"_s, u"n"_s, u"n"_s), PasswordChange::WrongOldPassword);
    EXPECT_EQ(ChangePassword(Db(), teacher, u"t"_s, u"n"_s, u"n"_s), PasswordChange::Ok);
    EXPECT_TRUE(CheckPassword(Stored(teacher), u"n"_s).matches);
}

TEST(SignInWaitTest, GrowsAfterTheFreeFailuresUpToTheCap) {
    const std::pair<int, int> cases[] = {
        {0, 0}, {4, 0}, {5, 5}, {6, 10}, {7, 20}, {12, 640}, {13, kMaxSignInWait}, {1000, kMaxSignInWait}};
    for (const auto& [failures, wait] : cases) EXPECT_EQ(SignInWaitAfter(failures), wait) << failures;
}

TEST_F(AccountSafetyTest, FiveWrongPasswordsMakeTheNextAttemptWaitPerAccount) {
    AddAccount(u"Teacher"_s, PasswordDigest(u"t"_s));
    const qint64 t0 = 1'800'000'000;
    for (int i = 1; i <= kFreeSignInFailures; ++i) {
        const SignInResult r = SignIn(Db(), u"Admin"_s, u"guess%1"_s.arg(i), t0);
        ASSERT_EQ(r.outcome, Outcome::WrongPassword) << i;
        EXPECT_EQ(r.failures, i);
    }
    // Even the right password is not looked at before the wait is over.
    SignInResult r = SignIn(Db(), u"Admin"_s, u"480397"_s, t0 + 1);
    EXPECT_EQ(r.outcome, Outcome::MustWait);
    EXPECT_EQ(r.waitSeconds, kFirstSignInWait - 1);
    EXPECT_TRUE(SignInWaitMessage(r).contains(u"4秒"_s));
    // Another account is not held up, and a second connection (another window) sees the wait.
    EXPECT_EQ(SignIn(Db(), u"Teacher"_s, u"t"_s, t0 + 1).outcome, Outcome::Ok);
    Database other;
    ASSERT_EQ(other.Open(DbPath()), QString());
    EXPECT_EQ(SignIn(other.Connection(), u"ADMIN"_s, u"480397"_s, t0 + 1).outcome, Outcome::MustWait);
    // After the wait a sixth failure doubles it.
    r = SignIn(Db(), u"Admin"_s, u"guess6"_s, t0 + kFirstSignInWait);
    EXPECT_EQ(r.outcome, Outcome::WrongPassword);
    r = SignIn(Db(), u"Admin"_s, u"480397"_s, t0 + kFirstSignInWait);
    EXPECT_EQ(r.outcome, Outcome::MustWait);
    EXPECT_EQ(r.waitSeconds, 2 * kFirstSignInWait);
    // The right password after the wait signs in and clears the count.
    EXPECT_EQ(SignIn(Db(), u"Admin"_s, u"480397"_s, t0 + 3 * kFirstSignInWait).outcome, Outcome::Ok);
    EXPECT_EQ(ReadSignInThrottle(Db(), 1).failures, 0);
    EXPECT_EQ(SignIn(Db(), u"Admin"_s, u"wrong"_s, t0 + 3 * kFirstSignInWait).failures, 1);
}

// Changing the password checks the old one under the same brake: guesses there count with the
// sign-in's, and a wait started by either holds up both.
TEST_F(AccountSafetyTest, PasswordChangeGuessesShareTheSignInBrake) {
    const int admin = SignIn(Db(), u"Admin"_s, u"480397"_s).accountId;
    ASSERT_GT(admin, 0);
    const qint64 t0 = 1'800'000'000;
    for (int i = 1; i <= kFreeSignInFailures; ++i) {
        // Guesses through both doors, alternately.
        if (i % 2)
            ASSERT_EQ(ChangePassword(Db(), admin, u"guess%1"_s.arg(i), u"n"_s, u"n"_s, nullptr, t0),
                      PasswordChange::WrongOldPassword)
                << i;
        else
            ASSERT_EQ(SignIn(Db(), u"Admin"_s, u"guess%1"_s.arg(i), t0).outcome, Outcome::WrongPassword) << i;
        EXPECT_EQ(ReadSignInThrottle(Db(), admin).failures, i);
    }
    // The right old password is not looked at during the wait, and nothing changes.
    SignInResult wait;
    EXPECT_EQ(ChangePassword(Db(), admin, u"480397"_s, u"n"_s, u"n"_s, &wait, t0 + 1),
              PasswordChange::MustWait);
    EXPECT_EQ(wait.waitSeconds, kFirstSignInWait - 1);
    EXPECT_EQ(wait.failures, kFreeSignInFailures);
    EXPECT_TRUE(SignInWaitMessage(wait).contains(u"4秒"_s));
    EXPECT_EQ(SignIn(Db(), u"Admin"_s, u"480397"_s, t0 + 1).outcome, Outcome::MustWait);
    // After the wait the right old password changes it and clears the count.
    EXPECT_EQ(ChangePassword(Db(), admin, u"480397"_s, u"新的"_s, u"新的"_s, nullptr, t0 + kFirstSignInWait),
              PasswordChange::Ok);
    EXPECT_EQ(ReadSignInThrottle(Db(), admin).failures, 0);
    EXPECT_EQ(SignIn(Db(), u"Admin"_s, u"新的"_s, t0 + kFirstSignInWait).outcome, Outcome::Ok);
}
