#include "services/print/page_painter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <map>
#include <tuple>

#include "services/print/print_fonts.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;

namespace {

constexpr double kCellPadding = 2;
constexpr int kSmallestTextPx = 5;

// Fonts of one family setting by pixel size, with their metrics, made once per document.
class FontCache {
public:
    explicit FontCache(const FontSetting& setting) : m_setting(setting) {}
    const QFont& Font(int px) { return Entry(px).font; }
    const QFontMetricsF& Metrics(int px) { return Entry(px).metrics; }

private:
    struct Item {
        QFont font;
        QFontMetricsF metrics;
    };
    Item& Entry(int px) {
        auto it = m_items.find(px);
        if (it == m_items.end()) {
            QFont font = PrintFont(m_setting, px);
            it = m_items.emplace(px, Item{font, QFontMetricsF(font)}).first;
        }
        return it->second;
    }
    FontSetting m_setting;
    std::map<int, Item> m_items;
};

// The largest pixel size, at most `px`, at which every one of `lines` fits into `rect`; 0 when
// not even the smallest size does.
int FittingSize(FontCache& fonts, const QStringList& lines, const QRectF& rect, int px) {
    const double room = rect.width() - 2 * kCellPadding;
    const double height = rect.height() - kCellPadding;
    while (px >= kSmallestTextPx) {
        const QFontMetricsF& m = fonts.Metrics(px);
        bool fits = m.lineSpacing() * static_cast<double>(lines.size()) <= height;
        for (qsizetype i = 0; fits && i < lines.size(); ++i) fits = m.horizontalAdvance(lines[i]) <= room;
        if (fits) return px;
        px = px > kSmallestTextPx ? std::max(kSmallestTextPx, static_cast<int>(px * 0.9)) : 0;
    }
    return 0;
}

// Lines set side by side, `perRow` to a line.
QStringList Packed(const QStringList& lines, int perRow) {
    QStringList rows;
    for (qsizetype i = 0; i < lines.size(); i += perRow) rows << lines.mid(i, perRow).join(u"  "_s);
    return rows;
}

void DrawText(QPainter& painter, FontCache& fonts, const QRectF& rect, const QString& text, int px, int flags) {
    QStringList lines = text.split(u'\n');
    int size = FittingSize(fonts, lines, rect, px);
    // Many short lines (a venue shared by several classes) go side by side before they shrink further.
    if (lines.size() > 2 && size < px * 0.6) {
        for (int perRow = 2; perRow <= 4 && perRow < lines.size(); ++perRow) {
            const QStringList packed = Packed(lines, perRow);
            const int packedSize = FittingSize(fonts, packed, rect, px);
            if (packedSize > size) {
                size = packedSize;
                lines = packed;
            }
        }
    }
    const QRectF box = rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
    if (size == 0) {
        // Not even the smallest size fits: the text stays inside its cell.
        painter.save();
        painter.setClipRect(rect);
        painter.setFont(fonts.Font(kSmallestTextPx));
        painter.drawText(box, flags, lines.join(u'\n'));
        painter.restore();
        return;
    }
    painter.setFont(fonts.Font(size));
    painter.drawText(box, flags, lines.join(u'\n'));
}

// Qt names each embedded glyph by the lowest code point that maps to it. CJK fonts map the Kangxi
// radicals (U+2F00..U+2FDF) and the CJK radicals supplement (U+2E80..U+2EFF) to the same glyphs as
// the common ideographs, so "一" would be copied or searched as the radical "⼀". The text maps
// (ToUnicode) are plain text; each radical is replaced by the ideograph it stands for, which has
// the same number of hex digits, so no offset of the file changes.
void UnifyRadicals(QByteArray& pdf) {
    auto fix = [&pdf](qsizetype from, qsizetype to, bool arraysOnly) {
        bool inArray = false;
        for (qsizetype i = from; i + 5 < to; ++i) {
            const char c = pdf.at(i);
            if (c == '[') inArray = true;
            if (c == ']') inArray = false;
            if (c != '<' || pdf.at(i + 5) != '>' || (arraysOnly && !inArray)) continue;
            bool ok = false;
            const uint code = QByteArray(pdf.constData() + i + 1, 4).toUInt(&ok, 16);
            if (!ok || code < 0x2E80 || code > 0x2FDF) continue;
            const QString unified = QChar(static_cast<char16_t>(code)).decomposition();
            if (unified.size() != 1) continue;
            const QByteArray hex = QByteArray::number(unified.at(0).unicode(), 16).toUpper().rightJustified(4, '0');
            pdf.replace(i + 1, 4, hex);
        }
    };
    for (const auto& [begin, end, arraysOnly] : {std::tuple{"beginbfrange", "endbfrange", true},
                                                 std::tuple{"beginbfchar", "endbfchar", false}}) {
        for (qsizetype at = pdf.indexOf(begin); at >= 0; at = pdf.indexOf(begin, at + 1)) {
            const qsizetype stop = pdf.indexOf(end, at);
            if (stop < 0) break;
            if (arraysOnly) {
                fix(at, stop, true);
            } else {
                // bfchar lines are "<glyph> <text>": only the second code of each line is text.
                qsizetype line = at;
                while (line < stop) {
                    const qsizetype eol = std::min(pdf.indexOf('\n', line + 1) < 0 ? stop : pdf.indexOf('\n', line + 1), stop);
                    const qsizetype second = pdf.indexOf('<', pdf.indexOf('>', line) + 1);
                    if (second > line && second < eol) fix(second, std::min(eol, second + 7), false);
                    line = eol;
                }
            }
        }
    }
}

}  // namespace

void PaintPage(QPainter& painter, const TimetablePage& page, const PrintSettings& settings, double dpi) {
    FontCache titleFonts(settings.titleFont);
    FontCache tableFonts(settings.tableFont);
    painter.save();
    const double s = dpi / 96.0 * page.scale;
    painter.scale(s, s);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const int titlePx = qRound(PointsToPixels(settings.titleFont.size));
    const int tablePx = qRound(PointsToPixels(settings.tableFont.size));
    painter.setPen(ToQColor(settings.titleFont.color));
    DrawText(painter, titleFonts, page.titleRect, page.title, titlePx, Qt::AlignCenter);

    painter.setPen(ToQColor(settings.tableFont.color));
    if (!page.leftHeading.isEmpty())
        DrawText(painter, tableFonts, page.leftHeadingRect, page.leftHeading, tablePx, Qt::AlignLeft | Qt::AlignVCenter);
    if (!page.rightHeading.isEmpty())
        DrawText(painter, tableFonts, page.rightHeadingRect, page.rightHeading, tablePx,
                 Qt::AlignRight | Qt::AlignVCenter);
    for (const TableText& t : page.table.texts) DrawText(painter, tableFonts, t.rect, t.text, tablePx, Qt::AlignCenter);
    const int footerPx = qRound(PointsToPixels(std::clamp(settings.tableFont.size * 0.75, 7.0, 10.5)));
    DrawText(painter, tableFonts, page.footerRect, page.footer, footerPx, Qt::AlignCenter);

    QPen thin(Qt::black, 1);
    thin.setCapStyle(Qt::SquareCap);
    painter.setPen(thin);
    painter.drawLines(page.table.lines.data(), static_cast<int>(page.table.lines.size()));
    QPen thick(Qt::black, 2);
    thick.setJoinStyle(Qt::MiterJoin);
    painter.setPen(thick);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page.table.frame);
    painter.restore();
}

QString PaintPages(QPagedPaintDevice& device, const std::vector<TimetablePage>& pages, const PrintSettings& settings,
                   const PageProgress& progress) {
    QPainter painter;
    if (!painter.begin(&device)) return u"无法开始打印（输出设备不可用）。"_s;
    const double dpi = device.logicalDpiX();
    const int total = static_cast<int>(pages.size());
    for (int i = 0; i < total; ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            return u"无法开始新的一页。"_s;
        }
        PaintPage(painter, pages[static_cast<size_t>(i)], settings, dpi);
        if (progress && !progress(i + 1, total)) break;
    }
    painter.end();
    return {};
}

QString WritePdf(const QString& path, const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                 const PrintSettings& settings, const PageOptions& options, const PageProgress& progress) {
    const QPageLayout layout = PageLayoutOf(settings);
    const std::vector<TimetablePage> pages = BuildPages(ws, timetables, settings, options, PrintableAreaPx(layout));
    bool stopped = false;
    const PageProgress watch = [&](int done, int total) {
        stopped = progress && !progress(done, total);
        return !stopped;
    };
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(layout);
        writer.setResolution(600);
        writer.setTitle(u"课表打印"_s);
        writer.setCreator(QString::fromUtf16(kProgramTitle));
        if (QString e = PaintPages(writer, pages, settings, watch); !e.isEmpty()) return e;
    }
    if (stopped) return u"已停止，没有写入文件。"_s;
    UnifyRadicals(pdf);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return u"无法写入文件“%1”：%2"_s.arg(path, file.errorString());
    return {};
}

}  // namespace kelvora::print
