#pragma once
// The term of a project: its first day of teaching (学期开始日期) and its number of weeks (周数).
//
// Weeks run Monday to Sunday. Week 1 is the week that holds the first day of teaching and is an
// odd week (单周); the term ends on the Sunday of its last week. Lessons take place on the days of
// the term from the first day of teaching on: a 单周 lesson in weeks 1, 3, 5, ..., a 双周 lesson in
// weeks 2, 4, 6, ..., and an every-week lesson in every week.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kelvora::term {

inline constexpr int kMinWeeks = 1;
inline constexpr int kMaxWeeks = 60;

struct Term {
    QDate start;    // first day of teaching
    int weeks = 0;  // number of weeks, kMinWeeks..kMaxWeeks

    bool operator==(const Term&) const = default;

    // Monday of week 1 (on or before `start`).
    QDate FirstMonday() const;
    // Sunday of the last week: the term's last day.
    QDate LastDay() const;
    // The week (1..weeks) that holds `date`; 0 before the first day of teaching or after the last day.
    int WeekOf(const QDate& date) const;
    // The date of weekday `dayOfWeek` (1 = Monday .. 7 = Sunday) in week `week`.
    QDate DateIn(int week, int dayOfWeek) const;
    // The first date of the term on which a lesson on weekday `dayOfWeek` with week validity
    // `weekValidity` (0 every week, 1 odd weeks, 2 even weeks) takes place; an invalid date when
    // it never does within the term.
    QDate FirstOccurrence(int dayOfWeek, int weekValidity) const;
};

// The weekday (1 = Monday .. 7 = Sunday) of timetable day column `day` (2 = Monday ..): columns
// 2..6 are Monday to Friday; column 7 is Saturday when Saturday is taught, else Sunday; column 8
// is Sunday. 0 for a column outside 2..8.
int DayOfWeekOfColumn(int day, bool saturdayTaught);

// Empty when `start` and `weeks` make a term; else the message to show.
QString CheckTerm(const QDate& start, int weeks);
// Reads "YYYY-MM-DD" (also "YYYY/M/D"); an invalid date for anything else.
QDate ParseDate(const QString& text);
// "YYYY-MM-DD".
QString DateText(const QDate& date);

// The project's term; std::nullopt when none is set (or a stored one is unusable, then `error`
// says why) or on a read error (`error` set).
std::optional<Term> LoadTerm(const QSqlDatabase& db, int kbid, QString* error = nullptr);
// Checks and stores the project's term. Returns the message to show, empty on success.
QString SaveTerm(const QSqlDatabase& db, int kbid, const Term& term);

// The message when an export needs a term and the project has none.
QString NoTermMessage();

}  // namespace kelvora::term
