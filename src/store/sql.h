#pragma once
// Small helpers over Qt SQL: prepared statements with bound values, and a transaction guard.
// Table and field names in statements come from code only; every value is bound.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace kelvora {
using namespace Qt::StringLiterals;
}

namespace kelvora::store {

// Prepares `sql`, binds `values` in order and executes. Returns the error text, empty on success.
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
