#pragma once
// Small random schools in which every kind of rule comes up, for the audit's differential and
// gate tests: parallel classes taught by one teacher (progress), a teacher in two grades and one
// teaching two subjects (the strict day rules), a consecutive rule in a part of the day, a venue
// rule (every / odd / even lessons) on a small lab, a combined-class group, a subject taught by two
// teachers at once, an exclusion pair, an odd-week / even-week pair and a few "×" marks.
// Reproducible from the seed; not every school can be completed (partial results are kept).

#include <cstdint>
#include <string>

#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"

namespace kelvora::testing {

WorkingSet RuleSchool(std::uint32_t seed);

// Every setting at its strict value ("一定一致", "一定不同一天" ...).
inline ScheduleSettings StrictSettings() {
    ScheduleSettings s;
    for (int* v : s.Values()) *v = 1;
    return s;
}

// The rows and cells of a school, to rebuild a failing case by hand.
std::string DumpSchool(const WorkingSet& ws);

}  // namespace kelvora::testing
