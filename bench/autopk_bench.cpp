// bench_autopk: the automatic run on the sample schools.
//
//   bench_autopk [--repeat N] [--time-limit SECONDS] [--case NAME] [--seed N] [--strict]
//
// --strict sets every setting of the run to its strict value (progress, the teachers' day rules).
//
// Cases small, medium, large, tight: a child process creates the sample school in a fresh SQLite
// file, then N times loads the project, runs the automatic schedule over every class (fixed seed)
// and saves the timetable. Cases crosses, teach4, impossible: schools with a known timetable built
// in memory (no database; load and save are 0): 30 classes at 38 of 40 main periods with 30 % of
// the teachers' free cells "×"; 32 classes at the full 40 periods with teachers of four classes;
// the crosses school with one class needing 41 of the 40 periods (reported before the search). It prints the median and best wall time of each phase, the search steps and
// backtracks, the placed and listed items and the child's peak resident memory (getrusage).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

#include "engine/audit/audit.h"
#include "engine/search/auto_schedule.h"
#include "engine/rules/primitives.h"
#include "autopk/planted_school.h"
#include "services/projects/sample_school.h"
#include "store/database.h"
#include "store/working_set_store.h"
#include "services/scheduling/schedule_request.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

namespace {

// Set once in main before any fork, so every child process inherits the same value.
bool g_strict = false;  // every setting at 1

// Called after the seed and time limit are set and just before RunAutoSchedule, in both the
// planted and the database path; without --strict the options keep their defaults.
void ApplySettings(AutoScheduleOptions& options) {
    if (g_strict)
        for (int* v : options.settings.Values()) *v = 1;
}

// When planted holds a value, RunCase ignores size and tight and RunPlanted builds the school from
// these options instead.
struct Case {
    const char* name;
    projects::SampleSize size;
    bool tight;
    std::optional<testing::PlantedOptions> planted;  // a school with a known timetable instead
    bool overfull = false;                            // one lesson too many for the first class
};

// Takes a copy so sorting leaves the caller's vector in run order; with an even count it picks the
// upper middle, e.g. {4, 1, 3, 2} sorts to {1, 2, 3, 4} and index 2 gives 3; an empty vector gives
// 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Declared ahead because RunPlanted and RunCase call these before their definitions.
void PrintRow(const Case& c, int classes, const AutoScheduleResult& last, const std::vector<double>& load,
              const std::vector<double>& search, const std::vector<double>& save, const std::vector<double>& total);
void PrintFailure(const AutoScheduleResult& last, const WorkingSet& w);

// Builds the school once and gives each repeat its own copy, so every run starts from the same
// state; only the search is timed.
int RunPlanted(const Case& c, int repeat, std::uint32_t seed, double timeLimit) {
    testing::PlantedOptions o = *c.planted;
    o.seed = seed;
    WorkingSet school;
    while (!testing::BuildPlantedSchool(o, school)) ++o.seed;
    // Adds four main-segment lessons to the first plan row, so its class needs more cells than the
    // week has and the run should list this in obstacles before searching.
    if (c.overfull) school.plan.front().planned[kSegMain] += 4;  // 41 cells needed of 40
    // zero gets one 0 per repeat, so load and save have the same length as search and PrintRow's
    // medians read 0 for them.
    std::vector<double> zero, search;
    AutoScheduleResult last;
    WorkingSet lastWs;
    for (int i = 0; i < repeat; ++i) {
        WorkingSet ws = school;
        AutoScheduleOptions options;
        // Class ids run from 1, so this schedules every class in id order.
        for (int k = 1; k <= static_cast<int>(ws.classes.size()); ++k) options.classes.push_back(k);
        options.seed = seed;
        if (timeLimit > 0) options.timeLimitSeconds = timeLimit;
        ApplySettings(options);
        QElapsedTimer t;
        t.start();
        last = RunAutoSchedule(ws, options);
        // nsecsElapsed divided by 1e6 gives milliseconds, the unit of the printed table.
        search.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        zero.push_back(0);
        // Only the last repeat's timetable is kept for the audit and the failure report; moving it
        // avoids a copy of the whole working set.
        if (i + 1 == repeat) lastWs = std::move(ws);
    }
    // Search is also passed as total, so the total and best columns here show search time alone.
    PrintRow(c, static_cast<int>(school.classes.size()), last, zero, search, zero, search);
    // The audit runs after all timing has ended, so its cost never enters the table.
    if (const auto findings = AuditTimetable(lastWs); !findings.empty())
        std::printf("|        |     | AUDIT: %zu broken rules, first: %s\n", findings.size(),
                    findings.front().Describe().c_str());
    for (const std::string& o : last.obstacles) std::printf("|        |     | before the search: %s\n", o.c_str());
    if (!last.success) PrintFailure(last, lastWs);
    std::fflush(stdout);
    return 0;
}

// Runs inside the forked child, and its return value becomes the child's exit status: 0 when the
// case ran, 2 when the database, sample school, load or save failed.
int RunCase(const Case& c, int repeat, std::uint32_t seed, double timeLimit) {
    if (c.planted) return RunPlanted(c, repeat, seed, timeLimit);
    QTemporaryDir dir;
    store::Database db;
    // Each case gets a fresh temporary directory, which is removed when RunCase returns and before
    // the child calls _exit.
    if (QString e = db.Open(dir.filePath(u"bench.db"_s)); !e.isEmpty()) {
        std::fprintf(stderr, "cannot open database: %s\n", qPrintable(e));
        return 2;
    }
    QString error;
    const auto summary = projects::CreateSampleSchool(
        db.Connection(), projects::SampleOptions{c.size, seed, {}, c.tight}, &error);
    if (!summary) {
        std::fprintf(stderr, "cannot create sample school: %s\n", qPrintable(error));
        return 2;
    }
    std::vector<double> load, search, save, total;
    AutoScheduleResult last;
    WorkingSet lastWs;
    // One timer runs through the whole repeat and a, b and d are cumulative marks, so each phase
    // is a difference. For example, a = 12, b = 812 and d = 830 give load 12, search 800, save 18
    // and total 830.
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        WorkingSet ws;
        if (QString e = store::LoadWorkingSet(db.Connection(), summary->kbid, ws); !e.isEmpty()) return 2;
        const double a = static_cast<double>(t.nsecsElapsed()) / 1e6;
        AutoScheduleOptions options;
        // Unlike the planted path, the class list comes from the working set's class names grouped
        // by grade.
        options.classes = *autopk::ClassRows(ws, autopk::ClassNamesByGrade(ws));
        options.seed = seed;
        if (timeLimit > 0) options.timeLimitSeconds = timeLimit;
        ApplySettings(options);
        last = RunAutoSchedule(ws, options);
        const double b = static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (QString e = store::SaveWorkingSet(db.Connection(), ws); !e.isEmpty()) return 2;
        const double d = static_cast<double>(t.nsecsElapsed()) / 1e6;
        load.push_back(a);
        search.push_back(b - a);
        save.push_back(d - b);
        total.push_back(d);
        if (i + 1 == repeat) lastWs = std::move(ws);
    }
    // The classes column takes the count from the sample-school summary, not from the working set.
    PrintRow(c, summary->classes, last, load, search, save, total);
    // The result must break no rule (checked outside the timing).
    if (const auto findings = AuditTimetable(lastWs); !findings.empty())
        std::printf("|        |     | AUDIT: %zu broken rules, first: %s\n", findings.size(),
                    findings.front().Describe().c_str());
    if (!last.success) PrintFailure(last, lastWs);
    std::fflush(stdout);
    return 0;
}

void PrintRow(const Case& c, int classes, const AutoScheduleResult& last, const std::vector<double>& load,
              const std::vector<double>& search, const std::vector<double>& save, const std::vector<double>& total) {
    // RUSAGE_SELF is read in the child, so the peak memory is that of this case's process alone.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The items column adds the list sizes of the three segments, which PrintFailure prints as
    // early, main and evening.
    const int items = last.listSizes[0] + last.listSizes[1] + last.listSizes[2];
    // ru_maxrss is divided by 1024 to print the megabytes the footer names. The best column takes
    // the smallest total, which exists because main keeps repeat at 1 or more. The result is
    // "repaired" when the run succeeded and repaired[kSegMain] is set, "complete" when it
    // succeeded otherwise, "timed out" when it stopped at the time limit and "failed" in every
    // other case.
    std::printf(
        "| %-6s | %3d | %5d | %8.1f | %8.1f | %8.1f | %8.1f | %8.1f | %9llu | %10llu | %-9s | %6ld |\n",
        c.name, classes, items, Median(load), Median(search), Median(save), Median(total),
        *std::min_element(total.begin(), total.end()), static_cast<unsigned long long>(last.steps),
        static_cast<unsigned long long>(last.backtracks),
        last.success                       ? (last.repaired[kSegMain] ? "repaired" : "complete")
        : last.stop == AutoStop::TimeLimit ? "timed out"
                                           : "failed",
        usage.ru_maxrss / 1024);
}

void PrintFailure(const AutoScheduleResult& last, const WorkingSet& lastWs) {
    {
        std::printf("|        |     | deepest per segment: early %d/%d, main %d/%d, evening %d/%d\n",
                    last.deepest[0], last.listSizes[0], last.deepest[1], last.listSizes[1], last.deepest[2],
                    last.listSizes[2]);
        const WorkingSet& w = lastWs;
        for (int seg = 0; seg < 3; ++seg) {
            const WorkItem item = last.stallItem[static_cast<std::size_t>(seg)];
            // A planRow of 0 means no stall item was recorded for the segment; plan rows are
            // numbered from 1, which is why the index below subtracts one.
            if (item.planRow == 0) continue;
            const PlanRow& r = w.plan[static_cast<std::size_t>(item.planRow - 1)];
            // Partner is 1 when another plan row has the same class and subject with a different
            // teacher.
            const bool partner = std::any_of(w.plan.begin(), w.plan.end(), [&](const PlanRow& o) {
                return o.klass == r.klass && o.subject == r.subject && o.teacher != r.teacher;
            });
            std::printf(
                "|        |     | stalls in segment %d at plan row %d: %s %s %s, length %d, group %d, "
                "partner %d, sync %d, weeks %d, block rule %d, venue rule %d\n",
                seg, item.planRow, w.Class(r.klass).name.c_str(), w.Subject(r.subject).name.c_str(),
                r.teacher ? w.Teacher(r.teacher).name.c_str() : "-", item.length,
                FindCombinedGroup(w, r.klass, r.subject, r.teacher).found ? 1 : 0, partner ? 1 : 0,
                r.syncSubject ? 1 : 0, r.weekValidity,
                FindConsecutiveRule(w, r.klass, r.subject).found ? 1 : 0,
                FindVenueRule(w, r.klass, r.subject).found ? 1 : 0);
        }
        // Causes are printed before the unplaced count, and only the first unplaced lesson is
        // described.
        for (const std::string& c : last.causes) std::printf("|        |     | proven: %s\n", c.c_str());
        std::printf("|        |     | %zu lessons left unplaced\n", last.unplaced.size());
        if (!last.unplaced.empty())
            std::printf("|        |     | first: %s\n", DescribeUnplaced(w, last.unplaced.front()).c_str());
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the argument that follows the flag, or the fallback when the flag is absent or is
    // the last argument; for example, "--repeat" with nothing after it gives "5".
    auto option = [&](const QString& name, const QString& fallback) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    // Clamped to at least 1, so a value that does not parse (toInt gives 0) still runs once and
    // the total vectors are never empty.
    const int repeat = std::max(1, option(u"--repeat"_s, u"5"_s).toInt());
    // A value of 0, a negative value or one that does not parse leaves options.timeLimitSeconds at
    // its default, because the run functions set it only when the value is greater than 0.
    const double timeLimit = option(u"--time-limit"_s, u"10"_s).toDouble();
    const auto seed = static_cast<std::uint32_t>(option(u"--seed"_s, u"1"_s).toUInt());
    // An empty name selects every case in the list below.
    const QString only = option(u"--case"_s, {});
    g_strict = args.contains(u"--strict"_s);
    const Case cases[] = {{"small", projects::SampleSize::Small, false, std::nullopt, false},
                          {"medium", projects::SampleSize::Medium, false, std::nullopt, false},
                          {"large", projects::SampleSize::Large, false, std::nullopt, false},
                          {"tight", projects::SampleSize::Large, true, std::nullopt, false},
                          {"crosses", projects::SampleSize::Small, false, testing::PlantedOptions{1, 30, 2, 38, 0.3, true, 0}, false},
                          {"teach4", projects::SampleSize::Small, false, testing::PlantedOptions{1, 32, 4, 40, 0.0, true, 0}, false},
                          {"impossible", projects::SampleSize::Small, false,
                           testing::PlantedOptions{1, 30, 2, 38, 0.3, true, 0}, true}};
    std::printf("seed %u, %d runs per case, time limit %.1f s; times in ms (median; best total)\n\n", seed,
                repeat, timeLimit);
    std::printf(
        "| case   | cls | items |   load   |  search  |   save   |  total   |   best   |   steps   | "
        "backtracks | result    | maxRSS |\n");
    std::printf(
        "|--------|-----|-------|----------|----------|----------|----------|----------|-----------|---------"
        "---|-----------|--------|\n");
    // Flushed before forking; otherwise each child would inherit the buffered header and print it
    // again.
    std::fflush(stdout);
    int rc = 0;
    for (const Case& c : cases) {
        if (!only.isEmpty() && only != QLatin1StringView(c.name)) continue;
        // Each case runs in its own child, so ru_maxrss covers only that case and a crash ends
        // only that case. _exit skips the parent's exit handlers and the copied stdio buffers,
        // which RunCase has already flushed.
        const pid_t pid = fork();
        if (pid == 0) _exit(RunCase(c, repeat, seed, timeLimit));
        int status = 0;
        waitpid(pid, &status, 0);
        // An abnormal end or any nonzero status sets the exit code to 1, but the loop goes on to
        // the remaining cases.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = 1;
    }
    std::printf("\nmaxRSS in MB (the whole process: Qt, SQLite and the sample school included).\n");
    return rc;
}
