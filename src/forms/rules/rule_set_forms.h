#pragma once
// The rule lists: consecutive lessons (`TLTKeSetForm`, "连堂课设置"), venue lessons (`TCDKeSetForm`,
// "场地课设置") and combined classes (`THBKeSetForm`, "合班课设置").
//
// The two class rule lists show the rules of the current class of `ClassMC` (the chosen grade's
// classes, several may be selected); adding, editing and deleting act on every selected class.
// The combined-class list shows the rows of the group chosen in `GroupMC`. All work goes through
// RuleService; refusals are shown one message each.

#include <QSqlDatabase>

#include "forms/common/list_dialog.h"
#include "forms/common/dialog_host.h"
#include "services/rules/rule_service.h"

class QComboBox;
class QListWidget;

namespace kelvora::rules {

class TEditLTSubjectForm;
class TEditCDSubjectForm;
class TEditHBSubjectForm;

// Opens an edit dialog modally; tests replace it to drive the dialog instead of blocking.
using EditRunner = std::function<void(QDialog& dialog)>;
void SetEditRunner(EditRunner runner);  // empty: QDialog::exec

class TClassRuleSetForm : public forms::TListDialog {
    Q_OBJECT

public:
    QComboBox* GradeMC() const { return m_grades; }
    QListWidget* ClassMC() const { return m_classes; }

    void FormShow();
    void GradeMCClick();
    void ClassMCClick();
    void AppendBtnClick();
    void EditBtnClick();
    void DelBtnClick();

    // Selected classes in list order, and the current class (0 when the list is empty).
    std::vector<int> SelectedClasses() const;
    int CurrentClass() const;

protected:
    enum class Kind { Consecutive, Venue };
    TClassRuleSetForm(Kind kind, const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent);

private:
    void FillClasses();
    void FillList(int selectIndex = -1);
    // The subject of the selected list row, 0 when none.
    int SelectedSubject() const;
    // Shows the change's messages; true when the edit dialog may go on (input accepted).
    bool Report(const RuleChange& change);

    Kind m_kind;
    WorkingSet& m_ws;
    RuleService m_service;
    forms::DialogHost& m_host;
    QComboBox* m_grades;
    QListWidget* m_classes;
    std::vector<int> m_subjects;  // subject of each list row
};

class TLTKeSetForm : public TClassRuleSetForm {
    Q_OBJECT
public:
    TLTKeSetForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent = nullptr)
        : TClassRuleSetForm(Kind::Consecutive, db, ws, host, parent) {}
};

class TCDKeSetForm : public TClassRuleSetForm {
    Q_OBJECT
public:
    TCDKeSetForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent = nullptr)
        : TClassRuleSetForm(Kind::Venue, db, ws, host, parent) {}
};

class THBKeSetForm : public forms::TListDialog {
    Q_OBJECT

public:
    THBKeSetForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent = nullptr);

    QListWidget* GroupMC() const { return m_groups; }
    QString CurrentGroup() const;

    void FormShow();
    void GroupMCClick();
    void AppendBtnClick();
    void EditBtnClick();
    void DelBtnClick();

private:
    void FillList(int selectIndex = -1);

    WorkingSet& m_ws;
    RuleService m_service;
    forms::DialogHost& m_host;
    QListWidget* m_groups;
    std::vector<int> m_rows;  // index into ws.combined of each list row
};

}  // namespace kelvora::rules
