#pragma once
// Schools for the improvement tests: the planted schools of the scheduling tests, scheduled by the
// automatic run, with the marks and links that the quality measures count ("√" marks, synchronised
// subjects, a main subject) added before the run.

#include <string>

#include "autopk/planted_school.h"
#include "autopk/school_fixture.h"
#include "engine/search/auto_schedule.h"

namespace kelvora::testing {

inline ScheduleSettings StrictSettings() {
    ScheduleSettings s;
    for (int* v : s.Values()) *v = 1;
    return s;
}

inline std::vector<int> AllClasses(const WorkingSet& ws) {
    std::vector<int> classes;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c) classes.push_back(c);
    return classes;
}

// A planted school with "√" marks on a teacher's mornings, the second subject synchronised with
// the first in every class, and the first subject at level "最高级"; false when the seed gives
// no school.
inline bool QualitySchool(const PlantedOptions& o, WorkingSet& ws) {
    if (!BuildPlantedSchool(o, ws)) return false;
    ws.subjects[0].level = kLevelHighest;
    for (PlanRow& r : ws.plan) {
        if (r.subject == 1) r.level = kLevelHighest;
        if (r.subject == 2) r.syncSubject = 1;
    }
    const ProjectFormat& f = ws.format;
    if (!ws.teachers.empty())
        for (int d = 2; d <= f.LastDay(); ++d)
            for (int p = f.early + 1; p <= f.early + f.morning; ++p)
                SchoolBuilder::Mark(ws.teachers[0].restriction, f, d, p, kPreferred);
    return true;
}

// Runs the automatic schedule over every class; returns the run's result.
inline AutoScheduleResult Schedule(WorkingSet& ws, const ScheduleSettings& settings, std::uint64_t seed) {
    AutoScheduleOptions o;
    o.classes = AllClasses(ws);
    o.settings = settings;
    o.seed = seed;
    o.keepPartial = true;
    return RunAutoSchedule(ws, o);
}

}  // namespace kelvora::testing
