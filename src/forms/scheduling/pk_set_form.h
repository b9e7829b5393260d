#pragma once
// TPKSetForm "自动排课设置": the six preferences of the automatic run, kept in SYSPKSet.

#include <QDialog>
#include <QSqlDatabase>
#include <array>

#include "engine/model/schedule_settings.h"

class QComboBox;
class QPushButton;

namespace kelvora::autopk {

class TPKSetForm : public QDialog {
    Q_OBJECT

public:
    // `settings` is the main window's copy in memory; it changes only when the dialog is confirmed.
    TPKSetForm(const QSqlDatabase& db, ScheduleSettings& settings, QWidget* parent = nullptr);

    // Reads the existing SYSPKSet rows into memory and shows the values (run when shown).
    void FormShow();
    // Takes the six values and writes them (rows appended when missing), then closes.
    void OKBtnClick();

    // The drop-downs in the order of the stored names: SubjectFB, SubjectJD, TeacherZKS,
    // TeacherRKS, TeacherCG, TeacherCS.
    QComboBox* Box(int index) const { return m_boxes[static_cast<std::size_t>(index)]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSqlDatabase m_db;
    ScheduleSettings& m_settings;
    std::array<QComboBox*, 6> m_boxes{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace kelvora::autopk
