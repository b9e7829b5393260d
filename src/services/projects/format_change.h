#pragma once
// Changing a project's timetable format: the period counts of the four parts of the day, the
// weekend days, the cell size and the period times.
//
// Lessons (ClassKB) and restriction marks (KBSX) are stored by day column and period number, so
// a new format renumbers them:
//  - Periods: an early self-study period keeps its number; morning and afternoon are one run
//    whose lessons keep their distance from the run's start (when the morning shrinks and the
//    afternoon does not, its last lessons become afternoon lessons); evening periods keep their
//    distance from the evening's start. Whatever no longer fits at the end of its run is dropped.
//  - Days: a lesson stays on its weekday. Sunday's column is 7 without Saturday and 8 with it, so
//    Sunday's lessons move when Saturday is ticked or unticked; a weekday that is no longer a
//    school day loses its lessons.
//  - Restriction marks move exactly like the lessons, so a teacher's "×" stays on the lesson
//    period it was put on; marks of dropped periods and days are deleted.
//  - A dropped lesson lowers its plan row's executed count of its segment (and its manual count
//    when it was placed by hand), never below 0.
//  - A consecutive block that loses a period, or whose periods end up on both sides of lunch, is
//    no longer a block: its kept lessons become single lessons (LTJS 1, ZXKS 1).
//  - Rows that lie outside the old format (not loaded, not counted) are left as they are.
// Period times are stored as rows JS 1..P' exactly. The whole change is one transaction.

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "engine/model/working_set.h"

namespace kelvora::projects {

inline constexpr char16_t kTooFewPeriodsMessage[] = u"课表的节数不能小于1节，请重新输入！";
// The dialog's lists offer only allowed counts; this guards other callers.
inline constexpr char16_t kPeriodsOutOfRangeMessage[] = u"课表的节数超出范围，请重新选择！";
inline constexpr char16_t kBadColumnWidthMessage[] = u"'列宽'必须是10到999之间的整数，请重新输入！";
inline constexpr char16_t kBadRowHeightMessage[] = u"'行高'必须是10到999之间的整数，请重新输入！";

// What the format dialog holds when OK is pressed.
struct FormatInput {
    int early = 1;      // 0..2
    int morning = 4;    // 1..6
    int afternoon = 4;  // 1..5
    int evening = 2;    // 0..4
    bool saturday = false;
    bool sunday = false;
    QString colW = QStringLiteral("66");  // as typed
    QString rowH = QStringLiteral("30");
};

// Checks the input before anything changes and turns it into a format (ColW and RowH included).
// Returns the message to show, or an empty string with `out` filled.
QString ValidateFormat(const FormatInput& input, ProjectFormat* out);

// Where a stored day column or period goes under a new format.
struct Mapped {
    enum Kind { Kept, Dropped, Outside } kind = Outside;  // Outside: not part of the old format
    int value = 0;                                        // the new number when Kept
};
Mapped MapPeriod(const ProjectFormat& from, const ProjectFormat& to, int period);
Mapped MapDay(const ProjectFormat& from, const ProjectFormat& to, int day);

struct FormatChangeSummary {
    int movedLessons = 0;
    int droppedLessons = 0;
    int movedMarks = 0;
    int droppedMarks = 0;
};

// Applies `format` to project `kbid` with the period times `periodTimes` (row r at index r - 1;
// missing rows are empty, texts are trimmed). Returns the error text, empty on success; on error
// nothing has changed.
QString ApplyFormatChange(const QSqlDatabase& db, int kbid, const ProjectFormat& format,
                          const QStringList& periodTimes, FormatChangeSummary* summary = nullptr);

// The stored period times of a project by period number (SJSet JS -> SJ).
QHash<int, QString> StoredPeriodTimes(const QSqlDatabase& db, int kbid);

}  // namespace kelvora::projects
