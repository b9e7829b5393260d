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
// already placed keep the old subject and teacher. Delete takes the row's placed lessons out of
// the grid (RemovePlanRow) and out of ClassKB, and leaves its rule rows in place.
//
// No widgets: the dialogs and kelvora-cli call this class and show what it returns.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "engine/working_set.h"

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
    bool Ok() const { return status == Status::Done; }
};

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
};

struct PlanImportSummary {
    int dataRows = 0;
    int inserted = 0;
    int updated = 0;
    int rejected = 0;
    int failed = 0;
    bool createdClasses = false;
    bool createdTeachers = false;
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
    PlanChange Edit(PlanSide side, int row, const PlanInput& in);
    PlanChange Delete(int row);

    // One data row of the plan sheet (ten cells, see PlanSheetHeaders()).
    PlanImportRow ImportRow(const QStringList& cells);
    // Imports rows 2.. of the reader's sheet up to the first row with an empty column 1;
    // `onRow(sheetRow, result)` is called after every row.
    using RowCallback = std::function<void(int sheetRow, const PlanImportRow&)>;
    PlanImportSummary ImportSheet(const basedata::SpreadsheetReader& sheet, const RowCallback& onRow = {});

    // Number of rows the export writes (rows whose class exists).
    int ExportRowCount() const;
    // Writes the plan sheet into `writer`: grade by grade, class by class, row by row.
    void FillExport(basedata::SpreadsheetWriter& writer, const std::function<void()>& onRow = {}) const;
    // FillExport into a new workbook saved at `path`. Returns the message of a failed save.
    QString Export(const QString& path, const std::function<void()>& onRow = {}) const;

private:
    QString Check(PlanSide side, int row, const PlanInput& in) const;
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
