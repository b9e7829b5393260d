/*
 * Reads and writes a project's per-grade student, subject-choice, walking-settings, block and
 * teaching-class rows. Each read runs a fixed sequence of queries through ForEachRow and stops at
 * the first error. It then assembles the structs, using hashes from stored keys to vector
 * positions to attach child rows to their parents. Each write opens a Transaction and calls
 * LockProject. It deletes the grade's existing rows, parents' dependents first, then inserts the
 * given data and commits last. Any early return skips Commit. Reads report errors through an
 * optional out-pointer and return an empty result; writes return the error text.
 */
#include "store/zouban_tables.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include "store/sql.h"

namespace kelvora::store {

namespace {

// Walks the rows of `sql`; the first failure's text, empty on success.
template <typename RowFn>
QString ForEachRow(const QSqlDatabase& db, const QString& sql, const QVariantList& values, RowFn&& row) {
    QSqlQuery q(db);
    // The rows are walked once in order, so the query need not keep earlier rows.
    q.setForwardOnly(true);
    if (QString err = Exec(q, sql, values); !err.isEmpty()) return err;
    while (q.next()) row(q);
    // q.next() returns false both at the end and on a failure; only lastError tells the two apart.
    if (q.lastError().isValid()) return q.lastError().text();
    return {};
}

// Text columns hold no NULL: a null string is bound as the empty text.
QString Text(const QString& s) { return s.isNull() ? u""_s : s; }

// A null pointer means the caller does not want the error text.
void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// The students of a grade (all grades for 0), as a sub-select of XSID.
QString StudentsOfGrade(int gradeId) {
    // The sub-select takes one parameter for grade 0 and two otherwise. GradeParams must give
    // exactly that many: grade 3 gives {kbid, 3}, grade 0 gives {kbid}.
    if (gradeId == 0) return u"SELECT XSID FROM XSSet WHERE KBID = ?"_s;
    return u"SELECT s.XSID FROM XSSet s JOIN ClassSet c ON c.ClassID = s.ClassID WHERE s.KBID = ? AND c.GradeID = ?"_s;
}
QVariantList GradeParams(int kbid, int gradeId) {
    return gradeId == 0 ? QVariantList{kbid} : QVariantList{kbid, gradeId};
}

}  // namespace

// The first query fills students in class, 学号, XSID order. `index` records each XSID's position so
// the choice rows can be attached without a search. On any error the partial list is dropped and
// an empty vector is returned.
std::vector<StoredStudent> ReadStudents(const QSqlDatabase& db, int kbid, int gradeId, QString* error) {
    SetError(error, {});
    std::vector<StoredStudent> students;
    QHash<int, size_t> index;
    const QString sql =
        gradeId == 0
            ? u"SELECT s.XSID, s.XH, s.XSXM, s.XB, s.ClassID FROM XSSet s WHERE s.KBID = ? "
              u"ORDER BY s.ClassID, s.XH, s.XSID"_s
            : u"SELECT s.XSID, s.XH, s.XSXM, s.XB, s.ClassID FROM XSSet s JOIN ClassSet c ON "
              u"c.ClassID = s.ClassID WHERE s.KBID = ? AND c.GradeID = ? ORDER BY s.ClassID, s.XH, s.XSID"_s;
    QString err = ForEachRow(db, sql, GradeParams(kbid, gradeId), [&](QSqlQuery& q) {
        StoredStudent s;
        s.id = q.value(0).toInt();
        s.number = q.value(1).toString();
        s.name = q.value(2).toString();
        s.gender = q.value(3).toString();
        s.classId = q.value(4).toInt();
        index.insert(s.id, students.size());
        students.push_back(std::move(s));
    });
    // The choice query's own KBID parameter comes before the sub-select's. For grade 2 the bound
    // values are {kbid, kbid, 2}; for grade 0 they are {kbid, kbid}.
    if (err.isEmpty())
        err = ForEachRow(
            db,
            u"SELECT XSID, SubjectID, XKJB FROM XSXK WHERE KBID = ? AND XSID IN (%1) ORDER BY XSXKID"_s.arg(
                StudentsOfGrade(gradeId)),
            QVariantList{kbid} + GradeParams(kbid, gradeId), [&](QSqlQuery& q) {
                const auto it = index.constFind(q.value(0).toInt());
                // A choice whose XSID was not read by the first query is skipped.
                if (it == index.constEnd()) return;
                students[*it].choices.push_back({q.value(1).toInt(), q.value(2).toInt()});
            });
    if (!err.isEmpty()) {
        SetError(error, err);
        return {};
    }
    return students;
}

// Students are always appended with new keys; their `id` fields are not written. The delete order
// matters. Memberships are removed through the grade's teaching classes before JXBSet goes. XSSet
// is deleted last, because the XSXK and JXBXS deletes select their students from XSSet. Removing
// XSSet earlier would make those sub-selects match nothing.
QString WriteStudents(const QSqlDatabase& db, int kbid, const std::vector<StoredStudent>& students,
                      const std::vector<int>& replaceGradeIds) {
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    if (QString err = LockProject(db, kbid); !err.isEmpty()) return err;
    for (int grade : replaceGradeIds) {
        const QString of = StudentsOfGrade(grade);
        const QVariantList params = QVariantList{kbid} + GradeParams(kbid, grade);
        // The grade's teaching classes were formed for the students who go: they go too.
        const QVariantList gradeParams{kbid, kbid, grade};
        // Bound as KBID of JXBXS, then KBID and GradeID of the inner JXBSet select.
        if (QString err = Exec(
                db,
                u"DELETE FROM JXBXS WHERE KBID = ? AND JXBID IN (SELECT JXBID FROM JXBSet WHERE KBID = ? "
                u"AND GradeID = ?)"_s,
                gradeParams);
            !err.isEmpty())
            return err;
        // These tables carry GradeID themselves, so they are cleared by grade directly.
        for (const QString& table : {u"JXBSet"_s, u"ZBSD"_s})
            if (QString err =
                    Exec(db, u"DELETE FROM %1 WHERE KBID = ? AND GradeID = ?"_s.arg(table), {kbid, grade});
                !err.isEmpty())
                return err;
        for (const QString& table : {u"XSXK"_s, u"JXBXS"_s, u"XSSet"_s}) {
            if (QString err =
                    Exec(db, u"DELETE FROM %1 WHERE KBID = ? AND XSID IN (%2)"_s.arg(table, of), params);
                !err.isEmpty())
                return err;
        }
    }
    // Choices are queued through one RowInserter for all students. They are keyed by each
    // student's new XSID, known only after that student's insert.
    RowInserter choices(db, u"XSXK"_s, {u"KBID"_s, u"XSID"_s, u"SubjectID"_s, u"XKJB"_s});
    for (const StoredStudent& s : students) {
        QString err;
        const auto id =
            Insert(db, u"INSERT INTO XSSet (KBID, XH, XSXM, XB, ClassID) VALUES (?, ?, ?, ?, ?)"_s,
                   {kbid, Text(s.number), Text(s.name), Text(s.gender), s.classId}, &err);
        // Insert gives no key on failure and puts the reason in `err`.
        if (!id) return err;
        for (const StoredChoice& c : s.choices)
            if (err = choices.Add({kbid, *id, c.subjectId, c.level}); !err.isEmpty()) return err;
    }
    // Finish runs before Commit, so a failure while writing the queued choices still stops the
    // commit.
    if (QString err = choices.Finish(); !err.isEmpty()) return err;
    return tx.Commit();
}

// Only the first ZBSet row in ZBSetID order supplies mode, sizes and blocks; later rows are
// ignored through `has`. Subjects, teachers and rooms gather every matching row of their tables.
StoredWalkSettings ReadWalkSettings(const QSqlDatabase& db, int kbid, int gradeId, bool* found,
                                    QString* error) {
    SetError(error, {});
    if (found) *found = false;
    StoredWalkSettings s;
    s.gradeId = gradeId;
    bool has = false;
    const QVariantList params{kbid, gradeId};
    QString err = ForEachRow(
        db, u"SELECT ZBMS, ZXRS, ZDRS, SDS FROM ZBSet WHERE KBID = ? AND GradeID = ? ORDER BY ZBSetID"_s,
        params, [&](QSqlQuery& q) {
            if (has) return;
            has = true;
            s.mode = q.value(0).toString();
            s.minSize = q.value(1).toInt();
            s.maxSize = q.value(2).toInt();
            s.blocks = q.value(3).toInt();
        });
    // Each later query runs only while no error has occurred, so `err` holds the first failure.
    if (err.isEmpty())
        err = ForEachRow(
            db, u"SELECT SubjectID, XKJB, ZKS FROM ZBKC WHERE KBID = ? AND GradeID = ? ORDER BY ZBKCID"_s,
            params, [&](QSqlQuery& q) {
                s.subjects.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
            });
    if (err.isEmpty())
        err = ForEachRow(
            db,
            u"SELECT SubjectID, TeacherID, ZDKS FROM ZBJS WHERE KBID = ? AND GradeID = ? ORDER BY ZBJSID"_s,
            params, [&](QSqlQuery& q) {
                s.teachers.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
            });
    if (err.isEmpty())
        err = ForEachRow(db, u"SELECT CDID, ZWS FROM ZBCD WHERE KBID = ? AND GradeID = ? ORDER BY ZBCDID"_s,
                         params, [&](QSqlQuery& q) {
                             s.rooms.push_back({q.value(0).toInt(), q.value(1).toInt()});
                         });
    if (!err.isEmpty()) {
        SetError(error, err);
        // The fields follow StoredWalkSettings' declaration order. The result keeps only gradeId,
        // and `found` stays false even if a ZBSet row was read.
        return StoredWalkSettings{gradeId, {}, 0, 0, 0, {}, {}, {}};
    }
    // `found` is set only after all four reads succeed.
    if (found) *found = has;
    return s;
}

// The grade comes from `s.gradeId`, not from a separate argument. All four tables are cleared for
// it and rebuilt with one ZBSet row plus the child rows.
QString WriteWalkSettings(const QSqlDatabase& db, int kbid, const StoredWalkSettings& s) {
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    if (QString err = LockProject(db, kbid); !err.isEmpty()) return err;
    for (const QString& table : {u"ZBSet"_s, u"ZBKC"_s, u"ZBJS"_s, u"ZBCD"_s})
        if (QString err =
                Exec(db, u"DELETE FROM %1 WHERE KBID = ? AND GradeID = ?"_s.arg(table), {kbid, s.gradeId});
            !err.isEmpty())
            return err;
    if (QString err =
            Exec(db, u"INSERT INTO ZBSet (KBID, GradeID, ZBMS, ZXRS, ZDRS, SDS) VALUES (?, ?, ?, ?, ?, ?)"_s,
                 {kbid, s.gradeId, Text(s.mode), s.minSize, s.maxSize, s.blocks});
        !err.isEmpty())
        return err;
    for (const StoredWalkSubject& x : s.subjects)
        if (QString err =
                Exec(db, u"INSERT INTO ZBKC (KBID, GradeID, SubjectID, XKJB, ZKS) VALUES (?, ?, ?, ?, ?)"_s,
                     {kbid, s.gradeId, x.subjectId, x.level, x.hours});
            !err.isEmpty())
            return err;
    for (const StoredWalkTeacher& x : s.teachers)
        if (QString err = Exec(
                db, u"INSERT INTO ZBJS (KBID, GradeID, SubjectID, TeacherID, ZDKS) VALUES (?, ?, ?, ?, ?)"_s,
                {kbid, s.gradeId, x.subjectId, x.teacherId, x.limit});
            !err.isEmpty())
            return err;
    for (const StoredWalkRoom& x : s.rooms)
        if (QString err = Exec(db, u"INSERT INTO ZBCD (KBID, GradeID, CDID, ZWS) VALUES (?, ?, ?, ?)"_s,
                               {kbid, s.gradeId, x.venueId, x.seats});
            !err.isEmpty())
            return err;
    return tx.Commit();
}

// Blocks are read first so each class's stored ZBSDID can become a position in `f.blocks`. For
// example, blocks with keys 17 and 20 make a class with ZBSDID 20 get block 1. A key not among the
// grade's blocks gives -1.
StoredForming ReadForming(const QSqlDatabase& db, int kbid, int gradeId, QString* error) {
    SetError(error, {});
    StoredForming f;
    QHash<int, int> blockIndex;
    QHash<int, size_t> classIndex;
    const QVariantList params{kbid, gradeId};
    QString err =
        ForEachRow(db, u"SELECT ZBSDID, SDMC, ZKS FROM ZBSD WHERE KBID = ? AND GradeID = ? ORDER BY ZBSDID"_s,
                   params, [&](QSqlQuery& q) {
                       blockIndex.insert(q.value(0).toInt(), int(f.blocks.size()));
                       f.blocks.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
                   });
    if (err.isEmpty())
        err = ForEachRow(
            db,
            u"SELECT JXBID, JXBMC, SubjectID, XKJB, TeacherID, CDID, ZBSDID, SDBZ, ClassID FROM JXBSet "
            u"WHERE KBID = ? AND GradeID = ? ORDER BY JXBID"_s,
            params, [&](QSqlQuery& q) {
                StoredTeachingClass c;
                c.id = q.value(0).toInt();
                c.name = q.value(1).toString();
                c.subjectId = q.value(2).toInt();
                c.level = q.value(3).toInt();
                c.teacherId = q.value(4).toInt();
                c.venueId = q.value(5).toInt();
                c.block = blockIndex.value(q.value(6).toInt(), -1);
                // Only SDBZ equal to 1 counts as locked.
                c.locked = q.value(7).toInt() == 1;
                c.classId = q.value(8).toInt();
                classIndex.insert(c.id, f.classes.size());
                f.classes.push_back(std::move(c));
            });
    // JXBXS rows are filtered by grade through the join with JXBSet. Memberships of classes not
    // read are dropped at 287.
    if (err.isEmpty())
        err = ForEachRow(
            db,
            u"SELECT m.JXBID, m.XSID FROM JXBXS m JOIN JXBSet c ON c.JXBID = m.JXBID WHERE m.KBID = ? AND "
            u"c.GradeID = ? ORDER BY m.JXBXSID"_s,
            params, [&](QSqlQuery& q) {
                const auto it = classIndex.constFind(q.value(0).toInt());
                if (it != classIndex.constEnd()) f.classes[*it].students.push_back(q.value(1).toInt());
            });
    if (!err.isEmpty()) {
        SetError(error, err);
        return {};
    }
    return f;
}

// Memberships are deleted through the grade's JXBSet rows before JXBSet itself. The sub-select
// would find nothing once the classes were gone.
QString WriteForming(const QSqlDatabase& db, int kbid, int gradeId, const StoredForming& f) {
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    if (QString err = LockProject(db, kbid); !err.isEmpty()) return err;
    if (QString err = Exec(
            db,
            u"DELETE FROM JXBXS WHERE KBID = ? AND JXBID IN (SELECT JXBID FROM JXBSet WHERE KBID = ? AND "
            u"GradeID = ?)"_s,
            {kbid, kbid, gradeId});
        !err.isEmpty())
        return err;
    for (const QString& table : {u"JXBSet"_s, u"ZBSD"_s})
        if (QString err =
                Exec(db, u"DELETE FROM %1 WHERE KBID = ? AND GradeID = ?"_s.arg(table), {kbid, gradeId});
            !err.isEmpty())
            return err;
    // Blocks are inserted before the classes so their new keys are known. `blockIds[i]` is the
    // ZBSDID of `f.blocks[i]`.
    std::vector<int> blockIds;
    for (const StoredBlock& b : f.blocks) {
        QString err;
        const auto id = Insert(db, u"INSERT INTO ZBSD (KBID, GradeID, SDMC, ZKS) VALUES (?, ?, ?, ?)"_s,
                               {kbid, gradeId, Text(b.name), b.hours}, &err);
        if (!id) return err;
        blockIds.push_back(*id);
    }
    RowInserter members(db, u"JXBXS"_s, {u"KBID"_s, u"JXBID"_s, u"XSID"_s}, 256);
    for (const StoredTeachingClass& c : f.classes) {
        // This line turns a block index back into a stored key. With blockIds {31, 32}, index 1
        // gives 32, and -1 or 2 gives 0.
        const int block = c.block >= 0 && size_t(c.block) < blockIds.size() ? blockIds[size_t(c.block)] : 0;
        QString err;
        const auto id =
            Insert(db,
                   u"INSERT INTO JXBSet (KBID, GradeID, JXBMC, SubjectID, XKJB, TeacherID, CDID, ZBSDID, "
                   u"SDBZ, ClassID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                   {kbid, gradeId, Text(c.name), c.subjectId, c.level, c.teacherId, c.venueId, block,
                    c.locked ? 1 : 0, c.classId},
                   &err);
        if (!id) return err;
        for (int student : c.students)
            if (err = members.Add({kbid, *id, student}); !err.isEmpty()) return err;
    }
    if (QString err = members.Finish(); !err.isEmpty()) return err;
    return tx.Commit();
}

// Both the check and the update run under the project lock inside one transaction.
QString MoveMember(const QSqlDatabase& db, int kbid, int fromClass, int toClass, int student) {
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    if (QString err = LockProject(db, kbid); !err.isEmpty()) return err;
    const auto moved = QueryInt(db, u"SELECT COUNT(*) FROM JXBXS WHERE KBID = ? AND JXBID = ? AND XSID = ?"_s,
                                {kbid, fromClass, student});
    // Exactly one membership row must exist. No row, or duplicate rows, both return this message
    // ("the student is not in the original teaching class") and change nothing.
    if (moved.value_or(0) != 1) return u"学生不在原教学班中"_s;
    if (QString err = Exec(db, u"UPDATE JXBXS SET JXBID = ? WHERE KBID = ? AND JXBID = ? AND XSID = ?"_s,
                           {toClass, kbid, fromClass, student});
        !err.isEmpty())
        return err;
    return tx.Commit();
}

// Each entry pairs a target vector with a query returning id, name and a third column. That column
// is GradeID for classes and a constant 0 for the other kinds, so one lambda fills every NamedRow.
ProjectThings ReadProjectThings(const QSqlDatabase& db, int kbid, QString* error) {
    SetError(error, {});
    ProjectThings t;
    const struct {
        std::vector<NamedRow>* rows;
        const char16_t* sql;
    } kinds[] = {
        {&t.grades, u"SELECT GradeID, GradeMC, 0 FROM GradeSet WHERE KBID = ? ORDER BY GradeID"},
        {&t.classes, u"SELECT ClassID, ClassMC, GradeID FROM ClassSet WHERE KBID = ? ORDER BY ClassID"},
        {&t.subjects, u"SELECT SubjectID, SubjectMC, 0 FROM SubjectSet WHERE KBID = ? ORDER BY SubjectID"},
        {&t.teachers, u"SELECT TeacherID, TeacherXM, 0 FROM TeacherSet WHERE KBID = ? ORDER BY TeacherID"},
        {&t.venues, u"SELECT CDID, CDMC, 0 FROM CDSet WHERE KBID = ? ORDER BY CDID"},
    };
    for (const auto& kind : kinds) {
        // The first failing kind stops the loop. An empty ProjectThings is returned, dropping the
        // kinds already read.
        if (QString err = ForEachRow(
                db, QString::fromUtf16(kind.sql), {kbid},
                [&](QSqlQuery& q) {
                    kind.rows->push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
                });
            !err.isEmpty()) {
            SetError(error, err);
            return {};
        }
    }
    return t;
}

}  // namespace kelvora::store
