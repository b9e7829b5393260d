#include "store/projects_table.h"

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

QList<ProjectInfo> Select(const QSqlDatabase& db, const QString& where, const QVariantList& values) {
    QList<ProjectInfo> out;
    QSqlQuery q(db);
    if (!Exec(q, kSelect + where + u" ORDER BY KBID"_s, values).isEmpty()) return out;
    while (q.next()) out << ReadProject(q);
    return out;
}

}  // namespace

QList<ProjectInfo> ListProjects(const QSqlDatabase& db) { return Select(db, {}, {}); }

std::optional<ProjectInfo> FindProject(const QSqlDatabase& db, int kbid) {
    const auto rows = Select(db, u"WHERE KBID = ?"_s, {kbid});
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

std::optional<ProjectInfo> FindProjectByName(const QSqlDatabase& db, const QString& name) {
    const auto rows = Select(db, u"WHERE "_s + NameEquals(u"KBMC"_s), {FoldName(name.trimmed())});
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

std::optional<int> ProjectToOpen(const QSqlDatabase& db) {
    if (auto open = QueryInt(db, u"SELECT KBID FROM KBSet WHERE OpenFlag = 1 ORDER BY KBID"_s)) return open;
    return QueryInt(db, u"SELECT KBID FROM KBSet ORDER BY KBID"_s);
}

QString MarkProjectOpen(const QSqlDatabase& db, int kbid) {
    return Exec(db, u"UPDATE KBSet SET OpenFlag = CASE WHEN KBID = ? THEN 1 ELSE 0 END"_s, {kbid});
}

}  // namespace kelvora::store
