#pragma once
// Copying a whole database (every project, the accounts and the settings) into another one, e.g.
// from an SQLite file to a PostgreSQL server when a school moves to a shared database, or back.

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace kelvora::store {

// True when `db` holds nothing but what a new database is delivered with: no project, no row of
// a per-project table, no print setting and no account but the delivered Admin with its initial
// password. `error` is set when the database cannot be read.
bool HoldsOnlyDeliveredRows(const QSqlDatabase& db, QString* error = nullptr);

struct CopyOutcome {
    QString error;  // empty on success
    bool targetNotEmpty = false;
    int rows = 0;  // rows copied, all tables together
    bool Ok() const { return error.isEmpty(); }
};

// Copies every row of every table from `source` to `target`, keys unchanged, in one transaction
// on the target (a failure leaves it as it was) while the source is read from one snapshot.
// Both must already carry the schema (Database::Open gives it). A target holding more than the
// delivered rows is refused (targetNotEmpty); its delivered rows are replaced by the source's.
// `tableDone` is called after each table with its name and row count.
CopyOutcome CopyDatabase(const QSqlDatabase& source, const QSqlDatabase& target,
                         const std::function<void(const QString& table, int rows)>& tableDone = {});

}  // namespace kelvora::store
