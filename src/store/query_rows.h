#pragma once
// Reading the rows of a query through SQLite's own interface when the connection offers it (a
// QVariant per value cost more than the rest of reading a project), else through Qt SQL (a server,
// or KELVORA_SQLITE_DIRECT=0): the code that takes the values apart is written once for both.

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>
#include <string>
#include <vector>

#include "store/sql.h"
#include "store/sqlite_direct.h"

namespace kelvora::store {

// One row of such a query; valid inside the callback it is handed to.
class Row {
public:
    explicit Row(const sqlite::Statement& direct) : m_direct(&direct) {}
    explicit Row(const QSqlQuery& query) : m_query(&query) {}
    int Int(int column) const { return m_direct ? m_direct->Int(column) : m_query->value(column).toInt(); }
    QString Text(int column) const {
        return m_direct ? m_direct->Text(column) : m_query->value(column).toString();
    }
    std::string Std(int column) const { return Text(column).toStdString(); }

private:
    const sqlite::Statement* m_direct = nullptr;
    const QSqlQuery* m_query = nullptr;
};

// Runs `sql` with the integers `values` bound in order and calls `fill(const Row&)` once per row;
// `direct` is sqlite::Connection::Of(db), taken once by a caller that runs many queries. Returns the
// error text, empty on success.
template <typename Fill>
QString ForEachRow(const QSqlDatabase& db, const std::optional<sqlite::Connection>& direct,
                   const QString& sql, const std::vector<int>& values, Fill fill) {
    if (direct) {
        sqlite::Statement q(*direct, sql);
        for (std::size_t i = 0; i < values.size(); ++i) q.Bind(static_cast<int>(i) + 1, values[i]);
        const Row row(q);
        while (q.Next()) fill(row);
        return q.Error();
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QVariantList bound;
    for (int v : values) bound << v;
    if (QString err = Exec(q, sql, bound); !err.isEmpty()) return err;
    const Row row(q);
    while (q.next()) fill(row);
    return q.lastError().isValid() ? q.lastError().text() : QString();
}

}  // namespace kelvora::store
