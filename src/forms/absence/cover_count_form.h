#pragma once
// TCoverCountForm "代课统计": the lessons each teacher covered in a month (`MonthEdit`), most
// first, with the lessons listed, and "导出(&X)..." to an .xlsx workbook.

#include <QDialog>

#include "services/print/cover_count_workbook.h"

class QDateEdit;
class QLabel;
class QTableWidget;

namespace kelvora::absence {
class AbsenceService;
}

namespace kelvora::absenceui {

class TCoverCountForm : public QDialog {
    Q_OBJECT

public:
    TCoverCountForm(const absence::AbsenceService& service, const QString& projectName, const QDate& month,
                    QWidget* parent = nullptr);

    void SetMonth(int year, int month);
    const print::CoverCountTable& Table() const { return m_table; }
    QTableWidget* CountGrid() const { return m_grid; }
    // Asks for a file (forms::ChooseSaveFile) and writes the workbook; tells the outcome.
    void ExportBtnClick();

private:
    void Refresh();

    const absence::AbsenceService& m_service;
    QString m_project;
    print::CoverCountTable m_table;
    QDateEdit* m_month = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_total = nullptr;
};

}  // namespace kelvora::absenceui
