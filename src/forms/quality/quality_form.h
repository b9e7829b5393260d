#pragma once
// TQualityForm ("课表质量"): the soft measures of the timetable in memory (unsaved placements
// included) with the classes and teachers that cost the most, and an export to .xlsx.
// InstallQualityCommands adds "课表质量(&Q)..." to the timetable menu, after "课时统计".

#include <QDialog>

#include "engine/analysis/quality.h"
#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"
#include "services/quality/quality_summary.h"

class QLabel;
class QTableWidget;

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::quality {

class TQualityForm : public QDialog {
    Q_OBJECT
public:
    TQualityForm(const WorkingSet& ws, const ScheduleSettings& settings, QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_table; }
    const QualitySummary& Summary() const { return m_summary; }
    // Asks for a file and writes the workbook; reports the outcome in a message box.
    void ExportBtnClick();

private:
    const WorkingSet& m_ws;
    QualityReport m_report;
    QualitySummary m_summary;
    QTableWidget* m_table = nullptr;
    QLabel* m_total = nullptr;
};

void InstallQualityCommands(app::TMainForm& form);

}  // namespace kelvora::quality
