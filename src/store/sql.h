#pragma once
// Small helpers over Qt SQL: prepared statements with bound values, a transaction guard, and the
// few places where SQLite and a PostgreSQL server differ. Table and field names in statements come
// from code only; every value is bound.
//
// Writing SQL that runs on both:
//  - keys: insert without the key and read it back with Insert(); after inserting explicit keys
//    call SyncKeyGenerator() for the table;
//  - names: compare with NameEquals(field) and bind FoldName(value) (only A-Z fold, as in the engine);
//  - many rows: RowInserter (multi-row INSERT in chunks), RowUpdater (many rows' fields by key,
//    a few statements instead of one round trip per row);
//  - a bound value whose type the statement does not fix (select list of INSERT ... SELECT, a
//    VALUES list joined to a table): write kIntParam / kTextParam instead of "?";
//  - flags are INTEGER 0/1: compare with "= 1", never use a bare column or a comparison as a
//    value (a server's booleans are not integers); use CASE WHEN ... THEN 1 ELSE 0 END;
//  - text: "=" and ORDER BY compare code points on both (server text columns use the C collation);
//    LIKE differs in case (SQLite folds A-Z, a server does not): avoid it for names;
//  - groups: GROUP BY does not sort on a server: add ORDER BY;
//  - a transaction that reads rows and writes depending on what it read starts with LockProject().

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace kelvora {
using namespace Qt::StringLiterals;
}

namespace kelvora::store {

// Prepares `sql`, binds `values` in order and executes. Returns the error text, empty on success.
// A read (SELECT) outside a transaction that failed because the server connection dropped is
// run once more on the reopened connection (retry.h); nothing else is ever run twice.
QString Exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// Same on a caller-owned query, so that the caller can walk the result rows afterwards.
QString Exec(QSqlQuery& query, const QString& sql, const QVariantList& values = {});
// Executes an INSERT and returns the new row's key, or std::nullopt with `error` set.
std::optional<int> Insert(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                          QString* error = nullptr);
// Runs a SELECT expected to return one integer (e.g. COUNT(*)); std::nullopt when no row or error.
std::optional<int> QueryInt(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// Text of the first column of the first row; std::nullopt when no row or error.
std::optional<QString> QueryText(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

enum class Dialect { SQLite, PostgreSQL };
Dialect DialectOf(const QSqlDatabase& db);

// A placeholder with its type stated, for a place where the statement does not fix the type of
// the bound value. Valid on both dialects.
inline constexpr QLatin1StringView kIntParam{"CAST(? AS INTEGER)"};
inline constexpr QLatin1StringView kTextParam{"CAST(? AS TEXT)"};

// Names are looked up ignoring the case of the Latin letters A-Z only (the engine's rule): the
// condition "lower(field) = ?" with FoldName(name) bound. On both dialects lower() of a stored
// name folds A-Z only (server text columns use the C collation).
QString NameEquals(const QString& field);
QString FoldName(const QString& name);

// Server connections whose failed reads Exec may rerun on a reopened connection (retry.h);
// Database::Open and Close keep this list.
void RememberServerConnection(const QSqlDatabase& db);
void ForgetServerConnection(const QSqlDatabase& db);

// Makes the rest of the current transaction the only writer of project `kbid`: the project's
// KBSet row is locked on a server, the database's write lock is taken on SQLite. Another client
// saving the same project waits until this transaction ends, so what it read stays true until
// the commit. Call it first in the transaction.
QString LockProject(const QSqlDatabase& db, int kbid);

// After rows were inserted with explicit key values: moves the server's key generator of
// `table` past the largest key, so that later inserts get fresh keys. Nothing to do on SQLite.
QString SyncKeyGenerator(const QSqlDatabase& db, const QString& table, const QString& keyField);

// Inserts rows into one table, in the order they are added: multi-row INSERT statements of up to
// `rowsPerStatement` rows; on a server, rows of integers only go in as whole columns (arrays),
// thousands of rows per statement. Call Finish() to write the last rows.
class RowInserter {
public:
    RowInserter(QSqlDatabase db, const QString& table, const QStringList& fields, int rowsPerStatement = 64);
    // Adds one row (one value per field); returns the error text, empty on success.
    QString Add(const QVariantList& row);
    QString Finish();
    int RowsWritten() const { return m_written; }

private:
    QString Flush();
    QString StatementFor(int rows) const;

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_fieldList;
    QString m_head;
    QString m_tuple;
    int m_fields;
    int m_rowsPerStatement;
    bool m_server;
    bool m_allIntegers = true;
    QSqlQuery m_full;
    bool m_prepared = false;
    QVariantList m_pending;
    int m_written = 0;
};

// Sets `fields` of the rows of `table` identified by `keyFields`: each added row gives the new
// field values, then the key values; every value is an integer. A row whose key matches nothing
// changes nothing. Call Finish(). On a server all rows go in one statement (UPDATE ... FROM
// unnest(arrays)), saving a round trip per row; SQLite runs one prepared single-row UPDATE per
// row, which it executes faster than a join.
class RowUpdater {
public:
    RowUpdater(QSqlDatabase db, const QString& table, const QStringList& fields, const QStringList& keyFields);
    QString Add(const QVariantList& valuesThenKeys);
    QString Finish();

private:
    QString Flush();

    QSqlDatabase m_db;
    QString m_singleRow;
    QString m_arrayStatement;
    int m_values;
    int m_rowsPerStatement;
    QSqlQuery m_full;
    bool m_prepared = false;
    QVariantList m_pending;
};

// Begins a transaction on construction and rolls it back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Started() const { return m_started; }
    QString Error() const { return m_error; }
    // Commits; returns the error text, empty on success.
    QString Commit();

private:
    QSqlDatabase m_db;
    bool m_started = false;
    bool m_done = false;
    QString m_error;
};

}  // namespace kelvora::store
