#pragma once
// Paints laid-out timetable pages onto any paged device (a PDF writer, a printer, the preview's
// printer) and writes PDF files. Needs a QGuiApplication (fonts); no widgets.

#include <QString>
#include <functional>
#include <vector>

#include "services/print/print_settings.h"
#include "services/print/timetable_pages.h"

class QPainter;
class QPagedPaintDevice;

namespace kelvora::print {

// Called after each painted page with (pages done, page count); returning false stops painting.
using PageProgress = std::function<bool(int done, int total)>;

// Paints one page with `painter`, whose origin is the top-left corner of the printable area and
// whose device has `dpi` dots per inch.
void PaintPage(QPainter& painter, const TimetablePage& page, const PrintSettings& settings, double dpi);

// Paints `pages` onto `device` (its page layout already set), one sheet per page. Returns the
// error text, empty on success.
QString PaintPages(QPagedPaintDevice& device, const std::vector<TimetablePage>& pages, const PrintSettings& settings,
                   const PageProgress& progress = {});

// Lays out `timetables` for the paper of `settings` and writes them to a PDF file at `path`
// (fonts embedded). The file is replaced only when the whole document was written. Returns the
// error text, empty on success.
QString WritePdf(const QString& path, const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                 const PrintSettings& settings, const PageOptions& options, const PageProgress& progress = {});

}  // namespace kelvora::print
