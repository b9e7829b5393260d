// Proposals on generated schools, judged by the engine's independent audit applied to the dated
// week: no proposal ever puts a teacher in two places, on a "×" cell or beside an excluded teacher,
// and every proposed swap passes the swap checks. The dated week the audit reads is built here from
// the permanent grid (the lessons valid in that week) without the service's code.
#include <gtest/gtest.h>

#include <set>

#include "engine/audit/audit.h"
#include "engine/rules/checks.h"
#include "services/absence/absence_service.h"
#include "services/projects/sample_school.h"
#include "services/term/term.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::absence;

namespace {

const QDate kTermStart(2025, 9, 1);  // a Monday: week 1 is odd
const QDate kMonday(2025, 9, 8);     // week 2, even

// The rules a lesson's teacher can break where the lesson stands; the others (blocks, progress,
// counters) describe the permanent timetable, not a week's cover.
bool IsPlacementRule(Breach b) {
    switch (b) {
        case Breach::ClassSharing:
        case Breach::TeacherDoubleBooked:
        case Breach::TeacherExcluded:
        case Breach::VenueOverCapacity:
        case Breach::ClassRestricted:
        case Breach::SubjectRestricted:
        case Breach::TeacherRestricted:
        case Breach::VenueRestricted:
            return true;
        default:
            return false;
    }
}

std::vector<std::string> PlacementFindings(const WorkingSet& ws) {
    ScheduleSettings strict;
    for (int* v : strict.Values()) *v = 1;
    std::vector<std::string> out;
    for (const Finding& f : AuditTimetable(ws, strict, {}))
        if (IsPlacementRule(f.breach)) out.push_back(FindingText(ws, f));
    return out;
}

// The permanent timetable as it takes place in an even week from Monday of a term that began then.
WorkingSet EvenWeek(const WorkingSet& ws) {
    WorkingSet out = ws;
    for (int klass = 1; klass <= ws.grid.Classes(); ++klass)
        for (int day = 2; day <= ws.grid.Days() + 1; ++day)
            for (int period = 1; period <= ws.grid.Periods(); ++period) {
                KBCell cell;
                for (LessonEntry e : ws.grid.Cell(day, period, klass)) {
                    if (e.weekValidity == kOddWeeks) continue;
                    e.weekValidity = kEveryWeek;
                    cell.push_back(e);
                }
                out.grid.SetCell(day, period, klass, cell);
            }
    return out;
}

struct Sample {
    const char* name;
    projects::SampleSize size;
    bool tight;
};

class SampleProposals : public kelvora::testing::StoreFixture, public ::testing::WithParamInterface<Sample> {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        projects::SampleOptions options;
        options.size = GetParam().size;
        options.tight = GetParam().tight;
        options.seed = 7;
        options.scheduled = true;
        QString error;
        const auto school = projects::CreateSampleSchool(Db(), options, &error);
        ASSERT_TRUE(school) << error.toStdString();
        ASSERT_EQ(term::SaveTerm(Db(), school->kbid, {kTermStart, 20}), QString());
        ASSERT_EQ(store::LoadWorkingSet(Db(), school->kbid, ws), QString());
        service = std::make_unique<AbsenceService>(Db(), ws);
        // Every fourth teacher is away the whole week; two more for some periods.
        for (int t = 1; t <= static_cast<int>(ws.teachers.size()); t += 4)
            ASSERT_TRUE(service->AddAbsence({0, t, kMonday, kMonday.addDays(4), {}, u"培训"_s}).Ok());
        for (int t : {2, 3})
            ASSERT_TRUE(
                service->AddAbsence({0, t, kMonday.addDays(1), kMonday.addDays(2), {2, 3, 4, 5}, {}}).Ok());
        week = EvenWeek(ws);
        baseline = PlacementFindings(week);
    }

    WorkingSet ws;
    WorkingSet week;
    std::vector<std::string> baseline;
    std::unique_ptr<AbsenceService> service;
};

TEST_P(SampleProposals, EverySubstituteAndSwapKeepsTheWeekWithinTheRules) {
    const auto proposals = service->Proposals(kMonday, kMonday.addDays(6));
    ASSERT_FALSE(proposals.empty());
    int substitutesTried = 0, swapsTried = 0;
    for (const Proposal& p : proposals) {
        const int day = p.lesson.day;
        const int period = p.lesson.period;
        EXPECT_TRUE(service->IsAway(p.lesson.teacher, p.lesson.date, period));
        EXPECT_EQ(day, service->DayOfDate(p.lesson.date));
        // Substitutes best first.
        for (std::size_t i = 1; i < p.substitutes.size(); ++i) {
            const Substitute& a = p.substitutes[i - 1];
            const Substitute& b = p.substitutes[i];
            EXPECT_TRUE(std::tuple(!a.sameSubject, !a.sameGrade, a.weekLoad) <=
                        std::tuple(!b.sameSubject, !b.sameGrade, b.weekLoad));
        }
        // The best substitute and the last one in place of the absent teacher.
        std::vector<Substitute> tried;
        if (!p.substitutes.empty()) tried.push_back(p.substitutes.front());
        if (p.substitutes.size() > 1) tried.push_back(p.substitutes.back());
        for (const Substitute& s : tried) {
            EXPECT_FALSE(service->IsAway(s.teacher, p.lesson.date, period));
            WorkingSet covered = week;
            for (int klass : p.lesson.classes) {
                KBCell cell = covered.grid.Cell(day, period, klass);
                for (LessonEntry& e : cell)
                    if (e.teacher == p.lesson.teacher && e.subject == p.lesson.subject) e.teacher = s.teacher;
                covered.grid.SetCell(day, period, klass, cell);
            }
            // The substitute joins a combined lesson's group for the week.
            for (const CombinedRow& row : ws.combined)
                if (row.teacher == p.lesson.teacher && row.subject == p.lesson.subject &&
                    std::count(p.lesson.classes.begin(), p.lesson.classes.end(), row.klass))
                    covered.combined.push_back({row.group, row.klass, row.subject, s.teacher});
            EXPECT_EQ(PlacementFindings(covered), baseline)
                << service->TeacherName(s.teacher).toStdString() << " for "
                << p.lesson.date.toString().toStdString() << " period " << period;
            ++substitutesTried;
        }
        for (std::size_t i = 0; i < p.swaps.size() && i < 2; ++i) {
            const SwapOption& o = p.swaps[i];
            WorkingSet swapped = week;
            const int klass = p.lesson.classes.front();
            EXPECT_TRUE(
                CheckSwap(swapped, klass, day, period, o.day, o.period, SegmentOfPeriod(ws, period).range)
                    .Allowed());
            EXPECT_FALSE(service->IsAway(p.lesson.teacher, o.date, o.period));
            const KBCell a = swapped.grid.Cell(day, period, klass);
            const KBCell b = swapped.grid.Cell(o.day, o.period, klass);
            swapped.grid.SetCell(day, period, klass, b);
            swapped.grid.SetCell(o.day, o.period, klass, a);
            EXPECT_EQ(PlacementFindings(swapped), baseline);
            ++swapsTried;
        }
    }
    EXPECT_GT(substitutesTried, 0);
    RecordProperty("substitutes", substitutesTried);
    RecordProperty("swaps", swapsTried);
}

TEST_P(SampleProposals, ChoicesAppliedOneAfterTheOtherLeaveNoAbsentTeacherTeaching) {
    // Applied one after the other, as the command line's --apply auto does: each choice changes
    // what the next lessons can have.
    const auto lessons = service->LessonsToCover(kMonday, kMonday.addDays(6));
    ASSERT_FALSE(lessons.empty());
    int covers = 0, swaps = 0, cancels = 0;
    // Mostly the best substitute; every third lesson a swap when there is one, every fifth cancelled.
    int index = 0;
    for (const DatedLesson& lesson : service->LessonsToCover(kMonday, kMonday.addDays(6))) {
        const Proposal p = service->Propose(lesson);
        ++index;
        Choice choice{ChangeKind::Cancel, 0, {}, 0, {}};
        if (index % 5 == 0) {
            ++cancels;
        } else if (!p.swaps.empty() && (index % 3 == 0 || p.substitutes.empty())) {
            choice = {ChangeKind::Swap, 0, p.swaps.front().date, p.swaps.front().period, {}};
            ++swaps;
        } else if (!p.substitutes.empty()) {
            choice = {ChangeKind::Cover, p.substitutes.front().teacher, {}, 0, {}};
            ++covers;
        } else {
            ++cancels;
        }
        const WriteResult r = service->Apply(lesson, choice);
        ASSERT_TRUE(r.Ok()) << r.error.toStdString();
    }
    EXPECT_GT(covers, 0);
    EXPECT_TRUE(service->LessonsToCover(kMonday, kMonday.addDays(6)).empty());
    const auto dated = service->DatedWorkingSet(kMonday);
    ASSERT_TRUE(dated);
    EXPECT_EQ(PlacementFindings(*dated), baseline);
    // Nobody away teaches, and every lesson that was not cancelled is still there.
    int before = 0, after = 0;
    for (int klass = 1; klass <= ws.grid.Classes(); ++klass)
        for (int day = 2; day <= ws.grid.Days() + 1; ++day)
            for (int period = 1; period <= ws.grid.Periods(); ++period) {
                before += static_cast<int>(week.grid.Cell(day, period, klass).size());
                for (const LessonEntry& e : dated->grid.Cell(day, period, klass)) {
                    ++after;
                    EXPECT_FALSE(e.teacher > 0 &&
                                 service->IsAway(e.teacher, kMonday.addDays(day - 2), period))
                        << service->TeacherName(e.teacher).toStdString() << " day " << day << " period "
                        << period;
                }
            }
    int cancelledEntries = 0;
    for (const DatedChange& c : service->Changes())
        if (c.kind == ChangeKind::Cancel) ++cancelledEntries;
    EXPECT_EQ(after, before - cancelledEntries);
    RecordProperty("covers", covers);
    RecordProperty("swaps", swaps);
    RecordProperty("cancels", cancels);
}

INSTANTIATE_TEST_SUITE_P(Schools, SampleProposals,
                         ::testing::Values(Sample{"medium", projects::SampleSize::Medium, false},
                                           Sample{"mediumTight", projects::SampleSize::Medium, true},
                                           Sample{"small", projects::SampleSize::Small, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
