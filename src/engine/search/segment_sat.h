#pragma once
// The complete back end of the automatic run: one segment's work items as a satisfiability
// problem for CaDiCaL.
//
// Variables: one per lesson kind (the items of one plan row and block length are alike) and
// position of the segment whose block does not cross a part of the day; a plan row's kind holds
// exactly as many true variables as it has items. Everything else in the grid (hand lessons, other
// segments, classes outside the run) is fixed. The hard rules of ItemJudge become clauses:
// pairwise clashes of a class's or teacher's cells, exclusion pairs, lessons of one subject and
// teacher side by side, venue capacity (at-most-k counters over the classes using the venue,
// odd/even numbering by a parity chain), combined groups and partners at equal positions, strict
// progress by prefix counters, the strict day rules of teachers. Positions closed by marks, the
// consecutive rule's range or fixed lessons stay variables forced false by their rule.
//
// Every rule instance (a venue's capacity, a class's "×" marks, ...) is switched on by an
// assumption literal, so an unsatisfiable answer names the instances it needed; the set is shrunk
// by solving again without each member. Only clauses that follow from the plan counts and the
// shape of the day are unconditional.
//
// Cost: variables ~ kinds x positions plus counters; clauses ~ cells x (lessons covering a cell)^2.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/search/auto_schedule.h"
#include "engine/search/candidates.h"
#include "engine/search/segment_repair.h"

namespace kelvora {

enum class RuleInstanceKind {
    ClassCells,       // a class's cells in the segment (a = class)
    TeacherCells,     // a teacher's cells in the segment (a = teacher)
    VenueCapacity,    // a venue's capacity in the segment (a = venue)
    ClassMarks,       // "×" of a class (a = class)
    SubjectMarks,     // "×" of a subject (a = subject)
    TeacherMarks,     // "×" of a teacher (a = teacher)
    VenueMarks,       // "×" of a venue (a = venue)
    Exclusion,        // two teachers not at one time (a, b = teachers, a <= b)
    Consecutive,      // the consecutive rule's part of the day (a = class, b = subject)
    SameLessonApart,  // lessons of one subject and teacher not side by side (a = class, b = subject, c =
                      // teacher)
    CombinedGroup,    // the classes of a combined group together (group, c = teacher)
    Partner,          // two teachers of one class and subject together (a = class, b = subject)
    Progress,         // parallel classes in step (a = grade, b = subject, c = teacher)
    CrossGrade,       // "跨年级课程" strict (a = teacher)
    OtherSubject,     // "不同学科课" strict (a = teacher)
};

struct RuleInstance {
    RuleInstanceKind kind = RuleInstanceKind::ClassCells;
    int a = 0;
    int b = 0;
    int c = 0;
    std::string group;
    bool operator==(const RuleInstance&) const = default;
    auto operator<=>(const RuleInstance&) const = default;
};

enum class SatAnswer { Satisfiable, Unsatisfiable, Unknown, Unsupported };

struct SatLimits {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    const std::atomic<bool>* cancel = nullptr;
};

struct SegmentSatResult {
    SatAnswer answer = SatAnswer::Unknown;
    std::vector<ItemPosition> positions;  // Satisfiable: one per item
    std::vector<RuleInstance> cause;      // Unsatisfiable: the rules it needed (empty: the plan counts alone)
    bool causeMinimal = false;            // every member was needed (the shrinking finished)
    std::string unsupported;              // Unsupported: what the encoding does not cover (for logs)
};

class SegmentEncoding {
public:
    // Expects the segment's items out of the grid (the fixed part only). `strict` settings are the
    // run's; the encoding follows ItemJudge with them.
    SegmentEncoding(const WorkingSet& ws, const RankingLookups& lookups, const ScheduleSettings& settings,
                    const std::vector<WorkItem>& items, int segment);
    ~SegmentEncoding();
    SegmentEncoding(const SegmentEncoding&) = delete;
    SegmentEncoding& operator=(const SegmentEncoding&) = delete;

    // Empty when every rule of the items is encoded; else what is not (the answer would not be a proof).
    const std::string& Unsupported() const { return m_unsupported; }
    int Variables() const;

    // Prefers these positions (the ranked search's best state) as the solver's first guesses.
    void Hint(const std::vector<ItemPosition>& positions);
    // Solves with every rule on; an unsatisfiable answer comes with a shrunk set of rules.
    SegmentSatResult Solve(const SatLimits& limits);
    // Whether the clauses accept exactly these positions (one per item; unplaced is refused).
    bool Allows(const std::vector<ItemPosition>& positions);
    // The rules the clauses needed to refuse the positions of the last Allows that answered no
    // (empty when the shape of the day or the plan counts alone refuse them).
    std::vector<RuleInstance> Objections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_unsupported;
};

// Convenience: encode, hint and solve.
SegmentSatResult SolveSegment(const WorkingSet& ws, const RankingLookups& lookups,
                              const ScheduleSettings& settings, const std::vector<WorkItem>& items,
                              int segment, const std::vector<ItemPosition>& hints, const SatLimits& limits);

}  // namespace kelvora
