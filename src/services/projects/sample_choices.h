#pragma once
// The sample schools a user can create from the window (文件 → 新建示例学校 and the start page),
// one row each: a new kind of sample is one more row here.

#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "services/projects/sample_school.h"

namespace kelvora::projects {

struct SampleChoice {
    QString key;      // stable name of the row ("small", "medium-tight"); object names are made of it
    QString caption;  // what the dialog shows: "小型学校：1个年级，4个班"
    SampleOptions options;
};

// Every sample school offered, smallest first; the plain one of each size before its tight variant.
std::vector<SampleChoice> SampleChoices();

// The sample's default name when no project uses it, else that name with the first free number
// ("示例学校（中）2"); empty when the names cannot be read.
QString FreeSampleName(const QSqlDatabase& db, const SampleOptions& options);

}  // namespace kelvora::projects
