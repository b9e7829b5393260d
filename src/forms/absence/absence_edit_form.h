#pragma once
// TAbsenceEditForm "添加缺勤": the teacher (`TeacherXM`, typed or chosen), the first and last day
// (`KSRQ`, `JSRQ`), whole days or chosen periods (`WholeDayRadio` / `PeriodsRadio` with a check
// box per period of the day) and the reason (`QJYY`). "确定" checks the absence with the service
// and stays open with the message when it is refused; the caller stores Result().

#include <QDialog>
#include <vector>

#include "services/absence/absence_types.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace kelvora::absence {
class AbsenceService;
}

namespace kelvora::absenceui {

class TAbsenceEditForm : public QDialog {
    Q_OBJECT

public:
    // `first` is the day the dates start on (today, or the term's first day outside the term).
    TAbsenceEditForm(const absence::AbsenceService& service, const QDate& first, QWidget* parent = nullptr);

    // The values of the controls (teacher 0 when the name is unknown).
    absence::Absence Values() const;
    // Checks the values; shows the refusal and returns false, or accepts the dialog.
    bool OKBtnClick();
    absence::Absence Result() const { return m_result; }

    QComboBox* TeacherXM() const { return m_teacher; }
    QDateEdit* KSRQ() const { return m_from; }
    QDateEdit* JSRQ() const { return m_to; }
    QRadioButton* PeriodsRadio() const { return m_periodsRadio; }
    QCheckBox* PeriodCheck(int period) const { return m_periods.at(static_cast<std::size_t>(period - 1)); }
    QLineEdit* QJYY() const { return m_reason; }

private:
    const absence::AbsenceService& m_service;
    QComboBox* m_teacher = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QRadioButton* m_wholeRadio = nullptr;
    QRadioButton* m_periodsRadio = nullptr;
    std::vector<QCheckBox*> m_periods;  // index period - 1
    QLineEdit* m_reason = nullptr;
    absence::Absence m_result;
};

}  // namespace kelvora::absenceui
