/*
 * Describes the grid shapes of week and overview views and maps between grid cells and day/period.
 * A week grid has a header row, two label columns (part of day, period number) and one column per
 * day. An overview has two header rows, one name column and one column per day and period.
 * CellDayPeriod and GridCellOf convert in both directions, with days numbered from 2 and periods
 * from 1, and the list helpers give the item rows an overview shows.
 */
#include "services/views/view_layout.h"

#include <algorithm>

#include "services/views/name_order.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

bool IsOverview(ViewKind kind) {
    return kind == ViewKind::ClassOverview || kind == ViewKind::GradeOverview ||
           kind == ViewKind::TeacherOverview || kind == ViewKind::VenueOverview;
}

bool IsWeekGrid(ViewKind kind) {
    return kind == ViewKind::ClassWeek || kind == ViewKind::TeacherWeek || kind == ViewKind::VenueWeek;
}

// Monday to Friday always; Saturday and Sunday only when the format turns them on.
QStringList DayHeaders(const ProjectFormat& format) {
    QStringList days{u"星期一"_s, u"星期二"_s, u"星期三"_s, u"星期四"_s, u"星期五"_s};
    if (format.saturday) days << u"星期六"_s;
    if (format.sunday) days << u"星期日"_s;
    return days;
}

// Numbering restarts per block: early periods count from 1, morning and afternoon share one count,
// evening restarts. E.g. early 1, morning 4, afternoon 3, evening 2 give 1, 1..7, 1, 2.
std::vector<int> PeriodNumbers(const ProjectFormat& format) {
    std::vector<int> numbers;
    numbers.reserve(static_cast<size_t>(std::max(0, format.PeriodCount())));
    for (int i = 1; i <= format.early; ++i) numbers.push_back(i);
    for (int i = 1; i <= format.morning + format.afternoon; ++i) numbers.push_back(i);
    for (int i = 1; i <= format.evening; ++i) numbers.push_back(i);
    return numbers;
}

GridLayout WeekGridLayout(const ProjectFormat& format, bool panelVariant) {
    GridLayout layout;
    const int periods = format.PeriodCount();
    const QStringList days = DayHeaders(format);
    // The two label columns come before the day columns.
    layout.cols = 2 + static_cast<int>(days.size());
    layout.defaultColWidth = format.colW;
    layout.defaultRowHeight = format.rowH;
    layout.colWidths = {{0, 50}, {1, 20}};
    // The panel variant's header row is 3 shorter than format.rowH.
    if (panelVariant) layout.rowHeights.push_back({0, format.rowH - 3});
    layout.labels.push_back({0, 0, 1, 2, u"节次"_s});
    for (int i = 0; i < days.size(); ++i) layout.labels.push_back({0, 2 + i, 1, 1, days[i]});
    // With no periods, a placeholder grid of one body row is returned, without fixed label columns
    // or grid lines.
    if (periods <= 0) {
        layout.rows = 2;
        layout.fixedCols = 0;
        layout.fixedRows = 1;
        layout.gridLines = false;
        return layout;
    }
    layout.rows = periods + 1;
    layout.fixedCols = 2;
    layout.fixedRows = 1;
    layout.gridLines = true;

    struct Part {
        int count;
        const char16_t* label;
    };
    // The parts come in the order PeriodNumbers uses, so part labels and period numbers line up
    // row for row.
    const Part parts[] = {{format.early, u"早自习"},
                          {format.morning, u"上午"},
                          {format.afternoon, u"下午"},
                          {format.evening, u"晚自习"}};
    const std::vector<int> numbers = PeriodNumbers(format);
    int row = 1;
    for (const Part& part : parts) {
        if (part.count <= 0) continue;
        // Each part label spans its count of rows in column 0, and empty parts take no rows; e.g.
        // morning 4 and afternoon 3 put their labels on rows 1–4 and 5–7.
        layout.labels.push_back({row, 0, part.count, 1, QString::fromUtf16(part.label)});
        row += part.count;
    }
    for (int p = 1; p <= periods; ++p)
        layout.labels.push_back({p, 1, 1, 1, QString::number(numbers[static_cast<size_t>(p - 1)])});
    return layout;
}

GridLayout OverviewLayout(const ProjectFormat& format, const QString& header, const QStringList& names) {
    GridLayout layout;
    const int periods = format.PeriodCount();
    const QStringList days = DayHeaders(format);
    // One column per day and period, plus the name column; e.g. 5 days of 8 periods give 41.
    layout.cols = static_cast<int>(days.size()) * std::max(0, periods) + 1;
    layout.defaultColWidth = 42;
    layout.defaultRowHeight = 23;
    layout.colWidths = {{0, 60}};
    layout.fixedRows = 2;
    // The header spans both header rows of column 0.
    layout.labels.push_back({0, 0, 2, 1, header});
    if (periods > 0) {
        const std::vector<int> numbers = PeriodNumbers(format);
        for (int k = 0; k < days.size(); ++k) {
            // Day k's header spans its periods' columns, starting at k * periods + 1.
            layout.labels.push_back({0, k * periods + 1, 1, periods, days[k]});
            for (int p = 1; p <= periods; ++p)
                layout.labels.push_back(
                    {1, k * periods + p, 1, 1, QString::number(numbers[static_cast<size_t>(p - 1)])});
        }
    }
    const int n = static_cast<int>(names.size());
    // Without names the grid is three rows, with no fixed column and no grid lines.
    if (n > 0) {
        layout.rows = n + 2;
        layout.fixedCols = 1;
        layout.gridLines = true;
    } else {
        layout.rows = 3;
        layout.fixedCols = 0;
        layout.gridLines = false;
    }
    for (int i = 0; i < n; ++i) layout.labels.push_back({2 + i, 0, 1, 1, names[i]});
    return layout;
}

// Column 1 is day 2, period 1. E.g. with 8 periods, column 10 gives 9 / 8 + 2 = 3 and 9 % 8 + 1 =
// 2: day 3, period 2.
std::optional<DayPeriod> OverviewDayPeriod(int column, int periodCount) {
    if (column < 1 || periodCount <= 0) return std::nullopt;
    return DayPeriod{(column - 1) / periodCount + 2, (column - 1) % periodCount + 1};
}

std::optional<DayPeriod> CellDayPeriod(ViewKind kind, int row, int column, const ProjectFormat& format) {
    const int periods = format.PeriodCount();
    const int lastDay = format.LastDay();
    if (IsOverview(kind)) {
        // Rows 0 and 1 of an overview are headers.
        if (row < 2) return std::nullopt;
        auto at = OverviewDayPeriod(column, periods);
        // Columns past the last shown day give no day/period.
        if (!at || at->day > lastDay) return std::nullopt;
        return at;
    }
    if (IsWeekGrid(kind)) {
        // In a week grid the column is the day number itself, since day numbering starts at 2 just
        // after the two label columns, and the row is the period.
        if (column < 2 || column > lastDay || row < 1 || row > periods) return std::nullopt;
        return DayPeriod{column, row};
    }
    return std::nullopt;
}

std::pair<int, int> GridCellOf(ViewKind kind, int overviewRow, DayPeriod at, const ProjectFormat& format) {
    // Overviews take the caller's row and OverviewColumn for the column; week grids use the period
    // as row and the day as column.
    if (IsOverview(kind)) return {overviewRow, OverviewColumn(at.day, at.period, format.PeriodCount())};
    return {at.period, at.day};
}

std::vector<int> ClassesInGradeOrder(const WorkingSet& ws) {
    std::vector<int> rows;
    rows.reserve(ws.classes.size());
    // Classes are grouped by grade row, in class order within each grade; a class whose grade lies
    // outside 1..grades is left out.
    for (int g = 1; g <= static_cast<int>(ws.grades.size()); ++g)
        for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
            if (ws.Class(c).grade == g) rows.push_back(c);
    return rows;
}

std::vector<int> ClassesOfGrade(const WorkingSet& ws, int gradeRow) {
    std::vector<int> rows;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
        if (ws.Class(c).grade == gradeRow) rows.push_back(c);
    return rows;
}

std::vector<int> TeachersByName(const WorkingSet& ws) { return app::TeacherRowsByName(ws); }

std::vector<int> VenuesInOrder(const WorkingSet& ws) {
    std::vector<int> rows(ws.venues.size());
    // Venue rows 1..n in table order.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i) + 1;
    return rows;
}

}  // namespace kelvora::workspace
