#include "store/projects_table.h"

#include <QSqlError>
#include <QSqlQuery>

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

QList<ProjectInfo> Select(const QSqlDatabase& db, const QString& where, const QVariantList& values,
                          QString* error) {
    QList<ProjectInfo> out;
    QSqlQuery q(db);
    QString failure = Exec(q, kSelect + where + u" ORDER BY KBID"_s, values);
    if (failure.isEmpty()) {
        while (q.next()) out << ReadProject(q);
        if (q.lastError().isValid()) failure = q.lastError().text();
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
    std::optional<int> kbid;
    {
        QSqlQuery q(db);
        failure = Exec(q, u"SELECT KBID, OpenFlag FROM KBSet ORDER BY KBID"_s);
        while (failure.isEmpty() && q.next()) {
            if (!kbid) kbid = q.value(0).toInt();  // the smallest key, unless one is marked open
            if (q.value(1).toInt() == 1) {
                kbid = q.value(0).toInt();
                break;
            }
        }
        if (failure.isEmpty() && q.lastError().isValid()) failure = q.lastError().text();
    }
    if (error) *error = failure;
    return failure.isEmpty() ? kbid : std::nullopt;
}

QString MarkProjectOpen(const QSqlDatabase& db, int kbid) {
    return Exec(db, u"UPDATE KBSet SET OpenFlag = CASE WHEN KBID = ? THEN 1 ELSE 0 END"_s, {kbid});
}

}  // namespace kelvora::store
