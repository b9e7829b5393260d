// The sample school: loadable, consistent totals, unique names, the same data for the same seed,
// and a hidden timetable that obeys every hard rule (so the project is schedulable).
#include <gtest/gtest.h>

#include "store/projects_table.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <map>
#include <set>

#include "engine/audit/audit.h"
#include "engine/search/candidates.h"
#include "engine/rules/primitives.h"
#include "services/projects/sample_school.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

namespace kelvora::testing {
namespace {

using projects::SampleOptions;
using projects::SampleSize;

// One parameter set: the name labels the case in test names and failure output, while size, tight
// and seed are passed into SampleOptions by Options().
struct SampleCase {
    const char* name;
    SampleSize size;
    bool tight;
    std::uint32_t seed;
};
// Makes gtest print a case by its name alone in failure messages, instead of a dump of the
// struct's bytes.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

// Each test gets its own database from StoreFixture through Db(), and the parameter decides which
// sample school is created in it.
class SampleSchoolTest : public StoreFixture, public ::testing::WithParamInterface<SampleCase> {
protected:
    // On failure it records a non-fatal failure carrying the error text and returns a default
    // SampleSummary, so the calling test goes on with that empty summary.
    projects::SampleSummary Create(const SampleOptions& options) {
        QString error;
        auto summary = projects::CreateSampleSchool(Db(), options, &error);
        EXPECT_TRUE(summary.has_value()) << error.toStdString();
        return summary.value_or(projects::SampleSummary{});
    }
    // Aggregate order is size, seed, name, tight; the name is left value-initialised here, and
    // SameSeedGivesTheSameSchool sets one explicitly when it needs a second school in the same
    // database.
    SampleOptions Options() const { return {GetParam().size, GetParam().seed, {}, GetParam().tight}; }
};

// Everything a project holds, row by row without keys of its own, for comparing two databases.
QStringList DumpProject(const QSqlDatabase& db, int kbid) {
    // Queries run in a fixed order and each row becomes one '|'-joined string of its column texts,
    // so two dumps compare equal only if the rows match in content and order; the first line is
    // the KBSet row with the project name KBMC.
    QStringList out;
    for (const char* sql :
         {"SELECT KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7 FROM KBSet WHERE KBID = ?",
          "SELECT JS, SJ FROM SJSet WHERE KBID = ? ORDER BY SJID",
          "SELECT TeacherID, TeacherXM, TeacherZKS, TeacherBZ FROM TeacherSet WHERE KBID = ? ORDER BY "
          "TeacherID",
          "SELECT ClassID, ClassMC, GradeID, ClassBZR, ClassZKS FROM ClassSet WHERE KBID = ? ORDER BY "
          "ClassID",
          "SELECT * FROM ClassPlan WHERE KBID = ? ORDER BY ClassPlanID",
          "SELECT * FROM KBSX WHERE KBID = ? ORDER BY KBSXID", "SELECT * FROM TeacherHC WHERE KBID = ?",
          "SELECT * FROM LTKE WHERE KBID = ?", "SELECT * FROM CDKE WHERE KBID = ?",
          "SELECT * FROM HBKE WHERE KBID = ?", "SELECT * FROM CDSet WHERE KBID = ?"}) {
        QSqlQuery q(db);
        // EXPECT rather than ASSERT: a failing query is reported, yields no rows, and the
        // remaining tables are still dumped.
        EXPECT_EQ(store::Exec(q, QString::fromLatin1(sql), {kbid}), QString());
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
            out << row.join(u'|');
        }
    }
    return out;
}

// Puts the hidden timetable into the loaded WorkingSet with the executed counts of a finished run.
void PlaceSolution(WorkingSet& ws, const projects::SampleSummary& s) {
    // Solution lessons carry database keys; the *RowOfKey lookups turn them into the WorkingSet's
    // row indices before each lesson is appended at its day, period and class row.
    for (const projects::SampleLesson& l : s.solution) {
        LessonEntry e;
        e.subject = ws.SubjectRowOfKey(l.subjectId);
        e.teacher = ws.TeacherRowOfKey(l.teacherId);
        e.venue = ws.VenueRowOfKey(l.venueId);
        e.weekValidity = l.weekValidity;
        e.blockLength = l.blockLength;
        e.blockPos = l.blockPos;
        ws.grid.Append(l.day, l.period, ws.ClassRowOfKey(l.classId), e);
    }
    // Setting executed equal to planned for every row makes the counters match the grid just
    // filled, which the audit checks.
    for (PlanRow& row : ws.plan) row.executed = row.planned;
}

TEST_P(SampleSchoolTest, LoadsWithTotalsThatAgreeWithThePlan) {
    const auto s = Create(Options());
    WorkingSet ws;
    ASSERT_EQ(store::LoadWorkingSet(Db(), s.kbid, ws), QString());
    EXPECT_EQ(int(ws.classes.size()), s.classes);
    EXPECT_EQ(int(ws.plan.size()), s.planRows);
    EXPECT_FALSE(ws.exclusions.empty());
    EXPECT_FALSE(ws.consecutive.empty());
    EXPECT_FALSE(ws.venueRules.empty());
    // The format must supply one period time for each of its periods.
    EXPECT_EQ(ws.periodTimes.size(), size_t(ws.format.PeriodCount()));

    std::map<int, int> byTeacher, byClass;
    bool noTeacherRow = false, oddRow = false, evenRow = false, syncRow = false;
    for (const PlanRow& r : ws.plan) {
        // planned holds three counts, indexed by segment (as executed[seg] with SegmentOf shows
        // later); the row's total is their sum and must be positive.
        const int sum = r.planned[0] + r.planned[1] + r.planned[2];
        EXPECT_GT(sum, 0);
        byClass[r.klass] += sum;
        // Teacher 0 means the row has no teacher, so it adds to the class total only.
        if (r.teacher != 0) byTeacher[r.teacher] += sum;
        noTeacherRow |= r.teacher == 0;
        oddRow |= r.weekValidity == kOddWeeks;
        evenRow |= r.weekValidity == kEvenWeeks;
        if (r.syncSubject != 0) {
            syncRow = true;
            EXPECT_NE(r.syncSubject, r.subject);
        }
    }
    // The generated plan must include at least one row of each special kind: one without a
    // teacher, one for odd weeks, one for even weeks, and one with a synchronised subject.
    EXPECT_TRUE(noTeacherRow && oddRow && evenRow && syncRow);
    // Rows are 1-based, and a teacher with no plan row reads 0 from byTeacher, so their stored
    // total must then be 0 too.
    for (int t = 1; t <= int(ws.teachers.size()); ++t)
        EXPECT_EQ(ws.Teacher(t).totalLessons, byTeacher[t]) << t;
    for (int c = 1; c <= int(ws.classes.size()); ++c) EXPECT_EQ(ws.Class(c).totalLessons, byClass[c]) << c;

    // Combined-class groups: one teacher for the subject in every class of the group.
    ASSERT_FALSE(ws.combined.empty() && s.classes > 1);
    for (const CombinedRow& g : ws.combined) {
        // Each group entry must match a plan row for the same class, subject and teacher, or the
        // group would refer to lessons that are never planned.
        const bool planned = std::any_of(ws.plan.begin(), ws.plan.end(), [&](const PlanRow& r) {
            return r.klass == g.klass && r.subject == g.subject && r.teacher == g.teacher;
        });
        EXPECT_TRUE(planned) << g.group;
        EXPECT_NE(g.teacher, 0);
    }
}

// Names are compared lower-cased, so two names that differ only in letter case count as a
// duplicate.
TEST_P(SampleSchoolTest, NamesAreUniqueWithinTheProject) {
    const auto s = Create(Options());
    for (const char* sql : {"SELECT lower(TeacherXM) FROM TeacherSet WHERE KBID = ?",
                            "SELECT lower(ClassMC) FROM ClassSet WHERE KBID = ?",
                            "SELECT lower(SubjectMC) FROM SubjectSet WHERE KBID = ?",
                            "SELECT lower(GradeMC) FROM GradeSet WHERE KBID = ?",
                            "SELECT lower(CDMC) FROM CDSet WHERE KBID = ?"}) {
        QSqlQuery q(Db());
        ASSERT_EQ(store::Exec(q, QString::fromLatin1(sql), {s.kbid}), QString());
        std::set<QString> seen;
        int rows = 0;
        while (q.next()) {
            ++rows;
            EXPECT_TRUE(seen.insert(q.value(0).toString()).second)
                << sql << ' ' << q.value(0).toString().toStdString();
        }
        // Every table must have rows, so an empty table cannot pass the uniqueness check
        // vacuously.
        EXPECT_GT(rows, 0) << sql;
    }
}

TEST_P(SampleSchoolTest, HiddenTimetableObeysEveryHardRule) {
    const auto s = Create(Options());
    WorkingSet ws;
    ASSERT_EQ(store::LoadWorkingSet(Db(), s.kbid, ws), QString());
    PlaceSolution(ws, s);
    // The audit also compares every plan row's counts with the lessons in the grid.
    for (const Finding& f : AuditTimetable(ws)) ADD_FAILURE() << f.Describe();

    const ProjectFormat& fmt = ws.format;
    // Maps a 1-based period to a part of the day: 0 early, 1 morning, 2 afternoon, 3 evening. With
    // early 1, morning 4 and afternoon 3, periods 2–5 give 1, 6–8 give 2, and 9 on gives 3.
    auto part = [&](int p) {
        return p <= fmt.early                                 ? 0
               : p <= fmt.early + fmt.morning                 ? 1
               : p <= fmt.early + fmt.morning + fmt.afternoon ? 2
                                                              : 3;
    };
    // Days run from 2 up to LastDay, as the grid numbers them; periods start at 1.
    for (int c = 1; c <= int(ws.classes.size()); ++c)
        for (int d = 2; d <= fmt.LastDay(); ++d)
            for (int p = 1; p <= fmt.PeriodCount(); ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, c)) {
                    // The automatic run never puts two separate lessons of one subject and teacher
                    // side by side within a part of the day.
                    if (p > 1 && part(p - 1) == part(p) && e.blockPos == 1) {
                        for (const LessonEntry& before : ws.grid.Cell(d, p - 1, c)) {
                            EXPECT_FALSE(before.subject == e.subject && before.teacher == e.teacher)
                                << ws.Class(c).name << " day " << d << " period " << p;
                        }
                    }
                    // A block longer than one period needs a consecutive rule for its class and
                    // subject; if several match, the last one found is used.
                    if (e.blockLength > 1) {
                        const ConsecutiveRule* rule = nullptr;
                        for (const ConsecutiveRule& r : ws.consecutive)
                            if (r.klass == c && r.subject == e.subject) rule = &r;
                        ASSERT_NE(rule, nullptr);
                        // First and last periods of the block must fall in the same part; for
                        // example p 3, blockPos 2, length 2 gives first 2 and last 3.
                        const int first = p - e.blockPos + 1;
                        EXPECT_EQ(part(first), part(first + e.blockLength - 1));
                        // A rule placed at 上午 keeps the block in the morning part and 下午 keeps it
                        // in the afternoon; any other value adds no check here.
                        if (rule->where == "上午") {
                            EXPECT_EQ(part(p), 1);
                        } else if (rule->where == "下午") {
                            EXPECT_EQ(part(p), 2);
                        }
                    }
                }
    // Combined classes have their group's lessons at the same times.
    for (const CombinedRow& a : ws.combined)
        for (const CombinedRow& b : ws.combined) {
            // Each pair of classes in a group is compared once: same group, with the lower class
            // number first.
            if (a.group != b.group || a.klass >= b.klass) continue;
            for (int d = 2; d <= fmt.LastDay(); ++d)
                for (int p = 1; p <= fmt.PeriodCount(); ++p) {
                    auto has = [&](const CombinedRow& g) {
                        const KBCell& cell = ws.grid.Cell(d, p, g.klass);
                        return std::any_of(cell.begin(), cell.end(), [&](const LessonEntry& e) {
                            return e.subject == g.subject && e.teacher == g.teacher;
                        });
                    };
                    // A group lesson present in one class's cell at this day and period must be
                    // present in the other class's cell too.
                    EXPECT_EQ(has(a), has(b)) << a.group << " day " << d << " period " << p;
                }
        }
}

using SampleSchoolTightTest = SampleSchoolTest;

// The automatic run's own filter accepts every lesson of the hidden timetable where it stands,
// with all other lessons in place: the project can be scheduled under the run's hard rules.
// Lessons of combined-class groups are left out: with one class's lesson taken out, the group
// window points at the other class's next lesson.
TEST_P(SampleSchoolTest, EveryHiddenLessonIsACandidateOfTheAutomaticRun) {
    const auto s = Create(Options());
    WorkingSet ws;
    ASSERT_EQ(store::LoadWorkingSet(Db(), s.kbid, ws), QString());
    PlaceSolution(ws, s);
    // Default settings, and an rng seeded with the case's seed, so candidate building repeats from
    // run to run.
    const ScheduleSettings settings;
    std::mt19937 rng(GetParam().seed);
    int judged = 0;
    for (int c = 1; c <= int(ws.classes.size()); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
                // The cell is copied because TakeOutLesson changes the grid while this loop still
                // walks the lessons.
                const KBCell cell = ws.grid.Cell(d, p, c);
                for (const LessonEntry& e : cell) {
                    // Only block starts are judged; the whole block is taken out and offered again
                    // as one work item.
                    if (e.blockPos != 1) continue;
                    const bool grouped =
                        std::any_of(ws.combined.begin(), ws.combined.end(), [&](const CombinedRow& g) {
                            return g.klass == c && g.subject == e.subject && g.teacher == e.teacher;
                        });
                    if (grouped) continue;
                    int row = 0;
                    // Finds the first plan row (1-based) with the same class, subject and teacher;
                    // row stays 0 if none matches.
                    for (int r = 1; r <= int(ws.plan.size()) && row == 0; ++r)
                        if (ws.plan[size_t(r - 1)].klass == c &&
                            ws.plan[size_t(r - 1)].subject == e.subject &&
                            ws.plan[size_t(r - 1)].teacher == e.teacher)
                            row = r;
                    ASSERT_NE(row, 0);
                    const int seg = ws.format.SegmentOf(p);
                    // Each cell of the block is saved before removal and restored afterwards, so
                    // the next lesson is judged with all others in place.
                    std::vector<KBCell> saved;
                    for (int i = 0; i < e.blockLength; ++i) {
                        saved.push_back(ws.grid.Cell(d, p + i, c));
                        TakeOutLesson(ws, d, p + i, c, e.subject, e.teacher);
                    }
                    // Lowering executed by the block length in the lesson's segment makes the plan
                    // row ask for exactly this block again, as though it had never been placed.
                    ws.plan[size_t(row - 1)].executed[size_t(seg)] -= e.blockLength;
                    const auto candidates =
                        BuildCandidates(ws, settings, WorkItem{row, e.blockLength}, seg, rng);
                    // Passes when any candidate starts at the same day and period the hidden
                    // timetable uses.
                    EXPECT_TRUE(
                        std::any_of(candidates.begin(), candidates.end(),
                                    [&](const CandidateRow& k) { return k.Day() == d && k.Period() == p; }))
                        << ws.Class(c).name << ' ' << ws.Subject(e.subject).name << " day " << d << " period "
                        << p << " length " << e.blockLength;
                    // Counters and cells are restored in the reverse of the order they were
                    // changed.
                    ws.plan[size_t(row - 1)].executed[size_t(seg)] += e.blockLength;
                    for (int i = 0; i < e.blockLength; ++i) ws.grid.SetCell(d, p + i, c, saved[size_t(i)]);
                    ++judged;
                }
            }
    // Requires more than 30 judged lessons per class on average, so skipping grouped lessons
    // cannot leave the test almost empty.
    EXPECT_GT(judged, s.classes * 30);
}

TEST_P(SampleSchoolTightTest, FillsTheWeekAndCrossesTeachersFreeCells) {
    const auto s = Create(Options());
    WorkingSet ws;
    ASSERT_EQ(store::LoadWorkingSet(Db(), s.kbid, ws), QString());
    PlaceSolution(ws, s);
    const ProjectFormat& fmt = ws.format;
    // Cells in the week, days times periods, used as the base for the teachers' crossed-cell
    // bounds.
    const int cells = fmt.DayCount() * fmt.PeriodCount();
    for (int c = 1; c <= int(ws.classes.size()); ++c)
        for (int d = 2; d <= fmt.LastDay(); ++d)
            for (int p = 1; p <= fmt.PeriodCount(); ++p) {
                const auto& m = ws.Class(c).restriction;
                // A class without a restriction has no crossed cells; a crossed cell is one where
                // At returns 0.
                const bool crossed = m && m->At(d, p) == 0;
                // empty must differ from !crossed, so it must equal crossed: every open cell holds
                // a lesson and every crossed cell is empty, meaning the week is full.
                EXPECT_NE(ws.grid.Cell(d, p, c).empty(), !crossed)
                    << ws.Class(c).name << ' ' << d << ' ' << p;
                // Classes are never crossed in the main segment.
                if (fmt.SegmentOf(p) == kSegMain) {
                    EXPECT_FALSE(crossed);
                }
            }
    bool acrossGrades = false;
    for (int t = 1; t <= int(ws.teachers.size()); ++t) {
        const auto& m = ws.Teacher(t).restriction;
        // In tight samples every teacher must have a restriction.
        ASSERT_TRUE(m.has_value()) << ws.Teacher(t).name;
        int crossed = 0;
        for (int d = 2; d <= fmt.LastDay(); ++d)
            for (int p = 1; p <= fmt.PeriodCount(); ++p) crossed += m->At(d, p) == 0;
        // Integer bounds: with 5 days of 8 periods, cells is 40, so each teacher has 4 to 8
        // crossed cells.
        EXPECT_GE(crossed, cells / 10) << ws.Teacher(t).name;
        EXPECT_LE(crossed, cells / 5) << ws.Teacher(t).name;
        std::set<int> grades;
        for (const PlanRow& r : ws.plan)
            if (r.teacher == t) grades.insert(r.grade);
        // At least one teacher must teach in more than one grade, which is checked only when the
        // school has several grades.
        acrossGrades |= grades.size() > 1;
    }
    if (ws.grades.size() > 1) {
        EXPECT_TRUE(acrossGrades);
    }
}

TEST_P(SampleSchoolTest, SameSeedGivesTheSameSchool) {
    const auto s = Create(Options());
    // An independent second database, so the two schools are generated without seeing each other's
    // rows.
    TestDatabase other;  // a second database
    ASSERT_EQ(other.Error(), QString());
    store::Database second;
    ASSERT_EQ(second.Open(other.Address()), QString());
    QString error;
    const auto again = projects::CreateSampleSchool(second.Connection(), Options(), &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(DumpProject(Db(), s.kbid), DumpProject(second.Connection(), again->kbid));

    SampleOptions changed = Options();
    changed.seed += 1;
    changed.name = u"another seed"_s;
    const auto different = projects::CreateSampleSchool(second.Connection(), changed, &error);
    ASSERT_TRUE(different) << error.toStdString();
    // mid(1) drops the KBSet row, whose name differs on purpose, so the remaining rows differ only
    // because the seed changed.
    EXPECT_NE(DumpProject(second.Connection(), again->kbid).mid(1),
              DumpProject(second.Connection(), different->kbid).mid(1));
}

// Six cases, one per size, each plain and tight, with fixed seeds; the lambda turns each case name
// into its test name.
INSTANTIATE_TEST_SUITE_P(All, SampleSchoolTest,
                         ::testing::Values(SampleCase{"small", SampleSize::Small, false, 1},
                                           SampleCase{"medium", SampleSize::Medium, false, 7},
                                           SampleCase{"large", SampleSize::Large, false, 3},
                                           SampleCase{"small_tight", SampleSize::Small, true, 1},
                                           SampleCase{"medium_tight", SampleSize::Medium, true, 11},
                                           SampleCase{"large_tight", SampleSize::Large, true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });
// Tight cases again, with other seeds, for the checks that apply only to tight schools.
INSTANTIATE_TEST_SUITE_P(Tight, SampleSchoolTightTest,
                         ::testing::Values(SampleCase{"small", SampleSize::Small, true, 2},
                                           SampleCase{"medium", SampleSize::Medium, true, 13},
                                           SampleCase{"large", SampleSize::Large, true, 21}),
                         [](const auto& info) { return std::string(info.param.name); });

using SampleSchoolNameTest = StoreFixture;

// A scheduled school must load with its grid holding exactly the solution's lessons, and every
// row's executed counts equal to its planned counts.
TEST_F(SampleSchoolNameTest, ScheduledSchoolLoadsItsTimetableWithAgreeingCounters) {
    QString error;
    // Order is size, seed, name, tight; scheduled is not in the initializer and is set separately.
    SampleOptions options{SampleSize::Medium, 9, u"已排"_s, false};
    options.scheduled = true;
    const auto s = projects::CreateSampleSchool(Db(), options, &error);
    ASSERT_TRUE(s) << error.toStdString();
    WorkingSet ws;
    ASSERT_EQ(store::LoadWorkingSet(Db(), s->kbid, ws), QString());
    int lessons = 0;
    for (int c = 1; c <= int(ws.classes.size()); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p) lessons += int(ws.grid.Cell(d, p, c).size());
    EXPECT_EQ(lessons, int(s->solution.size()));
    for (const PlanRow& r : ws.plan) EXPECT_EQ(r.executed, r.planned);
    // Counters, venues, blocks and every other hard rule as the audit sees them.
    for (const Finding& f : AuditTimetable(ws)) ADD_FAILURE() << f.Describe();
}

// The second name differs only in letter case and surrounding spaces, yet it must be refused and
// must add no rows to KBSet or TeacherSet.
TEST_F(SampleSchoolNameTest, NameTakenIgnoringLetterCaseIsRefusedAndChangesNothing) {
    QString error;
    ASSERT_TRUE(projects::CreateSampleSchool(Db(), {SampleSize::Small, 1, u"Demo School"_s, false}, &error));
    const int projects = Count(u"SELECT COUNT(*) FROM KBSet"_s);
    const int teachers = Count(u"SELECT COUNT(*) FROM TeacherSet"_s);
    EXPECT_FALSE(
        projects::CreateSampleSchool(Db(), {SampleSize::Small, 2, u"  demo SCHOOL "_s, false}, &error));
    // The error message must mention the name as the user wrote it.
    EXPECT_TRUE(error.contains(u"demo SCHOOL"_s)) << error.toStdString();
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBSet"_s), projects);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM TeacherSet"_s), teachers);
}

TEST_F(SampleSchoolNameTest, NewSampleIsTheOnlyOpenProject) {
    QString error;
    // Same size and seed but different names; only the school created later may be flagged open.
    const auto first = projects::CreateSampleSchool(Db(), {SampleSize::Small, 1, u"A"_s, false}, &error);
    const auto second = projects::CreateSampleSchool(Db(), {SampleSize::Small, 1, u"B"_s, false}, &error);
    ASSERT_TRUE(first && second);
    // As the session sees it: on a server the open project is recorded per account, not in KBSet.
    QList<int> open;
    // Collects the open flag as ListProjects reports it for each project.
    for (const store::ProjectInfo& p : store::ListProjects(Db()))
        if (p.openFlag) open << p.kbid;
    EXPECT_EQ(open, QList<int>{second->kbid});
}

}  // namespace
}  // namespace kelvora::testing
