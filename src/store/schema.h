#pragma once
// The database schema: every table and field the program uses, and the delivered content of a
// new database file (the Admin account and the display switches).
//
// Extensions beyond the delivered tables (each one a step of UpgradeSchema, applied in place when
// an older database is opened, and part of a new database from the start):
//   ZHState (one row per account: the project it works on, its failed sign-ins; account_state.h).
//   KBTerm (KBTermID key, KBID, XQKSRQ text, XQZS integer): the term of a project, its first day of
//     teaching as "YYYY-MM-DD" and its number of weeks; at most one row per project. Copied and
//     deleted with its project.
//   KBAbsence (KBAbsenceID key, KBID, TeacherID, KSRQ text, JSRQ text, QJJC text, QJYY text): a
//     teacher away from KSRQ to JSRQ ("YYYY-MM-DD", both included), whole days when QJJC is empty,
//     else the periods it lists ("3,4"); QJYY the reason.
//   KBChange (KBChangeID key, KBID, TKLX, RQ text, JS, ClassID, SubjectID, TeacherID, DKTeacherID,
//     DHRQ text, DHJS, DHSubjectID, DHTeacherID, BZ text): a dated change of one lesson of the
//     permanent timetable (the lesson of ClassID at date RQ, period JS, taught by TeacherID in
//     SubjectID): TKLX 1 代课 (DKTeacherID teaches it), 2 调课 (it changes places with the class's
//     lesson at DHRQ/DHJS, DHSubjectID by DHTeacherID, in the same week), 3 停课, 4 自习 (DKTeacherID
//     supervises, or 0). A combined-class lesson has one row per class. Both tables are copied and
//     deleted with their project; the permanent timetable (ClassKB) is never changed by them.
//   KBTermDay (KBTermDayID key, KBID, RQ text, XQ integer): a special day of the term, RQ as
//     "YYYY-MM-DD": a holiday without lessons (XQ 0) or a make-up day (调休) taught with the
//     timetable of weekday XQ (1 Monday .. 7 Sunday). One row per date; copied and deleted with
//     its project.
//   Elective teaching classes (选科走班), all copied and deleted with their project:
//   XSSet (XSID key, KBID, XH text, XSXM text, XB text, ClassID): a student: 学号 XH (unique in the
//     project), name, 性别 XB ("男", "女" or empty) and the 行政班 ClassID; the grade is the class's.
//   XSXK (XSXKID key, KBID, XSID, SubjectID, XKJB): one chosen subject of a student at level XKJB
//     (1 选考, 2 学考); a student chooses a subject once.
//   ZBSet (ZBSetID key, KBID, GradeID, ZBMS text, ZXRS, ZDRS, SDS): a grade's walking settings: the
//     mode ZBMS ("3+1+2" or "3+3"), the smallest and largest teaching class, the number of blocks
//     wanted (0: as few as possible); at most one row per grade.
//   ZBKC (ZBKCID key, KBID, GradeID, SubjectID, XKJB, ZKS): a subject and level that walks in the
//     grade, with its weekly lessons ZKS.
//   ZBJS (ZBJSID key, KBID, GradeID, SubjectID, TeacherID, ZDKS): a teacher who may take the
//     subject's teaching classes in the grade; ZDKS the teacher's weekly walking lessons at most
//     (0: no limit; when the teacher's rows differ the smallest non-zero one holds).
//   ZBCD (ZBCDID key, KBID, GradeID, CDID, ZWS): a room free for the grade's teaching classes and
//     its seats ZWS.
//   ZBSD (ZBSDID key, KBID, GradeID, SDMC text, ZKS): a block (走班时段): the periods in which the
//     grade's teaching classes of the block run at once; ZKS its weekly lessons.
//   JXBSet (JXBID key, KBID, GradeID, JXBMC text, SubjectID, XKJB, TeacherID, CDID, ZBSDID, SDBZ,
//     ClassID): a teaching class (e.g. "物理选考1班") of a subject and level, its teacher, room and
//     block; SDBZ 1 when locked against re-forming; ClassID the class row that stands for it in
//     the timetable once its lessons are planned (0 until then).
//   JXBXS (JXBXSID key, KBID, JXBID, XSID): a student in a teaching class.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kelvora::store {

// Tables in creation order.
QStringList TableNames();
// Field names of a table in column order (key first).
QStringList FieldNames(const QString& table);
// The key field of a table (its first field).
QString KeyField(const QString& table);
// True for a field holding whole numbers (keys included), false for a text field.
bool IsIntegerField(const QString& table, const QString& field);
// Tables that carry a KBID column (everything but the global ManageZH, SYSPKSet and PrintSet).
QStringList ProjectTables();

// Creates every table and the delivered rows in an empty database. Returns the error text, or an
// empty string on success. Runs in one transaction.
QString CreateSchema(QSqlDatabase& db);
// True when the database already holds the table KBSet (an existing Kelvora file).
bool HasSchema(const QSqlDatabase& db);
// Brings a database that HasSchema() up to date with the extensions above; a step already applied
// is skipped. Each step runs in its own transaction. Returns the error text, empty on success.
QString UpgradeSchema(QSqlDatabase& db);

// The delivered account and its initial password.
inline constexpr char16_t kAdminAccount[] = u"Admin";
inline constexpr char16_t kAdminInitialPassword[] = u"480397";
inline constexpr char16_t kAdminType[] = u"系统管理员";

}  // namespace kelvora::store
