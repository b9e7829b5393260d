#include "store/lessons_save.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "store/query_rows.h"
#include "store/sql.h"
#include "store/sqlite_direct.h"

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

// "UPDATE table SET f = ?, ... WHERE k = ? AND ...": the values, then the keys.
QString SingleRowUpdate(const QString& table, const QStringList& fields, const QStringList& keys) {
    QStringList sets, matches;
    for (const QString& f : fields) sets << f + u" = ?"_s;
    for (const QString& k : keys) matches << k + u" = ?"_s;
    return u"UPDATE %1 SET %2 WHERE %3"_s.arg(table, sets.join(u", "_s), matches.join(u" AND "_s));
}

// Runs `statement` once per row of `values` (`columns` values each).
QString RunPerRow(sqlite::Statement& statement, std::span<const int> values, int columns) {
    if (!statement.Error().isEmpty()) return statement.Error();
    for (std::size_t at = 0; at + static_cast<std::size_t>(columns) <= values.size(); at += columns) {
        for (int i = 0; i < columns; ++i) statement.Bind(i + 1, values[at + static_cast<std::size_t>(i)]);
        if (QString err = statement.Run(); !err.isEmpty()) return err;
    }
    return {};
}

// The lesson writes through SQLite's own interface: single-row statements by key cost SQLite less
// than any join of many rows, and without Qt in between there is nothing to amortize. Inserts go in
// multi-row statements (the row order gives the keys their order).
QString WriteLessonsDirect(const sqlite::Connection& db, int kbid, const LessonChanges& changes) {
    if (changes.deletesEveryRow) {
        sqlite::Statement del(db, u"DELETE FROM ClassKB WHERE KBID = ?"_s);
        del.Bind(1, kbid);
        if (QString err = del.Error().isEmpty() ? del.Run() : del.Error(); !err.isEmpty()) return err;
    } else if (!changes.deletes.empty()) {
        sqlite::Statement del(db, u"DELETE FROM ClassKB WHERE ClassKBID = ?"_s);
        if (QString err = RunPerRow(del, changes.deletes, 1); !err.isEmpty()) return err;
    }
    if (!changes.updates.empty()) {
        // A row is only ever updated with a lesson of its own class: ClassID is left out of the
        // statement, so SQLite leaves the (KBID, ClassID) index alone.
        QStringList fields = LessonFieldNames();
        fields.removeAt(kLessonClassField);
        sqlite::Statement update(db, SingleRowUpdate(u"ClassKB"_s, fields, {u"ClassKBID"_s}));
        std::vector<int> values;
        values.reserve(changes.updates.size() * 11);
        for (const StoredLesson& u : changes.updates) {
            for (std::size_t i = 0; i < u.fields.size(); ++i)
                if (i != kLessonClassField) values.push_back(u.fields[i]);
            values.push_back(u.key);
        }
        if (QString err = RunPerRow(update, values, 11); !err.isEmpty()) return err;
    }
    if (changes.inserts.empty()) return {};
    constexpr int kColumns = 12;
    const int perStatement = std::clamp(db.VariableLimit() / kColumns, 1, 64);
    const QString head = u"INSERT INTO ClassKB (KBID, "_s + LessonFieldNames().join(u", "_s) + u") VALUES "_s;
    const QString tuple = u"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    auto statementFor = [&](int rows) {
        QStringList tuples;
        for (int r = 0; r < rows; ++r) tuples << tuple;
        return head + tuples.join(u", "_s);
    };
    std::optional<sqlite::Statement> full;
    const std::size_t total = changes.inserts.size();
    for (std::size_t done = 0; done < total;) {
        const int rows = static_cast<int>(std::min<std::size_t>(total - done, perStatement));
        std::optional<sqlite::Statement> tail;
        sqlite::Statement* statement = nullptr;
        if (rows == perStatement) {
            if (!full) full.emplace(db, statementFor(rows));
            statement = &*full;
        } else {
            statement = &tail.emplace(db, statementFor(rows));
        }
        if (!statement->Error().isEmpty()) return statement->Error();
        int index = 0;
        for (int r = 0; r < rows; ++r) {
            statement->Bind(++index, kbid);
            for (int v : changes.inserts[done + static_cast<std::size_t>(r)]) statement->Bind(++index, v);
        }
        if (QString err = statement->Run(); !err.isEmpty()) return err;
        done += static_cast<std::size_t>(rows);
    }
    return {};
}

QString WriteLessons(const QSqlDatabase& db, int kbid, const LessonChanges& changes) {
    if (const auto direct = sqlite::Connection::Of(db)) return WriteLessonsDirect(*direct, kbid, changes);
    if (changes.deletesEveryRow) {
        if (QString err = Exec(db, u"DELETE FROM ClassKB WHERE KBID = ?"_s, {kbid}); !err.isEmpty())
            return err;
    } else if (QString err = DeleteLessonRows(db, changes.deletes); !err.isEmpty()) {
        return err;
    }
    if (!changes.updates.empty()) {
        QStringList fields = LessonFieldNames();
        fields.removeAt(kLessonClassField);  // as in WriteLessonsDirect
        BatchUpdate update(db, u"ClassKB"_s, fields, {u"ClassKBID"_s});
        std::vector<int> row;
        for (const StoredLesson& u : changes.updates) {
            row.clear();
            for (std::size_t i = 0; i < u.fields.size(); ++i)
                if (i != kLessonClassField) row.push_back(u.fields[i]);
            row.push_back(u.key);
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
    // Each stored row that differs from what its plan key is to hold is rewritten by its row key (a
    // look-up by key costs less than one by the four plan-key columns); a row that already holds
    // its counters is not written at all.
    std::vector<int> values;  // the six counters, then the row key, per row to rewrite
    const std::optional<sqlite::Connection> direct = sqlite::Connection::Of(db);
    if (QString err =
            ForEachRow(db, direct,
                       u"SELECT ClassID, SubjectID, TeacherID, ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, "
                       "MSXWZXJS, MWZXZXJS, ClassPlanID FROM ClassPlan WHERE KBID = ?"_s,
                       {ws.kbid},
                       [&](const Row& q) {
                           const auto it = wanted.find({q.Int(0), q.Int(1), q.Int(2)});
                           if (it == wanted.end()) return;
                           const Counters stored{q.Int(3), q.Int(4), q.Int(5), q.Int(6), q.Int(7), q.Int(8)};
                           if (stored == it->second) return;
                           values.insert(values.end(), it->second.begin(), it->second.end());
                           values.push_back(q.Int(9));
                       });
        !err.isEmpty())
        return err;
    if (values.empty()) return {};
    constexpr int kColumns = 7;
    if (direct) {
        sqlite::Statement update(*direct,
                                 SingleRowUpdate(u"ClassPlan"_s, CounterFieldNames(), {u"ClassPlanID"_s}));
        return RunPerRow(update, values, kColumns);
    }
    BatchUpdate update(db, u"ClassPlan"_s, CounterFieldNames(), {u"ClassPlanID"_s});
    for (std::size_t at = 0; at < values.size(); at += kColumns)
        if (QString err = update.Add(std::span<const int>(values).subspan(at, kColumns)); !err.isEmpty())
            return err;
    return update.Finish();
}

}  // namespace

std::optional<std::vector<StoredLesson>> ReadStoredLessons(const QSqlDatabase& db, int kbid, QString* error,
                                                           std::size_t expectedRows) {
    // The rows come in the (KBID, ClassID) index's order and are put in key order here: asking SQLite
    // for key order made it copy every row into a sorter first.
    std::vector<StoredLesson> rows;
    rows.reserve(expectedRows);
    const QString failure = ForEachRow(
        db, sqlite::Connection::Of(db),
        u"SELECT ClassKBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, LTJS, ZXKS "
        "FROM ClassKB WHERE KBID = ? ORDER BY ClassID, ClassKBID"_s,
        {kbid}, [&](const Row& q) {
            StoredLesson& r = rows.emplace_back();
            r.key = q.Int(0);
            for (int i = 0; i < 11; ++i) r.fields[static_cast<std::size_t>(i)] = q.Int(i + 1);
        });
    if (error) *error = failure;
    if (!failure.isEmpty()) return std::nullopt;
    std::sort(rows.begin(), rows.end(),
              [](const StoredLesson& a, const StoredLesson& b) { return a.key < b.key; });
    return rows;
}

QByteArray LessonsDigest(std::span<const StoredLesson> rows) {
    // One "v|v|...|v|\n" line per row, the values in decimal: what the database's own text of the
    // integer fields gives. Hashed a few dozen lines at a time rather than as one large text.
    constexpr std::size_t kMaxLine = 11 * 12 + 1;
    constexpr std::size_t kLinesPerBlock = 64;
    std::array<char, kMaxLine * kLinesPerBlock> block;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (std::size_t first = 0; first < rows.size(); first += kLinesPerBlock) {
        char* out = block.data();
        for (const StoredLesson& r : rows.subspan(first, std::min(kLinesPerBlock, rows.size() - first))) {
            for (int v : r.fields) {
                out = std::to_chars(out, out + 11, v).ptr;
                *out++ = '|';
            }
            *out++ = '\n';
        }
        hash.addData(QByteArrayView(block.data(), out - block.data()));
    }
    return hash.result();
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

LessonChanges DiffLessons(const WorkingSet& ws, std::vector<StoredLesson>& stored, ChangedClasses mode) {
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
        std::size_t paired = std::min(have.size(), want.size());
        if (mode == ChangedClasses::Rewritten) {
            const bool same =
                have.size() == want.size() &&
                std::equal(have.begin(), have.end(), want.begin(),
                           [&](std::size_t i, const LessonFields& f) { return stored[i].fields == f; });
            paired = same ? have.size() : 0;
        }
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
    // A server writes a new row version and index entries for an update as for an insert, and a
    // delete costs it little: a changed class is cheaper deleted and inserted whole (a full
    // reschedule is then one DELETE and one INSERT). SQLite updates a row in place for less.
    const LessonChanges changes =
        DiffLessons(ws, after, OnServer(db) ? ChangedClasses::Rewritten : ChangedClasses::UpdatedInPlace);
    if (QString err = WriteLessons(db, ws.kbid, changes); !err.isEmpty()) return err;
    if (QString err = WriteCounters(db, ws); !err.isEmpty()) return err;
    stored = std::move(after);
    return {};
}

}  // namespace kelvora::store
