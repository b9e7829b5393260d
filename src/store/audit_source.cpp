#include "store/audit_source.h"

#include <QSqlQuery>

#include "store/sql.h"

namespace kelvora::store {

namespace {

class Reader {
public:
    // Holds a reference to the connection, so the Reader must not outlive the QSqlDatabase it was
    // given.
    Reader(const QSqlDatabase& db, int kbid) : m_db(db), m_kbid(kbid) {}

    // Runs `sql` with the project's key bound first; `row` is called once per result row.
    template <typename Row>
    QString Rows(const QString& sql, Row row, QVariantList values = {}) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // Every query's first placeholder is KBID, so the key goes in front of any other values:
        // mark binds (kbid, kind), and the lesson query binds (kbid, lastDay, periods).
        values.prepend(m_kbid);
        // When the statement fails, no row callback runs and the error text is returned; an empty
        // return means every row was delivered.
        if (QString err = Exec(q, sql, values); !err.isEmpty()) return err;
        while (q.next()) row(q);
        return {};
    }

private:
    const QSqlDatabase& m_db;
    int m_kbid;
};

int I(const QSqlQuery& q, int column) { return q.value(column).toInt(); }
std::string S(const QSqlQuery& q, int column) { return q.value(column).toString().toStdString(); }

}  // namespace

QString LoadAuditSnapshot(const QSqlDatabase& db, int kbid, audit::Snapshot& out) {
    // Cleared first so that rows from an earlier load of `out` never mix with this project's rows,
    // and so that a setting with no SYSPKSet row keeps its reset value.
    out = audit::Snapshot{};
    Reader r(db, kbid);
    bool found = false;
    QString err =
        r.Rows(u"SELECT ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7 FROM KBSet WHERE KBID = ?"_s,
               [&](const QSqlQuery& q) {
                   found = true;
                   // The day count is five plus one for each of XING6 and XING7 that is exactly 1:
                   // both set gives 7, and any other stored value counts as 0.
                   out.layout = {I(q, 0), I(q, 1), I(q, 2), I(q, 3),
                                 5 + (I(q, 4) == 1 ? 1 : 0) + (I(q, 5) == 1 ? 1 : 0)};
               });
    if (!err.isEmpty()) return err;
    if (!found) return u"课表不存在（KBID=%1）"_s.arg(kbid);
    // Lesson day columns start at 2. With 7 days the lesson query keeps ZS from 2 to 8 and drops
    // any row outside that range or with JS outside 1..periods.
    const int lastDay = out.layout.days + 1, periods = out.layout.Periods();

    // Reads the KBSX rows of one SXLX kind into marks, each tagged with `of`, so the four
    // restriction kinds share one vector.
    const auto mark = [&](audit::MarkOf of, const QString& kind) {
        return r.Rows(u"SELECT SXID, ZS, JS, PKYN FROM KBSX WHERE KBID = ? AND SXLX = ? ORDER BY KBSXID"_s,
                      [&](const QSqlQuery& q) {
                          out.marks.push_back({of, I(q, 0), I(q, 1), I(q, 2), I(q, 3)});
                      },
                      {kind});
    };
    // The elements are initialised in order, so every query runs even after an earlier one fails.
    // The first failure's text is returned below, and `out` may then hold only part of the rows.
    const QString steps[] = {
        r.Rows(u"SELECT TeacherID, TeacherXM FROM TeacherSet WHERE KBID = ? ORDER BY TeacherID"_s,
               [&](const QSqlQuery& q) {
                   out.teachers.push_back({I(q, 0), S(q, 1)});
               }),
        r.Rows(u"SELECT SubjectID, SubjectMC FROM SubjectSet WHERE KBID = ? ORDER BY SubjectID"_s,
               [&](const QSqlQuery& q) {
                   out.subjects.push_back({I(q, 0), S(q, 1)});
               }),
        r.Rows(u"SELECT CDID, CDMC, CDBS FROM CDSet WHERE KBID = ? ORDER BY CDID"_s,
               [&](const QSqlQuery& q) {
                   out.venues.push_back({I(q, 0), S(q, 1), I(q, 2)});
               }),
        r.Rows(u"SELECT GradeID, GradeMC FROM GradeSet WHERE KBID = ? ORDER BY GradeID"_s,
               [&](const QSqlQuery& q) {
                   out.grades.push_back({I(q, 0), S(q, 1)});
               }),
        r.Rows(u"SELECT ClassID, ClassMC, GradeID FROM ClassSet WHERE KBID = ? ORDER BY ClassID"_s,
               [&](const QSqlQuery& q) {
                   out.classes.push_back({I(q, 0), S(q, 1), I(q, 2)});
               }),
        mark(audit::MarkOf::Teacher, u"教师受限"_s),
        mark(audit::MarkOf::Subject, u"课程受限"_s),
        mark(audit::MarkOf::Venue, u"场地受限"_s),
        mark(audit::MarkOf::Class, u"班级受限"_s),
        r.Rows(
            u"SELECT ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, LTJS, ZXKS FROM ClassKB "
            u"WHERE KBID = ? AND ZS >= 2 AND ZS <= ? AND JS >= 1 AND JS <= ? ORDER BY ClassID, ClassKBID"_s,
            [&](const QSqlQuery& q) {
                out.lessons.push_back({I(q, 0), I(q, 1), I(q, 2), I(q, 3), I(q, 4), I(q, 5), I(q, 6), I(q, 7),
                                       I(q, 8), I(q, 9)});
            },
            {lastDay, periods}),
        r.Rows(u"SELECT GradeID, ClassID, SubjectID, TeacherID, YXSD, ZZXKS, SXWKS, WZXKS, ZZXZXJS, SXWZXJS, "
               u"WZXZXJS, MZZXZXJS, MSXWZXJS, MWZXZXJS FROM ClassPlan WHERE KBID = ? ORDER BY ClassPlanID"_s,
               [&](const QSqlQuery& q) {
                   out.plan.push_back({I(q, 0),
                                       I(q, 1),
                                       I(q, 2),
                                       I(q, 3),
                                       I(q, 4),
                                       {I(q, 5), I(q, 6), I(q, 7)},
                                       {I(q, 8), I(q, 9), I(q, 10)},
                                       {I(q, 11), I(q, 12), I(q, 13)}});
               }),
        r.Rows(u"SELECT TeacherID, HCTeacherID FROM TeacherHC WHERE KBID = ? ORDER BY TeacherHCID"_s,
               [&](const QSqlQuery& q) {
                   out.exclusions.push_back({I(q, 0), I(q, 1)});
               }),
        r.Rows(u"SELECT ClassID, SubjectID, LTJS, LTCS, APSD FROM LTKE WHERE KBID = ? ORDER BY LTKEID"_s,
               [&](const QSqlQuery& q) {
                   out.consecutive.push_back({I(q, 0), I(q, 1), I(q, 2), I(q, 3), S(q, 4)});
               }),
        r.Rows(u"SELECT ClassID, SubjectID, CDID, SYCDFS FROM CDKE WHERE KBID = ? ORDER BY CDKEID"_s,
               [&](const QSqlQuery& q) {
                   out.venueUses.push_back({I(q, 0), I(q, 1), I(q, 2), I(q, 3)});
               }),
        r.Rows(u"SELECT GroupMC, ClassID, SubjectID, TeacherID FROM HBKE WHERE KBID = ? ORDER BY HBKEID"_s,
               [&](const QSqlQuery& q) {
                   out.combined.push_back({S(q, 0), I(q, 1), I(q, 2), I(q, 3)});
               }),
    };
    for (const QString& e : steps)
        if (!e.isEmpty()) return e;

    // The settings are system-wide rows; the first row of a name holds its value.
    int* const values[] = {&out.settings.subjectSpread,     &out.settings.subjectProgress,
                           &out.settings.teacherWeek,       &out.settings.teacherDay,
                           &out.settings.teacherCrossGrade, &out.settings.teacherCrossSubject};
    const QString names[] = {u"课程分布"_s,   u"课程进度"_s,   u"教师周课时"_s,
                             u"教师日课时"_s, u"跨年级课程"_s, u"不同学科课"_s};
    // When QueryInt gives no value for a name, that field keeps the value from the reset at the
    // top.
    for (std::size_t i = 0; i < 6; ++i)
        if (const auto v =
                QueryInt(db, u"SELECT SETVALUE FROM SYSPKSet WHERE SETNAME = ? ORDER BY SetID"_s, {names[i]}))
            *values[i] = *v;
    return {};
}

}  // namespace kelvora::store
