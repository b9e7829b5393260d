/*
 * Signs accounts in against ManageZH and changes their passwords, both gated by the ZHState
 * throttle. Each path reads the stored hash and the throttle, and refuses while the retry time
 * lies ahead. It then checks the password and records a failure or clears the count before any
 * write. Password writes apply only while the stored hash still equals the one checked. A
 * successful sign-in also binds the account to the connection for SessionAccount.
 */
#include "store/accounts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlQuery>

#include "store/account_state.h"
#include "store/password_hash.h"
#include "store/sql.h"

namespace kelvora::store {

// Upper-case hexadecimal MD5 of the UTF-8 bytes, always 32 characters whatever the input length.
QString PasswordDigest(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

SignInResult SignIn(const QSqlDatabase& db, const QString& account, const QString& password,
                    std::optional<qint64> now) {
    SignInResult r;
    if (account.isEmpty()) {
        r.outcome = SignInResult::Outcome::EmptyAccount;
        return r;
    }
    // A given now makes the throttle checks reproducible; otherwise the current wall-clock seconds
    // are used.
    const qint64 clock = now.value_or(QDateTime::currentSecsSinceEpoch());
    QSqlQuery q(db);
    // The name is folded and compared through NameEquals. ORDER BY ZHID makes the lowest key win
    // when several rows match.
    if (QString err = Exec(q,
                           u"SELECT ZHID, ZHM, ZHMM, ZHLX FROM ManageZH WHERE "_s + NameEquals(u"ZHM"_s) +
                               u" ORDER BY ZHID"_s,
                           {FoldName(account)});
        !err.isEmpty()) {
        r.error = err;
        return r;
    }
    if (!q.next()) {
        r.outcome = SignInResult::Outcome::NoSuchAccount;
        return r;
    }
    const int id = q.value(0).toInt();
    const QString stored = q.value(2).toString();
    QString err;
    const SignInThrottle throttle = ReadSignInThrottle(db, id, &err);
    if (!err.isEmpty()) {
        r.error = err;
        return r;
    }
    r.failures = throttle.failures;
    // Equal times already allow an attempt: retryAfter 1000 at clock 1000 goes on to the password
    // check.
    if (throttle.retryAfter > clock) {
        // The password is not even looked at: waiting is the only way on.
        r.outcome = SignInResult::Outcome::MustWait;
        // Remaining seconds: retryAfter 1030 at clock 1000 gives 30.
        r.waitSeconds = static_cast<int>(throttle.retryAfter - clock);
        return r;
    }
    const PasswordCheck check = CheckPassword(stored, password);
    if (!check.matches) {
        const SignInThrottle after = RecordSignInFailure(db, id, clock, &err);
        if (!err.isEmpty()) {
            r.error = err;
            return r;
        }
        // Reports the count after this failure, so SignInWaitMessage can show it.
        r.failures = after.failures;
        r.outcome = SignInResult::Outcome::WrongPassword;
        return r;
    }
    // Skipping the clear when the count is zero avoids a write on every ordinary sign-in.
    if (throttle.failures > 0) {
        if (err = ClearSignInFailures(db, id); !err.isEmpty()) {
            r.error = err;
            return r;
        }
    }
    if (check.needsRehash) {
        // Only if nobody changed the password meanwhile.
        if (err = Exec(db, u"UPDATE ManageZH SET ZHMM = ? WHERE ZHID = ? AND ZHMM = ?"_s,
                       {HashPassword(password), id, stored});
            !err.isEmpty()) {
            r.error = err;
            return r;
        }
    }
    r.outcome = SignInResult::Outcome::Ok;
    r.failures = 0;
    r.accountId = id;
    r.account = q.value(1).toString();
    r.accountType = q.value(3).toString();
    // The session is set only after every write above has succeeded.
    SetSessionAccount(db, id);
    return r;
}

QString SignInWaitMessage(const SignInResult& result) {
    return u"对不起，此帐号已连续%1次密码错误，为防止猜测密码，请在%2秒后再试！"_s.arg(result.failures)
        .arg(result.waitSeconds);
}

PasswordChange ChangePassword(const QSqlDatabase& db, int accountId, const QString& oldPassword,
                              const QString& newPassword1, const QString& newPassword2, SignInResult* wait,
                              std::optional<qint64> now) {
    // Without a stored text the change stops with DatabaseError, before any throttle check.
    const auto stored = QueryText(db, u"SELECT ZHMM FROM ManageZH WHERE ZHID = ?"_s, {accountId});
    if (!stored) return PasswordChange::DatabaseError;
    const qint64 clock = now.value_or(QDateTime::currentSecsSinceEpoch());
    QString err;
    const SignInThrottle throttle = ReadSignInThrottle(db, accountId, &err);
    if (!err.isEmpty()) return PasswordChange::DatabaseError;
    if (throttle.retryAfter > clock) {
        if (wait) {
            wait->outcome = SignInResult::Outcome::MustWait;
            wait->failures = throttle.failures;
            wait->waitSeconds = static_cast<int>(throttle.retryAfter - clock);
        }
        return PasswordChange::MustWait;
    }
    // A wrong old password counts as a failed sign-in, so repeated tries through this form face
    // the same waits as sign-in.
    if (!CheckPassword(*stored, oldPassword).matches) {
        RecordSignInFailure(db, accountId, clock, &err);
        return err.isEmpty() ? PasswordChange::WrongOldPassword : PasswordChange::DatabaseError;
    }
    if (throttle.failures > 0 && !ClearSignInFailures(db, accountId).isEmpty())
        return PasswordChange::DatabaseError;
    // The two new entries are compared only after the old password has been verified and the count
    // cleared, so a mismatch here is not a failure.
    if (newPassword1 != newPassword2) return PasswordChange::NewPasswordsDiffer;
    // One statement: after a crash the row holds the old form or the new one, never a mix. It
    // changes nothing when another window changed the password since it was checked above.
    QSqlQuery q(db);
    if (!Exec(q, u"UPDATE ManageZH SET ZHMM = ? WHERE ZHID = ? AND ZHMM = ?"_s,
              {HashPassword(newPassword1), accountId, *stored})
             .isEmpty())
        return PasswordChange::DatabaseError;
    // Zero affected rows means the stored hash changed after it was read, which is reported as a
    // wrong old password.
    return q.numRowsAffected() == 1 ? PasswordChange::Ok : PasswordChange::WrongOldPassword;
}

}  // namespace kelvora::store
