// The term of a project: its dates, its storage (a schema extension that older databases gain in
// place), and its journey with the project through copy and delete.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "services/projects/project_service.h"
#include "services/term/term.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/schema.h"
#include "store/store_fixture.h"
#include "store/term_table.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using term::Term;

namespace {

// Checks term dates, the term's storage, and how the term follows its project. A Term is a start
// date and a week count. Week 1 is the Monday-to-Sunday week that holds the start date;
// FirstOccurrence finds the first date for a weekday under every-week, odd-week or even-week
// validity; TaughtAs maps holidays and make-up days to the weekday that is taught. SaveTerm and
// SaveTermDays return an empty string on success or a refusal message, and LoadTerm returns no
// value, with an error, for an unusable row. CopyProject copies the KBTerm and KBTermDay rows and
// DeleteProject removes them. The schema tests drop those tables and reopen the file.
TEST(TermDates, WeeksRunMondayToSundayFromTheWeekOfTheFirstDay) {
    // Worked example for startsOnWednesday: 2025-09-03 is a Wednesday, so the first Monday is
    // 2025-09-01 and a one-week term ends on Sunday 2025-09-07.
    const struct {
        const char* name;
        QDate start;
        int weeks;
        QDate firstMonday;
        QDate lastDay;
    } cases[] = {
        {"startsOnMonday", QDate(2025, 9, 1), 20, QDate(2025, 9, 1), QDate(2026, 1, 18)},
        {"startsOnWednesday", QDate(2025, 9, 3), 1, QDate(2025, 9, 1), QDate(2025, 9, 7)},
        {"startsOnSunday", QDate(2025, 9, 7), 2, QDate(2025, 9, 1), QDate(2025, 9, 14)},
        {"acrossNewYear", QDate(2025, 12, 31), 1, QDate(2025, 12, 29), QDate(2026, 1, 4)},
        {"leapDay", QDate(2024, 2, 29), 1, QDate(2024, 2, 26), QDate(2024, 3, 3)},
    };
    for (const auto& c : cases) {
        const Term t{c.start, c.weeks};
        EXPECT_EQ(t.FirstMonday(), c.firstMonday) << c.name;
        EXPECT_EQ(t.LastDay(), c.lastDay) << c.name;
        // WeekOf gives 1 for the start date even when it falls mid-week, gives the week count on
        // the last day, and gives 0 for the day before the start and the day after the end.
        EXPECT_EQ(t.WeekOf(c.start), 1) << c.name;
        EXPECT_EQ(t.WeekOf(c.lastDay), c.weeks) << c.name;
        EXPECT_EQ(t.WeekOf(c.lastDay.addDays(1)), 0) << c.name;
        EXPECT_EQ(t.WeekOf(c.start.addDays(-1)), 0) << c.name;
    }
}

// Validity 0 means every week, 1 odd weeks and 2 even weeks. Days of week 1 that fall before the
// start date never count.
TEST(TermDates, FirstOccurrenceKeepsTheParityOfTheWeek) {
    // Term from Wednesday 2025-09-03 (week 1, odd), four weeks, last day Sunday 2025-09-28.
    const Term t{QDate(2025, 9, 3), 4};
    const struct {
        const char* name;
        int dayOfWeek;
        int validity;
        QDate expected;  // invalid: never
    } cases[] = {
        {"mondayEveryWeekSkipsWeekOne", 1, 0, QDate(2025, 9, 8)},
        {"mondayOddWaitsForWeekThree", 1, 1, QDate(2025, 9, 15)},
        {"mondayEvenIsWeekTwo", 1, 2, QDate(2025, 9, 8)},
        {"wednesdayOddIsTheFirstDay", 3, 1, QDate(2025, 9, 3)},
        {"wednesdayEvenIsWeekTwo", 3, 2, QDate(2025, 9, 10)},
        {"fridayEveryWeek", 5, 0, QDate(2025, 9, 5)},
        {"sundayEven", 7, 2, QDate(2025, 9, 14)},
        {"badWeekday", 0, 0, QDate()},
    };
    // Worked example for mondayOddWaitsForWeekThree: the week-1 Monday, 2025-09-01, is before the
    // start and week 2 is even, so the first odd Monday is 2025-09-15. Weekday 0 is out of range
    // and gives an invalid date.
    for (const auto& c : cases) EXPECT_EQ(t.FirstOccurrence(c.dayOfWeek, c.validity), c.expected) << c.name;
    // Tuesday even weeks in a one-week term that starts on Wednesday: never.
    EXPECT_FALSE(Term({QDate(2025, 9, 3), 1}).FirstOccurrence(2, 2).isValid());
}

// With Saturday taught, column n is weekday n-1, so column 2 is Monday. When Saturday is not
// taught, column 7 is Sunday. Column 1, and any column past the last day, gives 0.
TEST(TermDates, DayColumnsFollowTheTaughtWeekend) {
    EXPECT_EQ(term::DayOfWeekOfColumn(2, false), 1);
    EXPECT_EQ(term::DayOfWeekOfColumn(6, true), 5);
    EXPECT_EQ(term::DayOfWeekOfColumn(7, true), 6);   // Saturday
    EXPECT_EQ(term::DayOfWeekOfColumn(7, false), 7);  // Sunday when Saturday is not taught
    EXPECT_EQ(term::DayOfWeekOfColumn(8, true), 7);
    EXPECT_EQ(term::DayOfWeekOfColumn(1, true), 0);
    EXPECT_EQ(term::DayOfWeekOfColumn(9, true), 0);
}

// ParseDate trims surrounding spaces and accepts slashes and one-digit months and days. It refuses
// impossible days and months, day-first order, trailing text and empty input.
TEST(TermDates, DatesAreReadStrictly) {
    EXPECT_EQ(term::ParseDate(u"2025-09-01"_s), QDate(2025, 9, 1));
    EXPECT_EQ(term::ParseDate(u" 2025/9/1 "_s), QDate(2025, 9, 1));
    for (const QString& bad : {u"2025-02-30"_s, u"2025-13-01"_s, u"01-09-2025"_s, u"2025-09-01x"_s, u""_s})
        EXPECT_FALSE(term::ParseDate(bad).isValid()) << bad.toStdString();
}

// Adds nothing to StoreFixture; the tests use its Db, AddProject, Run and Count.
class TermStoreTest : public kelvora::testing::StoreFixture {};

TEST_F(TermStoreTest, SavedTermReadsBackAndReplacesTheOldOne) {
    const int kbid = AddProject(u"甲"_s);
    // A new project has no term until one is saved.
    EXPECT_FALSE(term::LoadTerm(Db(), kbid).has_value());
    ASSERT_EQ(term::SaveTerm(Db(), kbid, {QDate(2025, 9, 1), 20}), QString());
    ASSERT_EQ(term::SaveTerm(Db(), kbid, {QDate(2026, 2, 23), 18}), QString());
    QString error;
    const auto t = term::LoadTerm(Db(), kbid, &error);
    ASSERT_TRUE(t.has_value()) << error.toStdString();
    EXPECT_EQ(*t, (Term{QDate(2026, 2, 23), 18}));
    // The second save replaced the first rather than adding to it, so the project still has one
    // KBTerm row.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBTerm WHERE KBID = ?"_s, {kbid}), 1);
}

TEST_F(TermStoreTest, BadTermsAreRefusedAndTheStoredOneStays) {
    const int kbid = AddProject(u"甲"_s);
    ASSERT_EQ(term::SaveTerm(Db(), kbid, {QDate(2025, 9, 1), 20}), QString());
    const struct {
        const char* name;
        Term term;
        const char* says;
    } cases[] = {
        {"noDate", {QDate(), 20}, "学期开始日期"},
        {"zeroWeeks", {QDate(2025, 9, 1), 0}, "周数"},
        {"tooManyWeeks", {QDate(2025, 9, 1), term::kMaxWeeks + 1}, "周数"},
        {"ancientYear", {QDate(1900, 9, 1), 20}, "年份"},
    };
    // Each refusal is matched by a fragment of its message, not by the whole text.
    for (const auto& c : cases) {
        const QString refusal = term::SaveTerm(Db(), kbid, c.term);
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.says))) << c.name << ": " << refusal.toStdString();
    }
    // A project id that does not exist gets its own refusal.
    EXPECT_EQ(term::SaveTerm(Db(), kbid + 100, {QDate(2025, 9, 1), 20}), u"课表不存在。"_s);
    // After all the refusals, the first saved term is still the stored one.
    EXPECT_EQ(term::LoadTerm(Db(), kbid), (Term{QDate(2025, 9, 1), 20}));
}

TEST_F(TermStoreTest, AnUnusableStoredTermIsReportedNotUsed) {
    const int kbid = AddProject(u"甲"_s);
    // The row is written directly because SaveTerm would refuse February 31.
    Run(u"INSERT INTO KBTerm (KBID, XQKSRQ, XQZS) VALUES (?, '2025-02-31', 20)"_s, {kbid});
    QString error;
    EXPECT_FALSE(term::LoadTerm(Db(), kbid, &error).has_value());
    // The error quotes the stored text, so the bad value can be seen.
    EXPECT_TRUE(error.contains(u"2025-02-31"_s)) << error.toStdString();
}

TEST_F(TermStoreTest, CopyCarriesTheTermAndDeleteRemovesIt) {
    const int kbid = AddProject(u"甲"_s, 1, 4, 4, 2, 0, 0, 1);
    ASSERT_EQ(term::SaveTerm(Db(), kbid, {QDate(2025, 9, 1), 20}), QString());
    const projects::ProjectOutcome copy = projects::CopyProject(Db(), kbid, u"乙"_s, {});
    ASSERT_TRUE(copy.Ok()) << copy.error.toStdString();
    // The copy starts with the same term as the original.
    EXPECT_EQ(term::LoadTerm(Db(), copy.kbid), (Term{QDate(2025, 9, 1), 20}));
    // The copy's term is its own.
    ASSERT_EQ(term::SaveTerm(Db(), copy.kbid, {QDate(2026, 3, 2), 16}), QString());
    EXPECT_EQ(term::LoadTerm(Db(), kbid), (Term{QDate(2025, 9, 1), 20}));
    ASSERT_TRUE(projects::DeleteProject(Db(), kbid).Ok());
    // Deleting the original removes its term row, while the copy keeps the term it was given
    // later.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBTerm WHERE KBID = ?"_s, {kbid}), 0);
    EXPECT_EQ(term::LoadTerm(Db(), copy.kbid), (Term{QDate(2026, 3, 2), 16}));
}

// Holidays and make-up days: read as given, refused when malformed or given twice, stored apart
// from the term (setting the term again keeps them), copied with the project, gone with it.
TEST_F(TermStoreTest, HolidaysAndMakeUpDaysTravelWithTheProject) {
    const int kbid = AddProject(u"甲"_s, 1, 4, 4, 2, 0, 0, 1);
    ASSERT_EQ(term::SaveTerm(Db(), kbid, {QDate(2025, 9, 1), 20}), QString());
    term::TermDays days;
    ASSERT_EQ(term::AddHolidays(days, u"2025-10-01..2025-10-07"_s), QString());
    ASSERT_EQ(term::AddMakeupDay(days, u"2025-09-28=1"_s), QString());
    ASSERT_EQ(term::AddMakeupDay(days, u"2025/10/11=3"_s), QString());
    // The seven holidays of the range and the two make-up days give nine entries, so a range is
    // kept one day per entry.
    EXPECT_EQ(days.size(), 9u);
    const struct {
        const char* text;
        bool makeup;
        const char* says;
    } refusals[] = {
        {"2025-10-05", false, "已经设为节假日"},            // inside the holidays above
        {"2025-10-08..2025-10-07", false, "早于"},
        {"2025-10-08..2026-12-01", false, "超过一年"},
        {"国庆", false, "不是日期"},
        {"2025-09-28=2", true, "已经设为调休"},
        {"2025-10-12=0", true, "1（星期一）到 7"},
        {"2025-10-12=8", true, "1（星期一）到 7"},
        {"2025-10-12", true, "日期=星期"},
        {"2025-10-13=1", true, "本来就是星期一"},             // a Monday taught as a Monday
    };
    // Each refusal is tried on a copy, so an entry accepted by mistake cannot change days for the
    // later cases or for the checks below.
    for (const auto& r : refusals) {
        term::TermDays copy = days;
        const QString e = r.makeup ? term::AddMakeupDay(copy, QString::fromUtf8(r.text))
                                   : term::AddHolidays(copy, QString::fromUtf8(r.text));
        EXPECT_TRUE(e.contains(QString::fromUtf8(r.says))) << r.text << ": " << e.toStdString();
    }
    // Consecutive holidays are described as one range, and the lines come out in date order.
    EXPECT_EQ(term::DescribeTermDays(days),
              QStringList({u"2025-09-28 调休，上星期一的课"_s, u"2025-10-01..2025-10-07 节假日"_s,
                           u"2025-10-11 调休，上星期三的课"_s}));
    ASSERT_EQ(term::SaveTermDays(Db(), kbid, days), QString());
    ASSERT_EQ(term::SaveTerm(Db(), kbid, {QDate(2025, 9, 1), 21}), QString());  // keeps the days
    const auto t = term::LoadTerm(Db(), kbid);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->days, days);
    // 2025-09-28 is a Sunday made up as Monday, so it gives 1. 2025-10-03 falls in the holidays,
    // so it gives 0. 2025-10-10 is an ordinary Friday, so it gives 5.
    EXPECT_EQ(t->TaughtAs(QDate(2025, 9, 28)), 1);
    EXPECT_EQ(t->TaughtAs(QDate(2025, 10, 3)), 0);
    EXPECT_EQ(t->TaughtAs(QDate(2025, 10, 10)), 5);
    const projects::ProjectOutcome copy = projects::CopyProject(Db(), kbid, u"乙"_s, {});
    ASSERT_TRUE(copy.Ok()) << copy.error.toStdString();
    EXPECT_EQ(term::LoadTerm(Db(), copy.kbid)->days, days);
    ASSERT_EQ(term::SaveTermDays(Db(), copy.kbid, {}), QString());
    // Clearing the copy's days leaves the original's days in place, so each project has its own
    // rows.
    EXPECT_EQ(term::LoadTerm(Db(), kbid)->days, days);
    ASSERT_TRUE(projects::DeleteProject(Db(), kbid).Ok());
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBTermDay WHERE KBID = ?"_s, {kbid}), 0);
    // With the original deleted and the copy's days cleared, no KBTermDay rows remain at all.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBTermDay"_s, {}), 0);
}

// A database as the program made it before projects had a term: the same file without KBTerm.
TEST(TermSchemaUpgrade, AnOlderFileGainsTheTableInPlaceAndKeepsItsRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.db"_s);
    int kbid = 0;
    {
        store::Database db;
        ASSERT_EQ(db.Open(path), QString());
        kbid =
            store::Insert(db.Connection(),
                          u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, "
                          "RowH, OpenFlag) VALUES ('旧课表', 1, 4, 4, 2, 0, 0, 66, 30, 1)"_s,
                          {})
                .value_or(0);
        ASSERT_GT(kbid, 0);
        // The first Open created both tables, so they are dropped here to make the file look like
        // one made before terms existed.
        ASSERT_EQ(store::Exec(db.Connection(), u"DROP TABLE KBTerm"_s), QString());
        ASSERT_EQ(store::Exec(db.Connection(), u"DROP TABLE KBTermDay"_s), QString());
    }
    store::Database reopened;
    ASSERT_EQ(reopened.Open(path), QString());
    // Reopening adds both missing tables and keeps the KBSet row that was already there.
    EXPECT_TRUE(reopened.Connection().tables().contains(u"KBTerm"_s));
    EXPECT_TRUE(reopened.Connection().tables().contains(u"KBTermDay"_s));
    EXPECT_EQ(store::QueryText(reopened.Connection(), u"SELECT KBMC FROM KBSet WHERE KBID = ?"_s, {kbid}),
              u"旧课表"_s);
    EXPECT_EQ(term::SaveTerm(reopened.Connection(), kbid, {QDate(2025, 9, 1), 20}), QString());
    // Opening again finds the step done and changes nothing.
    reopened.Close();
    store::Database third;
    ASSERT_EQ(third.Open(path), QString());
    EXPECT_EQ(term::LoadTerm(third.Connection(), kbid), (Term{QDate(2025, 9, 1), 20}));
    // A day entry can be saved on the upgraded file as well, not only a term.
    EXPECT_EQ(term::SaveTermDays(third.Connection(), kbid, {{QDate(2025, 10, 1), 0}}), QString());
}

TEST(TermSchemaUpgrade, AnotherProgramsDatabaseIsStillRefusedUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"other.db"_s);
    {
        // The foreign file is made through its own named connection. That connection is closed and
        // removed before the check, so no Qt connection still holds the file.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(u"CREATE TABLE invoices (id INTEGER PRIMARY KEY, total INTEGER)"_s));
        other.close();
    }
    QSqlDatabase::removeDatabase(u"other"_s);
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    store::Database db;
    // Open must report the file as belonging to another program.
    EXPECT_TRUE(store::Database::IsForeignDatabaseMessage(db.Open(path)));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The file's bytes are unchanged, so the refusal wrote nothing into it.
    EXPECT_EQ(after.readAll(), bytes);
}

}  // namespace
