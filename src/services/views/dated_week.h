#pragma once
// The timetable of one dated week as the views, printouts and exports show it: a copy of the
// project's WorkingSet whose grid holds the lessons of that week of the term with the week's
// dated changes applied, as the absence service's week has them.
//
// Every view, page builder and workbook writer takes the copy as it takes the permanent
// WorkingSet, so the screen, the printed week and the exported week agree by construction:
//  - only the lessons that take place that week are there (单周 lessons in odd weeks, 双周 in
//    even weeks, none on dates outside the term); cancelled lessons are left out;
//  - a covered lesson names the teacher who takes it and carries kCoveredLesson in place of its
//    week validity, a swapped lesson kSwappedLesson ("[代]" / "[调]" in the cell texts); the
//    other lessons have week validity 0, as they all take place;
//  - a self-study lesson shows the subject "自习" (the project's own subject of that name, or a
//    row added to the copy) with the supervising teacher, if any, marked as covering;
//  - the project's name reads "<name> 第N周（M月D日—M月D日）", so printed and exported pages say
//    which week they show.
// The permanent WorkingSet is never changed.

#include <QDate>
#include <QString>
#include <optional>

#include "engine/model/working_set.h"

namespace kelvora::absence {
class AbsenceService;
}

namespace kelvora::workspace {

// The subject name a self-study lesson shows.
inline constexpr char16_t kSelfStudyName[] = u"自习";

struct DatedWeek {
    int week = 0;   // term week 1..weeks
    QDate monday;   // the Monday of that week
    WorkingSet ws;  // the week's timetable (see above)
    int stale = 0;  // changes of the week that no longer match the permanent timetable

    // "第N周（M月D日—M月D日）".
    QString Title() const;
};

// The week holding `date` from the service's week of every class. std::nullopt, with the
// service's message in `error`, when there is no term or `date` lies outside it.
std::optional<DatedWeek> BuildDatedWeek(const absence::AbsenceService& service, const QDate& date,
                                        QString* error = nullptr);

}  // namespace kelvora::workspace
