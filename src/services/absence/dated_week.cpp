/*
 * Builds one week of the term in memory and turns it back into a WorkingSet. The constructor
 * copies, for each class, the permanent grid's entries that are valid that week into per-date
 * cells. It then applies the week's stored changes in list order, noting every change that matches
 * nothing as stale. Last, it counts how busy each teacher is, so that count always reflects the
 * changes. ApplyChange locates a lesson through DayOf and FindEntry. ToWorkingSet reads only the
 * finished cells.
 */
#include "services/absence/dated_week.h"

#include <algorithm>

namespace kelvora::absence {

DatedWeek::DatedWeek(const WorkingSet& ws, const term::Term& term, const QDate& monday,
                     const std::vector<DatedChange>& changes)
    : m_monday(monday),
      m_week(int(term.FirstMonday().daysTo(monday) / 7) + 1),
      m_days(ws.format.DayCount()),
      m_periods(ws.format.PeriodCount()),
      m_classes(static_cast<int>(ws.classes.size())),
      m_saturday(ws.format.saturday) {
    // The column whose lessons each day takes: its own, none on a holiday, another weekday's on a
    // make-up day (调休), when the project teaches that weekday.
    std::vector<int> source;
    for (int day = 2; day <= m_days + 1; ++day) {
        // The column's day of week minus one is its offset from Monday.
        const QDate date = monday.addDays(term::DayOfWeekOfColumn(day, m_saturday) - 1);
        const int from = term::ColumnOfDayOfWeek(term.TaughtAs(date), m_saturday, ws.format.sunday);
        m_dates.push_back(date);
        // A day is taught only inside the term and when its source column exists; untaught days
        // keep empty cells.
        m_taught.push_back(date >= term.start && date <= term.LastDay() && from > 0);
        source.push_back(from);
    }
    // One cell per class, day and period, laid out class-major as Index expects.
    m_cells.resize(static_cast<std::size_t>(m_classes) * m_days * m_periods);
    const bool odd = Odd();
    // A missing grid or one of other dimensions leaves every cell empty, so every change of the
    // week then ends up stale.
    if (!ws.grid.IsNull() && ws.grid.Days() == m_days && ws.grid.Periods() == m_periods) {
        for (int klass = 1; klass <= m_classes; ++klass)
            for (int day = 2; day <= m_days + 1; ++day) {
                if (!Taught(day)) continue;
                const int from = source[static_cast<std::size_t>(day - 2)];
                for (int period = 1; period <= m_periods; ++period)
                    for (const LessonEntry& e : ws.grid.Cell(from, period, klass)) {
                        // Week 2 drops kOddWeeks entries and week 3 drops kEvenWeeks entries;
                        // entries of any other validity stay.
                        if ((e.weekValidity == kOddWeeks && !odd) || (e.weekValidity == kEvenWeeks && odd))
                            continue;
                        DatedEntry d;
                        d.lesson = e;
                        d.originalTeacher = e.teacher;
                        MutableCell(day, period, klass).push_back(d);
                    }
            }
    }
    const QDate sunday = monday.addDays(6);
    for (const DatedChange& c : changes) {
        // FindEntry matches the teacher as earlier changes left him, so a change's outcome depends
        // on the changes before it in this list.
        if (c.date < monday || c.date > sunday) continue;
        if (!ApplyChange(c)) m_stale.push_back(c.id);
    }
    // Must follow the changes so substitutes, not absent teachers, are counted busy.
    CountTeachers(static_cast<int>(ws.teachers.size()));
}

// Linear scan over the columns; a Sunday in a five-day project gives 0.
int DatedWeek::DayOf(const QDate& date) const {
    for (int day = 2; day <= m_days + 1; ++day)
        if (DateOf(day) == date) return day;
    return 0;
}

namespace {

// The active entry of the cell with the subject and (current) teacher; -1 when there is none.
int FindEntry(const std::vector<DatedEntry>& cell, int subject, int teacher) {
    // The first active match wins; a cancelled lesson cannot be changed again.
    for (std::size_t i = 0; i < cell.size(); ++i)
        if (cell[i].Active() && cell[i].lesson.subject == subject && cell[i].lesson.teacher == teacher)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// Every refusal returns before anything is modified, so a stale change leaves the cells untouched.
bool DatedWeek::ApplyChange(const DatedChange& c) {
    const int day = DayOf(c.date);
    if (day == 0 || !Taught(day) || c.period < 1 || c.period > m_periods || c.klass < 1 ||
        c.klass > m_classes)
        return false;
    std::vector<DatedEntry>& cell = MutableCell(day, c.period, c.klass);
    const int at = FindEntry(cell, c.subject, c.teacher);
    if (at < 0) return false;
    DatedEntry& entry = cell[static_cast<std::size_t>(at)];
    switch (c.kind) {
        case ChangeKind::Cover:
            if (c.substitute <= 0) return false;
            entry.lesson.teacher = c.substitute;
            break;
        case ChangeKind::Cancel:
            entry.lesson.teacher = 0;
            break;
        case ChangeKind::SelfStudy:
            // A substitute of 0 means unsupervised: the entry stays active but counts for no
            // teacher.
            entry.lesson.teacher = c.substitute;
            break;
        case ChangeKind::Swap: {
            const int otherDay = DayOf(c.otherDate);
            if (otherDay == 0 || !Taught(otherDay) || c.otherPeriod < 1 || c.otherPeriod > m_periods)
                return false;
            // Swapping a cell with itself is refused.
            if (otherDay == day && c.otherPeriod == c.period) return false;
            std::vector<DatedEntry>& other = MutableCell(otherDay, c.otherPeriod, c.klass);
            if (FindEntry(other, c.otherSubject, c.otherTeacher) < 0) return false;
            // Whole cells change places, as the swap checks judged them.
            std::swap(cell, other);
            // Only an unset fromDate is filled, so a lesson swapped twice still names its
            // permanent place; a lesson that already carries a cover or self-study mark keeps it.
            auto mark = [&](std::vector<DatedEntry>& moved, const QDate& from, int fromPeriod) {
                for (DatedEntry& e : moved) {
                    if (!e.fromDate.isValid()) {
                        e.fromDate = from;
                        e.fromPeriod = fromPeriod;
                    }
                    if (e.change == ChangeKind::None) {
                        e.change = ChangeKind::Swap;
                        e.changeId = c.id;
                    }
                }
            };
            // After std::swap, `other` holds the entries that stood at c.date/c.period.
            mark(other, c.date, c.period);
            mark(cell, c.otherDate, c.otherPeriod);
            return true;
        }
        case ChangeKind::None:
            return false;
    }
    // Cover, Cancel and SelfStudy leave the entry in place; a later change on it overwrites the
    // mark.
    entry.change = c.kind;
    entry.changeId = c.id;
    return true;
}

// `teachers` starts at the WorkingSet's count and is raised to the highest number seen, so every
// index stays in range; slot 0 stays unused.
void DatedWeek::CountTeachers(int teachers) {
    for (const auto& cell : m_cells)
        for (const DatedEntry& e : cell) teachers = std::max({teachers, e.lesson.teacher, e.originalTeacher});
    m_teacherSlots = static_cast<std::size_t>(teachers) + 1;
    m_busy.assign(static_cast<std::size_t>(m_days) * m_periods * m_teacherSlots, 0);
    m_load.assign(m_teacherSlots, 0);
    for (int klass = 1; klass <= m_classes; ++klass)
        for (int day = 2; day <= m_days + 1; ++day)
            for (int period = 1; period <= m_periods; ++period)
                for (const DatedEntry& e : Cell(day, period, klass))
                    if (e.Active() && e.lesson.teacher > 0)
                        ++m_busy[Slot(day, period) * m_teacherSlots +
                                 static_cast<std::size_t>(e.lesson.teacher)];
    // Load counts periods, not entries: a combined lesson in 3 classes at one time adds 3 to busy
    // but only 1 to load.
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(m_days) * m_periods; ++slot)
        for (std::size_t t = 1; t < m_teacherSlots; ++t)
            if (m_busy[slot * m_teacherSlots + t] > 0) ++m_load[t];
}

WorkingSet DatedWeek::ToWorkingSet(const WorkingSet& ws) const {
    // Everything but the grid and the combined rows is the project's own.
    WorkingSet out = ws;
    out.grid.Reset(m_days, m_periods, m_classes);
    for (int klass = 1; klass <= m_classes; ++klass)
        for (int day = 2; day <= m_days + 1; ++day)
            for (int period = 1; period <= m_periods; ++period) {
                KBCell cell;
                for (const DatedEntry& e : Cell(day, period, klass)) {
                    if (!e.Active()) continue;
                    LessonEntry lesson = e.lesson;
                    // The new grid already holds only this week's lessons, so each is marked valid
                    // every week.
                    lesson.weekValidity = kEveryWeek;
                    cell.push_back(lesson);
                }
                // Empty cells are simply not set after Reset.
                if (!cell.empty()) out.grid.SetCell(day, period, klass, std::move(cell));
            }
    // A combined-class lesson taken by a substitute is still one lesson: the substitute joins the
    // group for that week, so that teaching its classes at once is not a double booking.
    for (int klass = 1; klass <= m_classes; ++klass)
        for (int day = 2; day <= m_days + 1; ++day)
            for (int period = 1; period <= m_periods; ++period)
                for (const DatedEntry& e : Cell(day, period, klass)) {
                    // Only covers and supervised self-study change the teacher; swapped entries
                    // keep theirs and are skipped.
                    if (!e.Active() || e.lesson.teacher <= 0 || e.lesson.teacher == e.originalTeacher)
                        continue;
                    // The first combined row of the class, subject and absent teacher supplies the
                    // group; the substitute is added to it once.
                    for (const CombinedRow& row : ws.combined) {
                        if (row.klass != klass || row.subject != e.lesson.subject ||
                            row.teacher != e.originalTeacher)
                            continue;
                        const bool known =
                            std::any_of(out.combined.begin(), out.combined.end(), [&](const CombinedRow& r) {
                                return r.klass == klass && r.subject == e.lesson.subject &&
                                       r.teacher == e.lesson.teacher;
                            });
                        if (!known)
                            out.combined.push_back({row.group, klass, e.lesson.subject, e.lesson.teacher});
                        break;
                    }
                }
    return out;
}

}  // namespace kelvora::absence
