/*
 * Builds small WorkingSet schools for the scheduling tests by appending rows through
 * SchoolBuilder. Its Teacher, Subject, Venue, Grade and Class calls give out 1-based ids taken
 * from the current table sizes. Plan reads the class and subject rows it names, so those rows must
 * be added first, and it returns the 1-based row number that HandLesson and AutoLesson take. Class
 * re-sizes the lesson grid each time it is called, so lessons should be placed only after the last
 * class is added. Describe and CountLessons read a finished WorkingSet for test assertions.
 */
#pragma once
// Small hand-made schools for the scheduling tests.

#include <string>

#include "engine/audit/audit.h"
#include "engine/rules/primitives.h"
#include "engine/model/working_set.h"

namespace kelvora::testing {

// Format used by most tests: 1 early, 4 morning, 3 afternoon, 1 evening period, Monday..Friday.
// Periods: 1 early; 2..5 morning; 6..8 afternoon; 9 evening.
inline ProjectFormat SmallFormat() {
    // With these counts the day has 1 + 4 + 3 + 1 = 9 periods, grouped into the early, main and
    // evening segments the tests use.
    ProjectFormat f;
    f.early = 1;
    f.morning = 4;
    f.afternoon = 3;
    f.evening = 1;
    return f;
}

// Day numbers start at 2 for Monday, which is why the day loops in the tests run from 2 to
// LastDay.
inline constexpr int kMon = 2, kTue = 3, kWed = 4, kThu = 5, kFri = 6;

class SchoolBuilder {
public:
    explicit SchoolBuilder(ProjectFormat f = SmallFormat()) {
        ws.kbid = 1;
        ws.kbmc = "test";
        ws.format = f;
    }
    int Teacher(const std::string& name) {
        TeacherRow t;
        // Ids follow insertion order: the third teacher added gets id 3.
        t.id = static_cast<int>(ws.teachers.size()) + 1;
        t.name = name;
        ws.teachers.push_back(t);
        return t.id;
    }
    int Subject(const std::string& name, int level = kLevelOrdinary) {
        SubjectRow s;
        s.id = static_cast<int>(ws.subjects.size()) + 1;
        s.name = name;
        s.level = level;
        ws.subjects.push_back(s);
        return s.id;
    }
    int Venue(const std::string& name, int capacity) {
        VenueRow v;
        v.id = static_cast<int>(ws.venues.size()) + 1;
        v.name = name;
        v.capacity = capacity;
        ws.venues.push_back(v);
        return v.id;
    }
    int Grade(const std::string& name) {
        GradeRow g;
        // The row id is stored as text, "1" for the first grade, while the same number is returned
        // as an int for Class and Plan to use.
        g.id = std::to_string(ws.grades.size() + 1);
        g.name = name;
        ws.grades.push_back(g);
        return static_cast<int>(ws.grades.size());
    }
    int Class(const std::string& name, int grade) {
        ClassRow c;
        c.id = static_cast<int>(ws.classes.size()) + 1;
        c.name = name;
        c.grade = grade;
        ws.classes.push_back(c);
        // The grid is reset to the format's days and periods and to the new class count on every
        // call, so lessons should be placed only after the last class is added.
        ws.grid.Reset(ws.format.DayCount(), ws.format.PeriodCount(), static_cast<int>(ws.classes.size()));
        return c.id;
    }
    // A plan row; returns its 1-based row number.
    int Plan(int klass, int subject, int teacher, int early, int main, int evening,
             int weekValidity = kEveryWeek) {
        PlanRow r;
        // Grade and level are copied from the class and subject rows, so both must exist before
        // the plan row is added.
        r.grade = ws.Class(klass).grade;
        r.klass = klass;
        r.subject = subject;
        r.teacher = teacher;
        r.level = ws.Subject(subject).level;
        // Planned counts are kept per segment, in early, main, evening order.
        r.planned = {early, main, evening};
        r.weekValidity = weekValidity;
        ws.plan.push_back(r);
        return static_cast<int>(ws.plan.size());
    }
    void Consecutive(int klass, int subject, int length, int times, const std::string& where = "自动") {
        ws.consecutive.push_back({klass, subject, length, times, where});
    }
    // Restriction marks; the matrix is created on first use.
    static void Mark(std::optional<RestrictionMatrix>& m, const ProjectFormat& f, int day, int period,
                     int mark) {
        // The matrix is created lazily with the format's day and period counts, so later marks go
        // into the same matrix.
        if (!m) m = RestrictionMatrix(f.DayCount(), f.PeriodCount());
        m->Set(day, period, mark);
    }
    // A lesson placed by hand (ManualKE 1) with its counters, as manual placement leaves it.
    void HandLesson(int planRow, int day, int period) {
        const PlanRow& r = ws.plan[static_cast<std::size_t>(planRow - 1)];
        // The 1 after weekValidity is the manual mark; AutoLesson passes 0 in the same place.
        PutLesson(ws, day, period, r.klass, r.subject, r.teacher, 0, r.weekValidity, 1, 1, 1,
                  PutMode::Single);
        // Counters go to the segment of the period. Calling this for row 1 on Monday period 2 and
        // Tuesday period 1 leaves that row's manual counts at {1, 1, 0}.
        AddToCounts(ws, planRow, ws.format.SegmentOf(period), 1, true);
    }
    // A lesson as an earlier automatic run left it (ManualKE 0), counted as executed.
    void AutoLesson(int planRow, int day, int period) {
        const PlanRow& r = ws.plan[static_cast<std::size_t>(planRow - 1)];
        PutLesson(ws, day, period, r.klass, r.subject, r.teacher, 0, r.weekValidity, 0, 1, 1,
                  PutMode::Single);
        AddToCounts(ws, planRow, ws.format.SegmentOf(period), 1, false);
    }

    WorkingSet ws;
};

inline std::string Describe(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) out += f.Describe() + "\n";
    return out;
}

// Lessons of (class, subject, teacher) in the grid within a segment.
inline int CountLessons(const WorkingSet& ws, int klass, int subject, int teacher, int segment) {
    // Only days from Monday (2) to LastDay are scanned. For each period in the requested segment,
    // every entry of the class cell is checked, so two matching entries in one cell count twice.
    int n = 0;
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p)
            if (ws.format.SegmentOf(p) == segment)
                for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                    if (e.subject == subject && e.teacher == teacher) ++n;
    return n;
}

}  // namespace kelvora::testing
