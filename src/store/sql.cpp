#include "store/sql.h"

#include <QSqlError>

namespace kelvora::store {

QString Exec(QSqlQuery& query, const QString& sql, const QVariantList& values) {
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
