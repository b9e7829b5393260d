/*
 * Checks that a target database holds only delivered rows, then copies every schema table from a
 * source connection inside one write transaction, reading the source within one read transaction.
 * For each table the target's rows are deleted and the source rows are streamed in key order. They
 * are converted column by column, batched through RowInserter, and the key generator is synced.
 * Only the final Commit makes the copy visible.
 */
#include "store/database_copy.h"

#include <QSqlError>
#include <QSqlQuery>

#include "store/accounts.h"
#include "store/schema.h"
#include "store/sql.h"

namespace kelvora::store {

bool HoldsOnlyDeliveredRows(const QSqlDatabase& db, QString* error) {
    if (error) error->clear();
    QStringList counted = ProjectTables();
    counted << u"KBSet"_s << u"PrintSet"_s;
    for (const QString& table : counted) {
        const auto rows = QueryInt(db, u"SELECT COUNT(*) FROM "_s + table);
        if (!rows) {
            if (error) *error = u"无法读取表 %1"_s.arg(table);
            return false;
        }
        // Any row in these tables gives false with no error text, which the caller reads as a
        // non-empty target.
        if (*rows > 0) return false;
    }
    QSqlQuery q(db);
    if (QString err = Exec(q, u"SELECT ZHM, ZHMM FROM ManageZH"_s); !err.isEmpty()) {
        if (error) *error = err;
        return false;
    }
    const QString delivered = PasswordDigest(QString::fromUtf16(kAdminInitialPassword));
    // Every account must be the delivered one with the digest of the initial password. An Admin
    // whose password was changed or rehashed fails this check, while a table with no accounts
    // passes.
    while (q.next())
        if (q.value(0).toString() != QString::fromUtf16(kAdminAccount) || q.value(1).toString() != delivered)
            return false;
    return true;
}

CopyOutcome CopyDatabase(const QSqlDatabase& source, const QSqlDatabase& target,
                         const std::function<void(const QString&, int)>& tableDone) {
    CopyOutcome out;
    QString err;
    if (!HoldsOnlyDeliveredRows(target, &err)) {
        // targetNotEmpty is set only when the target was read without error; a read failure is
        // reported as that error instead.
        out.targetNotEmpty = err.isEmpty();
        out.error = err.isEmpty() ? u"目标数据库不是空的：已有课表、账户或打印设置，不能复制到其中"_s : err;
        return out;
    }
    // One snapshot of the source, however many clients write to it meanwhile.
    Transaction read(source);
    if (!read.Started()) {
        out.error = read.Error();
        return out;
    }
    if (DialectOf(source) == Dialect::PostgreSQL) {
        // Issued right after the read transaction begins, because PostgreSQL accepts SET
        // TRANSACTION only before the transaction's first query.
        if (err = Exec(source, u"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"_s); !err.isEmpty()) {
            out.error = err;
            return out;
        }
    }
    Transaction write(target);
    if (!write.Started()) {
        out.error = write.Error();
        return out;
    }
    int total = 0;
    for (const QString& table : TableNames()) {
        const QStringList fields = FieldNames(table);
        // Clears the delivered rows, and any others, so the source rows keep their keys unchanged.
        if (err = Exec(target, u"DELETE FROM "_s + table); !err.isEmpty()) {
            out.error = err;
            return out;
        }
        QSqlQuery rows(source);
        rows.setForwardOnly(true);
        if (err = Exec(rows, u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(fields.join(u", "_s), table, KeyField(table)));
            !err.isEmpty()) {
            out.error = err;
            return out;
        }
        RowInserter insert(target, table, fields, 128);
        QVariantList values;
        while (rows.next()) {
            values.clear();
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant v = rows.value(i);
                if (!IsIntegerField(table, fields[i])) {
                    values << v.toString();
                    continue;
                }
                bool ok = false;
                // Integer columns are copied as 64-bit numbers, with NULL becoming 0. A value such
                // as "12a" stops the copy, naming the table, the row key and the column.
                const qlonglong n = v.isNull() ? 0 : v.toLongLong(&ok);
                if (!v.isNull() && !ok) {
                    out.error = u"表 %1 第 %2 = %3 行的 %4 不是整数：%5"_s.arg(table, fields[0], rows.value(0).toString(),
                                                                          fields[i], v.toString());
                    return out;
                }
                values << n;
            }
            if (err = insert.Add(values); !err.isEmpty()) {
                out.error = err;
                return out;
            }
        }
        if (err = insert.Finish(); !err.isEmpty()) {
            out.error = err;
            return out;
        }
        if (err = SyncKeyGenerator(target, table, KeyField(table)); !err.isEmpty()) {
            out.error = err;
            return out;
        }
        total += insert.RowsWritten();
        // This runs before the commit, so a later failure can come after calls that reported rows
        // which are never committed.
        if (tableDone) tableDone(table, insert.RowsWritten());
    }
    if (err = write.Commit(); !err.isEmpty()) {
        out.error = err;
        return out;
    }
    out.rows = total;
    return out;
}

}  // namespace kelvora::store
