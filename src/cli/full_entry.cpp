// The program kelvora-cli-full: every command of kelvora-cli. kelvora-cli runs the commands that need
// only Qt Core and SQL itself (light.cpp) and hands every other one (and the usage text) to this
// program, which it executes in its place.
#include <chrono>
#include <cstdlib>

#include "cli/cli.h"
#include "cli/process_memory.h"
#include "cli/timings.h"

int main(int argc, char* argv[]) {
    // The start phase counts from kelvora-cli's own start (the steady clock is the system's).
    if (const char* started = std::getenv("KELVORA_STARTED_NS"))
        kelvora::cli::timings::StartAt(std::chrono::steady_clock::time_point(
            std::chrono::nanoseconds(std::strtoll(started, nullptr, 10))));
    else
        kelvora::cli::timings::Start();
    kelvora::cli::KeepFreedMemoryInProcess();
    return kelvora::cli::RunCli(argc, argv);
}
