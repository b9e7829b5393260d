#pragma once
// Calendar files (.ics, RFC 5545) of a project's timetables: one file per class, teacher or venue,
// or all of them into a folder.
//
// Each weekly lesson becomes one VEVENT: its first date in the term (Term::FirstOccurrence), its
// start and end from the period's time text (SJSet, e.g. "08:00-08:45"), repeating weekly
// (every other week for 单周 and 双周 lessons) until the term's last day, in the time zone
// Asia/Shanghai. The UID is made of the project, the calendar's owner and the lesson row's class,
// day, period, subject, teacher and week validity, so exporting again gives the same UIDs and a
// calendar that subscribed to the file updates its events instead of adding copies. In a teacher's
// or venue's calendar, combined classes taught together form one event naming every class.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/model/working_set.h"
#include "services/term/term.h"

namespace kelvora::calendar {

enum class Owner { Class, Teacher, Venue };

// One repeating lesson of a calendar.
struct CalendarEvent {
    QString uid;
    QDate firstDate;  // first occurrence, within the term
    QTime begin;
    QTime end;
    int interval = 1;  // weeks between occurrences: 1, or 2 for 单周 / 双周 lessons
    QString summary;
    QString location;  // venue name, empty without a venue
    QString description;
    int day = 0;  // timetable day column and period of the lesson
    int period = 0;
    // Dates of the term's holidays and make-up days (调休) on which the weekly lesson does not take
    // place, and the make-up days on which it takes place besides (their week odd or even as the
    // lesson is).
    std::vector<QDate> exceptDates;
    std::vector<QDate> extraDates;
};

// Start and end of a period's time text: "08:00-08:45", also with "：", "~", "～", "—", "至".
std::optional<std::pair<QTime, QTime>> ParsePeriodTime(const QString& text);

// The events of one calendar (owner kind and its WorkingSet row), in day, period, then lesson
// order. Lessons that never take place within the term (a 双周 lesson in a one-week term) have no
// event. `missingTimes` receives the periods with lessons whose time text gives no start and end;
// their lessons get no event.
std::vector<CalendarEvent> CalendarEvents(const WorkingSet& ws, const term::Term& term, Owner owner, int row,
                                          std::vector<int>* missingTimes = nullptr);

// The whole calendar file. `stamp` is the DTSTAMP of every event (the time of the export).
QByteArray CalendarText(const WorkingSet& ws, const term::Term& term, Owner owner, int row,
                        const QDateTime& stamp);

// The periods among `periods` as the user reads them, e.g. "第3节（上午第2节）、第10节（晚自习第1节）".
QString PeriodList(const ProjectFormat& format, const std::vector<int>& periods);
// Empty when every period holding a lesson of the given calendars has a usable time; else the
// message to show.
QString CheckPeriodTimes(const WorkingSet& ws, const term::Term& term,
                         const std::vector<std::pair<Owner, int>>& calendars);

// The calendar's title, e.g. "高一(1)班 课表", and its file name in a folder, e.g.
// "班级-高一(1)班.ics".
QString CalendarTitle(const WorkingSet& ws, Owner owner, int row);
QString CalendarFileName(const WorkingSet& ws, Owner owner, int row);

// Every class, teacher and venue of the project, in the order of the tree.
std::vector<std::pair<Owner, int>> AllCalendars(const WorkingSet& ws);

struct ExportOutcome {
    QString error;        // empty on success
    QStringList written;  // files written
    QStringList removed;  // files of an earlier export removed from the folder
};

// One calendar into `path` (written atomically).
ExportOutcome ExportCalendarFile(const QString& path, const WorkingSet& ws, const term::Term& term,
                                 Owner owner, int row, const QDateTime& stamp);
// The given calendars (all of them when empty) into the folder `dir`, one file each; a folder an
// earlier export filled is refreshed (see web::OutputFolder). `progress(done, total)` after each file.
ExportOutcome ExportCalendarFolder(const QString& dir, const WorkingSet& ws, const term::Term& term,
                                   std::vector<std::pair<Owner, int>> calendars, const QDateTime& stamp,
                                   const std::function<void(int, int)>& progress = {});

}  // namespace kelvora::calendar
