#pragma once
// Accounts (ManageZH): sign-in check and password change.

#include <QSqlDatabase>
#include <QString>

namespace kelvora::store {

// MD5 of the password's bytes as 32 upper-case hexadecimal digits. The bytes are the UTF-8
// encoding (for the digits and Latin letters accepted at sign-in this equals the old code page).
QString PasswordDigest(const QString& password);

struct SignInResult {
    enum class Outcome { Ok, EmptyAccount, NoSuchAccount, WrongPassword, DatabaseError };
    Outcome outcome = Outcome::DatabaseError;
    int accountId = 0;    // ZHID
    QString account;      // ZHM as stored
    QString accountType;  // ZHLX
    QString error;        // database error text for DatabaseError
};

// Account names are compared ignoring the case of Latin letters; the digest exactly.
SignInResult SignIn(const QSqlDatabase& db, const QString& account, const QString& password);

enum class PasswordChange { Ok, WrongOldPassword, NewPasswordsDiffer, DatabaseError };
PasswordChange ChangePassword(const QSqlDatabase& db, int accountId, const QString& oldPassword,
                              const QString& newPassword1, const QString& newPassword2);

}  // namespace kelvora::store
