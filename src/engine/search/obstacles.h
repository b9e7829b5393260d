#pragma once
// Impossibilities of an automatic run that show before any search, by counting: a class or a
// teacher with more lessons to place in a segment than free cells, a venue whose lessons need more
// room than its capacity over its free cells, a combined-class group whose classes and teacher
// share no free cell. Counts are taken on the safe side (odd/even lessons may share a cell), so
// a school that can be completed is never reported.
//
// Cost: O(items + cells of the selected classes + cells x teachers and venues concerned).

#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/search/auto_schedule.h"

namespace kelvora {

struct Obstacle {
    int segment = kSegMain;
    std::string text;  // UTF-8, naming the class, teacher, venue or group
};

// Expects the state RunAutoSchedule has before searching: automatic lessons of the range cleared,
// plan rows prepared, the work lists built.
std::vector<Obstacle> FindObstacles(const WorkingSet& ws, std::span<const int> classes, const WorkLists& lists);
// The same with the run's rule lookups already built (the plan rows' rules are read from them).
std::vector<Obstacle> FindObstacles(const WorkingSet& ws, std::span<const int> classes,
                                    const WorkLists& lists, const RankingLookups& lookups);

}  // namespace kelvora
