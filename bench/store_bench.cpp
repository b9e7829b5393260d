// bench_store: loading and saving the scheduled large sample school.
//
//   bench_store [--db ADDRESS] [--repeat N] [--size small|medium|large]
//
// ADDRESS is an SQLite file or a postgresql:// server database (default: a fresh temporary file);
// the sample school is added to it under a new name. Each run loads the project into a WorkingSet
// and saves it back unchanged, as opening a project and pressing save do, then moves every lesson
// and saves again, as a full reschedule does. Prints the median, best and worst wall times in ms.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "services/projects/project_service.h"
#include "services/projects/sample_school.h"
#include "store/database.h"
#include "store/lessons_digest.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Processor time of the process in ms: on a machine shared with other work the wall time of a run
// varies with the load, its processor time much less (SQLite's writes go to the page cache).
double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const QString& name, const QString& fallback) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    QTemporaryDir dir;
    const QString address = option(u"--db"_s, dir.filePath(u"bench.db"_s));
    const int repeat = std::max(1, option(u"--repeat"_s, u"15"_s).toInt());
    const QString sizeName = option(u"--size"_s, u"large"_s);
    const auto size = sizeName == "small"_L1    ? projects::SampleSize::Small
                      : sizeName == "medium"_L1 ? projects::SampleSize::Medium
                                                : projects::SampleSize::Large;
    store::Database db;
    if (QString e = db.Open(address); !e.isEmpty()) {
        std::fprintf(stderr, "cannot open database: %s\n", qPrintable(e));
        return 2;
    }
    QElapsedTimer t;
    t.start();
    QString error;
    projects::SampleOptions sample{size, 1, u"基准%1"_s.arg(QDateTime::currentMSecsSinceEpoch()), true};
    sample.scheduled = true;
    const auto school = projects::CreateSampleSchool(db.Connection(), sample, &error);
    if (!school) {
        std::fprintf(stderr, "cannot create the sample school: %s\n", qPrintable(error));
        return 2;
    }
    const double create = Ms(t);
    std::vector<double> load, save, reschedule, rescheduleCpu;
    std::size_t lessons = 0;
    for (int i = 0; i < repeat; ++i) {
        WorkingSet ws;
        t.restart();
        if (QString e = store::LoadWorkingSet(db.Connection(), school->kbid, ws); !e.isEmpty()) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(e));
            return 1;
        }
        load.push_back(Ms(t));
        t.restart();
        if (QString e = store::SaveWorkingSet(db.Connection(), ws); !e.isEmpty()) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(e));
            return 1;
        }
        save.push_back(Ms(t));
        // A full reschedule: every lesson of every class one day later (the last day's go to the
        // first), saved as the scheduling command saves.
        const QByteArray digest =
            store::StoredLessonsDigest(db.Connection(), school->kbid).value_or(QByteArray());
        KBGrid moved(ws.grid.Days(), ws.grid.Periods(), ws.grid.Classes());
        lessons = 0;
        for (int c = 1; c <= ws.grid.Classes(); ++c)
            for (int d = 2; d <= ws.grid.Days() + 1; ++d)
                for (int p = 1; p <= ws.grid.Periods(); ++p)
                    for (const LessonEntry& e : ws.grid.Cell(d, p, c)) {
                        moved.Append(d == ws.grid.Days() + 1 ? 2 : d + 1, p, c, e);
                        ++lessons;
                    }
        ws.grid = std::move(moved);
        t.restart();
        const double cpu0 = CpuMs();
        const store::CheckedSave saved = store::SaveWorkingSetIfUnchanged(db.Connection(), ws, digest);
        if (saved.status != store::CheckedSave::Status::Saved) {
            std::fprintf(stderr, "rescheduled save failed: %s\n", qPrintable(saved.error));
            return 1;
        }
        reschedule.push_back(Ms(t));
        rescheduleCpu.push_back(CpuMs() - cpu0);
        if (i == 0)
            std::printf("%s: %s school, %d classes, %zu placed lessons, %zu plan rows; created in %.0f ms\n",
                        qPrintable(db.IsServer() ? db.Describe() : u"SQLite file"_s), qPrintable(sizeName),
                        school->classes, lessons, ws.plan.size(), create);
    }
    auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("%s: median %.1f ms, best %.1f ms, worst %.1f ms\n", what, Median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    line("load", load);
    line("save unchanged", save);
    line("save after a full reschedule (every lesson moved)", reschedule);
    line("  its processor time", rescheduleCpu);
    std::printf("(%d runs)\n", repeat);
    // Leave a server database as it was found.
    projects::DeleteProject(db.Connection(), school->kbid);
    return 0;
}
