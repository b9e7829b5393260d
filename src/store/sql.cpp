#include "store/sql.h"

#include <QSqlError>

#include <algorithm>

namespace kelvora::store {

QString Exec(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    // Without values the statement runs as it is: one round trip to a server instead of prepare,
    // execute and release, and statements a server cannot prepare (CREATE ...) work too.
    if (values.isEmpty()) {
        if (!query.exec(sql)) return query.lastError().text() + u" ["_s + sql + u']';
        return {};
    }
    if (!query.prepare(sql)) return query.lastError().text() + u" ["_s + sql + u']';
    for (const QVariant& v : values) query.addBindValue(v);
    if (!query.exec()) return query.lastError().text() + u" ["_s + sql + u']';
    return {};
}

QString Exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    return Exec(query, sql, values);
}

std::optional<int> Insert(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                          QString* error) {
    QSqlQuery query(db);
    QString err = Exec(query, sql, values);
    if (err.isEmpty()) {
        const QVariant id = query.lastInsertId();
        if (id.isValid()) return id.toInt();
        err = u"no key returned for ["_s + sql + u']';
    }
    if (error) *error = err;
    return std::nullopt;
}

std::optional<int> QueryInt(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    if (!Exec(query, sql, values).isEmpty() || !query.next()) return std::nullopt;
    return query.value(0).toInt();
}

std::optional<QString> QueryText(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    if (!Exec(query, sql, values).isEmpty() || !query.next()) return std::nullopt;
    return query.value(0).toString();
}

Dialect DialectOf(const QSqlDatabase& db) {
    return db.driverName() == "QPSQL"_L1 ? Dialect::PostgreSQL : Dialect::SQLite;
}

QString NameEquals(const QString& field) { return u"lower("_s + field + u") = ?"_s; }

QString FoldName(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() - u'A' + u'a');
    return out;
}

QString LockProject(const QSqlDatabase& db, int kbid) {
    // A write that changes nothing: a row lock on a server, the write lock on SQLite (which a
    // plain BEGIN takes only at the first write, too late for a read-then-write transaction).
    return Exec(db, u"UPDATE KBSet SET OpenFlag = OpenFlag WHERE KBID = ?"_s, {kbid});
}

QString SyncKeyGenerator(const QSqlDatabase& db, const QString& table, const QString& keyField) {
    if (DialectOf(db) != Dialect::PostgreSQL) return {};
    // setval(seq, max, is_called): with an empty table the next key is 1.
    return Exec(db,
                u"SELECT setval(pg_get_serial_sequence(?, ?), COALESCE(MAX(%2), 0) + 1, false) FROM %1"_s.arg(
                    table, keyField),
                {table.toLower(), keyField.toLower()});
}

RowInserter::RowInserter(QSqlDatabase db, const QString& table, const QStringList& fields, int rowsPerStatement)
    : m_db(std::move(db)),
      m_head(u"INSERT INTO "_s + table + u" ("_s + fields.join(u", "_s) + u") VALUES "_s),
      m_fields(static_cast<int>(fields.size())),
      m_rowsPerStatement(std::max(1, rowsPerStatement)),
      m_full(m_db) {
    QStringList marks;
    for (int i = 0; i < m_fields; ++i) marks << u"?"_s;
    m_tuple = u'(' + marks.join(u", "_s) + u')';
    m_pending.reserve(m_fields * m_rowsPerStatement);
}

QString RowInserter::StatementFor(int rows) const {
    QStringList tuples;
    for (int i = 0; i < rows; ++i) tuples << m_tuple;
    return m_head + tuples.join(u", "_s);
}

QString RowInserter::Add(const QVariantList& row) {
    if (row.size() != m_fields) return u"wrong number of values for ["_s + m_head + u']';
    m_pending += row;
    if (m_pending.size() / m_fields >= m_rowsPerStatement) return Flush();
    return {};
}

QString RowInserter::Finish() { return Flush(); }

QString RowInserter::Flush() {
    const int rows = static_cast<int>(m_pending.size()) / m_fields;
    if (rows == 0) return {};
    QSqlQuery partial(m_db);
    QSqlQuery* q = &m_full;
    if (rows == m_rowsPerStatement) {
        if (!m_prepared) {
            if (!m_full.prepare(StatementFor(rows))) return m_full.lastError().text();
            m_prepared = true;
        }
    } else {
        q = &partial;
        if (!partial.prepare(StatementFor(rows))) return partial.lastError().text();
    }
    for (int i = 0; i < m_pending.size(); ++i) q->bindValue(i, m_pending[i]);
    if (!q->exec()) return q->lastError().text();
    m_written += rows;
    m_pending.clear();
    return {};
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db)) {
    m_started = m_db.transaction();
    if (!m_started) m_error = m_db.lastError().text();
}

Transaction::~Transaction() {
    if (m_started && !m_done) m_db.rollback();
}

QString Transaction::Commit() {
    if (!m_started) return m_error.isEmpty() ? u"transaction not started"_s : m_error;
    m_done = true;
    if (!m_db.commit()) {
        const QString err = m_db.lastError().text();
        m_db.rollback();
        return err.isEmpty() ? u"commit failed"_s : err;
    }
    return {};
}

}  // namespace kelvora::store
