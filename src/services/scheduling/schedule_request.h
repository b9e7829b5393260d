#pragma once
// What the scheduling windows and the headless command share: the class list as the dialogs show
// it, the range names and the text of a run's progress.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "engine/search/auto_schedule.h"
#include "services/scheduling/audit_gate.h"  // RunAuditedSchedule: the run as both paths call it
#include "engine/model/working_set.h"

class QSqlDatabase;

namespace kelvora::autopk {

// Class names of the open project, grade by grade (grade key order) and, within a grade, in class
// key order, as the class lists of the automatic-scheduling and clearing windows show them.
QStringList ClassNamesByGrade(const WorkingSet& ws);
// Row numbers of the named classes (trimmed, Latin letters ignoring case); std::nullopt and the
// first unknown name in `unknown` when a name has no class.
std::optional<std::vector<int>> ClassRows(const WorkingSet& ws, const QStringList& names,
                                          QString* unknown = nullptr);

// "all", "early", "main", "evening".
std::optional<ScheduleRange> ParseRange(const QString& text);

// LabelState while an item is searched: "正在排'" + class + "'上下午课程".
QString SearchStateText(const QString& className, int segment);

}  // namespace kelvora::autopk
