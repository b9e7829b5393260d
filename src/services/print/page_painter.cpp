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
    std::vector<bool> key;           // the line is (part of) its lesson's key line, the subject
    std::vector<int> lesson;         // the lesson the line belongs to
    double height = 0;
    bool fits = false;
    bool compacted = false;  // some week marker is in its short form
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

// A week marker wider than the cell would have to be broken inside its brackets ("音乐[" over
// "单周]"); such a line takes the short marker instead.
bool MarkerTooWide(const QString& line, const QFontMetricsF& m, double room) {
    for (const QString& marker : {u"[单周]"_s, u"[双周]"_s})
        if (line.contains(marker) && m.horizontalAdvance(marker) > room) return true;
    return false;
}

CellLines LayOut(const TableText& t, const QFontMetricsF& m, bool compact = false) {
    CellLines c;
    const double room = t.rect.width() - 2 * CellPadding(t.rect);
    const double ls = m.lineSpacing();
    bool wide = false;
    int lessonIndex = 0;
    auto addBlock = [&](const QStringList& block, bool body) {
        bool first = true;
        for (qsizetype k = 0; k < block.size(); ++k) {
            QString line = compact ? Compact(block[k]) : block[k];
            if (!compact && MarkerTooWide(line, m, room)) {
                line = Compact(line);
                c.compacted = true;
            }
            if (line != block[k]) c.compacted = true;
            const bool key = body && k == std::clamp<qsizetype>(t.keyLine, 0, block.size() - 1);
            for (const QString& piece : Wrap(line, m, room)) {
                wide = wide || m.horizontalAdvance(piece) > room + 0.01;
                c.startsLesson.push_back(first && !c.lines.isEmpty());
                c.height += ls + (first && !c.lines.isEmpty() ? kLessonGap * ls : 0);
                c.lines << piece;
                c.key.push_back(key);
                c.lesson.push_back(lessonIndex);
                first = false;
            }
        }
        ++lessonIndex;
    };
    if (t.lessons.empty())
        addBlock(t.text.split(u'\n'), false);
    else
        for (const QStringList& lesson : t.lessons) addBlock(lesson, true);
    c.fits = !wide && c.height <= t.rect.height() - 2 * CellPadding(t.rect) + 0.01;
    return c;
}

// The marks of footnotes: circled numbers, then bracketed ones.
QString NoteMark(int n) {
    if (n >= 1 && n <= 20) return QString(QChar(static_cast<char16_t>(0x2460 + n - 1)));
    return u"("_s + QString::number(n) + u")"_s;
}

// What drawing a cell came to.
enum class CellResult { Whole, Cut, Empty };

// Draws a cell at `px`. A cell that does not fit shows what fits, ending in "…" and `mark`; the
// lines naming each lesson's subject are kept before the others. At the smallest size a cell
// that does not fit first tries the short week markers.
CellResult DrawCell(QPainter& painter, FontCache& fonts, const TableText& t, int px, bool smallest,
                    const QString& mark, PaintReport& report) {
    const QFontMetricsF& m = fonts.Metrics(px);
    CellLines c = LayOut(t, m);
    if (!c.fits && smallest) {
        CellLines shorter = LayOut(t, m, true);
        if (shorter.fits || shorter.height < c.height) c = std::move(shorter);
    }
    if (c.compacted) ++report.compacted;
    const double pad = CellPadding(t.rect);
    const double room = t.rect.width() - 2 * pad;
    const double ls = m.lineSpacing();
    const double avail = t.rect.height() - 2 * pad;
    bool cut = false;
    if (!c.fits) {
        // Choose the lines to keep: the key lines first, in order, then the others as room allows.
        const size_t n = static_cast<size_t>(c.lines.size());
        std::vector<bool> keep(n, false);
        auto heightOf = [&](const std::vector<bool>& chosen) {
            double height = 0;
            int lastLesson = -1;
            for (size_t i = 0; i < n; ++i) {
                if (!chosen[i]) continue;
                height += ls + (lastLesson >= 0 && c.lesson[i] != lastLesson ? kLessonGap * ls : 0);
                lastLesson = c.lesson[i];
            }
            return height;
        };
        for (const bool keyPass : {true, false})
            for (size_t i = 0; i < n; ++i) {
                if (keep[i] || c.key[i] != keyPass) continue;
                keep[i] = true;
                if (heightOf(keep) > avail + 0.01) keep[i] = false;
            }
        CellLines kept;
        int lastLesson = -1;
        for (size_t i = 0; i < n; ++i) {
            if (!keep[i]) continue;
            kept.startsLesson.push_back(lastLesson >= 0 && c.lesson[i] != lastLesson);
            kept.lines << c.lines[static_cast<qsizetype>(i)];
            kept.key.push_back(c.key[i]);
            kept.lesson.push_back(c.lesson[i]);
            lastLesson = c.lesson[i];
        }
        kept.height = heightOf(keep);
        const QString tail = u"…"_s + mark;
        if (!kept.lines.isEmpty()) {
            QString& last = kept.lines.last();
            if (m.horizontalAdvance(last + tail) <= room) {
                last += tail;
            } else if (kept.height + ls <= avail + 0.01) {
                // The mark on a line of its own rather than at the cost of the last line's text.
                kept.lines << tail;
                kept.startsLesson.push_back(false);
                kept.key.push_back(false);
                kept.lesson.push_back(lastLesson);
                kept.height += ls;
            } else {
                // Shortened from the end; a week mark goes short or whole, never cut open ("美术[…").
                QString head = last;
                if (Compact(head) != head) {
                    head = Compact(head);
                    if (!c.compacted) ++report.compacted;
                }
                while (!head.isEmpty() && m.horizontalAdvance(head + tail) > room) head.chop(1);
                if (const qsizetype open = head.lastIndexOf(u'['); open >= 0 && head.indexOf(u']', open) < 0)
                    head.truncate(open);
                last = head + tail;
                if (m.horizontalAdvance(last) > room) last = m.horizontalAdvance(mark) <= room ? mark : QString();
            }
        }
        c = std::move(kept);
        cut = true;
    }
    painter.setFont(fonts.Font(px));
    double y = t.rect.center().y() - c.height / 2;
    bool drawn = false;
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
        drawn = drawn || !c.lines[i].isEmpty();
        y += ls;
    }
    if (!drawn) return CellResult::Empty;
    return cut ? CellResult::Cut : CellResult::Whole;
}

}  // namespace

void PaintReport::Add(const PaintReport& other) {
    overflows += other.overflows;
    ellipsized += other.ellipsized;
    if (other.tablePoints > 0 && (tablePoints == 0 || other.tablePoints < tablePoints))
        tablePoints = other.tablePoints;
    compacted += other.compacted;
    overflowTexts += other.overflowTexts;
    empty += other.empty;
    emptyTexts += other.emptyTexts;
    headersCut += other.headersCut;
    notesOnPage += other.notesOnPage;
    notesOnNoteSheets += other.notesOnNoteSheets;
    noteSheets += other.noteSheets;
    lostNotes += other.lostNotes;
    sheets += other.sheets;
    splits += other.splits;
}

QStringList DescribeReport(const PaintReport& r) {
    QStringList lines;
    lines << u"共%1页，表格文字%2磅"_s.arg(r.sheets).arg(r.tablePoints, 0, 'f', 1);
    for (const QString& split : r.splits) lines << split + u"（一页放不下，续印在后面的页上，表头重复）"_s;
    if (r.ellipsized > 0) {
        QString line = u"%1个格子放不下全部文字，已截断并在脚注中列出全文"_s.arg(r.ellipsized);
        if (r.headersCut > 0) line += u"（其中%1个是表头）"_s.arg(r.headersCut);
        if (r.noteSheets > 0)
            line += u"；%1条脚注印在本页下方，%2条印在%3张注释页上"_s.arg(r.notesOnPage).arg(r.notesOnNoteSheets).arg(r.noteSheets);
        lines << line;
    }
    if (r.compacted > 0) lines << u"%1个格子用了简写的单双周标记（“单”“双”）"_s.arg(r.compacted);
    if (r.empty > 0)
        lines << u"未能打印：%1个格子连一行6磅文字也放不下（%2）"_s.arg(r.empty).arg(r.emptyTexts.mid(0, 3).join(u"、"_s));
    if (r.overflows > 0) lines << u"未能打印：%1行文字超出格子"_s.arg(r.overflows);
    if (r.lostNotes > 0) lines << u"未能打印：%1条脚注"_s.arg(r.lostNotes);
    return lines;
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
    // Above the smallest size the headings (names, days, periods) must also keep their lines
    // whole: "高一(1)班" is not to be broken where a smaller size holds it on one line.
    auto allFit = [&](int px) {
        const QFontMetricsF& m = fonts.Metrics(px);
        for (const TableText& t : texts) {
            const CellLines c = LayOut(t, m);
            if (!c.fits) return false;
            if (t.header && px > smallest && c.lines.size() > t.text.count(u'\n') + 1) return false;
        }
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

// Sizes of a page's texts in pixels of the page: the title, the heading lines (one size for all
// of them) and the table.
struct PageSizes {
    int smallest = 8;
    int title = 0;
    int heading = 0;
    int table = 0;
};

PageSizes MeasurePage(DocumentFonts& fonts, const TimetablePage& page, const PrintSettings& settings) {
    PageSizes z;
    // 6 points as printed is 8 / scale pixels of the page.
    z.smallest = static_cast<int>(std::ceil(PointsToPixels(kSmallestTablePoints) / page.scale - 1e-9));
    z.title = qRound(PointsToPixels(settings.titleFont.size));
    const int tablePx =
        std::max(z.smallest, qRound(PointsToPixels(settings.tableFont.size) * std::max(1.0, page.textGrowth)));
    z.heading = tablePx;
    for (const auto& [rect, text] : {std::pair{page.leftHeadingRect, page.leftHeading},
                                     std::pair{page.rightHeadingRect, page.rightHeading},
                                     std::pair{page.subHeadingRect, page.subHeading}}) {
        if (text.isEmpty()) continue;
        const int fits = FittingSize(fonts.table, {text}, rect, tablePx, z.smallest);
        z.heading = std::min(z.heading, fits > 0 ? fits : z.smallest);
    }
    z.table = PageTextSize(fonts.table, page.table.texts, tablePx, z.smallest);
    return z;
}

// A footnote's text broken into lines no wider than `width`.
QStringList NoteLines(const QString& note, const QFontMetricsF& m, double width) {
    QStringList out;
    QString current;
    for (const QChar ch : note) {
        if (!current.isEmpty() && m.horizontalAdvance(current + ch) > width) {
            out << current;
            current = u"    "_s;
        }
        current += ch;
    }
    if (!current.trimmed().isEmpty()) out << current;
    return out;
}

// The footnotes a page could not hold, to be printed on a sheet of their own after it.
struct PendingNotes {
    QString heading;  // what the notes belong to
    QStringList notes;
};

PaintReport PaintPageWith(QPainter& painter, DocumentFonts& fonts, const TimetablePage& page,
                          const PrintSettings& settings, double dpi, const PageSizes& sizes,
                          PendingNotes* pending) {
    PaintReport report;
    painter.save();
    const double unit = dpi / 96.0;
    painter.translate(page.origin.x() * unit, page.origin.y() * unit);
    const double s = unit * page.scale;
    painter.scale(s, s);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const int smallest = sizes.smallest;
    painter.setPen(ToQColor(settings.titleFont.color));
    DrawLine(painter, fonts.title, page.titleRect, page.title, sizes.title, smallest, Qt::AlignCenter);

    painter.setPen(ToQColor(settings.tableFont.color));
    if (!page.leftHeading.isEmpty())
        DrawLine(painter, fonts.table, page.leftHeadingRect, page.leftHeading, sizes.heading, smallest,
                 Qt::AlignLeft | Qt::AlignVCenter);
    if (!page.rightHeading.isEmpty())
        DrawLine(painter, fonts.table, page.rightHeadingRect, page.rightHeading, sizes.heading, smallest,
                 Qt::AlignRight | Qt::AlignVCenter);
    if (!page.subHeading.isEmpty())
        DrawLine(painter, fonts.table, page.subHeadingRect, page.subHeading, sizes.heading, smallest,
                 Qt::AlignLeft | Qt::AlignVCenter);

    const int px = sizes.table;
    report.tablePoints = px * page.scale * 72.0 / 96.0;
    QStringList notes;
    for (const TableText& t : page.table.texts) {
        const QString mark = NoteMark(static_cast<int>(notes.size()) + 1);
        const CellResult result = DrawCell(painter, fonts.table, t, px, px == smallest, mark, report);
        if (result == CellResult::Whole) continue;
        if (result == CellResult::Empty) {
            ++report.empty;
            report.emptyTexts << (t.where.isEmpty() ? t.text : t.where);
        }
        ++report.ellipsized;
        if (t.header) ++report.headersCut;
        QStringList all;
        if (t.lessons.empty())
            all << t.text.split(u'\n');
        else
            for (const QStringList& lesson : t.lessons) all << lesson.join(u" "_s);
        notes << mark + u" "_s + (t.where.isEmpty() ? QString() : t.where + u"："_s) + all.join(u"；"_s);
    }
    const int footerPx = qRound(PointsToPixels(std::clamp(settings.tableFont.size * 0.75, 7.0, 10.5)));
    DrawLine(painter, fonts.table, page.footerRect, page.footer, footerPx, smallest, Qt::AlignCenter);

    // Footnotes of cut cells below the footer line, as far as the page reaches; short week
    // markers are explained first. What the page cannot hold goes to a sheet of notes after it.
    if (report.compacted > 0) notes.prepend(u"注：“单”为单周课程，“双”为双周课程。"_s);
    if (!notes.isEmpty()) {
        const QFontMetricsF& m = fonts.table.Metrics(smallest);
        painter.setFont(fonts.table.Font(smallest));
        const double bottom = (page.area.isValid() ? page.area.height() : 1e9) / page.scale;
        const double left = page.table.frame.left();
        const double width = page.table.frame.width();
        double y = page.footerRect.bottom();
        qsizetype i = 0;
        for (; i < notes.size(); ++i) {
            const QStringList lines = NoteLines(notes[i], m, width);
            // Keep room for the line that says where the rest went.
            const bool last = i + 1 == notes.size();
            if (y + (static_cast<double>(lines.size()) + (last ? 0 : 1)) * m.lineSpacing() > bottom + 0.01) break;
            for (const QString& line : lines) {
                painter.drawText(QRectF(left, y, width, m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
                y += m.lineSpacing();
            }
            ++report.notesOnPage;
        }
        if (i < notes.size()) {
            const QString rest = u"……另有%1处注释见注释页"_s.arg(notes.size() - i);
            if (y + m.lineSpacing() <= bottom + 0.01)
                painter.drawText(QRectF(left, y, width, m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                                 m.elidedText(rest, Qt::ElideRight, width));
            if (pending) {
                pending->heading = page.leftHeading.isEmpty() ? page.title : page.leftHeading;
                if (page.parts > 1) pending->heading += u" 第%1部分"_s.arg(page.part);
                pending->notes = notes.mid(i);
            } else {
                report.lostNotes += static_cast<int>(notes.size() - i);
            }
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

// Sheets of the footnotes that the pages of a sheet could not hold: the notes of each page under
// its heading, in 9-point text (never below 6 points), as many sheets as they need.
bool PaintNoteSheets(QPagedPaintDevice& device, QPainter& painter, DocumentFonts& fonts,
                     const std::vector<PendingNotes>& pending, const PrintSettings& settings, double dpi,
                     PaintReport& report) {
    const QSizeF area = PrintableAreaPx(device.pageLayout());
    const int px = qRound(PointsToPixels(std::max(kSmallestTablePoints, 9.0)));
    const QFontMetricsF& m = fonts.table.Metrics(px);
    const double width = area.width() - 2 * kCellPadding;
    const double ls = m.lineSpacing();
    double y = area.height();  // start a sheet at the first line
    auto newSheet = [&]() {
        if (!device.newPage()) return false;
        ++report.noteSheets;
        y = kHeaderBand / 2;
        painter.setFont(fonts.title.Font(qRound(PointsToPixels(settings.titleFont.size * 0.75))));
        const double titleH = fonts.title.Metrics(qRound(PointsToPixels(settings.titleFont.size * 0.75))).lineSpacing();
        painter.drawText(QRectF(0, y, area.width(), titleH), Qt::AlignCenter, u"注释（续）"_s);
        y += titleH * 1.5;
        painter.setFont(fonts.table.Font(px));
        return true;
    };
    painter.save();
    const double unit = dpi / 96.0;
    painter.scale(unit, unit);
    painter.setPen(ToQColor(settings.tableFont.color));
    bool ok = true;
    for (const PendingNotes& group : pending) {
        QStringList lines{u"【"_s + group.heading + u"】"_s};
        for (const QString& note : group.notes) lines << NoteLines(note, m, width);
        for (const QString& line : lines) {
            if (y + ls > area.height() && !(ok = newSheet())) break;
            painter.drawText(QRectF(kCellPadding, y, width, ls), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += ls;
        }
        if (!ok) break;
        report.notesOnNoteSheets += static_cast<int>(group.notes.size());
        y += ls / 2;
    }
    painter.restore();
    return ok;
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
    return PaintPageWith(painter, fonts, page, settings, dpi, MeasurePage(fonts, page, settings), nullptr);
}

QString PaintPages(QPagedPaintDevice& device, const std::vector<TimetablePage>& pages,
                   const PrintSettings& settings, const PageProgress& progress, PaintReport* report) {
    const int total = static_cast<int>(pages.size());
    DocumentFonts fonts(settings);
    // Sizes of each page; the pages that share a sheet take the smallest of them as printed, so a
    // sheet has one size of table text and one of heading lines.
    std::vector<PageSizes> sizes;
    sizes.reserve(pages.size());
    for (const TimetablePage& page : pages) sizes.push_back(MeasurePage(fonts, page, settings));
    for (size_t first = 0; first < pages.size();) {
        size_t last = first + 1;
        while (last < pages.size() && !pages[last].newSheet) ++last;
        if (last - first > 1) {
            double table = 1e9, heading = 1e9;
            for (size_t i = first; i < last; ++i) {
                table = std::min(table, sizes[i].table * pages[i].scale);
                heading = std::min(heading, sizes[i].heading * pages[i].scale);
            }
            for (size_t i = first; i < last; ++i) {
                const double scale = pages[i].scale;
                sizes[i].table = std::max(sizes[i].smallest, static_cast<int>(std::floor(table / scale + 1e-6)));
                sizes[i].heading =
                    std::max(sizes[i].smallest, static_cast<int>(std::floor(heading / scale + 1e-6)));
            }
        }
        first = last;
    }

    QPainter painter;
    if (!painter.begin(&device)) return u"无法开始打印（输出设备不可用）。"_s;
    const double dpi = device.logicalDpiX();
    PaintReport done;
    std::vector<PendingNotes> pending;
    auto flushNotes = [&]() {
        if (pending.empty()) return true;
        const bool ok = PaintNoteSheets(device, painter, fonts, pending, settings, dpi, done);
        pending.clear();
        return ok;
    };
    int sheets = 0;
    QString error;
    for (int i = 0; i < total; ++i) {
        const TimetablePage& page = pages[static_cast<size_t>(i)];
        if (i == 0 || page.newSheet) {
            if (i > 0 && (!flushNotes() || !device.newPage())) {
                error = u"无法开始新的一页。"_s;
                break;
            }
            ++sheets;
        }
        if (page.part == 1 && page.parts > 1)
            done.splits << u"%1：分为%2部分"_s.arg(page.leftHeading).arg(page.parts);
        PendingNotes notes;
        done.Add(PaintPageWith(painter, fonts, page, settings, dpi, sizes[static_cast<size_t>(i)], &notes));
        if (!notes.notes.isEmpty()) pending.push_back(std::move(notes));
        if (progress && !progress(i + 1, total)) break;
    }
    if (error.isEmpty() && !flushNotes()) error = u"无法开始新的一页。"_s;
    for (const PendingNotes& p : pending) done.lostNotes += static_cast<int>(p.notes.size());
    painter.end();
    done.sheets = sheets + done.noteSheets;
    if (report) report->Add(done);
    return error;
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
                        const PageProgress& progress, QStringList* written, PaintReport* report) {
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
        if (QString e = WritePdf(path, ws, {t}, settings, options, {}, report); !e.isEmpty()) return e;
        if (written) *written << path;
        if (progress && !progress(i + 1, total)) return u"已停止，已写入%1个文件。"_s.arg(i + 1);
    }
    return {};
}

}  // namespace kelvora::print
