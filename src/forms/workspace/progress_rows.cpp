/*
 * Builds the progress lists that the manual-scheduling list shows for a tree node.
 * BuildProgressRows picks the column caption from the node kind. Then, for each class, teacher,
 * venue or subject under the node, it collects the 1-based indexes of the matching plan rows and
 * hands them to Add. Add turns each index set into a ProgressRow through ComputeProgress, which
 * sums the planned and executed counters per segment into "u/t" texts and a completion mark. The
 * index set stays on the row, so ComputeProgress can be rerun on that one row after the plan
 * counters change.
 */
#include "forms/workspace/progress_rows.h"

#include "services/views/view_layout.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

// Sums the planned and executed counts of the three segments over the row's plan rows. Indexes
// outside 1..plan.size() are skipped, so a stale index adds nothing instead of reading out of
// range. Example: two rows with main planned 4 and 2 and executed 3 and 2 give main "1/6".
void ComputeProgress(const WorkingSet& ws, ProgressRow& row) {
    SegmentCounts planned{}, executed{};
    for (int r : row.planRows) {
        if (r < 1 || r > static_cast<int>(ws.plan.size())) continue;
        const PlanRow& plan = ws.plan[static_cast<size_t>(r - 1)];
        for (int s = 0; s < 3; ++s) {
            planned[s] += plan.planned[s];
            executed[s] += plan.executed[s];
        }
    }
    auto text = [&](int s) {
        return QString::number(planned[s] - executed[s]) + u'/' + QString::number(planned[s]);
    };
    row.early = text(kSegEarly);
    row.main = text(kSegMain);
    row.evening = text(kSegEvening);
    // The mark compares the totals over all three segments, so a row with 5 planned and 5 executed
    // lessons across the week shows "√".
    row.mark =
        (planned[0] + planned[1] + planned[2] == executed[0] + executed[1] + executed[2]) ? u"√"_s : u"×"_s;
}

namespace {

// Returns the 1-based indexes of the plan rows that satisfy pred, in plan order. They are 1-based
// because ComputeProgress subtracts one before indexing.
template <typename Pred>
std::vector<int> PlanRowsWhere(const WorkingSet& ws, Pred pred) {
    std::vector<int> rows;
    for (size_t i = 0; i < ws.plan.size(); ++i)
        if (pred(ws.plan[i])) rows.push_back(static_cast<int>(i) + 1);
    return rows;
}

// Appends one named row with its image index and fills its texts at once. An empty plan-row set
// yields "0/0" in every segment and "√", since zero planned equals zero executed.
void Add(ProgressList& list, const WorkingSet& ws, const std::string& name, int image,
         std::vector<int> planRows) {
    ProgressRow row;
    row.name = QString::fromStdString(name);
    row.image = image;
    row.planRows = std::move(planRows);
    ComputeProgress(ws, row);
    list.rows.push_back(std::move(row));
}

// True when a plan row is for the class and, where teacher or subject is non-zero, also for that
// teacher or subject. A zero argument acts as a wildcard.
bool HasPlanRow(const WorkingSet& ws, int klass, int teacher, int subject) {
    for (const PlanRow& p : ws.plan)
        if (p.klass == klass && (teacher == 0 || p.teacher == teacher) &&
            (subject == 0 || p.subject == subject))
            return true;
    return false;
}

// Plan rows of every (class, subject) pair that the venue's rules name.
std::vector<int> VenuePlanRows(const WorkingSet& ws, int venue) {
    std::vector<int> rows;
    // Rules for other venues are skipped; the plan rows of each matching rule are appended in rule
    // order.
    for (const VenueRule& rule : ws.venueRules) {
        if (rule.venue != venue) continue;
        for (int r : PlanRowsWhere(
                 ws, [&](const PlanRow& p) { return p.klass == rule.klass && p.subject == rule.subject; }))
            rows.push_back(r);
    }
    return rows;
}

}  // namespace

// Sets the caption first and the rows second. The root returns at once with neither, and an empty
// project still gets its caption.
ProgressList BuildProgressRows(const WorkingSet& ws, const app::TreeNodeRef& node) {
    using K = app::TreeNodeRef;
    ProgressList list;
    switch (node.kind) {
        case K::Root:
            return list;
        case K::ClassBranch:
        case K::Grade:
        case K::Teacher:
        case K::Venue:
            list.caption = u"班级名称"_s;
            break;
        case K::TeacherBranch:
            list.caption = u"教师姓名"_s;
            break;
        case K::VenueBranch:
            list.caption = u"场地名称"_s;
            break;
        case K::Class:
            list.caption = u"课程名称"_s;
            break;
    }
    // When any of these collections is empty, the caption stays set but no rows are added.
    if (ws.classes.empty() || ws.subjects.empty() || ws.teachers.empty() || ws.plan.empty()) return list;

    switch (node.kind) {
        case K::Root:
            break;
        case K::ClassBranch:
            for (int c : ClassesInGradeOrder(ws))
                Add(list, ws, ws.Class(c).name, kImageClass,
                    PlanRowsWhere(ws, [&](const PlanRow& p) { return p.klass == c; }));
            break;
        case K::Grade:
            // node.row is the number of the grade, teacher, venue or class; a value of 0 or below
            // lists nothing.
            if (node.row > 0)
                for (int c : ClassesOfGrade(ws, node.row))
                    Add(list, ws, ws.Class(c).name, kImageClass,
                        PlanRowsWhere(ws, [&](const PlanRow& p) { return p.klass == c; }));
            break;
        case K::TeacherBranch:
            for (int t : TeachersByName(ws))
                Add(list, ws, ws.Teacher(t).name, kImageTeacher,
                    PlanRowsWhere(ws, [&](const PlanRow& p) { return p.teacher == t; }));
            break;
        case K::VenueBranch:
            for (int v : VenuesInOrder(ws))
                Add(list, ws, ws.Venue(v).name, kImageVenue, VenuePlanRows(ws, v));
            break;
        case K::Teacher:
            // Lists each class, in grade order, that has a plan row with this teacher. Its
            // progress sums only that teacher's rows, so it shows the teacher's share of the
            // class's plan.
            if (node.row > 0)
                for (int c : ClassesInGradeOrder(ws))
                    if (HasPlanRow(ws, c, node.row, 0))
                        Add(list, ws, ws.Class(c).name, kImageTeacher,
                            PlanRowsWhere(
                                ws, [&](const PlanRow& p) { return p.klass == c && p.teacher == node.row; }));
            break;
        case K::Venue:
            if (node.row > 0)
                for (int c : ClassesInGradeOrder(ws)) {
                    // Only the first rule of the class for this venue is used, so the class's row
                    // counts that rule's subject alone.
                    const VenueRule* found = nullptr;
                    for (const VenueRule& rule : ws.venueRules)
                        if (rule.klass == c && rule.venue == node.row) {
                            found = &rule;
                            break;
                        }
                    if (!found) continue;
                    const int subject = found->subject;
                    Add(list, ws, ws.Class(c).name, kImageVenue, PlanRowsWhere(ws, [&](const PlanRow& p) {
                            return p.klass == c && p.subject == subject;
                        }));
                }
            break;
        case K::Class:
            // Walks subjects by number from 1 and lists only those the class has a plan row for.
            if (node.row > 0)
                for (int s = 1; s <= static_cast<int>(ws.subjects.size()); ++s)
                    if (HasPlanRow(ws, node.row, 0, s))
                        Add(list, ws, ws.Subject(s).name, kImageSubject,
                            PlanRowsWhere(
                                ws, [&](const PlanRow& p) { return p.klass == node.row && p.subject == s; }));
            break;
    }
    return list;
}

}  // namespace kelvora::workspace
