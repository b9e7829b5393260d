#pragma once
// Per-account state kept beside ManageZH in the table ZHState (one row per account, created on
// first need): the project the account last worked on and its run of failed sign-ins.
//
// ZHState was added to the schema later: Database::Open creates it in an older database of
// ours (nothing else of the file is altered). The project flag KBSet.OpenFlag stays for older
// copies of the program reading an SQLite file; on a server it is no longer written, since a
// statement writing every project's row made clients of different projects wait for (and
// deadlock with) each other, and one flag for everybody made offices reopen each other's work.

#include <QSqlDatabase>
#include <QString>

namespace kelvora::store {

// The account signed in on connection `db`; 0 when none signed in (kelvora-cli, scripts), which
// has a ZHState row of its own. SignIn sets it.
void SetSessionAccount(const QSqlDatabase& db, int accountId);
int SessionAccount(const QSqlDatabase& db);

// Creates ZHState when the database lacks it. Returns the error text, empty on success.
QString EnsureAccountStateTable(const QSqlDatabase& db);

// The project account `accountId` last opened; 0 when none recorded.
int LastOpenedProject(const QSqlDatabase& db, int accountId, QString* error = nullptr);
// Records `kbid` as the project `accountId` has open (writes that account's row only).
QString RecordOpenedProject(const QSqlDatabase& db, int accountId, int kbid);

// Failed sign-ins: after kFreeSignInFailures failures in a row, each further attempt must wait;
// the wait doubles with every further failure, up to kMaxSignInWait seconds.
inline constexpr int kFreeSignInFailures = 5;
inline constexpr int kFirstSignInWait = 5;      // seconds
inline constexpr int kMaxSignInWait = 15 * 60;  // seconds
// The wait after `failures` failures in a row (0 below kFreeSignInFailures).
int SignInWaitAfter(int failures);

struct SignInThrottle {
    int failures = 0;
    qint64 retryAfter = 0;  // seconds since the epoch; no attempt is checked before
};
SignInThrottle ReadSignInThrottle(const QSqlDatabase& db, int accountId, QString* error = nullptr);
// Counts one more failure at `now` and returns the state after it.
SignInThrottle RecordSignInFailure(const QSqlDatabase& db, int accountId, qint64 now,
                                   QString* error = nullptr);
QString ClearSignInFailures(const QSqlDatabase& db, int accountId);

}  // namespace kelvora::store
