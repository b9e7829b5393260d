// kelvora-cli where end to end: the text map of a sample school's lesson says, cell by cell, what
// the engine's map says; unknown names are refused with exit code 2.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "cli_run.h"
#include "engine/analysis/lesson_map.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/settings.h"
#include "store/working_set_store.h"

using kelvora::testing::CliRun;
using kelvora::testing::RunCli;

namespace kelvora {
namespace {

using namespace Qt::StringLiterals;

// Name of the project that the small demo stores. SetUp looks the project up by this name.
const QString kProject = u"示例学校（小）"_s;

// Each test gets its own temporary database holding a scheduled demo school, loaded into m_ws and
// m_settings so the CLI's output can be compared with the engine's own results.
class CliWhere : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The fixed seed gives the same school on every run.
        const CliRun demo = Run({u"demo"_s, u"--size"_s, u"small"_s, u"--seed"_s, u"3"_s, u"--scheduled"_s});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
        store::Database db;
        // Open and LoadWorkingSet both report success as an empty error string.
        ASSERT_EQ(db.Open(DbPath()), QString());
        const auto info = store::FindProjectByName(db.Connection(), kProject);
        ASSERT_TRUE(info.has_value());
        ASSERT_EQ(store::LoadWorkingSet(db.Connection(), info->kbid, m_ws), QString());
        // The result of reading the settings is not checked. m_settings is later passed to
        // BuildLessonMap, so the engine's map uses the same settings the CLI reads.
        store::ReadScheduleSettings(db.Connection(), m_settings);
        // The tests index plan rows, so at least one row must exist.
        ASSERT_FALSE(m_ws.plan.empty());
    }
    // Every command goes to the temporary file, with --db placed before the subcommand.
    CliRun Run(const QStringList& args) { return RunCli(QStringList{u"--db"_s, DbPath()} + args); }
    QString DbPath() const { return m_dir.filePath(u"CourseTable.db"_s); }
    QString Name(const std::string& s) const { return QString::fromStdString(s); }

    // Removes the directory and the database when the fixture is destroyed.
    QTemporaryDir m_dir;
    WorkingSet m_ws;
    ScheduleSettings m_settings;
};

TEST_F(CliWhere, TextMapMatchesTheEngineMapCellByCell) {
    // Rows of several classes and subjects, with and without the teacher named.
    for (int r : {1, static_cast<int>(m_ws.plan.size()) / 2, static_cast<int>(m_ws.plan.size())}) {
        // r is 1-based: the first, middle and last rows. With 7 rows that is 1, 3 and 7; with one
        // row, all three are the same row.
        const PlanRow& row = m_ws.plan[static_cast<std::size_t>(r - 1)];
        QStringList args{u"where"_s,
                         u"--project"_s,
                         kProject,
                         u"--class"_s,
                         Name(m_ws.Class(row.klass).name),
                         u"--subject"_s,
                         Name(m_ws.Subject(row.subject).name)};
        // A teacher of 0 means the row names none, so --teacher is passed only when the row has
        // one.
        if (row.teacher > 0) args << u"--teacher"_s << Name(m_ws.Teacher(row.teacher).name);
        const CliRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The first plan row of the class, subject (and teacher) is the one mapped.
        int mapped = 0;
        // Stops at the first row that matches. Row r matches itself, so mapped ends between 1 and
        // r.
        for (std::size_t i = 0; i < m_ws.plan.size() && mapped == 0; ++i) {
            const PlanRow& p = m_ws.plan[i];
            if (p.klass == row.klass && p.subject == row.subject &&
                (row.teacher == 0 || p.teacher == row.teacher))
                mapped = static_cast<int>(i) + 1;
        }
        const RankingLookups lookups(m_ws);
        // The engine's map for the mapped row, built with the same settings the CLI reads.
        const LessonMap map = BuildLessonMap(m_ws, lookups, m_settings, WorkItem{mapped, 1});

        // SkipEmptyParts drops blank lines, so the indexes count only non-empty ones: two lines
        // before the grid, then one line per period.
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        const int periods = m_ws.format.PeriodCount(), days = m_ws.format.DayCount();
        ASSERT_GE(lines.size(), 2 + periods) << run.out.toStdString();
        int notFree = 0;
        for (int p = 1; p <= periods; ++p) {
            // lines[2] is period 1.
            const QString& line = lines[1 + p];
            // The cells are the space-separated tokens after the first 节 on the line. If the
            // character is missing, indexOf returns -1 and the whole line is split.
            const QStringList cells = line.mid(line.indexOf(u'节') + 1).split(u' ', Qt::SkipEmptyParts);
            ASSERT_EQ(cells.size(), days) << lines[1 + p].toStdString();
            for (int d = 2; d <= m_ws.format.LastDay(); ++d) {
                const MapCell& cell = map.At(d, p);
                // Free maps to ○, AfterMoving to △, and any other state to ×.
                const QString expected = cell.state == MapState::Free          ? u"○"_s
                                         : cell.state == MapState::AfterMoving ? u"△"_s
                                                                               : u"×"_s;
                // Column d - 2, because days start at 2.
                EXPECT_EQ(cells[d - 2], expected) << "day " << d << " period " << p;
                notFree += cell.state != MapState::Free;
            }
        }
        // One line per cell that is not free, with its reason.
        ASSERT_EQ(lines.size(), 2 + periods + notFree) << run.out.toStdString();
        // Only checks that each reason line is longer than 8 characters.
        for (int i = 2 + periods; i < lines.size(); ++i)
            EXPECT_GT(lines[i].size(), 8) << lines[i].toStdString();
    }
}

// Each case breaks a single name, or drops --subject. Each must end with exit code 2, nothing on
// stdout and a message on stderr.
TEST_F(CliWhere, UnknownNamesExitWithTwo) {
    const PlanRow& row = m_ws.plan.front();
    // Real names from the first row, so that in each case only the named argument is wrong.
    const QString klass = Name(m_ws.Class(row.klass).name), subject = Name(m_ws.Subject(row.subject).name);
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"project", {u"--project"_s, u"没有的课表"_s, u"--class"_s, klass, u"--subject"_s, subject}},
        {"class", {u"--project"_s, kProject, u"--class"_s, u"没有的班"_s, u"--subject"_s, subject}},
        {"subject", {u"--project"_s, kProject, u"--class"_s, klass, u"--subject"_s, u"没有的课"_s}},
        {"teacher",
         {u"--project"_s, kProject, u"--class"_s, klass, u"--subject"_s, subject, u"--teacher"_s,
          u"没有的人"_s}},
        {"missing subject", {u"--project"_s, kProject, u"--class"_s, klass}},
    };
    for (const auto& c : cases) {
        const CliRun run = Run(QStringList{u"where"_s} + c.args);
        EXPECT_EQ(run.exitCode, 2) << c.name;
        // An empty stdout means no partial map is printed before the refusal.
        EXPECT_TRUE(run.out.isEmpty()) << c.name << ": " << run.out.toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.name;
    }
}

}  // namespace
}  // namespace kelvora
