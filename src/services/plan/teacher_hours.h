#pragma once
// Lesson-hour statistics: every teacher's planned lessons per segment, and their spreadsheet.

#include <QString>
#include <functional>
#include <vector>

#include "engine/model/working_set.h"

namespace kelvora::basedata {
class SpreadsheetWriter;
}

namespace kelvora::plan {

inline const QString kHoursExportName = QStringLiteral("导出教师课时");
inline const QString kHoursExportDone = QStringLiteral("导出教师课时完毕！");

struct TeacherHours {
    int teacher = 0;  // teacher row number
    QString name;
    SegmentCounts planned{};  // sums of ZZXKS, SXWKS, WZXKS over the teacher's plan rows
};

// One entry per teacher, ascending by name (the tree's order); none while classes, subjects,
// teachers or the plan are empty. O(teachers log teachers + plan rows).
std::vector<TeacherHours> TeacherLessonHours(const WorkingSet& ws);

// Sheet "导出教师课时": header row "教师姓名", "早自习课时", "上下午课时", "晚自习课时", then one
// row per entry in the given order. `onRow()` after every data row.
void FillTeacherHoursSheet(const std::vector<TeacherHours>& hours, basedata::SpreadsheetWriter& writer,
                           const std::function<void()>& onRow = {});
// Saves that sheet at `path`; returns the message of a failed save.
QString ExportTeacherHours(const std::vector<TeacherHours>& hours, const QString& path,
                           const std::function<void()>& onRow = {});

}  // namespace kelvora::plan
