#include "engine/search/obstacles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "engine/search/candidates.h"

namespace kelvora {

namespace {

const char* SegmentWords(int seg) {
    return seg == kSegEarly ? "早自习" : seg == kSegMain ? "上下午" : "晚自习";
}

bool Forbidden(const std::optional<RestrictionMatrix>& m, int day, int period) {
    return m && m->At(day, period) == kForbidden;
}

// Lessons needing one cell each, with odd-week and even-week ones able to pair up.
struct Need {
    int every = 0, odd = 0, even = 0;
    void Add(int weekValidity, int periods) {
        (weekValidity == kOddWeeks ? odd : weekValidity == kEvenWeeks ? even : every) += periods;
    }
    int Cells() const { return every + std::max(odd, even); }
};

// Whether the entries can leave room for another lesson (all odd-week or all even-week ones may
// leave the other weeks free).
bool LeavesRoom(std::span<const LessonEntry> entries) {
    if (entries.empty()) return true;
    const int week = entries.front().weekValidity;
    if (week == kEveryWeek) return false;
    return std::all_of(entries.begin(), entries.end(), [&](const LessonEntry& e) { return e.weekValidity == week; });
}

bool TimeRefsLeaveRoom(std::span<const TimeRef> refs) {
    if (refs.empty()) return true;
    const int week = refs.front().lesson.weekValidity;
    if (week == kEveryWeek) return false;
    return std::all_of(refs.begin(), refs.end(), [&](const TimeRef& r) { return r.lesson.weekValidity == week; });
}

void NameUser(const WorkingSet& ws, std::vector<std::string>& names, const PlanRow& row) {
    const std::string name = ws.Class(row.klass).name + " " + ws.Subject(row.subject).name;
    if (names.size() < 3 && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

int FindAnyRow(const WorkingSet& ws, const std::pair<int, int>& classSubject) {
    for (std::size_t i = 0; i < ws.plan.size(); ++i)
        if (ws.plan[i].klass == classSubject.first && ws.plan[i].subject == classSubject.second)
            return static_cast<int>(i) + 1;
    return 0;
}

// The rules of each plan row, looked up the first time a lesson of the row is counted: a row has
// many lessons, and each lookup scans a whole table.
class RowRules {
public:
    struct Rules {
        VenueLookup venue;
        CombinedLookup group;
        bool partner = false;
    };
    // `lookups`, when given, already holds the same facts for every plan row.
    RowRules(const WorkingSet& ws, const RankingLookups* lookups)
        : m_ws(ws), m_lookups(lookups), m_rules(ws.plan.size() + 1) {}
    const Rules& Of(int planRow) {
        std::optional<Rules>& r = m_rules[static_cast<std::size_t>(planRow)];
        if (!r) {
            const PlanRow& row = m_ws.plan[static_cast<std::size_t>(planRow - 1)];
            if (m_lookups) {
                const RankingLookups::RowFacts& facts = m_lookups->Row(planRow);
                r = Rules{facts.venue, row.teacher == 0 ? CombinedLookup{} : facts.group, facts.partner};
            } else {
                r = Rules{FindVenueRule(m_ws, row.klass, row.subject),
                          row.teacher == 0 ? CombinedLookup{}
                                           : FindCombinedGroup(m_ws, row.klass, row.subject, row.teacher),
                          HasPartnerTeacher(m_ws, row.klass, row.subject, row.teacher)};
            }
        }
        return *r;
    }

private:
    const WorkingSet& m_ws;
    const RankingLookups* m_lookups;
    std::vector<std::optional<Rules>> m_rules;
};

}  // namespace

namespace {

std::vector<Obstacle> Find(const WorkingSet& ws, const WorkLists& lists, const RankingLookups* lookups);

}  // namespace

std::vector<Obstacle> FindObstacles(const WorkingSet& ws, std::span<const int> classes, const WorkLists& lists) {
    (void)classes;
    return Find(ws, lists, nullptr);
}

std::vector<Obstacle> FindObstacles(const WorkingSet& ws, std::span<const int> classes,
                                    const WorkLists& lists, const RankingLookups& lookups) {
    (void)classes;
    return Find(ws, lists, &lookups);
}

namespace {

std::vector<Obstacle> Find(const WorkingSet& ws, const WorkLists& lists, const RankingLookups* lookups) {
    std::vector<Obstacle> out;
    if (ws.grid.IsNull()) return out;
    RowRules rowRules(ws, lookups);
    for (int seg = kSegEarly; seg <= kSegEvening; ++seg) {
        const auto& items = lists[static_cast<std::size_t>(seg)];
        if (items.empty()) continue;
        const PeriodRange range = SearchRange(ws.format, seg);
        std::map<int, Need> byClass, byTeacher, byVenue;
        std::map<int, std::vector<std::string>> venueUsers;  // the first few lessons named
        std::map<int, std::set<std::pair<int, int>>> venueRows;  // venue -> (class, plan row) of its lessons
        std::vector<int> scratchFree;
        struct Alternating {
            int venue = 0, mode = 0, week = 0;
        };
        std::map<std::pair<int, int>, Alternating> alternating;  // (class, subject)
        std::set<int> teachersWithOddGroups;
        std::map<std::pair<int, std::string>, std::map<int, Need>> groupRows;  // (teacher, group) -> row -> need
        // Two teachers of one class and subject teach at the same time: the class (and a venue,
        // which does not count the second teacher) needs the larger of their lessons once.
        std::map<std::pair<int, int>, std::map<int, Need>> partnerRows;  // (class, subject) -> teacher
        for (const WorkItem& item : items) {
            const PlanRow& row = ws.plan[static_cast<std::size_t>(item.planRow - 1)];
            const RowRules::Rules& rules = rowRules.Of(item.planRow);
            const VenueLookup& venue = rules.venue;
            if (venue.found && venue.venue > 0 && venue.venue <= static_cast<int>(ws.venues.size()))
                venueRows[venue.venue].insert({row.klass, item.planRow});
            if (rules.partner) {
                partnerRows[{row.klass, row.subject}][row.teacher].Add(row.weekValidity, item.length);
            } else {
                byClass[row.klass].Add(row.weekValidity, item.length);
                if (venue.found && venue.use == kVenueEveryLesson && venue.venue > 0 &&
                    venue.venue <= static_cast<int>(ws.venues.size())) {
                    byVenue[venue.venue].Add(row.weekValidity, item.length);
                    NameUser(ws, venueUsers[venue.venue], row);
                } else if (venue.Alternating() && venue.venue > 0 &&
                           venue.venue <= static_cast<int>(ws.venues.size())) {
                    alternating[{row.klass, row.subject}] = {venue.venue, venue.use, row.weekValidity};
                }
            }
            if (row.teacher == 0) continue;
            const CombinedLookup& group = rules.group;
            if (group.found) {
                if (row.weekValidity != kEveryWeek) teachersWithOddGroups.insert(row.teacher);
                groupRows[{row.teacher, group.group}][item.planRow].Add(row.weekValidity, item.length);
            } else {
                byTeacher[row.teacher].Add(row.weekValidity, item.length);
            }
        }
        // Odd/even venue use: of the class's lessons of the subject in the segment (hand lessons
        // included, as the numbering counts them) every other one gets the venue; hand lessons that
        // get it are counted as if they all did, which keeps the count on the safe side.
        for (const auto& [key, use] : alternating) {
            int automatic = 0, hand = 0;
            for (const WorkItem& item : items) {
                const PlanRow& row = ws.plan[static_cast<std::size_t>(item.planRow - 1)];
                if (row.klass == key.first && row.subject == key.second) automatic += item.length;
            }
            for (int d = range.firstDay; d <= range.lastDay; ++d)
                for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
                    for (const LessonEntry& e : ws.grid.Cell(d, p, key.first))
                        if (e.subject == key.second) {
                            ++hand;
                            break;
                        }
            const int total = automatic + hand;
            const int getting = use.mode == kVenueOddLessons ? (total + 1) / 2 : total / 2;
            const int need = std::max(0, getting - hand);
            if (need == 0) continue;
            byVenue[use.venue].Add(use.week, need);
            NameUser(ws, venueUsers[use.venue], ws.plan[static_cast<std::size_t>(FindAnyRow(ws, key) - 1)]);
        }
        // Lessons standing in the segment already (by hand, or outside the run) of a class's subject
        // and teacher (teacher -1: any teacher), one per cell.
        auto standing = [&](int klass, int subject, int teacher, std::set<int>* cells) {
            int n = 0;
            for (int d = range.firstDay; d <= range.lastDay; ++d)
                for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
                    for (const LessonEntry& e : ws.grid.Cell(d, p, klass))
                        if (e.subject == subject && (teacher < 0 || e.teacher == teacher)) {
                            ++n;
                            if (cells) cells->insert(d * 256 + p);
                            break;
                        }
            return n;
        };
        // Lessons taught together need their times once; the lessons of one member that join the
        // standing lessons of another need no free cell of their own: of the largest member's
        // share, only what the standing times cannot hold needs new cells.
        for (const auto& [key, teachers] : partnerRows) {
            int most = 0;
            for (const auto& [teacher, need] : teachers)
                most = std::max(most, need.Cells() + standing(key.first, key.second, teacher, nullptr));
            const int fresh = std::max(0, most - standing(key.first, key.second, -1, nullptr));
            byClass[key.first].every += fresh;
            const VenueLookup venue = FindVenueRule(ws, key.first, key.second);
            if (venue.found && venue.use == kVenueEveryLesson && venue.venue > 0)
                byVenue[venue.venue].every += fresh;
        }
        for (const auto& [key, rows] : groupRows) {
            int most = 0;
            for (const auto& [row, need] : rows) {
                const PlanRow& r = ws.plan[static_cast<std::size_t>(row - 1)];
                most = std::max(most, need.Cells() + standing(r.klass, r.subject, r.teacher, nullptr));
            }
            std::set<int> times;  // the group's standing lessons with this teacher
            for (const CombinedRow& c : ws.combined)
                if (c.group == key.second && c.teacher == key.first && c.klass >= 1 &&
                    c.klass <= ws.grid.Classes())
                    standing(c.klass, c.subject, c.teacher, &times);
            byTeacher[key.first].every += std::max(0, most - static_cast<int>(times.size()));
        }
        const std::string segWords = SegmentWords(seg);
        for (const auto& [klass, need] : byClass) {
            int open = 0;
            for (int d = range.firstDay; d <= range.lastDay; ++d)
                for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
                    if (!Forbidden(ws.Class(klass).restriction, d, p) && LeavesRoom(ws.grid.Cell(d, p, klass))) ++open;
            if (need.Cells() > open)
                out.push_back({seg, ws.Class(klass).name + " " + segWords + "还需排" + std::to_string(need.Cells()) +
                                        "节，班级只有" + std::to_string(open) + "个可排位置"});
        }
        for (const auto& [teacher, need] : byTeacher) {
            if (teachersWithOddGroups.count(teacher)) continue;
            int open = 0;
            for (int d = range.firstDay; d <= range.lastDay; ++d)
                for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
                    if (!Forbidden(ws.Teacher(teacher).restriction, d, p) &&
                        TimeRefsLeaveRoom(ws.grid.TeacherAt(d, p, teacher)))
                        ++open;
            if (need.Cells() > open)
                out.push_back({seg, "教师" + ws.Teacher(teacher).name + " " + segWords + "还需上" +
                                        std::to_string(need.Cells()) + "节，只有" + std::to_string(open) +
                                        "个可排位置"});
        }
        for (const auto& [venue, need] : byVenue) {
            const VenueRow& v = ws.Venue(venue);
            const auto& rowsHere = venueRows[venue];
            // Whether a lesson of the row may stand at the cell as far as the marks and the lessons
            // standing there tell (a lesson joining its group's or its second teacher's counts).
            auto able = [&](int planRow, int d, int p) {
                const PlanRow& r = ws.plan[static_cast<std::size_t>(planRow - 1)];
                if (Forbidden(ws.Class(r.klass).restriction, d, p) ||
                    Forbidden(ws.Subject(r.subject).restriction, d, p))
                    return false;
                const KBCell& cell = ws.grid.Cell(d, p, r.klass);
                const bool joins = std::all_of(cell.begin(), cell.end(),
                                               [&](const LessonEntry& e) { return e.subject == r.subject; });
                if (!LeavesRoom(cell) && !(joins && !cell.empty())) return false;
                if (r.teacher == 0) return true;
                if (Forbidden(ws.Teacher(r.teacher).restriction, d, p)) return false;
                const auto refs = ws.grid.TeacherAt(d, p, r.teacher);
                return TimeRefsLeaveRoom(refs) ||
                       std::all_of(refs.begin(), refs.end(),
                                   [&](const TimeRef& t) { return t.lesson.subject == r.subject; });
            };
            // Per cell, the room the capacity leaves beside the every-week users standing there.
            std::vector<int>& freeAt = scratchFree;
            freeAt.clear();
            int plainRoom = 0;
            for (int d = range.firstDay; d <= range.lastDay; ++d)
                for (int p = range.firstPeriod; p <= range.lastPeriod; ++p) {
                    int free = 0;
                    if (!Forbidden(v.restriction, d, p)) {
                        std::set<int> users;
                        for (const TimeRef& r : ws.grid.VenueAt(d, p, venue))
                            if (r.lesson.weekValidity == kEveryWeek) users.insert(r.klass);
                        free = std::max(0, v.capacity - static_cast<int>(users.size()));
                    }
                    freeAt.push_back(free);
                    plainRoom += free;
                }
            // Each class uses the venue once at a time: no more than the classes whose lessons may
            // stand there; counted only as far as the need, unless the need does not fit.
            int room = 0;
            if (need.Cells() > plainRoom) {
                room = plainRoom;
            } else {
                std::size_t at = 0;
                for (int d = range.firstDay; d <= range.lastDay && room < need.Cells(); ++d)
                    for (int p = range.firstPeriod; p <= range.lastPeriod; ++p) {
                        const int free = freeAt[at++];
                        if (free <= 0) continue;
                        int classes = 0, last = 0;  // rowsHere is sorted by class
                        for (const auto& [klass, planRow] : rowsHere) {
                            if (classes >= free) break;
                            if (klass == last) continue;
                            if (able(planRow, d, p)) {
                                ++classes;
                                last = klass;
                            }
                        }
                        room += classes;
                    }
            }
            if (need.Cells() > room) {
                int cells = 0;
                for (int d = range.firstDay; d <= range.lastDay; ++d)
                    for (int p = range.firstPeriod; p <= range.lastPeriod; ++p)
                        cells += Forbidden(v.restriction, d, p) ? 0 : 1;
                std::string names;
                for (const std::string& n : venueUsers[venue]) names += (names.empty() ? "" : "、") + n;
                out.push_back(
                    {seg, segWords + "无法排下：场地'" + v.name + "'（容量" + std::to_string(v.capacity) +
                              "）在" + segWords + "的" + std::to_string(cells) + "个时段需安排" +
                              std::to_string(need.Cells()) + "节课（" + names + "……），按容量只能安排" +
                              std::to_string(plainRoom) + "节" +
                              (room < plainRoom
                                   ? "，除去用它的班级、课程和教师的受限时段（×）与已排的课后只能安排" +
                                         std::to_string(room) + "节"
                                   : std::string())});
            }
        }
        // Combined groups: a cell where every class of the group and its teacher are free, or
        // where the group's lessons standing there (by hand) can be joined.
        for (const auto& [key, rows] : groupRows) {
            const int teacher = key.first;
            auto ownLessonHere = [&](const PlanRow& r, int d, int p) {
                const KBCell& cell = ws.grid.Cell(d, p, r.klass);
                return std::any_of(cell.begin(), cell.end(), [&](const LessonEntry& e) {
                    return e.subject == r.subject && e.teacher == r.teacher;
                });
            };
            bool common = false;
            for (int d = range.firstDay; d <= range.lastDay && !common; ++d)
                for (int p = range.firstPeriod; p <= range.lastPeriod && !common; ++p) {
                    if (Forbidden(ws.Teacher(teacher).restriction, d, p)) continue;
                    const auto refs = ws.grid.TeacherAt(d, p, teacher);
                    const bool groupThere = std::all_of(refs.begin(), refs.end(), [&](const TimeRef& t) {
                        for (const CombinedRow& c : ws.combined)
                            if (c.group == key.second && c.klass == t.klass &&
                                c.subject == t.lesson.subject && c.teacher == t.lesson.teacher)
                                return true;
                        return false;
                    });
                    if (!TimeRefsLeaveRoom(refs) && !groupThere) continue;
                    bool free = true;
                    for (const auto& [row, need] : rows) {
                        const PlanRow& r = ws.plan[static_cast<std::size_t>(row - 1)];
                        free = free && !Forbidden(ws.Class(r.klass).restriction, d, p) &&
                               !Forbidden(ws.Subject(r.subject).restriction, d, p) &&
                               (LeavesRoom(ws.grid.Cell(d, p, r.klass)) || ownLessonHere(r, d, p));
                    }
                    common = free;
                }
            if (!common)
                out.push_back({seg, "合班" + key.second + "（教师" + ws.Teacher(teacher).name + "）的各班级" + segWords +
                                        "没有共同的空闲位置"});
        }
    }
    return out;
}

}  // namespace

}  // namespace kelvora
