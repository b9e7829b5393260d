/*
 * Builds a copy of the project's WorkingSet whose grid holds one dated week. BuildDatedWeek asks
 * the absence service for each class's week timetable and copies its lessons into a grid reset to
 * the project format. Each lesson's change becomes a week-validity mark: cancelled lessons are
 * dropped, covers and swaps get kCoveredLesson or kSwappedLesson, and self-study lessons point at
 * a self-study subject row. The week number and Monday come from the first class's week, or from
 * the term when there are no classes, and the project name gains the Title text.
 */
#include "services/views/dated_week.h"

#include <algorithm>

#include "services/absence/absence_service.h"
#include "services/views/cell_text.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

namespace {

// The subject row a self-study lesson points at: the project's own "自习" when it has one, else
// a row added to the week's copy only.
int SelfStudySubject(WorkingSet& ws) {
    // A nonzero result is the found row; 0 means the project has no such subject.
    const std::string name = QString::fromUtf16(kSelfStudyName).toStdString();
    if (const int row = ws.SubjectRowOfName(name)) return row;
    SubjectRow row;
    row.name = name;
    // The added row is the last one, so its row number is the new size; only the DatedWeek's copy
    // grows.
    ws.subjects.push_back(row);
    return static_cast<int>(ws.subjects.size());
}

}  // namespace

QString DatedWeek::Title() const {
    // The title spans the Monday to the Sunday six days later; each end gives its own month, so a
    // week crossing a month end reads right.
    const QDate sunday = monday.addDays(6);
    return u"第%1周（%2月%3日—%4月%5日）"_s.arg(week)
        .arg(monday.month())
        .arg(monday.day())
        .arg(sunday.month())
        .arg(sunday.day());
}

std::optional<DatedWeek> BuildDatedWeek(const absence::AbsenceService& service, const QDate& date,
                                        QString* error) {
    const WorkingSet& permanent = service.Ws();
    DatedWeek out;
    // The whole WorkingSet is copied, so names, format and settings match the permanent one; only
    // the grid and possibly the subjects change below.
    out.ws = permanent;
    WorkingSet& ws = out.ws;
    const int days = ws.format.DayCount();
    const int periods = ws.format.PeriodCount();
    const int classes = static_cast<int>(ws.classes.size());
    // Reset drops every lesson; a null permanent grid is reset with 0 classes, so the class loop
    // does nothing and the term branch below supplies the week.
    ws.grid.Reset(days, periods, ws.grid.IsNull() ? 0 : classes);
    int selfStudy = 0;
    bool first = true;
    for (int c = 1; c <= ws.grid.Classes(); ++c) {
        QString why;
        const std::optional<absence::WeekTimetable> week = service.ClassWeek(date, c, &why);
        // Any class whose week can't be built fails the whole week, passing on the service's
        // message.
        if (!week) {
            if (error) *error = why;
            return std::nullopt;
        }
        // The week number, Monday and stale count are taken from the first class only.
        if (first) {
            out.week = week->week;
            out.monday = week->monday;
            out.stale = static_cast<int>(week->staleChanges.size());
            first = false;
        }
        // Days run from 2 to lastDay inclusive, clipped to both the format and the service's week;
        // e.g. 5 days give d = 2..6.
        const int lastDay = std::min(days, week->days) + 1;
        const int lastPeriod = std::min(periods, week->periods);
        for (int d = 2; d <= lastDay; ++d)
            for (int p = 1; p <= lastPeriod; ++p)
                for (const absence::WeekEntry& e : week->Cell(d, p)) {
                    // A week cell may hold entries of other classes; only this class's entries
                    // with a subject are taken.
                    if (e.klass != c || e.subject <= 0) continue;
                    LessonEntry lesson;
                    lesson.subject = e.subject;
                    lesson.teacher = e.teacher;
                    lesson.venue = e.venue;
                    switch (e.change) {
                        case absence::ChangeKind::Cancel:
                            // This continue skips to the next entry, so a cancelled lesson is
                            // never appended.
                            continue;
                        case absence::ChangeKind::Cover:
                            lesson.weekValidity = kCoveredLesson;
                            break;
                        case absence::ChangeKind::Swap:
                            lesson.weekValidity = kSwappedLesson;
                            break;
                        case absence::ChangeKind::SelfStudy:
                            // The self-study subject is found or added once, at first need, and
                            // reused for the rest of the week.
                            if (selfStudy == 0) selfStudy = SelfStudySubject(ws);
                            lesson.subject = selfStudy;
                            lesson.venue = 0;
                            // A self-study lesson has no venue, and it is marked as covered only
                            // when a supervising teacher is given; otherwise it gets 0.
                            lesson.weekValidity = e.teacher > 0 ? kCoveredLesson : 0;
                            break;
                        case absence::ChangeKind::None:
                            break;
                    }
                    ws.grid.Append(d, p, c, lesson);
                }
    }
    if (first) {
        // No classes: the week still needs its number for the title.
        const auto& term = service.Term();
        // A date in the first Monday's week but before the term start has week 0 yet still counts
        // as week 1 below.
        const int week = term ? term->WeekOf(date) : 0;
        const bool firstWeek = term && date >= term->FirstMonday() && date < term->start;
        if (week == 0 && !firstWeek) {
            if (error) *error = term ? u"所选日期不在本学期内。"_s : term::NoTermMessage();
            return std::nullopt;
        }
        out.week = week > 0 ? week : 1;
        // dayOfWeek is 1 for Monday, so this steps back to that week's Monday.
        out.monday = date.addDays(1 - date.dayOfWeek());
    }
    // The project name gains a space and the title, so printed and exported pages name the week.
    ws.kbmc = permanent.kbmc + ' ' + out.Title().toStdString();
    return out;
}

}  // namespace kelvora::workspace
