#pragma once
// Straightforward versions of the placement checks, written from the rules alone: they scan every
// class, every exclusion pair and every plan row, and use no time index. The differential test
// compares the engine's indexed checks against them on random timetables.

#include <string_view>

#include "engine/rules/checks.h"

namespace kelvora::reference {

PlacementVerdict CheckRestrictions(const WorkingSet& ws, int day, int firstPeriod, int length, int venue,
                                   int teacher, int subject, int klass);
PlacementVerdict CheckOccupancy(const WorkingSet& ws, int day, int firstPeriod, int length, int klass,
                                int subject, int teacher, int venue, int weekValidity, bool skipCapacity,
                                std::string_view group);
PlacementVerdict CheckVenueAdjustment(const WorkingSet& ws, int day, int period, int klass, int subject,
                                      int teacher, int venue, int weekValidity, int useMode,
                                      const PeriodRange& range);
PlacementVerdict JudgePlacement(const WorkingSet& ws, int planRow, int day, int period);
SwapVerdict CheckSwap(WorkingSet& ws, int klass, int dayA, int periodA, int dayB, int periodB,
                      const PeriodRange& range);

}  // namespace kelvora::reference
