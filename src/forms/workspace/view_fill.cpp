/*
 * Maps tree nodes to views and works out what the current-teacher panel shows. ViewKindOf turns a
 * node kind into a view kind, which BuildViewModel passes on with the node's row. PanelSelectionOf
 * reads a cell of that view into a time and the teachers teaching then. FillPanelTexts turns those
 * teachers into the panel's body texts. All of these read the WorkingSet and touch no widget.
 */
#include "forms/workspace/view_fill.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

ViewKind ViewKindOf(app::TreeNodeRef::Kind nodeKind) {
    using K = app::TreeNodeRef;
    switch (nodeKind) {
        case K::ClassBranch:
            return ViewKind::ClassOverview;
        case K::Grade:
            return ViewKind::GradeOverview;
        case K::Class:
            return ViewKind::ClassWeek;
        case K::TeacherBranch:
            return ViewKind::TeacherOverview;
        case K::Teacher:
            return ViewKind::TeacherWeek;
        case K::VenueBranch:
            return ViewKind::VenueOverview;
        case K::Venue:
            return ViewKind::VenueWeek;
        // The root has no view and falls through to None.
        case K::Root:
            break;
    }
    return ViewKind::None;
}

ViewModel BuildViewModel(const WorkingSet& ws, const app::TreeNodeRef& node) {
    return BuildViewModel(ws, ViewKindOf(node.kind), node.row);
}

std::optional<PanelSelection> PanelSelectionOf(const WorkingSet& ws, const ViewModel& view, int row,
                                               int col) {
    // Returns nullopt when CellDayPeriod finds no time for the cell, the grid is null, or the time
    // lies outside the grid.
    const auto at = CellDayPeriod(view.kind, row, col, ws.format);
    if (!at || ws.grid.IsNull() || !ws.grid.Contains(at->day, at->period, 1)) return std::nullopt;
    PanelSelection sel;
    sel.highlight = *at;
    const int classCount = ws.grid.Classes();
    // Adds the teachers of placed lessons (subject and teacher both positive) in one class at the
    // selected time. A class outside 1..classCount adds nothing.
    auto teachersOfClass = [&](int c) {
        if (c < 1 || c > classCount) return;
        for (const LessonEntry& e : ws.grid.Cell(at->day, at->period, c))
            if (e.subject > 0 && e.teacher > 0) sel.teachers.push_back(e.teacher);
    };
    // Scans every class at that time for placed lessons held in venue v. A venue shared by
    // combined classes therefore adds its teacher once per class.
    auto teachersOfVenue = [&](int v) {
        if (v < 1) return;
        for (int c = 1; c <= classCount; ++c)
            for (const LessonEntry& e : ws.grid.Cell(at->day, at->period, c))
                if (e.subject > 0 && e.teacher > 0 && e.venue == v) sel.teachers.push_back(e.teacher);
    };
    switch (view.kind) {
        case ViewKind::ClassOverview:
        case ViewKind::GradeOverview:
            teachersOfClass(view.ItemOfRow(row));
            break;
        case ViewKind::TeacherOverview:
            // A teacher overview row stands for the teacher itself, so the teacher is added
            // without reading the grid.
            if (view.ItemOfRow(row) > 0) sel.teachers.push_back(view.ItemOfRow(row));
            break;
        case ViewKind::VenueOverview:
            teachersOfVenue(view.ItemOfRow(row));
            break;
        case ViewKind::TeacherWeek:
            if (view.nodeRow > 0) sel.teachers.push_back(view.nodeRow);
            break;
        case ViewKind::VenueWeek:
            teachersOfVenue(view.nodeRow);
            break;
        case ViewKind::ClassWeek:
            teachersOfClass(view.nodeRow);
            break;
        case ViewKind::None:
            return std::nullopt;
    }
    return sel;
}

std::vector<QString> FillPanelTexts(const WorkingSet& ws, const std::vector<int>& teachers) {
    const int periods = ws.format.PeriodCount();
    const int cols = ws.format.DayCount() + 2;
    const int rows = periods + 1;
    // Texts are row-major, indexed p * cols + d. Example: with 5 days (cols 7), period 3 on day 4
    // goes to index 25.
    std::vector<QString> texts(static_cast<size_t>(rows * cols));
    if (ws.grid.IsNull()) return texts;
    const NameTable names(ws);
    // Days run from 2 up to the format's last day or the grid's Days() + 1, whichever is smaller.
    // Periods stop at the smaller of the two counts, so the loops stay inside both the format and
    // the grid.
    const int lastDay = std::min(ws.format.LastDay(), ws.grid.Days() + 1);
    const int lastPeriod = std::min(periods, ws.grid.Periods());
    std::vector<int> shown;
    for (int t : teachers) {
        // A teacher met twice in the selected cell (odd and even weeks, combined classes) is shown once.
        if (t < 1 || std::find(shown.begin(), shown.end(), t) != shown.end()) continue;
        shown.push_back(t);
        // Every class is scanned, because the teacher's lessons can sit in any class's cells.
        for (int c = 1; c <= ws.grid.Classes(); ++c)
            for (int d = 2; d <= lastDay; ++d)
                for (int p = 1; p <= lastPeriod; ++p)
                    for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                        if (e.teacher == t)
                            AppendPanelLines(texts[static_cast<size_t>(p * cols + d)], names, c, e);
    }
    return texts;
}

}  // namespace kelvora::workspace
