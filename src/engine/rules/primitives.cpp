/*
 * Segment ranges, grid writes and rule lookups: every lookup scans its table in order and returns
 * the first matching row. PutLesson and TakeOutLesson change only grid cells and the class's
 * changed mark. Plan counters move only through AddToCounts, so a caller that places or removes a
 * lesson pairs the grid call with a counter call.
 */
#include "engine/rules/primitives.h"

namespace kelvora {

// Periods split 1..P into early 1..early, main early+1..early+morning+afternoon, and evening up to
// PeriodCount. Example: early 1, morning 4, afternoon 3, 10 periods gives 1..1, 2..8 and 9..10.
// With no early periods the early range is 1..0, an empty loop, yet IsSet still holds because
// firstDay is 2.
PeriodRange SegmentRange(const ProjectFormat& f, int segment) {
    const int z = f.early;
    const int main = f.early + f.morning + f.afternoon;
    PeriodRange range{2, f.LastDay(), 0, 0};
    switch (segment) {
        case kSegEarly:
            range.firstPeriod = 1;
            range.lastPeriod = z;
            break;
        case kSegMain:
            range.firstPeriod = z + 1;
            range.lastPeriod = main;
            break;
        case kSegEvening:
            range.firstPeriod = main + 1;
            range.lastPeriod = f.PeriodCount();
            break;
        default:
            return {};
    }
    return range;
}

SegmentInfo SegmentOfPeriod(const ProjectFormat& format, int period) {
    SegmentInfo info;
    info.segment = format.SegmentOf(period);
    // A period outside every segment keeps segment -1 and an unset range.
    if (info.segment < 0) return info;
    info.early = info.segment == kSegEarly;
    info.main = info.segment == kSegMain;
    info.evening = info.segment == kSegEvening;
    info.range = SegmentRange(format, info.segment);
    return info;
}

void PutLesson(WorkingSet& ws, int day, int period, int klass, int subject, int teacher, int venue,
               int weekValidity, int manual, int length, int position, PutMode mode) {
    LessonEntry e{subject, teacher, venue, weekValidity, manual, length, position};
    // Single writes one cell whose blockPos is `position`. Block writes `length` cells and
    // overwrites blockPos with 1..length. Example: period 3, length 2 fills periods 3 and 4 with
    // blockPos 1 and 2.
    if (mode == PutMode::Single) {
        ws.grid.Append(day, period, klass, e);
    } else {
        for (int i = 0; i < length; ++i) {
            e.blockPos = i + 1;
            ws.grid.Append(day, period + i, klass, e);
        }
    }
    ws.Class(klass).changed = true;
}

int TakeOutLesson(WorkingSet& ws, int day, int period, int klass, int subject, int teacher) {
    const int removed = ws.grid.RemoveLessons(day, period, klass, subject, teacher);
    // The changed mark is set only when at least one entry was actually removed.
    if (removed > 0) ws.Class(klass).changed = true;
    return removed;
}

ConsecutiveLookup FindConsecutiveRule(const WorkingSet& ws, int klass, int subject) {
    ConsecutiveLookup out;
    for (const ConsecutiveRule& r : ws.consecutive) {
        // Rows with a non-positive length or count are skipped. A not-found result keeps length 1,
        // so callers such as BuildWorkLists can divide by it.
        if (r.klass != klass || r.subject != subject || r.length <= 0 || r.count <= 0) continue;
        const ProjectFormat& f = ws.format;
        out.found = true;
        out.length = r.length;
        out.timesPerWeek = r.count;
        if (r.where == "上午") {
            out.firstPeriod = f.early + 1;
            out.lastPeriod = f.early + f.morning;
        } else if (r.where == "下午") {
            out.firstPeriod = f.early + f.morning + 1;
            out.lastPeriod = f.early + f.morning + f.afternoon;
        } else {  // "自动": morning and afternoon
            out.firstPeriod = f.early + 1;
            out.lastPeriod = f.PeriodCount() - f.evening;
        }
        return out;
    }
    return out;
}

VenueLookup FindVenueRule(const WorkingSet& ws, int klass, int subject) {
    for (const VenueRule& r : ws.venueRules) {
        if (r.klass != klass || r.subject != subject) continue;
        VenueLookup out;
        out.found = true;
        out.venue = r.venue;
        out.use = r.use;
        // An out-of-range venue row leaves the capacity at 0.
        if (r.venue >= 1 && r.venue <= static_cast<int>(ws.venues.size()))
            out.capacity = ws.Venue(r.venue).capacity;
        return out;
    }
    return {};
}

CombinedLookup FindCombinedGroup(const WorkingSet& ws, int klass, int subject, int teacher) {
    for (const CombinedRow& r : ws.combined)
        if (r.klass == klass && r.subject == subject && r.teacher == teacher) return {true, r.group};
    return {};
}

void RenumberVenueUse(WorkingSet& ws, int klass, int subject, int mode, const PeriodRange& range, int venue) {
    // Each cell that holds the subject counts as one lesson, in day-then-period order. Example: in
    // odd mode, lessons 1, 2 and 3 get the venue, 0 and the venue. Only entries whose venue
    // differs are rewritten.
    if (mode != kVenueOddLessons && mode != kVenueEvenLessons) return;
    int number = 0;
    for (int d = range.firstDay; d <= range.lastDay; ++d) {
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p) {
            const KBCell& cell = ws.grid.Cell(d, p, klass);
            bool holds = false;
            for (const LessonEntry& e : cell)
                if (e.subject == subject) holds = true;
            if (!holds) continue;
            ++number;
            const bool odd = number % 2 == 1;
            const int want = (mode == kVenueOddLessons) == odd ? venue : 0;
            for (std::size_t i = 0; i < cell.size(); ++i)
                if (cell[i].subject == subject && cell[i].venue != want)
                    ws.grid.SetEntryVenue(d, p, klass, static_cast<int>(i), want);
        }
    }
    // The class's cells of the subject were written back: the class counts as changed.
    if (number > 0) ws.Class(klass).changed = true;
}

int FindPlanRow(const WorkingSet& ws, int klass, int subject, int teacher) {
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        const PlanRow& r = ws.plan[i];
        // Plan rows are returned 1-based, so 0 can mean none.
        if (r.klass == klass && r.subject == subject && r.teacher == teacher) return static_cast<int>(i) + 1;
    }
    return 0;
}

int PlanRowOfLesson(const WorkingSet& ws, int klass, const LessonEntry& lesson) {
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        const PlanRow& r = ws.plan[i];
        if (r.klass == klass && r.subject == lesson.subject && r.teacher == lesson.teacher &&
            r.weekValidity == lesson.weekValidity)
            return static_cast<int>(i) + 1;
    }
    // When no row matches the week validity, this falls back to the first row with the same class,
    // subject and teacher.
    return FindPlanRow(ws, klass, lesson.subject, lesson.teacher);
}

bool TaughtTogether(const WorkingSet& ws, int klassA, int klassB, int subject, int teacher) {
    if (ws.combined.empty()) return false;
    // Only a first class found in some group can match. The second class's group is compared as
    // FindCombinedGroup returns it.
    const CombinedLookup a = FindCombinedGroup(ws, klassA, subject, teacher);
    return a.found && a.group == FindCombinedGroup(ws, klassB, subject, teacher).group;
}

void AddToCounts(WorkingSet& ws, int planRow, int segment, int amount, bool manual) {
    // Out-of-range rows or segments are ignored, which makes row 0 from FindPlanRow harmless here.
    if (planRow < 1 || planRow > static_cast<int>(ws.plan.size()) || segment < 0 || segment > 2) return;
    PlanRow& r = ws.plan[static_cast<std::size_t>(planRow - 1)];
    r.executed[static_cast<std::size_t>(segment)] += amount;
    if (manual) r.manual[static_cast<std::size_t>(segment)] += amount;
}

}  // namespace kelvora
