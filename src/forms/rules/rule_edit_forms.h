#pragma once
// The edit dialogs of the rule lists: consecutive lessons (`TEditLTSubjectForm`), venue lessons
// (`TEditCDSubjectForm`) and combined classes (`TEditHBSubjectForm`). Each serves adding and
// editing (the caption tells which), reads its controls into the service's input and leaves the
// work to the list dialog's submit function (forms::TEditDialog).

#include <QComboBox>
#include <QSpinBox>

#include "forms/common/edit_dialog.h"
#include "services/rules/rule_service.h"

namespace kelvora::rules {

// A drop-down list of WorkingSet rows (row number in the item data); no row chosen at start.
class RowCombo : public QComboBox {
    Q_OBJECT
public:
    explicit RowCombo(const QString& objectName, QWidget* parent = nullptr);
    void SetRows(const std::vector<int>& rows, const std::function<QString(int)>& name);
    int Row() const;  // 0 when none is chosen
    void SetRow(int row);
};

class TEditLTSubjectForm : public forms::TEditDialog {
    Q_OBJECT
public:
    // `subjects`: the subject rows the grade's plan has.
    TEditLTSubjectForm(const WorkingSet& ws, const std::vector<int>& subjects, QWidget* parent = nullptr);
    ConsecutiveInput Values() const;
    void SetValues(const ConsecutiveRule& rule);

    RowCombo* SubjectMC;
    QSpinBox* LTJS;
    QSpinBox* LTCS;
    QComboBox* APSD;

protected:
    void ClearForNext() override;
};

class TEditCDSubjectForm : public forms::TEditDialog {
    Q_OBJECT
public:
    TEditCDSubjectForm(const WorkingSet& ws, const std::vector<int>& subjects, QWidget* parent = nullptr);
    VenueInput Values() const;
    void SetValues(const VenueRule& rule);

    RowCombo* SubjectMC;
    RowCombo* CDMC;
    QComboBox* SYCDFS;

protected:
    void ClearForNext() override;
};

class TEditHBSubjectForm : public forms::TEditDialog {
    Q_OBJECT
public:
    // `groups`: the names offered by the group box; the subjects follow the chosen class's plan
    // and the teachers the chosen subject's plan rows.
    TEditHBSubjectForm(const WorkingSet& ws, const RuleService& service, const QStringList& groups,
                       QWidget* parent = nullptr);
    CombinedInput Values() const;
    void SetValues(const CombinedRow& row);
    // Offers a group name (after a new group was made).
    void AddGroup(const QString& group);

    QComboBox* GroupMC;
    RowCombo* ClassMC;
    RowCombo* SubjectMC;
    RowCombo* TeacherXM;

    void ClassMCClick();
    void SubjectMCClick();

protected:
    void ClearForNext() override;

private:
    const WorkingSet& m_ws;
    const RuleService& m_service;
};

}  // namespace kelvora::rules
