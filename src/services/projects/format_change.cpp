/*
 * Renumbers a project's stored lessons and restriction marks when its timetable format changes,
 * after validating the format dialog's input. ValidateFormat turns the dialog's text into a
 * ProjectFormat. ApplyFormatChange then reads all ClassKB and KBSX rows of the project and finds
 * broken consecutive blocks with BrokenBlockLessons. Inside one transaction it moves or deletes
 * each row through MapDay and MapPeriod, lowering plan counters for dropped lessons, then stores
 * the new format in KBSet and rewrites the SJSet period times. Every mapping is judged from the
 * project's stored old format, so all rows are read and broken blocks found before any row is
 * written.
 */
#include "services/projects/format_change.h"

#include <QSqlQuery>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "store/projects_table.h"
#include "store/sql.h"

namespace kelvora::projects {
namespace {

using namespace Qt::StringLiterals;

// Inclusive bounds for the typed column width and row height, matching the 10 to 999 named in the
// column and row messages.
constexpr int kMinCellSize = 10;
constexpr int kMaxCellSize = 999;

// Parses a typed cell size after trimming spaces. " 66 " gives 66, while "9", "1000", "6.5" or an
// empty text give no value, which ValidateFormat turns into its width or height message.
std::optional<int> CellSize(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < kMinCellSize || value > kMaxCellSize) return std::nullopt;
    return value;
}

// Weekday of a day column: 0 Monday .. 4 Friday, 5 Saturday, 6 Sunday; -1 outside the format.
int WeekdayOf(const ProjectFormat& f, int day) {
    // Columns 2 to 6 are always Monday to Friday. Column 7 is Saturday when the format has it,
    // otherwise Sunday, and column 8 exists only with both weekend days. For a format with Sunday
    // but no Saturday, column 7 gives 6 and column 8 gives -1.
    if (day >= 2 && day <= 6) return day - 2;
    if (day == 7 && f.saturday) return 5;
    if (day == 7 && f.sunday) return 6;
    if (day == 8 && f.saturday && f.sunday) return 6;
    return -1;
}

// One stored row as read by ApplyFormatChange: key is the row's primary key, day and period its ZS
// and JS columns. Marks fill only the first three fields, so their block fields keep the
// single-lesson defaults.
struct StoredRow {
    int key = 0;
    int day = 0;
    int period = 0;
    // lessons only
    int classId = 0, subjectId = 0, teacherId = 0, manual = 0, blockLength = 1, blockPos = 1;
};

// Part of the day of a period: 0 early, 1 morning, 2 afternoon, 3 evening.
int PartOf(const ProjectFormat& f, int period) {
    // The boundaries are cumulative counts. With early 1, morning 4 and afternoon 4, period 1 is
    // early, 2 to 5 morning, 6 to 9 afternoon, and anything later is evening, since no upper check
    // is made.
    if (period <= f.early) return 0;
    if (period <= f.early + f.morning) return 1;
    if (period <= f.early + f.morning + f.afternoon) return 2;
    return 3;
}

// Lessons of consecutive blocks that stop being one block under the new format: a block that
// loses a period, or whose periods end up on both sides of lunch. Their kept lessons become
// single lessons (LTJS 1, ZXKS 1), as a timetabler sees them. Blocks that were already incomplete
// or lie outside the old format are left alone.
std::set<int> BrokenBlockLessons(const std::vector<StoredRow>& lessons, const ProjectFormat& from,
                                 const ProjectFormat& to) {
    // Indexes lessons by class, day, period, subject and teacher, so each block member can be
    // looked up on the start's day at the following periods.
    std::map<std::tuple<int, int, int, int, int>, std::vector<const StoredRow*>> at;
    for (const StoredRow& r : lessons)
        at[{r.classId, r.day, r.period, r.subjectId, r.teacherId}].push_back(&r);
    std::set<int> broken;
    for (const StoredRow& first : lessons) {
        // Only a block's first lesson starts a search; single lessons and later members are
        // skipped.
        if (first.blockLength < 2 || first.blockPos != 1) continue;
        std::vector<const StoredRow*> members{&first};
        // Member k must sit k - 1 periods after the start, with the same block length and position
        // k; when several rows match, the last one found is used. A missing member ends the
        // search, and the block is then skipped as already incomplete.
        for (int k = 2; k <= first.blockLength; ++k) {
            const StoredRow* member = nullptr;
            for (const StoredRow* r :
                 at[{first.classId, first.day, first.period + k - 1, first.subjectId, first.teacherId}])
                if (r->blockLength == first.blockLength && r->blockPos == k) member = r;
            if (!member) break;
            members.push_back(member);
        }
        if (int(members.size()) != first.blockLength) continue;
        bool outside = false, intact = true;
        std::vector<Mapped> days, periods;
        for (const StoredRow* m : members) {
            days.push_back(MapDay(from, to, m->day));
            periods.push_back(MapPeriod(from, to, m->period));
            // A block with any member outside the old format is left alone; intact stays true only
            // while every member is kept.
            outside |= days.back().kind == Mapped::Outside || periods.back().kind == Mapped::Outside;
            intact &= days.back().kind == Mapped::Kept && periods.back().kind == Mapped::Kept;
        }
        if (outside) continue;
        // Kept members must also stay on one day, on consecutive new periods and in one part of
        // the day. Example: old early 1, morning 4, afternoon 4 and a new morning of 3; a block on
        // periods 4 and 5 maps to 4 and 5, but new period 4 is morning and 5 afternoon, so the
        // block is broken.
        for (size_t i = 1; intact && i < members.size(); ++i)
            intact = days[i].value == days[0].value && periods[i].value == periods[0].value + int(i) &&
                     PartOf(to, periods[i].value) == PartOf(to, periods[0].value);
        if (intact) continue;
        // Only kept members are marked; dropped members are deleted anyway, so a block losing one
        // period leaves its survivors as single lessons.
        for (size_t i = 0; i < members.size(); ++i)
            if (days[i].kind == Mapped::Kept && periods[i].kind == Mapped::Kept)
                broken.insert(members[i]->key);
    }
    return broken;
}

// Which executed / manual counters a lesson of `period` (old format) belongs to.
const char* ExecutedField(const ProjectFormat& f, int period) {
    // The segment is taken from the old format because the period passed is the lesson's stored,
    // unmapped number. Any segment other than the three named gives no field, and the dropped
    // lesson then lowers no counter.
    switch (f.SegmentOf(period)) {
        case kSegEarly:
            return "ZZXZXJS";
        case kSegMain:
            return "SXWZXJS";
        case kSegEvening:
            return "WZXZXJS";
        default:
            return nullptr;
    }
}

}  // namespace

// Checks run in a fixed order and the first failure is returned: total periods, column width, row
// height, then each part's range. An all-zero count therefore reports too few periods rather than
// out of range. `out` is written only when every check passes and it is not null, so a failed call
// leaves it untouched.
QString ValidateFormat(const FormatInput& input, ProjectFormat* out) {
    if (input.early + input.morning + input.afternoon + input.evening < 1)
        return QString::fromUtf16(kTooFewPeriodsMessage);
    const auto width = CellSize(input.colW);
    if (!width) return QString::fromUtf16(kBadColumnWidthMessage);
    const auto height = CellSize(input.rowH);
    if (!height) return QString::fromUtf16(kBadRowHeightMessage);
    if (input.early < 0 || input.early > 2 || input.morning < 1 || input.morning > 6 || input.afternoon < 1 ||
        input.afternoon > 5 || input.evening < 0 || input.evening > 4)
        return QString::fromUtf16(kPeriodsOutOfRangeMessage);
    if (out) {
        out->early = input.early;
        out->morning = input.morning;
        out->afternoon = input.afternoon;
        out->evening = input.evening;
        out->saturday = input.saturday;
        out->sunday = input.sunday;
        out->colW = *width;
        out->rowH = *height;
    }
    return {};
}

// Morning and afternoon form one run counted from the end of the early periods. Example: going
// from early 1 to early 0, old period 4 is offset 3 and becomes period 3; with a new run of 7
// periods, old offset 8 is dropped. Numbers below 1 or above the old PeriodCount() return the
// default Outside.
Mapped MapPeriod(const ProjectFormat& from, const ProjectFormat& to, int period) {
    const int mainEnd = from.early + from.morning + from.afternoon;
    if (period >= 1 && period <= from.early)
        return period <= to.early ? Mapped{Mapped::Kept, period} : Mapped{Mapped::Dropped, 0};
    if (period > from.early && period <= mainEnd) {
        const int offset = period - from.early;
        return offset <= to.morning + to.afternoon ? Mapped{Mapped::Kept, to.early + offset}
                                                   : Mapped{Mapped::Dropped, 0};
    }
    if (period > mainEnd && period <= from.PeriodCount()) {
        const int offset = period - mainEnd;
        return offset <= to.evening ? Mapped{Mapped::Kept, to.early + to.morning + to.afternoon + offset}
                                    : Mapped{Mapped::Dropped, 0};
    }
    return {};
}

// Weekdays keep their column. Saturday goes to 7 when the new format has it. Sunday goes to 8 with
// a new Saturday and to 7 without, so a Sunday-only format that gains Saturday moves Sunday's rows
// from 7 to 8.
Mapped MapDay(const ProjectFormat& from, const ProjectFormat& to, int day) {
    const int weekday = WeekdayOf(from, day);
    if (weekday < 0) return {};
    if (weekday < 5) return {Mapped::Kept, day};
    if (weekday == 5) return to.saturday ? Mapped{Mapped::Kept, 7} : Mapped{Mapped::Dropped, 0};
    return to.sunday ? Mapped{Mapped::Kept, to.saturday ? 8 : 7} : Mapped{Mapped::Dropped, 0};
}

// Reads the period times in SJID order, and when a period number appears more than once the first
// row wins. A failing query yields an empty hash, the same as a project without times.
QHash<int, QString> StoredPeriodTimes(const QSqlDatabase& db, int kbid) {
    QHash<int, QString> times;
    QSqlQuery q(db);
    if (!store::Exec(q, u"SELECT JS, SJ FROM SJSet WHERE KBID = ? ORDER BY SJID"_s, {kbid}).isEmpty())
        return times;
    while (q.next())
        if (!times.contains(q.value(0).toInt())) times.insert(q.value(0).toInt(), q.value(1).toString());
    return times;
}

QString ApplyFormatChange(const QSqlDatabase& db, int kbid, const ProjectFormat& format,
                          const QStringList& periodTimes, FormatChangeSummary* summary) {
    // The old format is the one stored with the project, so the mapping matches the rows read
    // below.
    const auto project = store::FindProject(db, kbid);
    if (!project) return u"课表不存在。"_s;
    const ProjectFormat from = project->format;
    FormatChangeSummary done;

    // Reads every row of one query into `rows`. Columns 0 to 2 are the key, ZS and JS; for
    // lessons, columns 3 to 8 follow in the order of StoredRow's lesson fields.
    auto readRows = [&](const QString& sql, bool lessons, std::vector<StoredRow>& rows) -> QString {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (QString err = store::Exec(q, sql, {kbid}); !err.isEmpty()) return err;
        while (q.next()) {
            StoredRow r{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
            if (lessons) {
                r.classId = q.value(3).toInt();
                r.subjectId = q.value(4).toInt();
                r.teacherId = q.value(5).toInt();
                r.manual = q.value(6).toInt();
                r.blockLength = q.value(7).toInt();
                r.blockPos = q.value(8).toInt();
            }
            rows.push_back(r);
        }
        return {};
    };
    std::vector<StoredRow> lessons, marks;
    if (QString err = readRows(
            u"SELECT ClassKBID, ZS, JS, ClassID, SubjectID, TeacherID, ManualKE, LTJS, ZXKS FROM ClassKB "
            "WHERE KBID = ? ORDER BY ClassKBID"_s,
            true, lessons);
        !err.isEmpty())
        return err;
    if (QString err =
            readRows(u"SELECT KBSXID, ZS, JS FROM KBSX WHERE KBID = ? ORDER BY KBSXID"_s, false, marks);
        !err.isEmpty())
        return err;

    // Blocks are judged before anything is written, on the rows exactly as they were read.
    const std::set<int> singles = BrokenBlockLessons(lessons, from, format);

    // Everything from here on runs inside this transaction, and every early return below leaves
    // Commit uncalled.
    store::Transaction tx(db);
    if (!tx.Started()) return tx.Error();

    // Each row is judged once, from its position in the old format.
    auto relocate = [&](const QString& table, const QString& key, const StoredRow& r, int& moved,
                        int& dropped, const std::function<QString()>& onDrop) -> QString {
        const Mapped day = MapDay(from, format, r.day);
        const Mapped period = MapPeriod(from, format, r.period);
        // Rows outside the old format are neither moved, dropped nor counted.
        if (day.kind == Mapped::Outside || period.kind == Mapped::Outside) return {};
        // For a dropped row the hook runs first, so a lesson's plan counters are lowered before
        // its row is deleted. A failing hook returns before the delete and before the count is
        // raised.
        if (day.kind == Mapped::Dropped || period.kind == Mapped::Dropped) {
            if (QString err = onDrop(); !err.isEmpty()) return err;
            ++dropped;
            return store::Exec(db, u"DELETE FROM %1 WHERE %2 = ?"_s.arg(table, key), {r.key});
        }
        // Only lessons can be in the broken-block set, so marks never take the single-lesson
        // update.
        const bool single = table == "ClassKB"_L1 && singles.count(r.key) > 0;
        // A row that stays put is not written unless it must become single. Such a row is
        // rewritten but not counted as moved.
        if (day.value == r.day && period.value == r.period && !single) return {};
        if (day.value != r.day || period.value != r.period) ++moved;
        if (single)
            return store::Exec(
                db, u"UPDATE %1 SET ZS = ?, JS = ?, LTJS = 1, ZXKS = 1 WHERE %2 = ?"_s.arg(table, key),
                {day.value, period.value, r.key});
        return store::Exec(db, u"UPDATE %1 SET ZS = ?, JS = ? WHERE %2 = ?"_s.arg(table, key),
                           {day.value, period.value, r.key});
    };

    for (const StoredRow& r : lessons) {
        auto lowerCounts = [&]() -> QString {
            // Nothing is lowered for a period whose old segment maps to no counter.
            const char* executed = ExecutedField(from, r.period);
            if (!executed) return {};
            const QString field = QLatin1StringView(executed);
            // The manual counter is named like the executed counter with an M prefix. The SQL
            // lowers it only when the lesson's ManualKE is 1, and both counters stop at 0.
            const QString manualField = u"M"_s + field;
            // The first plan row of the lesson's class, subject and teacher, as the plan's lookup finds it.
            return store::Exec(
                db,
                u"UPDATE ClassPlan SET %1 = CASE WHEN %1 > 0 THEN %1 - 1 ELSE 0 END, "
                "%2 = CASE WHEN ? = 1 AND %2 > 0 THEN %2 - 1 ELSE %2 END "
                "WHERE ClassPlanID = (SELECT MIN(ClassPlanID) FROM ClassPlan WHERE KBID = ? AND ClassID = ? "
                "AND SubjectID = ? AND TeacherID = ?)"_s.arg(field, manualField),
                {r.manual, kbid, r.classId, r.subjectId, r.teacherId});
        };
        if (QString err = relocate(u"ClassKB"_s, u"ClassKBID"_s, r, done.movedLessons, done.droppedLessons,
                                   lowerCounts);
            !err.isEmpty())
            return err;
    }
    // Marks have no counters, so their drop hook does nothing.
    for (const StoredRow& r : marks) {
        if (QString err = relocate(u"KBSX"_s, u"KBSXID"_s, r, done.movedMarks, done.droppedMarks,
                                   [] { return QString(); });
            !err.isEmpty())
            return err;
    }

    // The new format and cell size are stored only after all rows have moved; a failure here also
    // returns before Commit.
    if (QString err =
            store::Exec(db,
                        u"UPDATE KBSet SET ZAOSHANG = ?, SHANGWU = ?, XIAWU = ?, WANSHANG = ?, XING6 = ?, "
                        "XING7 = ?, ColW = ?, RowH = ? WHERE KBID = ?"_s,
                        {format.early, format.morning, format.afternoon, format.evening,
                         format.saturday ? 1 : 0, format.sunday ? 1 : 0, format.colW, format.rowH, kbid});
        !err.isEmpty())
        return err;

    // Period times: exactly the rows 1..P'.
    if (QString err = store::Exec(db, u"DELETE FROM SJSet WHERE KBID = ?"_s, {kbid}); !err.isEmpty())
        return err;
    // Rows 1 up to the new PeriodCount() are written. A shorter list fills the remaining periods
    // with empty times, and extra entries are ignored.
    for (int r = 1; r <= format.PeriodCount(); ++r) {
        // An emptied time is stored as an empty text (the column holds no NULL).
        QString text = r <= periodTimes.size() ? periodTimes[r - 1].trimmed() : QString();
        if (text.isNull()) text = u""_s;
        if (QString err =
                store::Exec(db, u"INSERT INTO SJSet (KBID, JS, SJ) VALUES (?, ?, ?)"_s, {kbid, r, text});
            !err.isEmpty())
            return err;
    }
    if (QString err = tx.Commit(); !err.isEmpty()) return err;
    // The summary is filled only after a successful commit.
    if (summary) *summary = done;
    return {};
}

}  // namespace kelvora::projects
