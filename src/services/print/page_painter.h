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
// lines together), never below the table font's size (grown with the cells of a grid stretched
// over its sheet) and never below 6 points as printed; pages that share a sheet take the smallest
// size of them, for the table and for the heading lines. A cell that cannot hold its text at 6
// points shows what fits (its subject lines first), ending in "…" and a mark, and the whole text
// is repeated as a footnote below the page's footer line; footnotes that the page cannot hold
// are printed on a sheet of notes after the sheet. Before cutting, such a cell tries short week
// markers ("音乐单" for "音乐[单周]"), explained by a note below the page.
inline constexpr double kSmallestTablePoints = 6;

// What painting did, so that callers and tests can check that nothing was lost.
struct PaintReport {
    int overflows = 0;       // lines drawn (partly) outside their cell
    int ellipsized = 0;      // cells cut at the smallest size (each with a footnote)
    int compacted = 0;       // cells that needed the short week markers ("音乐单")
    int empty = 0;           // cells too small for one line: nothing but the footnote shows their text
    int headersCut = 0;      // of the cut cells, names, days and periods of the table's headers
    int notesOnPage = 0;     // footnotes printed below their page
    int notesOnNoteSheets = 0;  // footnotes printed on sheets of notes
    int noteSheets = 0;      // sheets of notes added
    int lostNotes = 0;       // footnotes that could not be printed at all
    int sheets = 0;          // sheets printed, sheets of notes included
    double tablePoints = 0;  // the smallest table text size on the pages, in printed points
    QStringList overflowTexts;
    QStringList emptyTexts;  // where the empty cells are
    QStringList splits;      // "全部教师：分为5部分": tables continued on further sheets
    void Add(const PaintReport& other);
    // Every text of the pages can be read on them, in its cell or in a footnote.
    bool Complete() const { return overflows == 0 && empty == 0 && lostNotes == 0; }
};

// What a run printed, for the user: sheets, cut cells and where their footnotes went, tables
// continued on further sheets, and what could not be printed. One line each.
QStringList DescribeReport(const PaintReport& report);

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
                        const PageProgress& progress = {}, QStringList* written = nullptr,
                        PaintReport* report = nullptr);

}  // namespace kelvora::print
