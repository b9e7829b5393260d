#pragma once
// Load at a glance: each teacher's lessons per day, and each class's lessons per day with the
// subjects that day, read from the grid. A teacher's lesson is one period with at least one entry
// of the teacher (a combined lesson in two classes, or odd and even weeks, count once).
//
// Cost: O(days x periods x (teachers + cells)).

#include <string>
#include <vector>

#include "engine/model/working_set.h"

namespace kelvora {

struct DayLoad {
    int row = 0;              // teacher or class row number
    std::vector<int> perDay;  // index day - 2: lessons that day
    // Class loads only: per day, (subject, periods) of the subjects that day, most periods first.
    std::vector<std::vector<std::pair<int, int>>> subjects;
    int Total() const;
    int Peak() const;
};

std::vector<DayLoad> TeacherLoads(const WorkingSet& ws);
std::vector<DayLoad> ClassLoads(const WorkingSet& ws);

// Days (numbers 2..) on which the teacher has more than `maxPerDay` lessons.
std::vector<int> DaysOver(const DayLoad& load, int maxPerDay);
// Days on which one subject takes more than `maxPerSubject` periods of the class.
std::vector<int> DaysWithSubjectOver(const DayLoad& load, int maxPerSubject);

}  // namespace kelvora
