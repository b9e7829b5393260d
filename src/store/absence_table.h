#pragma once
// The stored absences and dated changes of a project (tables KBAbsence and KBChange, a schema
// extension: see schema.h). Rows are stored as given, things by their database keys; what makes
// an absence or a change valid is the absence service's business.

#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace kelvora::store {

struct StoredAbsence {
    int id = 0;         // KBAbsenceID
    int teacherId = 0;  // TeacherID
    QString from;       // KSRQ "YYYY-MM-DD"
    QString to;         // JSRQ "YYYY-MM-DD"
    QString periods;    // QJJC: "3,4", empty for whole days
    QString reason;     // QJYY
};

struct StoredChange {
    int id = 0;              // KBChangeID
    int kind = 0;            // TKLX: 1 代课, 2 调课, 3 停课, 4 自习
    QString date;            // RQ
    int period = 0;          // JS
    int classId = 0;         // ClassID
    int subjectId = 0;       // SubjectID
    int teacherId = 0;       // TeacherID: the lesson's own teacher
    int substituteId = 0;    // DKTeacherID
    QString otherDate;       // DHRQ (swap)
    int otherPeriod = 0;     // DHJS
    int otherSubjectId = 0;  // DHSubjectID
    int otherTeacherId = 0;  // DHTeacherID
    QString note;            // BZ
};

// The project's rows in key order; `error` set on a read error (then the result is empty).
std::vector<StoredAbsence> ReadAbsences(const QSqlDatabase& db, int kbid, QString* error = nullptr);
std::vector<StoredChange> ReadChanges(const QSqlDatabase& db, int kbid, QString* error = nullptr);

// The writes below run no transaction of their own: the caller checks what it read and writes in
// one transaction that starts with LockProject(), so that a check stays true until the commit.

// Inserts one absence; returns the error text, empty on success (`id` receives the new key).
QString InsertAbsence(const QSqlDatabase& db, int kbid, const StoredAbsence& row, int* id = nullptr);
// Inserts one change; returns the error text (`id` receives the new key).
QString InsertChange(const QSqlDatabase& db, int kbid, const StoredChange& row, int* id = nullptr);
// Deletes one absence / change of the project (rows of other projects are never touched).
QString DeleteAbsence(const QSqlDatabase& db, int kbid, int id);
QString DeleteChange(const QSqlDatabase& db, int kbid, int id);

}  // namespace kelvora::store
