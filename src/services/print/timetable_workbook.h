#pragma once
// Timetables written to an .xlsx workbook that a school can edit further before printing.
//
// Layout: one worksheet per timetable, named after it (a class, teacher or venue name; an
// overview "班级总课表", "教师总课表", "场地总课表" or "<grade>总课表").
//  - Week grid: row 1 the project's name (merged across the table), row 2 the two heading fields
//    (left and right half), row 3 the header ("节次" over the segment and number columns, "时间",
//    the day names), then one row per period with the segment labels merged down their periods,
//    the period numbers and times, and the cell texts (one line per name, week markers kept);
//    the footer line below the table.
//  - Overview: row 1 the project's name, row 2 what the overview shows, rows 3-4 the header (the
//    name header merged down both rows, each day merged across its periods, the period numbers),
//    then one row per class, teacher or venue.
// Each sheet prints like the printout: the paper and orientation of the print settings (the
// overview paper for overviews), fitted to one page wide (a week grid, or an overview fitted to
// the page, onto one page), the title and header rows repeated on every printed page, the cells
// in the table font and the title in the title font.
// Column widths and row heights follow the longest line and the number of lines of each column
// and row, so every text shows without resizing.

#include <QString>
#include <functional>
#include <vector>

#include "engine/model/working_set.h"
#include "services/print/print_job.h"
#include "services/print/timetable_pages.h"

namespace kelvora::basedata {
class SpreadsheetWriter;
}

namespace kelvora::print {

// Adds one worksheet for `timetable` to `writer`; returns the sheet's name.
QString AddTimetableSheet(basedata::SpreadsheetWriter& writer, const WorkingSet& ws,
                          const PrintPage& timetable, const PageOptions& options,
                          const PrintSettings& settings = {});

// Excel's paper code of a paper name (0 for "自定义" and unknown names).
int ExcelPaperCode(const QString& paperName);

// Writes `timetables` to the workbook at `path` (an existing file is replaced only when the whole
// workbook was written). `progress` is called after each sheet with (done, total). Returns the
// error text, empty on success.
QString ExportWorkbook(const QString& path, const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                       const PageOptions& options, const std::function<void(int, int)>& progress = {},
                       const PrintSettings* settings = nullptr);

// Width of a text in the spreadsheet's character units (a Chinese character counts about two).
double TextWidthUnits(const QString& line);

}  // namespace kelvora::print
