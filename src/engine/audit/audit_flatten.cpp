/*
 * Copies a WorkingSet into a flat Snapshot without going through the grid's index or rule lookups.
 * Teachers, subjects, venues, grades and classes get their 1-based row number as id, and each
 * restriction cell holding a value other than kNoMark becomes a Mark carrying that id. Lessons are
 * read cell by cell from the grid. Plan, exclusion, consecutive, venue and combined rows are
 * copied field by field in stored order.
 */
#include "engine/audit/audit_input.h"
#include "engine/model/working_set.h"

namespace kelvora::audit {

namespace {

// A missing matrix adds no marks. Days run 2..Days()+1 to match the snapshot's day numbering, so a
// 5-day matrix yields marks on days 2 through 6.
void CopyMarks(const std::optional<RestrictionMatrix>& m, MarkOf of, int id, std::vector<Mark>& out) {
    if (!m) return;
    for (int d = 2; d <= m->Days() + 1; ++d)
        for (int p = 1; p <= m->Periods(); ++p)
            if (const int v = m->At(d, p); v != kNoMark) out.push_back({of, id, d, p, v});
}

}  // namespace

Snapshot FlattenWorkingSet(const WorkingSet& ws, const ScheduleSettings& settings) {
    Snapshot s;
    const ProjectFormat& f = ws.format;
    s.layout = {f.early, f.morning, f.afternoon, f.evening, f.DayCount()};
    s.settings = settings;
    // The counter restarts for each table, so every kind numbers from 1. For example, the third
    // teacher and the third subject both get id 3, and their marks carry that id next to their own
    // MarkOf.
    int row = 0;
    for (const TeacherRow& t : ws.teachers) {
        s.teachers.push_back({++row, t.name});
        CopyMarks(t.restriction, MarkOf::Teacher, row, s.marks);
    }
    row = 0;
    for (const SubjectRow& t : ws.subjects) {
        s.subjects.push_back({++row, t.name});
        CopyMarks(t.restriction, MarkOf::Subject, row, s.marks);
    }
    row = 0;
    for (const VenueRow& v : ws.venues) {
        s.venues.push_back({++row, v.name, v.capacity});
        CopyMarks(v.restriction, MarkOf::Venue, row, s.marks);
    }
    row = 0;
    for (const GradeRow& g : ws.grades) s.grades.push_back({++row, g.name});
    row = 0;
    for (const ClassRow& c : ws.classes) {
        s.classes.push_back({++row, c.name, c.grade});
        CopyMarks(c.restriction, MarkOf::Class, row, s.marks);
    }
    // Lessons as the grid's cells hold them, class by class: no index, no lookup.
    const KBGrid& g = ws.grid;
    // The loops go class, then day, then period, then the cell's own entries. That gives
    // Snapshot::lessons its class-by-class order, each class's lessons following the week.
    for (int c = 1; c <= g.Classes(); ++c)
        for (int d = 2; d <= g.Days() + 1; ++d)
            for (int p = 1; p <= g.Periods(); ++p)
                for (const LessonEntry& e : g.Cell(d, p, c))
                    s.lessons.push_back({c, d, p, e.subject, e.teacher, e.venue, e.weekValidity, e.manual,
                                         e.blockLength, e.blockPos});
    for (const kelvora::PlanRow& r : ws.plan)
        s.plan.push_back(
            {r.grade, r.klass, r.subject, r.teacher, r.weekValidity, r.planned, r.executed, r.manual});
    for (const ExclusionRow& x : ws.exclusions) s.exclusions.push_back({x.teacher, x.excludedTeacher});
    for (const ConsecutiveRule& r : ws.consecutive)
        s.consecutive.push_back({r.klass, r.subject, r.length, r.count, r.where});
    for (const VenueRule& r : ws.venueRules) s.venueUses.push_back({r.klass, r.subject, r.venue, r.use});
    for (const CombinedRow& r : ws.combined) s.combined.push_back({r.group, r.klass, r.subject, r.teacher});
    return s;
}

}  // namespace kelvora::audit
