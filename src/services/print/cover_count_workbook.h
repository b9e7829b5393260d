#pragma once
// 代课统计: the lessons each teacher covered in a month, as a table and as an .xlsx workbook.

#include <QString>
#include <vector>

#include "services/absence/absence_types.h"

namespace kelvora::absence {
class AbsenceService;
}

namespace kelvora::print {

struct CoverCountRow {
    QString teacher;
    int lessons = 0;
    QString details;  // "9月3日第2节 初一(1)班 数学；…" in date order
};

struct CoverCountTable {
    QString title;                    // "<project> 2026年9月 代课统计"
    std::vector<CoverCountRow> rows;  // most lessons first, as the service orders them
    int total = 0;
};

// The month's table: the service's counts with the covered lessons of each teacher listed.
CoverCountTable CoverCountsOf(const absence::AbsenceService& service, const QString& projectName, int year,
                              int month);

// Writes the table to `path` (columns 序号, 教师, 代课节数, 明细; a total row), replacing the file
// only when the whole workbook was written. Returns the error text, empty on success.
QString ExportCoverCounts(const QString& path, const CoverCountTable& table);

}  // namespace kelvora::print
