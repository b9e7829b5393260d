// The per-cell breakdown on the sample schools (scheduled by their generator: full timetables,
// tight and not), on partial copies of them and under strict settings; and the marks of the class
// and teacher views, which must carry every unit of their class or teacher once.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "engine/analysis/quality.h"
#include "quality/breakdown_check.h"
#include "services/projects/sample_school.h"
#include "services/views/cost_marks.h"
#include "store/database.h"
#include "store/working_set_store.h"

namespace kelvora {
namespace {

using namespace Qt::StringLiterals;
using projects::SampleSize;

// Setting every value to 1 makes all settings strict; the default ScheduleSettings{} is the other
// case tested.
ScheduleSettings Strict() {
    ScheduleSettings s;
    for (int* v : s.Values()) *v = 1;
    return s;
}

struct Sample {
    const char* name;
    SampleSize size;
    bool tight;
};
// gtest prints the sample by its name instead of its raw bytes.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

// Load builds the parameter's sample school, scheduled, in a fresh database under this test's
// temporary folder and returns its working set. It uses EXPECT because it returns a value. On
// failure it returns an empty set, and the callers' ASSERT_FALSE(ws.plan.empty()) then stops the
// test.
class SampleBreakdownTest : public ::testing::TestWithParam<Sample> {
protected:
    WorkingSet Load() {
        EXPECT_TRUE(m_dir.isValid());
        store::Database db;
        EXPECT_EQ(db.Open(m_dir.filePath(u"k.db"_s)), QString());
        QString error;
        projects::SampleOptions options;
        options.size = GetParam().size;
        options.tight = GetParam().tight;
        options.scheduled = true;
        const auto summary = projects::CreateSampleSchool(db.Connection(), options, &error);
        EXPECT_TRUE(summary.has_value()) << error.toStdString();
        WorkingSet ws;
        if (summary) {
            EXPECT_EQ(store::LoadWorkingSet(db.Connection(), summary->kbid, ws), QString());
        }
        return ws;
    }
    QTemporaryDir m_dir;
};

TEST_P(SampleBreakdownTest, MarksAddUpOnFullAndPartialTimetables) {
    WorkingSet ws = Load();
    ASSERT_FALSE(ws.plan.empty());
    for (const ScheduleSettings& settings : {ScheduleSettings{}, Strict()}) {
        test::ExpectSound(ws, settings, {});
        // Stops after the first failing setting, before the timetable is cut down below.
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
    // A partial timetable: about a third of the lessons taken out (a block as a whole, as every
    // deletion does), whole classes among them.
    std::mt19937 rng(7);
    for (int c = 1; c <= ws.grid.Classes(); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
                // The cell is copied because RemoveLessons changes the grid while the loop walks
                // the entries.
                const KBCell cell = ws.grid.Cell(d, p, c);
                for (const LessonEntry& e : cell)
                    if (e.blockPos == 1 && (c % 5 == 0 || std::bernoulli_distribution(0.3)(rng)))
                        for (int q = p; q < p + e.blockLength && q <= ws.format.PeriodCount(); ++q)
                            ws.grid.RemoveLessons(d, q, c, e.subject, e.teacher);
            }
    const QualityReport report = MeasureQuality(ws, {});
    // The cut timetable must still have something to measure.
    EXPECT_GT(report.weightedTotal, 0);
    for (const ScheduleSettings& settings : {ScheduleSettings{}, Strict()})
        test::ExpectSound(ws, settings, {});
}

// A view's marks hold each unit of its class or teacher once, named in the tooltip.
TEST_P(SampleBreakdownTest, ViewMarksCarryEveryUnitOfTheirClassOrTeacher) {
    const WorkingSet ws = Load();
    ASSERT_FALSE(ws.plan.empty());
    const ScheduleSettings settings;
    const QualityOptions options;
    const QualityBreakdown all = MeasureQualityCells(ws, settings, options);
    // A mark's weighted cost is the option weight of its measure times its units.
    auto weighted = [&](const CostMark& m) {
        return options.weights[static_cast<std::size_t>(m.measure)] * m.units;
    };
    // Each cell cost must lie below the fixed header rows and right of the fixed columns, with a
    // level equal to CostLevel of its weighted value. The weighted values must sum to the weighted
    // units of the marks the view owns. Each owned measure name must appear in some tooltip.
    auto check = [&](workspace::ViewKind kind, int row, auto owns) {
        const workspace::ViewModel view = workspace::BuildViewModel(ws, kind, row);
        const std::vector<workspace::CellCost> cells =
            workspace::CostMarksOfView(ws, view, settings, options);
        int expected = 0;
        QStringList names;
        for (const CostMark& m : all.marks)
            if (owns(m)) {
                expected += weighted(m);
                names << QString::fromUtf8(InfoOf(m.measure).name.data(),
                                           qsizetype(InfoOf(m.measure).name.size()));
            }
        int shown = 0;
        QString tips;
        for (const workspace::CellCost& c : cells) {
            EXPECT_GE(c.row, view.layout.fixedRows);
            EXPECT_GE(c.col, view.layout.fixedCols);
            EXPECT_EQ(c.level, workspace::CostLevel(c.weighted));
            shown += c.weighted;
            tips += c.tip;
        }
        EXPECT_EQ(shown, expected) << "view kind " << int(kind) << " row " << row;
        for (const QString& name : names) EXPECT_TRUE(tips.contains(name)) << name.toStdString();
    };
    // Every seventh class and every fifth teacher, starting at the first, are checked.
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); c += 7)
        check(workspace::ViewKind::ClassWeek, c, [c](const CostMark& m) { return m.klass == c; });
    for (int t = 1; t <= static_cast<int>(ws.teachers.size()); t += 5)
        check(workspace::ViewKind::TeacherWeek, t, [t](const CostMark& m) { return m.teacher == t; });
    // The overviews own any mark with a class or a teacher. Gaps marks have class 0, so they count
    // only in the teacher overview.
    check(workspace::ViewKind::ClassOverview, 0, [](const CostMark& m) { return m.klass > 0; });
    check(workspace::ViewKind::TeacherOverview, 0, [](const CostMark& m) { return m.teacher > 0; });
}

// The sample's name becomes the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Samples, SampleBreakdownTest,
                         ::testing::Values(Sample{"medium", SampleSize::Medium, false},
                                           Sample{"large", SampleSize::Large, false},
                                           Sample{"large_tight", SampleSize::Large, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora
