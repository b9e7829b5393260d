#pragma once
// A large synthetic school for engine benchmarks, built in code: 6 grades x 10 classes, about 40
// lessons per class and week, two classes per teacher and subject, venues with capacities, venue
// rules (every lesson and odd/even), consecutive rules, exclusion pairs, combined-class groups and
// restriction marks. FillHalf then places about half of every plan row by hand, each placement
// judged as manual placement judges it.

#include <random>
#include <string>
#include <vector>

#include "engine/rules/checks.h"
#include "engine/edits/hand_edits.h"
#include "engine/model/working_set.h"

namespace kelvora::bench {

struct SubjectPlan {
    const char* name;
    int early, main, evening;
};

// 2 + 36 + 2 = 40 lessons a week per class.
inline const std::vector<SubjectPlan>& Subjects() {
    static const std::vector<SubjectPlan> kSubjects = {
        {"语文", 1, 6, 1}, {"数学", 0, 6, 1}, {"英语", 1, 5, 0}, {"物理", 0, 3, 0}, {"化学", 0, 3, 0},
        {"生物", 0, 2, 0}, {"历史", 0, 2, 0}, {"地理", 0, 2, 0}, {"政治", 0, 2, 0}, {"体育", 0, 2, 0},
        {"音乐", 0, 1, 0}, {"美术", 0, 1, 0}, {"信息", 0, 1, 0}};
    return kSubjects;
}

inline std::optional<RestrictionMatrix> Crosses(const ProjectFormat& f, std::mt19937& rng, int count) {
    RestrictionMatrix m(f.DayCount(), f.PeriodCount());
    std::uniform_int_distribution<int> day(2, f.LastDay()), period(1, f.PeriodCount());
    for (int i = 0; i < count; ++i) m.Set(day(rng), period(rng), kForbidden);
    return m;
}

inline WorkingSet LargeSchool(unsigned seed = 7) {
    std::mt19937 rng(seed);
    WorkingSet ws;
    ws.kbid = 1;
    ws.kbmc = "bench";
    ws.format.early = 1;
    ws.format.morning = 4;
    ws.format.afternoon = 4;
    ws.format.evening = 2;
    const ProjectFormat& f = ws.format;
    constexpr int kGrades = 6, kClassesPerGrade = 10;
    const auto& subjects = Subjects();
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        SubjectRow row;
        row.id = static_cast<int>(s) + 1;
        row.name = subjects[s].name;
        ws.subjects.push_back(row);
    }
    // Venues: 1 playground (6 classes), 2-4 labs (1 each), 5 computer room (1), 6 music room (1).
    const std::vector<std::pair<const char*, int>> venues = {
        {"操场", 6}, {"物理实验室", 1}, {"化学实验室", 1}, {"生物实验室", 1}, {"机房", 1}, {"音乐室", 1}};
    for (std::size_t v = 0; v < venues.size(); ++v) {
        VenueRow row;
        row.id = static_cast<int>(v) + 1;
        row.name = venues[v].first;
        row.capacity = venues[v].second;
        ws.venues.push_back(row);
    }
    for (int g = 1; g <= kGrades; ++g)
        ws.grades.push_back(GradeRow{std::to_string(g), "年级" + std::to_string(g), ""});
    for (int g = 1; g <= kGrades; ++g)
        for (int k = 1; k <= kClassesPerGrade; ++k) {
            ClassRow row;
            row.id = (g - 1) * kClassesPerGrade + k;
            row.name = std::to_string(g) + "-" + std::to_string(k);
            row.grade = g;
            if (k == 1) row.restriction = Crosses(f, rng, 3);
            ws.classes.push_back(row);
        }
    ws.grid.Reset(f.DayCount(), f.PeriodCount(), static_cast<int>(ws.classes.size()));
    // One teacher per subject and pair of classes of a grade.
    for (int g = 1; g <= kGrades; ++g)
        for (int pair = 0; pair < kClassesPerGrade / 2; ++pair)
            for (std::size_t s = 0; s < subjects.size(); ++s) {
                TeacherRow t;
                t.id = static_cast<int>(ws.teachers.size()) + 1;
                t.name = "教师" + std::to_string(t.id);
                if (t.id % 7 == 0) t.restriction = Crosses(f, rng, 4);
                ws.teachers.push_back(t);
                for (int k = 0; k < 2; ++k) {
                    PlanRow r;
                    r.grade = g;
                    r.klass = (g - 1) * kClassesPerGrade + pair * 2 + k + 1;
                    r.subject = static_cast<int>(s) + 1;
                    r.teacher = t.id;
                    r.planned = {subjects[s].early, subjects[s].main, subjects[s].evening};
                    ws.plan.push_back(r);
                }
            }
    const int teachers = static_cast<int>(ws.teachers.size());
    std::uniform_int_distribution<int> anyTeacher(1, teachers);
    for (int i = 0; i < 30; ++i) ws.exclusions.push_back({anyTeacher(rng), anyTeacher(rng)});
    for (const ClassRow& c : ws.classes) {
        const int klass = c.id;
        ws.venueRules.push_back({klass, 10, 1, kVenueEveryLesson});  // 体育 on the playground
        ws.venueRules.push_back({klass, 4, 2, kVenueOddLessons});    // 物理: every other lesson in the lab
        ws.venueRules.push_back({klass, 5, 3, kVenueEvenLessons});   // 化学
        ws.venueRules.push_back({klass, 13, 5, kVenueEveryLesson});  // 信息 in the computer room
        ws.consecutive.push_back({klass, 2, 2, 1, "自动"});          // 数学 once a week as a double period
    }
    // Music of both classes of a pair is taught together.
    for (const PlanRow& r : ws.plan)
        if (r.subject == 11)
            ws.combined.push_back({"合班" + std::to_string(r.teacher), r.klass, r.subject, r.teacher});
    return ws;
}

// Places about half of every plan row's lessons by hand at random accepted positions.
inline void FillHalf(WorkingSet& ws, unsigned seed = 11) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> day(2, ws.format.LastDay()), period(1, ws.format.PeriodCount());
    for (int row = 1; row <= static_cast<int>(ws.plan.size()); ++row) {
        const PlanRow& r = ws.plan[static_cast<std::size_t>(row - 1)];
        int want = (r.planned[0] + r.planned[1] + r.planned[2] + 1) / 2;
        for (int attempt = 0; want > 0 && attempt < 200; ++attempt) {
            const int d = day(rng), p = period(rng);
            if (JudgePlacement(ws, row, d, p) != PlacementVerdict::Ok) continue;
            PlaceHandLesson(ws, row, d, p);
            --want;
        }
    }
}

}  // namespace kelvora::bench
