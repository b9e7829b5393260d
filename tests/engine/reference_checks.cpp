/*
 * Gives straightforward rule checks for placing a lesson into one class's grid. CheckRestrictions
 * reads the class, subject, teacher and venue matrices, CheckOccupancy reads what already sits in
 * the same periods, and CheckVenueAdjustment checks venue capacity across the numbered lessons of
 * a range. JudgePlacement runs all three for a 1-based plan row at one cell, each later failing
 * check replacing the verdict before it. CheckSwap exchanges two cells of one class in the grid,
 * judges each moved cell with the same checks as a numeric code, and puts both cells back before
 * returning. Weeks are checked as 1 and 2 apart, and a week value of 0 takes part in both.
 */
#include "engine/reference_checks.h"

#include <string>

namespace kelvora::reference {

namespace {

// Two week values may share a cell only when both are nonzero and differ. (1, 2) is compatible;
// (1, 1) and (0, 2) are not.
bool Compatible(int a, int b) { return a != 0 && b != 0 && a != b; }

// A missing matrix restricts nothing; otherwise a cell value of 0 counts as restricted.
bool Cross(const std::optional<RestrictionMatrix>& m, int d, int p) { return m && m->At(d, p) == 0; }

// True for an entry of the same class that is another plan teacher's lesson of the same subject.
// Such entries are left out of venue counts.
bool Partner(const WorkingSet& ws, int klass, int subject, int teacher, int entryClass,
             const LessonEntry& e) {
    if (entryClass != klass) return false;
    for (const PlanRow& r : ws.plan)
        if (r.klass == klass && r.subject == subject && r.teacher != teacher && e.subject == r.subject &&
            e.teacher == r.teacher)
            return true;
    return false;
}

}  // namespace

PlacementVerdict CheckRestrictions(const WorkingSet& ws, int day, int firstPeriod, int length, int venue,
                                   int teacher, int subject, int klass) {
    // Periods are checked in order, and within each period class, subject, teacher and venue in
    // that order; the first hit is returned. Teacher 0 and venue 0 skip their matrices.
    for (int p = firstPeriod; p <= firstPeriod + length - 1; ++p) {
        if (Cross(ws.Class(klass).restriction, day, p)) return PlacementVerdict::ClassRestricted;
        if (Cross(ws.Subject(subject).restriction, day, p)) return PlacementVerdict::SubjectRestricted;
        if (teacher != 0 && Cross(ws.Teacher(teacher).restriction, day, p))
            return PlacementVerdict::TeacherRestricted;
        if (venue != 0 && Cross(ws.Venue(venue).restriction, day, p))
            return PlacementVerdict::VenueRestricted;
    }
    return PlacementVerdict::Ok;
}

PlacementVerdict CheckOccupancy(const WorkingSet& ws, int day, int firstPeriod, int length, int klass,
                                int subject, int teacher, int venue, int weekValidity, bool skipCapacity,
                                std::string_view group) {
    for (int p = firstPeriod; p <= firstPeriod + length - 1; ++p) {
        for (const LessonEntry& e : ws.grid.Cell(day, p, klass)) {
            // Entries with subject 0 are ignored. The same subject and teacher means the lesson is
            // already there; another subject blocks unless the two lessons split their weeks. The
            // same subject under another teacher passes here.
            if (e.subject == 0) continue;
            if (e.subject == subject && e.teacher == teacher) return PlacementVerdict::ClassBusy;
            if (e.subject != subject && !Compatible(e.weekValidity, weekValidity))
                return PlacementVerdict::ClassBusy;
        }
        if (teacher != 0) {
            // Every class is scanned for the teacher at this period, the lesson's own class
            // included.
            for (int c = 1; c <= ws.grid.Classes(); ++c) {
                for (const LessonEntry& e : ws.grid.Cell(day, p, c)) {
                    if (e.teacher == teacher && !Compatible(e.weekValidity, weekValidity)) {
                        // One combined-class lesson: the placed lesson's group holds the other
                        // lesson, or the other lesson's first group holds the placed one.
                        bool combined = false;
                        if (!group.empty())
                            for (const CombinedRow& h : ws.combined)
                                if (h.group == group && h.klass == c && c != klass &&
                                    h.subject == e.subject && h.teacher == teacher)
                                    combined = true;
                        std::string theirs;
                        for (const CombinedRow& h : ws.combined)
                            if (h.klass == c && h.subject == e.subject && h.teacher == e.teacher) {
                                theirs = h.group;
                                break;
                            }
                        if (!theirs.empty() && c != klass)
                            for (const CombinedRow& h : ws.combined)
                                if (h.group == theirs && h.klass == klass && h.subject == subject &&
                                    h.teacher == teacher)
                                    combined = true;
                        if (!combined) return PlacementVerdict::TeacherBusy;
                    }
                    // Exclusions are checked for every entry of every class at this period,
                    // whatever its weeks, in both directions of the pair.
                    for (const ExclusionRow& x : ws.exclusions)
                        if ((x.teacher == teacher && e.teacher == x.excludedTeacher) ||
                            (x.excludedTeacher == teacher && e.teacher == x.teacher))
                            return PlacementVerdict::TeacherExcluded;
                }
            }
        }
        // The capacity in odd weeks and in even weeks, each apart; the lesson needs room in its weeks.
        if (venue != 0 && !skipCapacity)
            for (int week = 1; week <= 2; ++week) {
                if (weekValidity != 0 && weekValidity != week) continue;
                // Classes are counted, not entries: a class holding the venue in this week counts
                // once, its partner lessons aside. With capacity 2 and classes 1 and 3 already in
                // the venue in week 1, count 2 >= 2 gives VenueFull.
                int count = 0;
                for (int c = 1; c <= ws.grid.Classes(); ++c) {
                    bool uses = false;
                    for (const LessonEntry& e : ws.grid.Cell(day, p, c))
                        if (e.venue == venue && (e.weekValidity == 0 || e.weekValidity == week) &&
                            !Partner(ws, klass, subject, teacher, c, e))
                            uses = true;
                    if (uses) ++count;
                }
                if (count >= ws.Venue(venue).capacity) return PlacementVerdict::VenueFull;
            }
    }
    return PlacementVerdict::Ok;
}

PlacementVerdict CheckVenueAdjustment(const WorkingSet& ws, int day, int period, int klass, int subject,
                                      int teacher, int venue, int weekValidity, int useMode,
                                      const PeriodRange& range) {
    // Modes other than 1 and 2 make no adjustment.
    if (useMode != 1 && useMode != 2) return PlacementVerdict::Ok;
    int number = 0;
    // Walks the range day by day and period by period, numbering each cell that holds the subject;
    // the target cell counts even when empty. Mode 1 checks odd numbers and mode 2 even ones. With
    // the subject at Mon 2 and Mon 4, target Mon 3 and mode 1, the numbers run 1, 2, 3, so Mon 2
    // and Mon 4 are checked.
    for (int d = range.firstDay; d <= range.lastDay; ++d) {
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p) {
            const bool target = d == day && p == period;
            bool holds = target, hadVenue = false;
            for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                if (e.subject == subject) {
                    holds = true;
                    if (e.venue == venue) hadVenue = true;
                }
            if (!holds) continue;
            ++number;
            if ((useMode == 1 && number % 2 == 0) || (useMode == 2 && number % 2 == 1)) continue;
            if (hadVenue && !target) continue;  // keeps the venue it holds: nothing changes there
            for (int week = 1; week <= 2; ++week) {
                if (weekValidity != 0 && weekValidity != week) continue;
                // need starts at 1 for this lesson and adds one per class already in the venue
                // this week, the lesson itself and its partners aside. A need above capacity is a
                // conflict.
                int need = 1;
                for (int c = 1; c <= ws.grid.Classes(); ++c) {
                    for (const LessonEntry& e : ws.grid.Cell(d, p, c)) {
                        const bool inWeek = e.weekValidity == 0 || e.weekValidity == week;
                        const bool self = c == klass && e.subject == subject && e.teacher == teacher;
                        if (e.venue == venue && inWeek && !self &&
                            !Partner(ws, klass, subject, teacher, c, e)) {
                            ++need;
                            break;  // each class at most once
                        }
                    }
                }
                if (need > ws.Venue(venue).capacity) return PlacementVerdict::VenueAdjustConflict;
            }
        }
    }
    return PlacementVerdict::Ok;
}

PlacementVerdict JudgePlacement(const WorkingSet& ws, int planRow, int day, int period) {
    // planRow is 1-based. Only the first matching venue rule and the first matching combined row
    // are used.
    const PlanRow& r = ws.plan[static_cast<std::size_t>(planRow - 1)];
    int venue = 0, mode = 0;
    for (const VenueRule& v : ws.venueRules)
        if (v.klass == r.klass && v.subject == r.subject) {
            venue = v.venue;
            mode = v.use;
            break;
        }
    std::string group;
    for (const CombinedRow& h : ws.combined)
        if (h.klass == r.klass && h.subject == r.subject && h.teacher == r.teacher) {
            group = h.group;
            break;
        }
    const SegmentInfo seg = SegmentOfPeriod(ws, period);
    // The segment number indexes the plan's per-segment counts, so the period must lie in a
    // segment.
    const auto s = static_cast<std::size_t>(seg.segment);
    // Verdicts are overwritten in order, so the last failing check wins: venue adjustment over
    // occupancy, occupancy over restrictions, and restrictions over PlanDone.
    PlacementVerdict v = r.executed[s] >= r.planned[s] ? PlacementVerdict::PlanDone : PlacementVerdict::Ok;
    const PlacementVerdict rest =
        reference::CheckRestrictions(ws, day, period, 1, venue, r.teacher, r.subject, r.klass);
    if (rest != PlacementVerdict::Ok) v = rest;
    const PlacementVerdict occ =
        reference::CheckOccupancy(ws, day, period, 1, r.klass, r.subject, r.teacher, venue, r.weekValidity,
                                  mode == 1 || mode == 2, group);
    if (occ != PlacementVerdict::Ok) v = occ;
    if ((mode == 1 || mode == 2) &&
        reference::CheckVenueAdjustment(ws, day, period, r.klass, r.subject, r.teacher, venue, r.weekValidity,
                                        mode, seg.range) != PlacementVerdict::Ok)
        v = PlacementVerdict::VenueAdjustConflict;
    return v;
}

namespace {

// Returns 0 when every entry of moved fits at (day, period). Otherwise it returns base plus a code
// for the first failure: 1-4 for restrictions, 5-8 for occupancy and 9 for venue adjustment.
int Judge(const WorkingSet& ws, const KBCell& moved, int klass, int day, int period, const PeriodRange& range,
          int base) {
    for (const LessonEntry& e : moved) {
        // Judging stops at the first entry with subject 0; entries after it are not examined.
        if (e.subject == 0) break;
        int venue = 0, mode = 0;
        for (const VenueRule& v : ws.venueRules)
            if (v.klass == klass && v.subject == e.subject) {
                venue = v.venue;
                mode = v.use;
                break;
            }
        std::string group;
        for (const CombinedRow& h : ws.combined)
            if (h.klass == klass && h.subject == e.subject && h.teacher == e.teacher) {
                group = h.group;
                break;
            }
        switch (reference::CheckRestrictions(ws, day, period, 1, venue, e.teacher, e.subject, klass)) {
            case PlacementVerdict::ClassRestricted:
                return base + 1;
            case PlacementVerdict::SubjectRestricted:
                return base + 2;
            case PlacementVerdict::TeacherRestricted:
                return base + 3;
            case PlacementVerdict::VenueRestricted:
                return base + 4;
            default:
                break;
        }
        switch (reference::CheckOccupancy(ws, day, period, 1, klass, e.subject, e.teacher, venue,
                                          e.weekValidity, mode == 1 || mode == 2, group)) {
            case PlacementVerdict::ClassBusy:
                return base + 5;
            case PlacementVerdict::TeacherBusy:
                return base + 6;
            case PlacementVerdict::TeacherExcluded:
                return base + 7;
            case PlacementVerdict::VenueFull:
                return base + 8;
            default:
                break;
        }
        if ((mode == 1 || mode == 2) &&
            reference::CheckVenueAdjustment(ws, day, period, klass, e.subject, e.teacher, venue,
                                            e.weekValidity, mode, range) != PlacementVerdict::Ok)
            return base + 9;
    }
    return 0;
}

}  // namespace

SwapVerdict CheckSwap(WorkingSet& ws, int klass, int dayA, int periodA, int dayB, int periodB,
                      const PeriodRange& range) {
    // Both cells are copied before the grid changes.
    const KBCell a = ws.grid.Cell(dayA, periodA, klass);
    const KBCell b = ws.grid.Cell(dayB, periodB, klass);
    // B's contents go to A and B is emptied, so A's lessons are judged at B without meeting
    // themselves there.
    ws.grid.SetCell(dayA, periodA, klass, b);
    ws.grid.SetCell(dayB, periodB, klass, {});
    // Base 0 gives codes 1-9 for A's lessons at B. Only if they fit is the reverse move judged,
    // with base 9 and codes 10-18; a teacher clash for B's lesson at A gives 9 + 6 = 15.
    int code = Judge(ws, a, klass, dayB, periodB, range, 0);
    if (code == 0) {
        ws.grid.SetCell(dayB, periodB, klass, a);
        ws.grid.SetCell(dayA, periodA, klass, {});
        code = Judge(ws, b, klass, dayA, periodA, range, 9);
    }
    // Both cells are put back, so the grid ends as it began whatever the code.
    ws.grid.SetCell(dayA, periodA, klass, a);
    ws.grid.SetCell(dayB, periodB, klass, b);
    SwapVerdict out;
    out.code = code;
    return out;
}

}  // namespace kelvora::reference
