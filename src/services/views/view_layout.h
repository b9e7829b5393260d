#pragma once
// Geometry of the timetable views, free of widgets: which node shows which view, the grid size,
// the fixed rows and columns, merged header cells and labels, and the mapping between grid cells
// and (day, period) coordinates.
//
// Coordinates: day d runs 2..D+1 (2 = Monday), period p 1..P through the whole day. A week grid
// shows day d in column d and period p in row p; an overview shows day d, period p in column
// (d - 2) * P + p of the row of its class, teacher or venue (rows from 2).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "engine/model/working_set.h"

namespace kelvora::workspace {

// The seven views of the main grid, plus none for the root.
enum class ViewKind {
    None,             // the root: no grid
    ClassOverview,    // "班级课表": all classes
    GradeOverview,    // a grade: its classes
    TeacherOverview,  // "教师课表": all teachers
    VenueOverview,    // "场地课表": all venues
    ClassWeek,        // a class
    TeacherWeek,      // a teacher
    VenueWeek,        // a venue
};

bool IsOverview(ViewKind kind);
bool IsWeekGrid(ViewKind kind);

// A merged (or single) labelled cell of a layout.
struct GridLabel {
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    QString text;
};

// Everything a layout operation sets on the grid before the fill.
struct GridLayout {
    int rows = 0;
    int cols = 0;
    int fixedRows = 0;
    int fixedCols = 0;
    bool gridLines = true;
    int defaultColWidth = 66;
    int defaultRowHeight = 30;
    std::vector<std::pair<int, int>> colWidths;   // (column, width) overriding the default
    std::vector<std::pair<int, int>> rowHeights;  // (row, height) overriding the default
    std::vector<GridLabel> labels;                // fixed-cell texts, with their spans

    // First body row / column (the first non-fixed ones).
    int FirstBodyRow() const { return fixedRows; }
    int FirstBodyCol() const { return fixedCols; }
};

// Texts "星期一".."星期日" of the taught days, in day order (index day - 2). With Sunday taught and
// Saturday not, the last one is "星期日".
QStringList DayHeaders(const ProjectFormat& format);

// Period numbers as the views show them, index period - 1: early 1..Z, morning and afternoon
// 1..S+X without a break, evening 1..W.
std::vector<int> PeriodNumbers(const ProjectFormat& format);

// Week grid of a class, teacher or venue (and of the current-teacher panel when `panelVariant`,
// whose header row is RowH - 3 high).
GridLayout WeekGridLayout(const ProjectFormat& format, bool panelVariant = false);

// Overview: header "班级名称" / "教师姓名" / "场地名称" over two rows, one merged day header per
// taught day over P columns, period numbers in row 1 and the names from row 2.
GridLayout OverviewLayout(const ProjectFormat& format, const QString& header, const QStringList& names);

// Cell <-> (day, period).
struct DayPeriod {
    int day = 0;
    int period = 0;
    bool operator==(const DayPeriod&) const = default;
};
inline int OverviewColumn(int day, int period, int periodCount) { return (day - 2) * periodCount + period; }
// Column 1.. of an overview row; nullopt for column 0 or P = 0.
std::optional<DayPeriod> OverviewDayPeriod(int column, int periodCount);
// The (day, period) a grid cell stands for in a view; nullopt for fixed cells, cells outside the
// days and periods, and the root.
std::optional<DayPeriod> CellDayPeriod(ViewKind kind, int row, int column, const ProjectFormat& format);
// The grid cell (row, column) of (day, period) on overview row `row` or in a week grid.
std::pair<int, int> GridCellOf(ViewKind kind, int overviewRow, DayPeriod at, const ProjectFormat& format);

// Rows of the overviews, as row numbers of the WorkingSet, in display order (display row 2 + index).
std::vector<int> ClassesInGradeOrder(const WorkingSet& ws);           // grades in order, then classes
std::vector<int> ClassesOfGrade(const WorkingSet& ws, int gradeRow);  // in class order
std::vector<int> TeachersByName(const WorkingSet& ws);                // ascending by TeacherXM
std::vector<int> VenuesInOrder(const WorkingSet& ws);                 // venue row order

}  // namespace kelvora::workspace
