#pragma once
// "导入教学计划": reads the plan sheet row by row through PlanService. Grades, classes, subjects
// and teachers the sheet names are created on the fly (the tree gains their nodes), an existing
// entry is updated, and each rejected row is one item of "错误记录".

#include "forms/common/dialog_host.h"
#include "forms/common/import_dialog.h"

namespace kelvora::plan {

class PlanService;

class TImportClassPlanForm : public forms::TImportDialog {
    Q_OBJECT

public:
    TImportClassPlanForm(PlanService& service, forms::DialogHost& host, QWidget* parent = nullptr);
    void OkBtnClick() override;

private:
    PlanService& m_service;
    forms::DialogHost& m_host;
};

}  // namespace kelvora::plan
