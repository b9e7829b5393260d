/*
 * Turns change slips into plain rows and paints them on a paged device. SlipTableOf fills a
 * SlipTable from the absence service; Paginate splits each slip's rows into pages that fit the
 * printable area; PaintSlipPage draws one page; PaintSlips runs the painter over every page.
 * WriteSlipsPdf paints into an in-memory PDF and saves it only when painting succeeded. Measuring
 * and painting both work in 1/96-inch pixels with the same Metrics and ColumnWidths, and the
 * painter is scaled to the device's DPI for each page, so the page splits match what is drawn.
 */
#include "services/print/change_slip_pages.h"

#include <QBuffer>
#include <QDate>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>

#include "services/absence/absence_service.h"
#include "services/print/print_fonts.h"
#include "services/print/timetable_pages.h"
#include "store/file_identity.h"

using namespace Qt::StringLiterals;

namespace kelvora::print {

namespace {

// Relative widths of the nine columns.
constexpr double kColumnWeights[] = {11, 5, 7, 12, 9, 10, 6, 10, 16};
// Padding on each side of a cell: subtracted twice from the width when measuring, inset on all
// four sides when painting.
constexpr double kCellPad = 4;
// Floor for every row's height; the single cell of an empty slip is 1.5 times this.
constexpr double kMinRowHeight = 26;

// An invalid date gives an empty string, so a missing date leaves a blank cell.
QString DateText(const QDate& d) { return d.isValid() ? d.toString(u"yyyy-MM-dd"_s) : QString(); }

// A page of a slip: the rows it holds.
struct SlipPage {
    // Points into the slips vector handed to Paginate, so a page is usable only while that vector
    // lives.
    const SlipTable* table = nullptr;
    std::size_t first = 0, last = 0;  // rows [first, last)
    // 1-based; set once the whole slip is split. When parts is above 1 the title gains
    // "（part/parts）".
    int part = 1, parts = 1;
};

// Columns past the nine weights get weight 10, and all widths are scaled to sum to `width`: the
// nine weights total 86, so on a width of 688 the first column gets 688 * 11 / 86 = 88.
std::vector<double> ColumnWidths(const SlipTable& t, double width) {
    std::vector<double> w;
    double total = 0;
    for (int i = 0; i < t.heads.size(); ++i)
        total += i < static_cast<int>(std::size(kColumnWeights)) ? kColumnWeights[i] : 10;
    for (int i = 0; i < t.heads.size(); ++i)
        w.push_back(width * (i < static_cast<int>(std::size(kColumnWeights)) ? kColumnWeights[i] : 10) /
                    total);
    return w;
}

// Each cell is measured with its column width less padding and a huge height, so only the width
// limits the wrapping; the row takes the tallest cell plus padding, never less than kMinRowHeight.
// Cells without a matching width are ignored.
double RowHeight(const QFontMetricsF& fm, const QStringList& cells, const std::vector<double>& widths) {
    double h = kMinRowHeight;
    for (int i = 0; i < cells.size() && i < static_cast<int>(widths.size()); ++i) {
        const QRectF need =
            fm.boundingRect(QRectF(0, 0, widths[static_cast<std::size_t>(i)] - 2 * kCellPad, 1e6),
                            Qt::TextWordWrap | Qt::AlignCenter, cells[i]);
        h = std::max(h, need.height() + 2 * kCellPad);
    }
    return h;
}

struct Metrics {
    QFont title, text, small;
    double titleH = 0, subH = 0, footH = 0;
};

// Fixed point sizes converted to pixels. The title and subtitle bands are twice their font size;
// the footer band is five times the text size, holding the sign line, its gap and the footer line.
Metrics MetricsOf(const PrintSettings& settings) {
    Metrics m;
    m.title = PrintFont(settings.titleFont, PointsToPixels(18));
    m.text = PrintFont(settings.tableFont, PointsToPixels(10.5));
    m.small = PrintFont(settings.tableFont, PointsToPixels(9));
    m.titleH = PointsToPixels(18) * 2;
    m.subH = PointsToPixels(10.5) * 2;
    m.footH = PointsToPixels(10.5) * 5;
    return m;
}

// Splits each slip into pages of the printable area (in 1/96-inch pixels).
std::vector<SlipPage> Paginate(const std::vector<SlipTable>& slips, const Metrics& m, QSizeF area) {
    std::vector<SlipPage> pages;
    const QFontMetricsF fm(m.text);
    for (const SlipTable& t : slips) {
        const std::vector<double> widths = ColumnWidths(t, area.width());
        const double headH = RowHeight(fm, t.heads, widths);
        // Height left for data rows once the title, subtitle, header row and footer band are
        // taken.
        const double room = area.height() - m.titleH - m.subH - headH - m.footH;
        std::vector<SlipPage> own;
        SlipPage page{&t, 0, 0};
        double used = 0;
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            const double h = RowHeight(fm, t.rows[r], widths);
            // A page is closed only when it already holds a row, so a row taller than the room
            // still goes onto a page of its own instead of leaving an empty page.
            if (used + h > room && page.last > page.first) {
                own.push_back(page);
                page = {&t, r, r};
                used = 0;
            }
            page.last = r + 1;
            used += h;
        }
        // The last page is always pushed, so a slip with no rows still gets one page, which shows
        // its empty text.
        own.push_back(page);
        for (std::size_t i = 0; i < own.size(); ++i) {
            // Parts are numbered within each slip, so every slip starts at 1.
            own[i].part = static_cast<int>(i) + 1;
            own[i].parts = static_cast<int>(own.size());
            pages.push_back(own[i]);
        }
    }
    return pages;
}

// Cells past the end of `cells` are still drawn as empty boxes; only header rows are shaded grey.
void PaintRow(QPainter& p, const QStringList& cells, const std::vector<double>& widths, double y, double h,
              bool head) {
    double x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const QRectF cell(x, y, widths[i], h);
        if (head) p.fillRect(cell, QColor(235, 235, 235));
        p.drawRect(cell);
        if (static_cast<int>(i) < cells.size())
            p.drawText(cell.adjusted(kCellPad, kCellPad, -kCellPad, -kCellPad),
                       Qt::AlignCenter | Qt::TextWordWrap, cells[static_cast<int>(i)]);
        x += widths[i];
    }
}

void PaintSlipPage(QPainter& p, const SlipPage& page, const Metrics& m, QSizeF area) {
    const SlipTable& t = *page.table;
    const QFontMetricsF fm(m.text);
    double y = 0;
    p.setFont(m.title);
    QString title = t.title;
    // Continued pages carry their part number so the pages of one slip can be told apart.
    if (page.parts > 1) title += u"（%1/%2）"_s.arg(page.part).arg(page.parts);
    p.drawText(QRectF(0, y, area.width(), m.titleH), Qt::AlignCenter, title);
    y += m.titleH;
    p.setFont(m.text);
    p.drawText(QRectF(0, y, area.width(), m.subH), Qt::AlignLeft | Qt::AlignVCenter, t.subtitle);
    y += m.subH;
    const std::vector<double> widths = ColumnWidths(t, area.width());
    QPen thin(Qt::black);
    thin.setWidthF(1);
    p.setPen(thin);
    // Recomputed with the same metrics and widths as in Paginate, so the header height matches the
    // room the page was given.
    const double headH = RowHeight(fm, t.heads, widths);
    PaintRow(p, t.heads, widths, y, headH, true);
    y += headH;
    // An empty slip gets one full-width cell with its empty text under the header.
    if (t.rows.empty()) {
        const QRectF cell(0, y, area.width(), kMinRowHeight * 1.5);
        p.drawRect(cell);
        p.drawText(cell, Qt::AlignCenter, t.empty);
        y += cell.height();
    }
    for (std::size_t r = page.first; r < page.last; ++r) {
        const double h = RowHeight(fm, t.rows[r], widths);
        PaintRow(p, t.rows[r], widths, y, h, false);
        y += h;
    }
    // The sign line goes only on the last page of a slip.
    if (page.part == page.parts) {
        y += m.subH * 0.8;
        p.drawText(QRectF(0, y, area.width(), m.subH), Qt::AlignRight | Qt::AlignVCenter,
                   u"签收：________________    日期：____年__月__日"_s);
    }
    p.setFont(m.small);
    // Footer pinned to the bottom of the area, with today's date rather than the slip's dates.
    p.drawText(QRectF(0, area.height() - m.subH, area.width(), m.subH), Qt::AlignCenter,
               FooterText(QDate::currentDate().toString(u"yyyy-MM-dd"_s)));
}

}  // namespace

// Early periods come first, then the main periods numbered on from 1 across morning and afternoon,
// then the evening ones. With early 1, morning 4 and afternoon 3: period 1 is 早自习1, period 3 is
// 第2节, period 9 is 晚自习1. Zero or less falls through to the bare number.
QString PeriodLabel(const ProjectFormat& format, int period) {
    const int z = format.early, s = format.morning, x = format.afternoon;
    if (period >= 1 && period <= z) return u"早自习%1"_s.arg(period);
    if (period > z && period <= z + s + x) return u"第%1节"_s.arg(period - z);
    if (period > z + s + x) return u"晚自习%1"_s.arg(period - z - s - x);
    return QString::number(period);
}

SlipTable SlipTableOf(const absence::AbsenceService& service, const absence::ChangeSlip& slip,
                      const QString& projectName) {
    using absence::ChangeKind;
    const WorkingSet& ws = service.Ws();
    SlipTable t;
    t.title = slip.title;
    t.subtitle = u"%1    %2 至 %3"_s.arg(projectName, DateText(slip.from), DateText(slip.to));
    t.heads = {u"日期"_s,       u"星期"_s, u"节次"_s,          u"班级"_s,  u"课程"_s,
               u"原任课教师"_s, u"安排"_s, u"代课/看班教师"_s, u"调换到"_s};
    t.empty = u"这段时间没有代课或调课。"_s;
    for (const absence::SlipLine& l : slip.lines) {
        QString other;
        // Only a swap with a valid other date fills the last column, with that date, its weekday
        // and its period.
        if (l.kind == ChangeKind::Swap && l.otherDate.isValid())
            other =
                u"%1 %2 %3"_s.arg(DateText(l.otherDate), absence::AbsenceService::WeekdayName(l.otherDate),
                                  PeriodLabel(ws.format, l.otherPeriod));
        // A substitute is named only for cover and self-study, and only for a teacher number above
        // 0.
        const bool someone = l.kind == ChangeKind::Cover || l.kind == ChangeKind::SelfStudy;
        t.rows.push_back(
            {DateText(l.date), absence::AbsenceService::WeekdayName(l.date), PeriodLabel(ws.format, l.period),
             service.ClassName(l.klass), service.SubjectName(l.subject), service.TeacherName(l.teacher),
             absence::ChangeKindName(l.kind),
             someone && l.substitute > 0 ? service.TeacherName(l.substitute) : QString(), other});
    }
    return t;
}

QString PaintSlips(QPagedPaintDevice& device, const std::vector<SlipTable>& slips,
                   const PrintSettings& settings, int* pageCount) {
    const Metrics m = MetricsOf(settings);
    const QPageLayout layout = device.pageLayout();
    // The paint rect leaves out the margins; 96 keeps the area in the same pixels the layout uses.
    const QSizeF area = layout.paintRectPixels(96).size();
    const std::vector<SlipPage> pages = Paginate(slips, m, area);
    QPainter painter;
    if (!painter.begin(&device)) return u"无法开始打印。"_s;
    // Maps layout pixels to device pixels, e.g. 600 / 96 = 6.25 on the PDF writer.
    const double scale = device.logicalDpiX() / 96.0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A failed new page ends the painter and returns the error; `pageCount` is then left
        // unchanged.
        if (i > 0 && !device.newPage()) {
            painter.end();
            return u"无法开始新的一页。"_s;
        }
        painter.save();
        painter.scale(scale, scale);
        PaintSlipPage(painter, pages[i], m, area);
        painter.restore();
    }
    painter.end();
    // Set only when every page was painted.
    if (pageCount) *pageCount = static_cast<int>(pages.size());
    return {};
}

QString WriteSlipsPdf(const QString& path, const std::vector<SlipTable>& slips,
                      const PrintSettings& settings) {
    // The path is checked before any rendering, so a bad path costs no painting.
    if (QString e = store::OutputPathProblem(path); !e.isEmpty()) return e;
    QByteArray pdf;
    {
        // The block ends the buffer and writer before the bytes are post-processed; an error from
        // painting returns before any file is touched.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        writer.setResolution(600);
        writer.setTitle(slips.empty() ? u"调课通知"_s : slips.front().title);
        writer.setCreator(QString::fromUtf16(kProgramTitle));
        if (QString e = PaintSlips(writer, slips, settings); !e.isEmpty()) return e;
    }
    UnifyRadicals(pdf);
    // QSaveFile replaces `path` only on commit, so a failed write leaves any earlier file in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return u"无法写入文件“%1”：%2"_s.arg(path, file.errorString());
    return {};
}

}  // namespace kelvora::print
