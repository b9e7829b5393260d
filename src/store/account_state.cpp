/*
 * Keeps per-account state in ZHState, plus an in-memory map from database connection name to the
 * signed-in account. The map is process-wide and guarded by one mutex. The table is created on
 * first need, and each writer touches one account's row through an insert-or-update.
 * RecordSignInFailure increments the count in one statement, reads it back, and derives the next
 * retry time from SignInWaitAfter.
 */
#include "store/account_state.h"

#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <algorithm>

#include "store/sql.h"

namespace kelvora::store {
namespace {

// Function-local statics are constructed on first use, thread-safely in C++11 and later, so the
// lock and the map exist before any caller needs them.
QMutex& SessionLock() {
    static QMutex mutex;
    return mutex;
}
QHash<QString, int>& Sessions() {
    static QHash<QString, int> sessions;
    return sessions;
}

// Writes the account's row only: inserted the first time, updated after.
QString Upsert(const QSqlDatabase& db, int accountId, const QString& field, const QVariant& value) {
    // field is pasted into the statement as a column name rather than bound. excluded.%1 is the
    // value the insert tried to write, so only that column of an existing row changes.
    return Exec(
        db,
        u"INSERT INTO ZHState (ZHID, %1) VALUES (?, ?) ON CONFLICT (ZHID) DO UPDATE SET %1 = excluded.%1"_s
            .arg(field),
        {accountId, value});
}

}  // namespace

void SetSessionAccount(const QSqlDatabase& db, int accountId) {
    QMutexLocker locker(&SessionLock());
    // A non-positive id signs the connection out by dropping its entry, so SessionAccount falls
    // back to 0.
    if (accountId > 0)
        Sessions().insert(db.connectionName(), accountId);
    else
        Sessions().remove(db.connectionName());
}

int SessionAccount(const QSqlDatabase& db) {
    QMutexLocker locker(&SessionLock());
    return Sessions().value(db.connectionName(), 0);
}

QString EnsureAccountStateTable(const QSqlDatabase& db) {
    // On PostgreSQL, to_regclass looks up the lower-case name that the unquoted ZHState folds to.
    // On SQLite the table list is searched case-insensitively.
    const bool server = DialectOf(db) == Dialect::PostgreSQL;
    if (server) {
        if (QueryInt(db, u"SELECT CASE WHEN to_regclass('zhstate') IS NULL THEN 0 ELSE 1 END"_s) == 1)
            return {};
    } else if (db.tables().contains(u"ZHState"_s, Qt::CaseInsensitive)) {
        return {};
    }
    // The checks above run outside any transaction; only a database without the table opens one.
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    // Two clients upgrading one server database at once: the second waits and finds the table.
    if (server) {
        // The advisory transaction lock is held until the transaction ends, so a second client
        // blocks here and then finds the table on the recheck.
        if (QString err = Exec(db, u"SELECT pg_advisory_xact_lock(4805397)"_s); !err.isEmpty()) return err;
        if (QueryInt(db, u"SELECT CASE WHEN to_regclass('zhstate') IS NULL THEN 0 ELSE 1 END"_s) == 1)
            return tx.Commit();
    }
    // IF NOT EXISTS also keeps the statement harmless if the table appeared after the first check.
    if (QString err = Exec(db,
                           u"CREATE TABLE IF NOT EXISTS ZHState (ZHID INTEGER PRIMARY KEY, "
                           u"OpenKBID INTEGER NOT NULL DEFAULT 0, FailedSignIns INTEGER NOT NULL DEFAULT 0, "
                           u"RetryAfter BIGINT NOT NULL DEFAULT 0)"_s);
        !err.isEmpty())
        return err;
    return tx.Commit();
}

int LastOpenedProject(const QSqlDatabase& db, int accountId, QString* error) {
    if (error) error->clear();
    QSqlQuery q(db);
    if (QString err = Exec(q, u"SELECT OpenKBID FROM ZHState WHERE ZHID = ?"_s, {accountId});
        !err.isEmpty()) {
        if (error) *error = err;
        return 0;
    }
    // An account with no row yet reads as 0, the same as no project recorded.
    return q.next() ? q.value(0).toInt() : 0;
}

QString RecordOpenedProject(const QSqlDatabase& db, int accountId, int kbid) {
    return Upsert(db, accountId, u"OpenKBID"_s, kbid);
}

int SignInWaitAfter(int failures) {
    if (failures < kFreeSignInFailures) return 0;
    // 5 failures wait 5 s, 6 wait 10 s and 7 wait 20 s; from 13 failures on the doubled wait
    // reaches 1280 s or more and is capped at 900 s. Limiting the shift to 16 keeps 5 << n within
    // int.
    const int doublings = std::min(failures - kFreeSignInFailures, 16);
    return std::min(kFirstSignInWait << doublings, kMaxSignInWait);
}

SignInThrottle ReadSignInThrottle(const QSqlDatabase& db, int accountId, QString* error) {
    SignInThrottle t;
    if (error) error->clear();
    QSqlQuery q(db);
    if (QString err = Exec(q, u"SELECT FailedSignIns, RetryAfter FROM ZHState WHERE ZHID = ?"_s, {accountId});
        !err.isEmpty()) {
        if (error) *error = err;
        return t;
    }
    if (q.next()) {
        t.failures = q.value(0).toInt();
        t.retryAfter = q.value(1).toLongLong();
    }
    return t;
}

SignInThrottle RecordSignInFailure(const QSqlDatabase& db, int accountId, qint64 now, QString* error) {
    // Counted in the database, so that neither a restart nor a second window resets the count;
    // the increment is one statement, so two windows failing at once both count.
    QString err =
        Exec(db,
             u"INSERT INTO ZHState (ZHID, FailedSignIns) VALUES (?, 1) ON CONFLICT (ZHID) DO UPDATE SET "
             u"FailedSignIns = ZHState.FailedSignIns + 1"_s,
             {accountId});
    SignInThrottle t;
    // The count is read back rather than computed, so a failure recorded by another window at the
    // same moment is included.
    if (err.isEmpty()) t = ReadSignInThrottle(db, accountId, &err);
    if (err.isEmpty()) {
        // While the count is below kFreeSignInFailures, no RetryAfter is written.
        if (const int wait = SignInWaitAfter(t.failures); wait > 0) {
            t.retryAfter = now + wait;
            err = Upsert(db, accountId, u"RetryAfter"_s, t.retryAfter);
        }
    }
    if (error) *error = err;
    return t;
}

QString ClearSignInFailures(const QSqlDatabase& db, int accountId) {
    // The FailedSignIns <> 0 condition skips writing a row that is already clear, and an account
    // with no row is left without one.
    return Exec(
        db, u"UPDATE ZHState SET FailedSignIns = 0, RetryAfter = 0 WHERE ZHID = ? AND FailedSignIns <> 0"_s,
        {accountId});
}

}  // namespace kelvora::store
