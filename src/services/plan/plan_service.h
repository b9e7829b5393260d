#pragma once
// The teaching plan of the open project: listing it from a class's or a teacher's side, adding,
// editing and deleting rows, and exchanging the whole plan with a spreadsheet.
//
// A plan row is addressed by its 1-based position in WorkingSet::plan (ClassPlanID order). Every
// change runs its database statements (ClassPlan, the ClassZKS/TeacherZKS totals, the rule rows
// and placed lessons it removes) in one transaction and changes the WorkingSet only after the
// commit; a refused or failed change leaves both as they were.
//
// Totals: ClassZKS and TeacherZKS are not recounted; each change adds or subtracts the row's
// ZZXKS + SXWKS + WZXKS, in the database and in the WorkingSet.
//
// Edits: a changed (class,) subject drops the old pair's consecutive (LTKE) and venue (CDKE) rule;
// a changed class, subject or teacher drops the old entry's combined-class (HBKE) rows. Lessons
// already placed follow the row where the placement checks still pass at their cells and are
// taken out otherwise (EditPlanRow); hand-placed ones as the caller says. The saved copy of the
// row's lessons (ClassKB) and its saved placed counts are rewritten in the same transaction, so
// that the database and the WorkingSet agree on the row whether or not the grid is saved later
// (as for a delete). Delete takes the row's
// placed lessons out of the grid (RemovePlanRow) and out of ClassKB, and leaves its rule rows in
// place. Plan imports that update an entry treat its lessons as an edit does.
//
// No widgets: the dialogs and kelvora-cli call this class and show what it returns.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "engine/edits/plan_rows.h"
#include "engine/model/working_set.h"

namespace kelvora::basedata {
class SpreadsheetReader;
class SpreadsheetWriter;
}  // namespace kelvora::basedata

namespace kelvora::plan {

// The side a row is edited from: the class tab fixes the class, the teacher tab the teacher.
enum class PlanSide { Class, Teacher };

// What the edit dialogs collect (row numbers; 0 = nothing chosen).
struct PlanInput {
    int klass = 0;
    int subject = 0;
    int teacher = 0;  // 0 = no teacher
    int level = 0;    // 1..3; 0 = no priority chosen
    SegmentCounts planned{0, 5, 0};
    int weekValidity = kEveryWeek;
    int syncSubject = 0;
};

struct PlanChange {
    enum class Status {
        Done,
        Refused,  // `message` is the warning to show; nothing changed
        Failed,   // the database refused: `message` tells what failed; nothing changed
    };
    Status status = Status::Done;
    QString message;
    int row = 0;             // the plan row added or edited (its position after the change)
    int lessonsRemoved = 0;  // delete: lessons taken out of the grid
    PlanEditOutcome lessons{};  // edit: what became of the row's placed lessons
    // Digests of the saved lessons (ClassKB) before and after the change; equal when they did not
    // change. The main window compares the digest of what it loaded before saving, and must not
    // take this change for a save by another program.
    QByteArray storedBefore{};
    QByteArray storedAfter{};
    bool Ok() const { return status == Status::Done; }
    bool GridChanged() const { return lessonsRemoved > 0 || lessons.Touched(); }
};

// The 课程级别 of a subject created by the plan import when the sheet gives none for it (a
// synchronised subject, or a row whose column 5 is not a level text): "最高级".
inline constexpr int kImportedSubjectLevel = kLevelHighest;

// One sheet row of the import.
struct PlanImportRow {
    enum class Status { Inserted, Updated, Rejected, Failed };
    Status status = Status::Inserted;
    QString message;  // Rejected: the "错误记录" text; Failed: what failed
    // Base data the row created (names; empty when nothing), also for a rejected row.
    QString newGrade;
    QString newClass;       // created under the row's grade (column 1)...
    QString newClassGrade;  // ...whose stored name is this
    QStringList newSubjects;
    QString newTeacher;
    PlanEditOutcome lessons{};  // Updated: what became of the entry's placed lessons
    QByteArray storedBefore{};  // as in PlanChange
    QByteArray storedAfter{};
};

struct PlanImportSummary {
    int dataRows = 0;
    int inserted = 0;
    int updated = 0;
    int rejected = 0;
    int failed = 0;
    bool createdClasses = false;
    bool createdTeachers = false;
    int lessonsKept = 0;      // placed lessons of updated entries that follow the new values
    int lessonsTakenOut = 0;  // ...and those taken out
};

// Subjects for which the class has a plan row, in the order of their first plan row (the
// synchronised-subject lists of the edit dialogs).
std::vector<int> PlannedSubjects(const WorkingSet& ws, int klass);

class PlanService {
public:
    PlanService(const QSqlDatabase& db, WorkingSet& ws) : m_db(db), m_ws(ws) {}

    // Plan rows of a class / of a teacher, in ClassPlanID order.
    std::vector<int> RowsOfClass(int klass) const;
    std::vector<int> RowsOfTeacher(int teacher) const;
    // Class rows of a grade, in ClassID order.
    std::vector<int> ClassesOfGrade(int grade) const;
    std::vector<int> SubjectsOfClass(int klass) const { return PlannedSubjects(m_ws, klass); }

    // List texts of a row after "序号".
    // Class tab: subject, teacher, priority, three counts, validity, synchronised subject.
    QStringList ClassSideTexts(int row) const;
    // Teacher tab: class, subject, priority, three counts, validity, synchronised subject.
    QStringList TeacherSideTexts(int row) const;
    // The row as an edit dialog starts from.
    PlanInput InputOf(int row) const;

    PlanChange Add(PlanSide side, const PlanInput& in);
    // The placed lessons an edit to `in` would touch (see LessonsTouchedByEdit); the edit dialogs
    // ask the user about the hand-placed ones before calling Edit.
    PlanEditLessons TouchedByEdit(PlanSide side, int row, const PlanInput& in) const;
    // Hand lessons among the placed lessons of the plan (the import asks about them once).
    int HandLessonsPlaced() const;
    PlanChange Edit(PlanSide side, int row, const PlanInput& in, HandLessons hand = HandLessons::KeepWhereLegal);
    PlanChange Delete(int row);

    // One data row of the plan sheet (ten cells, see PlanSheetHeaders()).
    PlanImportRow ImportRow(const QStringList& cells, HandLessons hand = HandLessons::KeepWhereLegal);
    // Imports rows 2.. of the reader's sheet up to the first row with an empty column 1;
    // `onRow(sheetRow, result)` is called after every row.
    using RowCallback = std::function<void(int sheetRow, const PlanImportRow&)>;
    PlanImportSummary ImportSheet(const basedata::SpreadsheetReader& sheet, const RowCallback& onRow = {},
                                  HandLessons hand = HandLessons::KeepWhereLegal);

    // Number of rows the export writes (rows whose class exists).
    int ExportRowCount() const;
    // Writes the plan sheet into `writer`: grade by grade, class by class, row by row.
    void FillExport(basedata::SpreadsheetWriter& writer, const std::function<void()>& onRow = {}) const;
    // FillExport into a new workbook saved at `path`. Returns the message of a failed save.
    QString Export(const QString& path, const std::function<void()>& onRow = {}) const;

private:
    QString Check(PlanSide side, int row, const PlanInput& in) const;
    // `in` with the tab's fixed side taken from the stored row.
    PlanInput Fixed(PlanSide side, int row, const PlanInput& in) const;
    // Plan row `row` as it reads after an edit to `in` (placed counts unchanged).
    PlanRow Updated(int row, const PlanInput& in) const;
    // Rewrites the saved lessons (ClassKB) of plan row `row` (key `planKey`), which the
    // WorkingSet holds as before an edit, and its saved placed counts, as `after` holds them.
    QString MirrorRowLessons(const WorkingSet& after, int row, int planKey);
    // Digest of the project's saved lessons into `digest`; the error text when it cannot be read.
    QString StoredDigest(QByteArray& digest) const;
    // ClassPlanID of plan row `row` (the database rows of a class, subject and teacher in key
    // order match the WorkingSet rows of the same triple in order).
    std::optional<int> KeyOfRow(int row, QString& error) const;
    QString AddToClassTotal(int classKey, int delta);
    QString AddToTeacherTotal(int teacherKey, int delta);
    int FindRow(int klass, int subject, int teacher) const;

    QSqlDatabase m_db;
    WorkingSet& m_ws;
};

}  // namespace kelvora::plan
