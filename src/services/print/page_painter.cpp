#include "services/print/page_painter.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <cmath>
#include <map>
#include <tuple>

#include "services/print/print_fonts.h"
#include "store/file_identity.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;

namespace {

constexpr double kCellPadding = 2;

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
// not even the smallest size does. Used for the lines around the table.
int FittingSize(FontCache& fonts, const QStringList& lines, const QRectF& rect, int px, int smallest) {
    const double room = rect.width() - 2 * kCellPadding;
    const double height = rect.height() - kCellPadding;
    while (px >= smallest) {
        const QFontMetricsF& m = fonts.Metrics(px);
        bool fits = m.lineSpacing() * static_cast<double>(lines.size()) <= height;
        for (qsizetype i = 0; fits && i < lines.size(); ++i) fits = m.horizontalAdvance(lines[i]) <= room;
        if (fits) return px;
        px = px > smallest ? std::max(smallest, static_cast<int>(px * 0.9)) : 0;
    }
    return 0;
}

// A line around the table (title, headings, footer): shrunk to fit down to `smallest`, then
// cut with "…".
void DrawLine(QPainter& painter, FontCache& fonts, const QRectF& rect, const QString& text, int px,
              int smallest, int flags) {
    const int size = FittingSize(fonts, {text}, rect, px, std::min(px, smallest));
    const int used = size > 0 ? size : std::min(px, smallest);
    const QRectF box = rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
    painter.setFont(fonts.Font(used));
    painter.drawText(box, flags,
                     size > 0 ? text : fonts.Metrics(used).elidedText(text, Qt::ElideRight, box.width()));
}

// Pieces a line may be broken between: a week marker ("[单周]") or a run of Latin letters and
// digits stays whole, every other character stands alone; an opening bracket goes with what
// follows it and a closing one with what precedes it, so "高二(6)班" breaks as "高二" / "(6)班".
QStringList Atoms(const QString& line) {
    QStringList atoms;
    bool glue = false;  // the last atom ended in an opening bracket
    for (qsizetype i = 0; i < line.size();) {
        qsizetype j = i + 1;
        if (line[i] == u'[') {
            const qsizetype close = line.indexOf(u']', i);
            j = close > i ? close + 1 : i + 1;
        } else if (line[i].unicode() < 0x80 && line[i].isLetterOrNumber()) {
            while (j < line.size() && line[j].unicode() < 0x80 && line[j].isLetterOrNumber()) ++j;
        }
        const QString atom = line.mid(i, j - i);
        const bool closing = atom == u")"_s || atom == u"）"_s || atom == u"]"_s;
        if (!atoms.isEmpty() && (glue || closing))
            atoms.last() += atom;
        else
            atoms << atom;
        glue = atom == u"("_s || atom == u"（"_s;
        i = j;
    }
    return atoms;
}

// `line` broken into lines no wider than `room`.
QStringList Wrap(const QString& line, const QFontMetricsF& m, double room) {
    if (m.horizontalAdvance(line) <= room) return {line};
    QStringList out;
    QString current;
    auto place = [&](const QString& piece) {
        if (current.isEmpty() || m.horizontalAdvance(current + piece) <= room) {
            current += piece;
        } else {
            out << current;
            current = piece;
        }
    };
    for (const QString& atom : Atoms(line)) {
        if (m.horizontalAdvance(atom) > room && atom.size() > 1) {
            for (const QChar c : atom) place(QString(c));  // a piece wider than the cell breaks anywhere
        } else {
            place(atom);
        }
    }
    if (!current.isEmpty()) out << current;
    return out;
}

// A cell's lines at one size: each lesson's lines wrapped, lessons stacked with a small gap.
struct CellLines {
    QStringList lines;
    std::vector<bool> startsLesson;  // the line begins a lesson after the first
    double height = 0;
    bool fits = false;
};

constexpr double kLessonGap = 0.3;  // between two lessons of a cell, in lines

// Room beside the text of a table cell: narrow cells of a fitted overview give up most of it.
double CellPadding(const QRectF& rect) { return std::clamp(rect.width() * 0.04, 0.5, kCellPadding); }

// The short week markers of a crowded cell: "音乐单", "美术双" (a legend below the page says so).
QString Compact(const QString& line) {
    QString out = line;
    out.replace(u"[单周]"_s, u"单"_s);
    out.replace(u"[双周]"_s, u"双"_s);
    return out;
}

CellLines LayOut(const TableText& t, const QFontMetricsF& m, bool compact = false) {
    CellLines c;
    const double room = t.rect.width() - 2 * CellPadding(t.rect);
    const double ls = m.lineSpacing();
    bool wide = false;
    auto addBlock = [&](const QStringList& block) {
        bool first = true;
        for (const QString& line : block)
            for (const QString& piece : Wrap(compact ? Compact(line) : line, m, room)) {
                wide = wide || m.horizontalAdvance(piece) > room + 0.01;
                c.startsLesson.push_back(first && !c.lines.isEmpty());
                c.height += ls + (first && !c.lines.isEmpty() ? kLessonGap * ls : 0);
                c.lines << piece;
                first = false;
            }
    };
    if (t.lessons.empty())
        addBlock(t.text.split(u'\n'));
    else
        for (const QStringList& lesson : t.lessons) addBlock(lesson);
    c.fits = !wide && c.height <= t.rect.height() - 2 * CellPadding(t.rect) + 0.01;
    return c;
}

// The marks of footnotes: circled numbers, then bracketed ones.
QString NoteMark(int n) {
    if (n >= 1 && n <= 20) return QString(QChar(static_cast<char16_t>(0x2460 + n - 1)));
    return u"("_s + QString::number(n) + u")"_s;
}

// Draws a cell at `px`; returns true when its text had to be cut (it then ends in "…" + mark).
// At the smallest size a cell that does not fit first tries the short week markers.
bool DrawCell(QPainter& painter, FontCache& fonts, const TableText& t, int px, bool smallest,
              const QString& mark, PaintReport& report) {
    const QFontMetricsF& m = fonts.Metrics(px);
    CellLines c = LayOut(t, m);
    if (!c.fits && smallest) {
        CellLines shorter = LayOut(t, m, true);
        if (shorter.fits || shorter.height < c.height) {
            if (shorter.lines != c.lines) ++report.compacted;
            c = std::move(shorter);
        }
    }
    const double pad = CellPadding(t.rect);
    const double room = t.rect.width() - 2 * pad;
    const double ls = m.lineSpacing();
    bool cut = false;
    if (!c.fits) {
        // Keep the lines that fit; the last one kept ends in the ellipsis and the mark.
        const double avail = t.rect.height() - 2 * pad;
        double used = 0;
        qsizetype keep = 0;
        for (; keep < c.lines.size(); ++keep) {
            const double step = ls + (c.startsLesson[static_cast<size_t>(keep)] ? kLessonGap * ls : 0);
            if (used + step > avail + 0.01) break;
            used += step;
        }
        c.lines = c.lines.mid(0, keep);
        c.startsLesson.resize(static_cast<size_t>(keep));
        c.height = used;
        if (!c.lines.isEmpty()) {
            const QString tail = u"…"_s + mark;
            QString& last = c.lines.last();
            QString head = last;
            while (!head.isEmpty() && m.horizontalAdvance(head + tail) > room) head.chop(1);
            last = head + tail;
            if (m.horizontalAdvance(last) > room) last = m.horizontalAdvance(mark) <= room ? mark : QString();
        }
        cut = true;
    }
    painter.setFont(fonts.Font(px));
    double y = t.rect.center().y() - c.height / 2;
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
        if (c.startsLesson[static_cast<size_t>(i)]) y += kLessonGap * ls;
        const QRectF line(t.rect.left() + pad, y, room, ls);
        const double advance = m.horizontalAdvance(c.lines[i]);
        if (advance > room + 0.5 || line.top() < t.rect.top() - 0.5 ||
            line.bottom() > t.rect.bottom() + 0.5) {
            ++report.overflows;
            report.overflowTexts << c.lines[i];
        }
        painter.drawText(line, Qt::AlignCenter | Qt::TextDontClip, c.lines[i]);
        y += ls;
    }
    return cut;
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

void PaintReport::Add(const PaintReport& other) {
    overflows += other.overflows;
    ellipsized += other.ellipsized;
    if (other.tablePoints > 0 && (tablePoints == 0 || other.tablePoints < tablePoints))
        tablePoints = other.tablePoints;
    compacted += other.compacted;
    overflowTexts += other.overflowTexts;
}

namespace {

struct DocumentFonts {
    explicit DocumentFonts(const PrintSettings& s) : title(s.titleFont), table(s.tableFont) {}
    FontCache title;
    FontCache table;
};

// The one size of a page's table text (pixels of the page): the largest from `largest` down to
// `smallest` at which every cell fits.
int PageTextSize(FontCache& fonts, const std::vector<TableText>& texts, int largest, int smallest) {
    auto allFit = [&](int px) {
        const QFontMetricsF& m = fonts.Metrics(px);
        for (const TableText& t : texts)
            if (!LayOut(t, m).fits) return false;
        return true;
    };
    if (largest <= smallest) return smallest;
    if (allFit(largest)) return largest;
    int lo = smallest, hi = largest;  // allFit(hi) is false
    if (!allFit(lo)) return smallest;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (allFit(mid) ? lo : hi) = mid;
    }
    return lo;
}

PaintReport PaintPageWith(QPainter& painter, DocumentFonts& fonts, const TimetablePage& page,
                          const PrintSettings& settings, double dpi) {
    PaintReport report;
    painter.save();
    const double unit = dpi / 96.0;
    painter.translate(page.origin.x() * unit, page.origin.y() * unit);
    const double s = unit * page.scale;
    painter.scale(s, s);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Sizes in pixels of the page; 6 points as printed is 8 / scale of them.
    const int smallest =
        static_cast<int>(std::ceil(PointsToPixels(kSmallestTablePoints) / page.scale - 1e-9));
    const int titlePx = qRound(PointsToPixels(settings.titleFont.size));
    const int tablePx = std::max(smallest, qRound(PointsToPixels(settings.tableFont.size)));
    painter.setPen(ToQColor(settings.titleFont.color));
    DrawLine(painter, fonts.title, page.titleRect, page.title, titlePx, smallest, Qt::AlignCenter);

    painter.setPen(ToQColor(settings.tableFont.color));
    if (!page.leftHeading.isEmpty())
        DrawLine(painter, fonts.table, page.leftHeadingRect, page.leftHeading, tablePx, smallest,
                 Qt::AlignLeft | Qt::AlignVCenter);
    if (!page.rightHeading.isEmpty())
        DrawLine(painter, fonts.table, page.rightHeadingRect, page.rightHeading, tablePx, smallest,
                 Qt::AlignRight | Qt::AlignVCenter);
    if (!page.subHeading.isEmpty())
        DrawLine(painter, fonts.table, page.subHeadingRect, page.subHeading, tablePx, smallest,
                 Qt::AlignLeft | Qt::AlignVCenter);

    const int px = PageTextSize(fonts.table, page.table.texts, tablePx, smallest);
    report.tablePoints = px * page.scale * 72.0 / 96.0;
    QStringList notes;
    for (const TableText& t : page.table.texts) {
        const QString mark = NoteMark(static_cast<int>(notes.size()) + 1);
        if (DrawCell(painter, fonts.table, t, px, px == smallest, mark, report)) {
            ++report.ellipsized;
            QStringList all;
            if (t.lessons.empty())
                all << t.text.split(u'\n');
            else
                for (const QStringList& lesson : t.lessons) all << lesson.join(u" "_s);
            notes << mark + u" "_s + (t.where.isEmpty() ? QString() : t.where + u"："_s) + all.join(u"；"_s);
        }
    }
    const int footerPx = qRound(PointsToPixels(std::clamp(settings.tableFont.size * 0.75, 7.0, 10.5)));
    DrawLine(painter, fonts.table, page.footerRect, page.footer, footerPx, smallest, Qt::AlignCenter);

    // Footnotes of cut cells below the footer line, as far as the page reaches; short week
    // markers are explained first.
    if (report.compacted > 0) notes.prepend(u"注：“单”为单周课程，“双”为双周课程。"_s);
    if (!notes.isEmpty()) {
        const QFontMetricsF& m = fonts.table.Metrics(smallest);
        painter.setFont(fonts.table.Font(smallest));
        const double bottom = (page.area.isValid() ? page.area.height() : 1e9) / page.scale;
        const double left = page.table.frame.left();
        const double width = page.table.frame.width();
        double y = page.footerRect.bottom();
        for (qsizetype i = 0; i < notes.size(); ++i) {
            const bool lastRoom = y + 2 * m.lineSpacing() > bottom;
            const QString line = lastRoom && i + 1 < notes.size()
                                     ? u"……另有%1处注释未能列出"_s.arg(notes.size() - i)
                                     : notes[i];
            if (y + m.lineSpacing() > bottom) break;
            painter.drawText(QRectF(left, y, width, m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                             m.elidedText(line, Qt::ElideRight, width));
            y += m.lineSpacing();
            if (lastRoom) break;
        }
    }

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
    return report;
}

// Writes the PDF of `pages` on `layout` into `pdf`.
QString RenderPdf(QByteArray& pdf, const QPageLayout& layout, const std::vector<TimetablePage>& pages,
                  const PrintSettings& settings, const PageProgress& progress, PaintReport* report) {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(layout);
    writer.setResolution(600);
    writer.setTitle(u"课表打印"_s);
    writer.setCreator(QString::fromUtf16(kProgramTitle));
    return PaintPages(writer, pages, settings, progress, report);
}

}  // namespace

PaintReport PaintPage(QPainter& painter, const TimetablePage& page, const PrintSettings& settings,
                      double dpi) {
    DocumentFonts fonts(settings);
    return PaintPageWith(painter, fonts, page, settings, dpi);
}

QString PaintPages(QPagedPaintDevice& device, const std::vector<TimetablePage>& pages,
                   const PrintSettings& settings, const PageProgress& progress, PaintReport* report) {
    QPainter painter;
    if (!painter.begin(&device)) return u"无法开始打印（输出设备不可用）。"_s;
    const double dpi = device.logicalDpiX();
    const int total = static_cast<int>(pages.size());
    DocumentFonts fonts(settings);
    for (int i = 0; i < total; ++i) {
        const TimetablePage& page = pages[static_cast<size_t>(i)];
        if (i > 0 && page.newSheet && !device.newPage()) {
            painter.end();
            return u"无法开始新的一页。"_s;
        }
        const PaintReport done = PaintPageWith(painter, fonts, page, settings, dpi);
        if (report) report->Add(done);
        if (progress && !progress(i + 1, total)) break;
    }
    painter.end();
    return {};
}

QString WritePdf(const QString& path, const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                 const PrintSettings& settings, const PageOptions& options, const PageProgress& progress,
                 PaintReport* report) {
    if (QString e = store::OutputPathProblem(path); !e.isEmpty()) return e;
    const QPageLayout layout = RunPageLayout(ws, timetables, settings);
    const std::vector<TimetablePage> pages = BuildPages(ws, timetables, settings, options, PrintableAreaPx(layout));
    bool stopped = false;
    const PageProgress watch = [&](int done, int total) {
        stopped = progress && !progress(done, total);
        return !stopped;
    };
    QByteArray pdf;
    if (QString e = RenderPdf(pdf, layout, pages, settings, watch, report); !e.isEmpty()) return e;
    if (stopped) return u"已停止，没有写入文件。"_s;
    UnifyRadicals(pdf);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return u"无法写入文件“%1”：%2"_s.arg(path, file.errorString());
    return {};
}

QString SafeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"\\/:*?\"<>|").contains(c);
        out += bad ? u'_' : c;
    }
    // Blanks and dots at either end: Windows drops trailing ones, a leading dot hides the file.
    while (!out.isEmpty() && (out.front().isSpace() || out.front() == u'.')) out.remove(0, 1);
    while (!out.isEmpty() && (out.back().isSpace() || out.back() == u'.')) out.chop(1);
    if (out.size() > 100) out.truncate(100);
    if (out.isEmpty()) return u"课表"_s;
    static const QStringList kDevices = {u"CON"_s,  u"PRN"_s,  u"AUX"_s,  u"NUL"_s,  u"COM1"_s, u"COM2"_s,
                                         u"COM3"_s, u"COM4"_s, u"COM5"_s, u"COM6"_s, u"COM7"_s, u"COM8"_s,
                                         u"COM9"_s, u"LPT1"_s, u"LPT2"_s, u"LPT3"_s, u"LPT4"_s, u"LPT5"_s,
                                         u"LPT6"_s, u"LPT7"_s, u"LPT8"_s, u"LPT9"_s};
    const QString stem = out.section(u'.', 0, 0).trimmed();
    if (kDevices.contains(stem, Qt::CaseInsensitive)) out.prepend(u'_');
    return out;
}

QString TimetableFileName(const WorkingSet& ws, const PrintPage& t) {
    auto name = [](const std::string& n) { return QString::fromStdString(n); };
    const int r = t.row;
    switch (t.kind) {
        case workspace::ViewKind::ClassWeek:
            return r >= 1 && r <= static_cast<int>(ws.classes.size()) ? name(ws.Class(r).name)
                                                                      : u"班级课表"_s;
        case workspace::ViewKind::TeacherWeek:
            return r >= 1 && r <= static_cast<int>(ws.teachers.size()) ? name(ws.Teacher(r).name)
                                                                       : u"教师课表"_s;
        case workspace::ViewKind::VenueWeek:
            return r >= 1 && r <= static_cast<int>(ws.venues.size()) ? name(ws.Venue(r).name) : u"场地课表"_s;
        case workspace::ViewKind::ClassOverview:
            return u"班级总课表"_s;
        case workspace::ViewKind::TeacherOverview:
            return u"教师总课表"_s;
        case workspace::ViewKind::VenueOverview:
            return u"场地总课表"_s;
        case workspace::ViewKind::GradeOverview:
            return (r >= 1 && r <= static_cast<int>(ws.grades.size()) ? name(ws.Grade(r).name) : QString()) +
                   u"总课表"_s;
        case workspace::ViewKind::None:
            break;
    }
    return u"课表"_s;
}

QString WritePdfPerFile(const QString& dir, const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                        const PrintSettings& settings, const PageOptions& options,
                        const PageProgress& progress, QStringList* written) {
    if (QString e = store::OutputPathProblem(dir); !e.isEmpty()) return e;
    const QDir folder(dir);
    if (!QDir().mkpath(folder.absolutePath()))
        return u"无法创建文件夹“%1”。"_s.arg(QDir::toNativeSeparators(dir));
    QSet<QString> used;
    const int total = static_cast<int>(timetables.size());
    for (int i = 0; i < total; ++i) {
        const PrintPage& t = timetables[static_cast<size_t>(i)];
        const QString base = SafeFileName(TimetableFileName(ws, t));
        QString file = base;
        for (int n = 2; used.contains(file.toCaseFolded()); ++n) file = base + u"(%1)"_s.arg(n);
        used.insert(file.toCaseFolded());
        const QString path = folder.absoluteFilePath(file + u".pdf"_s);
        if (QString e = WritePdf(path, ws, {t}, settings, options); !e.isEmpty()) return e;
        if (written) *written << path;
        if (progress && !progress(i + 1, total)) return u"已停止，已写入%1个文件。"_s.arg(i + 1);
    }
    return {};
}

}  // namespace kelvora::print
