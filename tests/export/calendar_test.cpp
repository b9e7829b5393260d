// Calendar files read back with libical, an iCalendar parser of its own: every lesson's first
// occurrence and recurrence, as a calendar application would expand them, against dates worked
// out here from the term alone.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QByteArrayList>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>
#include <map>
#include <set>
#include <map>
#include <set>
#include <tuple>

#include "export_school.h"
#include "services/calendar/calendar_export.h"
#include "services/calendar/ics_text.h"
#include "services/term/term.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using calendar::Owner;

namespace {

// A Wednesday: the Monday and Tuesday lessons of week 1 fall before it.
const QDate kStart(2025, 9, 3);
// The term length passed to every Term here; Oracle walks the same number of weeks.
constexpr int kWeeks = 5;
// A fixed stamp keeps the output repeatable; the re-export test shifts it to show that UIDs and
// dates do not depend on it.
const QDateTime kStamp(QDate(2025, 8, 20), QTime(6, 30), Qt::UTC);

// One expanded lesson date; ordering and equality use the full tuple, so multisets and
// set_difference compare every field.
struct Occurrence {
    QDate date;
    QTime begin;
    QTime end;
    QString summary;
    QString location;
    auto Key() const { return std::make_tuple(date, begin, end, summary, location); }
    bool operator<(const Occurrence& o) const { return Key() < o.Key(); }
    bool operator==(const Occurrence& o) const { return Key() == o.Key(); }
};

// Prints an occurrence in the failure messages that list missing or unexpected ones.
std::ostream& operator<<(std::ostream& os, const Occurrence& o) {
    return os << o.date.toString(Qt::ISODate).toStdString() << ' '
              << o.begin.toString(u"HH:mm"_s).toStdString() << '-' << o.end.toString(u"HH:mm"_s).toStdString()
              << " \"" << o.summary.toStdString() << "\" @\"" << o.location.toStdString() << '"';
}

// A weekly lesson as the test states it: weekday 1..7, times, week validity, texts.
struct Expected {
    // ISO weekday, 1 for Monday to 7 for Sunday, as QDate::dayOfWeek counts.
    int dayOfWeek;
    const char* begin;
    const char* end;
    int validity;  // 0 every week, 1 odd, 2 even
    const char* summary;
    const char* location;
};

// The dates of a lesson, from the term's rules only: weeks run Monday to Sunday, week 1 holds
// the first day and is odd, nothing before the first day.
// With `days` (date -> 0 holiday, or the weekday a make-up day is taught as), every date of the
// term is taught as its own weekday, not at all, or as the given one, its week odd or even as the
// date's own week.
std::multiset<Occurrence> Oracle(const std::vector<Expected>& lessons, const std::map<QDate, int>& days = {}) {
    std::multiset<Occurrence> out;
    // Monday of the week holding kStart; week 1 begins there although the term starts midweek.
    const QDate monday = kStart.addDays(-(kStart.dayOfWeek() - 1));
    for (const Expected& e : lessons) {
        for (int week = 1; week <= kWeeks; ++week) {
            // Counting weeks from 1 makes week 1 odd: an odd-week lesson skips weeks 2 and 4, an
            // even-week one weeks 1, 3 and 5.
            if ((e.validity == 1 && week % 2 == 0) || (e.validity == 2 && week % 2 == 1)) continue;
            for (int weekday = 1; weekday <= 7; ++weekday) {
                const QDate date = monday.addDays(7 * (week - 1) + weekday - 1);
                const auto special = days.find(date);
                // A holiday maps to 0, which no dayOfWeek equals, so it drops out; a make-up day
                // is taught as its given weekday but keeps its own week's parity.
                const int taughtAs = special == days.end() ? weekday : special->second;
                // Dates before the start, here the Monday and Tuesday of week 1, give nothing.
                if (taughtAs != e.dayOfWeek || date < kStart) continue;
                out.insert({date, QTime::fromString(QString::fromUtf8(e.begin), u"HH:mm"_s),
                            QTime::fromString(QString::fromUtf8(e.end), u"HH:mm"_s), QString::fromUtf8(e.summary),
                            QString::fromUtf8(e.location)});
            }
        }
    }
    return out;
}

struct Parsed {
    std::multiset<Occurrence> occurrences;
    QStringList uids;
    QString problems;  // what libical found wrong, empty when nothing
};

// Parses the file with libical and expands every event's recurrence.
Parsed ParseAndExpand(const QByteArray& text) {
    Parsed out;
    // Null when libical cannot read the text at all; nothing else can be checked then.
    icalcomponent* cal = icalparser_parse_string(text.constData());
    if (!cal) {
        out.problems = u"not parsed"_s;
        return out;
    }
    // The RFC's restrictions (required properties, counts); violations become X-LIC-ERROR
    // properties, like the parser's own complaints.
    if (!icalrestriction_check(cal)) out.problems += u"restriction check failed; "_s;
    // Counts the error properties the parser and restriction check added, and appends the whole
    // component so the failure shows where they sit.
    if (const int errors = icalcomponent_count_errors(cal); errors > 0)
        out.problems += u"%1 errors: "_s.arg(errors) + QString::fromUtf8(icalcomponent_as_ical_string(cal));
    for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        // Kept in file order for the count and uniqueness checks in the tests.
        out.uids << QString::fromUtf8(icalcomponent_get_uid(ev));
        const icaltimetype start = icalcomponent_get_dtstart(ev);
        const icaltimetype end = icalcomponent_get_dtend(ev);
        // A start without the Asia/Shanghai zone is reported as a problem.
        const char* tzid = icaltime_get_tzid(start);
        if (!tzid || QString::fromUtf8(tzid) != u"Asia/Shanghai"_s)
            out.problems += u"DTSTART not in Asia/Shanghai; "_s;
        const QString summary = QString::fromUtf8(icalcomponent_get_summary(ev));
        const char* loc = icalcomponent_get_location(ev);
        const QString location = loc ? QString::fromUtf8(loc) : QString();
        icalproperty* rrule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
        // An event without RRULE is reported and contributes no occurrences.
        if (!rrule) {
            out.problems += u"no RRULE; "_s;
            continue;
        }
        const icalrecurrencetype recur = icalproperty_get_rrule(rrule);
        if (recur.freq != ICAL_WEEKLY_RECURRENCE) out.problems += u"not weekly; "_s;
        icalrecur_iterator* it = icalrecur_iterator_new(recur, start);
        // Only dates are taken from the iterator; the times of DTSTART and DTEND apply to each
        // date the rule yields.
        const QTime begin(start.hour, start.minute);
        const QTime finish(end.hour, end.minute);
        // The rule's dates, less EXDATE, plus RDATE (each at the event's times).
        std::set<QDate> dates;
        // Caps the expansion at 1000 dates, so a rule with neither COUNT nor UNTIL still ends.
        int n = 0;
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && n < 1000;
             t = icalrecur_iterator_next(it), ++n)
            dates.insert(QDate(t.year, t.month, t.day));
        icalrecur_iterator_free(it);
        for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype x = icalproperty_get_exdate(p);
            // An EXDATE must name an actual occurrence at the event's start time, since one at
            // another time excludes nothing.
            if (x.hour != start.hour || x.minute != start.minute) out.problems += u"EXDATE at another time; "_s;
            if (!dates.erase(QDate(x.year, x.month, x.day))) out.problems += u"EXDATE not an occurrence; "_s;
        }
        for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
            // An RDATE value may be a date-time or a period; only its time part is read.
            const icaltimetype r = icalproperty_get_rdate(p).time;
            if (r.hour != start.hour || r.minute != start.minute) out.problems += u"RDATE at another time; "_s;
            dates.insert(QDate(r.year, r.month, r.day));
        }
        // Dates are a set per event, so a date added twice by RDATE counts once, while the
        // multiset keeps equal lessons of two events apart.
        for (const QDate& d : dates) out.occurrences.insert({d, begin, finish, summary, location});
    }
    // Frees the whole tree, events included; every text taken from it has already been copied into
    // a QString.
    icalcomponent_free(cal);
    return out;
}

// owner selects class, teacher or venue calendars, and row selects one of them from the
// ExportSchool project.
struct CalendarCase {
    const char* name;
    Owner owner;
    int row;
    // The weekly lessons that calendar must hold; Oracle turns them into dates.
    std::vector<Expected> lessons;
};

const std::vector<CalendarCase>& Cases() {
    // Summaries and locations are the exact texts a reader must get back, including one class name
    // full of markup and quote characters that must survive escaping.
    static const std::vector<CalendarCase> kCases = {
        {"FirstClass",
         Owner::Class,
         1,
         {{1, "08:10", "08:55", 0, "数学 王芳", "物理实验室; A栋, 2楼"},
          {3, "14:00", "14:45", 0, "数学 王芳", "物理实验室; A栋, 2楼"},
          {4, "07:20", "08:00", 2, "体育", ""},
          {7, "19:00", "19:45", 1, "语文 赵敏", ""}}},
        {"ClassWithMarkupName",
         Owner::Class,
         2,
         {{1, "08:10", "08:55", 1, "英语 李强", ""},
          {1, "08:10", "08:55", 2, "语文 李强", ""},
          {3, "14:00", "14:45", 0, "数学 王芳", "物理实验室; A栋, 2楼"}}},
        {"ClassWithBlockAndSaturday",
         Owner::Class,
         3,
         {{2, "09:05", "09:50", 0, "语文 赵敏", ""},
          {2, "10:10", "10:55", 0, "语文 赵敏", ""},
          {6, "11:05", "11:50", 0, "英语 李强", ""}}},
        {"TeacherOfCombinedClasses",
         Owner::Teacher,
         1,
         {{1, "08:10", "08:55", 0, "数学 高一(1)班", "物理实验室; A栋, 2楼"},
          {3, "14:00", "14:45", 0, "数学 高一(1)班、<b>&\"'\\班", "物理实验室; A栋, 2楼"}}},
        {"TeacherOfOddAndEvenWeeks",
         Owner::Teacher,
         2,
         {{1, "08:10", "08:55", 1, "英语 <b>&\"'\\班", ""},
          {1, "08:10", "08:55", 2, "语文 <b>&\"'\\班", ""},
          {6, "11:05", "11:50", 0, "英语 高二(1)班", ""}}},
        {"TeacherWithSundayOnTheLastDay",
         Owner::Teacher,
         3,
         {{2, "09:05", "09:50", 0, "语文 高二(1)班", ""},
          {2, "10:10", "10:55", 0, "语文 高二(1)班", ""},
          {7, "19:00", "19:45", 1, "语文 高一(1)班", ""}}},
        {"Venue",
         Owner::Venue,
         1,
         {{1, "08:10", "08:55", 0, "数学 高一(1)班 王芳", "物理实验室; A栋, 2楼"},
          {3, "14:00", "14:45", 0, "数学 高一(1)班、<b>&\"'\\班 王芳", "物理实验室; A栋, 2楼"}}},
    };
    return kCases;
}

void PrintTo(const CalendarCase& c, std::ostream* os) { *os << c.name; }

class CalendarFileTest : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarFileTest, EveryLessonRecursOnTheTermsDates) {
    const WorkingSet ws = test::ExportSchool();
    // A plain term with no holidays or make-up days.
    const term::Term t{kStart, kWeeks};
    const QByteArray text = calendar::CalendarText(ws, t, GetParam().owner, GetParam().row, kStamp);
    const Parsed parsed = ParseAndExpand(text);
    // Any libical complaint fails the test, with the whole file printed.
    EXPECT_EQ(parsed.problems.toStdString(), "") << text.toStdString();
    const std::multiset<Occurrence> expected = Oracle(GetParam().lessons);
    // Guards against a case whose lessons all fall outside the term, which would make the
    // comparison prove nothing.
    ASSERT_FALSE(expected.empty());
    std::vector<Occurrence> missing, extra;
    // Both multisets are sorted by Key, as set_difference needs; a lesson present twice on one
    // side and once on the other shows as one difference.
    std::set_difference(expected.begin(), expected.end(), parsed.occurrences.begin(),
                        parsed.occurrences.end(), std::back_inserter(missing));
    std::set_difference(parsed.occurrences.begin(), parsed.occurrences.end(), expected.begin(),
                        expected.end(), std::back_inserter(extra));
    for (const Occurrence& o : missing) ADD_FAILURE() << "missing " << o;
    for (const Occurrence& o : extra) ADD_FAILURE() << "unexpected " << o;
    // One event per weekly lesson, each with its own UID.
    EXPECT_EQ(parsed.uids.size(), qsizetype(GetParam().lessons.size()));
    // The set drops duplicates, so equal sizes mean no UID repeats.
    EXPECT_EQ(QSet<QString>(parsed.uids.begin(), parsed.uids.end()).size(), parsed.uids.size());
}

// A term with holidays (国庆 on Wednesday to Friday of week 5, a Monday and a Tuesday) and make-up
// days (the Sunday of week 4 taught as a Monday, the Saturday of week 5 as a Thursday): the lessons
// of the holidays are left out, those of the make-up days added on their dates.
TEST_P(CalendarFileTest, HolidaysAreLeftOutAndMakeUpDaysTaught) {
    const WorkingSet ws = test::ExportSchool();
    term::Term t{kStart, kWeeks};
    // Each call returns an empty string on success and the error text otherwise.
    ASSERT_EQ(term::AddHolidays(t.days, u"2025-10-01..2025-10-03"_s), QString());
    ASSERT_EQ(term::AddHolidays(t.days, u"2025-09-15"_s), QString());
    ASSERT_EQ(term::AddHolidays(t.days, u"2025-09-09"_s), QString());
    // A make-up day is written as date=weekday; this one is a Sunday taught as a Monday.
    ASSERT_EQ(term::AddMakeupDay(t.days, u"2025-09-28=1"_s), QString());
    ASSERT_EQ(term::AddMakeupDay(t.days, u"2025-10-04=4"_s), QString());
    const QByteArray text = calendar::CalendarText(ws, t, GetParam().owner, GetParam().row, kStamp);
    const Parsed parsed = ParseAndExpand(text);
    EXPECT_EQ(parsed.problems.toStdString(), "") << text.toStdString();
    // Oracle reads the same day map as CalendarText, with 0 for a holiday.
    const std::multiset<Occurrence> expected = Oracle(GetParam().lessons, t.days);
    std::vector<Occurrence> missing, extra;
    std::set_difference(expected.begin(), expected.end(), parsed.occurrences.begin(),
                        parsed.occurrences.end(), std::back_inserter(missing));
    std::set_difference(parsed.occurrences.begin(), parsed.occurrences.end(), expected.begin(),
                        expected.end(), std::back_inserter(extra));
    for (const Occurrence& o : missing) ADD_FAILURE() << "missing " << o;
    for (const Occurrence& o : extra) ADD_FAILURE() << "unexpected " << o;
    // Makes sure each case actually meets a holiday or make-up day, so an export that ignored them
    // would fail here.
    EXPECT_NE(expected, Oracle(GetParam().lessons)) << "the days change nothing for this calendar";
}

TEST_P(CalendarFileTest, EveryPhysicalLineIsShortValidUtf8EndedByCrLf) {
    const WorkingSet ws = test::ExportSchool();
    const QByteArray text =
        calendar::CalendarText(ws, {kStart, kWeeks}, GetParam().owner, GetParam().row, kStamp);
    ASSERT_TRUE(text.endsWith("\r\n"));
    // Ending with CRLF leaves an empty last piece after splitting on LF, and each earlier piece
    // must end with CR.
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_TRUE(lines.back().isEmpty());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        ASSERT_TRUE(line.endsWith('\r')) << line.toStdString();
        const QByteArray body = line.chopped(1);
        // 75 octets is the iCalendar line length limit before folding, not counting CRLF.
        EXPECT_LE(body.size(), 75) << body.toStdString();
        // Decoding and re-encoding alters the bytes of an invalid sequence, so this catches a fold
        // that cut through a multi-byte character.
        EXPECT_EQ(QString::fromUtf8(body).toUtf8(), body)
            << "a UTF-8 character was split: " << body.toStdString();
    }
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(ExportSchool, CalendarFileTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarFile, ReExportKeepsEveryUidAndEveryOtherLine) {
    const WorkingSet ws = test::ExportSchool();
    const term::Term t{kStart, kWeeks};
    // Thirty days later: UIDs and occurrences must match, so a calendar application updates the
    // events instead of adding copies.
    const QDateTime later = kStamp.addDays(30);
    // AllCalendars yields an owner and row for each calendar of the project.
    for (const auto& [owner, row] : calendar::AllCalendars(ws)) {
        const Parsed first = ParseAndExpand(calendar::CalendarText(ws, t, owner, row, kStamp));
        const Parsed again = ParseAndExpand(calendar::CalendarText(ws, t, owner, row, later));
        EXPECT_EQ(first.uids, again.uids);
        EXPECT_EQ(first.occurrences, again.occurrences);
    }
}

TEST(CalendarFile, UidsDifferBetweenCalendarsAndProjects) {
    WorkingSet ws = test::ExportSchool();
    const term::Term t{kStart, kWeeks};
    QSet<QString> seen;
    // UIDs gathered across every calendar of the project must all differ.
    for (const auto& [owner, row] : calendar::AllCalendars(ws))
        for (const QString& uid : ParseAndExpand(calendar::CalendarText(ws, t, owner, row, kStamp)).uids) {
            EXPECT_FALSE(seen.contains(uid)) << uid.toStdString();
            seen.insert(uid);
        }
    ws.kbid = 8;  // the same timetable saved as another project
    // A different kbid must change the UIDs even for the same class's lessons.
    for (const QString& uid : ParseAndExpand(calendar::CalendarText(ws, t, Owner::Class, 1, kStamp)).uids)
        EXPECT_FALSE(seen.contains(uid)) << uid.toStdString();
}

TEST(CalendarFile, LessonsOutsideTheTermGiveNoEvent) {
    const WorkingSet ws = test::ExportSchool();
    // A one-week term that starts on Tuesday: the Monday lessons never happen, the even-week
    // lessons neither; the Wednesday one happens once.
    const term::Term t{QDate(2025, 9, 2), 1};
    const Parsed parsed = ParseAndExpand(calendar::CalendarText(ws, t, Owner::Class, 2, kStamp));
    EXPECT_EQ(parsed.problems.toStdString(), "");
    // Only the Wednesday lesson remains, on the day after the term's start.
    ASSERT_EQ(parsed.occurrences.size(), 1u);
    EXPECT_EQ(parsed.occurrences.begin()->date, QDate(2025, 9, 3));
}

TEST(CalendarFile, SundayIsColumnSevenWithoutSaturday) {
    WorkingSet ws = test::ExportSchool();
    ws.format.saturday = false;  // columns 2..7, the last one Sunday
    // The grid is rebuilt empty for the narrower week, with three classes.
    ws.grid.Reset(ws.format.DayCount(), ws.format.PeriodCount(), 3);
    // One lesson in day column 7, period 2, class 1, which must come out on Sundays.
    ws.grid.Append(7, 2, 1, LessonEntry{2, 1, 0});
    const Parsed parsed =
        ParseAndExpand(calendar::CalendarText(ws, {kStart, kWeeks}, Owner::Class, 1, kStamp));
    ASSERT_FALSE(parsed.occurrences.empty());
    for (const Occurrence& o : parsed.occurrences) EXPECT_EQ(o.date.dayOfWeek(), 7);
}

TEST(CalendarFile, PeriodsWithLessonsButNoTimeAreNamedAndNothingIsWritten) {
    WorkingSet ws = test::ExportSchool();
    ws.periodTimes[1] = "第二节";  // Monday's lessons are in period 2
    ws.periodTimes[3] = "";        // period 4 holds the second half of Tuesday's block
    ws.periodTimes[7] = "";        // period 8 holds no lesson: not named
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.ics"_s);
    // Periods that hold lessons but have an empty or unreadable time fail the export, naming each
    // one by overall number and by number within its segment.
    const calendar::ExportOutcome one =
        calendar::ExportCalendarFile(path, ws, {kStart, kWeeks}, Owner::Class, 1, kStamp);
    EXPECT_TRUE(one.error.contains(u"第2节（上午第1节）"_s)) << one.error.toStdString();
    EXPECT_FALSE(one.error.contains(u"第4节"_s)) << "class 1 has no lesson in period 4";
    // A failed export writes no file.
    EXPECT_FALSE(QFile::exists(path));
    const calendar::ExportOutcome all =
        calendar::ExportCalendarFolder(dir.filePath(u"all"_s), ws, {kStart, kWeeks}, {}, kStamp);
    // The folder export lists the unnamed periods that any calendar needs, joined with 、.
    EXPECT_TRUE(all.error.contains(u"第2节（上午第1节）、第4节（上午第3节）"_s)) << all.error.toStdString();
    EXPECT_FALSE(all.error.contains(u"第8节"_s));
    // Nothing is written to the folder when any period lacks a time.
    EXPECT_TRUE(QDir(dir.filePath(u"all"_s)).entryList(QDir::Files).isEmpty());
}

TEST(CalendarFile, FolderHoldsOneReadableFilePerCalendar) {
    const WorkingSet ws = test::ExportSchool();
    QTemporaryDir dir;
    // Progress is reported once per calendar, counting up by one, with the same total each time.
    int lastDone = 0;
    const calendar::ExportOutcome out = calendar::ExportCalendarFolder(dir.path(), ws, {kStart, kWeeks}, {},
                                                                       kStamp, [&](int done, int total) {
                                                                           EXPECT_EQ(done, lastDone + 1);
                                                                           EXPECT_EQ(total, 7);
                                                                           lastDone = done;
                                                                       });
    ASSERT_EQ(out.error, QString());
    EXPECT_EQ(lastDone, 7);
    const QStringList files = QDir(dir.path()).entryList({u"*.ics"_s}, QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 7);  // three classes, three teachers, one venue
    // The class name with characters a file name cannot hold still gets a file.
    EXPECT_TRUE(files.contains(u"班级-_b_&_'_班.ics"_s)) << files.join(u", "_s).toStdString();
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Each written file must parse without problems, like the in-memory text.
        EXPECT_EQ(ParseAndExpand(file.readAll()).problems.toStdString(), "") << f.toStdString();
    }
}

TEST(PeriodTime, AcceptsTheUsualWaysOfWritingARange) {
    // Cases cover a one-digit hour, full-width colon and tilde, a dash with spaces, 至 as
    // separator, a lone time, a reversed range, an hour past 23 and the empty text.
    const struct {
        const char* text;
        const char* begin;  // nullptr: no time
        const char* end;
    } cases[] = {
        {"08:00-08:45", "08:00", "08:45"},
        {"8:00-8:45", "08:00", "08:45"},
        {"08：00～08：45", "08:00", "08:45"},
        {" 14:00 — 14:45 ", "14:00", "14:45"},
        {"19:00至19:45", "19:00", "19:45"},
        {"08:00", nullptr, nullptr},
        {"08:45-08:00", nullptr, nullptr},
        {"25:00-26:00", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // A pair of begin and end QTime values, or nothing when the text is not a valid range.
        const auto t = calendar::ParsePeriodTime(QString::fromUtf8(c.text));
        if (!c.begin) {
            EXPECT_FALSE(t.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(t.has_value()) << c.text;
        EXPECT_EQ(t->first.toString(u"HH:mm"_s).toStdString(), c.begin) << c.text;
        EXPECT_EQ(t->second.toString(u"HH:mm"_s).toStdString(), c.end) << c.text;
    }
}

}  // namespace
