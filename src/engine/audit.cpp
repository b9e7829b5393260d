/*
 * Checks a finished timetable grid against the hard rules and returns one Finding per breach,
 * without using the placement checks. AuditTimetable builds an Auditor over the WorkingSet and its
 * grid and runs four passes in a fixed order: Cells (per-time rules), Blocks, VenueNumbering and
 * Counts. All passes append to the same vector, so findings come out grouped by pass. Days are
 * numbered 2 to Days()+1 and periods 1 to Periods() in every pass. Describe and FindingText render
 * a Finding as English log text or as named UTF-8 text for the timetabler.
 */
#include "engine/audit.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace kelvora {

namespace {

// Kept apart from the placement checks on purpose: the audit must not share their faults.
bool MayShareWeek(int a, int b) { return a != 0 && b != 0 && a != b; }

// A class, subject, teacher or venue without a matrix never restricts; only cells equal to
// kForbidden count.
bool Crosses(const std::optional<RestrictionMatrix>& m, int day, int period) {
    return m.has_value() && m->At(day, period) == kForbidden;
}

// English names for Describe; "?" covers any value outside the listed enumerators.
const char* BreachName(Breach b) {
    switch (b) {
        case Breach::ClassSharing:
            return "class sharing";
        case Breach::TeacherDoubleBooked:
            return "teacher double-booked";
        case Breach::TeacherExcluded:
            return "excluded teachers together";
        case Breach::VenueOverCapacity:
            return "venue over capacity";
        case Breach::ClassRestricted:
            return "class restricted";
        case Breach::SubjectRestricted:
            return "subject restricted";
        case Breach::TeacherRestricted:
            return "teacher restricted";
        case Breach::VenueRestricted:
            return "venue restricted";
        case Breach::BrokenBlock:
            return "broken block";
        case Breach::VenueNumbering:
            return "venue numbering";
        case Breach::CountMismatch:
            return "count mismatch";
    }
    return "?";
}

// The part of the day of a period: 0 early, 1 morning, 2 afternoon, 3 evening, -1 outside.
int PartOfDay(const ProjectFormat& f, int period) {
    // Example with early 1, morning 4, afternoon 3: period 1 is early, 5 is morning (5 <= 1+4), 6
    // is afternoon, 9 is evening if PeriodCount() is at least 9, and 0 is outside.
    if (period < 1) return -1;
    if (period <= f.early) return 0;
    if (period <= f.early + f.morning) return 1;
    if (period <= f.early + f.morning + f.afternoon) return 2;
    if (period <= f.PeriodCount()) return 3;
    return -1;
}

// Maps a period to the three segments of the plan's counters: morning and afternoon merge into
// segment 1. With early 1, morning 4, afternoon 3, period 6 gives 1 and period 9 gives 2.
int SegmentOf(const ProjectFormat& f, int period) {
    if (period >= 1 && period <= f.early) return 0;
    if (period > f.early && period <= f.early + f.morning + f.afternoon) return 1;
    if (period > f.early + f.morning + f.afternoon && period <= f.PeriodCount()) return 2;
    return -1;
}

// True when some combined row of (c1, s1, teacher) has the same group as a combined row of (c2,
// s2, teacher); the nested scan is quadratic in the combined rows.
bool SameGroupBothClasses(const WorkingSet& ws, int teacher, int c1, int s1, int c2, int s2) {
    for (const CombinedRow& a : ws.combined) {
        if (a.klass != c1 || a.subject != s1 || a.teacher != teacher) continue;
        for (const CombinedRow& b : ws.combined)
            if (b.group == a.group && b.klass == c2 && b.subject == s2 && b.teacher == teacher) return true;
    }
    return false;
}

// Holds references to the working set and its grid, so both must outlive it; out collects findings
// in the order the passes add them.
struct Auditor {
    const WorkingSet& ws;
    const KBGrid& g;
    std::vector<Finding> out;

    // With a null entry the finding's subject, teacher and venue stay 0; other is the second class
    // for pair rules.
    void Add(Breach b, int d, int p, int c, const LessonEntry* e, int other = 0) {
        Finding f;
        f.breach = b;
        f.day = d;
        f.period = p;
        f.klass = c;
        f.otherClass = other;
        if (e) {
            f.subject = e->subject;
            f.teacher = e->teacher;
            f.venue = e->venue;
        }
        out.push_back(f);
    }

    // Days start at 2, matching the day numbering WhenText maps to weekday names.
    void Cells() {
        for (int d = 2; d <= g.Days() + 1; ++d)
            for (int p = 1; p <= g.Periods(); ++p) Time(d, p);
    }

    // Gathers every entry at this time across all classes into all, holding pointers into the
    // grid's cells, which the later pair scans rely on staying valid.
    void Time(int d, int p) {
        struct Use {
            int klass;
            const LessonEntry* e;
        };
        std::vector<Use> all;
        for (int c = 1; c <= g.Classes(); ++c) {
            const KBCell& cell = g.Cell(d, p, c);
            for (std::size_t i = 0; i < cell.size(); ++i) {
                const LessonEntry& e = cell[i];
                all.push_back({c, &e});
                for (std::size_t j = i + 1; j < cell.size(); ++j) {
                    const LessonEntry& o = cell[j];
                    // The same subject and teacher always clash, whatever the weeks; different
                    // subjects clash unless one is odd-week and the other even-week (weekValidity
                    // 0 with 1 clashes, 1 with 2 does not). The same subject with two teachers
                    // never clashes. Each pair is reported once, under the earlier entry.
                    const bool clash =
                        (e.subject == o.subject && e.teacher == o.teacher) ||
                        (e.subject != o.subject && !MayShareWeek(e.weekValidity, o.weekValidity));
                    if (clash) Add(Breach::ClassSharing, d, p, c, &e);
                }
                // Class numbers beyond the class table, and ids of 0 or past the tables below, are
                // not checked for restrictions.
                if (c <= static_cast<int>(ws.classes.size()) && Crosses(ws.Class(c).restriction, d, p))
                    Add(Breach::ClassRestricted, d, p, c, &e);
                if (e.subject >= 1 && e.subject <= static_cast<int>(ws.subjects.size()) &&
                    Crosses(ws.Subject(e.subject).restriction, d, p))
                    Add(Breach::SubjectRestricted, d, p, c, &e);
                if (e.teacher >= 1 && e.teacher <= static_cast<int>(ws.teachers.size()) &&
                    Crosses(ws.Teacher(e.teacher).restriction, d, p))
                    Add(Breach::TeacherRestricted, d, p, c, &e);
                if (e.venue >= 1 && e.venue <= static_cast<int>(ws.venues.size()) &&
                    Crosses(ws.Venue(e.venue).restriction, d, p))
                    Add(Breach::VenueRestricted, d, p, c, &e);
            }
        }
        // Teachers across classes.
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Use& a = all[i];
            // Entries with teacher 0 take part in no teacher check.
            if (a.e->teacher == 0) continue;
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                const Use& b = all[j];
                // Pairs within one class are left to the class-sharing check above.
                if (b.klass == a.klass || b.e->teacher != a.e->teacher) continue;
                if (MayShareWeek(a.e->weekValidity, b.e->weekValidity)) continue;
                // Lessons of one combined-class group of the teacher may meet at one time.
                if (SameGroupBothClasses(ws, a.e->teacher, a.klass, a.e->subject, b.klass, b.e->subject))
                    continue;
                // One finding per pair of entries, with the earlier entry's class in klass and the
                // other class in otherClass.
                Add(Breach::TeacherDoubleBooked, d, p, a.klass, a.e, b.klass);
            }
        }
        // Exclusion pairs, once per pair of entries.
        for (const ExclusionRow& x : ws.exclusions) {
            // Each exclusion row that matches a pair of distinct entries adds a finding, including
            // entries of one class and whatever their weeks.
            for (const Use& a : all) {
                if (a.e->teacher != x.teacher || a.e->teacher == 0) continue;
                for (const Use& b : all) {
                    if (&a == &b || b.e->teacher != x.excludedTeacher) continue;
                    Add(Breach::TeacherExcluded, d, p, a.klass, a.e, b.klass);
                }
            }
        }
        // Venue capacity, in odd and in even weeks.
        std::set<int> venues;
        // Venue numbers of 0 or below mean no venue.
        for (const Use& u : all)
            if (u.e->venue > 0) venues.insert(u.e->venue);
        for (int v : venues) {
            // Venues past the venue table have no capacity to compare and are skipped.
            if (v > static_cast<int>(ws.venues.size())) continue;
            // Every-week lessons (weekValidity 0) count in both weeks, and a class counts once.
            // Example with capacity 1: class 3 every week and class 5 odd-week give {3, 5} in odd
            // weeks, one finding naming class 3; the break keeps it to one finding per venue and
            // time.
            for (int week : {kOddWeeks, kEvenWeeks}) {
                std::set<int> classes;
                for (const Use& u : all)
                    if (u.e->venue == v && (u.e->weekValidity == 0 || u.e->weekValidity == week))
                        classes.insert(u.klass);
                if (static_cast<int>(classes.size()) > ws.Venue(v).capacity) {
                    // This entry carries only the venue, so the finding names the venue rather
                    // than one class's lesson.
                    LessonEntry shown;
                    shown.venue = v;
                    Add(Breach::VenueOverCapacity, d, p, *classes.begin(), &shown);
                    break;
                }
            }
        }
    }

    // Periods outside 1..Periods() have no mate; only automatic entries of the same subject,
    // teacher and block length at exactly wantPos match.
    bool HasBlockMate(int d, int p, int c, const LessonEntry& e, int wantPos) {
        if (p < 1 || p > g.Periods()) return false;
        for (const LessonEntry& o : g.Cell(d, p, c))
            if (o.subject == e.subject && o.teacher == e.teacher && o.blockLength == e.blockLength &&
                o.blockPos == wantPos && o.manual == 0)
                return true;
        return false;
    }

    // Each automatic entry must have 1 <= blockPos <= blockLength and its neighbouring positions
    // one period before and after, in the same part of the day. Example: with block length 2,
    // position 2 at period p needs position 1 at p-1, and position 1 needs position 2 at p+1. Each
    // entry is judged on its own, so one broken block can give several findings.
    void Blocks() {
        const ProjectFormat& f = ws.format;
        for (int c = 1; c <= g.Classes(); ++c)
            for (int d = 2; d <= g.Days() + 1; ++d)
                for (int p = 1; p <= g.Periods(); ++p)
                    for (const LessonEntry& e : g.Cell(d, p, c)) {
                        // Hand-placed entries are exempt, whether or not they sit in a block.
                        if (e.manual != 0) continue;
                        bool ok = e.blockLength >= 1 && e.blockPos >= 1 && e.blockPos <= e.blockLength;
                        // The part-of-day test stops a block crossing a boundary: with early 1 and
                        // morning 4, periods 5 and 6 lie in different parts, so a block on them
                        // breaks.
                        if (ok && e.blockPos > 1)
                            ok = PartOfDay(f, p - 1) == PartOfDay(f, p) &&
                                 HasBlockMate(d, p - 1, c, e, e.blockPos - 1);
                        if (ok && e.blockPos < e.blockLength)
                            ok = PartOfDay(f, p + 1) == PartOfDay(f, p) &&
                                 HasBlockMate(d, p + 1, c, e, e.blockPos + 1);
                        if (!ok) Add(Breach::BrokenBlock, d, p, c, &e);
                    }
    }

    // For each odd/even venue rule, numbers the class's periods that hold the subject in
    // day-then-period order within each segment, and demands the rule's venue on odd or even
    // numbers and venue 0 on the others.
    void VenueNumbering() {
        const ProjectFormat& f = ws.format;
        std::set<std::pair<int, int>> seen;
        for (const VenueRule& r : ws.venueRules) {
            // The first rule of the class and subject is the one in force.
            if (!seen.insert({r.klass, r.subject}).second) continue;
            // The pair was recorded in seen before this test, so a first rule of another use still
            // shadows later odd/even rules of the same class and subject.
            if (r.use != kVenueOddLessons && r.use != kVenueEvenLessons) continue;
            if (r.klass < 1 || r.klass > g.Classes()) continue;
            // The same three ranges as SegmentOf; a segment of zero periods gives an empty range
            // such as 1..0.
            for (const auto& [first, last] :
                 {std::pair{1, f.early}, std::pair{f.early + 1, f.early + f.morning + f.afternoon},
                  std::pair{f.early + f.morning + f.afternoon + 1, f.PeriodCount()}}) {
                // The count restarts per segment but runs on across days.
                int n = 0;
                for (int d = 2; d <= g.Days() + 1; ++d)
                    for (int p = first; p <= last; ++p) {
                        const KBCell& cell = g.Cell(d, p, r.klass);
                        if (std::none_of(cell.begin(), cell.end(),
                                         [&](const LessonEntry& e) { return e.subject == r.subject; }))
                            continue;
                        ++n;
                        // Example with kVenueOddLessons: lessons 1 and 3 must use r.venue and
                        // lessons 2 and 4 venue 0; kVenueEvenLessons swaps them. A cell holding
                        // the subject twice counts once, but every entry of it is checked.
                        const int want = ((n % 2 == 1) == (r.use == kVenueOddLessons)) ? r.venue : 0;
                        for (const LessonEntry& e : cell)
                            if (e.subject == r.subject && e.venue != want)
                                Add(Breach::VenueNumbering, d, p, r.klass, &e);
                    }
            }
        }
    }

    // Compares, for each (class, subject, teacher) of the plan, the lessons in the grid per
    // segment with the plan's summed executed and manual counters; one finding per differing
    // segment.
    void Counts() {
        using Key = std::tuple<int, int, int>;   // class, subject, teacher
        std::map<Key, std::array<int, 6>> grid;  // executed by segment, then manual by segment
        for (int c = 1; c <= g.Classes(); ++c)
            for (int d = 2; d <= g.Days() + 1; ++d)
                for (int p = 1; p <= g.Periods(); ++p)
                    for (const LessonEntry& e : g.Cell(d, p, c)) {
                        const int s = SegmentOf(ws.format, p);
                        // Periods outside every segment count nowhere.
                        if (s < 0) continue;
                        auto& a = grid[Key{c, e.subject, e.teacher}];
                        ++a[static_cast<std::size_t>(s)];
                        // Executed counts every entry, hand-made ones included; only entries with
                        // manual exactly 1 add to the manual count.
                        if (e.manual == 1) ++a[static_cast<std::size_t>(s + 3)];
                    }
        std::map<Key, std::pair<int, std::array<int, 6>>> plan;  // first row, summed counts
        for (std::size_t i = 0; i < ws.plan.size(); ++i) {
            const PlanRow& r = ws.plan[i];
            auto [it, fresh] = plan.try_emplace(Key{r.klass, r.subject, r.teacher});
            // planRow is the 1-based index of the first plan row with this key.
            if (fresh) it->second.first = static_cast<int>(i) + 1;
            for (std::size_t s = 0; s < 3; ++s) {
                it->second.second[s] += r.executed[s];
                it->second.second[s + 3] += r.manual[s];
            }
        }
        // Only keys of the plan are compared, so lessons in the grid with no plan row give no
        // finding; a plan key absent from the grid is compared against zeros.
        for (const auto& [key, rowCounts] : plan) {
            const auto found = grid.find(key);
            const std::array<int, 6> have = found == grid.end() ? std::array<int, 6>{} : found->second;
            for (int s = 0; s < 3; ++s) {
                const auto i = static_cast<std::size_t>(s);
                if (have[i] == rowCounts.second[i] && have[i + 3] == rowCounts.second[i + 3]) continue;
                Finding f;
                f.breach = Breach::CountMismatch;
                f.klass = std::get<0>(key);
                f.subject = std::get<1>(key);
                f.teacher = std::get<2>(key);
                f.planRow = rowCounts.first;
                f.segment = s;
                out.push_back(f);
            }
        }
    }
};

}  // namespace

// The time is left out when day is 0, as for CountMismatch, and the other class, venue and plan
// row only when set.
std::string Finding::Describe() const {
    std::ostringstream s;
    s << BreachName(breach);
    if (day > 0) s << " at day " << day << " period " << period;
    s << ": class " << klass;
    if (otherClass > 0) s << " with class " << otherClass;
    s << ", subject " << subject << ", teacher " << teacher;
    if (venue > 0) s << ", venue " << venue;
    if (planRow > 0) s << ", plan row " << planRow << " segment " << segment;
    return s.str();
}

// Pass order fixes the order of the findings; a null grid gives no findings and no pass runs.
std::vector<Finding> AuditTimetable(const WorkingSet& ws) {
    Auditor a{ws, ws.grid, {}};
    if (ws.grid.IsNull()) return {};
    a.Cells();
    a.Blocks();
    a.VenueNumbering();
    a.Counts();
    return std::move(a.out);
}

namespace {

// Rows are 1-based; "?" for a row out of range or a row type without a name member.
template <typename Rows>
std::string NameOf(const Rows& rows, int row) {
    if (row < 1 || row > static_cast<int>(rows.size())) return "?";
    if constexpr (requires { rows[0].name; })
        return rows[static_cast<std::size_t>(row - 1)].name;
    else
        return "?";
}

// Days 2 to 8 pick the seven weekday names in order; any other day falls back to a numbered day of
// day-1, so day 9 shows as day 8.
std::string WhenText(int day, int period) {
    static const char* const kDays[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    const std::string d = day >= 2 && day <= 8 ? kDays[day - 2] : "第" + std::to_string(day - 1) + "天";
    return d + "第" + std::to_string(period) + "节";
}

}  // namespace

std::string FindingText(const WorkingSet& ws, const Finding& f) {
    const std::string klass = NameOf(ws.classes, f.klass);
    const std::string other = NameOf(ws.classes, f.otherClass);
    std::string lesson = klass;
    if (f.subject > 0) lesson += " " + NameOf(ws.subjects, f.subject);
    if (f.teacher > 0) lesson += "（" + NameOf(ws.teachers, f.teacher) + "）";
    const std::string at = f.day > 0 ? WhenText(f.day, f.period) + " " : std::string();
    switch (f.breach) {
        case Breach::ClassSharing:
            return at + lesson + "：同一班级同时有两节不能共用的课";
        case Breach::TeacherDoubleBooked:
            return at + lesson + "：教师同时在" + other + "上课";
        case Breach::TeacherExcluded:
            return at + lesson + "：与互斥教师在" + other + "同时上课";
        case Breach::VenueOverCapacity:
            return at + "场地" + NameOf(ws.venues, f.venue) + "：同时使用的班级超过容量";
        case Breach::ClassRestricted:
            return at + lesson + "：排在班级受限（×）的位置";
        case Breach::SubjectRestricted:
            return at + lesson + "：排在课程受限（×）的位置";
        case Breach::TeacherRestricted:
            return at + lesson + "：排在教师受限（×）的位置";
        case Breach::VenueRestricted:
            return at + lesson + "：排在场地" + NameOf(ws.venues, f.venue) + "受限（×）的位置";
        case Breach::BrokenBlock:
            return at + lesson + "：连堂课不完整";
        case Breach::VenueNumbering:
            return at + lesson + "：单双节使用场地的编号不对";
        case Breach::CountMismatch: {
            static const char* const kSegs[] = {"早自习", "上下午", "晚自习"};
            const std::string seg = f.segment >= 0 && f.segment <= 2 ? kSegs[f.segment] : "?";
            return lesson + "：教学计划的" + seg + "已排节数与课表不符";
        }
    }
    return at + lesson;
}

}  // namespace kelvora
