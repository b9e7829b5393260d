#pragma once
// Paints laid-out timetable pages onto any paged device (a PDF writer, a printer, the preview's
// printer) and writes PDF files. Needs a QGuiApplication (fonts); no widgets.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "services/print/print_settings.h"
#include "services/print/timetable_pages.h"

class QPainter;
class QPagedPaintDevice;

namespace kelvora::print {

// Called after each painted page with (pages done, page count); returning false stops painting.
using PageProgress = std::function<bool(int done, int total)>;

// The table text of a page has one size, the largest at which every cell holds its lines (a
// line too long for its cell is wrapped first, and a cell's lessons are stacked, one lesson's
// lines together), never below the table font's size and never below 6 points as printed. A
// cell that cannot hold its text at 6 points shows what fits, ending in "…" and a mark, and the
// whole text is repeated as a footnote below the page's footer line. Before cutting, such a cell
// tries short week markers ("音乐单" for "音乐[单周]"), explained by a note below the page.
inline constexpr double kSmallestTablePoints = 6;

// What painting a page did, so that callers and tests can check that nothing was cut.
struct PaintReport {
    int overflows = 0;       // lines drawn (partly) outside their cell
    int ellipsized = 0;      // cells cut at the smallest size (each with a footnote)
    int compacted = 0;       // cells that needed the short week markers ("音乐单") at the smallest size
    double tablePoints = 0;  // the smallest table text size on the pages, in printed points
    QStringList overflowTexts;
    void Add(const PaintReport& other);
};

// Paints one page with `painter`, whose origin is the top-left corner of the printable area and
// whose device has `dpi` dots per inch.
PaintReport PaintPage(QPainter& painter, const TimetablePage& page, const PrintSettings& settings,
                      double dpi);

// Paints `pages` onto `device` (its page layout already set): a new sheet for each page that
// does not share the sheet before it. Returns the error text, empty on success; `report`, when
// given, takes what was painted.
QString PaintPages(QPagedPaintDevice& device, const std::vector<TimetablePage>& pages,
                   const PrintSettings& settings, const PageProgress& progress = {},
                   PaintReport* report = nullptr);

// Lays out `timetables` for the paper of the run (RunPageLayout) and writes them to a PDF file
// at `path` (fonts embedded). The file is replaced only when the whole document was written.
// Returns the error text, empty on success.
QString WritePdf(const QString& path, const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                 const PrintSettings& settings, const PageOptions& options, const PageProgress& progress = {},
                 PaintReport* report = nullptr);

// A file name for a timetable that every common file system and messenger accepts: characters
// that are not allowed in names (\ / : * ? " < > | and control characters) become "_", blanks
// and dots are trimmed at both ends, device names (CON, NUL, COM1, ...) get "_" prepended, and
// the name is cut to 100 characters; an empty result becomes "课表".
QString SafeFileName(const QString& name);

// The name of a timetable's own file (without suffix): the class, teacher or venue name, or the
// overview's title.
QString TimetableFileName(const WorkingSet& ws, const PrintPage& timetable);

// Writes one PDF per timetable into the folder `dir` (created when missing), each named
// SafeFileName(TimetableFileName(...)) + ".pdf", a repeated name numbered "(2)", "(3)", ...
// Returns the error text, empty on success; `written` takes the paths written.
QString WritePdfPerFile(const QString& dir, const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                        const PrintSettings& settings, const PageOptions& options,
                        const PageProgress& progress = {}, QStringList* written = nullptr);

}  // namespace kelvora::print
