#include "store/accounts.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include "store/sql.h"

namespace kelvora::store {

QString PasswordDigest(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

SignInResult SignIn(const QSqlDatabase& db, const QString& account, const QString& password) {
    SignInResult r;
    if (account.isEmpty()) {
        r.outcome = SignInResult::Outcome::EmptyAccount;
        return r;
    }
    QSqlQuery q(db);
    if (QString err = Exec(q, u"SELECT ZHID, ZHM, ZHMM, ZHLX FROM ManageZH WHERE "_s + NameEquals(u"ZHM"_s) + u" ORDER BY ZHID"_s,
                           {FoldName(account)});
        !err.isEmpty()) {
        r.error = err;
        return r;
    }
    if (!q.next()) {
        r.outcome = SignInResult::Outcome::NoSuchAccount;
        return r;
    }
    if (q.value(2).toString() != PasswordDigest(password)) {
        r.outcome = SignInResult::Outcome::WrongPassword;
        return r;
    }
    r.outcome = SignInResult::Outcome::Ok;
    r.accountId = q.value(0).toInt();
    r.account = q.value(1).toString();
    r.accountType = q.value(3).toString();
    return r;
}

PasswordChange ChangePassword(const QSqlDatabase& db, int accountId, const QString& oldPassword,
                              const QString& newPassword1, const QString& newPassword2) {
    const auto stored = QueryText(db, u"SELECT ZHMM FROM ManageZH WHERE ZHID = ?"_s, {accountId});
    if (!stored) return PasswordChange::DatabaseError;
    if (*stored != PasswordDigest(oldPassword)) return PasswordChange::WrongOldPassword;
    if (newPassword1 != newPassword2) return PasswordChange::NewPasswordsDiffer;
    if (!Exec(db, u"UPDATE ManageZH SET ZHMM = ? WHERE ZHID = ?"_s, {PasswordDigest(newPassword1), accountId})
             .isEmpty())
        return PasswordChange::DatabaseError;
    return PasswordChange::Ok;
}

}  // namespace kelvora::store
