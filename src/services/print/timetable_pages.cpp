#include "services/print/timetable_pages.h"

#include <QPageLayout>
#include <algorithm>
#include <cmath>

#include "services/print/print_cells.h"
#include "services/print/print_fonts.h"
#include "services/views/view_texts.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;
using workspace::ViewKind;

namespace {

constexpr double kTableGap = 4;   // between the heading line and the table
constexpr double kFooterGap = 8;  // between the table and the footer line
constexpr double kSideRoom = 20;  // at least 10 pixels beside the table on each side
constexpr double kSmallestLine = 8 * 1.45;      // a line of 6-point (8-pixel) text
constexpr double kComfortableLine = 12 * 1.45;  // a line of 9-point (12-pixel) text
// Left below the footer of a table stretched over its sheet: the note on short week markers and
// a footnote fit there.
constexpr double kNoteRoom = 2 * kSmallestLine;
constexpr double kReadableCell = 4 * 8 + 4;  // four characters of 6-point text and padding

// Heights of the parts around the table.
struct Frame {
    double title = 0;
    double heading = 0;
    double subHeading = 0;
    double footer = 0;
    double Fixed() const {
        return kHeaderBand + title + heading + subHeading + kTableGap + kFooterGap + footer;
    }
};

double FooterPoints(const PrintSettings& s) { return std::clamp(s.tableFont.size * 0.75, 7.0, 10.5); }

Frame FrameOf(const PrintSettings& s) {
    Frame f;
    f.title = PointsToPixels(s.titleFont.size) * 1.6;
    f.heading = PointsToPixels(s.tableFont.size) * 1.5;
    f.footer = PointsToPixels(FooterPoints(s)) * 1.6;
    return f;
}

// Places the title, the heading fields, the table's frame and the footer on a band `bandWidth`
// wide for a table of `size`; returns the table's top-left corner.
QPointF PlaceAround(TimetablePage& page, const Frame& f, double bandWidth, QSizeF size) {
    double left = (bandWidth - size.width()) / 2;
    if (left < 5) left = 10;
    double y = kHeaderBand;
    page.titleRect = QRectF(0, y, bandWidth, f.title);
    y += f.title;
    page.leftHeadingRect = QRectF(left, y, size.width() / 2, f.heading);
    page.rightHeadingRect = QRectF(left + size.width() / 2, y, size.width() / 2, f.heading);
    y += f.heading;
    page.subHeadingRect = QRectF(left, y, size.width(), f.subHeading);
    y += f.subHeading + kTableGap;
    page.table.frame = QRectF(QPointF(left, y), size);
    y += size.height() + kFooterGap;
    page.footerRect = QRectF(0, y, bandWidth, f.footer);
    return {left, page.table.frame.top()};
}

QString Name(const std::string& s) { return QString::fromStdString(s); }

struct SegmentPart {
    int count;
    const char16_t* label;
};

std::vector<SegmentPart> SegmentParts(const ProjectFormat& f) {
    return {{f.early, u"早自习"}, {f.morning, u"上午"}, {f.afternoon, u"下午"}, {f.evening, u"晚自习"}};
}

double FullestCellLines(const std::vector<CellLessons>& cells, double room);
double CellPad(double width);

// The text of a body cell with its lesson blocks.
TableText BodyText(const QRectF& rect, CellLessons lessons, QString where, int keyLine) {
    TableText t;
    t.keyLine = keyLine;
    t.rect = rect;
    t.text = JoinLessons(lessons);
    t.lessons = std::move(lessons);
    t.where = std::move(where);
    return t;
}

TimetablePage WeekGridPage(const WorkingSet& ws, const PrintPage& source,
                           const std::vector<CellLessons>& cellsOf, int textCols,
                           const PrintSettings& settings, const PageOptions& options, QSizeF area,
                           bool fill, int keyLine) {
    TimetablePage page;
    page.source = source;
    page.area = area;
    page.title = Name(ws.kbmc);
    page.footer = FooterText(options.date);
    std::tie(page.leftHeading, page.rightHeading) = HeadingFields(ws, source);
    if (source.kind == ViewKind::TeacherWeek) page.subHeading = TeacherLoadLine(ws, source.row);

    const ProjectFormat& fmt = ws.format;
    const int days = fmt.DayCount();
    const int periods = std::max(0, fmt.PeriodCount());
    Frame f = FrameOf(settings);
    if (!page.subHeading.isEmpty()) f.subHeading = f.heading;
    double w = settings.colW;
    double h = settings.rowH;
    // Widths in units of w: label 1, number 3/8, time 3/2, one per day.
    const double widthUnits = 1 + 3.0 / 8.0 + 1.5 + days;
    if (fill && periods >= 0) {
        w = std::max(1.0, (area.width() - kSideRoom) / widthUnits);
        // Grids sharing a sheet leave room for a footnote below each; a lone one has big cells.
        const double notes = settings.gridsPerSheet > 1 ? kNoteRoom : 0;
        h = std::max(1.0, (area.height() - f.Fixed() - notes) / (periods + 1));
    }
    // A lone grid stretched over its sheet: the text grows with the cells (never shrinks here).
    if (fill && settings.gridsPerSheet <= 1)
        page.textGrowth = std::max(1.0, std::min(w / std::max(1, settings.colW), h / std::max(1, settings.rowH)));
    const double labelW = w;
    const double numberW = fill ? 3.0 * w / 8.0 : std::round(3.0 * w / 8.0);
    const double timeW = 1.5 * w;
    // Row heights: a period whose cells hold more lines than the row (a sports ground shared by
    // several classes) takes some of the page's free height, so its text need not shrink or be cut.
    std::vector<double> heights(static_cast<size_t>(periods + 1), h);
    if (!fill) {
        std::vector<double> need(heights);
        double wanted = 0;
        for (int p = 1; p <= periods; ++p) {
            int lines = 0;
            for (int d = 2; d <= days + 1; ++d) {
                const size_t i = static_cast<size_t>(p * textCols + d);
                if (i >= cellsOf.size()) continue;
                int n = 0;
                for (const QStringList& lesson : cellsOf[i]) n += static_cast<int>(lesson.size());
                lines = std::max(lines, n);
            }
            need[static_cast<size_t>(p)] = std::max(h, lines * kComfortableLine + 4);
            wanted += need[static_cast<size_t>(p)] - h;
        }
        const double spare = area.height() - f.Fixed() - (periods + 1) * h;
        if (wanted > 0 && spare > 0) {
            const double share = std::min(1.0, spare / wanted);
            for (int p = 1; p <= periods; ++p)
                heights[static_cast<size_t>(p)] = h + (need[static_cast<size_t>(p)] - h) * share;
        }
    } else if (periods > 0) {
        // Stretched over the sheet (or its part of one): the periods share the height by what
        // their fullest cells need in the smallest text, so that a period of odd- and even-week
        // lessons is not cut while the others have room to spare.
        std::vector<double> need(heights.size(), 0);
        double total = 0;
        for (int p = 1; p <= periods; ++p) {
            std::vector<CellLessons> row;
            for (int d = 2; d <= days + 1; ++d) {
                const size_t i = static_cast<size_t>(p * textCols + d);
                if (i < cellsOf.size()) row.push_back(cellsOf[i]);
            }
            const double lines = std::max(1.0, FullestCellLines(row, w - 2 * CellPad(w)));
            need[static_cast<size_t>(p)] = lines * kSmallestLine + 2 * CellPad(w) + 1;
            total += need[static_cast<size_t>(p)];
        }
        // Too little height for all: every period keeps one line (its number and time), the
        // rest goes by what each needs beyond that.
        const double body = periods * h;
        const double least = kSmallestLine + 2 * CellPad(w) + 1;
        for (int p = 1; p <= periods; ++p) {
            const double n = need[static_cast<size_t>(p)];
            double& height = heights[static_cast<size_t>(p)];
            if (total <= body)
                height = n + (body - total) / periods;
            else if (body > periods * least)
                height = least + (body - periods * least) * (n - least) / std::max(1e-6, total - periods * least);
            else
                height = h;
        }
    }
    std::vector<double> tops(static_cast<size_t>(periods + 2), 0);
    for (int r = 0; r <= periods; ++r)
        tops[static_cast<size_t>(r + 1)] = tops[static_cast<size_t>(r)] + heights[static_cast<size_t>(r)];
    const QSizeF size(labelW + numberW + timeW + days * w, tops.back());

    page.scale = fill ? 1.0
                      : std::min({1.0, area.width() / (size.width() + kSideRoom),
                                  area.height() / (f.Fixed() + size.height())});
    const QPointF o = PlaceAround(page, f, area.width() / page.scale, size);
    const QStringList dayNamesForNotes = workspace::DayHeaders(fmt);

    const double xNumber = o.x() + labelW;
    const double xTime = xNumber + numberW;
    const double xDays = xTime + timeW;
    const double right = o.x() + size.width();
    const double bottom = o.y() + size.height();
    auto rowTop = [&](int row) { return o.y() + tops[static_cast<size_t>(row)]; };
    auto& lines = page.table.lines;
    auto& cells = page.table.texts;

    // Header row.
    cells.push_back({QRectF(o.x(), o.y(), labelW + numberW, h), u"节次"_s, true, {}, {}});
    cells.push_back({QRectF(xTime, o.y(), timeW, h), u"时间"_s, true, {}, {}});
    const QStringList dayNames = workspace::DayHeaders(fmt);
    for (int k = 0; k < days; ++k)
        cells.push_back({QRectF(xDays + k * w, o.y(), w, h), dayNames.value(k), true, {}, {}});

    // Vertical lines: the label | number line starts below the header ("节次" spans both).
    if (periods > 0) lines.emplace_back(xNumber, rowTop(1), xNumber, bottom);
    lines.emplace_back(xTime, o.y(), xTime, bottom);
    lines.emplace_back(xDays, o.y(), xDays, bottom);
    for (int k = 1; k < days; ++k) lines.emplace_back(xDays + k * w, o.y(), xDays + k * w, bottom);

    // Segment labels over their rows; row separators.
    const std::vector<int> numbers = workspace::PeriodNumbers(fmt);
    int row = 1;
    for (const SegmentPart& part : SegmentParts(fmt)) {
        if (part.count <= 0) continue;
        cells.push_back({QRectF(o.x(), rowTop(row), labelW, rowTop(row + part.count) - rowTop(row)),
                         QString::fromUtf16(part.label),
                         true,
                         {},
                         {}});
        row += part.count;
    }
    for (int p = 1; p <= periods; ++p) {
        const double y = rowTop(p);
        const double rowH = heights[static_cast<size_t>(p)];
        // The line above period p: across the table at a segment boundary (and below the header).
        const bool boundary = p == 1 || fmt.SegmentOf(p) != fmt.SegmentOf(p - 1) ||
                              (p == fmt.early + fmt.morning + 1 && fmt.afternoon > 0);
        lines.emplace_back(boundary ? o.x() : xNumber, y, right, y);
        cells.push_back({QRectF(xNumber, y, numberW, rowH),
                         QString::number(numbers[static_cast<size_t>(p - 1)]),
                         true,
                         {},
                         {}});
        const QString time =
            p - 1 < static_cast<int>(ws.periodTimes.size()) ? Name(ws.periodTimes[static_cast<size_t>(p - 1)]) : QString();
        if (!time.isEmpty()) cells.push_back({QRectF(xTime, y, timeW, rowH), time, true, {}, {}});
        for (int d = 2; d <= days + 1; ++d) {
            const size_t i = static_cast<size_t>(p * textCols + d);
            if (i < cellsOf.size() && !cellsOf[i].empty())
                cells.push_back(BodyText(QRectF(xDays + (d - 2) * w, y, w, rowH), cellsOf[i],
                                         dayNamesForNotes.value(d - 2) + u"第"_s +
                                             QString::number(numbers[static_cast<size_t>(p - 1)]) + u"节"_s,
                                         keyLine));
        }
    }
    return page;
}

QString OverviewSubject(const WorkingSet& ws, const PrintPage& source) {
    switch (source.kind) {
        case ViewKind::ClassOverview:
            return u"全部班级"_s;
        case ViewKind::TeacherOverview:
            return u"全部教师"_s;
        case ViewKind::VenueOverview:
            return u"全部场地"_s;
        case ViewKind::GradeOverview:
            if (source.row >= 1 && source.row <= static_cast<int>(ws.grades.size()))
                return u"年级名称："_s + Name(ws.Grade(source.row).name);
            return {};
        default:
            return {};
    }
}

QString ItemName(const WorkingSet& ws, ViewKind kind, int item) {
    if (kind == ViewKind::TeacherOverview)
        return item >= 1 && item <= static_cast<int>(ws.teachers.size()) ? Name(ws.Teacher(item).name) : QString();
    if (kind == ViewKind::VenueOverview)
        return item >= 1 && item <= static_cast<int>(ws.venues.size()) ? Name(ws.Venue(item).name) : QString();
    return item >= 1 && item <= static_cast<int>(ws.classes.size()) ? Name(ws.Class(item).name) : QString();
}

QString OverviewHeader(ViewKind kind) {
    if (kind == ViewKind::TeacherOverview) return u"教师姓名"_s;
    if (kind == ViewKind::VenueOverview) return u"场地名称"_s;
    return u"班级名称"_s;
}

// Width of a line at 6 points (8 pixels), estimated without fonts: a Chinese character is one
// em, anything else a little over half of one.
double SmallestWidth(const QString& line) {
    double width = 0;
    for (const QChar c : line) width += c.unicode() >= 0x2E80 ? 8.0 : 4.6;
    return width;
}

// Room beside the text of a cell `width` wide, as the painter leaves it.
double CellPad(double width) { return std::clamp(width * 0.04, 0.5, 2.0); }

// Lines (in units of one line, the gaps between lessons included) of the fullest cell when each
// line is wrapped to `room` pixels at 6 points; a line with a week mark counts in the short form
// ("音乐单") when that takes fewer lines, as the painter then prints it.
double FullestCellLines(const std::vector<CellLessons>& cells, double room) {
    double most = 0;
    room = std::max(room, 8.0);
    // A wrapped line breaks between whole pieces ("(5)班", "[双周]"), so its lines are filled to
    // about four fifths.
    auto linesOf = [room](const QString& line) {
        const double width = SmallestWidth(line);
        return width <= room ? 1 : static_cast<int>(std::ceil(width / (room * 0.8) - 1e-9));
    };
    for (const CellLessons& cell : cells) {
        double n = 0;
        for (const QStringList& lesson : cell) {
            if (n > 0) n += 0.3;
            for (const QString& line : lesson) {
                QString compact = line;
                compact.replace(u"[单周]"_s, u"单"_s).replace(u"[双周]"_s, u"双"_s);
                n += std::min(linesOf(line), linesOf(compact));
            }
        }
        most = std::max(most, n);
    }
    return most;
}

// Cell width and height of a fitted overview on `area` (rows fitted to the page width grow
// further to hold their own fullest cell, see OverviewPages).
QSizeF FittedCell(const WorkingSet& ws, int items, OverviewFit fit, const PrintSettings& settings,
                  QSizeF area) {
    const int columns = ws.format.DayCount() * std::max(0, ws.format.PeriodCount());
    const double w = std::max(1.0, (area.width() - kSideRoom) / (2 + columns));
    // Rows keep the proportion of the cells as set, but hold two lines of the smallest text.
    double h = std::max(settings.rowH * w / settings.colW, 2 * kSmallestLine + 4);
    if (fit == OverviewFit::Page) {
        // Rows share the height; a short table keeps sensible rows rather than stretching.
        const double room = (area.height() - FrameOf(settings).Fixed()) / (2 + std::max(1, items));
        h = std::max(1.0, std::min(room, 2.0 * std::max<double>(settings.rowH, w)));
    }
    return {w, h};
}

int OverviewItemCount(const WorkingSet& ws, const PrintPage& source) {
    return static_cast<int>(workspace::BuildViewModel(ws, source.kind, source.row).items.size());
}

std::vector<TimetablePage> OverviewPages(const WorkingSet& ws, const PrintPage& source,
                                         const workspace::ViewModel& view,
                                         const std::vector<CellLessons>& cellsOf,
                                         const PrintSettings& settings, const PageOptions& options,
                                         QSizeF area, int keyLine) {
    const ProjectFormat& fmt = ws.format;
    const int days = fmt.DayCount();
    const int periods = std::max(0, fmt.PeriodCount());
    const int items = static_cast<int>(view.items.size());
    const OverviewFit fit = FitOf(settings, source.kind);
    const int textCols = view.layout.cols;
    const Frame f = FrameOf(settings);
    QStringList names;
    for (int i = 0; i < items; ++i) names << ItemName(ws, source.kind, view.items[static_cast<size_t>(i)]);
    double widestName = SmallestWidth(OverviewHeader(source.kind));
    for (const QString& n : names) widestName = std::max(widestName, SmallestWidth(n));

    double w = settings.colW;
    double h = settings.rowH;
    double nameW = 2 * w;
    if (fit != OverviewFit::None) {
        const QSizeF cell = FittedCell(ws, items, fit, settings, area);
        h = cell.height();
        // The name column holds the longest name on one line of the smallest text (up to a
        // quarter of the width); the period columns share the rest.
        nameW = std::max(2 * cell.width(), std::min(widestName * 1.05 + 6, area.width() / 4));
        w = std::max(1.0, (area.width() - kSideRoom - nameW) / std::max(1, days * periods));
    }
    const double dayW = periods * w;

    // Scale only when one day (or one row) does not fit; then split at days and rows.
    const double scale =
        fit != OverviewFit::None
            ? 1.0
            : std::min({1.0, area.width() / (nameW + dayW + kSideRoom), area.height() / (f.Fixed() + 3 * h)});
    // One line of the smallest text as printed, in pixels of this page, with the cell's padding.
    const double line = kSmallestLine / scale;
    const double oneLine = line + 2 * CellPad(w) + 1;
    const double headerLine = line + 2 * CellPad(dayW) + 1;
    auto linesFor = [&](const QString& text, double width) {
        return std::max(1, static_cast<int>(std::ceil(SmallestWidth(text) / scale / std::max(width - 4, 8.0) - 1e-9)));
    };
    // Header rows: the day names, and the period labels ("上1", "下5", ...) that may need two lines
    // in very narrow columns.
    const double dayRowH = std::max(h, headerLine);
    int labelLines = 1;
    for (int p = 1; p <= periods; ++p) labelLines = std::max(labelLines, linesFor(OverviewPeriodLabel(fmt, p), w));
    const double labelRowH = std::max(h, labelLines * line + 2 * CellPad(w) + 1);
    const double headerH = dayRowH + labelRowH;

    // Row heights: each row holds its name and its fullest cell in the smallest text. Fitted to
    // the page, rows share the height when they all fit on the sheet, and otherwise go on to
    // further sheets under repeated header rows.
    std::vector<double> rowH(static_cast<size_t>(items), h);
    std::vector<double> need(static_cast<size_t>(items), oneLine);
    for (int i = 0; i < items; ++i) {
        const auto first = cellsOf.begin() + std::min<std::ptrdiff_t>((2 + i) * textCols, std::ssize(cellsOf));
        const auto last = cellsOf.begin() + std::min<std::ptrdiff_t>((3 + i) * textCols, std::ssize(cellsOf));
        const double lines =
            std::max(FullestCellLines(std::vector<CellLessons>(first, last), (w - 2 * CellPad(w)) * scale),
                     static_cast<double>(linesFor(names.value(i), nameW)));
        need[static_cast<size_t>(i)] = lines * line + 2 * CellPad(nameW) + 1;
    }
    const double bandW = area.width() / scale;
    const double bandH = area.height() / scale;
    const double rowRoom = bandH - f.Fixed() - headerH + 1e-6;
    if (fit == OverviewFit::Page) {
        double total = 0;
        for (double n : need) total += n;
        const double spare = rowRoom - kNoteRoom - total;
        for (int i = 0; i < items; ++i) {
            const double n = need[static_cast<size_t>(i)];
            const double stretched = spare > 0 && total > 0 ? n + spare * n / total : n;
            rowH[static_cast<size_t>(i)] = std::min(stretched, std::max(n, 2.0 * std::max<double>(settings.rowH, w)));
        }
    } else {
        for (int i = 0; i < items; ++i)
            rowH[static_cast<size_t>(i)] = std::max(h, need[static_cast<size_t>(i)]);
    }
    const int daysPerPart =
        fit != OverviewFit::None
            ? std::max(days, 1)
            : std::clamp(static_cast<int>(std::floor((bandW - kSideRoom - nameW) / std::max(dayW, 1.0))), 1,
                         std::max(days, 1));
    // Rows of each part: as many as the sheet holds below the two header rows (at least one).
    std::vector<std::pair<int, int>> rowRanges;  // first item, count
    for (int i = 0; i < items;) {
        int n = 0;
        double used = 0;
        while (i + n < items && (n == 0 || used + rowH[static_cast<size_t>(i + n)] <= rowRoom))
            used += rowH[static_cast<size_t>(i + n++)];
        rowRanges.emplace_back(i, n);
        i += n;
    }
    if (rowRanges.empty()) rowRanges.emplace_back(0, 0);
    const int dayParts = (days + daysPerPart - 1) / daysPerPart;
    const int rowParts = static_cast<int>(rowRanges.size());
    const QStringList dayNames = workspace::DayHeaders(fmt);

    std::vector<TimetablePage> pages;
    for (int rp = 0; rp < rowParts; ++rp) {
        const auto [firstItem, itemCount] = rowRanges[static_cast<size_t>(rp)];
        double rowsHeight = 0;
        for (int i = 0; i < itemCount; ++i) rowsHeight += rowH[static_cast<size_t>(firstItem + i)];
        for (int dp = 0; dp < dayParts; ++dp) {
            const int firstDay = 2 + dp * daysPerPart;
            const int dayCount = std::min(daysPerPart, days - dp * daysPerPart);
            TimetablePage page;
            page.source = source;
            page.part = static_cast<int>(pages.size()) + 1;
            page.parts = rowParts * dayParts;
            page.scale = scale;
            page.area = area;
            page.title = Name(ws.kbmc);
            page.footer = FooterText(options.date);
            page.leftHeading = OverviewSubject(ws, source);
            if (page.parts > 1) page.rightHeading = u"第%1部分 共%2部分"_s.arg(page.part).arg(page.parts);
            const QSizeF size(nameW + dayCount * dayW, headerH + rowsHeight);
            const QPointF o = PlaceAround(page, f, bandW, size);
            const double right = o.x() + size.width();
            const double bottom = o.y() + size.height();
            auto& lines = page.table.lines;
            auto& cells = page.table.texts;

            cells.push_back({QRectF(o.x(), o.y(), nameW, headerH), OverviewHeader(source.kind), true, {}, {}});
            lines.emplace_back(o.x() + nameW, o.y(), o.x() + nameW, bottom);
            lines.emplace_back(o.x() + nameW, o.y() + dayRowH, right, o.y() + dayRowH);
            lines.emplace_back(o.x(), o.y() + headerH, right, o.y() + headerH);
            for (int k = 0; k < dayCount; ++k) {
                const int d = firstDay + k;
                const double x = o.x() + nameW + k * dayW;
                if (k > 0) lines.emplace_back(x, o.y(), x, bottom);
                cells.push_back({QRectF(x, o.y(), dayW, dayRowH), dayNames.value(d - 2), true, {}, {}});
                for (int p = 1; p <= periods; ++p) {
                    const double px = x + (p - 1) * w;
                    if (p > 1) lines.emplace_back(px, o.y() + dayRowH, px, bottom);
                    cells.push_back(
                        {QRectF(px, o.y() + dayRowH, w, labelRowH), OverviewPeriodLabel(fmt, p), true, {}, {}});
                }
            }
            double y = o.y() + headerH;
            for (int i = 0; i < itemCount; ++i) {
                const int index = firstItem + i;
                if (i > 0) y += rowH[static_cast<size_t>(index - 1)];
                const double itemH = rowH[static_cast<size_t>(index)];
                if (i > 0) lines.emplace_back(o.x(), y, right, y);
                const QString& itemName = names[index];
                cells.push_back({QRectF(o.x(), y, nameW, itemH), itemName, true, {}, {}});
                for (int k = 0; k < dayCount; ++k) {
                    const int d = firstDay + k;
                    for (int p = 1; p <= periods; ++p) {
                        const size_t t =
                            static_cast<size_t>((2 + index) * textCols + workspace::OverviewColumn(d, p, periods));
                        if (t < cellsOf.size() && !cellsOf[t].empty())
                            cells.push_back(BodyText(
                                QRectF(o.x() + nameW + k * dayW + (p - 1) * w, y, w, itemH), cellsOf[t],
                                itemName + u" "_s + dayNames.value(d - 2) + OverviewPeriodLabel(fmt, p), keyLine));
                    }
                }
            }
            pages.push_back(std::move(page));
        }
    }
    return pages;
}

}  // namespace

QSizeF PrintableAreaPx(const QPageLayout& layout) {
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    return {mm.width() / 25.4 * 96.0, mm.height() / 25.4 * 96.0};
}

QString FooterText(const QString& date) {
    return u"《"_s + QString::fromUtf16(kProgramTitle) + u"》制作 "_s + date;
}

QString OverviewPeriodLabel(const ProjectFormat& format, int period) {
    const std::vector<int> numbers = workspace::PeriodNumbers(format);
    if (period < 1 || period > static_cast<int>(numbers.size())) return {};
    const QString number = QString::number(numbers[static_cast<size_t>(period - 1)]);
    if (period <= format.early) return u"早"_s + number;
    if (period <= format.early + format.morning) return u"上"_s + number;
    if (period <= format.early + format.morning + format.afternoon) return u"下"_s + number;
    return u"晚"_s + number;
}

std::pair<QString, QString> HeadingFields(const WorkingSet& ws, const PrintPage& page) {
    const int r = page.row;
    switch (page.kind) {
        case ViewKind::TeacherWeek: {
            if (r < 1 || r > static_cast<int>(ws.teachers.size())) return {u"教师姓名："_s, u"任教科目："_s};
            std::vector<bool> teaches(ws.subjects.size() + 1, false);
            for (const PlanRow& p : ws.plan)
                if (p.teacher == r && p.subject >= 1 && p.subject <= static_cast<int>(ws.subjects.size()))
                    teaches[static_cast<size_t>(p.subject)] = true;
            QStringList subjects;
            for (int s = 1; s <= static_cast<int>(ws.subjects.size()); ++s)
                if (teaches[static_cast<size_t>(s)]) subjects << Name(ws.Subject(s).name);
            return {u"教师姓名："_s + Name(ws.Teacher(r).name), u"任教科目："_s + subjects.join(u"、"_s)};
        }
        case ViewKind::VenueWeek:
            if (r < 1 || r > static_cast<int>(ws.venues.size())) return {u"场地名称："_s, u"管理员："_s};
            return {u"场地名称："_s + Name(ws.Venue(r).name), u"管理员："_s + Name(ws.Venue(r).keeper)};
        case ViewKind::ClassWeek:
            if (r < 1 || r > static_cast<int>(ws.classes.size())) return {u"班级名称："_s, u"班主任："_s};
            return {u"班级名称："_s + Name(ws.Class(r).name), u"班主任："_s + Name(ws.Class(r).headTeacher)};
        default:
            return {};
    }
}

OverviewFit FitOf(const PrintSettings& settings, ViewKind kind) {
    switch (kind) {
        case ViewKind::ClassOverview:
        case ViewKind::GradeOverview:
            return settings.classFit;
        case ViewKind::TeacherOverview:
            return settings.teacherFit;
        case ViewKind::VenueOverview:
            return settings.venueFit;
        default:
            return OverviewFit::None;
    }
}

QString TeacherLoadLine(const WorkingSet& ws, int teacherRow) {
    const TeacherWeekLoad load = TeacherLoad(ws, teacherRow);
    QStringList classes;
    for (int c : load.classes) classes << Name(ws.Class(c).name);
    return u"任教班级："_s + classes.join(u"、"_s) + u"    周课时："_s +
           QString::number(load.lessons, 'g', 4);
}

QPageLayout RunPageLayout(const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                          const PrintSettings& settings) {
    const bool overviews =
        !timetables.empty() && std::all_of(timetables.begin(), timetables.end(),
                                           [](const PrintPage& t) { return workspace::IsOverview(t.kind); });
    if (!overviews) return PageLayoutOf(settings);
    if (!OverviewOrientationIsAuto(settings)) return OverviewPageLayoutOf(settings, false);
    // The orientation whose smallest fitted cell is larger; unfitted overviews are wide: landscape.
    double portrait = 0, landscape = 0;
    bool anyFit = false;
    for (const PrintPage& t : timetables) {
        const OverviewFit fit = FitOf(settings, t.kind);
        if (fit == OverviewFit::None) continue;
        anyFit = true;
        const int items = OverviewItemCount(ws, t);
        // Rows that cannot share one sheet at a line each go on to further sheets: then the width
        // of the cells counts up to what holds a name of four characters in the smallest text,
        // and beyond that the taller sheet, which takes more rows.
        auto quality = [&](bool wide) {
            const QSizeF area = PrintableAreaPx(OverviewPageLayoutOf(settings, wide));
            const QSizeF cell = FittedCell(ws, items, fit, settings, area);
            const bool oneSheet = cell.height() >= kSmallestLine + 4;
            if (fit == OverviewFit::Page && oneSheet)
                return std::min(cell.width() / settings.colW, cell.height() / settings.rowH);
            if (fit == OverviewFit::Page)
                return std::min(cell.width(), kReadableCell) / settings.colW + area.height() * 1e-6;
            return cell.width() / settings.colW;
        };
        portrait = portrait == 0 ? quality(false) : std::min(portrait, quality(false));
        landscape = landscape == 0 ? quality(true) : std::min(landscape, quality(true));
    }
    return OverviewPageLayoutOf(settings, !anyFit || landscape >= portrait);
}

std::vector<TimetablePage> BuildTimetablePages(const WorkingSet& ws, const PrintPage& timetable,
                                               const PrintSettings& settings, const PageOptions& options,
                                               QSizeF area) {
    const workspace::ViewModel view = workspace::BuildViewModel(ws, timetable.kind, timetable.row);
    const workspace::CellTextOptions cells =
        options.cellsByKind ? PrintCellDefaults(timetable.kind) : options.cells;
    const std::vector<CellLessons> lessons = FillViewLessons(ws, view, cells);
    if (workspace::IsWeekGrid(timetable.kind)) {
        const bool fill = settings.fillPage || settings.gridsPerSheet > 1;
        return {WeekGridPage(ws, timetable, lessons, view.layout.cols, settings, options, area, fill,
                             KeyLine(cells))};
    }
    if (workspace::IsOverview(timetable.kind))
        return OverviewPages(ws, timetable, view, lessons, settings, options, area, KeyLine(cells));
    return {};
}

std::vector<TimetablePage> BuildPages(const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                                      const PrintSettings& settings, const PageOptions& options, QSizeF area) {
    std::vector<TimetablePage> pages;
    pages.reserve(timetables.size());
    // Two grids share a sheet side by side when it lies, one above the other when it stands;
    // four go two by two.
    const int perSheet =
        settings.gridsPerSheet == 2 || settings.gridsPerSheet == 4 ? settings.gridsPerSheet : 1;
    const bool wide = area.width() > area.height();
    const int cols = perSheet == 4 ? 2 : perSheet == 2 && wide ? 2 : 1;
    const int rows = perSheet / cols;
    const QSizeF slot(area.width() / cols, area.height() / rows);
    int placed = 0;  // week grids on the current sheet
    for (const PrintPage& t : timetables) {
        if (perSheet > 1 && workspace::IsWeekGrid(t.kind)) {
            std::vector<TimetablePage> more = BuildTimetablePages(ws, t, settings, options, slot);
            for (TimetablePage& p : more) {
                const int at = placed % perSheet;
                p.origin = QPointF((at % cols) * slot.width(), (at / cols) * slot.height());
                p.newSheet = at == 0;
                ++placed;
                pages.push_back(std::move(p));
            }
            continue;
        }
        placed = 0;
        std::vector<TimetablePage> more = BuildTimetablePages(ws, t, settings, options, area);
        std::move(more.begin(), more.end(), std::back_inserter(pages));
    }
    return pages;
}

}  // namespace kelvora::print
