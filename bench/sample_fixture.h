#pragma once
// A sample school made in a temporary database and loaded, with the row numbers of all its
// classes, for the benchmarks of the automatic run. Exits the benchmark when it cannot be made.

#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/model/working_set.h"
#include "services/projects/sample_school.h"
#include "services/scheduling/schedule_request.h"
#include "store/database.h"
#include "store/working_set_store.h"

namespace kelvora::bench {

struct School {
    WorkingSet ws;
    std::vector<int> classes;
};

inline School LoadSampleSchool(projects::SampleSize size, bool tight) {
    using namespace Qt::StringLiterals;
    QTemporaryDir dir;
    store::Database db;
    School school;
    QString error = db.Open(dir.filePath(u"bench.db"_s));
    std::optional<projects::SampleSummary> summary;
    if (error.isEmpty())
        summary = projects::CreateSampleSchool(db.Connection(), {size, 1, {}, tight}, &error);
    if (summary) error = store::LoadWorkingSet(db.Connection(), summary->kbid, school.ws);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cannot make the sample school: %s\n", qPrintable(error));
        std::exit(2);
    }
    school.classes = *autopk::ClassRows(school.ws, autopk::ClassNamesByGrade(school.ws));
    return school;
}

}  // namespace kelvora::bench
