/*
 * Maps each PlacementVerdict to its enumerator name and hooks that into gtest through PrintTo, so
 * a failed verdict comparison prints a name instead of a number.
 */
#pragma once
// Readable verdict names in test failure messages.

#include <ostream>

#include "engine/rules/checks.h"

namespace kelvora {

// The switch names each enumerator and has no default, so a switch warning can flag an enumerator
// added later.
inline const char* VerdictName(PlacementVerdict v) {
    switch (v) {
        case PlacementVerdict::Ok:
            return "Ok";
        case PlacementVerdict::PlanDone:
            return "PlanDone";
        case PlacementVerdict::ClassRestricted:
            return "ClassRestricted";
        case PlacementVerdict::SubjectRestricted:
            return "SubjectRestricted";
        case PlacementVerdict::TeacherRestricted:
            return "TeacherRestricted";
        case PlacementVerdict::VenueRestricted:
            return "VenueRestricted";
        case PlacementVerdict::ClassBusy:
            return "ClassBusy";
        case PlacementVerdict::TeacherBusy:
            return "TeacherBusy";
        case PlacementVerdict::TeacherExcluded:
            return "TeacherExcluded";
        case PlacementVerdict::VenueFull:
            return "VenueFull";
        case PlacementVerdict::VenueAdjustConflict:
            return "VenueAdjustConflict";
    }
    // Reached only by a value cast from an integer that matches no enumerator.
    return "?";
}

// gtest finds this overload by argument-dependent lookup, because it sits in the verdict's
// namespace.
inline void PrintTo(PlacementVerdict v, std::ostream* os) { *os << VerdictName(v); }

}  // namespace kelvora
