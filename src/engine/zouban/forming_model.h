#pragma once
// The forming request as the former works on it: students gathered into combinations, and what the
// counts say about each course for a number of blocks. Internal to the forming files.

#include <atomic>
#include <string>
#include <vector>

#include "engine/zouban/forming.h"

namespace kelvora::zouban {

struct Combination {
    std::vector<int> courses;   // ascending course indexes
    std::vector<int> students;  // ascending student indexes
};

struct FormingModel {
    const FormingInput* in = nullptr;
    int blocks = 0;
    int rooms = 0;            // rooms with at least minSize seats
    int maxSize = 0;          // maxSize, or fewer when no room seats that many
    std::vector<int> demand;  // students per course
    std::vector<int> least;   // classes each course needs at least (0 for a course nobody takes)
    std::vector<int> most;    // classes each course can have at most (sizes, teachers, rooms)
    std::vector<std::vector<int>> teachersOf;  // qualified teachers per course
    std::vector<Combination> combinations;     // in order of their courses
};

FormingModel BuildFormingModel(const FormingInput& in, int blocks);

// The causes the counts prove, for the model's number of blocks; empty when the counts allow it.
std::vector<std::string> CountCauses(const FormingModel& m);

// Whether the courses can lie in the blocks so that every combination finds a block for each of
// its courses, with no course in more blocks than it can have classes and no block holding more
// courses than rooms or than a subject's teachers. Empty when a layout exists; else the causes
// (a minimal set of combinations that cannot all be served). `cancelled` is set when stopped.
std::vector<std::string> LayoutCauses(const FormingModel& m, bool* cancelled);

// Every injective map of k courses to distinct blocks of `blocks`, in lexicographic order.
std::vector<std::vector<int>> BlockPatterns(int k, int blocks);

int CeilDiv(int a, int b);

}  // namespace kelvora::zouban
