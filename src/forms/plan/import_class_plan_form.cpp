/*
 * Runs the plan import. It opens the chosen sheet and sizes the progress to its data rows. If any
 * lessons are hand-placed, it asks once what becomes of them, then lets PlanService import row by
 * row. A per-row callback passes each row's stored-lesson rewrite and new tree nodes to the
 * DialogHost, adds up the lesson outcome, records rejected and failed rows as errors and steps the
 * progress. Afterwards the dialog is marked changed if anything was written. When lessons were
 * touched, undo history is dropped and the timetable is flagged. The main view is then redrawn
 * before a closing summary.
 */
#include "forms/plan/import_class_plan_form.h"

#include "forms/shell/image_list.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/plan/plan_service.h"
#include "services/plan/plan_texts.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::plan {
using namespace Qt::StringLiterals;

TImportClassPlanForm::TImportClassPlanForm(PlanService& service, forms::DialogHost& host, QWidget* parent)
    : TImportDialog(kImportCaption, u"TImportClassPlanForm"_s, parent), m_service(service), m_host(host) {}

void TImportClassPlanForm::OkBtnClick() {
    app::Messenger& msg = app::Messenger::Instance();
    basedata::SpreadsheetReader sheet;
    // When the sheet cannot be opened, nothing is imported and no question is asked.
    if (!OpenSheet(sheet)) return;
    const int count = sheet.DataRowCount();
    StartRows(count);
    // An empty sheet only warns. The lesson question further down is never reached, so placed
    // lessons stay as they are.
    if (count == 0) {
        msg.Warning(this, kNoPlanRecords);
        return;
    }
    const QString classBranch = QString::fromUtf16(app::kClassBranchText);
    const QString teacherBranch = QString::fromUtf16(app::kTeacherBranchText);
    const QIcon icon = app::KbIcon(9);
    // Updated entries take their lessons along as an edit does; hand-placed ones only as the user
    // says, asked once for the whole sheet.
    HandLessons hand = HandLessons::KeepWhereLegal;
    // The question is asked only when the service reports at least one hand-placed lesson. Yes
    // keeps KeepWhereLegal, No switches to TakeOut, and Cancel leaves before any row is read.
    if (const int placed = m_service.HandLessonsPlaced(); placed > 0) {
        const auto answer = msg.Question(this, ImportHandLessonsQuestion(placed), {},
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                         QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::No) hand = HandLessons::TakeOut;
    }
    bool wrote = false;
    PlanEditOutcome lessons;
    m_service.ImportSheet(sheet, [&](int sheetRow, const PlanImportRow& row) {
        // Each row's rewrite of stored lessons is handed to the host as soon as that row is done,
        // before the next row is imported.
        m_host.StoredLessonsRewritten(row.storedBefore, row.storedAfter);
        // The four tallies add up over all rows, so the closing message reports the whole sheet
        // rather than its last row.
        lessons.kept += row.lessons.kept;
        lessons.takenOut += row.lessons.takenOut;
        lessons.handKept += row.lessons.handKept;
        lessons.handTakenOut += row.lessons.handTakenOut;
        // A newly created grade or teacher goes in at level 1 of its branch. A new class goes in
        // at level 2, under the grade named in newClassGrade.
        if (!row.newGrade.isEmpty()) m_host.AddTreeNode(1, row.newGrade, classBranch);
        if (!row.newClass.isEmpty()) m_host.AddTreeNode(2, row.newClass, row.newClassGrade, classBranch);
        if (!row.newTeacher.isEmpty()) m_host.AddTreeNode(1, row.newTeacher, teacherBranch);
        // New subjects count as a write even though they add no tree node. A rejected row that
        // still created a grade, class, subject or teacher therefore marks the dialog changed.
        wrote |= !row.newGrade.isEmpty() || !row.newClass.isEmpty() || !row.newSubjects.isEmpty() ||
                 !row.newTeacher.isEmpty();
        switch (row.status) {
            case PlanImportRow::Status::Inserted:
            case PlanImportRow::Status::Updated:
                wrote = true;
                break;
            case PlanImportRow::Status::Rejected:
                AddError(sheetRow, row.message, icon);
                break;
            case PlanImportRow::Status::Failed:
                // A failed row shows the service's message after a database-write prefix. A
                // rejected row shows the message alone.
                AddError(sheetRow, u"数据库写入失败：%1"_s.arg(row.message), icon);
                break;
        }
        StepProgress();
    }, hand);
    if (wrote) SetChanged();
    // Undo history is dropped and the timetable flagged only when Touched() says the tallies moved
    // lessons. The view is redrawn in every case.
    if (lessons.Touched()) {
        m_host.ForgetUndoHistory();
        m_host.TimetableChanged();
    }
    m_host.RefreshView();
    msg.Information(this, lessons.Touched() ? kImportDone + u"\n"_s + LessonsOutcomeText(lessons) : kImportDone);
}

}  // namespace kelvora::plan
