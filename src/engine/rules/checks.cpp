#include "engine/rules/checks.h"

#include <algorithm>
#include <climits>

namespace kelvora {

namespace {

bool Forbidden(const std::optional<RestrictionMatrix>& m, int day, int period) {
    return m && m->At(day, period) == kForbidden;
}

template <typename Rows>
bool ValidRow(const Rows& rows, int row) {
    return row >= 1 && row <= static_cast<int>(rows.size());
}

// An entry of the own class whose subject and teacher are those of another plan row of the class
// with the lesson's subject (a second teacher of the subject): it does not count against the venue.
bool IsPartnerEntry(const WorkingSet& ws, const TimeRef& r, int klass, int subject, int teacher) {
    if (r.klass != klass || r.lesson.subject != subject || r.lesson.teacher == teacher) return false;
    for (const PlanRow& p : ws.plan)
        if (p.klass == klass && p.subject == subject && p.teacher == r.lesson.teacher) return true;
    return false;
}

bool InCombinedGroup(const WorkingSet& ws, std::string_view group, int klass, int subject, int teacher) {
    for (const CombinedRow& r : ws.combined)
        if (r.klass == klass && r.subject == subject && r.teacher == teacher && r.group == group) return true;
    return false;
}

// An entry of the class's own cell that the lesson cannot share the time with.
bool ClassEntryClashes(const LessonEntry& e, int subject, int teacher, int weekValidity) {
    if (e.subject == 0) return false;
    if (e.subject == subject && e.teacher == teacher) return true;
    return e.subject != subject && !WeekCompatible(e.weekValidity, weekValidity);
}

// Whether the teacher's lesson placed in the class and the one he has in class r.klass then are one
// combined-class lesson: the placed lesson's group holds the other one, or the other lesson's
// (first) group holds the placed one. Either may have been placed first, so both are asked.
bool OneCombinedLesson(const WorkingSet& ws, const TimeRef& r, int klass, int subject, int teacher,
                       std::string_view group) {
    if (r.klass == klass) return false;
    if (!group.empty() && InCombinedGroup(ws, group, r.klass, r.lesson.subject, teacher)) return true;
    const CombinedLookup theirs = FindCombinedGroup(ws, r.klass, r.lesson.subject, r.lesson.teacher);
    return theirs.found && !theirs.group.empty() &&
           InCombinedGroup(ws, theirs.group, klass, subject, teacher);
}

// An entry of the lesson's teacher at the same time in another or the same class that makes the
// teacher busy (not one odd-week and one even-week lesson, not one combined-class lesson).
bool TeacherEntryBusy(const WorkingSet& ws, const TimeRef& r, int klass, int subject, int teacher,
                      int weekValidity, std::string_view group) {
    return !WeekCompatible(r.lesson.weekValidity, weekValidity) &&
           !OneCombinedLesson(ws, r, klass, subject, teacher, group);
}

// The teacher who must not teach at the same time as `teacher` by exclusion row `x`, else 0.
int ExcludedPartner(const ExclusionRow& x, int teacher) {
    const int other = x.teacher == teacher ? x.excludedTeacher : x.excludedTeacher == teacher ? x.teacher : 0;
    return other == teacher ? 0 : other;
}

bool SelfExcluded(const WorkingSet& ws, int teacher) {
    if (teacher == 0) return false;
    for (const ExclusionRow& x : ws.exclusions)
        if (x.teacher == teacher && x.excludedTeacher == teacher) return true;
    return false;
}

// The venue's capacity is a number of classes at one time in one week: an odd-week and an
// even-week user never meet, an every-week lesson meets both. `week` is kOddWeeks or kEvenWeeks.
// The weeks a lesson is taught in: both for an every-week lesson.
int FirstWeekOf(int weekValidity) { return weekValidity == kEvenWeeks ? kEvenWeeks : kOddWeeks; }
int LastWeekOf(int weekValidity) { return weekValidity == kOddWeeks ? kOddWeeks : kEvenWeeks; }

// The entries that count against the venue's capacity at (day, period) in `week`: uses of that
// week, not the own class's partner entries and, when `skipOwnLesson`, not the own class's
// entries of the lesson's subject and teacher.
bool CountsAgainstVenue(const WorkingSet& ws, const TimeRef& r, int klass, int subject, int teacher, int week,
                        bool skipOwnLesson);

// The distinct classes in `classes[0..n)`; n is small (entries of one venue at one time).
int DistinctCount(const int* classes, int n) {
    int distinct = 0;
    for (int i = 0; i < n; ++i) {
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j) seen = classes[j] == classes[i];
        if (!seen) ++distinct;
    }
    return distinct;
}

// Counts the classes using `venue` at (day, period) in `week`, leaving out the own class's partner
// entries and, when `skipOwnLesson`, the own class's entries of the lesson's subject and teacher.
int VenueUsersInWeek(const WorkingSet& ws, int day, int period, int klass, int subject, int teacher,
                     int venue, int week, bool skipOwnLesson) {
    // Scratch kept between calls: this runs for every position a search judges.
    thread_local std::vector<int> classes;
    classes.clear();
    for (const TimeRef& r : ws.grid.VenueAt(day, period, venue))
        if (CountsAgainstVenue(ws, r, klass, subject, teacher, week, skipOwnLesson))
            classes.push_back(r.klass);
    return DistinctCount(classes.data(), static_cast<int>(classes.size()));
}

// The most classes beside the lesson that use the venue at (day, period) in one of its weeks.
int VenueUsers(const WorkingSet& ws, int day, int period, int klass, int subject, int teacher, int venue,
               int weekValidity, bool skipOwnLesson) {
    int most = 0;
    for (int week = FirstWeekOf(weekValidity); week <= LastWeekOf(weekValidity); ++week)
        most = std::max(
            most, VenueUsersInWeek(ws, day, period, klass, subject, teacher, venue, week, skipOwnLesson));
    return most;
}

bool CountsAgainstVenue(const WorkingSet& ws, const TimeRef& r, int klass, int subject, int teacher, int week,
                        bool skipOwnLesson) {
    if (r.lesson.weekValidity != kEveryWeek && r.lesson.weekValidity != week) return false;
    if (skipOwnLesson && r.klass == klass && r.lesson.subject == subject && r.lesson.teacher == teacher)
        return false;
    return !IsPartnerEntry(ws, r, klass, subject, teacher);
}

int VenueCapacity(const WorkingSet& ws, int venue) {
    return ValidRow(ws.venues, venue) ? ws.Venue(venue).capacity : 0;
}

// Walks the class's lessons of the subject in the range as RenumberVenueUse numbers them, with the
// new lesson at periods period..period+length-1 of the day, and calls visit(day, period, excess)
// at every lesson that gets the venue (the new one, or one that does not hold it yet) where the
// venue would hold `excess` classes more than its capacity. Stops when visit returns false.
template <typename Visit>
void ForEachOverfilledVenueCell(const WorkingSet& ws, int day, int period, int klass, int subject, int teacher,
                                int venue, int weekValidity, int useMode, const PeriodRange& range, int length,
                                Visit visit) {
    const int capacity = VenueCapacity(ws, venue);
    int number = 0;
    for (int d = range.firstDay; d <= range.lastDay; ++d) {
        for (int p = range.firstPeriod; p <= range.lastPeriod; ++p) {
            const bool placed = d == day && p >= period && p < period + length;
            bool lesson = placed, holdsVenue = false;
            for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                if (e.subject == subject) {
                    lesson = true;
                    holdsVenue = holdsVenue || e.venue == venue;
                }
            if (!lesson) continue;
            ++number;
            const bool needsVenue = (number % 2 == 1) == (useMode == kVenueOddLessons);
            // A lesson that holds the venue already and keeps it changes nothing there: an
            // overfull venue at it is not the placement's doing.
            if (!needsVenue || (holdsVenue && !placed)) continue;
            const int need = 1 + VenueUsers(ws, d, p, klass, subject, teacher, venue, weekValidity, true);
            if (need > capacity && !visit(d, p, need - capacity)) return;
        }
    }
}

// Adds to `out` as many of the entries at (day, period) that count against the venue as must go
// for the lesson to find room in each of its weeks, the venue holding `room` classes beside it;
// automatic lessons first (they are the ones a search can move). An every-week user named for one
// week makes room in the other too.
void AddVenueBlockers(const WorkingSet& ws, int day, int period, int klass, int subject, int teacher,
                      int venue, int weekValidity, bool skipOwnLesson, int room, Rule rule,
                      std::vector<BlockingLesson>& out) {
    const std::size_t firstNamed = out.size();
    for (int week = FirstWeekOf(weekValidity); week <= LastWeekOf(weekValidity); ++week) {
        int count =
            VenueUsersInWeek(ws, day, period, klass, subject, teacher, venue, week, skipOwnLesson) - room;
        auto named = [&](const TimeRef& r) {
            for (std::size_t i = firstNamed; i < out.size(); ++i)
                if (out[i].klass == r.klass && out[i].lesson == r.lesson) return true;
            return false;
        };
        for (const TimeRef& r : ws.grid.VenueAt(day, period, venue))
            if (CountsAgainstVenue(ws, r, klass, subject, teacher, week, skipOwnLesson) && named(r)) --count;
        for (int pass = 0; pass < 2 && count > 0; ++pass)
            for (const TimeRef& r : ws.grid.VenueAt(day, period, venue)) {
                if (count <= 0) break;
                if ((r.lesson.manual == 0) != (pass == 0)) continue;
                if (!CountsAgainstVenue(ws, r, klass, subject, teacher, week, skipOwnLesson) || named(r))
                    continue;
                out.emplace_back(r.klass, day, period, r.lesson, rule);
                --count;
            }
    }
}

// The one occupancy rule: visits every entry that keeps the position closed, period by period —
// the class's clashing entries, then the teacher's busy and excluded entries in (class, entry)
// order, then as many of the venue's users (automatic lessons first) as must go.
// visit(verdict, klass, period, lesson, rule) returns false to stop; lesson is null when the venue
// is full without a user to name (capacity 0). The visitor gets the entry's parts rather than a
// BlockingLesson built on the stack: copying such a fresh temporary into a list stalls on its
// partly written bytes, and this runs for every position a search judges. Returns false when the
// visitor stopped.
template <typename Visit>
bool VisitOccupancy(const WorkingSet& ws, int day, int firstPeriod, int length, int klass, int subject,
                    int teacher, int venue, int weekValidity, bool skipCapacity, std::string_view group,
                    Visit visit) {
    // The teacher's entries of one period, sorted by (class, entry) before they are visited; the
    // index entries they point to do not move while the grid is not changed.
    struct TeacherHit {
        const TimeRef* ref = nullptr;
        Rule rule = Rule::Ok;
        bool operator<(const TeacherHit& o) const {
            return std::pair(ref->klass, ref->entry) < std::pair(o.ref->klass, o.ref->entry);
        }
    };
    thread_local std::vector<TeacherHit> hits;
    const bool selfExcluded = SelfExcluded(ws, teacher);
    const int capacity = venue != 0 ? VenueCapacity(ws, venue) : 0;
    for (int p = firstPeriod; p < firstPeriod + length; ++p) {
        for (const LessonEntry& e : ws.grid.Cell(day, p, klass))
            if (ClassEntryClashes(e, subject, teacher, weekValidity)) {
                if (!visit(PlacementVerdict::ClassBusy, klass, p, &e, Rule::ClassBusy)) return false;
            }
        if (teacher != 0) {
            hits.clear();
            for (const TimeRef& r : ws.grid.TeacherAt(day, p, teacher)) {
                if (r.klass == klass && ClassEntryClashes(r.lesson, subject, teacher, weekValidity))
                    continue;  // already named as the class's own clash
                if (TeacherEntryBusy(ws, r, klass, subject, teacher, weekValidity, group))
                    hits.push_back({&r, Rule::TeacherBusy});
                else if (selfExcluded)
                    hits.push_back({&r, Rule::TeacherExcluded});
            }
            for (const ExclusionRow& x : ws.exclusions) {
                const int other = ExcludedPartner(x, teacher);
                if (other <= 0) continue;
                for (const TimeRef& r : ws.grid.TeacherAt(day, p, other))
                    hits.push_back({&r, Rule::TeacherExcluded});
            }
            if (hits.size() > 1) std::stable_sort(hits.begin(), hits.end());
            for (const TeacherHit& h : hits)
                if (!visit(h.rule == Rule::TeacherBusy ? PlacementVerdict::TeacherBusy
                                                       : PlacementVerdict::TeacherExcluded,
                           h.ref->klass, p, &h.ref->lesson, h.rule))
                    return false;
        }
        if (venue != 0 && !skipCapacity) {
            const int users = VenueUsers(ws, day, p, klass, subject, teacher, venue, weekValidity, false);
            if (users >= capacity) {
                thread_local std::vector<BlockingLesson> named;
                named.clear();
                AddVenueBlockers(ws, day, p, klass, subject, teacher, venue, weekValidity, false,
                                 capacity - 1, Rule::VenueFull, named);
                if (named.empty() && !visit(PlacementVerdict::VenueFull, klass, p, nullptr, Rule::VenueFull))
                    return false;
                for (const BlockingLesson& b : named)
                    if (!visit(PlacementVerdict::VenueFull, b.klass, p, &b.lesson, Rule::VenueFull)) return false;
            }
        }
    }
    return true;
}

}  // namespace

std::string VerdictMessage(PlacementVerdict verdict) {
    switch (verdict) {
        case PlacementVerdict::Ok:
            return {};
        case PlacementVerdict::PlanDone:
            return "该课程此时段教学计划已经执行完成！";
        case PlacementVerdict::ClassRestricted:
            return "该位置班级受限，不能排课！";
        case PlacementVerdict::SubjectRestricted:
            return "该位置课程受限，不能排课！";
        case PlacementVerdict::TeacherRestricted:
            return "该位置教师受限，不能排课！";
        case PlacementVerdict::VenueRestricted:
            return "该位置场地受限，不能排课！";
        case PlacementVerdict::ClassBusy:
            return "该位置班级有课，不能排课！";
        case PlacementVerdict::TeacherBusy:
            return "该位置教师有课，不能排课！";
        case PlacementVerdict::TeacherExcluded:
            return "该位置教师互斥，不能排课！";
        case PlacementVerdict::VenueFull:
            return "该位置场地容量冲突，不能排课！";
        case PlacementVerdict::VenueAdjustConflict:
            return "该位置场地调整冲突，不能排课！";
    }
    return {};
}

PlacementVerdict CheckPlanDone(const WorkingSet& ws, int planRow, int segment) {
    if (!ValidRow(ws.plan, planRow) || segment < 0 || segment > 2) return PlacementVerdict::Ok;
    const PlanRow& r = ws.plan[static_cast<std::size_t>(planRow - 1)];
    const auto s = static_cast<std::size_t>(segment);
    return r.executed[s] >= r.planned[s] ? PlacementVerdict::PlanDone : PlacementVerdict::Ok;
}

PlacementVerdict CheckRestrictions(const WorkingSet& ws, int day, int firstPeriod, int length, int venue,
                                   int teacher, int subject, int klass) {
    for (int p = firstPeriod; p < firstPeriod + length; ++p) {
        if (ValidRow(ws.classes, klass) && Forbidden(ws.Class(klass).restriction, day, p))
            return PlacementVerdict::ClassRestricted;
        if (ValidRow(ws.subjects, subject) && Forbidden(ws.Subject(subject).restriction, day, p))
            return PlacementVerdict::SubjectRestricted;
        if (teacher != 0 && ValidRow(ws.teachers, teacher) &&
            Forbidden(ws.Teacher(teacher).restriction, day, p))
            return PlacementVerdict::TeacherRestricted;
        if (venue != 0 && ValidRow(ws.venues, venue) && Forbidden(ws.Venue(venue).restriction, day, p))
            return PlacementVerdict::VenueRestricted;
    }
    return PlacementVerdict::Ok;
}

PlacementVerdict CheckOccupancy(const WorkingSet& ws, int day, int firstPeriod, int length, int klass,
                                int subject, int teacher, int venue, int weekValidity, bool skipCapacity,
                                std::string_view group) {
    PlacementVerdict verdict = PlacementVerdict::Ok;
    VisitOccupancy(ws, day, firstPeriod, length, klass, subject, teacher, venue, weekValidity, skipCapacity,
                   group, [&](PlacementVerdict v, int, int, const LessonEntry*, Rule) {
                       verdict = v;
                       return false;
                   });
    return verdict;
}

PlacementVerdict CheckVenueAdjustment(const WorkingSet& ws, int day, int period, int klass, int subject,
                                      int teacher, int venue, int weekValidity, int useMode,
                                      const PeriodRange& range, int length) {
    if (venue <= 0 || (useMode != kVenueOddLessons && useMode != kVenueEvenLessons))
        return PlacementVerdict::Ok;
    bool conflict = false;
    ForEachOverfilledVenueCell(ws, day, period, klass, subject, teacher, venue, weekValidity, useMode, range,
                               length, [&](int, int, int) {
                                   conflict = true;
                                   return false;
                               });
    return conflict ? PlacementVerdict::VenueAdjustConflict : PlacementVerdict::Ok;
}

PlacementVerdict OccupancyBlockers(const WorkingSet& ws, int day, int firstPeriod, int length, int klass,
                                   int subject, int teacher, int venue, int weekValidity, bool skipCapacity,
                                   std::string_view group, std::vector<BlockingLesson>& out) {
    PlacementVerdict first = PlacementVerdict::Ok;
    VisitOccupancy(ws, day, firstPeriod, length, klass, subject, teacher, venue, weekValidity, skipCapacity,
                   group, [&](PlacementVerdict v, int at, int period, const LessonEntry* lesson, Rule rule) {
                       if (first == PlacementVerdict::Ok) first = v;
                       if (lesson) out.emplace_back(at, day, period, *lesson, rule);
                       return true;
                   });
    return first;
}

PlacementVerdict VenueAdjustmentBlockers(const WorkingSet& ws, int day, int period, int klass, int subject,
                                         int teacher, int venue, int weekValidity, int useMode,
                                         const PeriodRange& range, int length, std::vector<BlockingLesson>& out) {
    if (venue <= 0 || (useMode != kVenueOddLessons && useMode != kVenueEvenLessons))
        return PlacementVerdict::Ok;
    bool conflict = false;
    ForEachOverfilledVenueCell(ws, day, period, klass, subject, teacher, venue, weekValidity, useMode, range,
                               length, [&](int d, int p, int) {
                                   conflict = true;
                                   AddVenueBlockers(ws, d, p, klass, subject, teacher, venue, weekValidity,
                                                    true, VenueCapacity(ws, venue) - 1,
                                                    Rule::VenueAdjustConflict, out);
                                   return true;
                               });
    return conflict ? PlacementVerdict::VenueAdjustConflict : PlacementVerdict::Ok;
}

PlacementVerdict JudgeLesson(const WorkingSet& ws, int day, int period, int klass, int subject, int teacher,
                             int weekValidity) {
    const VenueLookup rule = FindVenueRule(ws, klass, subject);
    const CombinedLookup group = FindCombinedGroup(ws, klass, subject, teacher);
    const SegmentInfo seg = SegmentOfPeriod(ws, period);
    PlacementVerdict verdict = PlacementVerdict::Ok;
    if (const auto v = CheckRestrictions(ws, day, period, 1, rule.venue, teacher, subject, klass);
        v != PlacementVerdict::Ok)
        verdict = v;
    if (const auto v = CheckOccupancy(ws, day, period, 1, klass, subject, teacher, rule.venue, weekValidity,
                                      rule.Alternating(), group.group);
        v != PlacementVerdict::Ok)
        verdict = v;
    if (rule.Alternating() && CheckVenueAdjustment(ws, day, period, klass, subject, teacher, rule.venue,
                                                   weekValidity, rule.use, seg.range) != PlacementVerdict::Ok)
        verdict = PlacementVerdict::VenueAdjustConflict;
    return verdict;
}

PlacementVerdict JudgePlacement(const WorkingSet& ws, int planRow, int day, int period) {
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    const PlacementVerdict done = CheckPlanDone(ws, planRow, SegmentOfPeriod(ws, period).segment);
    const PlacementVerdict rest =
        JudgeLesson(ws, day, period, row.klass, row.subject, row.teacher, row.weekValidity);
    return rest != PlacementVerdict::Ok ? rest : done;
}

int SwapCode(PlacementVerdict verdict, bool reverse) {
    int code = 0;
    switch (verdict) {
        case PlacementVerdict::Ok:
        case PlacementVerdict::PlanDone:
            return 0;
        case PlacementVerdict::ClassRestricted:
            code = 1;
            break;
        case PlacementVerdict::SubjectRestricted:
            code = 2;
            break;
        case PlacementVerdict::TeacherRestricted:
            code = 3;
            break;
        case PlacementVerdict::VenueRestricted:
            code = 4;
            break;
        case PlacementVerdict::ClassBusy:
            code = 5;
            break;
        case PlacementVerdict::TeacherBusy:
            code = 6;
            break;
        case PlacementVerdict::TeacherExcluded:
            code = 7;
            break;
        case PlacementVerdict::VenueFull:
            code = 8;
            break;
        case PlacementVerdict::VenueAdjustConflict:
            code = 9;
            break;
    }
    return reverse ? code + 9 : code;
}

namespace {

// Judges the lessons of `moved` at (day, period) of the class, in order up to the first entry
// without subject; the first failing check of the first failing lesson.
PlacementVerdict JudgeMoved(const WorkingSet& ws, const KBCell& moved, int klass, int day, int period,
                            const PeriodRange& range) {
    for (const LessonEntry& e : moved) {
        if (e.subject == 0) break;
        const VenueLookup rule = FindVenueRule(ws, klass, e.subject);
        const CombinedLookup group = FindCombinedGroup(ws, klass, e.subject, e.teacher);
        PlacementVerdict v = CheckRestrictions(ws, day, period, 1, rule.venue, e.teacher, e.subject, klass);
        if (v == PlacementVerdict::Ok)
            v = CheckOccupancy(ws, day, period, 1, klass, e.subject, e.teacher, rule.venue, e.weekValidity,
                               rule.Alternating(), group.group);
        if (v == PlacementVerdict::Ok && rule.Alternating())
            v = CheckVenueAdjustment(ws, day, period, klass, e.subject, e.teacher, rule.venue, e.weekValidity,
                                     rule.use, range);
        if (v != PlacementVerdict::Ok) return v;
    }
    return PlacementVerdict::Ok;
}

}  // namespace

SwapVerdict CheckSwap(WorkingSet& ws, int klass, int dayA, int periodA, int dayB, int periodB,
                      const PeriodRange& range) {
    KBGrid& grid = ws.grid;
    const KBCell contentA = grid.Cell(dayA, periodA, klass);
    const KBCell contentB = grid.Cell(dayB, periodB, klass);
    SwapVerdict out;

    grid.SetCell(dayA, periodA, klass, contentB);
    grid.ClearCell(dayB, periodB, klass);
    out.verdict = JudgeMoved(ws, contentA, klass, dayB, periodB, range);
    out.code = SwapCode(out.verdict, false);
    if (out.code == 0) {
        grid.SetCell(dayB, periodB, klass, contentA);
        grid.ClearCell(dayA, periodA, klass);
        out.verdict = JudgeMoved(ws, contentB, klass, dayA, periodA, range);
        out.code = SwapCode(out.verdict, true);
    }
    grid.SetCell(dayA, periodA, klass, contentA);
    grid.SetCell(dayB, periodB, klass, contentB);
    return out;
}

std::string SwapMessage(int code) {
    if (code <= 0 || code > 18) return {};
    static const char* const kWhat[] = {"班级受限", "课程受限", "教师受限",     "场地受限",    "班级有课",
                                        "教师有课", "教师互斥", "场地容量冲突", "场地调整冲突"};
    const bool reverse = code > 9;
    const std::string lead = reverse ? "目标位置调到源位置后" : "源位置调到目标位置后";
    return lead + kWhat[(code - 1) % 9] + "，不能调课！";
}

}  // namespace kelvora
