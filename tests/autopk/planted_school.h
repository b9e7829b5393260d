#pragma once
// Schools with a known timetable: a random timetable is built first (every rule of the run kept:
// no class or teacher twice at a time, no two separate lessons of one subject next to each other
// in a part of the day, odd/even pairs sharing a cell), the plan is read off it, and "×" marks are
// added only where the timetable leaves a teacher free. So every such school can be completed, and
// a search that fails on one has a fault. Used by the scheduling tests and bench_autopk.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/rules/primitives.h"
#include "engine/model/working_set.h"

namespace kelvora::testing {

struct PlantedOptions {
    std::uint32_t seed = 1;
    int classes = 6;
    int classesPerTeacher = 2;  // classes one teacher of a subject takes (within a grade)
    int lessonsPerClass = 36;   // of the 40 main periods (5 days x (4 + 4))
    double teacherCrosses = 0.3;  // share of a teacher's free cells marked "×"
    bool oddEvenPair = true;      // one cell per class shared by an odd-week and an even-week subject
    int handLessons = 0;          // lessons per class left in place as placed by hand
};

inline ProjectFormat PlantedFormat() {
    ProjectFormat f;
    f.early = 0;
    f.morning = 4;
    f.afternoon = 4;
    f.evening = 0;
    return f;
}

// Returns false when the random timetable could not be built (try another seed).
inline bool BuildPlantedSchool(const PlantedOptions& o, WorkingSet& ws) {
    std::mt19937 rng(o.seed);
    ws = WorkingSet{};
    ws.kbid = 1;
    ws.kbmc = "planted";
    ws.format = PlantedFormat();
    const ProjectFormat& f = ws.format;
    const int days = f.DayCount(), periods = f.PeriodCount();
    // Subjects and weekly counts; the last two are the odd/even pair (one lesson each).
    const std::vector<int> weekly = {7, 7, 6, 4, 3, 3, 2, 2, 2};
    const int subjects = static_cast<int>(weekly.size()) + 2;
    for (int s = 1; s <= subjects; ++s) {
        SubjectRow row;
        row.id = s;
        row.name = "科" + std::to_string(s);
        row.level = 1 + s % 3;
        ws.subjects.push_back(row);
    }
    const int gradeCount = std::max(1, o.classes / 4);
    for (int g = 1; g <= gradeCount; ++g) ws.grades.push_back({std::to_string(g), "年级" + std::to_string(g), ""});
    for (int c = 1; c <= o.classes; ++c) {
        ClassRow row;
        row.id = c;
        row.name = std::to_string(c) + "班";
        row.grade = 1 + (c - 1) % gradeCount;
        ws.classes.push_back(row);
    }
    // Teachers: per grade and subject, one teacher for every `classesPerTeacher` classes.
    std::vector<std::vector<int>> teacherOf(static_cast<std::size_t>(o.classes + 1),
                                            std::vector<int>(static_cast<std::size_t>(subjects + 1), 0));
    for (int g = 1; g <= gradeCount; ++g)
        for (int s = 1; s <= subjects; ++s) {
            int taken = 0, teacher = 0;
            for (int c = 1; c <= o.classes; ++c) {
                if (ws.Class(c).grade != g) continue;
                if (taken % o.classesPerTeacher == 0) {
                    TeacherRow t;
                    t.id = static_cast<int>(ws.teachers.size()) + 1;
                    t.name = "师" + std::to_string(t.id);
                    ws.teachers.push_back(t);
                    teacher = t.id;
                }
                teacherOf[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)] = teacher;
                ++taken;
            }
        }
    ws.grid.Reset(days, periods, o.classes);
    std::vector<std::vector<std::vector<char>>> busy(
        ws.teachers.size() + 1, std::vector<std::vector<char>>(static_cast<std::size_t>(days + 2),
                                                               std::vector<char>(static_cast<std::size_t>(periods + 1), 0)));
    auto partOf = [&](int p) { return p <= f.morning ? 0 : 1; };
    for (int c = 1; c <= o.classes; ++c) {
        std::vector<int> lessons;  // subjects, one per lesson
        int fill = o.lessonsPerClass - (o.oddEvenPair ? 1 : 0);
        for (std::size_t s = 0; s < weekly.size() && fill > 0; ++s)
            for (int n = 0; n < weekly[s] && fill > 0; ++n, --fill) lessons.push_back(static_cast<int>(s) + 1);
        bool placed = false;
        for (int attempt = 0; attempt < 400 && !placed; ++attempt) {
            for (int d = 2; d <= days + 1; ++d)
                for (int p = 1; p <= periods; ++p) ws.grid.ClearCell(d, p, c);
            std::vector<std::pair<int, int>> undo;  // teacher cells marked busy in this attempt
            std::shuffle(lessons.begin(), lessons.end(), rng);
            std::vector<std::pair<int, int>> cells;
            for (int d = 2; d <= days + 1; ++d)
                for (int p = 1; p <= periods; ++p) cells.emplace_back(d, p);
            std::shuffle(cells.begin(), cells.end(), rng);
            auto fits = [&](int subject, int d, int p) {
                if (!ws.grid.IsEmpty(d, p, c)) return false;
                const int t = teacherOf[static_cast<std::size_t>(c)][static_cast<std::size_t>(subject)];
                if (busy[static_cast<std::size_t>(t)][static_cast<std::size_t>(d)][static_cast<std::size_t>(p)]) return false;
                for (int q : {p - 1, p + 1})
                    if (q >= 1 && q <= periods && partOf(q) == partOf(p))
                        for (const LessonEntry& e : ws.grid.Cell(d, q, c))
                            if (e.subject == subject) return false;
                return true;
            };
            auto put = [&](int subject, int d, int p, int week) {
                const int t = teacherOf[static_cast<std::size_t>(c)][static_cast<std::size_t>(subject)];
                ws.grid.Append(d, p, c, LessonEntry{subject, t, 0, week, 0, 1, 1});
                if (week != kEvenWeeks) {
                    busy[static_cast<std::size_t>(t)][static_cast<std::size_t>(d)][static_cast<std::size_t>(p)] = 1;
                    undo.emplace_back(t, d * 100 + p);
                }
            };
            bool ok = true;
            if (o.oddEvenPair) {
                bool done = false;
                for (const auto& [d, p] : cells)
                    if (fits(subjects - 1, d, p) && fits(subjects, d, p)) {
                        put(subjects - 1, d, p, kOddWeeks);
                        // The even-week teacher is busy there too.
                        const int t2 = teacherOf[static_cast<std::size_t>(c)][static_cast<std::size_t>(subjects)];
                        ws.grid.Append(d, p, c, LessonEntry{subjects, t2, 0, kEvenWeeks, 0, 1, 1});
                        busy[static_cast<std::size_t>(t2)][static_cast<std::size_t>(d)][static_cast<std::size_t>(p)] = 1;
                        undo.emplace_back(t2, d * 100 + p);
                        done = true;
                        break;
                    }
                ok = done;
            }
            for (std::size_t i = 0; ok && i < lessons.size(); ++i) {
                bool done = false;
                for (const auto& [d, p] : cells)
                    if (fits(lessons[i], d, p)) {
                        put(lessons[i], d, p, kEveryWeek);
                        done = true;
                        break;
                    }
                ok = done;
            }
            if (ok) {
                placed = true;
            } else {
                for (const auto& [t, dp] : undo)
                    busy[static_cast<std::size_t>(t)][static_cast<std::size_t>(dp / 100)][static_cast<std::size_t>(dp % 100)] = 0;
            }
        }
        if (!placed) return false;
    }
    // The plan read off the timetable; the first `handLessons` lessons of each class stay as hand
    // lessons, the others are left for the run.
    for (int c = 1; c <= o.classes; ++c) {
        int hand = o.handLessons;
        for (int s = 1; s <= subjects; ++s) {
            const int t = teacherOf[static_cast<std::size_t>(c)][static_cast<std::size_t>(s)];
            PlanRow r;
            r.klass = c;
            r.grade = ws.Class(c).grade;
            r.subject = s;
            r.teacher = t;
            r.level = ws.Subject(s).level;
            r.weekValidity = s == subjects - 1 ? kOddWeeks : s == subjects ? kEvenWeeks : kEveryWeek;
            for (int d = 2; d <= days + 1; ++d)
                for (int p = 1; p <= periods; ++p) {
                    const KBCell cell = ws.grid.Cell(d, p, c);
                    for (std::size_t e = 0; e < cell.size(); ++e) {
                        if (cell[e].subject != s) continue;
                        ++r.planned[kSegMain];
                        if (hand > 0 && r.weekValidity == kEveryWeek) {
                            --hand;
                            KBCell kept = cell;
                            kept[e].manual = 1;
                            ws.grid.SetCell(d, p, c, kept);
                            ++r.executed[kSegMain];
                            ++r.manual[kSegMain];
                        }
                    }
                }
            if (r.planned[kSegMain] > 0) ws.plan.push_back(r);
        }
    }
    // "×" where the timetable leaves the teacher free.
    for (std::size_t t = 1; t < busy.size(); ++t) {
        RestrictionMatrix m(days, periods);
        bool any = false;
        for (int d = 2; d <= days + 1; ++d)
            for (int p = 1; p <= periods; ++p)
                if (!busy[t][static_cast<std::size_t>(d)][static_cast<std::size_t>(p)] &&
                    std::uniform_real_distribution<double>(0, 1)(rng) < o.teacherCrosses) {
                    m.Set(d, p, kForbidden);
                    any = true;
                }
        if (any) ws.teachers[t - 1].restriction = m;
    }
    // Automatic lessons are taken out again (the run places them); hand lessons stay.
    for (int c = 1; c <= o.classes; ++c)
        for (int d = 2; d <= days + 1; ++d)
            for (int p = 1; p <= periods; ++p) {
                KBCell kept;
                for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                    if (e.manual == 1) kept.push_back(e);
                ws.grid.SetCell(d, p, c, kept);
            }
    return true;
}

}  // namespace kelvora::testing
