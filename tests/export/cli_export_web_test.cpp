// kelvora-cli term and export --ics / --html, run as a process on a scheduled sample school.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli_run.h"

using kelvora::testing::CliRun;
using kelvora::testing::RunCli;
using namespace Qt::StringLiterals;

namespace {

class CliExportWebTest : public ::testing::Test {
protected:
    // Runs the CLI's demo command once for the whole suite, building the sample school 样例 with
    // --scheduled so the exports have lessons to write; a failure is reported with the CLI's
    // stderr.
    static void SetUpTestSuite() {
        // The directory lives on the heap behind a static pointer so that one database outlives
        // every test in the suite; TearDownTestSuite deletes it.
        s_dir = new QTemporaryDir;
        const CliRun demo = RunCli({u"--db"_s, DbPath(), u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s,
                                    u"样例"_s, u"--scheduled"_s});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString DbPath() { return s_dir->filePath(u"k.db"_s); }
    // Puts --db first, so every call in every test works on the one shared database; a term or
    // holiday stored by one test stays there for the tests that run after it.
    static CliRun Cli(const QStringList& args) { return RunCli(QStringList{u"--db"_s, DbPath()} + args); }
    static QTemporaryDir* s_dir;
};
QTemporaryDir* CliExportWebTest::s_dir = nullptr;

TEST_F(CliExportWebTest, TermIsShownSetAndRefused) {
    const CliRun none = Cli({u"term"_s, u"--project"_s, u"样例"_s});
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    // Holds only while nothing earlier in the run has stored a term for 样例.
    EXPECT_TRUE(none.out.contains(u"not set"_s)) << none.out.toStdString();
    // A calendar needs the term.
    QTemporaryDir out;
    // Without a term the calendar export exits 1 and points to the 课表属性 window on stdout, not
    // stderr.
    const CliRun early = Cli({u"export"_s, u"--project"_s, u"样例"_s, u"--ics"_s, out.path()});
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_TRUE(early.out.contains(u"课表属性"_s)) << early.out.toStdString();

    const CliRun set =
        Cli({u"term"_s, u"--project"_s, u"样例"_s, u"--start"_s, u"2025-09-01"_s, u"--weeks"_s, u"20"_s});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    // The last day is the start plus 20 × 7 − 1 days: counting 2025-09-01 as day 1, day 140 is
    // 2026-01-18.
    EXPECT_TRUE(set.out.contains(u"last day 2026-01-18"_s)) << set.out.toStdString();
    const CliRun shown = Cli({u"term"_s, u"--project"_s, u"样例"_s});
    EXPECT_TRUE(shown.out.contains(u"start 2025-09-01, 20 weeks"_s)) << shown.out.toStdString();

    // Exit code 1 marks a value the command refused, and 2 marks a wrong use of options. Each case
    // expects a piece of text on stderr: 2025-02-30 is no date, 0 and x are not valid week counts,
    // --start needs --weeks, and --end is no option of term.
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        const char* says;
    } refusals[] = {
        {"badDate", {u"--start"_s, u"2025-02-30"_s, u"--weeks"_s, u"20"_s}, 1, "学期开始日期"},
        {"badWeeks", {u"--start"_s, u"2025-09-01"_s, u"--weeks"_s, u"0"_s}, 1, "周数"},
        {"weeksNotANumber", {u"--start"_s, u"2025-09-01"_s, u"--weeks"_s, u"x"_s}, 1, "周数"},
        {"startWithoutWeeks", {u"--start"_s, u"2025-09-01"_s}, 2, "go together"},
        {"unknownOption", {u"--end"_s, u"x"_s}, 2, "unknown option"},
    };
    for (const auto& r : refusals) {
        const CliRun run = Cli(QStringList{u"term"_s, u"--project"_s, u"样例"_s} + r.args);
        EXPECT_EQ(run.exitCode, r.exitCode) << r.name;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.says))) << r.name << ": " << run.err.toStdString();
    }
    // None of the refused calls changed the stored term.
    const CliRun kept = Cli({u"term"_s, u"--project"_s, u"样例"_s});
    EXPECT_TRUE(kept.out.contains(u"start 2025-09-01, 20 weeks"_s)) << kept.out.toStdString();
    // A project name that does not exist exits 1.
    EXPECT_EQ(Cli({u"term"_s, u"--project"_s, u"没有"_s}).exitCode, 1);
}

// term --holiday / --makeup: repeatable, listed back, replacing the stored days when given;
// the class calendars then leave out the holidays' lessons.
TEST_F(CliExportWebTest, HolidaysAndMakeUpDaysAreSetShownAndUsed) {
    const QStringList term{u"term"_s, u"--project"_s, u"样例"_s};
    ASSERT_EQ(Cli(term + QStringList{u"--start"_s, u"2025-09-01"_s, u"--weeks"_s, u"20"_s}).exitCode, 0);
    // --holiday takes a range written a..b and --makeup takes a date and a weekday joined by =;
    // both may be repeated.
    const CliRun set = Cli(term + QStringList{u"--holiday"_s, u"2025-10-01..2025-10-07"_s, u"--makeup"_s,
                                              u"2025-09-28=1"_s, u"--makeup"_s, u"2025-10-11=3"_s});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const CliRun shown = Cli(term);
    // A make-up day is listed with the weekday whose lessons it teaches: =1 reads as 星期一 and =3 as
    // 星期三.
    for (const QString& line : {u"2025-09-28 调休，上星期一的课"_s, u"2025-10-01..2025-10-07 节假日"_s,
                                u"2025-10-11 调休，上星期三的课"_s})
        EXPECT_TRUE(shown.out.contains(line)) << shown.out.toStdString();
    // Setting the term again keeps them; a bad day changes nothing.
    ASSERT_EQ(Cli(term + QStringList{u"--start"_s, u"2025-09-01"_s, u"--weeks"_s, u"20"_s}).exitCode, 0);
    // This call is refused with code 2, and the check after it shows that the stored range is
    // still there, so a refused call stores none of its days.
    const CliRun bad = Cli(term + QStringList{u"--holiday"_s, u"2025-10-01"_s, u"--makeup"_s, u"2025-10-01=1"_s});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(Cli(term).out.contains(u"2025-10-01..2025-10-07 节假日"_s));

    QTemporaryDir out;
    const QString file = out.filePath(u"c.ics"_s);
    ASSERT_EQ(Cli({u"export"_s, u"--project"_s, u"样例"_s, u"--ics"_s, file, u"--what"_s, u"class"_s, u"--name"_s,
                   u"高一(1)班"_s})
                  .exitCode,
              0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString ics = QString::fromUtf8(f.readAll());
    // Only the date part is checked, because the time after T depends on the lesson's period.
    // EXDATE drops the 10-01 holiday from the repeating lesson, and RDATE adds the 09-28 make-up
    // day.
    EXPECT_TRUE(ics.contains(u"EXDATE;TZID=Asia/Shanghai:20251001T"_s)) << ics.toStdString();
    EXPECT_TRUE(ics.contains(u"RDATE;TZID=Asia/Shanghai:20250928T"_s)) << ics.toStdString();

    // --no-holidays clears them.
    ASSERT_EQ(Cli(term + QStringList{u"--no-holidays"_s}).exitCode, 0);
    EXPECT_FALSE(Cli(term).out.contains(u"节假日"_s));
}

TEST_F(CliExportWebTest, CalendarsOfEveryTeacherParseWithoutErrors) {
    ASSERT_EQ(
        Cli({u"term"_s, u"--project"_s, u"样例"_s, u"--start"_s, u"2025-09-01"_s, u"--weeks"_s, u"20"_s})
            .exitCode,
        0);
    QTemporaryDir out;
    const CliRun run =
        Cli({u"export"_s, u"--project"_s, u"样例"_s, u"--ics"_s, out.path(), u"--what"_s, u"teacher"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The export writes one file per teacher, named 教师-NAME.ics.
    const QStringList files = QDir(out.path()).entryList({u"教师-*.ics"_s}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    // The first line of stdout gives the number of files written.
    EXPECT_TRUE(run.out.startsWith(QString::number(files.size()) + u" calendars written"_s))
        << run.out.toStdString();
    int events = 0;
    for (const QString& f : files) {
        QFile file(QDir(out.path()).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The parser returns null when the text cannot be read as a calendar. The restriction
        // check and the error count then catch components that were parsed but break the iCalendar
        // rules.
        icalcomponent* cal = icalparser_parse_string(file.readAll().constData());
        ASSERT_NE(cal, nullptr) << f.toStdString();
        EXPECT_TRUE(icalrestriction_check(cal)) << f.toStdString();
        EXPECT_EQ(icalcomponent_count_errors(cal), 0) << f.toStdString();
        events += icalcomponent_count_components(cal, ICAL_VEVENT_COMPONENT);
        icalcomponent_free(cal);
    }
    EXPECT_GT(events, 0);

    // Several calendars need a folder, not a file name.
    const CliRun several = Cli({u"export"_s, u"--project"_s, u"样例"_s, u"--ics"_s,
                                out.filePath(u"all.ics"_s), u"--what"_s, u"class"_s});
    // With --what class and no --name the export makes several calendars, so a file path is a
    // usage error and nothing is created.
    EXPECT_EQ(several.exitCode, 2);
    EXPECT_TRUE(several.err.contains(u"--what and --name"_s)) << several.err.toStdString();
    EXPECT_FALSE(QFile::exists(out.filePath(u"all.ics"_s)));

    // One named calendar into a file.
    const QString one = out.filePath(u"one.ics"_s);
    const CliRun single = Cli({u"export"_s, u"--project"_s, u"样例"_s, u"--ics"_s, one, u"--what"_s,
                               u"class"_s, u"--name"_s, u"没有这个班"_s});
    // A class name that is not found is also a usage error, and no file is left behind.
    EXPECT_EQ(single.exitCode, 2);
    EXPECT_FALSE(QFile::exists(one));
    // Turns a file name into the teacher's name by dropping the three characters "教师-" and the
    // four of ".ics"; for example "教师-王芳.ics" gives "王芳".
    const QString teacher = files.first().mid(3).chopped(4);  // "教师-NAME.ics"
    const CliRun named = Cli({u"export"_s, u"--project"_s, u"样例"_s, u"--ics"_s, one, u"--what"_s,
                              u"teacher"_s, u"--name"_s, teacher});
    ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
    QFile a(one), b(QDir(out.path()).filePath(files.first()));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The same events as in the folder (the export times differ).
    auto withoutStamps = [](QByteArray text) {
        QList<QByteArray> lines = text.split('\n');
        lines.removeIf([](const QByteArray& l) { return l.startsWith("DTSTAMP:"); });
        return lines;
    };
    EXPECT_EQ(withoutStamps(a.readAll()), withoutStamps(b.readAll()));
}

TEST_F(CliExportWebTest, HtmlSiteIsWrittenAndUsageIsChecked) {
    QTemporaryDir out;
    const CliRun run = Cli({u"export"_s, u"--project"_s, u"样例"_s, u"--html"_s, out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath(u"index.html"_s)));
    EXPECT_TRUE(QFile::exists(out.filePath(u"classes.html"_s)));
    EXPECT_TRUE(run.out.contains(u"pages written"_s)) << run.out.toStdString();
    // Each set mixes options that do not go together: --html with --ics, --html with --what, --ics
    // with --name but no --what, and --html with no folder. All must exit 2 and print the usage.
    for (const QStringList& bad :
         {QStringList{u"--html"_s, out.path(), u"--ics"_s, out.path()},
          QStringList{u"--html"_s, out.path(), u"--what"_s, u"class"_s},
          QStringList{u"--ics"_s, out.path(), u"--name"_s, u"x"_s}, QStringList{u"--html"_s}}) {
        const CliRun r = Cli(QStringList{u"export"_s, u"--project"_s, u"样例"_s} + bad);
        EXPECT_EQ(r.exitCode, 2) << bad.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(u"usage"_s)) << r.err.toStdString();
    }
}

}  // namespace
