// kelvora-cli plan import / export as a separate process: row errors, exit codes, round trip.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "services/plan/plan_texts.h"
#include "services/spreadsheet/spreadsheet.h"
#include "cli_run.h"

using kelvora::testing::CliRun;
using kelvora::testing::RunCli;

namespace {

using namespace Qt::StringLiterals;

class CliPlanTest : public ::testing::Test {
protected:
    // Every run names k.db in this fixture's temporary folder by absolute path, ahead of the
    // test's own arguments.
    CliRun Run(const QStringList& args) { return RunCli(QStringList{u"--db"_s, dir.filePath(u"k.db"_s)} + args); }
    // Row 1 holds the first ten plan headers and data starts at row 2, so rows[i] lands in sheet
    // row i + 2; the second row below is therefore reported as "row 3".
    QString Sheet(const QList<QStringList>& rows) {
        kelvora::basedata::SpreadsheetWriter w;
        w.AddSheet(u"计划"_s);
        const QStringList headers = kelvora::plan::PlanSheetHeaders();
        for (int c = 0; c < 10; ++c) w.SetCell(1, c + 1, headers[c]);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) w.SetCell(r + 2, c + 1, rows[r][c]);
        const QString path = dir.filePath(u"in.xlsx"_s);
        // Save signals success with an empty message.
        EXPECT_EQ(w.Save(path), QString());
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(CliPlanTest, ImportPrintsRejectedRowsAndExportReadsBack) {
    ASSERT_EQ(Run({u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s, u"演示"_s}).exitCode, 0);
    // The first row is complete; the second has no teacher and "x" where a whole number is needed.
    const QString in = Sheet({{u"新年级"_s, u"新一班"_s, u"语文"_s, u"新老师"_s, u"较高级"_s, u"1"_s, u"5"_s, u"0"_s,
                               u"每周有效"_s, u""_s},
                              {u"新年级"_s, u"新二班"_s, u"语文"_s, u""_s, u"较高级"_s, u"0"_s, u"x"_s, u"0"_s,
                               u"每周有效"_s, u""_s}});
    CliRun r = Run({u"plan"_s, u"--project"_s, u"演示"_s, u"import"_s, in});
    // Exit code 1 means some rows were rejected while others were added.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.err.trimmed(), u"row 3: 上下午课时应为大于或等于0的整数"_s);
    EXPECT_TRUE(r.out.contains(u"1 added"_s)) << r.out.toStdString();

    const QString out = dir.filePath(u"out.xlsx"_s);
    r = Run({u"plan"_s, u"--project"_s, u"演示"_s, u"export"_s, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    kelvora::basedata::SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(out), QString());
    const int rows = sheet.DataRowCount();
    EXPECT_GT(rows, 1);
    // Data starts at row 2, so the last data row is rows + 1.
    EXPECT_EQ(sheet.Cell(rows + 1, 2), u"新一班"_s);  // the new grade is the last grade

    // Importing the exported sheet again matches every row, so all `rows` rows count as updated.
    r = Run({u"plan"_s, u"--project"_s, u"演示"_s, u"import"_s, out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"0 added, %1 updated, 0 rejected"_s.arg(rows))) << r.out.toStdString();
}

TEST_F(CliPlanTest, UsageAndUnknownProjectExitWith2) {
    ASSERT_EQ(Run({u"init"_s}).exitCode, 0);
    // Missing subcommand, import without a file, an unknown subcommand and an unknown project must
    // each exit with 2 and say why.
    for (const QStringList& args :
         {QStringList{u"plan"_s}, QStringList{u"plan"_s, u"--project"_s, u"A"_s, u"import"_s},
          QStringList{u"plan"_s, u"--project"_s, u"A"_s, u"merge"_s, u"f.xlsx"_s},
          QStringList{u"plan"_s, u"--project"_s, u"无此课表"_s, u"export"_s, u"f.xlsx"_s}}) {
        const CliRun r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

}  // namespace
