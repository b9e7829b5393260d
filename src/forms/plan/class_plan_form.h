#pragma once
// "教学计划": the teaching plan of the open project from two sides. The tab "以班级为中心" lists
// the rows of the class chosen by grade and class, "以教师为中心" the rows of the chosen teacher.
// Each tab adds, edits and deletes through its own edit dialog and PlanService; "导入(&I)" and
// "导出(&O)" exchange the whole plan with a spreadsheet. After every change the main window's
// current view is redrawn through the DialogHost.

#include <QDialog>
#include <QSqlDatabase>
#include <optional>

#include "engine/model/working_set.h"
#include "forms/common/dialog_host.h"
#include "services/plan/plan_service.h"

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace kelvora::plan {

class TClassPlanForm : public QDialog {
    Q_OBJECT

public:
    // `db` and `ws` are the open project's; they and `host` must outlive the dialog.
    TClassPlanForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent = nullptr);

    void FormShow();
    void TabSheet1Show();
    void TabSheet2Show();
    void GradeMCClick();
    void ClassMCClick();
    void TeacherXMClick();
    void AppendClassPlanBtnClick();
    void EditClassPlanBtnClick();
    void DelClassPlanBtnClick();
    void AppendTeacherPlantBtnClick();
    void EditTeacherPlantBtnClick();
    void DelTeacherPlantBtnClick();
    void HelpBtnClick();
    void ImportBtnClick();
    void ExportBtnClick();

    QTabWidget* Tabs() const { return m_tabs; }
    QComboBox* GradeMC() const { return m_grade; }
    QListWidget* ClassMC() const { return m_classes; }
    QListWidget* TeacherXM() const { return m_teachers; }
    QTableWidget* ClassPlanListView() const { return m_classPlans; }
    QTableWidget* TeacherPlanListView() const { return m_teacherPlans; }
    QLabel* ZKSCLabel() const { return m_classTotal; }
    QLabel* ZKSTLabel() const { return m_teacherTotal; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildClassTab();
    QWidget* BuildTeacherTab();
    int SelectedClass() const;    // class row, 0 when none
    int SelectedTeacher() const;  // teacher row, 0 when none
    // Plan row of the selected item of a list; 0 when nothing is selected.
    int SelectedPlanRow(const QTableWidget* list) const;
    // Re-lists the chosen class's / teacher's rows and sets the labels; selects `planRow` if listed.
    void ListClassPlans(int planRow = 0);
    void ListTeacherPlans(int planRow = 0);
    // Shows a refusal or failure; true when the change was done.
    bool Report(const PlanChange& change);
    void AfterChange(const PlanChange& change);
    // Asks what becomes of the hand-placed lessons an edit touches; nullopt when the user cancels.
    std::optional<HandLessons> AskAboutHandLessons(QWidget* parent, PlanSide side, int row,
                                                   const PlanInput& in) const;
    void Delete(QTableWidget* list, bool teacherSide);

    WorkingSet& m_ws;
    PlanService m_service;
    forms::DialogHost& m_host;
    QTabWidget* m_tabs;
    QComboBox* m_grade;
    QListWidget* m_classes;
    QTableWidget* m_classPlans;
    QLabel* m_className;
    QLabel* m_classTotal;
    QProgressBar* m_classProgress;
    QListWidget* m_teachers;
    QTableWidget* m_teacherPlans;
    QLabel* m_teacherName;
    QLabel* m_teacherTotal;
    QProgressBar* m_teacherProgress;
};

}  // namespace kelvora::plan
