/*
 * Builds the seeded rule schools and prints them as text. RuleSchool takes every random choice
 * from one mt19937 in a fixed order, so a seed always gives the same school, and adding or moving
 * a single draw changes the school for every seed. It fills the rows and rules and leaves the grid
 * empty for a run to fill. DumpSchool prints those rows and the grid's cells so a failing seed can
 * be rebuilt by hand.
 */
#include "audit/rule_school.h"

#include <random>
#include <sstream>

namespace kelvora::testing {

namespace {

// Both bounds are included: Pick(rng, 3, 5) gives 3, 4 or 5.
int Pick(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
// Each call uses the generator once whatever it returns, so it shifts every later draw.
bool Maybe(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

}  // namespace

WorkingSet RuleSchool(std::uint32_t seed) {
    std::mt19937 rng(seed);
    WorkingSet ws;
    ws.kbid = 1;
    ws.kbmc = "rules";
    ProjectFormat& f = ws.format;
    f.early = Pick(rng, 0, 1);
    f.morning = 4;
    f.afternoon = Pick(rng, 3, 4);
    f.evening = Pick(rng, 0, 1);
    // These two sizes fix the restriction matrices and the grid made below.
    const int days = f.DayCount(), periods = f.PeriodCount();

    // Subjects: 1..5 main subjects, 6 taught across grades, 7 / 8 the odd / even-week pair.
    const char* const names[] = {"语文", "数学", "物理", "英语", "历史", "体育", "音乐", "美术"};
    // The level is 1 + s % 3, so subject 1 gets 2, subject 2 gets 3, subject 3 gets 1, and so on.
    for (int s = 1; s <= 8; ++s) ws.subjects.push_back({s, names[s - 1], 1 + s % 3, std::nullopt});
    ws.grades = {GradeRow{"1", "高一", ""}, GradeRow{"2", "高二", ""}};
    const int perGrade = Pick(rng, 2, 3);
    for (int c = 1; c <= 2 * perGrade; ++c) {
        ClassRow row;
        row.id = c;
        row.grade = c <= perGrade ? 1 : 2;
        // Ids run 1..2*perGrade, with grade 1 first; with perGrade 3, class 4 is in grade 2 and
        // numbered (4-1)%3+1 = 1.
        row.name = (row.grade == 1 ? "高一(" : "高二(") + std::to_string((c - 1) % perGrade + 1) + ")班";
        ws.classes.push_back(row);
    }
    auto teacher = [&](const std::string& name) {
        TeacherRow t;
        // Ids follow push order from 1, so the main teachers get 1-5 (grade 1) and 6-10 (grade 2),
        // then sports 11, arts 12 and second 13.
        t.id = static_cast<int>(ws.teachers.size()) + 1;
        t.name = name;
        ws.teachers.push_back(t);
        return t.id;
    };
    // One teacher per grade and main subject (all parallel classes), one for subject 6 in both
    // grades, one for the pair 7 / 8 in every class, a second teacher of subject 4 in class 1.
    int main[3][6] = {};
    for (int g = 1; g <= 2; ++g)
        for (int s = 1; s <= 5; ++s) main[g][s] = teacher("师" + std::to_string(g) + std::to_string(s));
    const int sports = teacher("体育师"), arts = teacher("艺术师"), second = teacher("外教");
    // The history teacher of grade 1 also teaches grade 2's subject 6 lessons by another plan row.
    const int weekly[6] = {
        0, Pick(rng, 3, 5), Pick(rng, 3, 5), Pick(rng, 2, 3), Pick(rng, 2, 3), Pick(rng, 1, 3)};
    for (const ClassRow& c : ws.classes) {
        // This is the row's place in ws.classes, which equals row.id because ids were given in
        // push order.
        const int klass = static_cast<int>(&c - ws.classes.data()) + 1;
        auto plan = [&](int subject, int t, SegmentCounts counts, int week = kEveryWeek) {
            PlanRow r;
            r.grade = c.grade;
            r.klass = klass;
            r.subject = subject;
            r.teacher = t;
            r.level = ws.Subject(subject).level;
            r.planned = counts;
            r.weekValidity = week;
            // The row's place in ws.plan, counted from 1, is the plan row number that lessons
            // refer to.
            ws.plan.push_back(r);
        };
        // Subject 1 gets one first-segment lesson only when the format has early periods, and
        // subject 2 gets one last-segment lesson only when it has evening periods.
        for (int s = 1; s <= 5; ++s)
            plan(s, main[c.grade][s],
                 {s == 1 && f.early > 0 ? 1 : 0, weekly[s], s == 2 && f.evening > 0 ? 1 : 0});
        plan(6, sports, {0, Pick(rng, 1, 2), 0});
        if (Maybe(rng, 0.7)) {
            plan(7, arts, {0, 1, 0}, kOddWeeks);
            // Subject 8 goes to the grade's subject-5 teacher, so that teacher teaches two
            // subjects.
            plan(8, main[c.grade][5], {0, 1, 0}, kEvenWeeks);
        }
        // Only class 1 has a second subject-4 row, taught by the second teacher with the same
        // weekly count.
        if (klass == 1) plan(4, second, {0, weekly[4], 0});
    }
    ws.venues = {VenueRow{1, "实验室", Pick(rng, 1, 2), "", std::nullopt, 0},
                 VenueRow{2, "机房", 1, "", std::nullopt, 0}};
    // One mode is shared by the subject-3 lab rules of class 1 and of grade 2's first class (1 +
    // perGrade).
    const int mode = Pick(rng, 0, 2);
    ws.venueRules.push_back({1, 3, 1, mode});
    ws.venueRules.push_back({1 + perGrade, 3, 1, mode});
    if (Maybe(rng, 0.5)) ws.venueRules.push_back({2, 5, 2, Pick(rng, 0, 2)});
    const char* const parts[] = {"自动", "上午", "下午"};
    ws.consecutive.push_back({2, 1, 2, 1, parts[Pick(rng, 0, 2)]});
    if (Maybe(rng, 0.5)) ws.consecutive.push_back({1 + perGrade, 2, 2, 1, parts[Pick(rng, 0, 2)]});
    // Classes 1 and 2 of grade 2 take subject 6 together.
    ws.combined.push_back({"合班", 1 + perGrade, 6, sports});
    ws.combined.push_back({"合班", 2 + perGrade, 6, sports});
    ws.exclusions.push_back({main[1][1], main[2][1]});

    auto marks = [&](std::optional<RestrictionMatrix>& m, double share) {
        // With chance 0.4 a matrix is made; otherwise the restriction stays as it was. The chance
        // is drawn on every call, even when no matrix is made.
        if (!Maybe(rng, 0.4)) return;
        m = RestrictionMatrix(days, periods);
        // Days run from 2 to days+1, the numbering the grid uses. Each cell is marked with chance
        // share, and 60% of the marks are forbidden.
        for (int d = 2; d <= days + 1; ++d)
            for (int p = 1; p <= periods; ++p)
                if (Maybe(rng, share)) m->Set(d, p, Maybe(rng, 0.6) ? kForbidden : kPreferred);
    };
    for (TeacherRow& t : ws.teachers) marks(t.restriction, 0.06);
    for (SubjectRow& s : ws.subjects) marks(s.restriction, 0.03);
    for (ClassRow& c : ws.classes) marks(c.restriction, 0.03);
    marks(ws.venues[0].restriction, 0.05);
    // The grid is left empty, and callers fill it with a run.
    ws.grid.Reset(days, periods, static_cast<int>(ws.classes.size()));
    return ws;
}

std::string DumpSchool(const WorkingSet& ws) {
    std::ostringstream s;
    const ProjectFormat& f = ws.format;
    s << "layout " << f.early << "/" << f.morning << "/" << f.afternoon << "/" << f.evening << " days "
      << f.DayCount() << "\n";
    // Plan rows are printed counted from 1, the numbering that planRow uses.
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        const PlanRow& r = ws.plan[i];
        s << "plan " << i + 1 << ": grade " << r.grade << " class " << r.klass << " subject " << r.subject
          << " teacher " << r.teacher << " week " << r.weekValidity << " planned " << r.planned[0] << "/"
          << r.planned[1] << "/" << r.planned[2] << " executed " << r.executed[0] << "/" << r.executed[1]
          << "/" << r.executed[2] << "\n";
    }
    for (const VenueRule& r : ws.venueRules)
        s << "venue rule: class " << r.klass << " subject " << r.subject << " venue " << r.venue << " mode "
          << r.use << " (capacity " << ws.Venue(r.venue).capacity << ")\n";
    for (const ConsecutiveRule& r : ws.consecutive)
        s << "block rule: class " << r.klass << " subject " << r.subject << " length " << r.length << " "
          << r.where << "\n";
    for (const CombinedRow& r : ws.combined)
        s << "group " << r.group << ": class " << r.klass << " subject " << r.subject << " teacher "
          << r.teacher << "\n";
    for (const ExclusionRow& x : ws.exclusions)
        s << "exclusion " << x.teacher << " - " << x.excludedTeacher << "\n";
    for (int c = 1; c <= ws.grid.Classes(); ++c) {
        s << "class " << c << ":";
        // Each entry prints as [day.period s t v w, hand if manual, b pos/length].
        for (int d = 2; d <= ws.grid.Days() + 1; ++d)
            for (int p = 1; p <= ws.grid.Periods(); ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                    s << " [" << d << "." << p << " s" << e.subject << " t" << e.teacher << " v" << e.venue
                      << " w" << e.weekValidity << (e.manual ? " hand" : "") << " b" << e.blockPos << "/"
                      << e.blockLength << "]";
        s << "\n";
    }
    return s.str();
}

}  // namespace kelvora::testing
