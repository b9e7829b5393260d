/*
 * Loads one project's rows from the database into a WorkingSet and writes its lessons back.
 * Loader::Run reads the project row, then each table in a fixed order. KeyMaps turns stored keys
 * into 1-based row numbers, so later tables (plan, restrictions, rules, lessons) can refer to rows
 * loaded earlier. Reads go through ForEachRow inside one read snapshot, and they use SQLite's
 * direct interface when Connection::Of offers one. SaveWorkingSet locks the project and writes
 * only the lesson changes against what is stored. The last three functions map between key fields,
 * names and row numbers.
 */
#include "store/working_set_store.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "store/lessons_save.h"
#include "store/projects_table.h"
#include "store/query_rows.h"
#include "store/retry.h"
#include "store/sql.h"
#include "store/sqlite_direct.h"

namespace kelvora::store {
namespace {

// Key -> row number maps built once per load.
struct KeyMaps {
    // Each map takes a stored key to its 1-based row number in the matching WorkingSet list, which
    // leaves 0 free to mean "not found". Grades are keyed by text because GradeID is read as text.
    QHash<int, int> teacher, subject, venue, klass;
    QHash<QString, int> grade;
    // A key absent from the map gives 0, which the loaders store as is. For example, a plan row
    // whose TeacherID was deleted gets teacher 0.
    static int Of(const QHash<int, int>& m, int key) { return m.value(key, 0); }
};

// Holds references to the caller's database, working set and progress callback, so it lives only
// for one LoadWorkingSet call. Run is called once: the Load methods append to the working set's
// lists and to the key maps.
class Loader {
public:
    Loader(const QSqlDatabase& db, int kbid, WorkingSet& ws, const std::function<void()>& step,
           QByteArray* digest)
        : m_db(db),
          m_direct(sqlite::Connection::Of(db)),
          m_kbid(kbid),
          m_ws(ws),
          m_step(step),
          m_digest(digest) {}

    QString Run() {
        // One state of the file for every row read, even while another program saves the project.
        sqlite::ReadTransaction snapshot(m_direct);
        const auto project = FindProject(m_db, m_kbid);
        if (!project) return u"课表不存在（KBID=%1）"_s.arg(m_kbid);
        m_ws.kbid = project->kbid;
        m_ws.kbmc = project->name.toStdString();
        m_ws.format = project->format;
        // Stored lessons and restrictions number days from 2 (ZS 2..days+1) and periods from 1.
        // The filters below check against these two counts.
        m_days = m_ws.format.DayCount();
        m_periods = m_ws.format.PeriodCount();
        Step();
        // The array's initializers run in order, so each load sees the key maps of the tables
        // before it: classes need grades, and the plan needs classes, subjects and teachers. Every
        // step runs even after an earlier one fails; the first error in that order is returned.
        const QString steps[] = {LoadPeriodTimes(), LoadTeachers(), LoadSubjects(), LoadVenues(),
                                 LoadGrades(),      LoadClasses(),  LoadPlan(),     LoadRestrictions(),
                                 LoadExclusions(),  LoadRules(),    LoadLessons()};
        for (const QString& err : steps)
            if (!err.isEmpty()) return err;
        // The snapshot ends before MarkProjectOpen writes, since nothing may be written while a
        // ReadTransaction lasts.
        snapshot.End();
        if (QString err = MarkProjectOpen(m_db, m_kbid); !err.isEmpty()) return err;
        while (m_steps < kLoadSteps) Step();
        return {};
    }

private:
    void Step() {
        ++m_steps;
        if (m_step) m_step();
    }

    // Runs a project-scoped SELECT whose further values are integers; `fill` is called once per row.
    template <typename Fill>
    QString Each(const QString& sql, Fill fill, const std::vector<int>& values = {}) {
        // KBID is always the first bound value, so each statement's first placeholder is KBID = ?.
        // The extra `values` fill the placeholders after it, as LoadRestrictions does with its day
        // and period limits.
        std::vector<int> bound{m_kbid};
        bound.insert(bound.end(), values.begin(), values.end());
        if (QString err = ForEachRow(m_db, m_direct, sql, bound, fill); !err.isEmpty()) return err;
        Step();
        return {};
    }

    QString LoadPeriodTimes() {
        // The list is sized to the format's period count first, so an SJSet row with JS outside
        // 1..m_periods is skipped instead of growing the list. Periods without a row keep an empty
        // time.
        m_ws.periodTimes.assign(static_cast<size_t>(m_periods), {});
        return Each(u"SELECT JS, SJ FROM SJSet WHERE KBID = ? ORDER BY SJID"_s, [&](const Row& q) {
            const int js = q.Int(0);
            if (js >= 1 && js <= m_periods) m_ws.periodTimes[static_cast<size_t>(js - 1)] = q.Std(1);
        });
    }

    QString LoadTeachers() {
        return Each(
            u"SELECT TeacherID, TeacherXM, TeacherZKS, TeacherBZ FROM TeacherSet WHERE KBID = ? ORDER BY TeacherID"_s,
            [&](const Row& q) {
                TeacherRow r;
                r.id = q.Int(0);
                r.name = q.Std(1);
                r.totalLessons = q.Int(2);
                r.note = q.Std(3);
                m_ws.teachers.push_back(std::move(r));
                // The row number is the list size after push_back: the first teacher read gets 1.
                m_keys.teacher.insert(m_ws.teachers.back().id, static_cast<int>(m_ws.teachers.size()));
            });
    }

    QString LoadSubjects() {
        return Each(
            u"SELECT SubjectID, SubjectMC, SubjectJB FROM SubjectSet WHERE KBID = ? ORDER BY SubjectID"_s,
            [&](const Row& q) {
                SubjectRow r;
                r.id = q.Int(0);
                r.name = q.Std(1);
                r.level = q.Int(2);
                m_ws.subjects.push_back(std::move(r));
                m_keys.subject.insert(m_ws.subjects.back().id, static_cast<int>(m_ws.subjects.size()));
            });
    }

    QString LoadVenues() {
        return Each(u"SELECT CDID, CDMC, CDBS, CDGLY FROM CDSet WHERE KBID = ? ORDER BY CDID"_s,
                    [&](const Row& q) {
                        VenueRow r;
                        r.id = q.Int(0);
                        r.name = q.Std(1);
                        r.capacity = q.Int(2);
                        r.keeper = q.Std(3);
                        m_ws.venues.push_back(std::move(r));
                        m_keys.venue.insert(m_ws.venues.back().id, static_cast<int>(m_ws.venues.size()));
                    });
    }

    QString LoadGrades() {
        return Each(u"SELECT GradeID, GradeMC, GradeBZ FROM GradeSet WHERE KBID = ? ORDER BY GradeID"_s,
                    [&](const Row& q) {
                        GradeRow r;
                        r.id = q.Std(0);
                        r.name = q.Std(1);
                        r.note = q.Std(2);
                        // The map entry is made before push_back, so size() + 1 gives the same
                        // 1-based number that the other loaders take after it.
                        m_keys.grade.insert(q.Text(0), static_cast<int>(m_ws.grades.size()) + 1);
                        m_ws.grades.push_back(std::move(r));
                    });
    }

    QString LoadClasses() {
        return Each(
            u"SELECT ClassID, ClassMC, GradeID, ClassBZR, ClassZKS FROM ClassSet WHERE KBID = ? ORDER BY ClassID"_s,
            [&](const Row& q) {
                ClassRow r;
                r.id = q.Int(0);
                r.name = q.Std(1);
                // A class whose GradeID matches no loaded grade gets grade 0.
                r.grade = m_keys.grade.value(q.Text(2), 0);
                r.headTeacher = q.Std(3);
                r.totalLessons = q.Int(4);
                m_ws.classes.push_back(std::move(r));
                m_keys.klass.insert(m_ws.classes.back().id, static_cast<int>(m_ws.classes.size()));
            });
    }

    QString LoadPlan() {
        // Plan rows keep the order of their keys (a row's number is its place). The rows come in the
        // (KBID, ClassID) index's order and are sorted here: asking SQLite for key order made it
        // copy every row into a sorter first.
        std::vector<std::pair<int, PlanRow>> rows;
        QString err = Each(
            u"SELECT GradeID, ClassID, SubjectID, TeacherID, SubjectJB, ZZXKS, SXWKS, WZXKS, YXSD, "
            u"TBSubjectID, "
            "ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, MSXWZXJS, MWZXZXJS, ClassPlanID FROM ClassPlan WHERE KBID "
            "= ? "
            "ORDER BY ClassID, ClassPlanID"_s,
            [&](const Row& q) {
                PlanRow r;
                r.grade = m_keys.grade.value(q.Text(0), 0);
                r.klass = KeyMaps::Of(m_keys.klass, q.Int(1));
                r.subject = KeyMaps::Of(m_keys.subject, q.Int(2));
                r.teacher = KeyMaps::Of(m_keys.teacher, q.Int(3));
                r.level = q.Int(4);
                // Columns 5..7 are the three planned counts, 10..12 the executed and 13..15 the
                // manual ones. Columns 8 and 9 lie between them and are read after the loop.
                for (int s = 0; s < 3; ++s) {
                    r.planned[static_cast<size_t>(s)] = q.Int(5 + s);
                    r.executed[static_cast<size_t>(s)] = q.Int(10 + s);
                    r.manual[static_cast<size_t>(s)] = q.Int(13 + s);
                }
                r.weekValidity = q.Int(8);
                r.syncSubject = KeyMaps::Of(m_keys.subject, q.Int(9));
                // ClassPlanID (column 16) is kept beside the row only for the sort below.
                rows.emplace_back(q.Int(16), std::move(r));
            });
        // After the sort, plan row n is the row with the n-th smallest ClassPlanID, whatever order
        // the index delivered the rows in.
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        m_ws.plan.reserve(rows.size());
        for (auto& [key, row] : rows) m_ws.plan.push_back(std::move(row));
        // The error from Each is returned only after the rows read so far are placed. On failure
        // LoadWorkingSet clears the whole set anyway.
        return err;
    }

    QString LoadRestrictions() {
        return Each(
            u"SELECT SXLX, SXID, ZS, JS, PKYN FROM KBSX WHERE KBID = ? AND ZS >= 2 AND ZS <= ? AND JS >= 1 "
            u"AND JS <= ? "
            // Rows of one teacher, subject, venue or class in key order (a later one for the same period
            // wins), in the order of the (KBID, SXLX, SXID) index so that SQLite need not sort them.
            "ORDER BY SXLX, SXID, KBSXID"_s,
            [&](const Row& q) {
                const QString kind = q.Text(0);
                const int id = q.Int(1);
                // matrix stays null for an unknown SXLX kind or an SXID with no loaded row, and
                // such rows are skipped.
                std::optional<RestrictionMatrix>* matrix = nullptr;
                if (kind == QStringView(kTeacherRestriction)) {
                    if (int r = KeyMaps::Of(m_keys.teacher, id)) matrix = &m_ws.Teacher(r).restriction;
                } else if (kind == QStringView(kSubjectRestriction)) {
                    if (int r = KeyMaps::Of(m_keys.subject, id)) matrix = &m_ws.Subject(r).restriction;
                } else if (kind == QStringView(kVenueRestriction)) {
                    if (int r = KeyMaps::Of(m_keys.venue, id)) matrix = &m_ws.Venue(r).restriction;
                } else if (kind == QStringView(kClassRestriction)) {
                    if (int r = KeyMaps::Of(m_keys.klass, id)) matrix = &m_ws.Class(r).restriction;
                }
                if (!matrix) return;
                // A matrix is made only for an item that has at least one restriction row; the
                // other items keep an empty optional.
                if (!*matrix) *matrix = RestrictionMatrix(m_days, m_periods);
                (*matrix)->Set(q.Int(2), q.Int(3), q.Int(4));
            },
            {m_days + 1, m_periods});
    }

    QString LoadExclusions() {
        return Each(u"SELECT TeacherID, HCTeacherID FROM TeacherHC WHERE KBID = ? ORDER BY TeacherHCID"_s,
                    [&](const Row& q) {
                        // A pair that names a deleted teacher is still kept, with row 0 on that
                        // side.
                        m_ws.exclusions.push_back(
                            {KeyMaps::Of(m_keys.teacher, q.Int(0)), KeyMaps::Of(m_keys.teacher, q.Int(1))});
                    });
    }

    // The three rule tables are read in turn, each only if the one before succeeded. Their keys
    // become row numbers as in the plan, with 0 for a missing key.
    QString LoadRules() {
        QString err =
            Each(u"SELECT ClassID, SubjectID, LTJS, LTCS, APSD FROM LTKE WHERE KBID = ? ORDER BY LTKEID"_s,
                 [&](const Row& q) {
                     m_ws.consecutive.push_back({KeyMaps::Of(m_keys.klass, q.Int(0)),
                                                 KeyMaps::Of(m_keys.subject, q.Int(1)), q.Int(2), q.Int(3),
                                                 q.Std(4)});
                 });
        if (err.isEmpty())
            err = Each(u"SELECT ClassID, SubjectID, CDID, SYCDFS FROM CDKE WHERE KBID = ? ORDER BY CDKEID"_s,
                       [&](const Row& q) {
                           m_ws.venueRules.push_back({KeyMaps::Of(m_keys.klass, q.Int(0)),
                                                      KeyMaps::Of(m_keys.subject, q.Int(1)),
                                                      KeyMaps::Of(m_keys.venue, q.Int(2)), q.Int(3)});
                       });
        if (err.isEmpty())
            err = Each(
                u"SELECT GroupMC, ClassID, SubjectID, TeacherID FROM HBKE WHERE KBID = ? ORDER BY HBKEID"_s,
                [&](const Row& q) {
                    m_ws.combined.push_back({q.Std(0), KeyMaps::Of(m_keys.klass, q.Int(1)),
                                             KeyMaps::Of(m_keys.subject, q.Int(2)),
                                             KeyMaps::Of(m_keys.teacher, q.Int(3))});
                });
        return err;
    }

    // Every stored lesson of the project is read once, in key order: the digest (when asked for)
    // covers them all, the grid takes those inside the format (each cell's lessons in key order).
    QString LoadLessons() {
        QString err;
        // The plan's counters say how many lessons were placed at the last save: room for them (a
        // damaged counter asks for no more than a school ever has).
        std::size_t placed = 64;
        // For example, 10 plan rows each with executed {4, 0, 0} reserve 64 + 40 = 104. A counter
        // of 5000 adds only 1000, and the request passed on never exceeds 65536.
        for (const PlanRow& row : m_ws.plan)
            for (int n : row.executed) placed += static_cast<std::size_t>(std::clamp(n, 0, 1000));
        const std::optional<std::vector<StoredLesson>> rows =
            ReadStoredLessons(m_db, m_kbid, &err, std::min<std::size_t>(placed, 1 << 16));
        if (!rows) return err;
        // The digest covers every stored row, including those the grid drops below.
        if (m_digest) *m_digest = LessonsDigest(*rows);
        Step();
        // With no classes the grid is left as Clear made it, and the rows just read serve only the
        // digest.
        if (m_ws.classes.empty()) return {};
        m_ws.grid.Reset(m_days, m_periods, static_cast<int>(m_ws.classes.size()));
        // The time index sized once: filled lesson by lesson it grew teacher by teacher.
        m_ws.grid.ReserveIndex(static_cast<int>(m_ws.teachers.size()), static_cast<int>(m_ws.venues.size()));
        for (const StoredLesson& row : *rows) {
            // GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, LTJS, ZXKS
            const LessonFields& f = row.fields;
            const int day = f[2], period = f[3];
            // Lessons outside the current format (a day below 2 or past m_days + 1, a period
            // outside 1..m_periods) stay stored but are left out of the grid.
            if (day < 2 || day > m_days + 1 || period < 1 || period > m_periods) continue;
            const int klass = KeyMaps::Of(m_keys.klass, f[1]);
            if (klass == 0) continue;
            LessonEntry e;
            e.subject = KeyMaps::Of(m_keys.subject, f[4]);
            // A lesson whose subject no longer exists cannot be shown or checked: it is dropped.
            if (e.subject == 0) continue;
            // Unlike a missing subject, a missing teacher or venue keeps the lesson in the grid,
            // with 0 in that place.
            e.teacher = KeyMaps::Of(m_keys.teacher, f[5]);
            e.venue = KeyMaps::Of(m_keys.venue, f[6]);
            e.weekValidity = f[7];
            e.manual = f[8];
            e.blockLength = f[9];
            e.blockPos = f[10];
            m_ws.grid.Append(day, period, klass, e);
        }
        return {};
    }

    const QSqlDatabase& m_db;
    // Set once at construction. When it is std::nullopt, ForEachRow and the ReadTransaction keep
    // to Qt SQL.
    const std::optional<sqlite::Connection> m_direct;
    int m_kbid;
    WorkingSet& m_ws;
    const std::function<void()>& m_step;
    QByteArray* m_digest;
    KeyMaps m_keys;
    int m_days = 0;
    int m_periods = 0;
    int m_steps = 0;
};

}  // namespace

QString LoadWorkingSet(const QSqlDatabase& db, int kbid, WorkingSet& ws,
                       const std::function<void()>& progressStep, QByteArray* lessonsDigest) {
    // The set is cleared first and again on any error, so the caller never gets a half-loaded
    // project. KBID 0 leaves it empty and is not an error.
    ws.Clear();
    if (kbid == 0) return {};
    Loader loader(db, kbid, ws, progressStep, lessonsDigest);
    QString err = loader.Run();
    if (!err.isEmpty()) ws.Clear();
    return err;
}

// A set that is not open has nothing to save. LockProject comes first in the transaction, so the
// stored lessons that WriteWorkingSet reads stay as read until the commit.
QString SaveWorkingSet(const QSqlDatabase& db, const WorkingSet& ws) {
    if (!ws.IsOpen()) return {};
    return RunTransaction(db, [&]() -> QString {
        if (QString err = LockProject(db, ws.kbid); !err.isEmpty()) return err;
        return WriteWorkingSet(db, ws);
    });
}

// Compares the working set with the lessons stored now and lets WriteLessonChanges write the
// difference. It begins no transaction of its own; SaveWorkingSet calls it inside one, after
// LockProject.
QString WriteWorkingSet(const QSqlDatabase& db, const WorkingSet& ws) {
    QString err;
    std::optional<std::vector<StoredLesson>> stored = ReadStoredLessons(db, ws.kbid, &err);
    if (!stored) return err;
    return WriteLessonChanges(db, ws, *stored);
}

// Only the five key fields in kTables are accepted. Any other name returns an empty text before a
// statement is built, so the table and field names always come from this table. A missing row or a
// read error also gives an empty text.
QString NameOfKey(const QSqlDatabase& db, int kbid, const QString& keyName, int key) {
    static const QHash<QString, std::pair<QString, QString>> kTables = {
        {u"TeacherID"_s, {u"TeacherSet"_s, u"TeacherXM"_s}},
        {u"SubjectID"_s, {u"SubjectSet"_s, u"SubjectMC"_s}},
        {u"CDID"_s, {u"CDSet"_s, u"CDMC"_s}},
        {u"GradeID"_s, {u"GradeSet"_s, u"GradeMC"_s}},
        {u"ClassID"_s, {u"ClassSet"_s, u"ClassMC"_s}},
    };
    const auto it = kTables.find(keyName);
    if (it == kTables.end()) return {};
    const auto& [table, field] = *it;
    return QueryText(db, u"SELECT %1 FROM %2 WHERE KBID = ? AND %3 = ?"_s.arg(field, table, keyName),
                     {kbid, key})
        .value_or(QString());
}

// The name is trimmed, then matched ignoring A-Z case, so " maths" finds "Maths". ORDER BY the key
// makes the smallest key win when several rows share a name. The result is 0 for an unknown field,
// no match or an error.
int KeyOfName(const QSqlDatabase& db, int kbid, const QString& nameField, const QString& name) {
    static const QHash<QString, std::pair<QString, QString>> kTables = {
        {u"TeacherXM"_s, {u"TeacherSet"_s, u"TeacherID"_s}},
        {u"SubjectMC"_s, {u"SubjectSet"_s, u"SubjectID"_s}},
        {u"CDMC"_s, {u"CDSet"_s, u"CDID"_s}},
        {u"GradeMC"_s, {u"GradeSet"_s, u"GradeID"_s}},
        {u"ClassMC"_s, {u"ClassSet"_s, u"ClassID"_s}},
    };
    const auto it = kTables.find(nameField);
    if (it == kTables.end()) return 0;
    const auto& [table, key] = *it;
    return QueryInt(db, u"SELECT %1 FROM %2 WHERE KBID = ? AND %3 ORDER BY %1"_s.arg(key, table, NameEquals(nameField)),
                    {kbid, FoldName(name.trimmed())})
        .value_or(0);
}

// For the four integer keys the text must parse as a number; otherwise the result is 0, with no
// lookup of key 0. GradeID and the name fields are looked up by their text. Any other keyName
// gives 0.
int RowOfKey(const WorkingSet& ws, const QString& keyName, const QString& value) {
    bool ok = false;
    const int key = value.toInt(&ok);
    const std::string text = value.toStdString();
    if (keyName == "TeacherID"_L1) return ok ? ws.TeacherRowOfKey(key) : 0;
    if (keyName == "SubjectID"_L1) return ok ? ws.SubjectRowOfKey(key) : 0;
    if (keyName == "CDID"_L1) return ok ? ws.VenueRowOfKey(key) : 0;
    if (keyName == "ClassID"_L1) return ok ? ws.ClassRowOfKey(key) : 0;
    if (keyName == "GradeID"_L1) return ws.GradeRowOfKey(text);
    if (keyName == "TeacherXM"_L1) return ws.TeacherRowOfName(text);
    if (keyName == "SubjectMC"_L1) return ws.SubjectRowOfName(text);
    if (keyName == "CDMC"_L1) return ws.VenueRowOfName(text);
    if (keyName == "GradeMC"_L1) return ws.GradeRowOfName(text);
    if (keyName == "ClassMC"_L1) return ws.ClassRowOfName(text);
    return 0;
}

}  // namespace kelvora::store
