#pragma once
// The words of a dated week's lessons, shared by the week view, its printing and kelvora-cli week
// so that they say the same.

#include <QString>

#include "services/absence/absence_service.h"

namespace kelvora::absence {

// One lesson of a week: "数学 张三" in a class's week, "初一(1)班 数学" in a teacher's week
// (`viewer` the teacher's row, 0 for a class), followed by its mark when a change touches it:
// "[代←张一]" where a substitute teaches (the absent teacher named), "[代 李四]" on the absent
// teacher's own week (the substitute named), "[调]", "[停]", "[自习]" (with the supervisor likewise).
QString WeekEntryText(const AbsenceService& service, const WeekEntry& entry, int viewer);

// The mark alone ("代", "调", "停", "自习") with the other teacher as above, without brackets; empty
// for a lesson as the permanent timetable has it.
QString WeekEntryMark(const AbsenceService& service, const WeekEntry& entry, int viewer);

}  // namespace kelvora::absence
