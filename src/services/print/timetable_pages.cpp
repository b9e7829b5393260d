#include "services/print/timetable_pages.h"

#include <QPageLayout>
#include <algorithm>
#include <cmath>

#include "services/print/print_fonts.h"
#include "services/views/view_texts.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;
using workspace::ViewKind;

namespace {

constexpr double kTableGap = 4;   // between the heading line and the table
constexpr double kFooterGap = 8;  // between the table and the footer line
constexpr double kSideRoom = 20;  // at least 10 pixels beside the table on each side

// Heights of the parts around the table.
struct Frame {
    double title = 0;
    double heading = 0;
    double footer = 0;
    double Fixed() const { return kHeaderBand + title + heading + kTableGap + kFooterGap + footer; }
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
    y += f.heading + kTableGap;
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

TimetablePage WeekGridPage(const WorkingSet& ws, const PrintPage& source, const std::vector<QString>& texts,
                           int textCols, const PrintSettings& settings, const PageOptions& options, QSizeF area) {
    TimetablePage page;
    page.source = source;
    page.title = Name(ws.kbmc);
    page.footer = FooterText(options.date);
    std::tie(page.leftHeading, page.rightHeading) = HeadingFields(ws, source);

    const ProjectFormat& fmt = ws.format;
    const double w = settings.colW;
    const double h = settings.rowH;
    const int days = fmt.DayCount();
    const int periods = std::max(0, fmt.PeriodCount());
    const double labelW = w;
    const double numberW = std::round(3.0 * w / 8.0);
    const double timeW = 1.5 * w;
    const QSizeF size(labelW + numberW + timeW + days * w, (periods + 1) * h);

    const Frame f = FrameOf(settings);
    page.scale = std::min({1.0, area.width() / (size.width() + kSideRoom), area.height() / (f.Fixed() + size.height())});
    const QPointF o = PlaceAround(page, f, area.width() / page.scale, size);

    const double xNumber = o.x() + labelW;
    const double xTime = xNumber + numberW;
    const double xDays = xTime + timeW;
    const double right = o.x() + size.width();
    const double bottom = o.y() + size.height();
    auto rowTop = [&](int row) { return o.y() + row * h; };
    auto& lines = page.table.lines;
    auto& cells = page.table.texts;

    // Header row.
    cells.push_back({QRectF(o.x(), o.y(), labelW + numberW, h), u"节次"_s, true});
    cells.push_back({QRectF(xTime, o.y(), timeW, h), u"时间"_s, true});
    const QStringList dayNames = workspace::DayHeaders(fmt);
    for (int k = 0; k < days; ++k) cells.push_back({QRectF(xDays + k * w, o.y(), w, h), dayNames.value(k), true});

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
        cells.push_back({QRectF(o.x(), rowTop(row), labelW, part.count * h), QString::fromUtf16(part.label), true});
        row += part.count;
    }
    for (int p = 1; p <= periods; ++p) {
        const double y = rowTop(p);
        // The line above period p: across the table at a segment boundary (and below the header).
        const bool boundary = p == 1 || fmt.SegmentOf(p) != fmt.SegmentOf(p - 1) ||
                              (p == fmt.early + fmt.morning + 1 && fmt.afternoon > 0);
        lines.emplace_back(boundary ? o.x() : xNumber, y, right, y);
        cells.push_back({QRectF(xNumber, y, numberW, h), QString::number(numbers[static_cast<size_t>(p - 1)]), true});
        const QString time =
            p - 1 < static_cast<int>(ws.periodTimes.size()) ? Name(ws.periodTimes[static_cast<size_t>(p - 1)]) : QString();
        if (!time.isEmpty()) cells.push_back({QRectF(xTime, y, timeW, h), time, true});
        for (int d = 2; d <= days + 1; ++d) {
            const size_t i = static_cast<size_t>(p * textCols + d);
            if (i < texts.size() && !texts[i].isEmpty())
                cells.push_back({QRectF(xDays + (d - 2) * w, y, w, h), texts[i], false});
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

std::vector<TimetablePage> OverviewPages(const WorkingSet& ws, const PrintPage& source,
                                         const workspace::ViewModel& view, const std::vector<QString>& texts,
                                         const PrintSettings& settings, const PageOptions& options, QSizeF area) {
    const ProjectFormat& fmt = ws.format;
    const double w = settings.colW;
    const double h = settings.rowH;
    const int days = fmt.DayCount();
    const int periods = std::max(0, fmt.PeriodCount());
    const double nameW = 2 * w;
    const double dayW = periods * w;
    const int items = static_cast<int>(view.items.size());
    const Frame f = FrameOf(settings);

    // Scale only when one day (or one row) does not fit; then split at days and rows.
    const double scale = std::min({1.0, area.width() / (nameW + dayW + kSideRoom), area.height() / (f.Fixed() + 3 * h)});
    const double bandW = area.width() / scale;
    const double bandH = area.height() / scale;
    const int daysPerPart = std::clamp(static_cast<int>(std::floor((bandW - kSideRoom - nameW) / std::max(dayW, 1.0))), 1,
                                       std::max(days, 1));
    const int rowsPerPart = std::max(1, static_cast<int>(std::floor((bandH - f.Fixed() - 2 * h) / h)));
    const int dayParts = (days + daysPerPart - 1) / daysPerPart;
    const int rowParts = std::max(1, (items + rowsPerPart - 1) / rowsPerPart);
    const QStringList dayNames = workspace::DayHeaders(fmt);
    const std::vector<int> numbers = workspace::PeriodNumbers(fmt);
    const int textCols = view.layout.cols;

    std::vector<TimetablePage> pages;
    for (int rp = 0; rp < rowParts; ++rp) {
        const int firstItem = rp * rowsPerPart;
        const int itemCount = std::min(rowsPerPart, items - firstItem);
        for (int dp = 0; dp < dayParts; ++dp) {
            const int firstDay = 2 + dp * daysPerPart;
            const int dayCount = std::min(daysPerPart, days - dp * daysPerPart);
            TimetablePage page;
            page.source = source;
            page.part = static_cast<int>(pages.size()) + 1;
            page.parts = rowParts * dayParts;
            page.scale = scale;
            page.title = Name(ws.kbmc);
            page.footer = FooterText(options.date);
            page.leftHeading = OverviewSubject(ws, source);
            if (page.parts > 1) page.rightHeading = u"第%1部分 共%2部分"_s.arg(page.part).arg(page.parts);
            const QSizeF size(nameW + dayCount * dayW, (2 + std::max(0, itemCount)) * h);
            const QPointF o = PlaceAround(page, f, bandW, size);
            const double right = o.x() + size.width();
            const double bottom = o.y() + size.height();
            auto& lines = page.table.lines;
            auto& cells = page.table.texts;

            cells.push_back({QRectF(o.x(), o.y(), nameW, 2 * h), OverviewHeader(source.kind), true});
            lines.emplace_back(o.x() + nameW, o.y(), o.x() + nameW, bottom);
            lines.emplace_back(o.x() + nameW, o.y() + h, right, o.y() + h);
            lines.emplace_back(o.x(), o.y() + 2 * h, right, o.y() + 2 * h);
            for (int k = 0; k < dayCount; ++k) {
                const int d = firstDay + k;
                const double x = o.x() + nameW + k * dayW;
                if (k > 0) lines.emplace_back(x, o.y(), x, bottom);
                cells.push_back({QRectF(x, o.y(), dayW, h), dayNames.value(d - 2), true});
                for (int p = 1; p <= periods; ++p) {
                    const double px = x + (p - 1) * w;
                    if (p > 1) lines.emplace_back(px, o.y() + h, px, bottom);
                    cells.push_back({QRectF(px, o.y() + h, w, h), QString::number(numbers[static_cast<size_t>(p - 1)]), true});
                }
            }
            for (int i = 0; i < itemCount; ++i) {
                const int index = firstItem + i;
                const double y = o.y() + (2 + i) * h;
                if (i > 0) lines.emplace_back(o.x(), y, right, y);
                cells.push_back({QRectF(o.x(), y, nameW, h),
                                 ItemName(ws, source.kind, view.items[static_cast<size_t>(index)]), true});
                for (int k = 0; k < dayCount; ++k) {
                    const int d = firstDay + k;
                    for (int p = 1; p <= periods; ++p) {
                        const size_t t =
                            static_cast<size_t>((2 + index) * textCols + workspace::OverviewColumn(d, p, periods));
                        if (t < texts.size() && !texts[t].isEmpty())
                            cells.push_back({QRectF(o.x() + nameW + k * dayW + (p - 1) * w, y, w, h), texts[t], false});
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

std::vector<TimetablePage> BuildTimetablePages(const WorkingSet& ws, const PrintPage& timetable,
                                               const PrintSettings& settings, const PageOptions& options,
                                               QSizeF area) {
    const workspace::ViewModel view = workspace::BuildViewModel(ws, timetable.kind, timetable.row);
    const std::vector<QString> texts = workspace::FillViewTexts(ws, view, options.cells);
    if (workspace::IsWeekGrid(timetable.kind))
        return {WeekGridPage(ws, timetable, texts, view.layout.cols, settings, options, area)};
    if (workspace::IsOverview(timetable.kind)) return OverviewPages(ws, timetable, view, texts, settings, options, area);
    return {};
}

std::vector<TimetablePage> BuildPages(const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                                      const PrintSettings& settings, const PageOptions& options, QSizeF area) {
    std::vector<TimetablePage> pages;
    pages.reserve(timetables.size());
    for (const PrintPage& t : timetables) {
        std::vector<TimetablePage> more = BuildTimetablePages(ws, t, settings, options, area);
        std::move(more.begin(), more.end(), std::back_inserter(pages));
    }
    return pages;
}

}  // namespace kelvora::print
