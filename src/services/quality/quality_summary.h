#pragma once
// The quality of a project's timetable as a report for people: each measure with its count, weight
// and the classes, teachers and plan rows that cost the most, by name. Shared by kelvora-cli, the
// report window and the workbook export.

#include <QString>
#include <QStringList>
#include <vector>

#include "engine/analysis/quality.h"
#include "engine/model/working_set.h"

namespace kelvora::quality {

// One named row and its count ("高一1班", 4).
struct NamedCount {
    QString name;
    int count = 0;
};

struct MeasureSummary {
    QualityMeasure measure{};
    QString name;        // Chinese name of the measure
    bool active = true;  // false when a setting makes it a hard rule
    qint64 count = 0;
    int weight = 0;
    qint64 weighted = 0;
    std::vector<NamedCount> worstClasses;
    std::vector<NamedCount> worstTeachers;
    std::vector<NamedCount> worstPlanRows;  // "班级 科目 教师"
};

struct QualitySummary {
    QString project;
    std::vector<MeasureSummary> measures;  // in the order of QualityMeasure
    qint64 weightedTotal = 0;
};

// Names the worst `limit` rows of each measure of `report` (taken over `ws`).
QualitySummary Summarise(const WorkingSet& ws, const QualityReport& report, int limit = 5);

// "高一1班 4、高一2班 3"; "—" when the list is empty.
QString JoinCounts(const std::vector<NamedCount>& rows);

// The report as text lines for a terminal.
QStringList SummaryLines(const QualitySummary& summary);

// Writes the summary to an .xlsx workbook: a sheet "质量汇总" (measure, count, weight, weighted,
// worst classes, worst teachers, worst plan rows) and one sheet per class and teacher breakdown
// ("班级明细", "教师明细": one row per class or teacher, one column per measure). Returns the error
// text, empty on success (an existing file is replaced only when the whole workbook was written).
QString ExportQualityWorkbook(const QString& path, const WorkingSet& ws, const QualityReport& report,
                              const QualitySummary& summary);

// Subject row numbers for the names in `names` (comma or "，" separated); unknown names go to
// `unknown`.
std::vector<int> SubjectRowsOfNames(const WorkingSet& ws, const QString& names, QStringList& unknown);

}  // namespace kelvora::quality
