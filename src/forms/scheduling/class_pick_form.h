#pragma once
// The window layout shared by automatic scheduling and clearing: candidate and selected class
// lists with their four buttons, the range radio buttons, a progress line and OK / Cancel.

#include <QDialog>
#include <QStringList>

#include "engine/search/auto_schedule.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::autopk {

class TClassPickForm : public QDialog {
    Q_OBJECT

public:
    // `rangeTitle`: "排课范围" or "清除范围"; `stateText`: the progress line at start.
    TClassPickForm(app::TMainForm& form, const QString& caption, const QString& rangeTitle,
                   const QString& stateText, QWidget* parent = nullptr);

    // Centres the window, chooses "全天课程", lists the project's classes grade by grade, empties
    // the selection and resets the progress line (run when shown).
    void FormShow();
    // Appends the selected (or all) candidate classes not selected yet, in candidate order.
    void ListBoxBXDblClick();
    void SelAllBtnClick();
    // Removes the selected (or all) classes from the selected list.
    void ListBoxYXDblClick();
    void DeleAllBtnClick();

    QStringList SelectedNames() const;
    ScheduleRange Range() const;

    QListWidget* CandidateList() const { return m_bx; }
    QListWidget* SelectedList() const { return m_yx; }
    QRadioButton* RangeButton(ScheduleRange range) const;
    QLabel* StateLabel() const { return m_state; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    void showEvent(QShowEvent* event) override;

    app::TMainForm& m_form;
    QString m_stateText;
    QListWidget* m_bx = nullptr;
    QListWidget* m_yx = nullptr;
    QRadioButton* m_qt = nullptr;
    QRadioButton* m_zzx = nullptr;
    QRadioButton* m_sxw = nullptr;
    QRadioButton* m_wzx = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_detail = nullptr;  // a second progress line (the automatic run's figures)
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_stop = nullptr;  // shown by the automatic run only
};

}  // namespace kelvora::autopk
