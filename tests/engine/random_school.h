#pragma once
// Random WorkingSets for the differential and audit tests: random layout, rules, plan and cells
// (cells filled without any check, so they may break rules), reproducible from a seed.

#include <random>
#include <string>

#include "engine/model/working_set.h"

namespace kelvora::test {

// A random project. `fillCells` false leaves the grid empty.
WorkingSet RandomSchool(std::mt19937& rng, bool fillCells = true);

// Random cell mutations through the grid's and the primitives' mutators (exercises the time index).
void MutateRandomly(WorkingSet& ws, std::mt19937& rng, int steps);

// Everything a failing case needs to be rebuilt by hand: layout, rules, plan and every cell.
std::string Dump(const WorkingSet& ws);

inline int Uniform(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
inline bool Chance(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

}  // namespace kelvora::test
