#include "store/working_set_store.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include "store/lessons_save.h"
#include "store/projects_table.h"
#include "store/retry.h"
#include "store/sql.h"

namespace kelvora::store {
namespace {

std::string Std(const QVariant& v) { return v.toString().toStdString(); }

// Key -> row number maps built once per load.
struct KeyMaps {
    QHash<int, int> teacher, subject, venue, klass;
    QHash<QString, int> grade;
    static int Of(const QHash<int, int>& m, int key) { return m.value(key, 0); }
};

class Loader {
public:
    Loader(const QSqlDatabase& db, int kbid, WorkingSet& ws, const std::function<void()>& step)
        : m_db(db), m_kbid(kbid), m_ws(ws), m_step(step) {}

    QString Run() {
        const auto project = FindProject(m_db, m_kbid);
        if (!project) return u"课表不存在（KBID=%1）"_s.arg(m_kbid);
        m_ws.kbid = project->kbid;
        m_ws.kbmc = project->name.toStdString();
        m_ws.format = project->format;
        m_days = m_ws.format.DayCount();
        m_periods = m_ws.format.PeriodCount();
        Step();
        const QString steps[] = {LoadPeriodTimes(), LoadTeachers(), LoadSubjects(), LoadVenues(),
                                 LoadGrades(),      LoadClasses(),  LoadPlan(),     LoadRestrictions(),
                                 LoadExclusions(),  LoadRules(),    LoadLessons()};
        for (const QString& err : steps)
            if (!err.isEmpty()) return err;
        if (QString err = MarkProjectOpen(m_db, m_kbid); !err.isEmpty()) return err;
        while (m_steps < kLoadSteps) Step();
        return {};
    }

private:
    void Step() {
        ++m_steps;
        if (m_step) m_step();
    }

    // Runs a project-scoped SELECT; `fill` is called once per row.
    template <typename Fill>
    QString Each(const QString& sql, Fill fill, QVariantList values = {}) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        values.prepend(m_kbid);
        if (QString err = Exec(q, sql, values); !err.isEmpty()) return err;
        while (q.next()) fill(q);
        Step();
        return {};
    }

    QString LoadPeriodTimes() {
        m_ws.periodTimes.assign(static_cast<size_t>(m_periods), {});
        return Each(u"SELECT JS, SJ FROM SJSet WHERE KBID = ? ORDER BY SJID"_s, [&](const QSqlQuery& q) {
            const int js = q.value(0).toInt();
            if (js >= 1 && js <= m_periods) m_ws.periodTimes[static_cast<size_t>(js - 1)] = Std(q.value(1));
        });
    }

    QString LoadTeachers() {
        return Each(
            u"SELECT TeacherID, TeacherXM, TeacherZKS, TeacherBZ FROM TeacherSet WHERE KBID = ? ORDER BY TeacherID"_s,
            [&](const QSqlQuery& q) {
                TeacherRow r;
                r.id = q.value(0).toInt();
                r.name = Std(q.value(1));
                r.totalLessons = q.value(2).toInt();
                r.note = Std(q.value(3));
                m_ws.teachers.push_back(std::move(r));
                m_keys.teacher.insert(m_ws.teachers.back().id, static_cast<int>(m_ws.teachers.size()));
            });
    }

    QString LoadSubjects() {
        return Each(
            u"SELECT SubjectID, SubjectMC, SubjectJB FROM SubjectSet WHERE KBID = ? ORDER BY SubjectID"_s,
            [&](const QSqlQuery& q) {
                SubjectRow r;
                r.id = q.value(0).toInt();
                r.name = Std(q.value(1));
                r.level = q.value(2).toInt();
                m_ws.subjects.push_back(std::move(r));
                m_keys.subject.insert(m_ws.subjects.back().id, static_cast<int>(m_ws.subjects.size()));
            });
    }

    QString LoadVenues() {
        return Each(u"SELECT CDID, CDMC, CDBS, CDGLY FROM CDSet WHERE KBID = ? ORDER BY CDID"_s,
                    [&](const QSqlQuery& q) {
                        VenueRow r;
                        r.id = q.value(0).toInt();
                        r.name = Std(q.value(1));
                        r.capacity = q.value(2).toInt();
                        r.keeper = Std(q.value(3));
                        m_ws.venues.push_back(std::move(r));
                        m_keys.venue.insert(m_ws.venues.back().id, static_cast<int>(m_ws.venues.size()));
                    });
    }

    QString LoadGrades() {
        return Each(u"SELECT GradeID, GradeMC, GradeBZ FROM GradeSet WHERE KBID = ? ORDER BY GradeID"_s,
                    [&](const QSqlQuery& q) {
                        GradeRow r;
                        r.id = q.value(0).toString().toStdString();
                        r.name = Std(q.value(1));
                        r.note = Std(q.value(2));
                        m_keys.grade.insert(q.value(0).toString(), static_cast<int>(m_ws.grades.size()) + 1);
                        m_ws.grades.push_back(std::move(r));
                    });
    }

    QString LoadClasses() {
        return Each(
            u"SELECT ClassID, ClassMC, GradeID, ClassBZR, ClassZKS FROM ClassSet WHERE KBID = ? ORDER BY ClassID"_s,
            [&](const QSqlQuery& q) {
                ClassRow r;
                r.id = q.value(0).toInt();
                r.name = Std(q.value(1));
                r.grade = m_keys.grade.value(q.value(2).toString(), 0);
                r.headTeacher = Std(q.value(3));
                r.totalLessons = q.value(4).toInt();
                m_ws.classes.push_back(std::move(r));
                m_keys.klass.insert(m_ws.classes.back().id, static_cast<int>(m_ws.classes.size()));
            });
    }

    QString LoadPlan() {
        return Each(
            u"SELECT GradeID, ClassID, SubjectID, TeacherID, SubjectJB, ZZXKS, SXWKS, WZXKS, YXSD, "
            u"TBSubjectID, "
            "ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, MSXWZXJS, MWZXZXJS FROM ClassPlan WHERE KBID = ? "
            "ORDER BY ClassPlanID"_s,
            [&](const QSqlQuery& q) {
                PlanRow r;
                r.grade = m_keys.grade.value(q.value(0).toString(), 0);
                r.klass = KeyMaps::Of(m_keys.klass, q.value(1).toInt());
                r.subject = KeyMaps::Of(m_keys.subject, q.value(2).toInt());
                r.teacher = KeyMaps::Of(m_keys.teacher, q.value(3).toInt());
                r.level = q.value(4).toInt();
                for (int s = 0; s < 3; ++s) {
                    r.planned[static_cast<size_t>(s)] = q.value(5 + s).toInt();
                    r.executed[static_cast<size_t>(s)] = q.value(10 + s).toInt();
                    r.manual[static_cast<size_t>(s)] = q.value(13 + s).toInt();
                }
                r.weekValidity = q.value(8).toInt();
                r.syncSubject = KeyMaps::Of(m_keys.subject, q.value(9).toInt());
                m_ws.plan.push_back(r);
            });
    }

    QString LoadRestrictions() {
        return Each(
            u"SELECT SXLX, SXID, ZS, JS, PKYN FROM KBSX WHERE KBID = ? AND ZS >= 2 AND ZS <= ? AND JS >= 1 "
            u"AND JS <= ? "
            "ORDER BY KBSXID"_s,
            [&](const QSqlQuery& q) {
                const QString kind = q.value(0).toString();
                const int id = q.value(1).toInt();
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
                if (!*matrix) *matrix = RestrictionMatrix(m_days, m_periods);
                (*matrix)->Set(q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt());
            },
            {m_days + 1, m_periods});
    }

    QString LoadExclusions() {
        return Each(u"SELECT TeacherID, HCTeacherID FROM TeacherHC WHERE KBID = ? ORDER BY TeacherHCID"_s,
                    [&](const QSqlQuery& q) {
                        m_ws.exclusions.push_back({KeyMaps::Of(m_keys.teacher, q.value(0).toInt()),
                                                   KeyMaps::Of(m_keys.teacher, q.value(1).toInt())});
                    });
    }

    QString LoadRules() {
        QString err =
            Each(u"SELECT ClassID, SubjectID, LTJS, LTCS, APSD FROM LTKE WHERE KBID = ? ORDER BY LTKEID"_s,
                 [&](const QSqlQuery& q) {
                     m_ws.consecutive.push_back({KeyMaps::Of(m_keys.klass, q.value(0).toInt()),
                                                 KeyMaps::Of(m_keys.subject, q.value(1).toInt()),
                                                 q.value(2).toInt(), q.value(3).toInt(), Std(q.value(4))});
                 });
        if (err.isEmpty())
            err = Each(u"SELECT ClassID, SubjectID, CDID, SYCDFS FROM CDKE WHERE KBID = ? ORDER BY CDKEID"_s,
                       [&](const QSqlQuery& q) {
                           m_ws.venueRules.push_back({KeyMaps::Of(m_keys.klass, q.value(0).toInt()),
                                                      KeyMaps::Of(m_keys.subject, q.value(1).toInt()),
                                                      KeyMaps::Of(m_keys.venue, q.value(2).toInt()),
                                                      q.value(3).toInt()});
                       });
        if (err.isEmpty())
            err = Each(
                u"SELECT GroupMC, ClassID, SubjectID, TeacherID FROM HBKE WHERE KBID = ? ORDER BY HBKEID"_s,
                [&](const QSqlQuery& q) {
                    m_ws.combined.push_back({Std(q.value(0)), KeyMaps::Of(m_keys.klass, q.value(1).toInt()),
                                             KeyMaps::Of(m_keys.subject, q.value(2).toInt()),
                                             KeyMaps::Of(m_keys.teacher, q.value(3).toInt())});
                });
        return err;
    }

    QString LoadLessons() {
        if (m_ws.classes.empty()) return {};
        m_ws.grid.Reset(m_days, m_periods, static_cast<int>(m_ws.classes.size()));
        return Each(
            u"SELECT ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, LTJS, ZXKS FROM ClassKB "
            "WHERE KBID = ? AND ZS >= 2 AND ZS <= ? AND JS >= 1 AND JS <= ? ORDER BY ClassKBID"_s,
            [&](const QSqlQuery& q) {
                const int klass = KeyMaps::Of(m_keys.klass, q.value(0).toInt());
                if (klass == 0) return;
                LessonEntry e;
                e.subject = KeyMaps::Of(m_keys.subject, q.value(3).toInt());
                // A lesson whose subject no longer exists cannot be shown or checked: it is dropped.
                if (e.subject == 0) return;
                e.teacher = KeyMaps::Of(m_keys.teacher, q.value(4).toInt());
                e.venue = KeyMaps::Of(m_keys.venue, q.value(5).toInt());
                e.weekValidity = q.value(6).toInt();
                e.manual = q.value(7).toInt();
                e.blockLength = q.value(8).toInt();
                e.blockPos = q.value(9).toInt();
                m_ws.grid.Append(q.value(1).toInt(), q.value(2).toInt(), klass, e);
            },
            {m_days + 1, m_periods});
    }

    const QSqlDatabase& m_db;
    int m_kbid;
    WorkingSet& m_ws;
    const std::function<void()>& m_step;
    KeyMaps m_keys;
    int m_days = 0;
    int m_periods = 0;
    int m_steps = 0;
};

}  // namespace

QString LoadWorkingSet(const QSqlDatabase& db, int kbid, WorkingSet& ws,
                       const std::function<void()>& progressStep) {
    ws.Clear();
    if (kbid == 0) return {};
    Loader loader(db, kbid, ws, progressStep);
    QString err = loader.Run();
    if (!err.isEmpty()) ws.Clear();
    return err;
}

QString SaveWorkingSet(const QSqlDatabase& db, const WorkingSet& ws) {
    if (!ws.IsOpen()) return {};
    return RunTransaction(db, [&]() -> QString {
        if (QString err = LockProject(db, ws.kbid); !err.isEmpty()) return err;
        return WriteWorkingSet(db, ws);
    });
}

QString WriteWorkingSet(const QSqlDatabase& db, const WorkingSet& ws) {
    QString err;
    std::optional<std::vector<StoredLesson>> stored = ReadStoredLessons(db, ws.kbid, &err);
    if (!stored) return err;
    return WriteLessonChanges(db, ws, *stored);
}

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
