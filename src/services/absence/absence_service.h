#pragma once
// The absence service: teachers' absences, the lessons to cover, proposals, dated changes, the
// week's timetable with its changes, change slips and the monthly count of covered lessons.
//
// Made over an open database and the project's WorkingSet (the permanent timetable the changes
// apply to; it is only read). It reads the project's term, absences and changes when made and
// after each of its own writes; call Reload() after anything else changed them, the WorkingSet
// included (its timetable, plan or rows). Every dated operation
// needs the term (first day of teaching, weeks); without one they refuse with term::NoTermMessage().
//
// Writes are checked first and run in one transaction: a refused or failed write stores nothing and
// returns the Chinese message to show. A choice is re-checked against the stored changes when it is
// applied, so a proposal made stale by a later change is refused with the reason.
//
// Cost: a week is built from the grid in O(entries of the grid) and cached per week until the next
// write; proposals for one lesson cost O(teachers x exclusion pairs) for the substitutes plus one
// swap check per lesson of the class in the segment that week (about 5 ms for a teacher's whole
// week on the large sample school).

#include <QSqlDatabase>
#include <map>
#include <memory>
#include <optional>

#include "engine/model/working_set.h"
#include "services/absence/absence_types.h"
#include "services/term/term.h"

namespace kelvora::absence {

class DatedWeek;

class AbsenceService {
public:
    AbsenceService(QSqlDatabase db, const WorkingSet& ws);
    ~AbsenceService();
    AbsenceService(const AbsenceService&) = delete;
    AbsenceService& operator=(const AbsenceService&) = delete;

    // Re-reads term, absences and changes. Returns the error text, empty on success.
    QString Reload();
    // The error of the last read (empty when fine).
    QString LoadError() const { return m_loadError; }
    const std::optional<term::Term>& Term() const { return m_term; }
    const WorkingSet& Ws() const { return m_ws; }

    // ---- Absences ---------------------------------------------------------------------------
    // Every absence, by first day then teacher.
    const std::vector<Absence>& Absences() const { return m_absences; }
    // Absences of `teacher` (0 = all) that touch from..to.
    std::vector<Absence> AbsencesIn(const QDate& from, const QDate& to, int teacher = 0) const;
    // Checks an absence without storing it: empty when it may be stored, else the message (unknown
    // teacher, dates outside the term or in the wrong order, periods outside the day, overlapping
    // another absence of the teacher).
    QString CheckAbsence(const Absence& absence) const;
    WriteResult AddAbsence(const Absence& absence);
    // Removes the absence and the changes made for the lessons it covers.
    WriteResult RemoveAbsence(int id);
    // True when the teacher is away at `period` of `date`.
    bool IsAway(int teacher, const QDate& date, int period) const;

    // ---- Lessons to cover and proposals -------------------------------------------------------
    // The lessons absent teachers (only `teacher` when not 0) would teach from..to, with the week's
    // changes applied, that no change takes care of yet; by date, period, class.
    std::vector<DatedLesson> LessonsToCover(const QDate& from, const QDate& to, int teacher = 0) const;
    // The options for one lesson on the current state of the week.
    Proposal Propose(const DatedLesson& lesson) const;
    // Propose() for every lesson of LessonsToCover().
    std::vector<Proposal> Proposals(const QDate& from, const QDate& to, int teacher = 0) const;
    // Why `teacher` cannot take `lesson` ("…在该节已有课", "…当天请假", "…在该节受限（×）",
    // "…与…互斥"); empty when he can.
    QString WhyNotSubstitute(const DatedLesson& lesson, int teacher) const;

    // ---- Dated changes ------------------------------------------------------------------------
    // Re-checks the choice on the current state and stores it (one change per class of the lesson).
    WriteResult Apply(const DatedLesson& lesson, const Choice& choice);
    // Every stored change by date, period, class.
    const std::vector<DatedChange>& Changes() const { return m_changes; }
    std::vector<DatedChange> ChangesIn(const QDate& from, const QDate& to) const;
    // Removes a change (with the other classes' rows of the same combined lesson).
    WriteResult RemoveChange(int id);

    // ---- The week -----------------------------------------------------------------------------
    // The week holding `date` for a class / teacher row. std::nullopt (with `error`) for a date
    // outside the term, an unknown class or teacher, or no term.
    std::optional<WeekTimetable> ClassWeek(const QDate& date, int klass, QString* error = nullptr) const;
    std::optional<WeekTimetable> TeacherWeek(const QDate& date, int teacher, QString* error = nullptr) const;
    // The WorkingSet of that week: a copy of the project with its grid holding the lessons as they
    // take place that week (every entry valid that week, week validity 0; cancelled lessons left
    // out). The engine's checks and the audit run on it. std::nullopt outside the term.
    std::optional<WorkingSet> DatedWorkingSet(const QDate& date) const;

    // ---- Slips and counts ---------------------------------------------------------------------
    ChangeSlip TeacherSlip(int teacher, const QDate& from, const QDate& to) const;
    ChangeSlip ClassSlip(int klass, const QDate& from, const QDate& to) const;
    // Covered lessons per teacher in the month (year, month 1..12), most first, then by row.
    std::vector<CoverCount> CoveredLessonsInMonth(int year, int month) const;

    // ---- Words --------------------------------------------------------------------------------
    QString TeacherName(int teacher) const;
    QString ClassName(int klass) const;
    QString SubjectName(int subject) const;
    // "周一" .. "周日" for a date.
    static QString WeekdayName(const QDate& date);
    // Day column 2..D+1 of a date in this project's week, 0 when the project does not teach then.
    int DayOfDate(const QDate& date) const;

private:
    const DatedWeek& WeekAt(const QDate& monday) const;
    // The week's WorkingSet for the swap checks (they change cells for the time of a check).
    WorkingSet& WeekSetAt(const QDate& monday) const;
    void DropWeeks() const;
    void NoteWhatTeachersTeach();
    QString Where(const QDate& date, int period) const;
    QString WhyNotSwap(const DatedLesson& lesson, const QDate& date, int period) const;
    bool FindsLesson(const DatedLesson& lesson) const;

    QSqlDatabase m_db;
    const WorkingSet& m_ws;
    std::optional<term::Term> m_term;
    std::vector<Absence> m_absences;
    std::vector<DatedChange> m_changes;
    QString m_loadError;
    mutable std::map<QDate, std::unique_ptr<DatedWeek>> m_weeks;      // by Monday
    mutable std::map<QDate, std::unique_ptr<WorkingSet>> m_weekSets;  // by Monday
    // [teacher row][subject row] / [teacher row][grade row]: what the plan has the teacher teach.
    std::vector<std::vector<char>> m_teachesSubject;
    std::vector<std::vector<char>> m_teachesGrade;
    // Keys of the stored rows as last read: a write first makes sure nobody changed them since.
    std::vector<int> m_absenceKeys;
    std::vector<int> m_changeKeys;
};

// Reads a list of periods: "3", "3,4", "1-4", "1，3、5" (Chinese separators too), ascending and
// without repeats. std::nullopt with `error` for anything else or a period outside 1..periodCount.
std::optional<QList<int>> ParsePeriods(const QString& text, int periodCount, QString* error = nullptr);
// "3,4" / "" for whole days.
QString PeriodsText(const QList<int>& periods);

}  // namespace kelvora::absence
