#pragma once
// The undo history of hand-made timetable changes: manual placements and deletions, swaps and
// batch scheduling each push one record; Undo reverses the record at the top, Restore applies the
// next undone one again. Pushing after an undo drops the undone records for good. The automatic
// run and clearing push nothing; the history survives them and an undo afterwards applies its rows
// to whatever the cells then hold.
//
// Counts on undo and restore: for each lesson row the plan row is looked up again with
// PlanRowOfLesson (class, subject, teacher, preferring the row of the lesson's week validity; the
// same row as FindPlanRow unless one teacher has an odd-week and an even-week row of the subject);
// its executed count of the cell's segment changes by one, and its manual count too when the
// row's ManualKE is 1. Only rows with class and subject > 0. Taking a lesson out counts it off
// only when the cell still held it (an automatic run or clearing may have removed it since), so
// the executed counts never drop below the lessons in the grid.
// When no plan row has these three any more (the plan row was deleted after the push), the cells
// still change exactly as recorded, the venue upkeep still runs and the class's changed mark is
// set; no counter changes, because there is no row to hold the count.
//
// Venue upkeep: after a lesson of (class, subject) enters or leaves a cell, when the class and
// subject have a venue rule with odd/even use, RenumberVenueUse runs over the cell's segment with
// the rule's venue.

#include <cstddef>
#include <vector>

#include "engine/model/kb_grid.h"
#include "engine/model/working_set.h"

namespace kelvora {

enum class UndoKind {
    Placement = 1,  // lessons placed by hand or by batch scheduling
    Deletion = 2,   // lesson entries removed from a cell
    Swap = 3,       // whole cells of classes exchanged
    Move = 4,       // lessons taken out (`lessons`) and lessons put in (`placed`) in one step
};

// One placed or removed lesson (kinds 1 and 2).
struct UndoLesson {
    int day = 0;
    int period = 0;
    int klass = 0;
    LessonEntry lesson;  // subject, teacher, venue, YXSD, ManualKE, LTJS, ZXKS
    bool operator==(const UndoLesson&) const = default;
};

// One class of an exchange (kind 3): both cells as they were before the exchange.
struct UndoSwap {
    int klass = 0;
    int sourceDay = 0;
    int sourcePeriod = 0;
    KBCell sourceCell;
    int targetDay = 0;
    int targetPeriod = 0;
    KBCell targetCell;
    bool operator==(const UndoSwap&) const = default;
};

struct UndoRecord {
    UndoKind kind = UndoKind::Placement;
    std::vector<UndoLesson> lessons;  // kinds 1 and 2; kind 4: the lessons taken out, in order
    std::vector<UndoSwap> swaps;      // kind 3
    std::vector<UndoLesson> placed{};  // kind 4: the lessons put in after them, in order
    bool Empty() const { return lessons.empty() && swaps.empty() && placed.empty(); }
};

class UndoStack {
public:
    // Drops every record after the top, then appends the record as the new top.
    void Push(UndoRecord record);
    // Reverses the record at the top on the WorkingSet. False (nothing changed) when none is applied.
    bool Undo(WorkingSet& ws);
    // Applies the next undone record again. False when there is none.
    bool Restore(WorkingSet& ws);
    // Empty history (a timetable was shown).
    void Clear();

    bool CanUndo() const { return m_top > 0; }
    bool CanRestore() const { return m_top < m_records.size(); }
    std::size_t Top() const { return m_top; }  // UndoTop: records applied
    std::size_t Size() const { return m_records.size(); }
    const UndoRecord& At(std::size_t index) const { return m_records[index]; }  // 0-based

private:
    std::vector<UndoRecord> m_records;
    std::size_t m_top = 0;
};

// Puts one lesson back into its cell (appended), with venue upkeep, +1 on the counts and the
// changed mark.
void ReapplyLesson(WorkingSet& ws, const UndoLesson& row);
// Removes the lesson's subject and teacher from its cell, -1 on the counts when the cell held it,
// venue upkeep and the changed mark.
void WithdrawLesson(WorkingSet& ws, const UndoLesson& row);

}  // namespace kelvora
