/*
 * Turns a print or export request into an ordered list of pages, or into a refusal message. The
 * CheckPrintable refusals come first for every request. The Current option then follows the shown
 * view, allGrades takes whole-school lists, and otherwise the grade name is resolved and the
 * grade's classes, teachers or venues are chosen. Each plan carries one of the job kinds listed in
 * the header.
 */
#include "services/print/print_job.h"

#include <algorithm>

#include "services/views/name_order.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;
using workspace::ViewKind;

std::vector<int> TeachersOfGrade(const WorkingSet& ws, int gradeRow) {
    // Flags are indexed by 1-based teacher row, so the size is one more than the table; a teacher
    // named in several plan rows is still listed once.
    std::vector<bool> teaches(ws.teachers.size() + 1, false);
    for (const PlanRow& p : ws.plan) {
        if (p.teacher < 1 || p.teacher > static_cast<int>(ws.teachers.size())) continue;
        // The plan row's own grade, or the grade of its class when the row carries none.
        const int grade = p.grade > 0 ? p.grade
                          : (p.klass >= 1 && p.klass <= static_cast<int>(ws.classes.size())) ? ws.Class(p.klass).grade
                                                                                              : 0;
        if (grade == gradeRow) teaches[static_cast<size_t>(p.teacher)] = true;
    }
    std::vector<int> rows;
    // The output follows name order from TeacherRowsByName, not plan order.
    for (int t : app::TeacherRowsByName(ws))
        if (teaches[static_cast<size_t>(t)]) rows.push_back(t);
    return rows;
}

std::vector<int> VenuesOfGrade(const WorkingSet& ws, int gradeRow) {
    std::vector<bool> used(ws.venues.size() + 1, false);
    // A venue belongs to a grade only through a venue rule on one of its classes; plan rows are
    // not consulted. The output is in ascending venue row.
    for (const VenueRule& r : ws.venueRules) {
        if (r.venue < 1 || r.venue > static_cast<int>(ws.venues.size())) continue;
        if (r.klass < 1 || r.klass > static_cast<int>(ws.classes.size())) continue;
        if (ws.Class(r.klass).grade == gradeRow) used[static_cast<size_t>(r.venue)] = true;
    }
    std::vector<int> rows;
    for (int v = 1; v <= static_cast<int>(ws.venues.size()); ++v)
        if (used[static_cast<size_t>(v)]) rows.push_back(v);
    return rows;
}

QString CheckPrintable(const WorkingSet& ws, const QString& verb) {
    // The checks run in the order classes, teachers, subjects, plan, and the first empty table
    // decides the message.
    const QString cannot = u"，不能"_s + verb + u"课表！"_s;
    if (ws.classes.empty()) return u"班级数据表为空"_s + cannot;
    if (ws.teachers.empty()) return u"教师数据表为空"_s + cannot;
    if (ws.subjects.empty()) return u"课程数据表为空"_s + cannot;
    if (ws.plan.empty()) return u"教学计划为空"_s + cannot;
    return {};
}

PrintPlan PlanPrintJob(const WorkingSet& ws, const PrintRequest& request) {
    PrintPlan plan;
    const QString cannot = u"，不能"_s + request.verb + u"课表！"_s;
    // refuse resets the plan, so a refusal always carries kind 0 and no pages alongside its
    // message.
    auto refuse = [&](const QString& what, bool information = false) {
        plan = PrintPlan{};
        plan.message = what;
        plan.information = information;
        return plan;
    };
    if (QString e = CheckPrintable(ws, request.verb); !e.isEmpty()) return refuse(e);

    if (request.option == PrintOption::Current) {
        switch (request.currentKind) {
            case ViewKind::None:
                return refuse(u"请选择相应的课表后再进行此操作！"_s, true);
            case ViewKind::ClassOverview:
                plan.kind = 11;
                break;
            case ViewKind::TeacherOverview:
                plan.kind = 12;
                break;
            case ViewKind::VenueOverview:
                plan.kind = 13;
                break;
            case ViewKind::GradeOverview:
                plan.kind = 21;
                break;
            case ViewKind::TeacherWeek:
                plan.kind = 22;
                break;
            case ViewKind::VenueWeek:
                plan.kind = 23;
                break;
            case ViewKind::ClassWeek:
                plan.kind = 31;
                break;
        }
        // Only week grids and the grade overview keep the shown row; the other overviews use row
        // 0, as PrintPage describes.
        const bool needsRow = workspace::IsWeekGrid(request.currentKind) || request.currentKind == ViewKind::GradeOverview;
        plan.pages.push_back({request.currentKind, needsRow ? request.currentRow : 0});
        return plan;
    }

    if (request.allGrades) {
        switch (request.option) {
            case PrintOption::Classes:
                plan.kind = 41;
                for (int c : workspace::ClassesInGradeOrder(ws))
                    plan.pages.push_back({ViewKind::ClassWeek, c});
                break;
            case PrintOption::Teachers:
                plan.kind = 42;
                for (int t : app::TeacherRowsByName(ws)) plan.pages.push_back({ViewKind::TeacherWeek, t});
                break;
            case PrintOption::Venues:
                // Only venue printing needs its own check, because CheckPrintable does not look at
                // venues.
                if (ws.venues.empty()) return refuse(u"场地数据表为空"_s + cannot);
                plan.kind = 43;
                for (int v : workspace::VenuesInOrder(ws)) plan.pages.push_back({ViewKind::VenueWeek, v});
                break;
            case PrintOption::Overview:
                plan.kind = 11;
                plan.pages.push_back({ViewKind::ClassOverview, 0});
                break;
            case PrintOption::Current:
                break;
        }
        return plan;
    }
    const QString gradeName = request.gradeName.trimmed();
    if (gradeName.isEmpty()) return refuse(u"'年级名称'不能为空，请重新选择！"_s);
    // A grade row of 0 is treated as an unknown name: pages may be collected for it, but each case
    // below refuses it.
    const int grade = ws.GradeRowOfName(gradeName.toStdString());
    const QString empty = u"此年级"_s;
    switch (request.option) {
        case PrintOption::Classes:
            plan.kind = 41;
            for (int c : workspace::ClassesOfGrade(ws, grade)) plan.pages.push_back({ViewKind::ClassWeek, c});
            if (grade == 0 || plan.pages.empty()) return refuse(empty + u"班级课表为空"_s + cannot);
            break;
        case PrintOption::Teachers:
            plan.kind = 42;
            for (int t : TeachersOfGrade(ws, grade)) plan.pages.push_back({ViewKind::TeacherWeek, t});
            if (grade == 0 || plan.pages.empty()) return refuse(empty + u"教师课表为空"_s + cannot);
            break;
        case PrintOption::Venues:
            if (ws.venues.empty()) return refuse(u"场地数据表为空"_s + cannot);
            plan.kind = 43;
            for (int v : VenuesOfGrade(ws, grade)) plan.pages.push_back({ViewKind::VenueWeek, v});
            if (grade == 0 || plan.pages.empty()) return refuse(empty + u"场地课表为空"_s + cannot);
            break;
        case PrintOption::Overview:
            plan.kind = 44;
            // The overview is refused only for an unknown grade, not for a grade without classes.
            if (grade == 0) return refuse(empty + u"班级课表为空"_s + cannot);
            plan.pages.push_back({ViewKind::GradeOverview, grade});
            break;
        case PrintOption::Current:
            break;
    }
    return plan;
}

}  // namespace kelvora::print
