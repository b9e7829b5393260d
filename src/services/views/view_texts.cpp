/*
 * Builds the widget-free model of a timetable view and fills its body cell texts and tool tips
 * from the WorkingSet's grid. BuildViewModel picks the layout and, for overviews, the ordered
 * rows; FillViewTexts and FillViewToolTips take that model and return one string per grid cell in
 * row-major order. Class views read each cell's lessons straight from the grid through CellText.
 * Teacher and venue views first scan every class through GatherByTime, which merges a
 * combined-class lesson met in several classes into one entry listing all of them. Every loop is
 * clamped to both the project format and the grid's own size, and every write is checked against
 * the layout bounds.
 */
#include "services/views/view_texts.h"

#include <algorithm>

#include "engine/rules/primitives.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

// Linear search that mirrors ItemOfRow: index i shows on grid row i + 2. When an item appears
// twice the first row wins; 0 means the item is not shown.
int ViewModel::RowOfItem(int item) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return static_cast<int>(i) + 2;
    return 0;
}

namespace {

QStringList ClassNames(const WorkingSet& ws, const std::vector<int>& rows) {
    QStringList names;
    // Names stay in the order of `rows`, so label i of the overview matches items[i] and grid row
    // 2 + i.
    for (int c : rows) names << QString::fromStdString(ws.Class(c).name);
    return names;
}

// Overview row of every teacher / venue row number (index row - 1), 0 when not shown.
std::vector<int> RowIndex(const std::vector<int>& items, size_t count) {
    // Rows outside 1..count in `items` are ignored, and a duplicated item keeps its last row.
    // Example: items {5, 2} with count 6 give rowOf[4] = 2 and rowOf[1] = 3, every other entry 0.
    std::vector<int> rowOf(count, 0);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] >= 1 && static_cast<size_t>(items[i]) <= count)
            rowOf[static_cast<size_t>(items[i] - 1)] = static_cast<int>(i) + 2;
    return rowOf;
}

// The lessons of each cell of a teacher or venue view, a combined-class lesson once with all its
// classes.
using GatheredLessons = std::vector<std::vector<CombinedLesson>>;

void Gather(const WorkingSet& ws, GatheredLessons& cells, std::size_t index, int klass, const LessonEntry& e) {
    // Entries with no subject (subject <= 0) add nothing to the cell.
    if (e.subject <= 0) return;
    std::vector<CombinedLesson>& list = cells[index];
    const CombinedLookup group = FindCombinedGroup(ws, klass, e.subject, e.teacher);
    const QString groupName = group.found ? QString::fromStdString(group.group) : QString();
    // Merging needs a combined group and an entry already in the cell with the same group name,
    // subject, teacher and week validity; the class is then appended to that entry. In every other
    // case a new single-class entry is added, so two ungrouped lessons never merge even with the
    // same teacher.
    if (group.found)
        for (CombinedLesson& l : list)
            if (l.group == groupName && l.entry.subject == e.subject && l.entry.teacher == e.teacher &&
                l.entry.weekValidity == e.weekValidity) {
                l.classes.push_back(klass);
                return;
            }
    list.push_back({e, {klass}, groupName});
}

// Half-width characters a line of the view's cells holds: the grids' font draws a Latin
// character about 6 px wide and a Chinese one about 12 px, less a few pixels of margin.
int LineUnitsOf(const GridLayout& layout) { return std::max(4, (layout.defaultColWidth - 6) / 6); }

// The teacher and venue views' lessons by cell; empty for the other views.
GatheredLessons GatherByTime(const WorkingSet& ws, const ViewModel& view) {
    const GridLayout& layout = view.layout;
    GatheredLessons cells;
    const bool week = view.kind == ViewKind::TeacherWeek || view.kind == ViewKind::VenueWeek;
    const bool overview = view.kind == ViewKind::TeacherOverview || view.kind == ViewKind::VenueOverview;
    // Class views and a null grid return no lists at all. The callers loop only up to
    // cells.size(), so these views get no gathered text and no tips.
    if ((!week && !overview) || ws.grid.IsNull()) return cells;
    // One list per grid cell, indexed row-major exactly like the text vector of FillViewTexts.
    cells.resize(static_cast<std::size_t>(std::max(0, layout.rows * layout.cols)));
    const int periods = ws.format.PeriodCount();
    // Days start at 2, so a grid with 5 days ends at day 6. The smaller of that and the format's
    // last day bounds the loop.
    const int lastDay = std::min(ws.format.LastDay(), ws.grid.Days() + 1);
    const int lastPeriod = std::min(periods, ws.grid.Periods());
    const int classCount = std::min(static_cast<int>(ws.classes.size()), ws.grid.Classes());
    const bool byTeacher = view.kind == ViewKind::TeacherWeek || view.kind == ViewKind::TeacherOverview;
    auto inGrid = [&](int row, int col) { return row >= 0 && row < layout.rows && col >= 0 && col < layout.cols; };
    auto index = [&](int row, int col) { return static_cast<std::size_t>(row * layout.cols + col); };
    // The grid is stored per class, so even a single teacher's or venue's week scans every class.
    // It then keeps the entries whose teacher or venue equals nodeRow, at cell (row p, column d).
    if (week) {
        const int who = view.nodeRow;
        // A week view with no node still returns the full-size, all-empty cell lists.
        if (who < 1) return cells;
        for (int c = 1; c <= classCount; ++c)
            for (int d = 2; d <= lastDay; ++d)
                for (int p = 1; p <= lastPeriod; ++p) {
                    if (!inGrid(p, d)) continue;
                    for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                        if ((byTeacher ? e.teacher : e.venue) == who) Gather(ws, cells, index(p, d), c, e);
                }
        return cells;
    }
    // Maps each teacher or venue row number to its overview row, so one pass over the grid fills
    // all rows.
    const std::vector<int> rowOf = RowIndex(view.items, byTeacher ? ws.teachers.size() : ws.venues.size());
    for (int c = 1; c <= classCount; ++c)
        for (int d = 2; d <= lastDay; ++d)
            for (int p = 1; p <= lastPeriod; ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, c)) {
                    const int who = byTeacher ? e.teacher : e.venue;
                    // Entries with no teacher or venue (0), or one beyond the list, are skipped.
                    if (who < 1 || static_cast<size_t>(who) > rowOf.size()) continue;
                    const int row = rowOf[static_cast<size_t>(who - 1)];
                    // Uses the format's full period count, not lastPeriod, so columns match
                    // OverviewLayout. Example: d = 3, p = 2, P = 8 gives column (3 - 2) * 8 + 2 =
                    // 10.
                    const int col = OverviewColumn(d, p, periods);
                    // Row 0 means the teacher or venue is not in `items`, so its lessons are
                    // dropped.
                    if (row > 0 && inGrid(row, col)) Gather(ws, cells, index(row, col), c, e);
                }
    return cells;
}

QString LessonsText(const NameTable& names, const std::vector<CombinedLesson>& lessons,
                    const CellTextOptions& options, int lineUnits) {
    QString text;
    // Lessons keep the order they were gathered: class ascending, then day, period and grid entry
    // order. A merged entry uses the line width `lineUnits` for its class list.
    for (const CombinedLesson& l : lessons) {
        if (l.classes.size() == 1)
            AppendLessonLines(text, names, l.classes.front(), l.entry, options);
        else
            AppendCombinedLessonLines(text, names, l, options, lineUnits);
    }
    return text;
}

}  // namespace

ViewModel BuildViewModel(const WorkingSet& ws, ViewKind kind, int row) {
    ViewModel view;
    view.kind = kind;
    view.nodeRow = row;
    // nodeRow is stored for every kind. Only week grids and the grade overview read it.
    switch (view.kind) {
        case ViewKind::None:
            return view;
        case ViewKind::ClassWeek:
        case ViewKind::TeacherWeek:
        case ViewKind::VenueWeek:
            // All three week kinds share one layout and leave `items` empty.
            view.layout = WeekGridLayout(ws.format);
            return view;
        case ViewKind::ClassOverview:
            view.items = ClassesInGradeOrder(ws);
            view.layout = OverviewLayout(ws.format, u"班级名称"_s, ClassNames(ws, view.items));
            return view;
        case ViewKind::GradeOverview:
            // A grade row of 0 or less gives no rows: a layout with headers only.
            view.items = row > 0 ? ClassesOfGrade(ws, row) : std::vector<int>{};
            view.layout = OverviewLayout(ws.format, u"班级名称"_s, ClassNames(ws, view.items));
            return view;
        case ViewKind::TeacherOverview: {
            view.items = TeachersByName(ws);
            QStringList names;
            for (int t : view.items) names << QString::fromStdString(ws.Teacher(t).name);
            view.layout = OverviewLayout(ws.format, u"教师姓名"_s, names);
            return view;
        }
        case ViewKind::VenueOverview: {
            view.items = VenuesInOrder(ws);
            QStringList names;
            for (int v : view.items) names << QString::fromStdString(ws.Venue(v).name);
            view.layout = OverviewLayout(ws.format, u"场地名称"_s, names);
            return view;
        }
    }
    // Reached only for a value outside the enum; the model then has the default empty layout.
    return view;
}

std::vector<QString> FillViewTexts(const WorkingSet& ws, const ViewModel& view,
                                   const CellTextOptions& options) {
    const GridLayout& layout = view.layout;
    // Every cell, fixed ones included, starts empty. The None view and a null grid return this
    // blank vector.
    std::vector<QString> texts(static_cast<size_t>(std::max(0, layout.rows * layout.cols)));
    if (view.kind == ViewKind::None || ws.grid.IsNull()) return texts;
    const int periods = ws.format.PeriodCount();
    const int lastDay = std::min(ws.format.LastDay(), ws.grid.Days() + 1);
    const int lastPeriod = std::min(periods, ws.grid.Periods());
    const int classCount = std::min(static_cast<int>(ws.classes.size()), ws.grid.Classes());
    const NameTable names(ws);
    // cellAt does no bounds check of its own; every call below is guarded by inGrid.
    auto cellAt = [&](int row, int col) -> QString& {
        return texts[static_cast<size_t>(row * layout.cols + col)];
    };
    auto inGrid = [&](int row, int col) {
        return row >= 0 && row < layout.rows && col >= 0 && col < layout.cols;
    };

    switch (view.kind) {
        case ViewKind::ClassWeek: {
            const int c = view.nodeRow;
            // A class outside 1..classCount leaves the whole week grid blank.
            if (c < 1 || c > classCount) break;
            for (int d = 2; d <= lastDay; ++d)
                for (int p = 1; p <= lastPeriod; ++p)
                    if (inGrid(p, d)) cellAt(p, d) = CellText(names, c, ws.grid.Cell(d, p, c), options);
            break;
        }
        case ViewKind::TeacherWeek:
        case ViewKind::VenueWeek:
        case ViewKind::TeacherOverview:
        case ViewKind::VenueOverview: {
            const GatheredLessons cells = GatherByTime(ws, view);
            // With the default width 66, units = (66 - 6) / 6 = 10; the floor of 4 applies to
            // columns narrower than 36.
            const int units = LineUnitsOf(layout);
            // The bound on both sizes covers a cell list that is empty or shorter than the text
            // vector.
            for (size_t i = 0; i < cells.size() && i < texts.size(); ++i)
                if (!cells[i].empty()) texts[i] = LessonsText(names, cells[i], options, units);
            break;
        }
        case ViewKind::ClassOverview:
        case ViewKind::GradeOverview:
            for (size_t i = 0; i < view.items.size(); ++i) {
                const int c = view.items[i];
                const int row = static_cast<int>(i) + 2;
                // An invalid class still keeps its display row, since row is derived from i, so
                // later rows stay aligned with the labels.
                if (c < 1 || c > classCount) continue;
                for (int d = 2; d <= lastDay; ++d)
                    for (int p = 1; p <= lastPeriod; ++p) {
                        const int col = OverviewColumn(d, p, periods);
                        if (inGrid(row, col))
                            cellAt(row, col) = CellText(names, c, ws.grid.Cell(d, p, c), options);
                    }
            }
            break;
        case ViewKind::None:
            break;
    }
    return texts;
}

std::vector<QString> FillViewToolTips(const WorkingSet& ws, const ViewModel& view,
                                      const CellTextOptions& options) {
    // GatherByTime returns nothing for class views, so every tip of those views stays empty.
    std::vector<QString> tips(static_cast<size_t>(std::max(0, view.layout.rows * view.layout.cols)));
    const GatheredLessons cells = GatherByTime(ws, view);
    const NameTable names(ws);
    for (size_t i = 0; i < cells.size() && i < tips.size(); ++i) {
        const bool combined = std::any_of(cells[i].begin(), cells[i].end(),
                                          [](const CombinedLesson& l) { return l.classes.size() > 1; });
        // Cells without a merged lesson get no tip; their text already shows everything.
        if (!combined) continue;
        QString tip;
        // Builds one line per lesson. A merged lesson gives "group：" (omitted when the name is
        // empty) followed by its classes joined with "、"; a single lesson gives its class name.
        // Then come the subject, the teacher in full-width brackets when set, the venue only when
        // options.venueName is on and a venue is set, and the week marker.
        for (const CombinedLesson& l : cells[i]) {
            QString line;
            if (l.classes.size() > 1) {
                if (!l.group.isEmpty()) line = l.group + u'：';
                QStringList classNames;
                for (int c : l.classes) classNames << names.Class(c);
                line += classNames.join(u'、');
            } else {
                line = names.Class(l.classes.front());
            }
            line += u' ' + names.Subject(l.entry.subject);
            if (l.entry.teacher > 0) line += u'（' + names.Teacher(l.entry.teacher) + u'）';
            if (options.venueName && l.entry.venue > 0) line += u' ' + names.Venue(l.entry.venue);
            line += WeekMarker(l.entry.weekValidity);
            if (!tip.isEmpty()) tip += u'\n';
            tip += line;
        }
        tips[i] = tip;
    }
    return tips;
}

}  // namespace kelvora::workspace
