/*
 * Reads and replaces a project's term row in KBTerm and its special days in KBTermDay. ReadTerm
 * takes the first KBTerm row by key, then attaches every KBTermDay row in date order. WriteTerm
 * and WriteTermDays each delete the project's rows and insert the new ones inside a Transaction
 * that starts with LockProject. Any step that fails returns before Commit, so the Transaction's
 * destructor rolls the delete back. Neither write touches the other table.
 */
#include "store/term_table.h"

#include <QSqlError>
#include <QSqlQuery>

#include "store/sql.h"

namespace kelvora::store {

std::optional<StoredTerm> ReadTerm(const QSqlDatabase& db, int kbid, QString* error) {
    if (error) error->clear();
    QSqlQuery q(db);
    if (QString err = Exec(q, u"SELECT XQKSRQ, XQZS FROM KBTerm WHERE KBID = ? ORDER BY KBTermID"_s, {kbid});
        !err.isEmpty()) {
        if (error) *error = err;
        return std::nullopt;
    }
    // When there is no KBTerm row, `error` stays empty unless next() itself reported an error, so
    // the caller can tell "no term" from a failure by the error text.
    if (!q.next()) {
        if (error && q.lastError().isValid()) *error = q.lastError().text();
        return std::nullopt;
    }
    StoredTerm term{q.value(0).toString(), q.value(1).toInt(), {}};
    QSqlQuery days(db);
    if (QString err = Exec(days, u"SELECT RQ, XQ FROM KBTermDay WHERE KBID = ? ORDER BY RQ, KBTermDayID"_s, {kbid});
        !err.isEmpty()) {
        if (error) *error = err;
        return std::nullopt;
    }
    while (days.next()) term.days.emplace_back(days.value(0).toString(), days.value(1).toInt());
    return term;
}

QString WriteTerm(const QSqlDatabase& db, int kbid, const StoredTerm& term) {
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    if (QString err = LockProject(db, kbid); !err.isEmpty()) return err;
    if (QString err = Exec(db, u"DELETE FROM KBTerm WHERE KBID = ?"_s, {kbid}); !err.isEmpty()) return err;
    if (QString err = Exec(db, u"INSERT INTO KBTerm (KBID, XQKSRQ, XQZS) VALUES (?, ?, ?)"_s,
                           {kbid, term.start, term.weeks});
        !err.isEmpty())
        return err;
    return tx.Commit();
}

QString WriteTermDays(const QSqlDatabase& db, int kbid, const std::vector<std::pair<QString, int>>& days) {
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    if (QString err = LockProject(db, kbid); !err.isEmpty()) return err;
    if (QString err = Exec(db, u"DELETE FROM KBTermDay WHERE KBID = ?"_s, {kbid}); !err.isEmpty()) return err;
    // Days are inserted one statement per row, in the order given. A failure on any row returns
    // before Commit, so none of the new days stay.
    for (const auto& [date, weekday] : days)
        if (QString err = Exec(db, u"INSERT INTO KBTermDay (KBID, RQ, XQ) VALUES (?, ?, ?)"_s, {kbid, date, weekday});
            !err.isEmpty())
            return err;
    return tx.Commit();
}

}  // namespace kelvora::store
