#include "engine/edits/undo_stack.h"

#include "engine/rules/primitives.h"

namespace kelvora {

namespace {

void VenueUpkeep(WorkingSet& ws, int klass, int subject, int period) {
    if (klass <= 0 || subject <= 0) return;
    const VenueLookup rule = FindVenueRule(ws, klass, subject);
    if (!rule.Alternating()) return;
    RenumberVenueUse(ws, klass, subject, rule.use, SegmentOfPeriod(ws, period).range, rule.venue);
}

void Count(WorkingSet& ws, const UndoLesson& row, int amount) {
    if (row.klass <= 0 || row.lesson.subject <= 0) return;
    const int planRow = PlanRowOfLesson(ws, row.klass, row.lesson);
    // No plan row (deleted since the push): nothing holds the count; the cells change regardless.
    AddToCounts(ws, planRow, SegmentOfPeriod(ws, row.period).segment, amount, row.lesson.manual == 1);
}

void UpkeepCell(WorkingSet& ws, int klass, const KBCell& cell, int period) {
    for (const LessonEntry& e : cell) {
        if (e.subject == 0) break;
        VenueUpkeep(ws, klass, e.subject, period);
    }
}

// Puts the recorded cells of each class of an exchange back: `forward` false stores the cells as
// they were before the exchange (undo), true as they were after it (restore).
void ApplySwap(WorkingSet& ws, const std::vector<UndoSwap>& rows, bool forward) {
    for (const UndoSwap& r : rows) {
        ws.grid.SetCell(r.sourceDay, r.sourcePeriod, r.klass, forward ? r.targetCell : r.sourceCell);
        ws.grid.SetCell(r.targetDay, r.targetPeriod, r.klass, forward ? r.sourceCell : r.targetCell);
        UpkeepCell(ws, r.klass, r.sourceCell, r.sourcePeriod);
        UpkeepCell(ws, r.klass, r.targetCell, r.sourcePeriod);
        ws.Class(r.klass).changed = true;
    }
}

}  // namespace

void ReapplyLesson(WorkingSet& ws, const UndoLesson& row) {
    const LessonEntry& e = row.lesson;
    PutLesson(ws, row.day, row.period, row.klass, e.subject, e.teacher, e.venue, e.weekValidity, e.manual,
              e.blockLength, e.blockPos, PutMode::Single);
    VenueUpkeep(ws, row.klass, e.subject, row.period);
    Count(ws, row, +1);
    ws.Class(row.klass).changed = true;
}

void WithdrawLesson(WorkingSet& ws, const UndoLesson& row) {
    // The counts follow the cells: a lesson an automatic run or a clearing already took away is
    // not counted off a second time.
    if (TakeOutLesson(ws, row.day, row.period, row.klass, row.lesson.subject, row.lesson.teacher) > 0)
        Count(ws, row, -1);
    VenueUpkeep(ws, row.klass, row.lesson.subject, row.period);
    ws.Class(row.klass).changed = true;
}

void UndoStack::Push(UndoRecord record) {
    m_records.resize(m_top);
    m_records.push_back(std::move(record));
    m_top = m_records.size();
}

bool UndoStack::Undo(WorkingSet& ws) {
    if (m_top == 0) return false;
    const UndoRecord& rec = m_records[m_top - 1];
    switch (rec.kind) {
        case UndoKind::Placement:
            for (const UndoLesson& row : rec.lessons) WithdrawLesson(ws, row);
            break;
        case UndoKind::Deletion:
            for (const UndoLesson& row : rec.lessons) ReapplyLesson(ws, row);
            break;
        case UndoKind::Swap:
            ApplySwap(ws, rec.swaps, false);
            break;
        case UndoKind::Move:
            // Backwards: the lessons put in leave first, then the ones taken out come back.
            for (auto it = rec.placed.rbegin(); it != rec.placed.rend(); ++it) WithdrawLesson(ws, *it);
            for (auto it = rec.lessons.rbegin(); it != rec.lessons.rend(); ++it) ReapplyLesson(ws, *it);
            break;
    }
    --m_top;
    return true;
}

bool UndoStack::Restore(WorkingSet& ws) {
    if (m_top >= m_records.size()) return false;
    const UndoRecord& rec = m_records[m_top];
    ++m_top;
    switch (rec.kind) {
        case UndoKind::Placement:
            for (const UndoLesson& row : rec.lessons) ReapplyLesson(ws, row);
            break;
        case UndoKind::Deletion:
            for (const UndoLesson& row : rec.lessons) WithdrawLesson(ws, row);
            break;
        case UndoKind::Swap:
            ApplySwap(ws, rec.swaps, true);
            break;
        case UndoKind::Move:
            for (const UndoLesson& row : rec.lessons) WithdrawLesson(ws, row);
            for (const UndoLesson& row : rec.placed) ReapplyLesson(ws, row);
            break;
    }
    return true;
}

void UndoStack::Clear() {
    m_records.clear();
    m_top = 0;
}

}  // namespace kelvora
