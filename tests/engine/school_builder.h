#pragma once
// Small WorkingSets for engine tests, built in code (no database).

#include <string>
#include <vector>

#include "engine/model/working_set.h"

namespace kelvora::test {

// Default layout: 1 early, 4 morning, 4 afternoon, 2 evening periods (P = 11), Monday to Friday.
inline ProjectFormat DefaultFormat() {
    ProjectFormat f;
    f.early = 1;
    f.morning = 4;
    f.afternoon = 4;
    f.evening = 2;
    return f;
}

// A project with `classes` classes (one grade), `teachers` teachers, `subjects` subjects and one
// venue per entry of `venueCapacities`. Nothing restricted, no plan, an empty grid.
inline WorkingSet MakeSchool(int classes, int teachers, int subjects, const std::vector<int>& venueCapacities,
                             ProjectFormat format = DefaultFormat()) {
    WorkingSet ws;
    ws.kbid = 1;
    ws.kbmc = "test";
    ws.format = format;
    ws.grades.push_back(GradeRow{"1", "高一", ""});
    for (int t = 1; t <= teachers; ++t) {
        TeacherRow row;
        row.id = t;
        row.name = "T" + std::to_string(t);
        ws.teachers.push_back(row);
    }
    for (int s = 1; s <= subjects; ++s) {
        SubjectRow row;
        row.id = s;
        row.name = "S" + std::to_string(s);
        ws.subjects.push_back(row);
    }
    int v = 0;
    for (int cap : venueCapacities) {
        VenueRow row;
        row.id = ++v;
        row.name = "V" + std::to_string(v);
        row.capacity = cap;
        ws.venues.push_back(row);
    }
    for (int c = 1; c <= classes; ++c) {
        ClassRow row;
        row.id = c;
        row.name = "C" + std::to_string(c);
        row.grade = 1;
        ws.classes.push_back(row);
    }
    ws.grid.Reset(format.DayCount(), format.PeriodCount(), classes);
    return ws;
}

// Appends a plan row; returns its row number.
inline int AddPlan(WorkingSet& ws, int klass, int subject, int teacher, int weekValidity = kEveryWeek,
                   SegmentCounts planned = {2, 5, 2}) {
    PlanRow r;
    r.grade = 1;
    r.klass = klass;
    r.subject = subject;
    r.teacher = teacher;
    r.planned = planned;
    r.weekValidity = weekValidity;
    ws.plan.push_back(r);
    return static_cast<int>(ws.plan.size());
}

// Sets one mark of a restriction matrix, creating the matrix (all kNoMark) when absent.
inline void Mark(const WorkingSet& ws, std::optional<RestrictionMatrix>& m, int day, int period, int mark) {
    if (!m) m = RestrictionMatrix(ws.format.DayCount(), ws.format.PeriodCount());
    m->Set(day, period, mark);
}

inline LessonEntry Lesson(int subject, int teacher, int venue = 0, int week = kEveryWeek, int manual = 1,
                          int length = 1, int pos = 1) {
    return LessonEntry{subject, teacher, venue, week, manual, length, pos};
}

}  // namespace kelvora::test
