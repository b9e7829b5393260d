/*
 * Checks the timetable slot by slot for breaches of time rules and appends one Finding per breach
 * to the caller's list. TimeRules walks each day and period. For each slot it pairs the lessons
 * within each class cell, tests every lesson against crossed-out times, pairs lessons that share a
 * teacher or are bound by an exclusion row, and counts classes per venue against that venue's
 * capacity. Where lessons clash, the entry named in the finding is an automatic one if the clash
 * has any.
 */
#include <set>

#include "engine/audit/audit_rules.h"

namespace kelvora::audit {

// Copies the time, class, subject, teacher and venue of the named entry. Callers pass 0 as
// otherClass for clashes within one class.
Finding About(Breach breach, const Entry& e, int otherClass) {
    Finding f;
    f.breach = breach;
    f.day = e.day;
    f.period = e.period;
    f.klass = e.klass;
    f.otherClass = otherClass;
    f.subject = e.subject;
    f.teacher = e.teacher;
    f.venue = e.venue;
    f.automatic = e.automatic;
    f.byHand = !e.automatic;
    return f;
}

// A clash counts as hand-made only when both lessons are hand-made. The automatic field still
// reflects only the named entry.
Finding About(Breach breach, const Entry& e, const Entry& other, int otherClass) {
    Finding f = About(breach, e, otherClass);
    f.byHand = !e.automatic && !other.automatic;
    return f;
}

namespace {

// One teacher's two lessons at one time in two classes are one combined-class lesson when the
// first group of either lesson holds the other lesson.
bool OneCombinedLesson(const Index& ix, const Entry& a, const Entry& b) {
    const std::string* ga = ix.GroupOf(a.klass, a.subject, a.teacher);
    if (ga != nullptr && ix.GroupHolds(*ga, b.klass, b.subject, a.teacher)) return true;
    const std::string* gb = ix.GroupOf(b.klass, b.subject, b.teacher);
    return gb != nullptr && ix.GroupHolds(*gb, a.klass, a.subject, b.teacher);
}

// Tests each unordered pair in one class's cell once. Same subject and teacher is a duplicate even
// across weeks. Different subjects clash unless they sit in opposite weeks. Same subject with
// different teachers is not reported.
void ClassCell(const Index& ix, std::span<const int> cell, std::vector<Finding>& out) {
    for (std::size_t i = 0; i < cell.size(); ++i)
        for (std::size_t j = i + 1; j < cell.size(); ++j) {
            const Entry& a = ix.entries[static_cast<std::size_t>(cell[i])];
            const Entry& b = ix.entries[static_cast<std::size_t>(cell[j])];
            const bool sameLesson = a.subject == b.subject && a.teacher == b.teacher;
            const bool twoSubjects = a.subject != b.subject && !OppositeWeeks(a.week, b.week);
            // Names b if b is automatic, otherwise a. So when a is automatic and b is hand-made, a
            // is named.
            if (sameLesson || twoSubjects)
                out.push_back(About(Breach::ClassSharing, b.automatic ? b : a, b.automatic ? a : b, 0));
        }
}

void Restrictions(const Index& ix, const Entry& e, std::vector<Finding>& out) {
    if (ix.Crossed(MarkOf::Class, e.klass, e.day, e.period)) out.push_back(About(Breach::ClassRestricted, e));
    if (ix.Crossed(MarkOf::Subject, e.subject, e.day, e.period))
        out.push_back(About(Breach::SubjectRestricted, e));
    // Teacher 0 is never tested against teacher marks.
    if (e.teacher != 0 && ix.Crossed(MarkOf::Teacher, e.teacher, e.day, e.period))
        out.push_back(About(Breach::TeacherRestricted, e));
    // The venue the rule gives the subject, whether or not this lesson holds it (odd/even use),
    // and the venue the lesson holds.
    const VenueUse* rule = ix.VenueRuleOf(e.klass, e.subject);
    const int ruled = rule != nullptr ? rule->venue : 0;
    // Putting 0 in place of a venue equal to the ruled one checks that venue only once. Rule 5
    // with lesson venue 5 gives {5, 0}; rule 5 with venue 7 gives {5, 7}; no rule with venue 7
    // gives {0, 7}. Zeros are skipped.
    for (const int venue : {ruled, e.venue == ruled ? 0 : e.venue})
        if (venue != 0 && ix.Crossed(MarkOf::Venue, venue, e.day, e.period)) {
            Finding f = About(Breach::VenueRestricted, e);
            // Reports the venue that is crossed, which may be the ruled venue rather than the one
            // the lesson holds.
            f.venue = venue;
            out.push_back(f);
        }
}

// Pairs lessons of the same nonzero teacher in different classes at this time. Pairs within one
// class are left to ClassCell, and opposite-week or combined-class pairs are not counted as
// clashes.
void Teachers(const Index& ix, std::span<const int> now, std::vector<Finding>& out) {
    for (std::size_t i = 0; i < now.size(); ++i)
        for (std::size_t j = i + 1; j < now.size(); ++j) {
            const Entry& a = ix.entries[static_cast<std::size_t>(now[i])];
            const Entry& b = ix.entries[static_cast<std::size_t>(now[j])];
            if (a.teacher == 0 || a.teacher != b.teacher || a.klass == b.klass) continue;
            if (OppositeWeeks(a.week, b.week) || OneCombinedLesson(ix, a, b)) continue;
            // Names the automatic lesson when there is one, and reports the other lesson's class
            // as otherClass.
            const Entry& named = b.automatic ? b : a;
            const Entry& other = &named == &b ? a : b;
            out.push_back(About(Breach::TeacherDoubleBooked, named, other, other.klass));
        }
    // Each exclusion row looks only at the lessons of its two teachers at this time, in the order
    // of the time's lessons.
    std::vector<std::size_t> firsts, seconds;
    for (const Exclusion& x : ix.snap.exclusions) {
        // Rows with a zero teacher on either side name no teacher pair and are skipped.
        if (x.teacher == 0 || x.other == 0) continue;
        firsts.clear();
        seconds.clear();
        for (std::size_t i = 0; i < now.size(); ++i) {
            const int teacher = ix.entries[static_cast<std::size_t>(now[i])].teacher;
            if (teacher == x.teacher) firsts.push_back(i);
            if (teacher == x.other) seconds.push_back(i);
        }
        // Example: exclusion (T, T) with T's lessons at positions 0 and 2 gives firsts and seconds
        // both {0, 2}. Only (0, 2) survives, because equal positions and the reversed pair are
        // skipped.
        for (const std::size_t i : firsts)
            for (const std::size_t j : seconds) {
                // A pair of one teacher with himself is listed once per two lessons.
                if (i == j || (x.teacher == x.other && j < i)) continue;
                const Entry& a = ix.entries[static_cast<std::size_t>(now[i])];
                const Entry& b = ix.entries[static_cast<std::size_t>(now[j])];
                out.push_back(About(Breach::TeacherExcluded, a, b, b.klass));
            }
    }
}

// Collects the distinct nonzero venues in use at this time in ascending order. For each venue it
// counts distinct classes in week 1 and then week 2, and a week-0 lesson counts in both weeks.
void Venues(const Index& ix, std::span<const int> now, std::vector<Finding>& out) {
    std::set<int> venues;
    for (const int n : now)
        if (const int v = ix.entries[static_cast<std::size_t>(n)].venue; v != 0) venues.insert(v);
    for (const int v : venues)
        for (const int week : {1, 2}) {
            std::set<int> classes;
            const Entry* named = nullptr;
            bool anyAutomatic = false;
            for (const int n : now) {
                const Entry& e = ix.entries[static_cast<std::size_t>(n)];
                if (e.venue != v || (e.week != 0 && e.week != week)) continue;
                classes.insert(e.klass);
                anyAutomatic = anyAutomatic || e.automatic;
                // The named entry starts as the first matching lesson and is replaced once by the
                // first automatic one if the first was hand-made.
                if (named == nullptr || (e.automatic && !named->automatic)) named = &e;
            }
            // Several lessons of one class in a venue count as one class. Example with capacity 1:
            // class 3 in week 0 plus class 4 in week 1 gives two classes in week 1 and a finding.
            // Class 3 in week 1 plus class 4 in week 2 gives none.
            if (static_cast<int>(classes.size()) > ix.Capacity(v)) {
                Finding f = About(Breach::VenueOverCapacity, *named);
                f.venue = v;
                // byHand is true only when no lesson in the venue for that week is automatic.
                f.byHand = !anyAutomatic;
                out.push_back(f);
                // Gives at most one finding per venue per time, so a week-1 breach skips the
                // week-2 check.
                break;
            }
        }
}

}  // namespace

// Checks run in a fixed order within each slot, so findings come out grouped by day, then period,
// then kind of check.
void TimeRules(const Index& ix, std::vector<Finding>& out) {
    for (int d = ix.FirstDay(); d <= ix.LastDay(); ++d)
        for (int p = 1; p <= ix.periods; ++p) {
            for (const int klass : ix.classIds) ClassCell(ix, ix.Cell(klass, d, p), out);
            const std::span<const int> now = ix.AtTime(d, p);
            for (const int n : now) Restrictions(ix, ix.entries[static_cast<std::size_t>(n)], out);
            Teachers(ix, now, out);
            Venues(ix, now, out);
        }
}

}  // namespace kelvora::audit
