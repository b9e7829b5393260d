#pragma once
// Where a command's time goes, for whole-command benchmarks (bench/whole_command.sh). With
// KELVORA_TIMINGS=1 in the environment kelvora-cli ends with one line on stderr:
//
//   timings: start=2.31 load=10.20 search=35.10 improve=0.00 save=4.02 other=0.40
//
// in milliseconds. "start" runs from main() to the command's own first step (Qt's set-up, opening
// the database); a command names its phases with EndPhase(). Time spent between phases that no
// command named (printing results) is "other". The five main phases are always listed (0 when a
// command has none of them), so a script can read every line the same way.

#include <QTextStream>
#include <chrono>

namespace kelvora::cli::timings {

// True when KELVORA_TIMINGS is set to a value other than "0".
bool Enabled();
// Called first thing in main(): the start phase begins.
void Start();
// When Start() was called (or the first use, without it).
std::chrono::steady_clock::time_point Started();
// For a module with its own copy of these: the start phase began at `started`.
void StartAt(std::chrono::steady_clock::time_point started);
// The phase `name` ends now; it began at the previous EndPhase() (or Start()). Calls with the same
// name add up.
void EndPhase(const char* name);
// Writes the line above to `err` when Enabled(); the time since the last phase counts as "other".
void Report(QTextStream& err);

}  // namespace kelvora::cli::timings
