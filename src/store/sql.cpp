#include "store/sql.h"

#include <QSqlError>

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>

#include "store/file_identity.h"
#include "store/retry.h"

#include <algorithm>

namespace kelvora::store {

namespace {

thread_local QSqlError t_lastFailure;
// Connections of this thread inside a Transaction: a statement there is never rerun on its own.
thread_local QSet<QString> t_inTransaction;

QMutex& ServerLock() {
    static QMutex mutex;
    return mutex;
}
QHash<const QSqlDriver*, QString>& ServerConnections() {
    static QHash<const QSqlDriver*, QString> connections;
    return connections;
}

QString ExecOnce(QSqlQuery& query, const QString& sql, const QVariantList& values) {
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

bool IsRead(const QString& sql) {
    const QStringView head = QStringView(sql).trimmed().left(6);
    return head.startsWith(u"SELECT", Qt::CaseInsensitive) || head.startsWith(u"WITH", Qt::CaseInsensitive);
}

}  // namespace

QSqlError LastFailure() { return t_lastFailure; }

// The error text of a failed statement run directly on `query`, kept for LastFailure().
static QString Failed(const QSqlQuery& query) {
    t_lastFailure = query.lastError();
    return query.lastError().text();
}
void ResetLastFailure() { t_lastFailure = QSqlError(); }

void RememberServerConnection(const QSqlDatabase& db) {
    QMutexLocker locker(&ServerLock());
    ServerConnections().insert(db.driver(), db.connectionName());
}

void ForgetServerConnection(const QSqlDatabase& db) {
    QMutexLocker locker(&ServerLock());
    ServerConnections().remove(db.driver());
}

QString Exec(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    QString err = ExecOnce(query, sql, values);
    if (err.isEmpty()) return err;
    t_lastFailure = query.lastError();
    // A read outside a transaction that failed because the server went away is run again once
    // on a reopened connection: it changed nothing, so running it twice is harmless.
    if (!IsRead(sql)) return err;
    QString name;
    {
        QMutexLocker locker(&ServerLock());
        name = ServerConnections().value(query.driver());
    }
    if (name.isEmpty() || t_inTransaction.contains(name)) return err;
    const QSqlDatabase db = QSqlDatabase::database(name, false);
    if (Classify(t_lastFailure) != FailureKind::ConnectionLost) {
        // A statement on a connection the server has ended does not always say so (libpq may
        // report only that the statement could not be prepared): one probe tells.
        if (ConnectionAlive(db)) return err;
    }
    if (QString away = Reconnect(db); !away.isEmpty()) return away;
    err = ExecOnce(query, sql, values);
    if (!err.isEmpty()) t_lastFailure = query.lastError();
    return err;
}

namespace {

// A write into a database file that was replaced, or whose -wal was deleted, would land where
// nobody reads it again: refused up front (a stat of two files, no descriptor opened).
QString WriteRefusal(const QSqlDatabase& db, const QString& sql) {
    const QStringView head = QStringView(sql).trimmed().left(7);
    if (!head.startsWith(u"INSERT", Qt::CaseInsensitive) && !head.startsWith(u"UPDATE", Qt::CaseInsensitive) &&
        !head.startsWith(u"DELETE", Qt::CaseInsensitive))
        return {};
    return DatabaseFileProblem(db.connectionName());
}

}  // namespace

QString Exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    if (QString refusal = WriteRefusal(db, sql); !refusal.isEmpty()) return refusal;
    QSqlQuery query(db);
    return Exec(query, sql, values);
}

std::optional<int> Insert(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                          QString* error) {
    QString err = WriteRefusal(db, sql);
    QSqlQuery query(db);
    if (err.isEmpty()) err = Exec(query, sql, values);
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

namespace {

// Rows per statement when a server takes whole columns as arrays: bounded only to keep one
// statement's text reasonable.
constexpr int kArrayRows = 8192;

bool IsInteger(const QVariant& v) {
    if (v.isNull()) return false;
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

// One array literal ("{1,2,3}") per column of `rows` rows of `columns` integers each.
QVariantList ColumnArrays(const QVariantList& values, int columns) {
    const int rows = static_cast<int>(values.size()) / columns;
    QVariantList arrays;
    for (int c = 0; c < columns; ++c) {
        QString text;
        text.reserve(rows * 4 + 2);
        text += u'{';
        for (int r = 0; r < rows; ++r) {
            if (r) text += u',';
            text += QString::number(values[r * columns + c].toLongLong());
        }
        text += u'}';
        arrays << text;
    }
    return arrays;
}

// "unnest(CAST(? AS INTEGER[]), ...)" over `columns` arrays.
QString UnnestOf(int columns) {
    QStringList arrays;
    for (int i = 0; i < columns; ++i) arrays << u"CAST(? AS INTEGER[])"_s;
    return u"unnest("_s + arrays.join(u", "_s) + u')';
}

QString ColumnNames(int from, int to) {
    QStringList names;
    for (int i = from; i <= to; ++i) names << u"column"_s + QString::number(i);
    return names.join(u", "_s);
}

}  // namespace

RowInserter::RowInserter(QSqlDatabase db, const QString& table, const QStringList& fields, int rowsPerStatement)
    : m_db(std::move(db)),
      m_table(table),
      m_fieldList(fields),
      m_head(u"INSERT INTO "_s + table + u" ("_s + fields.join(u", "_s) + u") VALUES "_s),
      m_fields(static_cast<int>(fields.size())),
      m_rowsPerStatement(std::max(1, rowsPerStatement)),
      m_server(DialectOf(m_db) == Dialect::PostgreSQL),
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
    if (m_allIntegers)
        for (const QVariant& v : row) m_allIntegers = m_allIntegers && IsInteger(v);
    m_pending += row;
    const int threshold = m_server && m_allIntegers ? kArrayRows : m_rowsPerStatement;
    if (m_pending.size() / m_fields >= threshold) return Flush();
    return {};
}

QString RowInserter::Finish() { return Flush(); }

QString RowInserter::Flush() {
    const int rows = static_cast<int>(m_pending.size()) / m_fields;
    if (rows == 0) return {};
    if (m_server && m_allIntegers) {
        // Whole columns as arrays: one statement and one round trip for all rows, in their order.
        const QString sql = u"INSERT INTO %1 (%2) SELECT %3 FROM %4 WITH ORDINALITY AS u(%5, n) ORDER BY n"_s.arg(
            m_table, m_fieldList.join(u", "_s), ColumnNames(1, m_fields), UnnestOf(m_fields),
            ColumnNames(1, m_fields));
        if (QString err = Exec(m_db, sql, ColumnArrays(m_pending, m_fields)); !err.isEmpty()) return err;
        m_written += rows;
        m_pending.clear();
        return {};
    }
    int done = 0;
    while (done < rows) {
        const int n = std::min(rows - done, m_rowsPerStatement);
        QSqlQuery partial(m_db);
        QSqlQuery* q = &m_full;
        if (n == m_rowsPerStatement) {
            if (!m_prepared) {
                if (!m_full.prepare(StatementFor(n))) return Failed(m_full);
                m_prepared = true;
            }
        } else {
            q = &partial;
            if (!partial.prepare(StatementFor(n))) return Failed(partial);
        }
        for (int i = 0; i < n * m_fields; ++i) q->bindValue(i, m_pending[done * m_fields + i]);
        if (!q->exec()) return Failed(*q);
        done += n;
        m_written += n;
    }
    m_pending.clear();
    return {};
}

RowUpdater::RowUpdater(QSqlDatabase db, const QString& table, const QStringList& fields,
                       const QStringList& keyFields)
    : m_db(std::move(db)),
      m_values(static_cast<int>(fields.size() + keyFields.size())),
      m_rowsPerStatement(1),
      m_full(m_db) {
    QStringList singleSets, singleMatches;
    for (const QString& f : fields) singleSets << f + u" = ?"_s;
    for (const QString& k : keyFields) singleMatches << k + u" = ?"_s;
    m_singleRow =
        u"UPDATE "_s + table + u" SET "_s + singleSets.join(u", "_s) + u" WHERE "_s + singleMatches.join(u" AND "_s);
    if (DialectOf(m_db) != Dialect::PostgreSQL) {
        m_rowsPerStatement = 1;
        return;
    }
    m_rowsPerStatement = kArrayRows;
    QStringList sets, matches;
    int column = 0;
    for (const QString& f : fields) sets << f + u" = v.column"_s + QString::number(++column);
    for (const QString& k : keyFields) matches << table + u'.' + k + u" = v.column"_s + QString::number(++column);
    m_arrayStatement = u"UPDATE %1 SET %2 FROM %3 AS v(%4) WHERE %5"_s.arg(
        table, sets.join(u", "_s), UnnestOf(m_values), ColumnNames(1, m_values), matches.join(u" AND "_s));
}

QString RowUpdater::Add(const QVariantList& valuesThenKeys) {
    if (valuesThenKeys.size() != m_values) return u"wrong number of values for ["_s + m_singleRow + u']';
    m_pending += valuesThenKeys;
    if (m_pending.size() / m_values >= m_rowsPerStatement) return Flush();
    return {};
}

QString RowUpdater::Finish() { return Flush(); }

QString RowUpdater::Flush() {
    if (m_pending.isEmpty()) return {};
    if (!m_arrayStatement.isEmpty()) {
        QString err = Exec(m_db, m_arrayStatement, ColumnArrays(m_pending, m_values));
        m_pending.clear();
        return err;
    }
    // SQLite: one prepared single-row UPDATE per row, without a round trip to pay for.
    if (!m_prepared) {
        if (!m_full.prepare(m_singleRow)) return Failed(m_full);
        m_prepared = true;
    }
    for (int r = 0; r < m_pending.size() / m_values; ++r) {
        for (int i = 0; i < m_values; ++i) m_full.bindValue(i, m_pending[r * m_values + i]);
        if (!m_full.exec()) return Failed(m_full);
    }
    m_pending.clear();
    return {};
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db)) {
    if (m_error = DatabaseFileProblem(m_db.connectionName()); !m_error.isEmpty()) return;
    m_started = m_db.transaction();
    if (!m_started && DialectOf(m_db) == Dialect::PostgreSQL &&
        (Classify(m_db.lastError()) == FailureKind::ConnectionLost || !ConnectionAlive(m_db))) {
        // Nothing was done yet: a server that dropped the idle connection is reached again.
        if (m_error = Reconnect(m_db); !m_error.isEmpty()) {
            t_lastFailure = m_db.lastError();
            return;
        }
        m_started = m_db.transaction();
    }
    if (!m_started) {
        t_lastFailure = m_db.lastError();
        m_error = m_db.lastError().text();
        return;
    }
    t_inTransaction.insert(m_db.connectionName());
}

Transaction::~Transaction() {
    if (m_started && !m_done) m_db.rollback();
    if (m_started) t_inTransaction.remove(m_db.connectionName());
}

QString Transaction::Commit() {
    if (!m_started) return m_error.isEmpty() ? u"transaction not started"_s : m_error;
    m_done = true;
    t_inTransaction.remove(m_db.connectionName());
    if (!m_db.commit()) {
        t_lastFailure = m_db.lastError();
        const QString err = m_db.lastError().text();
        m_db.rollback();
        return err.isEmpty() ? u"commit failed"_s : err;
    }
    return {};
}

}  // namespace kelvora::store
