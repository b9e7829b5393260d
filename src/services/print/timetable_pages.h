#pragma once
// Printed timetable pages, laid out from the WorkingSet and the print settings without painting:
// a week grid (one class, teacher or venue per page) or an overview (one row per class, teacher
// or venue, every period of the week across). Coordinates are pixels of 1/96 inch from the top
// left of the printable area (the paper less its 10 mm margins), before the page's scale.
//
// Week grid (table column width w, row height h of the settings, D days, P periods): columns
// segment label w, period number 3/8 w (rounded), time 3/2 w, one day w each, so the table is
// (D + 3) w - w/8 wide and (P + 1) h high. Within a segment the row separators start after the
// label column; at segment boundaries they cross the whole table. Overview: a name column 2 w
// wide and D x P period columns w wide; two header rows (day names, period numbers), one row
// per class, teacher or venue.
//
// Pages larger than the printable area:
//  - a week grid is scaled down as a whole, so that each timetable stays on one sheet; with
//    "fill page", or two or four grids to a sheet, its cells are stretched or narrowed to fill
//    the area it is given instead;
//  - an overview without a fit is split into parts at day boundaries (the name column repeated)
//    and at row boundaries (the two header rows repeated); only when a single day does not fit
//    across the page is the part scaled down as well;
//  - an overview fitted to the page width gets cells as narrow as the width needs (rows carried
//    on to further sheets under repeated header rows); fitted to the page, its cells share the
//    whole printable area. Fitted tables are never scaled: their text is sized for the cells by
//    the painter, so the title and footer keep their size.

#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

#include "engine/model/working_set.h"
#include "services/print/print_job.h"
#include "services/print/print_settings.h"
#include "services/views/cell_text.h"

class QPageLayout;

namespace kelvora::print {

// The program's name in the footer line of every page.
inline constexpr char16_t kProgramTitle[] = u"Kelvora智能排课系统";
// Height of the empty page header band.
inline constexpr double kHeaderBand = 40;

struct PageOptions {
    workspace::CellTextOptions cells;  // which names a cell shows
    bool cellsByKind = false;          // each page shows PrintCellDefaults of its kind instead of `cells`
    QString date;                      // today's date in the short form, for the footer
};

// A text box of the table.
struct TableText {
    QRectF rect;
    QString text;         // every line, lessons one after another
    bool header = false;  // a heading cell (day names, period labels, names of an overview)
    std::vector<QStringList> lessons;  // body cells: the lines of each lesson, stacked in this order
    QString where;                     // body cells: the row, day and period, for a footnote
    int keyLine = 0;  // body cells: the line of each lesson that a cut keeps first (the subject)
};

struct PageTable {
    QRectF frame;                // outer frame (drawn with a 2-pixel pen)
    std::vector<QLineF> lines;   // inner lines (1 pixel)
    std::vector<TableText> texts;
};

struct TimetablePage {
    PrintPage source;  // the timetable the page shows
    QPointF origin;    // top-left corner of the page's area on its sheet
    QSizeF area;       // the page's area (printable-area pixels)
    bool newSheet = true;  // false: shares the sheet of the page before it
    int part = 1;      // part of a split overview, 1..parts
    int parts = 1;
    double scale = 1;  // page pixels -> printable-area pixels
    double textGrowth = 1;  // a grid stretched to fill its sheet: the table text grows with its cells
    QRectF titleRect;
    QString title;  // the project's name
    QRectF leftHeadingRect, rightHeadingRect;
    QString leftHeading, rightHeading;  // week grids only
    QRectF subHeadingRect;
    QString subHeading;  // teacher week grids: the classes taught and the weekly lesson count
    PageTable table;
    QRectF footerRect;
    QString footer;
};

// The page layout of a print run: overviews on the overview paper (turned to whichever
// orientation gives a fitted overview larger cells when the orientation is automatic), week
// grids on the paper of the settings.
QPageLayout RunPageLayout(const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                          const PrintSettings& settings);

// The fit the settings give an overview of this kind.
OverviewFit FitOf(const PrintSettings& settings, workspace::ViewKind kind);

// The teacher page's third heading line: "任教班级：" + classes + "    周课时：" + count.
QString TeacherLoadLine(const WorkingSet& ws, int teacherRow);

// The printable area of a page layout in pixels of 1/96 inch.
QSizeF PrintableAreaPx(const QPageLayout& layout);

// The footer line: "《" + program title + "》制作 " + date.
QString FooterText(const QString& date);

// The label of a period in an overview's header row: the segment's first character and the
// period's number, "早1", "上1" .. "上4", "下5" .. "下8", "晚1", so that the periods of one day
// can be told apart without the week grid's segment column.
QString OverviewPeriodLabel(const ProjectFormat& format, int period);

// The two heading fields of a week grid (left and right).
std::pair<QString, QString> HeadingFields(const WorkingSet& ws, const PrintPage& page);

// Lays out every page of `timetables` for a printable area of `area` pixels, in print order.
std::vector<TimetablePage> BuildPages(const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                                      const PrintSettings& settings, const PageOptions& options, QSizeF area);

// One page of one timetable (split overviews give several); used by BuildPages.
std::vector<TimetablePage> BuildTimetablePages(const WorkingSet& ws, const PrintPage& timetable,
                                               const PrintSettings& settings, const PageOptions& options,
                                               QSizeF area);

}  // namespace kelvora::print
