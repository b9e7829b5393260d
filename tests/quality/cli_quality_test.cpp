// kelvora-cli quality as a separate process on a scheduled sample school: what it prints and
// exports agrees with the measures taken over the stored timetable, under the stored settings.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "cli_run.h"
#include "engine/analysis/quality.h"
#include "services/quality/quality_summary.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/settings.h"
#include "store/working_set_store.h"

namespace kelvora {
namespace {

using namespace Qt::StringLiterals;
using testing::CliRun;

// Fixture: each test gets its own temporary folder and a database in it, made by running the CLI
// `demo` command for a scheduled small sample project named 演示. Measure reopens that database in
// this process to compute the expected report. StoreSettings writes settings that a later CLI run
// reads.
class CliQualityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // --scheduled gives the project a filled timetable, so the measures have lessons to count.
        const CliRun demo =
            Run({u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s, u"演示"_s, u"--scheduled"_s});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    }
    // Every run is prefixed with --db, so the child process works on this test's database.
    CliRun Run(const QStringList& args) { return testing::RunCli(QStringList{u"--db"_s, Db()} + args); }
    QString Db() const { return dir.filePath(u"k.db"_s); }

    // The stored project and settings, measured in this process.
    QualityReport Measure(WorkingSet& ws, const QualityOptions& options = {}) {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void and this one returns a report.
        store::Database db;
        EXPECT_EQ(db.Open(Db()), QString());
        const auto info = store::FindProjectByName(db.Connection(), u"演示"_s);
        EXPECT_TRUE(info.has_value());
        EXPECT_EQ(store::LoadWorkingSet(db.Connection(), info->kbid, ws), QString());
        ScheduleSettings settings;
        // The settings come from the store, so the in-process report uses the same settings the
        // CLI run reads, including any that StoreSettings wrote.
        store::ReadScheduleSettings(db.Connection(), settings);
        return MeasureQuality(ws, settings, options);
    }
    // This returns void, so ASSERT can stop the test when the settings cannot be written.
    void StoreSettings(const ScheduleSettings& s) {
        store::Database db;
        ASSERT_EQ(db.Open(Db()), QString());
        ASSERT_EQ(store::WriteScheduleSettings(db.Connection(), s), QString());
    }

    QTemporaryDir dir;
};

// "课程分布：81 处 × 权重 1 = 81" -> 81; -1 when the line is missing.
qint64 PrintedCount(const QString& out, std::string_view measure) {
    // The measure name is escaped, so it matches literally. MultilineOption lets ^ match at each
    // line start. The full-width colon and 处 must follow the name exactly.
    const QRegularExpression re(u"^%1：(\\d+) 处"_s.arg(QRegularExpression::escape(
                                    QString::fromUtf8(measure.data(), qsizetype(measure.size())))),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(out);
    // -1 rather than 0, so a missing line is not taken for a count of zero.
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
qint64 PrintedTotal(const QString& out) {
    // The whole line must be the label and digits, so a total with trailing text does not match.
    const auto m =
        QRegularExpression(u"^加权总分：(\\d+)$"_s, QRegularExpression::MultilineOption).match(out);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

TEST_F(CliQualityTest, PrintsEveryMeasureAsTheStoredTimetableHasIt) {
    const CliRun r = Run({u"quality"_s, u"--project"_s, u"演示"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    WorkingSet ws;
    const QualityReport report = Measure(ws);
    // A zero total would let every comparison below pass trivially.
    ASSERT_GT(report.weightedTotal, 0) << "a sample timetable with nothing to measure proves nothing";
    for (int i = 0; i < kQualityMeasureCount; ++i) {
        const QualityMeasure m = MeasureAt(i);
        // The printed label is the measure's name, and the key only labels the failure.
        EXPECT_EQ(PrintedCount(r.out, InfoOf(m).name), report.Of(m).total) << InfoOf(m).key;
    }
    EXPECT_EQ(PrintedTotal(r.out), report.weightedTotal);
    // The worst teacher of the idle periods is named with his count.
    const auto worst = WorstRows(report.Of(QualityMeasure::Gaps).byTeacher, 1);
    if (!worst.empty()) {
        const QString name = QString::fromStdString(ws.Teacher(worst[0].first).name);
        EXPECT_TRUE(r.out.contains(u"%1 %2"_s.arg(name).arg(worst[0].second))) << r.out.toStdString();
    }
    // A measure charged to plan rows names the worst ones ("班级 科目 教师 N"), whose lessons are
    // what a timetabler moves.
    const quality::QualitySummary summary = quality::Summarise(ws, report);
    for (const quality::MeasureSummary& m : summary.measures) {
        if (!m.active || m.worstPlanRows.empty()) continue;
        // The two leading spaces and the trailing newline make the expected text match a whole
        // printed line, not part of one.
        EXPECT_TRUE(r.out.contains(u"  最多的教学计划：%1\n"_s.arg(quality::JoinCounts(m.worstPlanRows))))
            << m.name.toStdString() << "\n"
            << r.out.toStdString();
    }
}

TEST_F(CliQualityTest, HardSettingsAreNotCountedAndMainSubjectsCanBeNamed) {
    ScheduleSettings strict;
    // Values() yields a pointer to each setting, so setting each to 1 makes every rule strict.
    for (int* v : strict.Values()) *v = 1;
    StoreSettings(strict);
    CliRun r = Run({u"quality"_s, u"--project"_s, u"演示"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* hard : {"课程进度", "跨年级课程", "不同学科课"})
        EXPECT_TRUE(r.out.contains(u"%1：已设为硬性规则，不计"_s.arg(QString::fromUtf8(hard)))) << hard;
    WorkingSet ws;
    // Measure reads the strict settings stored above, so the printed total is compared under the
    // same settings.
    EXPECT_EQ(PrintedTotal(r.out), Measure(ws).weightedTotal);

    // Naming every subject a main subject can only add afternoon periods to count.
    QStringList all;
    // The CLI gets subject names joined by a full-width comma. The in-process options get row
    // numbers 1..N. Both name every subject.
    for (const SubjectRow& s : ws.subjects) all << QString::fromStdString(s.name);
    QualityOptions options;
    for (int s = 1; s <= static_cast<int>(ws.subjects.size()); ++s) options.mainSubjects.push_back(s);
    WorkingSet again;
    const QualityReport withAll = Measure(again, options);
    r = Run({u"quality"_s, u"--project"_s, u"演示"_s, u"--main-subjects"_s, all.join(u"，"_s)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(PrintedCount(r.out, "主课下午"), withAll.Of(QualityMeasure::Afternoon).total);
    // Measure is called again without options, so this compares against no main subjects. Naming
    // more main subjects must not lower the afternoon count.
    EXPECT_GE(withAll.Of(QualityMeasure::Afternoon).total,
              Measure(again).Of(QualityMeasure::Afternoon).total);
}

TEST_F(CliQualityTest, ExportsTheSummaryToAWorkbook) {
    const QString path = dir.filePath(u"质量.xlsx"_s);
    const CliRun r = Run({u"quality"_s, u"--project"_s, u"演示"_s, u"--xlsx"_s, path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    basedata::SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(path), QString());
    EXPECT_EQ(sheet.SheetName(), u"质量汇总"_s);
    WorkingSet ws;
    const QualityReport report = Measure(ws);
    const quality::QualitySummary summary = quality::Summarise(ws, report);
    for (int i = 0; i < kQualityMeasureCount; ++i) {
        const quality::MeasureSummary& m = summary.measures[static_cast<std::size_t>(i)];
        // Measure rows start at sheet row 3 and follow measure order. Column 1 is the name, 2 the
        // count, 4 the weighted value, 6 the worst teachers. Column 6 is empty when the count is
        // zero.
        EXPECT_EQ(sheet.Cell(i + 3, 1), m.name);
        EXPECT_EQ(sheet.Cell(i + 3, 2), QString::number(m.count)) << m.name.toStdString();
        EXPECT_EQ(sheet.Cell(i + 3, 4), QString::number(m.weighted)) << m.name.toStdString();
        EXPECT_EQ(sheet.Cell(i + 3, 6), m.count ? quality::JoinCounts(m.worstTeachers) : QString());
    }
    // The total row comes right after the last measure row.
    EXPECT_EQ(sheet.Cell(kQualityMeasureCount + 3, 1), u"加权总分"_s);
    EXPECT_EQ(sheet.Cell(kQualityMeasureCount + 3, 4), QString::number(report.weightedTotal));
}

TEST_F(CliQualityTest, RefusesBadArgumentsWithExit2) {
    // The cases are: no project, an unknown project, --xlsx with no path, an unknown main subject
    // and an unknown option.
    const QList<QStringList> bad{
        {u"quality"_s},
        {u"quality"_s, u"--project"_s, u"无此课表"_s},
        {u"quality"_s, u"--project"_s, u"演示"_s, u"--xlsx"_s},
        {u"quality"_s, u"--project"_s, u"演示"_s, u"--main-subjects"_s, u"无此课程"_s},
        {u"quality"_s, u"--project"_s, u"演示"_s, u"--what"_s, u"x"_s},
    };
    for (const QStringList& args : bad) {
        const CliRun r = Run(args);
        // Exit 2 marks an argument error, and each case must also explain itself on stderr.
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(u' ').toStdString();
    }
}

TEST_F(CliQualityTest, AnUnwritableWorkbookFailsWithoutClaimingSuccess) {
    // The folders do not exist inside the temporary directory, so the workbook cannot be written.
    const QString path = dir.filePath(u"no/such/folder/q.xlsx"_s);
    const CliRun r = Run({u"quality"_s, u"--project"_s, u"演示"_s, u"--xlsx"_s, path});
    // Exit 1 keeps a failed write apart from the argument errors, which exit 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
    // The text 已导出 must not be printed after a failed export.
    EXPECT_FALSE(r.out.contains(u"已导出"_s));
}

}  // namespace
}  // namespace kelvora
