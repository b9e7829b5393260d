#pragma once
// Transactions that survive what a shared server does to them: a deadlock or serialization
// failure (another client won) reruns the whole transaction a few times; a dropped connection is
// reopened with growing pauses and the work rerun once when it is known not to have committed.
//
// Lock order. Every transaction of the program takes its row locks in this order, so that two
// clients cannot wait for each other in a circle:
//   1. the project's KBSet row (LockProject), first statement of a transaction that writes the
//      project;
//   2. the project's rows in the per-project tables (ClassKB, ClassPlan, ...), never another
//      project's;
//   3. the account's own ZHState row (open project, failed sign-ins).
// No statement writes rows of a project other than the one being worked on.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>

namespace kelvora::store {

enum class FailureKind {
    None,
    Conflict,        // deadlock (40P01) or serialization failure (40001): run again
    ConnectionLost,  // the server went away or ended our session
    Other,
};
FailureKind Classify(const QSqlError& error);
// The error of the last statement, transaction start or commit that failed on this thread.
QSqlError LastFailure();
void ResetLastFailure();

// True when a trivial statement still runs on `db` (outside a transaction).
bool ConnectionAlive(const QSqlDatabase& db);

inline constexpr int kConflictAttempts = 6;
// Pauses before each new attempt to reach a server that went away (seconds, roughly doubling).
inline constexpr double kReconnectPauses[] = {0.2, 0.5, 1.0, 2.0, 4.0};

// Runs `body` (statements only, no Transaction of its own) in a transaction and commits. A
// conflict reruns the whole of it after a short random pause, up to kConflictAttempts times; a
// connection lost before the commit was sent reopens the connection and reruns it once. Returns
// the error text, empty on success; on failure nothing of `body` is stored.
QString RunTransaction(const QSqlDatabase& db, const std::function<QString()>& body);

// Closes and reopens a server connection (same address and options), pausing between attempts
// as kReconnectPauses says. Returns ServerAwayMessage() with the last reason when it stays away.
QString Reconnect(const QSqlDatabase& db);
QString ServerAwayMessage(const QString& reason);

// Test hook: the reopen count of this process.
int ReconnectCount();

}  // namespace kelvora::store
