/*
 * Turns the timetable of one class, teacher or venue into iCalendar text and writes it as .ics
 * files, either one file or a folder of them. LessonsOf collects the lessons from the grid cells,
 * and CalendarEvents makes each one a weekly recurring event. The term supplies its first date and
 * its skipped and added dates, and each event gets a UID. CalendarText wraps the events in a
 * VCALENDAR with a fixed +08:00 zone. Both exports run CheckPeriodTimes before writing anything,
 * because CalendarText silently leaves out lessons whose period has no usable time.
 */
#include "services/calendar/calendar_export.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <set>

#include "services/calendar/ics_text.h"
#include "services/views/name_order.h"
#include "services/views/view_layout.h"
#include "services/web/output_folder.h"
#include "store/file_identity.h"

namespace kelvora::calendar {
using namespace Qt::StringLiterals;

namespace {

// Zone id written into TZID. The offset below is used instead of a zone database when computing
// UNTIL.
constexpr char16_t kTimeZone[] = u"Asia/Shanghai";
constexpr int kShanghaiOffsetSeconds = 8 * 3600;

QString Name(const std::string& s) { return QString::fromStdString(s); }

// One lesson of a calendar before it becomes an event: a lesson entry and the classes that take
// it together.
struct Lesson {
    // Grid day column (LessonsOf starts at 2 for the first day) and the 1-based period.
    int day = 0;
    int period = 0;
    LessonEntry entry;
    std::vector<int> classes;  // class row numbers, in class order
};

// Entries without a subject are empty slots and are never shown. A class calendar shows every
// entry of its own column; teacher and venue calendars show only the entries naming that row.
bool Shows(Owner owner, int row, const LessonEntry& e) {
    if (e.subject <= 0) return false;
    switch (owner) {
        case Owner::Class:
            return true;
        case Owner::Teacher:
            return e.teacher == row;
        case Owner::Venue:
            return e.venue == row;
    }
    return false;
}

// Walks days 2..LastDay, then periods, then class columns: only the owner's own column for a
// class, every class for a teacher or venue. Lessons therefore come out in day, period and class
// order.
std::vector<Lesson> LessonsOf(const WorkingSet& ws, Owner owner, int row) {
    std::vector<Lesson> lessons;
    const int lastDay = ws.format.LastDay();
    const int periods = ws.format.PeriodCount();
    const int classCount = static_cast<int>(ws.classes.size());
    // An empty result comes back when there are no classes, when the row is not positive, or when
    // a class row lies past the last class.
    if (classCount == 0 || row <= 0) return lessons;
    const int firstClass = owner == Owner::Class ? row : 1;
    const int lastClass = owner == Owner::Class ? row : classCount;
    if (owner == Owner::Class && row > classCount) return lessons;
    for (int d = 2; d <= lastDay; ++d) {
        for (int p = 1; p <= periods; ++p) {
            // Merging only looks at lessons from the current day and period cell. For example, a
            // teacher with the same subject, venue and weeks in classes 1 and 2 at day 2, period 1
            // yields one Lesson with classes {1, 2}.
            const size_t cellStart = lessons.size();
            for (int c = firstClass; c <= lastClass; ++c) {
                for (const LessonEntry& e : ws.grid.Cell(d, p, c)) {
                    if (!Shows(owner, row, e)) continue;
                    // A teacher or venue meets combined classes once: one event naming them all.
                    auto same =
                        std::find_if(lessons.begin() + cellStart, lessons.end(), [&](const Lesson& l) {
                            return owner != Owner::Class && l.entry.subject == e.subject &&
                                   l.entry.teacher == e.teacher && l.entry.venue == e.venue &&
                                   l.entry.weekValidity == e.weekValidity;
                        });
                    if (same != lessons.end()) {
                        // A class is listed once even when two of its entries match.
                        if (std::find(same->classes.begin(), same->classes.end(), c) == same->classes.end())
                            same->classes.push_back(c);
                        continue;
                    }
                    lessons.push_back({d, p, e, {c}});
                }
            }
        }
    }
    return lessons;
}

// Database id of the owner rather than its row number, so the UID does not depend on the row's
// current position.
int OwnerKey(const WorkingSet& ws, Owner owner, int row) {
    switch (owner) {
        case Owner::Class:
            return ws.Class(row).id;
        case Owner::Teacher:
            return ws.Teacher(row).id;
        case Owner::Venue:
            return ws.Venue(row).id;
    }
    return 0;
}

// Keeps a class, a teacher and a venue with equal ids from producing the same UID.
QChar OwnerLetter(Owner owner) {
    return owner == Owner::Class ? u'c' : owner == Owner::Teacher ? u't' : u'v';
}

// "上午第2节" for period 3 of a day with one early period.
QString PeriodLabel(const ProjectFormat& f, int period) {
    const std::vector<int> numbers = workspace::PeriodNumbers(f);
    // Takes the number from PeriodNumbers, falling back to the period itself when the period lies
    // outside that list.
    const int n = period >= 1 && period <= int(numbers.size()) ? numbers[size_t(period - 1)] : period;
    QString part;
    // The bounds add up: early periods, then morning, then afternoon, and every period after those
    // is evening.
    if (period <= f.early)
        part = u"早自习"_s;
    else if (period <= f.early + f.morning)
        part = u"上午"_s;
    else if (period <= f.early + f.morning + f.afternoon)
        part = u"下午"_s;
    else
        part = u"晚自习"_s;
    return u"%1第%2节"_s.arg(part).arg(n);
}

QString ClassNames(const WorkingSet& ws, const std::vector<int>& classes) {
    QStringList names;
    for (int c : classes) names << Name(ws.Class(c).name);
    return names.join(u"、"_s);
}

// Subject first, then the classes (except on a class calendar), then the teacher (except on a
// teacher calendar, or when there is none). On a teacher calendar this gives, for example,
// "subject ClassA、ClassB".
QString Summary(const WorkingSet& ws, Owner owner, const Lesson& l) {
    QStringList parts{Name(ws.Subject(l.entry.subject).name)};
    if (owner != Owner::Class) parts << ClassNames(ws, l.classes);
    if (owner != Owner::Teacher && l.entry.teacher > 0) parts << Name(ws.Teacher(l.entry.teacher).name);
    return parts.join(u' ');
}

// UTC with a trailing Z, for DTSTAMP and UNTIL. LocalText has no Z and is always written after a
// TZID parameter.
QString UtcText(const QDateTime& t) { return t.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s); }
QString LocalText(const QDate& d, const QTime& t) {
    return d.toString(u"yyyyMMdd"_s) + u'T' + t.toString(u"HHmmss"_s);
}

}  // namespace

// Finds the first "H:MM to H:MM" anywhere in the text. It accepts ASCII or full-width colons,
// spaces, and a run of dash-like separators or 至/到. "8：50～9：35" parses; "09:00-08:00" is refused
// because end <= begin; "25:00-26:00" is refused because the QTime is invalid.
std::optional<std::pair<QTime, QTime>> ParsePeriodTime(const QString& text) {
    static const QRegularExpression kRange(
        u"(\\d{1,2})\\s*[:：]\\s*(\\d{2})\\s*(?:-|－|~|～|—|–|至|到)+\\s*(\\d{1,2})\\s*[:：]\\s*(\\d{2})"_s);
    const QRegularExpressionMatch m = kRange.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QTime begin(m.captured(1).toInt(), m.captured(2).toInt());
    const QTime end(m.captured(3).toInt(), m.captured(4).toInt());
    if (!begin.isValid() || !end.isValid() || end <= begin) return std::nullopt;
    return std::make_pair(begin, end);
}

std::vector<CalendarEvent> CalendarEvents(const WorkingSet& ws, const term::Term& term, Owner owner, int row,
                                          std::vector<int>* missingTimes) {
    std::vector<CalendarEvent> events;
    std::set<int> missing;
    QSet<QString> uids;
    const int kbid = ws.kbid;
    const int ownerKey = OwnerKey(ws, owner, row);
    const QStringList dayNames = workspace::DayHeaders(ws.format);
    for (const Lesson& l : LessonsOf(ws, owner, row)) {
        // A period beyond the periodTimes list gets empty text, so it fails to parse and is
        // reported as missing.
        const std::string& timeText =
            l.period - 1 < int(ws.periodTimes.size()) ? ws.periodTimes[size_t(l.period - 1)] : std::string();
        const auto times = ParsePeriodTime(Name(timeText));
        if (!times) {
            // A lesson without a usable time is skipped, and only its period is recorded.
            missing.insert(l.period);
            continue;
        }
        const int dayOfWeek = term::DayOfWeekOfColumn(l.day, ws.format.saturday);
        const QDate first = term.FirstOccurrence(dayOfWeek, l.entry.weekValidity);
        // When the term has no matching date for this weekday and week pattern, the lesson is
        // dropped without being reported as missing.
        if (!first.isValid()) continue;
        CalendarEvent ev;
        ev.day = l.day;
        ev.period = l.period;
        ev.firstDate = first;
        ev.begin = times->first;
        ev.end = times->second;
        // weekValidity 0 means every week; 1 and 2 mean odd and even weeks (see inLessonWeek and
        // the 单周/双周 notes), which repeat every second week.
        ev.interval = l.entry.weekValidity == 0 ? 1 : 2;
        // Holidays and make-up days: a date of the lesson's weekday taught otherwise is left out;
        // a make-up day taught as the lesson's weekday, in a week of the lesson, is added.
        auto inLessonWeek = [&](const QDate& date) {
            const int week = term.WeekOf(date);
            // The date must fall inside a term week (WeekOf > 0). For odd or even lessons the
            // week's parity must also match: week 3 passes for validity 1 and fails for 2.
            return week > 0 && (l.entry.weekValidity == 0 || (week % 2 == 1) == (l.entry.weekValidity == 1));
        };
        for (const auto& [date, taughtAs] : term.days) {
            // Only dates on or after the first occurrence are excluded; added dates below have no
            // such lower bound.
            if (date.dayOfWeek() == dayOfWeek && taughtAs != dayOfWeek && date >= first && inLessonWeek(date))
                ev.exceptDates.push_back(date);
            if (taughtAs == dayOfWeek && date.dayOfWeek() != dayOfWeek && inLessonWeek(date))
                ev.extraDates.push_back(date);
        }
        ev.summary = Summary(ws, owner, l);
        if (l.entry.venue > 0) ev.location = Name(ws.Venue(l.entry.venue).name);
        // The day name comes from the header list, where day column 2 is the first header. A
        // column past the headers gets an empty name.
        QString when = (l.day - 2 < dayNames.size() ? dayNames[l.day - 2] : QString()) + u' ' +
                       PeriodLabel(ws.format, l.period) + u' ' + times->first.toString(u"HH:mm"_s) + u'-' +
                       times->second.toString(u"HH:mm"_s);
        if (l.entry.weekValidity == 1) when += u"，单周"_s;
        if (l.entry.weekValidity == 2) when += u"，双周"_s;
        ev.description = when;
        // The UID stays the same across exports as long as these ids, the day, the period and the
        // week pattern stay the same. The first class id is used, and teacher 0 stands for no
        // teacher.
        const QString base = u"kb%1-%2%3-c%4-d%5-p%6-s%7-t%8-w%9"_s.arg(kbid)
                                 .arg(OwnerLetter(owner))
                                 .arg(ownerKey)
                                 .arg(ws.Class(l.classes.front()).id)
                                 .arg(l.day)
                                 .arg(l.period)
                                 .arg(ws.Subject(l.entry.subject).id)
                                 .arg(l.entry.teacher > 0 ? ws.Teacher(l.entry.teacher).id : 0)
                                 .arg(l.entry.weekValidity);
        QString uid = base + u"@kelvora"_s;
        // Equal bases within one calendar become base-2, base-3 and so on, numbered in event
        // order.
        for (int n = 2; uids.contains(uid); ++n) uid = base + u'-' + QString::number(n) + u"@kelvora"_s;
        uids.insert(uid);
        ev.uid = uid;
        events.push_back(std::move(ev));
    }
    // The std::set hands back distinct periods in ascending order.
    if (missingTimes) missingTimes->assign(missing.begin(), missing.end());
    return events;
}

QByteArray CalendarText(const WorkingSet& ws, const term::Term& term, Owner owner, int row,
                        const QDateTime& stamp) {
    IcsBuilder ics;
    ics.Line(u"BEGIN:VCALENDAR"_s);
    ics.Line(u"VERSION:2.0"_s);
    ics.Line(u"PRODID:-//Kelvora//Kelvora 5.6//ZH"_s);
    ics.Line(u"CALSCALE:GREGORIAN"_s);
    // No METHOD: a scheduling method (RFC 5546) would ask for an ORGANIZER, and a timetable is
    // not an invitation; importers and subscriptions take a plain calendar.
    ics.Text(u"X-WR-CALNAME"_s, CalendarTitle(ws, owner, row) + u"（"_s + Name(ws.kbmc) + u"）"_s);
    ics.Line(u"X-WR-TIMEZONE:"_s + QString::fromUtf16(kTimeZone));
    // China has kept +08:00 all year since 1991: one standard observance describes the zone.
    ics.Line(u"BEGIN:VTIMEZONE"_s);
    ics.Line(u"TZID:"_s + QString::fromUtf16(kTimeZone));
    ics.Line(u"BEGIN:STANDARD"_s);
    ics.Line(u"DTSTART:19700101T000000"_s);
    ics.Line(u"TZOFFSETFROM:+0800"_s);
    ics.Line(u"TZOFFSETTO:+0800"_s);
    ics.Line(u"TZNAME:CST"_s);
    ics.Line(u"END:STANDARD"_s);
    ics.Line(u"END:VTIMEZONE"_s);
    // UNTIL is in UTC when DTSTART names a time zone: the end of the term's last day in Shanghai.
    const QString until =
        UtcText(QDateTime(term.LastDay(), QTime(23, 59, 59), QTimeZone(kShanghaiOffsetSeconds)));
    // The same stamp is used for every event's DTSTAMP.
    const QString dtstamp = UtcText(stamp);
    const QString tz = u";TZID="_s + QString::fromUtf16(kTimeZone) + u':';
    // Called without missingTimes, so lessons without a usable time simply do not appear; callers
    // must run CheckPeriodTimes first.
    for (const CalendarEvent& ev : CalendarEvents(ws, term, owner, row)) {
        ics.Line(u"BEGIN:VEVENT"_s);
        ics.Text(u"UID"_s, ev.uid);
        ics.Line(u"DTSTAMP:"_s + dtstamp);
        ics.Line(u"DTSTART"_s + tz + LocalText(ev.firstDate, ev.begin));
        ics.Line(u"DTEND"_s + tz + LocalText(ev.firstDate, ev.end));
        // Weekly events omit INTERVAL; odd and even week events carry INTERVAL=2.
        ics.Line(ev.interval == 1 ? u"RRULE:FREQ=WEEKLY;UNTIL=%1"_s.arg(until)
                                  : u"RRULE:FREQ=WEEKLY;INTERVAL=%1;UNTIL=%2"_s.arg(ev.interval).arg(until));
        // Excluded and added dates use the event's start time, so they line up with the recurrence
        // instances.
        for (const QDate& d : ev.exceptDates) ics.Line(u"EXDATE"_s + tz + LocalText(d, ev.begin));
        for (const QDate& d : ev.extraDates) ics.Line(u"RDATE"_s + tz + LocalText(d, ev.begin));
        ics.Text(u"SUMMARY"_s, ev.summary);
        if (!ev.location.isEmpty()) ics.Text(u"LOCATION"_s, ev.location);
        ics.Text(u"DESCRIPTION"_s, ev.description);
        ics.Line(u"TRANSP:OPAQUE"_s);
        ics.Line(u"END:VEVENT"_s);
    }
    ics.Line(u"END:VCALENDAR"_s);
    return ics.Bytes();
}

QString PeriodList(const ProjectFormat& format, const std::vector<int>& periods) {
    QStringList parts;
    // For example, periods {3, 7} give "第3节（…）、第7节（…）", each with its PeriodLabel.
    for (int p : periods) parts << u"第%1节（%2）"_s.arg(p).arg(PeriodLabel(format, p));
    return parts.join(u"、"_s);
}

QString CheckPeriodTimes(const WorkingSet& ws, const term::Term& term,
                         const std::vector<std::pair<Owner, int>>& calendars) {
    std::set<int> missing;
    // Events are built only to collect missing periods. The union over all calendars is reported
    // once, and an empty string means every lesson has a time.
    for (const auto& [owner, row] : calendars) {
        std::vector<int> m;
        CalendarEvents(ws, term, owner, row, &m);
        missing.insert(m.begin(), m.end());
    }
    if (missing.empty()) return {};
    return u"以下节次有课但没有可用的上课时间，请先在“课表格式”中按“08:00-08:45”的样式填写：%1"_s.arg(
        PeriodList(ws.format, std::vector<int>(missing.begin(), missing.end())));
}

QString CalendarTitle(const WorkingSet& ws, Owner owner, int row) {
    switch (owner) {
        case Owner::Class:
            return Name(ws.Class(row).name) + u" 课表"_s;
        case Owner::Teacher:
            return Name(ws.Teacher(row).name) + u" 课表"_s;
        case Owner::Venue:
            return Name(ws.Venue(row).name) + u" 课表"_s;
    }
    return {};
}

QString CalendarFileName(const WorkingSet& ws, Owner owner, int row) {
    switch (owner) {
        case Owner::Class:
            // The kind prefix keeps a class, a teacher and a venue with the same name apart before
            // SafeFileName.
            return web::SafeFileName(u"班级-"_s + Name(ws.Class(row).name)) + u".ics"_s;
        case Owner::Teacher:
            return web::SafeFileName(u"教师-"_s + Name(ws.Teacher(row).name)) + u".ics"_s;
        case Owner::Venue:
            return web::SafeFileName(u"场地-"_s + Name(ws.Venue(row).name)) + u".ics"_s;
    }
    return {};
}

std::vector<std::pair<Owner, int>> AllCalendars(const WorkingSet& ws) {
    std::vector<std::pair<Owner, int>> all;
    // Classes come in grade order, teachers by name, and venues in VenuesInOrder order.
    for (int c : workspace::ClassesInGradeOrder(ws)) all.emplace_back(Owner::Class, c);
    for (int t : app::TeacherRowsByName(ws)) all.emplace_back(Owner::Teacher, t);
    for (int v : workspace::VenuesInOrder(ws)) all.emplace_back(Owner::Venue, v);
    return all;
}

ExportOutcome ExportCalendarFile(const QString& path, const WorkingSet& ws, const term::Term& term,
                                 Owner owner, int row, const QDateTime& stamp) {
    ExportOutcome out;
    // The path is checked first, then the times, so neither problem leaves a partly written file.
    if (QString e = store::OutputPathProblem(path); !e.isEmpty()) {
        out.error = e;
        return out;
    }
    if (QString e = CheckPeriodTimes(ws, term, {{owner, row}}); !e.isEmpty()) {
        out.error = e;
        return out;
    }
    const QByteArray bytes = CalendarText(ws, term, owner, row, stamp);
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        out.error = u"无法写入文件 %1：%2"_s.arg(path, file.errorString());
        return out;
    }
    // A short write counts as a failure just as a failed commit does.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        out.error = u"写入文件 %1 失败：%2"_s.arg(path, file.errorString());
        return out;
    }
    out.written << path;
    return out;
}

ExportOutcome ExportCalendarFolder(const QString& dir, const WorkingSet& ws, const term::Term& term,
                                   std::vector<std::pair<Owner, int>> calendars, const QDateTime& stamp,
                                   const std::function<void(int, int)>& progress) {
    ExportOutcome out;
    // An empty list means every calendar of the project.
    if (calendars.empty()) calendars = AllCalendars(ws);
    // Every calendar's times are checked before the folder is opened, so a missing time writes
    // nothing.
    if (QString e = CheckPeriodTimes(ws, term, calendars); !e.isEmpty()) {
        out.error = e;
        return out;
    }
    auto folder = web::OutputFolder::Open(dir, &out.error);
    // Open has already put its message into out.error.
    if (!folder) return out;
    QSet<QString> used;
    int done = 0;
    for (const auto& [owner, row] : calendars) {
        QString name = CalendarFileName(ws, owner, row);
        // Two names that differ only in characters a file name cannot hold.
        if (used.contains(name.toLower())) name.insert(name.size() - 4, u"-%1"_s.arg(row));
        used.insert(name.toLower());
        if (QString e = folder->Write(name, CalendarText(ws, term, owner, row, stamp)); !e.isEmpty()) {
            out.error = e;
            return out;
        }
        // Records the path the folder reports for this write.
        out.written << folder->Written().back();
        if (progress) progress(++done, int(calendars.size()));
    }
    // Finish's message becomes the outcome's error, and it fills `removed`.
    out.error = folder->Finish(&out.removed);
    return out;
}

}  // namespace kelvora::calendar
