/*
 * Builds, for each body cell of a timetable view, one block of lines per lesson, and offers the
 * helpers that printing uses around those blocks. FillViewLessons walks the WorkingSet grid by
 * day, period and class, within bounds clamped to both the format and the grid. It keeps the
 * lessons the view's kind selects and turns each into lines through LessonLines under the
 * CellTextOptions. Cells come back row-major, rows x cols. PrintCellDefaults supplies options when
 * a printout has none, KeyLine says on which line of a block the subject lands, JoinLessons
 * flattens a cell, and TeacherLoad counts a teacher's lessons with the same clamped loops.
 */
#include "services/print/print_cells.h"

#include <algorithm>

namespace kelvora::print {

using workspace::CellTextOptions;
using workspace::ViewKind;

namespace {

// The lines of one lesson: class, subject, teacher and venue as chosen. A week mark follows the
// subject (without it, the first line) once rather than every line: "音乐[单周]" over "杨娟"; a
// dated mark follows the first line.
QStringList LessonLines(const workspace::NameTable& names, int klass, const LessonEntry& entry,
                        const CellTextOptions& options) {
    // A lesson without a subject gives no block, even when it has a teacher or venue, so it adds
    // nothing to the cell.
    if (entry.subject <= 0) return {};
    QStringList lines;
    // markAt stays 0 when no subject is shown, so the mark then joins the first line; with class
    // and subject on, lines are [class, subject] and markAt becomes 1.
    qsizetype markAt = 0;
    if (options.className) lines << names.Class(klass);
    if (options.subjectName) {
        markAt = lines.size();
        lines << names.Subject(entry.subject);
    }
    if (options.teacherName && entry.teacher > 0) lines << names.Teacher(entry.teacher);
    if (options.venueName && entry.venue > 0) lines << names.Venue(entry.venue);
    // With every option off there is no line to carry the mark, and returning here keeps
    // lines[markAt] in range.
    if (lines.isEmpty()) return {};
    // A dated mark ("[代]", "[调]") goes with the first line, as on screen.
    if (workspace::IsDatedMark(entry.weekValidity)) markAt = 0;
    lines[markAt] += workspace::WeekMarker(entry.weekValidity);
    return lines;
}

}  // namespace

std::vector<CellLessons> FillViewLessons(const WorkingSet& ws, const workspace::ViewModel& view,
                                         const CellTextOptions& options) {
    const workspace::GridLayout& layout = view.layout;
    // The vector is sized rows x cols even when nothing is filled, so callers can always index row
    // * cols + col; the max keeps a negative product from becoming a huge size_t.
    std::vector<CellLessons> cells(static_cast<size_t>(std::max(0, layout.rows * layout.cols)));
    if (view.kind == ViewKind::None || ws.grid.IsNull()) return cells;
    const int periods = ws.format.PeriodCount();
    // Day indexes start at 2, so a grid of Days() days ends at Days() + 1; the format's last day
    // can cut it shorter.
    const int lastDay = std::min(ws.format.LastDay(), ws.grid.Days() + 1);
    const int lastPeriod = std::min(periods, ws.grid.Periods());
    const int classCount = std::min(static_cast<int>(ws.classes.size()), ws.grid.Classes());
    const workspace::NameTable names(ws);
    // Positions outside the layout are dropped, so a period, day or overview column beyond the
    // layout quietly loses its lessons.
    auto add = [&](int row, int col, int klass, const LessonEntry& e) {
        if (row < 0 || row >= layout.rows || col < 0 || col >= layout.cols) return;
        QStringList lines = LessonLines(names, klass, e, options);
        if (!lines.isEmpty()) cells[static_cast<size_t>(row * layout.cols + col)].push_back(std::move(lines));
    };

    switch (view.kind) {
        case ViewKind::ClassWeek: {
            // In a class week, nodeRow is the class row, the cell row is the period and the column
            // is the day; an out-of-range class leaves every cell empty.
            const int c = view.nodeRow;
            if (c < 1 || c > classCount) break;
            for (int d = 2; d <= lastDay; ++d)
                for (int p = 1; p <= lastPeriod; ++p)
                    for (const LessonEntry& e : ws.grid.Cell(d, p, c)) add(p, d, c, e);
            break;
        }
        case ViewKind::TeacherWeek:
        case ViewKind::VenueWeek: {
            const int who = view.nodeRow;
            // Every class is scanned and lessons are kept whose teacher or venue equals nodeRow,
            // so lessons of several classes in one slot stack in the same cell.
            if (who < 1) break;
            const bool byTeacher = view.kind == ViewKind::TeacherWeek;
            for (int c = 1; c <= classCount; ++c)
                for (int d = 2; d <= lastDay; ++d)
                    for (int p = 1; p <= lastPeriod; ++p)
                        for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                            if ((byTeacher ? e.teacher : e.venue) == who) add(p, d, c, e);
            break;
        }
        case ViewKind::ClassOverview:
        case ViewKind::GradeOverview:
            // The class at item i fills layout row i + 2, so item 0 goes to row 2, and each day
            // and period goes to its OverviewColumn.
            for (size_t i = 0; i < view.items.size(); ++i) {
                const int c = view.items[i];
                if (c < 1 || c > classCount) continue;
                for (int d = 2; d <= lastDay; ++d)
                    for (int p = 1; p <= lastPeriod; ++p)
                        for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                            add(static_cast<int>(i) + 2, workspace::OverviewColumn(d, p, periods), c, e);
            }
            break;
        case ViewKind::TeacherOverview:
        case ViewKind::VenueOverview: {
            const bool byTeacher = view.kind == ViewKind::TeacherOverview;
            // rowOf maps a 1-based teacher or venue row to its layout row (0 = not listed), so a
            // single pass over the grid places each lesson without searching items; an item listed
            // twice keeps its later position.
            std::vector<int> rowOf(byTeacher ? ws.teachers.size() : ws.venues.size(), 0);
            for (size_t i = 0; i < view.items.size(); ++i) {
                const int who = view.items[i];
                if (who >= 1 && static_cast<size_t>(who) <= rowOf.size())
                    rowOf[static_cast<size_t>(who - 1)] = static_cast<int>(i) + 2;
            }
            for (int c = 1; c <= classCount; ++c)
                for (int d = 2; d <= lastDay; ++d)
                    for (int p = 1; p <= lastPeriod; ++p)
                        for (const LessonEntry& e : ws.grid.Cell(d, p, c)) {
                            const int who = byTeacher ? e.teacher : e.venue;
                            // Lessons whose teacher or venue is 0 or past the table are skipped
                            // before indexing rowOf.
                            if (who < 1 || static_cast<size_t>(who) > rowOf.size()) continue;
                            const int row = rowOf[static_cast<size_t>(who - 1)];
                            if (row > 0) add(row, workspace::OverviewColumn(d, p, periods), c, e);
                        }
            break;
        }
        case ViewKind::None:
            break;
    }
    return cells;
}

int KeyLine(const CellTextOptions& options) { return options.subjectName && options.className ? 1 : 0; }

QString JoinLessons(const CellLessons& lessons) {
    QString text;
    for (const QStringList& lesson : lessons)
        for (const QString& line : lesson) {
            // The break goes only between lines, so the text has no leading break, and separate
            // lessons are joined by the same break as lines within a lesson.
            if (!text.isEmpty()) text += workspace::kCellLineBreak;
            text += line;
        }
    return text;
}

CellTextOptions PrintCellDefaults(ViewKind kind) {
    // The subject is on by default; only the venue week and the teacher and venue overviews turn
    // it off, and the other kinds keep CellTextOptions' own defaults besides it.
    CellTextOptions o;
    o.subjectName = true;
    switch (kind) {
        case ViewKind::ClassWeek:
            o.teacherName = true;
            break;
        case ViewKind::TeacherWeek:
            o.className = true;
            break;
        case ViewKind::VenueWeek:
            o.className = true;
            o.teacherName = true;
            o.subjectName = false;
            break;
        case ViewKind::TeacherOverview:
        case ViewKind::VenueOverview:
            // Narrow cells: where the teacher is, or who uses the venue, is the class.
            o.className = true;
            o.subjectName = false;
            break;
        default:
            break;
    }
    return o;
}

TeacherWeekLoad TeacherLoad(const WorkingSet& ws, int teacherRow) {
    TeacherWeekLoad load;
    // A row below 1 or an empty grid gives zero lessons and no classes.
    if (teacherRow < 1 || ws.grid.IsNull()) return load;
    const int classCount = std::min(static_cast<int>(ws.classes.size()), ws.grid.Classes());
    const int lastDay = std::min(ws.format.LastDay(), ws.grid.Days() + 1);
    const int lastPeriod = std::min(ws.format.PeriodCount(), ws.grid.Periods());
    for (int c = 1; c <= classCount; ++c) {
        bool teaches = false;
        for (int d = 2; d <= lastDay; ++d)
            for (int p = 1; p <= lastPeriod; ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                    if (e.subject > 0 && e.teacher == teacherRow) {
                        // An odd-week lesson and an even-week lesson in one slot add 0.5 + 0.5 =
                        // 1, the same as one weekly lesson.
                        load.lessons +=
                            e.weekValidity == kOddWeeks || e.weekValidity == kEvenWeeks ? 0.5 : 1.0;
                        teaches = true;
                    }
        // Each class is pushed at most once, in ascending class row, because the outer loop runs
        // upward.
        if (teaches) load.classes.push_back(c);
    }
    return load;
}

}  // namespace kelvora::print
