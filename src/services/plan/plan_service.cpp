/*
 * Keeps the teaching plan, its rows of class, subject, teacher, level and lesson counts, in step
 * between the WorkingSet m_ws and the database m_db. Row numbers are 1-based positions in
 * m_ws.plan, and a database row is found by its rank among rows of the same class, subject and
 * teacher. Each write (Add, Edit, Delete, ImportRow) runs in one transaction under the project
 * lock and changes stored totals by differences. m_ws is changed the same way only after the
 * commit. When an edit moves placed lessons, it first replays on a copy, from which the saved
 * lessons are rewritten between two stored digests. Export writes the rows as a ten-column sheet
 * that ImportSheet reads back.
 */
#include "services/plan/plan_service.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

#include "engine/edits/plan_rows.h"
#include "engine/rules/primitives.h"
#include "services/basedata/base_kinds.h"
#include "services/plan/plan_texts.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/lessons_digest.h"
#include "store/sql.h"

namespace kelvora::plan {
using namespace Qt::StringLiterals;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string Std(const QString& text) { return text.toStdString(); }
QString Trimmed(const QString& text) { return Q(TrimText(Std(text))); }
// Sum of the three segment counts of a row, in the order of sheet columns 6 to 8.
int Total(const SegmentCounts& c) { return c[0] + c[1] + c[2]; }

template <typename Rows>
QString NameAt(const Rows& rows, int row) {
    // Row numbers are 1-based. 0 or a number past the end gives an empty text, so a row without
    // teacher shows an empty teacher name.
    return row >= 1 && row <= static_cast<int>(rows.size()) ? Q(rows[static_cast<size_t>(row - 1)].name)
                                                            : QString();
}

// A whole number >= 0 as a spreadsheet cell holds it ("5", also "5.0" from a number cell).
std::optional<int> Count(const QString& text) {
    bool ok = false;
    const int whole = text.toInt(&ok);
    // A negative whole number is refused here, without trying the decimal reading.
    if (ok) return whole >= 0 ? std::optional<int>(whole) : std::nullopt;
    const double number = text.toDouble(&ok);
    // "5.0" fails toInt but reads as 5.0 here and gives 5. "5.5" fails the floor test and "-2.0"
    // the sign test. The 1e9 bound keeps the cast within int.
    if (!ok || number < 0 || number > 1e9 || number != std::floor(number)) return std::nullopt;
    return static_cast<int>(number);
}

// What a plan row takes from the edit dialogs, apart from its class and grade.
void TakeInput(PlanRow& p, const PlanInput& in) {
    // Class and grade are left to the caller: Add sets them from the input, and Updated moves the
    // grade only when the class changes.
    p.subject = in.subject;
    p.teacher = in.teacher;
    p.level = in.level;
    p.planned = in.planned;
    p.weekValidity = in.weekValidity;
    p.syncSubject = in.syncSubject;
}

// The rule rows an edit drops, in a WorkingSet: a changed (class,) subject drops the old pair's
// consecutive and venue rules, a changed class, subject or teacher the old entry's combined rows.
void DropRuleRows(WorkingSet& ws, const PlanRow& old, bool pairChanged, bool entryChanged) {
    if (pairChanged) {
        RemoveLTKERow(ws, old.klass, old.subject);
        RemoveCDKERow(ws, old.klass, old.subject);
    }
    if (entryChanged) {
        // The group names are collected first, so that no removal runs while ws.combined is being
        // walked.
        std::vector<std::string> groups;
        for (const CombinedRow& c : ws.combined)
            if (c.klass == old.klass && c.subject == old.subject && c.teacher == old.teacher) groups.push_back(c.group);
        for (const std::string& g : groups) RemoveHBKERow(ws, g, old.klass, old.teacher, old.subject);
    }
}

}  // namespace

// ---- reading ------------------------------------------------------------------------------------

std::vector<int> PlanService::RowsOfClass(int klass) const {
    // Plan row numbers of the class, in plan order.
    std::vector<int> rows;
    for (size_t i = 0; i < m_ws.plan.size(); ++i)
        if (m_ws.plan[i].klass == klass) rows.push_back(static_cast<int>(i) + 1);
    return rows;
}

std::vector<int> PlanService::RowsOfTeacher(int teacher) const {
    std::vector<int> rows;
    if (teacher == 0) return rows;  // rows without teacher belong to no teacher
    for (size_t i = 0; i < m_ws.plan.size(); ++i)
        if (m_ws.plan[i].teacher == teacher) rows.push_back(static_cast<int>(i) + 1);
    return rows;
}

// Class row numbers of the grade, in class order; FillExport walks classes this way.
std::vector<int> PlanService::ClassesOfGrade(int grade) const {
    std::vector<int> rows;
    for (size_t i = 0; i < m_ws.classes.size(); ++i)
        if (m_ws.classes[i].grade == grade) rows.push_back(static_cast<int>(i) + 1);
    return rows;
}

// Distinct subject rows of the class in order of first appearance. Rows with subject 0 are
// skipped.
std::vector<int> PlannedSubjects(const WorkingSet& ws, int klass) {
    std::vector<int> subjects;
    for (const PlanRow& p : ws.plan)
        if (p.klass == klass && p.subject > 0 &&
            std::find(subjects.begin(), subjects.end(), p.subject) == subjects.end())
            subjects.push_back(p.subject);
    return subjects;
}

// Eight texts in column order: subject, teacher, level, the three counts, week validity,
// synchronised subject. The row number is not range-checked, so callers pass a valid one.
QStringList PlanService::ClassSideTexts(int row) const {
    const PlanRow& p = m_ws.plan[static_cast<size_t>(row - 1)];
    return {NameAt(m_ws.subjects, p.subject),
            NameAt(m_ws.teachers, p.teacher),
            PlanLevelText(p.level),
            QString::number(p.planned[0]),
            QString::number(p.planned[1]),
            QString::number(p.planned[2]),
            ValidityText(p.weekValidity),
            NameAt(m_ws.subjects, p.syncSubject)};
}

// Same texts with the class first: the subject moves into the teacher's slot and the teacher's
// name is dropped, since the teacher side shows one teacher.
QStringList PlanService::TeacherSideTexts(int row) const {
    const PlanRow& p = m_ws.plan[static_cast<size_t>(row - 1)];
    QStringList texts = ClassSideTexts(row);
    texts[1] = texts[0];
    texts[0] = NameAt(m_ws.classes, p.klass);
    return texts;
}

PlanInput PlanService::InputOf(int row) const {
    const PlanRow& p = m_ws.plan[static_cast<size_t>(row - 1)];
    return {p.klass, p.subject, p.teacher, p.level, p.planned, p.weekValidity, p.syncSubject};
}

// First row with exactly this class, subject and teacher, or 0. Teacher 0 finds a row without
// teacher.
int PlanService::FindRow(int klass, int subject, int teacher) const {
    for (size_t i = 0; i < m_ws.plan.size(); ++i) {
        const PlanRow& p = m_ws.plan[i];
        if (p.klass == klass && p.subject == subject && p.teacher == teacher) return static_cast<int>(i) + 1;
    }
    return 0;
}

// ---- database helpers ---------------------------------------------------------------------------

std::optional<int> PlanService::KeyOfRow(int row, QString& error) const {
    // nth counts the earlier rows of the same class, subject and teacher. Example: rows 3 and 7
    // share them, so row 7 has nth 1 and takes the second ClassPlanID in ascending order. This
    // holds only while such duplicates stand in m_ws in the order of their keys.
    const PlanRow& p = m_ws.plan[static_cast<size_t>(row - 1)];
    int nth = 0;
    for (int i = 0; i < row - 1; ++i) {
        const PlanRow& o = m_ws.plan[static_cast<size_t>(i)];
        if (o.klass == p.klass && o.subject == p.subject && o.teacher == p.teacher) ++nth;
    }
    QSqlQuery q(m_db);
    error = store::Exec(q,
                        u"SELECT ClassPlanID FROM ClassPlan WHERE KBID = ? AND ClassID = ? AND SubjectID = ? "
                        u"AND TeacherID = ? ORDER BY ClassPlanID"_s,
                        {m_ws.kbid, m_ws.Class(p.klass).id, m_ws.Subject(p.subject).id,
                         p.teacher ? m_ws.Teacher(p.teacher).id : 0});
    if (!error.isEmpty()) return std::nullopt;
    for (int i = 0; q.next(); ++i)
        if (i == nth) return q.value(0).toInt();
    // Fewer stored rows than nth + 1 means the row is missing from the database.
    error = u"教学计划记录不存在"_s;
    return std::nullopt;
}

// Totals change by a difference, so that the statement does not depend on a total read earlier.
QString PlanService::AddToClassTotal(int classKey, int delta) {
    // A zero difference writes nothing.
    if (delta == 0) return {};
    return store::Exec(m_db, u"UPDATE ClassSet SET ClassZKS = ClassZKS + ? WHERE KBID = ? AND ClassID = ?"_s,
                       {delta, m_ws.kbid, classKey});
}

QString PlanService::AddToTeacherTotal(int teacherKey, int delta) {
    // Teacher key 0 stands for no teacher, whose total is not kept.
    if (delta == 0 || teacherKey == 0) return {};
    return store::Exec(m_db,
                       u"UPDATE TeacherSet SET TeacherZKS = TeacherZKS + ? WHERE KBID = ? AND TeacherID = ?"_s,
                       {delta, m_ws.kbid, teacherKey});
}

// ---- checks -------------------------------------------------------------------------------------

QString PlanService::Check(PlanSide side, int row, const PlanInput& in) const {
    const auto valid = [](int r, const auto& rows) { return r >= 1 && r <= static_cast<int>(rows.size()); };
    // Only the teacher side checks the class here. The class side's class is checked by Add before
    // Check, and on Edit, Fixed keeps the row's own class.
    if (side == PlanSide::Teacher && !valid(in.klass, m_ws.classes)) return kNoClass;
    if (!valid(in.subject, m_ws.subjects)) return kNoSubject;
    if (in.level < 1 || in.level > 3) return kNoLevel;
    // At least one lesson is needed. Negative counts are refused by the callers after Check.
    if (Total(in.planned) == 0) return kNoLessons;
    if (in.subject == in.syncSubject) return kSameAsSync;
    if (in.teacher != 0) {
        const int found = FindRow(in.klass, in.subject, in.teacher);
        // found != row lets an edit keep its own entry. Add passes row 0, so any match refuses.
        if (found != 0 && found != row) {
            const QString name = u"'%1'"_s.arg(NameAt(m_ws.teachers, in.teacher));
            // The teacher side editing a row gets one message; adding, or the class side, gets the
            // other.
            return name + (side == PlanSide::Teacher && row != 0 ? kTeachingExists : kTeachesAlready);
        }
    } else if (side == PlanSide::Class) {
        // Without teacher, the class side allows one teacherless row per class and subject.
        const int found = FindRow(in.klass, in.subject, 0);
        if (found != 0 && found != row) return kClassHasSubject;
    }
    return {};
}

// ---- add, edit, delete --------------------------------------------------------------------------

PlanChange PlanService::Add(PlanSide side, const PlanInput& in) {
    using S = PlanChange::Status;
    if (!m_ws.IsOpen()) return {S::Failed, u"没有打开的课表！"_s};
    // The class side's class is range-checked here because Check checks it only for the teacher
    // side.
    if (side == PlanSide::Class && (in.klass < 1 || in.klass > static_cast<int>(m_ws.classes.size())))
        return {S::Refused, kNoClass};
    if (QString refusal = Check(side, 0, in); !refusal.isEmpty()) return {S::Refused, refusal};
    // Negative counts are refused even when the total is above zero.
    for (int n : in.planned)
        if (n < 0) return {S::Refused, kRowBadMain};

    const ClassRow& klass = m_ws.Class(in.klass);
    const int total = Total(in.planned);
    // Every return before Commit leaves the writes below uncommitted, and m_ws is touched only
    // after the commit succeeds.
    store::Transaction tx(m_db);
    if (!tx.Started()) return {S::Failed, tx.Error()};
    QString error = store::LockProject(m_db, m_ws.kbid);
    if (!error.isEmpty()) return {S::Failed, error};
    // A class without grade stores GradeID 0. The six executed and hand-placed counts start at
    // zero.
    const std::optional<int> id = store::Insert(
        m_db,
        u"INSERT INTO ClassPlan (KBID, GradeID, ClassID, SubjectID, TeacherID, SubjectJB, ZZXKS, SXWKS, WZXKS, "
        u"YXSD, TBSubjectID, ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, MSXWZXJS, MWZXZXJS) "
        u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0)"_s,
        {m_ws.kbid, klass.grade ? m_ws.Grade(klass.grade).Key() : 0, klass.id, m_ws.Subject(in.subject).id,
         in.teacher ? m_ws.Teacher(in.teacher).id : 0, in.level, in.planned[0], in.planned[1], in.planned[2],
         in.weekValidity, in.syncSubject ? m_ws.Subject(in.syncSubject).id : 0},
        &error);
    if (!id) return {S::Failed, error};
    // Both totals grow by the new row's total inside the same transaction.
    if (error = AddToClassTotal(klass.id, total); !error.isEmpty()) return {S::Failed, error};
    if (in.teacher) {
        if (error = AddToTeacherTotal(m_ws.Teacher(in.teacher).id, total); !error.isEmpty())
            return {S::Failed, error};
    }
    if (error = tx.Commit(); !error.isEmpty()) return {S::Failed, error};

    // The new row is appended, so its number is the new size of the plan.
    PlanRow p;
    p.grade = klass.grade;
    p.klass = in.klass;
    TakeInput(p, in);
    m_ws.plan.push_back(p);
    m_ws.Class(in.klass).totalLessons += total;
    if (in.teacher) m_ws.Teacher(in.teacher).totalLessons += total;
    PlanChange done;
    done.row = static_cast<int>(m_ws.plan.size());
    return done;
}

// The side the dialog belongs to keeps its own key: the class side cannot move a row to another
// class, nor the teacher side to another teacher.
PlanInput PlanService::Fixed(PlanSide side, int row, const PlanInput& input) const {
    const PlanRow& old = m_ws.plan[static_cast<size_t>(row - 1)];
    PlanInput in = input;
    if (side == PlanSide::Class) in.klass = old.klass;
    if (side == PlanSide::Teacher) in.teacher = old.teacher;
    return in;
}

// A copy of the row with the input applied; m_ws is not changed.
PlanRow PlanService::Updated(int row, const PlanInput& in) const {
    PlanRow p = m_ws.plan[static_cast<size_t>(row - 1)];
    if (in.klass != p.klass) {
        p.klass = in.klass;
        p.grade = m_ws.Class(in.klass).grade;
    }
    TakeInput(p, in);
    return p;
}

// Preview of the placed lessons an edit would touch. Returns an empty result for an invalid row,
// class or subject, and writes nothing to the database.
PlanEditLessons PlanService::TouchedByEdit(PlanSide side, int row, const PlanInput& in) const {
    if (row < 1 || row > static_cast<int>(m_ws.plan.size())) return {};
    const PlanInput fixed = Fixed(side, row, in);
    if (fixed.klass < 1 || fixed.klass > static_cast<int>(m_ws.classes.size())) return {};
    if (fixed.subject < 1 || fixed.subject > static_cast<int>(m_ws.subjects.size())) return {};
    return LessonsTouchedByEdit(m_ws, row, Updated(row, fixed));
}

// Hand-placed lessons across every row, summed from each row's manual counts.
int PlanService::HandLessonsPlaced() const {
    int hand = 0;
    for (const PlanRow& p : m_ws.plan) hand += Total(p.manual);
    return hand;
}

// Replaces the saved lessons of one row: first deletes those stored under the row's keys before
// the edit, then inserts the row's lessons as they stand in `after`, then stores its executed and
// hand-placed counts on planKey.
QString PlanService::MirrorRowLessons(const WorkingSet& after, int row, int planKey) {
    const PlanRow& before = m_ws.plan[static_cast<size_t>(row - 1)];
    // Lessons of another row of the same class, subject and teacher (an odd-week and an even-week
    // row of one teacher) are told apart by their week validity.
    bool twin = false;
    // Example: a 单周 row and a 双周 row of the same class, subject and teacher. twin turns true, and
    // the DELETE gains a YXSD condition so that the other row's lessons stay.
    for (size_t i = 0; i < m_ws.plan.size(); ++i) {
        const PlanRow& o = m_ws.plan[i];
        twin |= static_cast<int>(i) != row - 1 && o.klass == before.klass && o.subject == before.subject &&
                o.teacher == before.teacher;
    }
    // The old keys from m_ws are used, so lessons are removed even when the edit changed the
    // class, subject or teacher.
    QString sql = u"DELETE FROM ClassKB WHERE KBID = ? AND ClassID = ? AND SubjectID = ? AND TeacherID = ?"_s;
    QVariantList values{m_ws.kbid, m_ws.Class(before.klass).id, m_ws.Subject(before.subject).id,
                        before.teacher ? m_ws.Teacher(before.teacher).id : 0};
    if (twin) {
        sql += u" AND YXSD = ?"_s;
        values << before.weekValidity;
    }
    if (QString error = store::Exec(m_db, sql, values); !error.isEmpty()) return error;

    // Appended in walking order, as the save writes them: a reload rebuilds the same cells.
    const PlanRow& p = after.plan[static_cast<size_t>(row - 1)];
    const ClassRow& klass = after.Class(p.klass);
    const QVariant gradeKey = klass.grade ? after.Grade(klass.grade).Key() : 0;
    const QVariant subjectKey = after.Subject(p.subject).id;
    const QVariant teacherKey = p.teacher ? after.Teacher(p.teacher).id : 0;
    // Day columns run from 2 to Days() + 1, and d is stored as ZS unchanged.
    for (int d = 2; d <= after.grid.Days() + 1; ++d)
        for (int period = 1; period <= after.grid.Periods(); ++period)
            for (const LessonEntry& e : after.grid.Cell(d, period, p.klass)) {
                if (e.subject != p.subject || e.teacher != p.teacher) continue;
                // Cell entries of the same subject and teacher may belong to a twin row;
                // PlanRowOfLesson keeps only this row's.
                if (PlanRowOfLesson(after, p.klass, e) != row) continue;
                const QString error = store::Exec(
                    m_db,
                    u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, "
                    u"ManualKE, LTJS, ZXKS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    {m_ws.kbid, gradeKey, klass.id, d, period, subjectKey, teacherKey,
                     e.venue ? after.Venue(e.venue).id : 0, e.weekValidity, e.manual, e.blockLength, e.blockPos});
                if (!error.isEmpty()) return error;
            }
    // Executed and hand-placed counts come from `after`, since replaying the edit may have taken
    // lessons out.
    return store::Exec(m_db,
                       u"UPDATE ClassPlan SET ZZXZXJS = ?, SXWZXJS = ?, WZXZXJS = ?, MZZXZXJS = ?, MSXWZXJS = ?, "
                       u"MWZXZXJS = ? WHERE ClassPlanID = ?"_s,
                       {p.executed[0], p.executed[1], p.executed[2], p.manual[0], p.manual[1], p.manual[2], planKey});
}

QString PlanService::StoredDigest(QByteArray& digest) const {
    QString error;
    // No stored digest gives an empty one, and the error text comes back separately.
    digest = store::StoredLessonsDigest(m_db, m_ws.kbid, &error).value_or(QByteArray());
    return error;
}

PlanChange PlanService::Edit(PlanSide side, int row, const PlanInput& input, HandLessons hand) {
    using S = PlanChange::Status;
    if (row < 1 || row > static_cast<int>(m_ws.plan.size())) return {S::Refused, kSelectRow};
    // A copy: m_ws.plan changes after the commit, yet the old keys and totals are needed until the
    // end.
    const PlanRow old = m_ws.plan[static_cast<size_t>(row - 1)];
    const PlanInput in = Fixed(side, row, input);
    if (QString refusal = Check(side, row, in); !refusal.isEmpty()) return {S::Refused, refusal};
    for (int n : in.planned)
        if (n < 0) return {S::Refused, kRowBadMain};

    // Both flags use the fixed input: pairChanged means the class or subject changed, and
    // entryChanged means pairChanged or a changed teacher.
    const bool pairChanged = in.klass != old.klass || in.subject != old.subject;
    const bool entryChanged = pairChanged || in.teacher != old.teacher;
    const int oldTotal = Total(old.planned), newTotal = Total(in.planned);
    const int oldClassKey = m_ws.Class(old.klass).id, oldSubjectKey = m_ws.Subject(old.subject).id;
    const int oldTeacherKey = old.teacher ? m_ws.Teacher(old.teacher).id : 0;

    // Total differences per class and teacher row (old and new may be the same row).
    std::vector<std::pair<int, int>> classDeltas, teacherDeltas;  // (row, difference)
    // Differences for the same class or teacher row are merged. Example: class 2 from 5 to 6
    // lessons gives (2, +1). Moving from class 2 with 5 to class 3 with 6 gives (2, -5) and (3,
    // +6).
    auto adjust = [](std::vector<std::pair<int, int>>& list, int r, int delta) {
        for (auto& [row, value] : list)
            if (row == r) {
                value += delta;
                return;
            }
        list.emplace_back(r, delta);
    };
    adjust(classDeltas, old.klass, -oldTotal);
    adjust(classDeltas, in.klass, newTotal);
    if (old.teacher) adjust(teacherDeltas, old.teacher, -oldTotal);
    if (in.teacher) adjust(teacherDeltas, in.teacher, newTotal);

    store::Transaction tx(m_db);
    if (!tx.Started()) return {S::Failed, tx.Error()};
    QString error = store::LockProject(m_db, m_ws.kbid);
    if (!error.isEmpty()) return {S::Failed, error};
    // Looked up before ClassPlan is updated below, since KeyOfRow matches on the row's current
    // class, subject and teacher.
    const std::optional<int> key = KeyOfRow(row, error);
    if (!key) return {S::Failed, error};
    const PlanRow updated = Updated(row, in);
    // Only an edit that touches placed lessons rewrites saved lessons and records the two digests;
    // otherwise both digests stay empty.
    const bool lessonsTouched = LessonsTouchedByEdit(m_ws, row, updated).lessons > 0;
    PlanChange done;
    if (lessonsTouched) {
        // The lessons follow the row in a copy first: the saved copy of the row's lessons is
        // rewritten from it in this transaction, and the WorkingSet takes the same steps after
        // the commit.
        WorkingSet after = m_ws;
        DropRuleRows(after, old, pairChanged, entryChanged);
        EditPlanRow(after, row, updated, hand);
        // storedBefore is taken before MirrorRowLessons rewrites ClassKB, and storedAfter after
        // every write, both inside this transaction.
        if (error = StoredDigest(done.storedBefore); !error.isEmpty()) return {S::Failed, error};
        if (error = MirrorRowLessons(after, row, *key); !error.isEmpty()) return {S::Failed, error};
    }
    if (pairChanged) {
        // Uses the old keys, matching the rows DropRuleRows removes from m_ws after the commit.
        for (const QString& table : {u"LTKE"_s, u"CDKE"_s}) {
            error = store::Exec(m_db, u"DELETE FROM %1 WHERE KBID = ? AND ClassID = ? AND SubjectID = ?"_s.arg(table),
                                {m_ws.kbid, oldClassKey, oldSubjectKey});
            if (!error.isEmpty()) return {S::Failed, error};
        }
    }
    if (entryChanged) {
        error = store::Exec(
            m_db, u"DELETE FROM HBKE WHERE KBID = ? AND ClassID = ? AND SubjectID = ? AND TeacherID = ?"_s,
            {m_ws.kbid, oldClassKey, oldSubjectKey, oldTeacherKey});
        if (!error.isEmpty()) return {S::Failed, error};
    }
    // Each merged difference is one relative UPDATE.
    for (const auto& [r, delta] : classDeltas)
        if (error = AddToClassTotal(m_ws.Class(r).id, delta); !error.isEmpty()) return {S::Failed, error};
    for (const auto& [r, delta] : teacherDeltas)
        if (error = AddToTeacherTotal(m_ws.Teacher(r).id, delta); !error.isEmpty()) return {S::Failed, error};
    const ClassRow& klass = m_ws.Class(in.klass);
    if (in.klass != old.klass) {
        // A row moved to another class takes that class's grade; otherwise GradeID stays as stored.
        error = store::Exec(m_db, u"UPDATE ClassPlan SET GradeID = ?, ClassID = ? WHERE ClassPlanID = ?"_s,
                            {klass.grade ? m_ws.Grade(klass.grade).Key() : 0, klass.id, *key});
        if (!error.isEmpty()) return {S::Failed, error};
    }
    // Level, counts, validity and synchronised subject are written on every edit, changed or not.
    error = store::Exec(m_db,
                        u"UPDATE ClassPlan SET SubjectID = ?, TeacherID = ?, SubjectJB = ?, ZZXKS = ?, SXWKS = ?, "
                        u"WZXKS = ?, YXSD = ?, TBSubjectID = ? WHERE ClassPlanID = ?"_s,
                        {m_ws.Subject(in.subject).id, in.teacher ? m_ws.Teacher(in.teacher).id : 0, in.level,
                         in.planned[0], in.planned[1], in.planned[2], in.weekValidity,
                         in.syncSubject ? m_ws.Subject(in.syncSubject).id : 0, *key});
    if (!error.isEmpty()) return {S::Failed, error};
    if (lessonsTouched) {
        if (error = StoredDigest(done.storedAfter); !error.isEmpty()) return {S::Failed, error};
    }
    if (error = tx.Commit(); !error.isEmpty()) return {S::Failed, error};

    // m_ws repeats the steps taken on the copy, in the same order: rule rows, totals, then the
    // lessons.
    DropRuleRows(m_ws, old, pairChanged, entryChanged);
    for (const auto& [r, delta] : classDeltas) m_ws.Class(r).totalLessons += delta;
    for (const auto& [r, delta] : teacherDeltas) m_ws.Teacher(r).totalLessons += delta;
    // After the dropped rule rows are gone: the lessons are judged under the rules that now hold.
    done.lessons = EditPlanRow(m_ws, row, updated, hand);
    done.row = row;
    return done;
}

PlanChange PlanService::Delete(int row) {
    using S = PlanChange::Status;
    // The row is checked here because Delete has no Check step.
    if (row < 1 || row > static_cast<int>(m_ws.plan.size())) return {S::Refused, kSelectRow};
    const PlanRow old = m_ws.plan[static_cast<size_t>(row - 1)];
    const int total = Total(old.planned);
    store::Transaction tx(m_db);
    if (!tx.Started()) return {S::Failed, tx.Error()};
    QString error = store::LockProject(m_db, m_ws.kbid);
    if (!error.isEmpty()) return {S::Failed, error};
    // The key is taken before the ClassPlan row is deleted, while the ranks still match m_ws.
    const std::optional<int> key = KeyOfRow(row, error);
    if (!key) return {S::Failed, error};
    PlanChange done;
    // Delete always records both digests, since the row's saved lessons are removed.
    if (error = StoredDigest(done.storedBefore); !error.isEmpty()) return {S::Failed, error};
    // The row's placed lessons go with it, from the saved timetable here and from the grid below,
    // so that the database and the WorkingSet agree whether or not the grid is saved later.
    error = store::Exec(
        m_db, u"DELETE FROM ClassKB WHERE KBID = ? AND ClassID = ? AND SubjectID = ? AND TeacherID = ?"_s,
        {m_ws.kbid, m_ws.Class(old.klass).id, m_ws.Subject(old.subject).id,
         old.teacher ? m_ws.Teacher(old.teacher).id : 0});
    if (!error.isEmpty()) return {S::Failed, error};
    // The row's own ClassPlan record goes by key; other rows of the same entry stay.
    if (error = store::Exec(m_db, u"DELETE FROM ClassPlan WHERE ClassPlanID = ?"_s, {*key}); !error.isEmpty())
        return {S::Failed, error};
    if (error = AddToClassTotal(m_ws.Class(old.klass).id, -total); !error.isEmpty()) return {S::Failed, error};
    if (old.teacher) {
        if (error = AddToTeacherTotal(m_ws.Teacher(old.teacher).id, -total); !error.isEmpty())
            return {S::Failed, error};
    }
    if (error = StoredDigest(done.storedAfter); !error.isEmpty()) return {S::Failed, error};
    if (error = tx.Commit(); !error.isEmpty()) return {S::Failed, error};

    m_ws.Class(old.klass).totalLessons -= total;
    if (old.teacher) m_ws.Teacher(old.teacher).totalLessons -= total;
    // Make the chosen row the last of its kind, so that RemovePlanRow takes exactly that one.
    const auto chosen = m_ws.plan.begin() + (row - 1);
    // Search from the back for the last row of the same entry. base() points one past it. rotate
    // moves the chosen row there and shifts the rows between up by one. Example: matches at
    // 0-based 2 and 6 put the chosen row at 6 and the other at 5, so the remaining duplicates keep
    // their order, as their keys do.
    const auto lastSame = std::find_if(m_ws.plan.rbegin(), m_ws.plan.rend(), [&](const PlanRow& p) {
        return p.klass == old.klass && p.subject == old.subject && p.teacher == old.teacher;
    });
    std::rotate(chosen, chosen + 1, lastSame.base());
    done.row = row;
    done.lessonsRemoved = RemovePlanRow(m_ws, old.klass, old.subject, old.teacher);
    return done;
}

// ---- import -------------------------------------------------------------------------------------

PlanImportRow PlanService::ImportRow(const QStringList& rawCells, HandLessons hand) {
    using S = PlanImportRow::Status;
    QStringList cells;
    // Missing cells read as empty, so a short row still has ten cells.
    for (int c = 0; c < 10; ++c) cells << Trimmed(rawCells.value(c));
    PlanImportRow result;

    // The checks run in the sheet's order; base data named by the columns before the first failing
    // check is created all the same. Everything the row writes is one transaction: nothing of it is
    // written when the database fails, and the WorkingSet follows only after the commit.
    if (cells[0].isEmpty()) {  // the sheet's rows end at the first empty grade cell
        result.status = S::Rejected;
        result.message = kRowNoGrade;
        return result;
    }
    // A name too long to show or to name a file, or holding control characters (a cell pasted by
    // mistake), creates nothing: the names the row would create are the grade, class, subject,
    // teacher and synchronised subject.
    for (const int c : {0, 1, 2, 3, 9}) {
        if (QString problem = basedata::NameProblem(cells[c]); !problem.isEmpty()) {
            result.status = S::Rejected;
            result.message = problem;
            return result;
        }
    }
    // 0 when no grade has this name; the grade is then created.
    int grade = m_ws.GradeRowOfName(Std(cells[0]));
    int klass = 0, subject = 0, teacher = 0, sync = 0, level = 0, validity = 0;
    SegmentCounts planned{};
    const bool newGrade = grade == 0;
    bool newClass = false, newSubject = false, newTeacher = false, newSync = false;
    auto reject = [&](const QString& message) {
        result.status = S::Rejected;
        result.message = message;
    };
    // Runs at once. Each `return reject(...)` ends the checks at the first failure, yet the code
    // after the lambda still runs, so names found before the failure are still created.
    [&] {
        if (cells[1].isEmpty()) return reject(kRowNoClass);
        klass = m_ws.ClassRowOfName(Std(cells[1]));
        newClass = klass == 0;
        // An existing class must belong to the row's grade. A new grade cannot hold an existing
        // class.
        if (!newClass && (newGrade || m_ws.Class(klass).grade != grade)) return reject(kRowClassInOtherGrade);
        if (cells[2].isEmpty()) return reject(kRowNoSubject);
        subject = m_ws.SubjectRowOfName(Std(cells[2]));
        newSubject = subject == 0;
        if (!cells[3].isEmpty()) {
            teacher = m_ws.TeacherRowOfName(Std(cells[3]));
            newTeacher = teacher == 0;
        }
        // indexOf returns -1 for an unknown text, so level 0 means refused.
        level = static_cast<int>(PlanLevelTexts().indexOf(cells[4])) + 1;
        if (level == 0) return reject(kRowBadLevel);
        const QString countErrors[] = {kRowBadEarly, kRowBadMain, kRowBadEvening};
        for (int i = 0; i < 3; ++i) {
            const std::optional<int> n = Count(cells[5 + i]);
            if (!n) return reject(countErrors[i]);
            planned[static_cast<size_t>(i)] = *n;
        }
        // The week validity is the 0-based index, so the first text is a valid 0.
        validity = static_cast<int>(ValidityTexts().indexOf(cells[8]));
        if (validity < 0) return reject(kRowBadValidity);
        // The synchronised subject may not name the row's own subject.
        if (!cells[9].isEmpty() && SameName(Std(cells[2]), Std(cells[9]))) return reject(kRowSameAsSync);
        if (!cells[9].isEmpty()) {
            sync = m_ws.SubjectRowOfName(Std(cells[9]));
            newSync = sync == 0;
        }
    }();
    const bool rejected = result.status == S::Rejected;
    // A subject the sheet creates takes the row's 课程级别 (column 5) when it is one of the three
    // texts, also on a row rejected later; the synchronised subject (column 10) has no level of its
    // own in the sheet. Otherwise kImportedSubjectLevel.
    const int sheetLevel = static_cast<int>(PlanLevelTexts().indexOf(cells[4])) + 1;
    const int newSubjectLevel = sheetLevel > 0 ? sheetLevel : kImportedSubjectLevel;
    // Every plan row of the entry gets the sheet's values, as one row would.
    auto RowsOfEntry = [this](int c, int s, int t) {
        std::vector<int> rows;
        for (size_t i = 0; i < m_ws.plan.size(); ++i) {
            const PlanRow& p = m_ws.plan[i];
            if (p.klass == c && p.subject == s && p.teacher == t) rows.push_back(static_cast<int>(i) + 1);
        }
        return rows;
    };
    // Keeps the row's class, subject and teacher; takes the sheet's level, counts, validity and
    // synchronised subject.
    auto Imported = [&](int r) {
        PlanRow p = m_ws.plan[static_cast<size_t>(r - 1)];
        p.level = level;
        p.planned = planned;
        p.weekValidity = validity;
        p.syncSubject = sync;
        return p;
    };

    store::Transaction tx(m_db);
    // A failure returns a fresh result, so names and digests gathered so far are not reported, as
    // nothing was committed.
    auto fail = [&](const QString& error) {
        PlanImportRow failed;
        failed.status = S::Failed;
        failed.message = error;
        return failed;
    };
    if (!tx.Started()) return fail(tx.Error());
    QString error = store::LockProject(m_db, m_ws.kbid);
    if (!error.isEmpty()) return fail(error);
    std::optional<int> gradeKey, classKey, subjectKey, teacherKey, syncKey;
    // New names are inserted in sheet order. The new grade's key is needed by the new class.
    if (newGrade) {
        gradeKey = store::Insert(m_db, u"INSERT INTO GradeSet (KBID, GradeMC, GradeBZ) VALUES (?, ?, '')"_s,
                                 {m_ws.kbid, cells[0]}, &error);
        if (!gradeKey) return fail(error);
    }
    const int gradeId = newGrade ? *gradeKey : m_ws.Grade(grade).Key();
    if (newClass) {
        classKey = store::Insert(
            m_db, u"INSERT INTO ClassSet (KBID, ClassMC, GradeID, ClassBZR, ClassZKS) VALUES (?, ?, ?, '', 0)"_s,
            {m_ws.kbid, cells[1], gradeId}, &error);
        if (!classKey) return fail(error);
    }
    if (newSubject) {
        subjectKey = store::Insert(m_db, u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, ?)"_s,
                                   {m_ws.kbid, cells[2], newSubjectLevel}, &error);
        if (!subjectKey) return fail(error);
    }
    if (newTeacher) {
        teacherKey = store::Insert(
            m_db, u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, 0, '')"_s,
            {m_ws.kbid, cells[3]}, &error);
        if (!teacherKey) return fail(error);
    }
    if (newSync) {
        syncKey = store::Insert(m_db, u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, ?)"_s,
                                {m_ws.kbid, cells[9], kImportedSubjectLevel}, &error);
        if (!syncKey) return fail(error);
    }

    // The entry: a plan row of the class with this subject and teacher (the plan's identity).
    const int existing = (rejected || newClass || newSubject || newTeacher) ? 0 : FindRow(klass, subject, teacher);
    const int total = Total(planned);
    std::optional<int> planKey;
    int classTotal = 0, teacherTotal = 0;
    if (!rejected) {
        const int classId = newClass ? *classKey : m_ws.Class(klass).id;
        const int subjectId = newSubject ? *subjectKey : m_ws.Subject(subject).id;
        // An empty teacher cell gives TeacherID 0; a teacher named but new takes its fresh key.
        const int teacherId = cells[3].isEmpty() ? 0 : newTeacher ? *teacherKey : m_ws.Teacher(teacher).id;
        const int syncId = cells[9].isEmpty() ? 0 : newSync ? *syncKey : m_ws.Subject(sync).id;
        // The totals start from m_ws and take the difference, so m_ws gets them by assignment
        // after the commit.
        classTotal = newClass ? 0 : m_ws.Class(klass).totalLessons;
        teacherTotal = (teacher && !newTeacher) ? m_ws.Teacher(teacher).totalLessons : 0;
        int oldTotal = 0;
        if (existing) {
            // Only this first row of the entry counts as the old total.
            oldTotal = Total(m_ws.plan[static_cast<size_t>(existing - 1)].planned);
            planKey = KeyOfRow(existing, error);
            if (!planKey) return fail(error);
            // As an edit: the lessons follow in a copy, from which the saved ones are rewritten.
            std::optional<WorkingSet> after;
            // The copy and storedBefore are made at the first row whose lessons are touched; rows
            // that touch none are skipped.
            for (const int r : RowsOfEntry(klass, subject, teacher)) {
                if (LessonsTouchedByEdit(m_ws, r, Imported(r)).lessons == 0) continue;
                if (!after) {
                    after.emplace(m_ws);
                    if (error = StoredDigest(result.storedBefore); !error.isEmpty()) return fail(error);
                }
                EditPlanRow(*after, r, Imported(r), hand);
                // The first row's key is already known; other rows of the entry look up their own.
                const std::optional<int> key = r == existing ? planKey : KeyOfRow(r, error);
                if (!key) return fail(error);
                if (error = MirrorRowLessons(*after, r, *key); !error.isEmpty()) return fail(error);
            }
            error = store::Exec(m_db,
                                u"UPDATE ClassPlan SET SubjectJB = ?, ZZXKS = ?, SXWKS = ?, WZXKS = ?, YXSD = ?, "
                                u"TBSubjectID = ? WHERE ClassPlanID = ?"_s,
                                {level, planned[0], planned[1], planned[2], validity, syncId, *planKey});
        } else {
            planKey = store::Insert(
                m_db,
                u"INSERT INTO ClassPlan (KBID, GradeID, ClassID, SubjectID, TeacherID, SubjectJB, ZZXKS, SXWKS, "
                u"WZXKS, YXSD, TBSubjectID, ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, MSXWZXJS, MWZXZXJS) "
                u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0)"_s,
                {m_ws.kbid, gradeId, classId, subjectId, teacherId, level, planned[0], planned[1], planned[2],
                 validity, syncId},
                &error);
        }
        // The update branch reports through error, the insert branch through an empty planKey.
        if (!error.isEmpty() || !planKey) return fail(error);
        classTotal += total - oldTotal;
        if (error = AddToClassTotal(classId, total - oldTotal); !error.isEmpty()) return fail(error);
        if (teacherId) {
            teacherTotal += total - oldTotal;
            if (error = AddToTeacherTotal(teacherId, total - oldTotal); !error.isEmpty()) return fail(error);
        }
    }
    // storedAfter is taken only when lessons were rewritten, that is, when storedBefore was
    // filled.
    if (!result.storedBefore.isEmpty()) {
        if (error = StoredDigest(result.storedAfter); !error.isEmpty()) return fail(error);
    }
    if (error = tx.Commit(); !error.isEmpty()) return fail(error);

    // The WorkingSet follows: new rows take the next row numbers (their keys are the largest).
    if (newGrade) {
        GradeRow g;
        g.id = std::to_string(*gradeKey);
        g.name = Std(cells[0]);
        m_ws.grades.push_back(std::move(g));
        grade = static_cast<int>(m_ws.grades.size());
        result.newGrade = cells[0];
    }
    if (newClass) {
        ClassRow c;
        c.id = *classKey;
        c.name = Std(cells[1]);
        c.grade = grade;
        // The class's new row number comes back from AppendClassRow.
        klass = m_ws.AppendClassRow(std::move(c));
        result.newClass = cells[1];
        result.newClassGrade = Q(m_ws.Grade(grade).name);
    }
    // Appends in the order of the inserts above, so the subject comes before the synchronised
    // subject and row numbers follow key order.
    auto appendSubject = [&](int key, const QString& name, int subjectLevel) {
        SubjectRow r;
        r.id = key;
        r.name = Std(name);
        r.level = subjectLevel;
        m_ws.subjects.push_back(std::move(r));
        result.newSubjects << name;
        return static_cast<int>(m_ws.subjects.size());
    };
    if (newSubject) subject = appendSubject(*subjectKey, cells[2], newSubjectLevel);
    if (newTeacher) {
        TeacherRow t;
        t.id = *teacherKey;
        t.name = Std(cells[3]);
        m_ws.teachers.push_back(std::move(t));
        teacher = static_cast<int>(m_ws.teachers.size());
        result.newTeacher = cells[3];
    }
    if (newSync) sync = appendSubject(*syncKey, cells[9], kImportedSubjectLevel);
    // A rejected row keeps the names it created in m_ws but adds no plan row.
    if (rejected) return result;

    m_ws.Class(klass).totalLessons = classTotal;
    if (teacher) m_ws.Teacher(teacher).totalLessons = teacherTotal;
    if (existing) {
        result.status = S::Updated;
        // Each row of the entry is replayed with the sheet's values, and the lesson outcomes are
        // summed.
        for (const int r : RowsOfEntry(klass, subject, teacher)) {
            const PlanEditOutcome out = EditPlanRow(m_ws, r, Imported(r), hand);
            result.lessons.kept += out.kept;
            result.lessons.takenOut += out.takenOut;
            result.lessons.handKept += out.handKept;
            result.lessons.handTakenOut += out.handTakenOut;
        }
    } else {
        result.status = S::Inserted;
        PlanRow p;
        p.grade = grade;
        p.klass = klass;
        p.subject = subject;
        p.teacher = teacher;
        p.level = level;
        p.planned = planned;
        p.weekValidity = validity;
        p.syncSubject = sync;
        m_ws.plan.push_back(p);
    }
    return result;
}

// Sheet row 1 holds the headers, so data starts at row 2 with ten columns. Each row is its own
// transaction, so a failed or rejected row neither stops the loop nor undoes earlier rows.
PlanImportSummary PlanService::ImportSheet(const basedata::SpreadsheetReader& sheet, const RowCallback& onRow,
                                           HandLessons hand) {
    PlanImportSummary summary;
    summary.dataRows = sheet.DataRowCount();
    for (int r = 2; r < 2 + summary.dataRows; ++r) {
        QStringList cells;
        for (int c = 1; c <= 10; ++c) cells << sheet.Cell(r, c);
        const PlanImportRow result = ImportRow(cells, hand);
        switch (result.status) {
            case PlanImportRow::Status::Inserted:
                ++summary.inserted;
                break;
            case PlanImportRow::Status::Updated:
                ++summary.updated;
                break;
            case PlanImportRow::Status::Rejected:
                ++summary.rejected;
                break;
            case PlanImportRow::Status::Failed:
                ++summary.failed;
                break;
        }
        summary.lessonsKept += result.lessons.kept;
        summary.lessonsTakenOut += result.lessons.takenOut;
        // true once any row created a class, and the same for teachers below.
        summary.createdClasses |= !result.newClass.isEmpty();
        summary.createdTeachers |= !result.newTeacher.isEmpty();
        if (onRow) onRow(r, result);
    }
    return summary;
}

// ---- export -------------------------------------------------------------------------------------

int PlanService::ExportRowCount() const {
    // Rows with a class in range, for progress counting.
    int count = 0;
    for (const PlanRow& p : m_ws.plan)
        if (p.klass >= 1 && p.klass <= static_cast<int>(m_ws.classes.size())) ++count;
    return count;
}

void PlanService::FillExport(basedata::SpreadsheetWriter& writer, const std::function<void()>& onRow) const {
    writer.AddSheet(kExportName);
    // Ten column widths, in sheet column order.
    const double widths[] = {8.38, 8.38, 8.38, 8.38, 8.38, 10, 10, 10, 8.38, 8.38};
    const QStringList headers = PlanSheetHeaders();
    for (int c = 1; c <= 10; ++c) {
        writer.SetColumnWidth(c, widths[c - 1]);
        writer.SetCell(1, c, headers[c - 1]);
    }
    int sheetRow = 2;
    // Rows go out grouped by grade, then class in class order, then plan order within the class.
    for (int g = 1; g <= static_cast<int>(m_ws.grades.size()); ++g) {
        for (int klass : ClassesOfGrade(g)) {
            for (int row : RowsOfClass(klass)) {
                const PlanRow& p = m_ws.plan[static_cast<size_t>(row - 1)];
                const QStringList texts = ClassSideTexts(row);
                writer.SetCell(sheetRow, 1, NameAt(m_ws.grades, p.grade));
                writer.SetCell(sheetRow, 2, NameAt(m_ws.classes, klass));
                writer.SetCell(sheetRow, 3, texts[0]);
                writer.SetCell(sheetRow, 4, texts[1]);
                writer.SetCell(sheetRow, 5, texts[2]);
                // Counts are written as numbers, which Count reads back also as "5.0";
                // ClassSideTexts' count texts 3 to 5 are not used.
                for (int i = 0; i < 3; ++i) writer.SetNumber(sheetRow, 6 + i, p.planned[static_cast<size_t>(i)]);
                writer.SetCell(sheetRow, 9, texts[6]);
                writer.SetCell(sheetRow, 10, texts[7]);
                ++sheetRow;
                if (onRow) onRow();
            }
        }
    }
}

// Returns what Save returns for the path.
QString PlanService::Export(const QString& path, const std::function<void()>& onRow) const {
    basedata::SpreadsheetWriter writer;
    FillExport(writer, onRow);
    return writer.Save(path);
}

}  // namespace kelvora::plan
