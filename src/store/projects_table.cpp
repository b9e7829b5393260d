#include "store/projects_table.h"

#include <QSqlError>
#include <QSqlQuery>

#include "store/account_state.h"
#include "store/retry.h"
#include "store/sql.h"

namespace kelvora::store {
namespace {

const QString kSelect =
    u"SELECT KBID, KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, RowH, OpenFlag FROM KBSet "_s;

ProjectInfo ReadProject(const QSqlQuery& q) {
    ProjectInfo p;
    p.kbid = q.value(0).toInt();
    p.name = q.value(1).toString();
    p.format.early = q.value(2).toInt();
    p.format.morning = q.value(3).toInt();
    p.format.afternoon = q.value(4).toInt();
    p.format.evening = q.value(5).toInt();
    p.format.saturday = q.value(6).toInt() == 1;
    p.format.sunday = q.value(7).toInt() == 1;
    p.format.colW = q.value(8).toInt();
    p.format.rowH = q.value(9).toInt();
    p.openFlag = q.value(10).toInt() == 1;
    return p;
}

// The project the session's account has open, when it still exists; else the one flagged in
// KBSet (a database from before the per-account state); std::nullopt with `error` on failure.
std::optional<int> OpenProjectOf(const QSqlDatabase& db, QString* error) {
    QString failure;
    const int recorded = LastOpenedProject(db, SessionAccount(db), &failure);
    std::optional<int> kbid;
    if (failure.isEmpty() && recorded > 0) {
        const auto exists = QueryInt(db, u"SELECT COUNT(*) FROM KBSet WHERE KBID = ?"_s, {recorded});
        if (!exists) failure = u"无法读取表 KBSet"_s;
        if (exists == 1) kbid = recorded;
    }
    if (failure.isEmpty() && !kbid) {
        QSqlQuery q(db);
        failure = Exec(q, u"SELECT KBID FROM KBSet WHERE OpenFlag = 1 ORDER BY KBID"_s);
        kbid = failure.isEmpty() && q.next() ? q.value(0).toInt() : 0;
    }
    if (error) *error = failure;
    return failure.isEmpty() ? kbid : std::nullopt;
}

QList<ProjectInfo> Select(const QSqlDatabase& db, const QString& where, const QVariantList& values,
                          QString* error) {
    QList<ProjectInfo> out;
    QSqlQuery q(db);
    QString failure = Exec(q, kSelect + where + u" ORDER BY KBID"_s, values);
    if (failure.isEmpty()) {
        while (q.next()) out << ReadProject(q);
        if (q.lastError().isValid()) failure = q.lastError().text();
    }
    if (failure.isEmpty() && !out.isEmpty()) {
        const auto open = OpenProjectOf(db, &failure);
        for (ProjectInfo& p : out) p.openFlag = open && p.kbid == *open;
    }
    if (!failure.isEmpty()) out.clear();
    if (error) *error = failure;
    return out;
}

}  // namespace

QList<ProjectInfo> ListProjects(const QSqlDatabase& db, QString* error) { return Select(db, {}, {}, error); }

std::optional<ProjectInfo> FindProject(const QSqlDatabase& db, int kbid, QString* error) {
    const auto rows = Select(db, u"WHERE KBID = ?"_s, {kbid}, error);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

std::optional<ProjectInfo> FindProjectByName(const QSqlDatabase& db, const QString& name, QString* error) {
    const auto rows = Select(db, u"WHERE "_s + NameEquals(u"KBMC"_s), {FoldName(name.trimmed())}, error);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

std::optional<int> ProjectToOpen(const QSqlDatabase& db, QString* error) {
    QString failure;
    auto kbid = OpenProjectOf(db, &failure);
    if (failure.isEmpty() && kbid == 0) {
        // None recorded: the smallest key (none when there is no project).
        kbid = QueryInt(db, u"SELECT KBID FROM KBSet ORDER BY KBID"_s);
        if (!kbid) {
            QSqlQuery q(db);
            failure = Exec(q, u"SELECT COUNT(*) FROM KBSet"_s);
        }
    }
    if (error) *error = failure;
    return failure.isEmpty() ? kbid : std::nullopt;
}

QString MarkProjectOpen(const QSqlDatabase& db, int kbid) {
    // The account's own row: clients working on other projects are never written to or waited for.
    QString err = RecordOpenedProject(db, SessionAccount(db), kbid);
    if (!err.isEmpty() && DialectOf(db) == Dialect::PostgreSQL &&
        Classify(LastFailure()) == FailureKind::ConnectionLost) {
        // Setting the same value twice is harmless, committed or not.
        if (QString away = Reconnect(db); !away.isEmpty()) return away;
        err = RecordOpenedProject(db, SessionAccount(db), kbid);
    }
    if (!err.isEmpty()) return err;
    if (DialectOf(db) == Dialect::PostgreSQL) return {};
    // In a file (one writer at a time anyway) the old project-wide flag is kept up to date for
    // older copies of the program; only rows whose flag changes are written.
    return Exec(db,
                u"UPDATE KBSet SET OpenFlag = CASE WHEN KBID = ? THEN 1 ELSE 0 END "
                u"WHERE OpenFlag <> CASE WHEN KBID = ? THEN 1 ELSE 0 END"_s,
                {kbid, kbid});
}

}  // namespace kelvora::store
