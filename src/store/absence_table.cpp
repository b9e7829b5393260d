/*
 * Reads, inserts and deletes a project's absence and change rows, and every statement is scoped by
 * KBID. Reads return rows in key order and either clear or set the caller's error. Inserts return
 * the error text and hand back the new key. Deletes pass on the error text of their statement.
 */
#include "store/absence_table.h"

#include <QSqlQuery>

#include "store/sql.h"

namespace kelvora::store {

namespace {

// Text columns hold no NULL: an empty text is bound as an empty string, not as a null one.
QString Text(const QString& text) { return text.isNull() ? u""_s : text; }

}  // namespace

std::vector<StoredAbsence> ReadAbsences(const QSqlDatabase& db, int kbid, QString* error) {
    if (error) error->clear();
    std::vector<StoredAbsence> rows;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Forward-only suits the single pass below. The KBID filter and key order make repeated reads
    // of one project list its rows in the same order.
    if (QString err = Exec(q,
                           u"SELECT KBAbsenceID, TeacherID, KSRQ, JSRQ, QJJC, QJYY FROM KBAbsence "
                           u"WHERE KBID = ? ORDER BY KBAbsenceID"_s,
                           {kbid});
        !err.isEmpty()) {
        // On a failed query the caller gets the error and an empty list, never a partial one.
        if (error) *error = err;
        return {};
    }
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString()});
    return rows;
}

std::vector<StoredChange> ReadChanges(const QSqlDatabase& db, int kbid, QString* error) {
    if (error) error->clear();
    std::vector<StoredChange> rows;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (QString err = Exec(q,
                           u"SELECT KBChangeID, TKLX, RQ, JS, ClassID, SubjectID, TeacherID, DKTeacherID, "
                           u"DHRQ, DHJS, DHSubjectID, DHTeacherID, BZ FROM KBChange WHERE KBID = ? "
                           u"ORDER BY KBChangeID"_s,
                           {kbid});
        !err.isEmpty()) {
        if (error) *error = err;
        return {};
    }
    // toInt on a NULL column yields 0, the same as the struct's defaults.
    while (q.next()) {
        StoredChange c;
        c.id = q.value(0).toInt();
        c.kind = q.value(1).toInt();
        c.date = q.value(2).toString();
        c.period = q.value(3).toInt();
        c.classId = q.value(4).toInt();
        c.subjectId = q.value(5).toInt();
        c.teacherId = q.value(6).toInt();
        c.substituteId = q.value(7).toInt();
        c.otherDate = q.value(8).toString();
        c.otherPeriod = q.value(9).toInt();
        c.otherSubjectId = q.value(10).toInt();
        c.otherTeacherId = q.value(11).toInt();
        c.note = q.value(12).toString();
        rows.push_back(std::move(c));
    }
    return rows;
}

QString InsertAbsence(const QSqlDatabase& db, int kbid, const StoredAbsence& row, int* id) {
    QString err;
    // Every text goes through Text, so a null QString is stored as an empty string. KBID comes
    // from the argument, and row.id is not written.
    const auto key = Insert(
        db,
        u"INSERT INTO KBAbsence (KBID, TeacherID, KSRQ, JSRQ, QJJC, QJYY) "
        u"VALUES (?, ?, ?, ?, ?, ?)"_s,
        {kbid, row.teacherId, Text(row.from), Text(row.to), Text(row.periods), Text(row.reason)}, &err);
    // id is written only on success; on failure the caller's value is left as it was.
    if (!key) return err;
    if (id) *id = *key;
    return {};
}

QString InsertChange(const QSqlDatabase& db, int kbid, const StoredChange& row, int* id) {
    QString err;
    const auto key = Insert(db,
                            u"INSERT INTO KBChange (KBID, TKLX, RQ, JS, ClassID, SubjectID, TeacherID, "
                            u"DKTeacherID, DHRQ, DHJS, DHSubjectID, DHTeacherID, BZ) "
                            u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                            {kbid, row.kind, Text(row.date), row.period, row.classId, row.subjectId,
                             row.teacherId, row.substituteId, Text(row.otherDate), row.otherPeriod,
                             row.otherSubjectId, row.otherTeacherId, Text(row.note)},
                            &err);
    if (!key) return err;
    if (id) *id = *key;
    return {};
}

QString DeleteAbsence(const QSqlDatabase& db, int kbid, int id) {
    // Matching on both KBID and the key means an id that belongs to another project deletes
    // nothing.
    return Exec(db, u"DELETE FROM KBAbsence WHERE KBID = ? AND KBAbsenceID = ?"_s, {kbid, id});
}

QString DeleteChange(const QSqlDatabase& db, int kbid, int id) {
    // Scoped the same way as DeleteAbsence: only a change of this project can match.
    return Exec(db, u"DELETE FROM KBChange WHERE KBID = ? AND KBChangeID = ?"_s, {kbid, id});
}

}  // namespace kelvora::store
