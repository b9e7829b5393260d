// The improvement phase counts the quality measures piece by piece; the pieces must add up to the
// report's counts exactly, or the phase would chase a total the user never sees.

#include <gtest/gtest.h>

#include "engine/analysis/quality.h"
#include "engine/search/improve_measures.h"
#include "improve/improve_school.h"

namespace kelvora {
namespace {

using testing::PlantedOptions;

// One parameter set: the settings to schedule under, how many classes lose their automatic
// lessons, and whether the weights are changed.
struct PiecesCase {
    const char* name;
    ScheduleSettings settings;
    int dropEvery;  // 0: the complete timetable; n: the automatic lessons of every n-th class taken out
    // customWeights replaces each weight with 1 + (i * 7) % 5. Measures 0 to 4 then get 1, 3, 5, 2
    // and 4, so the weights are uneven and a wrong index would show.
    bool customWeights;
};

// Three settings are strict and every other one keeps its default.
ScheduleSettings Mixed() {
    ScheduleSettings s;
    s.subjectSpread = 1;
    s.teacherWeek = 1;
    s.teacherDay = 1;
    return s;
}

class PiecesMatchReport : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(PiecesMatchReport, CountsAndTotalEqualTheReport) {
    const PiecesCase& c = GetParam();
    // There are two seeds. A seed that builds no school is skipped, so a case may check only one
    // school.
    for (std::uint32_t seed : {3u, 11u}) {
        PlantedOptions o;
        o.seed = seed;
        o.classes = 8;
        o.handLessons = 2;
        WorkingSet ws;
        if (!testing::QualitySchool(o, ws)) continue;
        // The result is ignored: an incomplete timetable must add up the same as a complete one.
        testing::Schedule(ws, c.settings, seed);
        if (c.dropEvery > 0) {
            std::vector<int> dropped;
            // Classes are dropped from 1 in steps of dropEvery. With 8 classes, a step of 2 drops
            // 1, 3, 5 and 7, and a step of 3 drops 1, 4 and 7.
            for (int k = 1; k <= static_cast<int>(ws.classes.size()); k += c.dropEvery) dropped.push_back(k);
            ClearAutomaticLessons(ws, dropped, ScheduleRange::All);
        }
        QualityOptions q;
        if (c.customWeights)
            for (int i = 0; i < kQualityMeasureCount; ++i)
                q.weights[static_cast<std::size_t>(i)] = 1 + (i * 7) % 5;
        // The report and the pieces get the same main subject, so the main-subject measure counts
        // the same lessons on both sides.
        q.mainSubjects = {3};
        ImproveWeights w{};
        // The pieces' weights are copied from the report's options element by element, so both
        // totals weigh each measure alike.
        for (int i = 0; i < kQualityMeasureCount; ++i)
            w[static_cast<std::size_t>(i)] = q.weights[static_cast<std::size_t>(i)];
        const QualityReport report = MeasureQuality(ws, c.settings, q);
        const QualityPieces pieces(ws, c.settings, w, q.mainSubjects);
        const auto counts = pieces.Counts();
        // Every measure's count must equal the report's total for it before the weighted totals
        // are compared. A mismatch then names the measure at fault.
        for (int i = 0; i < kQualityMeasureCount; ++i)
            EXPECT_EQ(counts[static_cast<std::size_t>(i)], report.Of(MeasureAt(i)).total)
                << InfoOf(MeasureAt(i)).key << " seed " << seed;
        EXPECT_EQ(pieces.Total(), report.weightedTotal) << "seed " << seed;
        // This guards against a fixture with nothing to count, where every equality would hold
        // trivially.
        EXPECT_GT(report.weightedTotal, 0) << "a fixture that measures nothing shows no fault";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, PiecesMatchReport,
                         ::testing::Values(PiecesCase{"defaults_complete", ScheduleSettings{}, 0, false},
                                           PiecesCase{"defaults_partial", ScheduleSettings{}, 2, false},
                                           PiecesCase{"strict_complete", testing::StrictSettings(), 0, false},
                                           PiecesCase{"strict_partial", testing::StrictSettings(), 3, true},
                                           PiecesCase{"mixed_complete_weighted", Mixed(), 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pieces a move touches change exactly as the whole total does: move one lesson by hand and
// compare the change of the touched pieces with the change of the report.
TEST(PiecesOfAMove, ChangeAsTheWholeTotalDoes) {
    PlantedOptions o;
    o.seed = 5;
    o.classes = 8;
    WorkingSet ws;
    ASSERT_TRUE(testing::QualitySchool(o, ws));
    const ScheduleSettings settings;
    testing::Schedule(ws, settings, 5);
    // The pieces are built once, then queried before and after each hand edit without being
    // rebuilt.
    const QualityPieces pieces(ws, settings, kDefaultImproveWeights, {});
    // At most 40 lessons are moved, taken from classes 1 to 4.
    int checked = 0;
    for (int klass = 1; klass <= 4; ++klass)
        for (int d = 2; d <= ws.format.LastDay() && checked < 40; ++d)
            for (int p = 1; p <= ws.format.PeriodCount() && checked < 40; ++p) {
                // The cell is copied, not referenced, because SetCell clears it below and the
                // lesson must still be put back.
                const KBCell cell = ws.grid.Cell(d, p, klass);
                // Only a cell holding exactly one automatic single-period lesson is moved. A block
                // or a hand lesson would need more than one cell changed.
                if (cell.size() != 1 || cell[0].manual != 0 || cell[0].blockLength != 1) continue;
                const int row = PlanRowOfLesson(ws, klass, cell[0]);
                // The first free cell of the class another day.
                int toDay = 0, toPeriod = 0;
                // The target is the first empty cell of the class on a different day, scanned day
                // by day, then period by period.
                for (int d2 = 2; d2 <= ws.format.LastDay() && !toDay; ++d2)
                    for (int p2 = 1; p2 <= ws.format.PeriodCount() && !toDay; ++p2)
                        if (d2 != d && ws.grid.IsEmpty(d2, p2, klass)) toDay = d2, toPeriod = p2;
                // A class with no empty cell on another day gives no move to check.
                if (!toDay) continue;
                // Sums the pieces this lesson's move can change: its teacher, its row's progress,
                // its class, and each row linked to its row.
                auto touched = [&] {
                    std::int64_t sum = pieces.TeacherPiece(cell[0].teacher) + pieces.ProgressPiece(row) +
                                       pieces.ClassPiece(klass);
                    for (int r : pieces.RowsTouchedBy(row)) sum += pieces.RowPiece(r);
                    return sum;
                };
                // Both sums are taken before the move, so the two differences cover the same edit.
                const std::int64_t wholeBefore = pieces.Total(), partBefore = touched();
                ws.grid.SetCell(d, p, klass, {});
                ws.grid.SetCell(toDay, toPeriod, klass, cell);
                // For example, if the whole total falls by 6, the touched pieces must fall by 6
                // too. Any other piece that changed would make the two differences differ.
                EXPECT_EQ(pieces.Total() - wholeBefore, touched() - partBefore)
                    << "class " << klass << " day " << d << " period " << p;
                // The lesson is put back, so the next candidate is judged on the timetable as
                // scheduled.
                ws.grid.SetCell(toDay, toPeriod, klass, {});
                ws.grid.SetCell(d, p, klass, cell);
                ++checked;
            }
    // More than 10 checked moves shows the scan found enough candidates.
    EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace kelvora
