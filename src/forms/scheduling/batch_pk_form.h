#pragma once
// TBatchPKForm "批量排课": one subject at one day and period for every class of a grade. Stays on
// top and open after each run; every run that places something pushes one undo record.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::autopk {

class TBatchPKForm : public QDialog {
    Q_OBJECT

public:
    explicit TBatchPKForm(app::TMainForm& form, QWidget* parent = nullptr);

    // Fills the grade, week and range lists, empties the subject and period lists (run when shown).
    void FormShow();
    // The subjects every class of the chosen grade has in its plan.
    void GradeMCClick();
    // Periods 1..Z, 1..S+X or 1..W of the chosen range.
    void RangeClick();
    void OKBtnClick();

    QComboBox* GradeBox() const { return m_grade; }
    QComboBox* SubjectBox() const { return m_subject; }
    QComboBox* WeekBox() const { return m_week; }
    QComboBox* RangeBox() const { return m_range; }
    QComboBox* PeriodBox() const { return m_js; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    app::TMainForm& m_form;
    QComboBox* m_grade = nullptr;
    QComboBox* m_subject = nullptr;
    QComboBox* m_week = nullptr;
    QComboBox* m_range = nullptr;
    QComboBox* m_js = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace kelvora::autopk
