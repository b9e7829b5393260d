#pragma once
// Which timetables a print or export request covers: the "当前课表" option follows the view shown
// in the main window; the other options take every class, teacher or venue of one grade, or the
// grade's overview. The plan lists one page (week grid or overview) per timetable, in print order,
// or the message that refuses the request.
//
// Kinds of the job (what the old report component called them):
//   11 all classes (overview)     12 all teachers (overview)   13 all venues (overview)
//   21 the classes of a grade (overview)
//   22 one teacher, 23 one venue, 31 one class (week grid)
//   41 every class of a grade, 42 every teacher who teaches in a grade,
//   43 every venue used by a grade (week grids), 44 the classes of a grade (overview)

#include <QString>
#include <vector>

#include "engine/model/working_set.h"
#include "services/views/view_layout.h"

namespace kelvora::print {

enum class PrintOption {
    Current,   // "当前课表"
    Classes,   // "班级课表"
    Teachers,  // "教师课表"
    Venues,    // "场地课表"
    Overview,  // "总课程表"
};

struct PrintRequest {
    PrintOption option = PrintOption::Current;
    QString gradeName;  // the grade list's text (all options but Current)
    // "全部年级": the whole school instead of one grade — every class ("全部班级"), every teacher
    // ("全部教师"), every venue ("全部场地") or the overview of all classes, in one run.
    bool allGrades = false;
    // The view shown in the main window (Current): its kind and WorkingSet row.
    workspace::ViewKind currentKind = workspace::ViewKind::None;
    int currentRow = 0;
    // "打印" or "导出": the verb of the refusal messages.
    QString verb = QStringLiteral("打印");
};

// One timetable: a week grid of a class, teacher or venue (row = its row number) or an overview
// (row = the grade of a grade overview, 0 otherwise).
struct PrintPage {
    workspace::ViewKind kind = workspace::ViewKind::None;
    int row = 0;
    bool operator==(const PrintPage&) const = default;
};

struct PrintPlan {
    int kind = 0;  // 11..44, 0 when refused
    std::vector<PrintPage> pages;
    QString message;           // the refusal, empty when the plan stands
    bool information = false;  // the refusal is an information box (else a warning)
    bool Refused() const { return !message.isEmpty(); }
};

PrintPlan PlanPrintJob(const WorkingSet& ws, const PrintRequest& request);

// The first of the refusals every request starts with (no classes, teachers, subjects or plan);
// empty when the project can be printed. `verb` is "打印" or "导出".
QString CheckPrintable(const WorkingSet& ws, const QString& verb);

// The selections of the grade-wide kinds, in print order.
std::vector<int> TeachersOfGrade(const WorkingSet& ws, int gradeRow);  // plan rows in the grade, by name
std::vector<int> VenuesOfGrade(const WorkingSet& ws, int gradeRow);    // venue rules of its classes, row order

}  // namespace kelvora::print
