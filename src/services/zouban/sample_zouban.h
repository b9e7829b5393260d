#pragma once
// A sample senior high school for elective teaching classes: 高二 with 12 行政班 (高二(1)班 …
// 高二(12)班) and about 600 students whose 3+1+2 (or 3+3) choices follow typical shares (物理
// about 62%), the walking settings filled in (classes of 30 to 50, three blocks, teachers with a
// weekly limit, the classrooms and four more rooms), and the 行政班 plan of 语文/数学/英语/体育.
// Its teachers and rooms suffice for any shares between the typical and the flat ones, so a school
// can replace the students with its own sheet and form again. The same options give the same data.

#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <optional>

namespace kelvora::zouban {

struct ZoubanSampleOptions {
    bool threePlusThree = false;  // 3+3 instead of 3+1+2
    QString name;                 // empty: DefaultZoubanSampleName
    std::uint32_t seed = 1;
};

struct ZoubanSampleSummary {
    int kbid = 0;
    QString name;
    int classes = 0;
    int students = 0;
    int combinations = 0;
    int teachers = 0;
    int rooms = 0;
};

// "走班示例学校（3+1+2）" or "走班示例学校（3+3）".
QString DefaultZoubanSampleName(const ZoubanSampleOptions& options);

std::optional<ZoubanSampleSummary> CreateZoubanSample(const QSqlDatabase& db,
                                                      const ZoubanSampleOptions& options, QString* error);

}  // namespace kelvora::zouban
