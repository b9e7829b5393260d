#pragma once
// Accounts (ManageZH): sign-in check and password change. Passwords are stored salted and
// slow-hashed (password_hash.h); old MD5 digests are accepted and replaced at the next sign-in.

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kelvora::store {

// MD5 of the password's bytes as 32 upper-case hexadecimal digits: the form older databases
// store (and the delivered Admin row still has, its password being printed in the guide). The
// bytes are the UTF-8 encoding (for the digits and Latin letters accepted at sign-in this
// equals the old code page).
QString PasswordDigest(const QString& password);

struct SignInResult {
    enum class Outcome { Ok, EmptyAccount, NoSuchAccount, WrongPassword, MustWait, DatabaseError };
    Outcome outcome = Outcome::DatabaseError;
    int accountId = 0;    // ZHID
    QString account;      // ZHM as stored
    QString accountType;  // ZHLX
    QString error;        // database error text for DatabaseError
    int waitSeconds = 0;  // MustWait: seconds until the next attempt is checked
    int failures = 0;     // WrongPassword and MustWait: failed sign-ins in a row so far
};

// Account names are compared ignoring the case of Latin letters. After kFreeSignInFailures wrong
// passwords in a row an attempt before the wait is over is answered MustWait without looking at
// the password. A success clears the count, replaces an old stored form by the salted hash and
// makes the account the connection's session account. `now` (seconds since the epoch) is for
// tests; by default the system clock.
SignInResult SignIn(const QSqlDatabase& db, const QString& account, const QString& password,
                    std::optional<qint64> now = std::nullopt);

// The user's message for MustWait.
QString SignInWaitMessage(const SignInResult& result);

// The old password is checked under the sign-in brake: a wrong one counts as a failed sign-in,
// a right one clears the count, and while a wait runs the answer is MustWait without looking at
// the password (`wait`, when given, then holds the failures and seconds for SignInWaitMessage).
enum class PasswordChange { Ok, WrongOldPassword, NewPasswordsDiffer, MustWait, DatabaseError };
PasswordChange ChangePassword(const QSqlDatabase& db, int accountId, const QString& oldPassword,
                              const QString& newPassword1, const QString& newPassword2,
                              SignInResult* wait = nullptr, std::optional<qint64> now = std::nullopt);

}  // namespace kelvora::store
