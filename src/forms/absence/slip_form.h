#pragma once
// TChangeSlipForm "代课单/调课通知": the dated changes of one teacher (代课单: lessons he covers and
// his own lessons covered, swapped, cancelled) or one class (调课通知) over a range of dates,
// shown as the printed table, printed through the print preview or written to a PDF file.

#include <QDialog>
#include <functional>

#include "services/absence/absence_types.h"
#include "services/print/change_slip_pages.h"

class QComboBox;
class QDateEdit;
class QRadioButton;
class QTableWidget;

namespace kelvora::absence {
class AbsenceService;
}

namespace kelvora::absenceui {

class TChangeSlipForm : public QDialog {
    Q_OBJECT

public:
    TChangeSlipForm(const absence::AbsenceService& service, const QString& projectName,
                    QWidget* parent = nullptr);

    // Starts on a teacher's slip (teacher > 0) or else a class's, over from..to.
    void Choose(int teacher, int klass, const QDate& from, const QDate& to);
    // The slip the controls describe.
    print::SlipTable Slip() const;

    // "导出PDF": asks for a path (tests replace the chooser) and writes the slip.
    using PathChooser = std::function<QString(QWidget*, const QString& proposed)>;
    void SetPdfPathChooser(PathChooser chooser) { m_choosePdf = std::move(chooser); }
    void PdfBtnClick();
    void PrintBtnClick();

    QTableWidget* SlipGrid() const { return m_grid; }
    QRadioButton* TeacherRadio() const { return m_teacherRadio; }
    QRadioButton* ClassRadio() const { return m_classRadio; }
    QComboBox* NameCombo() const { return m_name; }

private:
    void FillNames();
    void Refresh();

    const absence::AbsenceService& m_service;
    QString m_project;
    PathChooser m_choosePdf;
    QRadioButton* m_teacherRadio = nullptr;
    QRadioButton* m_classRadio = nullptr;
    QComboBox* m_name = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QTableWidget* m_grid = nullptr;
};

}  // namespace kelvora::absenceui
