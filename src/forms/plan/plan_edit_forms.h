#pragma once
// The two edit dialogs of the teaching plan. `TEditClassPlanForm` chooses subject and teacher for
// the class fixed by the plan dialog's first tab; `TEditTeacherPlanForm` chooses class and
// subject for the teacher fixed by the second tab. Captions "增加教学计划" (adding: the dialog
// stays open after each insert) and "编辑教学计划".
//
// The drop-down lists hold row numbers of the WorkingSet; Input() hands them to PlanService.

#include "engine/model/working_set.h"
#include "forms/common/edit_dialog.h"
#include "services/plan/plan_service.h"

class QComboBox;
class QSpinBox;

namespace kelvora::plan {

class TPlanEditForm : public forms::TEditDialog {
    Q_OBJECT

public:
    // What the controls hold. The fixed side (class or teacher) is the one given to the dialog.
    PlanInput Input() const;
    // Fills the controls from a stored row (editing).
    virtual void SetInput(const PlanInput& in);
    // The starting values of an added row: no subject, no teacher, no priority, 0 / 5 / 0 lessons,
    // "每周有效", no synchronised subject.
    void PrepareForAdding();

    QComboBox* SubjectMC() const { return m_subject; }
    QComboBox* SubjectJB() const { return m_level; }
    QComboBox* TBSubject() const { return m_sync; }
    QSpinBox* ZZXKS() const { return m_counts[0]; }
    QSpinBox* SXWKS() const { return m_counts[1]; }
    QSpinBox* WZXKS() const { return m_counts[2]; }
    QComboBox* YXSD() const { return m_validity; }

    // Choosing a subject takes over the subject's priority.
    void SubjectMCClick();

protected:
    TPlanEditForm(const WorkingSet& ws, QWidget* parent);
    // Lays the controls out with `sideField` (teacher or class list) second.
    void BuildWith(const QString& sideLabel, QComboBox* sideField, bool sideFirst);
    void ClearForNext() override { PrepareForAdding(); }
    // TBSubject: an empty entry, then the given subject rows.
    void FillSync(const std::vector<int>& subjects);
    virtual int FixedClass() const = 0;
    virtual int FixedTeacher() const = 0;
    virtual void ClearSide() = 0;

    const WorkingSet& m_ws;
    QComboBox* m_subject;
    QComboBox* m_level;
    QSpinBox* m_counts[3];
    QComboBox* m_validity;
    QComboBox* m_sync;
};

class TEditClassPlanForm : public TPlanEditForm {
    Q_OBJECT
public:
    TEditClassPlanForm(const WorkingSet& ws, int klass, QWidget* parent = nullptr);
    void SetInput(const PlanInput& in) override;
    QComboBox* TeacherXM() const { return m_teacher; }

protected:
    int FixedClass() const override { return m_class; }
    int FixedTeacher() const override;
    void ClearSide() override;

private:
    int m_class;
    QComboBox* m_teacher;
};

class TEditTeacherPlanForm : public TPlanEditForm {
    Q_OBJECT
public:
    TEditTeacherPlanForm(const WorkingSet& ws, int teacher, QWidget* parent = nullptr);
    void SetInput(const PlanInput& in) override;
    QComboBox* ClassMC() const { return m_class; }
    // Choosing a class lists that class's planned subjects as synchronised subjects.
    void ClassMCClick();

protected:
    int FixedClass() const override;
    int FixedTeacher() const override { return m_teacher; }
    void ClearSide() override;

private:
    int m_teacher;
    QComboBox* m_class;
};

}  // namespace kelvora::plan
