#pragma once
// Forming requests shaped like real grades, for the tests and the benchmarks: six subjects taken
// 选考 in 3+1+2 or 3+3 combinations at given shares, students spread over 行政班, and walking
// teachers and rooms.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/zouban/forming.h"

namespace kelvora::testing {

// The six elective subjects in the order the instances index them.
inline const std::vector<std::string>& ElectiveSubjects() {
    static const std::vector<std::string> kSubjects = {"物理", "历史", "化学", "生物", "政治", "地理"};
    return kSubjects;
}

struct ShareOfCombination {
    std::vector<int> subjects;  // indexes into ElectiveSubjects()
    double share;
};

// Typical 3+1+2 shares (物理 62%): 12 combinations, a few holding most students.
inline std::vector<ShareOfCombination> Typical312() {
    return {{{0, 2, 3}, 30}, {{0, 2, 5}, 8}, {{0, 2, 4}, 5}, {{0, 3, 5}, 10}, {{0, 3, 4}, 4}, {{0, 4, 5}, 5},
            {{1, 4, 5}, 18}, {{1, 3, 5}, 6}, {{1, 3, 4}, 5}, {{1, 2, 3}, 3},  {{1, 2, 4}, 3}, {{1, 2, 5}, 3}};
}
// The same twelve combinations in equal shares.
inline std::vector<ShareOfCombination> Flat312() {
    auto shares = Typical312();
    for (auto& s : shares) s.share = 1;
    return shares;
}
// 3+3: all twenty combinations of three of the six, weighted by each subject's popularity.
inline std::vector<ShareOfCombination> Typical33() {
    const double pop[] = {0.6, 0.45, 0.5, 0.55, 0.4, 0.5};
    std::vector<ShareOfCombination> out;
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            for (int c = b + 1; c < 6; ++c) out.push_back({{a, b, c}, pop[a] * pop[b] * pop[c]});
    return out;
}

struct GradeShape {
    int students = 600;
    int adminClasses = 12;
    int minSize = 35;
    int maxSize = 50;
    int blocks = 0;
    int teachersPerSubject = 4;
    int teacherLimit = 15;  // weekly walking lessons
    int hours = 5;          // per class
    int rooms = 16;
    int seats = 55;
    std::uint32_t seed = 1;
    int smallRooms = 0;  // of the rooms, how many have only smallSeats seats
    int smallSeats = 0;
};

// Students drawn at the shares (each combination gets its rounded share, the remainder to the
// largest), placed at random in 行政班.
inline zouban::FormingInput MakeGrade(const GradeShape& g, const std::vector<ShareOfCombination>& shares) {
    zouban::FormingInput in;
    for (const std::string& s : ElectiveSubjects()) in.courses.push_back({s + "选考", s, s, g.hours});
    for (size_t s = 0; s < ElectiveSubjects().size(); ++s)
        for (int i = 1; i <= g.teachersPerSubject; ++i)
            in.teachers.push_back(
                {ElectiveSubjects()[s] + "教师" + std::to_string(i), g.teacherLimit, {int(s)}});
    for (int r = 1; r <= g.rooms; ++r)
        in.rooms.push_back(
            {"走班教室" + std::to_string(r), r > g.rooms - g.smallRooms ? g.smallSeats : g.seats});
    for (int a = 1; a <= g.adminClasses; ++a) in.adminClasses.push_back("高二(" + std::to_string(a) + ")班");
    double total = 0;
    for (const auto& s : shares) total += s.share;
    std::vector<int> counts;
    int given = 0;
    for (const auto& s : shares) {
        counts.push_back(int(g.students * s.share / total));
        given += counts.back();
    }
    counts[size_t(std::max_element(shares.begin(), shares.end(),
                                   [](const auto& a, const auto& b) { return a.share < b.share; }) -
                  shares.begin())] += g.students - given;
    std::mt19937 rng(g.seed);
    for (size_t k = 0; k < shares.size(); ++k)
        for (int i = 0; i < counts[k]; ++i)
            in.students.push_back({int(rng() % unsigned(g.adminClasses)), shares[k].subjects});
    std::shuffle(in.students.begin(), in.students.end(), rng);
    in.minSize = g.minSize;
    in.maxSize = g.maxSize;
    in.blocks = g.blocks;
    in.seed = g.seed;
    return in;
}

}  // namespace kelvora::testing
