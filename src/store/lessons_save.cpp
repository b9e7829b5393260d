#include "store/lessons_save.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "store/sql.h"

namespace kelvora::store {
namespace {

// SQLite builds before 3.32 refuse a statement with more than 999 bound values; staying under that
// keeps one statement text good for every build, and larger statements were not faster.
constexpr int kSqliteValuesPerStatement = 999;

const QStringList& LessonFieldNames() {
    static const QStringList kNames = {u"GradeID"_s,   u"ClassID"_s,   u"ZS"_s,   u"JS"_s,
                                       u"SubjectID"_s, u"TeacherID"_s, u"CDID"_s, u"YXSD"_s,
                                       u"ManualKE"_s,  u"LTJS"_s,      u"ZXKS"_s};
    return kNames;
}

const QStringList& CounterFieldNames() {
    static const QStringList kNames = {u"ZZXZXJS"_s,  u"SXWZXJS"_s,  u"WZXZXJS"_s,
                                       u"MZZXZXJS"_s, u"MSXWZXJS"_s, u"MWZXZXJS"_s};
    return kNames;
}

bool OnServer(const QSqlDatabase& db) { return DialectOf(db) == Dialect::PostgreSQL; }

// "{1,2,3}": a list of integers as one bound value for CAST(? AS INTEGER[]).
QString ArrayLiteral(std::span<const int> values) {
    QString text;
    text.reserve(static_cast<qsizetype>(values.size()) * 6 + 2);
    text += u'{';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text += u',';
        text += QString::number(values[i]);
    }
    text += u'}';
    return text;
}

// Sets `fields` of many rows of `table` found by `keys`, all values integers. On SQLite one
// prepared "UPDATE ... FROM (VALUES ...)" of a fixed number of rows is run per batch, the last
// batch padded with rows of NULLs (which match nothing); on a server, RowUpdater sends all rows in
// one statement.
class BatchUpdate {
public:
    BatchUpdate(const QSqlDatabase& db, const QString& table, const QStringList& fields,
                const QStringList& keys)
        : m_db(db), m_columns(static_cast<int>(fields.size() + keys.size())) {
        if (OnServer(db)) {
            m_server.emplace(db, table, fields, keys);
            return;
        }
        m_rows = std::max(1, kSqliteValuesPerStatement / m_columns);
        QStringList sets, matches, tuples;
        int column = 0;
        for (const QString& f : fields) sets << f + u" = v.column"_s + QString::number(++column);
        for (const QString& k : keys)
            matches << table + u'.' + k + u" = v.column"_s + QString::number(++column);
        QStringList marks;
        for (int i = 0; i < m_columns; ++i) marks << u"?"_s;
        const QString tuple = u'(' + marks.join(u", "_s) + u')';
        for (int r = 0; r < m_rows; ++r) tuples << tuple;
        m_sql = u"UPDATE %1 SET %2 FROM (VALUES %3) AS v WHERE %4"_s.arg(
            table, sets.join(u", "_s), tuples.join(u", "_s), matches.join(u" AND "_s));
    }

    // One row: the new field values, then the key values.
    QString Add(std::span<const int> valuesThenKeys) {
        if (m_server) {
            QVariantList row;
            row.reserve(m_columns);
            for (int v : valuesThenKeys) row << v;
            return m_server->Add(row);
        }
        m_pending.insert(m_pending.end(), valuesThenKeys.begin(), valuesThenKeys.end());
        if (static_cast<int>(m_pending.size()) >= m_rows * m_columns) return Flush();
        return {};
    }

    QString Finish() { return m_server ? m_server->Finish() : Flush(); }

private:
    QString Flush() {
        if (m_pending.empty()) return {};
        if (!m_query) {
            m_query.emplace(m_db);
            if (!m_query->prepare(m_sql)) return m_query->lastError().text();
        }
        const int given = static_cast<int>(m_pending.size());
        for (int i = 0; i < m_rows * m_columns; ++i)
            m_query->bindValue(i, i < given ? QVariant(m_pending[static_cast<std::size_t>(i)]) : QVariant());
        m_pending.clear();
        if (!m_query->exec()) return m_query->lastError().text();
        return {};
    }

    QSqlDatabase m_db;
    int m_columns;
    int m_rows = 0;
    QString m_sql;
    std::optional<QSqlQuery> m_query;
    std::vector<int> m_pending;
    std::optional<RowUpdater> m_server;
};

QString DeleteLessonRows(const QSqlDatabase& db, const std::vector<int>& keys) {
    if (keys.empty()) return {};
    if (OnServer(db))
        return Exec(db, u"DELETE FROM ClassKB WHERE ClassKBID = ANY(CAST(? AS INTEGER[]))"_s,
                    {ArrayLiteral(keys)});
    const int perStatement = kSqliteValuesPerStatement;
    QStringList marks;
    for (int i = 0; i < perStatement; ++i) marks << u"?"_s;
    QSqlQuery q(db);
    const QString sql = u"DELETE FROM ClassKB WHERE ClassKBID IN ("_s + marks.join(u", "_s) + u')';
    if (!q.prepare(sql)) return q.lastError().text();
    for (std::size_t done = 0; done < keys.size(); done += perStatement) {
        for (int i = 0; i < perStatement; ++i) {
            const std::size_t k = done + static_cast<std::size_t>(i);
            q.bindValue(i, k < keys.size() ? QVariant(keys[k]) : QVariant());
        }
        if (!q.exec()) return q.lastError().text();
    }
    return {};
}

QString WriteLessons(const QSqlDatabase& db, int kbid, const LessonChanges& changes) {
    if (changes.deletesEveryRow) {
        if (QString err = Exec(db, u"DELETE FROM ClassKB WHERE KBID = ?"_s, {kbid}); !err.isEmpty())
            return err;
    } else if (QString err = DeleteLessonRows(db, changes.deletes); !err.isEmpty()) {
        return err;
    }
    if (!changes.updates.empty()) {
        BatchUpdate update(db, u"ClassKB"_s, LessonFieldNames(), {u"ClassKBID"_s});
        std::array<int, 12> row{};
        for (const StoredLesson& u : changes.updates) {
            std::copy(u.fields.begin(), u.fields.end(), row.begin());
            row.back() = u.key;
            if (QString err = update.Add(row); !err.isEmpty()) return err;
        }
        if (QString err = update.Finish(); !err.isEmpty()) return err;
    }
    if (changes.inserts.empty()) return {};
    // The inserted rows get keys above every existing one, in the order they are added.
    QStringList fields = LessonFieldNames();
    fields.prepend(u"KBID"_s);
    RowInserter insert(db, u"ClassKB"_s, fields, kSqliteValuesPerStatement / static_cast<int>(fields.size()));
    QVariantList row;
    row.reserve(fields.size());
    for (const LessonFields& f : changes.inserts) {
        row.clear();
        row << kbid;
        for (int v : f) row << v;
        if (QString err = insert.Add(row); !err.isEmpty()) return err;
    }
    return insert.Finish();
}

// The six counters of a plan row: executed (early, main, evening), then manual.
using Counters = std::array<int, 6>;
using PlanKey = std::tuple<int, int, int>;  // ClassID, SubjectID, TeacherID

QString WriteCounters(const QSqlDatabase& db, const WorkingSet& ws) {
    // What every plan key is to hold; a key given twice takes the later row, as writing them in
    // order would.
    std::map<PlanKey, Counters> wanted;
    for (const PlanRow& p : ws.plan) {
        if (p.klass == 0 || p.subject == 0) continue;
        const PlanKey key{ws.Class(p.klass).id, ws.Subject(p.subject).id,
                          p.teacher ? ws.Teacher(p.teacher).id : 0};
        wanted[key] = {p.executed[0], p.executed[1], p.executed[2], p.manual[0], p.manual[1], p.manual[2]};
    }
    if (wanted.empty()) return {};
    std::map<PlanKey, bool> stale;  // keys with a stored row that differs from the wanted counters
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (QString err =
                Exec(q,
                     u"SELECT ClassID, SubjectID, TeacherID, ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, MSXWZXJS, "
                     "MWZXZXJS FROM ClassPlan WHERE KBID = ?"_s,
                     {ws.kbid});
            !err.isEmpty())
            return err;
        while (q.next()) {
            const PlanKey key{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
            const auto it = wanted.find(key);
            if (it == wanted.end()) continue;
            for (int i = 0; i < 6; ++i)
                if (q.value(3 + i).toInt() != it->second[static_cast<std::size_t>(i)]) stale[key] = true;
        }
        if (q.lastError().isValid()) return q.lastError().text();
    }
    if (stale.empty()) return {};
    BatchUpdate update(db, u"ClassPlan"_s, CounterFieldNames(),
                       {u"KBID"_s, u"ClassID"_s, u"SubjectID"_s, u"TeacherID"_s});
    std::array<int, 10> row{};
    for (const auto& [key, _] : stale) {
        const Counters& c = wanted[key];
        std::copy(c.begin(), c.end(), row.begin());
        row[6] = ws.kbid;
        row[7] = std::get<0>(key);
        row[8] = std::get<1>(key);
        row[9] = std::get<2>(key);
        if (QString err = update.Add(row); !err.isEmpty()) return err;
    }
    return update.Finish();
}

}  // namespace

std::optional<std::vector<StoredLesson>> ReadStoredLessons(const QSqlDatabase& db, int kbid, QString* error) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString failure = Exec(q,
                           u"SELECT ClassKBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, "
                           "ManualKE, LTJS, ZXKS FROM ClassKB WHERE KBID = ? ORDER BY ClassKBID"_s,
                           {kbid});
    std::vector<StoredLesson> rows;
    if (failure.isEmpty()) {
        while (q.next()) {
            StoredLesson& r = rows.emplace_back();
            r.key = q.value(0).toInt();
            for (int i = 0; i < 11; ++i) r.fields[static_cast<std::size_t>(i)] = q.value(i + 1).toInt();
        }
        if (q.lastError().isValid()) failure = q.lastError().text();
    }
    if (error) *error = failure;
    if (!failure.isEmpty()) return std::nullopt;
    return rows;
}

QByteArray LessonsDigest(std::span<const StoredLesson> rows) {
    // One "v|v|...|v|\n" line per row, the values in decimal: what the database's own text of the
    // integer fields gives.
    QByteArray text;
    text.reserve(static_cast<qsizetype>(rows.size()) * 40);
    for (const StoredLesson& r : rows) {
        for (int v : r.fields) {
            text += QByteArray::number(v);
            text += '|';
        }
        text += '\n';
    }
    return QCryptographicHash::hash(text, QCryptographicHash::Sha1);
}

std::vector<std::vector<LessonFields>> LessonsOfWorkingSet(const WorkingSet& ws) {
    std::vector<std::vector<LessonFields>> out(ws.classes.size());
    const KBGrid& grid = ws.grid;
    if (grid.IsNull()) return out;
    auto keyOf = [](const auto& rows, int row) {
        return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)].id
                                                                : 0;
    };
    const int classes = std::min(grid.Classes(), static_cast<int>(ws.classes.size()));
    for (int c = 1; c <= classes; ++c) {
        const ClassRow& klass = ws.Class(c);
        const int gradeKey = klass.grade >= 1 ? ws.Grade(klass.grade).Key() : 0;
        std::vector<LessonFields>& rows = out[static_cast<std::size_t>(c - 1)];
        for (int d = 2; d <= grid.Days() + 1; ++d)
            for (int p = 1; p <= grid.Periods(); ++p)
                for (const LessonEntry& e : grid.Cell(d, p, c)) {
                    if (e.subject <= 0) continue;
                    rows.push_back({gradeKey, klass.id, d, p, keyOf(ws.subjects, e.subject),
                                    keyOf(ws.teachers, e.teacher), keyOf(ws.venues, e.venue), e.weekValidity,
                                    e.manual, e.blockLength, e.blockPos});
                }
    }
    return out;
}

LessonChanges DiffLessons(const WorkingSet& ws, std::vector<StoredLesson>& stored) {
    LessonChanges changes;
    // Positions in `stored` (key order) of each class's rows.
    std::unordered_map<int, std::vector<std::size_t>> byClass;
    for (std::size_t i = 0; i < stored.size(); ++i) byClass[stored[i].fields[kLessonClassField]].push_back(i);
    std::vector<bool> gone(stored.size(), false);
    const std::vector<std::vector<LessonFields>> wanted = LessonsOfWorkingSet(ws);
    for (std::size_t c = 0; c < wanted.size(); ++c) {
        const std::vector<LessonFields>& want = wanted[c];
        std::vector<std::size_t> have;
        if (auto it = byClass.find(ws.classes[c].id); it != byClass.end()) {
            have = std::move(it->second);
            byClass.erase(it);
        }
        const std::size_t paired = std::min(have.size(), want.size());
        for (std::size_t i = 0; i < paired; ++i) {
            StoredLesson& row = stored[have[i]];
            if (row.fields == want[i]) continue;
            row.fields = want[i];
            changes.updates.push_back(row);
        }
        for (std::size_t i = paired; i < have.size(); ++i) {
            gone[have[i]] = true;
            changes.deletes.push_back(stored[have[i]].key);
        }
        for (std::size_t i = paired; i < want.size(); ++i) changes.inserts.push_back(want[i]);
    }
    // Rows of classes the project no longer has.
    for (const auto& [klass, rows] : byClass)
        for (std::size_t i : rows) {
            gone[i] = true;
            changes.deletes.push_back(stored[i].key);
        }
    std::sort(changes.deletes.begin(), changes.deletes.end());
    changes.deletesEveryRow = !stored.empty() && changes.deletes.size() == stored.size();
    std::vector<StoredLesson> after;
    after.reserve(stored.size() - changes.deletes.size() + changes.inserts.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (!gone[i]) after.push_back(stored[i]);
    for (const LessonFields& f : changes.inserts) after.push_back({0, f});
    stored = std::move(after);
    return changes;
}

QString WriteLessonChanges(const QSqlDatabase& db, const WorkingSet& ws, std::vector<StoredLesson>& stored) {
    std::vector<StoredLesson> after = stored;
    const LessonChanges changes = DiffLessons(ws, after);
    if (QString err = WriteLessons(db, ws.kbid, changes); !err.isEmpty()) return err;
    if (QString err = WriteCounters(db, ws); !err.isEmpty()) return err;
    stored = std::move(after);
    return {};
}

}  // namespace kelvora::store
