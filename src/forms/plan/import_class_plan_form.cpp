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
    if (!OpenSheet(sheet)) return;
    const int count = sheet.DataRowCount();
    StartRows(count);
    if (count == 0) {
        msg.Warning(this, kNoPlanRecords);
        return;
    }
    const QString classBranch = QString::fromUtf16(app::kClassBranchText);
    const QString teacherBranch = QString::fromUtf16(app::kTeacherBranchText);
    const QIcon icon = app::KbIcon(9);
    bool wrote = false;
    m_service.ImportSheet(sheet, [&](int sheetRow, const PlanImportRow& row) {
        if (!row.newGrade.isEmpty()) m_host.AddTreeNode(1, row.newGrade, classBranch);
        if (!row.newClass.isEmpty()) m_host.AddTreeNode(2, row.newClass, row.newClassGrade, classBranch);
        if (!row.newTeacher.isEmpty()) m_host.AddTreeNode(1, row.newTeacher, teacherBranch);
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
                AddError(sheetRow, u"数据库写入失败：%1"_s.arg(row.message), icon);
                break;
        }
        StepProgress();
    });
    if (wrote) SetChanged();
    m_host.RefreshView();
    msg.Information(this, kImportDone);
}

}  // namespace kelvora::plan
