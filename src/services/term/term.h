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
#include <QStringList>
#include <map>
#include <optional>

namespace kelvora::term {

inline constexpr int kMinWeeks = 1;
inline constexpr int kMaxWeeks = 60;

// The special days of a term by date: 0 a holiday (节假日, no lessons), 1..7 a make-up day (调休)
// taught with the timetable of that weekday (1 Monday .. 7 Sunday); its week's odd or even lessons
// are those of the week the date is in.
using TermDays = std::map<QDate, int>;

struct Term {
    QDate start;    // first day of teaching
    int weeks = 0;  // number of weeks, kMinWeeks..kMaxWeeks
    TermDays days = {};  // holidays and make-up days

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
    // The weekday (1..7) whose timetable is taught on `date`: its own weekday, 0 on a holiday, the
    // given weekday on a make-up day. Says nothing about whether the date is in the term.
    int TaughtAs(const QDate& date) const;
};

// The weekday (1 = Monday .. 7 = Sunday) of timetable day column `day` (2 = Monday ..): columns
// 2..6 are Monday to Friday; column 7 is Saturday when Saturday is taught, else Sunday; column 8
// is Sunday. 0 for a column outside 2..8.
int DayOfWeekOfColumn(int day, bool saturdayTaught);

// The timetable day column of weekday `dayOfWeek` (1 = Monday .. 7 = Sunday), the inverse of
// DayOfWeekOfColumn: 0 for a weekday the project does not teach (or 0 itself).
int ColumnOfDayOfWeek(int dayOfWeek, bool saturdayTaught, bool sundayTaught);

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

// Holidays "FROM" or "FROM..TO" (dates as ParseDate reads them, at most 366 days) into `days`;
// make-up days "DATE=WEEKDAY" (1 Monday .. 7 Sunday). Return the message to show, empty on
// success; a date given twice is refused.
QString AddHolidays(TermDays& days, const QString& text);
QString AddMakeupDay(TermDays& days, const QString& text);
// Checks and stores the project's special days (replacing the stored ones). Returns the message
// to show, empty on success.
QString SaveTermDays(const QSqlDatabase& db, int kbid, const TermDays& days);
// The days as the lines a user types them: holidays "FROM..TO" (or one date), make-up days
// "DATE=WEEKDAY"; and back. A line that is neither is refused with its message; blank lines are
// skipped.
QStringList TermDayLines(const TermDays& days);
QString ParseTermDayLines(const QString& text, TermDays& days);
// "2025-10-01..2025-10-07 节假日", "2025-09-28 调休，上星期一的课" lines, in date order, ranges of
// consecutive holidays joined.
QStringList DescribeTermDays(const TermDays& days);

// The message when an export needs a term and the project has none.
QString NoTermMessage();

}  // namespace kelvora::term
