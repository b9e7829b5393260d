/*
 * Keeps one process-wide State that times named phases: EndPhase() charges the time since the
 * previous mark to a phase, and Report() charges the rest to "other" and prints every phase in
 * list order. StartAt() and Start() reset both the start and the last mark, so they must run
 * before the first EndPhase() for "start" to measure from there.
 */
#include "cli/timings.h"

#include <QString>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kelvora::cli::timings {
namespace {

using Clock = std::chrono::steady_clock;

struct Phase {
    std::string name;
    double ms = 0;
};

struct State {
    Clock::time_point started = Clock::now();
    Clock::time_point last = started;
    // The six names exist from the outset, so Report() always prints them in this order, even at 0
    // ms; a name not in the list is appended after "other".
    std::vector<Phase> phases{{"start"}, {"load"}, {"search"}, {"improve"}, {"save"}, {"other"}};

    void Add(const char* name) {
        const Clock::time_point now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        for (Phase& p : phases)
            if (p.name == name) {
                p.ms += ms;
                return;
            }
        phases.push_back({name, ms});
    }
};

State& TheState() {
    // Built on first use, so without Start() the clock begins at the first call to any function
    // here.
    static State state;
    return state;
}

}  // namespace

bool Enabled() {
    // Read once: the environment does not change during a command.
    static const bool enabled = [] {
        const char* v = std::getenv("KELVORA_TIMINGS");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}

void Start() { StartAt(Clock::now()); }

Clock::time_point Started() { return TheState().started; }

void StartAt(Clock::time_point started) {
    State& state = TheState();
    state.started = started;
    state.last = started;
}

void EndPhase(const char* name) {
    if (Enabled()) TheState().Add(name);
}

void Report(QTextStream& err) {
    if (!Enabled()) return;
    State& state = TheState();
    state.Add("other");
    err << "timings:";
    for (const Phase& p : state.phases) err << ' ' << p.name.c_str() << '=' << QString::number(p.ms, 'f', 2);
    err << Qt::endl;
}

}  // namespace kelvora::cli::timings
