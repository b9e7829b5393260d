/*
 * Builds random projects for tests from one caller-supplied std::mt19937. RandomSchool draws a
 * layout; teacher, subject, venue and class rows, each with an optional restriction matrix; plan
 * rows, exclusions, venue rules and combined groups; and, if asked, grid cells filled with no rule
 * check. MutateRandomly then edits cells through the grid's and the primitives' mutators, and Dump
 * writes everything back as text. Every value comes from the same generator in a fixed order. A
 * seed reproduces a school only while that sequence of draws stays the same: adding, removing or
 * reordering a draw changes everything drawn after it.
 */
#include "engine/random_school.h"

#include <sstream>

#include "engine/rules/primitives.h"

namespace kelvora::test {

namespace {

std::optional<RestrictionMatrix> RandomMatrix(std::mt19937& rng, const ProjectFormat& f) {
    // 70% of rows get no matrix.
    if (!Chance(rng, 0.3)) return std::nullopt;
    RestrictionMatrix m(f.DayCount(), f.PeriodCount());
    for (int d = 2; d <= f.LastDay(); ++d)
        for (int p = 1; p <= f.PeriodCount(); ++p) {
            // Each cell of days 2..LastDay draws r in 0..19: 0-1 is forbidden (10%), 2-4 is
            // preferred (15%) and the rest stay unmarked.
            const int r = Uniform(rng, 0, 19);
            m.Set(d, p, r < 2 ? kForbidden : r < 5 ? kPreferred : kNoMark);
        }
    return m;
}

int RandomWeek(std::mt19937& rng) {
    // Draws 0..9: 0-5 gives every week (60%), while 6-7 gives odd weeks and 8-9 even weeks (20%
    // each).
    const int r = Uniform(rng, 0, 9);
    return r < 6 ? kEveryWeek : r < 8 ? kOddWeeks : kEvenWeeks;
}

LessonEntry RandomEntry(std::mt19937& rng, const WorkingSet& ws) {
    LessonEntry e;
    // Prefer the plan's lessons so that partner entries and combined groups come up.
    if (!ws.plan.empty() && Chance(rng, 0.6)) {
        const PlanRow& r =
            ws.plan[static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(ws.plan.size()) - 1))];
        e.subject = r.subject;
        e.teacher = r.teacher;
        e.weekValidity = r.weekValidity;
    } else {
        // The fallback draws subject and teacher freely, with teacher 0 in 15% of draws, so the
        // entry may match no plan row.
        e.subject = Uniform(rng, 1, static_cast<int>(ws.subjects.size()));
        e.teacher = Chance(rng, 0.15) ? 0 : Uniform(rng, 1, static_cast<int>(ws.teachers.size()));
        e.weekValidity = RandomWeek(rng);
    }
    // Venue 0 for half the entries, otherwise a venue number from 1 to the venue count. manual is
    // 0 or 1, and the block fields keep LessonEntry's defaults.
    e.venue = Chance(rng, 0.5) ? 0 : Uniform(rng, 1, static_cast<int>(ws.venues.size()));
    e.manual = Uniform(rng, 0, 1);
    return e;
}

}  // namespace

WorkingSet RandomSchool(std::mt19937& rng, bool fillCells) {
    WorkingSet ws;
    ws.kbid = 1;
    ProjectFormat& f = ws.format;
    // Segment sizes are drawn independently. Early and evening may be 0, while morning and
    // afternoon have at least 2 periods each. Saturday is on in 30% of schools.
    f.early = Uniform(rng, 0, 2);
    f.morning = Uniform(rng, 2, 5);
    f.afternoon = Uniform(rng, 2, 4);
    f.evening = Uniform(rng, 0, 2);
    f.saturday = Chance(rng, 0.3);
    const int classes = Uniform(rng, 2, 7);
    const int teachers = Uniform(rng, 2, 8);
    const int subjects = Uniform(rng, 2, 5);
    const int venues = Uniform(rng, 1, 3);
    ws.grades = {GradeRow{"1", "G1", ""}, GradeRow{"2", "G2", ""}};
    for (int t = 1; t <= teachers; ++t) {
        TeacherRow r;
        r.id = t;
        r.name = "T" + std::to_string(t);
        r.restriction = RandomMatrix(rng, f);
        ws.teachers.push_back(r);
    }
    for (int s = 1; s <= subjects; ++s) {
        SubjectRow r;
        r.id = s;
        r.name = "S" + std::to_string(s);
        r.restriction = RandomMatrix(rng, f);
        ws.subjects.push_back(r);
    }
    for (int v = 1; v <= venues; ++v) {
        VenueRow r;
        r.id = v;
        r.name = "V" + std::to_string(v);
        r.capacity = Uniform(rng, 1, 3);
        r.restriction = RandomMatrix(rng, f);
        ws.venues.push_back(r);
    }
    for (int c = 1; c <= classes; ++c) {
        ClassRow r;
        r.id = c;
        r.name = "C" + std::to_string(c);
        // The first classes / 2 classes go to grade 1 and the rest to grade 2. With 5 classes that
        // is classes 1-2 and 3-5; with 2 classes, one in each.
        r.grade = c <= classes / 2 ? 1 : 2;
        r.restriction = RandomMatrix(rng, f);
        ws.classes.push_back(r);
    }
    for (int c = 1; c <= classes; ++c) {
        const int rows = Uniform(rng, 2, 5);
        for (int i = 0; i < rows; ++i) {
            PlanRow r;
            r.klass = c;
            r.grade = ws.Class(c).grade;
            r.subject = Uniform(rng, 1, subjects);
            r.teacher = Chance(rng, 0.15) ? 0 : Uniform(rng, 1, teachers);
            r.weekValidity = RandomWeek(rng);
            // planned holds one count per segment slot, the middle one at least 1. executed may
            // reach planned + 1, so rows at or past their plan occur, which JudgePlacement reports
            // as PlanDone.
            r.planned = {Uniform(rng, 0, 2), Uniform(rng, 1, 6), Uniform(rng, 0, 2)};
            for (std::size_t s = 0; s < 3; ++s) r.executed[s] = Uniform(rng, 0, r.planned[s] + 1);
            ws.plan.push_back(r);
        }
    }
    for (int i = Uniform(rng, 0, 3); i > 0; --i)
        ws.exclusions.push_back({Uniform(rng, 1, teachers), Uniform(rng, 1, teachers)});
    for (int i = Uniform(rng, 0, 4); i > 0; --i)
        ws.venueRules.push_back({Uniform(rng, 1, classes), Uniform(rng, 1, subjects), Uniform(rng, 1, venues),
                                 Uniform(rng, 0, 2)});
    // Up to two groups, named G1 and G2, each with 2-3 rows sharing one teacher. 80% of rows keep
    // the group's subject, and classes are drawn freely, so one class may appear twice in a group.
    for (int g = Uniform(rng, 0, 2); g > 0; --g) {
        const int subject = Uniform(rng, 1, subjects);
        const int teacher = Uniform(rng, 1, teachers);
        for (int i = Uniform(rng, 2, 3); i > 0; --i)
            ws.combined.push_back({"G" + std::to_string(g), Uniform(rng, 1, classes),
                                   Chance(rng, 0.8) ? subject : Uniform(rng, 1, subjects), teacher});
    }
    // The grid is sized to the layout even when fillCells is false, so an empty grid still has the
    // right shape.
    ws.grid.Reset(f.DayCount(), f.PeriodCount(), classes);
    if (fillCells) {
        for (int c = 1; c <= classes; ++c)
            for (int d = 2; d <= f.LastDay(); ++d)
                for (int p = 1; p <= f.PeriodCount(); ++p) {
                    // 40% of cells get one entry and a quarter of those get a second, so shared
                    // cells such as partners, odd/even pairs or clashes occur.
                    if (!Chance(rng, 0.4)) continue;
                    ws.grid.Append(d, p, c, RandomEntry(rng, ws));
                    if (Chance(rng, 0.25)) ws.grid.Append(d, p, c, RandomEntry(rng, ws));
                }
    }
    return ws;
}

void MutateRandomly(WorkingSet& ws, std::mt19937& rng, int steps) {
    const ProjectFormat& f = ws.format;
    for (int i = 0; i < steps; ++i) {
        // Each step picks a random cell of days 2..LastDay and applies one of six edits.
        const int d = Uniform(rng, 2, f.LastDay());
        const int p = Uniform(rng, 1, f.PeriodCount());
        const int c = Uniform(rng, 1, static_cast<int>(ws.classes.size()));
        // This reference into the grid is read only by the cases that inspect the cell before
        // changing it.
        const KBCell& cell = ws.grid.Cell(d, p, c);
        switch (Uniform(rng, 0, 5)) {
            case 0:
                ws.grid.Append(d, p, c, RandomEntry(rng, ws));
                break;
            case 1:
                if (!cell.empty()) {
                    // The entry is copied out so its subject and teacher stay at hand while
                    // TakeOutLesson changes the cell.
                    const LessonEntry e =
                        cell[static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(cell.size()) - 1))];
                    TakeOutLesson(ws, d, p, c, e.subject, e.teacher);
                }
                break;
            case 2:
                ws.grid.SetCell(d, p, c, {RandomEntry(rng, ws), RandomEntry(rng, ws)});
                break;
            case 3:
                ws.grid.ClearCell(d, p, c);
                break;
            case 4:
                if (!cell.empty())
                    ws.grid.SetEntryVenue(d, p, c, Uniform(rng, 0, static_cast<int>(cell.size()) - 1),
                                          Uniform(rng, 0, static_cast<int>(ws.venues.size())));
                break;
            case 5: {
                const SegmentInfo seg = SegmentOfPeriod(ws, p);
                // Periods outside every segment give a negative segment and are skipped. The use
                // mode is drawn as 1 or 2 over the period's segment range.
                if (seg.segment >= 0)
                    RenumberVenueUse(ws, c, Uniform(rng, 1, static_cast<int>(ws.subjects.size())),
                                     Uniform(rng, 1, 2), seg.range,
                                     Uniform(rng, 1, static_cast<int>(ws.venues.size())));
                break;
            }
        }
    }
}

std::string Dump(const WorkingSet& ws) {
    std::ostringstream o;
    const ProjectFormat& f = ws.format;
    o << "format early " << f.early << " morning " << f.morning << " afternoon " << f.afternoon << " evening "
      << f.evening << " saturday " << f.saturday << "\n";
    // A restriction matrix prints only its forbidden cells; rows without a matrix print nothing.
    auto matrix = [&](const char* what, int row, const std::optional<RestrictionMatrix>& m) {
        if (!m) return;
        o << what << " " << row << " x at:";
        for (int d = 2; d <= f.LastDay(); ++d)
            for (int p = 1; p <= f.PeriodCount(); ++p)
                if (m->At(d, p) == kForbidden) o << " (" << d << "," << p << ")";
        o << "\n";
    };
    for (std::size_t i = 0; i < ws.teachers.size(); ++i)
        matrix("teacher", static_cast<int>(i) + 1, ws.teachers[i].restriction);
    for (std::size_t i = 0; i < ws.subjects.size(); ++i)
        matrix("subject", static_cast<int>(i) + 1, ws.subjects[i].restriction);
    for (std::size_t i = 0; i < ws.classes.size(); ++i)
        matrix("class", static_cast<int>(i) + 1, ws.classes[i].restriction);
    for (std::size_t i = 0; i < ws.venues.size(); ++i) {
        // Venues print their capacity even when they have no matrix.
        o << "venue " << i + 1 << " capacity " << ws.venues[i].capacity << "\n";
        matrix("venue", static_cast<int>(i) + 1, ws.venues[i].restriction);
    }
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        const PlanRow& r = ws.plan[i];
        o << "plan " << i + 1 << ": class " << r.klass << " subject " << r.subject << " teacher " << r.teacher
          << " weeks " << r.weekValidity << " planned " << r.planned[0] << "/" << r.planned[1] << "/"
          << r.planned[2] << " executed " << r.executed[0] << "/" << r.executed[1] << "/" << r.executed[2]
          << "\n";
    }
    for (const ExclusionRow& x : ws.exclusions)
        o << "exclusion " << x.teacher << " " << x.excludedTeacher << "\n";
    for (const VenueRule& r : ws.venueRules)
        o << "venue rule class " << r.klass << " subject " << r.subject << " venue " << r.venue << " use "
          << r.use << "\n";
    for (const CombinedRow& r : ws.combined)
        o << "combined " << r.group << " class " << r.klass << " subject " << r.subject << " teacher "
          << r.teacher << "\n";
    for (int c = 1; c <= ws.grid.Classes(); ++c)
        for (int d = 2; d <= ws.grid.Days() + 1; ++d)
            for (int p = 1; p <= ws.grid.Periods(); ++p) {
                const KBCell& cell = ws.grid.Cell(d, p, c);
                if (cell.empty()) continue;
                o << "cell class " << c << " day " << d << " period " << p << ":";
                for (const LessonEntry& e : cell)
                    o << " [s" << e.subject << " t" << e.teacher << " v" << e.venue << " w" << e.weekValidity
                      << " m" << e.manual << " " << e.blockPos << "/" << e.blockLength << "]";
                o << "\n";
            }
    return o.str();
}

}  // namespace kelvora::test
