#pragma once
// One week of the term as it takes place: the permanent timetable's lessons valid that week on
// the dates the term teaches, with the week's dated changes applied in the order they were made.
// Internal to the absence service (absence_service.h holds the contract).

#include <QDate>
#include <vector>

#include "engine/model/working_set.h"
#include "services/absence/absence_types.h"
#include "services/term/term.h"

namespace kelvora::absence {

// A lesson of the week: the permanent entry (week validity as stored) and what the week makes of it.
struct DatedEntry {
    LessonEntry lesson;  // teacher = who teaches it that week
    int originalTeacher = 0;
    ChangeKind change = ChangeKind::None;
    int changeId = 0;
    QDate fromDate;  // Swap: its place in the permanent timetable
    int fromPeriod = 0;
    // A cancelled lesson stays in its cell for the views but takes no time of anyone.
    bool Active() const { return change != ChangeKind::Cancel; }
};

class DatedWeek {
public:
    // `monday` is the Monday of a week of `term`; `changes` every stored change (those of other
    // weeks are skipped).
    DatedWeek(const WorkingSet& ws, const term::Term& term, const QDate& monday,
              const std::vector<DatedChange>& changes);

    QDate Monday() const { return m_monday; }
    int Week() const { return m_week; }
    bool Odd() const { return m_week % 2 == 1; }
    int Days() const { return m_days; }
    int Periods() const { return m_periods; }
    // Date of day column `day`, and whether the term teaches on it.
    QDate DateOf(int day) const { return m_dates[static_cast<std::size_t>(day - 2)]; }
    bool Taught(int day) const { return m_taught[static_cast<std::size_t>(day - 2)]; }
    // Day column of a date of this week, 0 when the project has no column for it.
    int DayOf(const QDate& date) const;

    const std::vector<DatedEntry>& Cell(int day, int period, int klass) const {
        return m_cells[Index(day, period, klass)];
    }
    // Active lessons of `teacher` at (day, period), over all classes.
    int TeacherCount(int day, int period, int teacher) const {
        if (teacher <= 0 || static_cast<std::size_t>(teacher) >= m_teacherSlots) return 0;
        return m_busy[Slot(day, period) * m_teacherSlots + static_cast<std::size_t>(teacher)];
    }
    // Periods of the week at which the teacher gives a lesson.
    int WeekLoad(int teacher) const {
        if (teacher <= 0 || static_cast<std::size_t>(teacher) >= m_teacherSlots) return 0;
        return m_load[static_cast<std::size_t>(teacher)];
    }
    // Changes of this week that match no lesson any more.
    const std::vector<int>& Stale() const { return m_stale; }

    // The project with its grid holding this week's active lessons (week validity 0).
    WorkingSet ToWorkingSet(const WorkingSet& ws) const;

private:
    std::size_t Index(int day, int period, int klass) const {
        return (static_cast<std::size_t>(klass - 1) * m_days + static_cast<std::size_t>(day - 2)) *
                   m_periods +
               static_cast<std::size_t>(period - 1);
    }
    std::size_t Slot(int day, int period) const {
        return static_cast<std::size_t>(day - 2) * m_periods + static_cast<std::size_t>(period - 1);
    }
    std::vector<DatedEntry>& MutableCell(int day, int period, int klass) {
        return m_cells[Index(day, period, klass)];
    }
    bool ApplyChange(const DatedChange& change);
    void CountTeachers(int teachers);

    QDate m_monday;
    int m_week = 0;
    int m_days = 0;
    int m_periods = 0;
    int m_classes = 0;
    bool m_saturday = false;
    std::vector<QDate> m_dates;
    std::vector<bool> m_taught;
    std::vector<std::vector<DatedEntry>> m_cells;  // class-major, as KBGrid
    std::size_t m_teacherSlots = 1;                // teachers + 1
    std::vector<int> m_busy;                       // [slot][teacher]
    std::vector<int> m_load;                       // [teacher]
    std::vector<int> m_stale;
};

}  // namespace kelvora::absence
