#pragma once
// The six global preferences of the automatic run. Each value is the position of the chosen item
// in its list (0 or 1).

#include <array>

namespace kelvora {

struct ScheduleSettings {
    int subjectSpread = 0;      // "课程分布": 0 "尽量均匀", 1 "尽量集中"
    int subjectProgress = 0;    // "课程进度": 0 "尽量一致", 1 "一定一致"
    int teacherWeek = 0;        // "教师周课时": 0 "尽量集中", 1 "尽量均匀"
    int teacherDay = 0;         // "教师日课时": 0 "尽量连续", 1 "尽量分散"
    int teacherCrossGrade = 0;  // "跨年级课程": 0 "尽量不同一天", 1 "一定不同一天"
    int teacherCrossSubject = 0;  // "不同学科课": 0 "尽量不同一天", 1 "一定不同一天"

    // The values in the stored order of their SYSPKSet names.
    std::array<int*, 6> Values() {
        return {&subjectSpread, &subjectProgress, &teacherWeek, &teacherDay, &teacherCrossGrade,
                &teacherCrossSubject};
    }
    bool operator==(const ScheduleSettings&) const = default;
};

}  // namespace kelvora
