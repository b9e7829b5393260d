// Entry of the headless tool kelvora-cli. The commands that need only Qt Core and SQL run here; for
// the others this process becomes kelvora-cli-full (beside the program, or installed in
// ../libexec/kelvora), so that a short command does not pay for loading the GUI, font and
// spreadsheet libraries.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/process_memory.h"
#include "cli/timings.h"

namespace {

std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return ".";
    path.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int RunFull(char* argv[]) {
    if (kelvora::cli::timings::Enabled()) {
        const auto started = kelvora::cli::timings::Started().time_since_epoch();
        setenv("KELVORA_STARTED_NS",
               std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(started).count()).c_str(),
               1);
    }
    const std::string folder = ProgramFolder();
    std::string tried;
    for (const char* place : {"/kelvora-cli-full", "/../libexec/kelvora/kelvora-cli-full"}) {
        const std::string file = folder + place;
        execv(file.c_str(), argv);  // returns only on failure
        tried += "\n  " + file + ": " + std::strerror(errno);
    }
    std::fprintf(stderr, "kelvora-cli: cannot run kelvora-cli-full:%s\n", tried.c_str());
    return kelvora::cli::kExitUsage;
}

}  // namespace

int main(int argc, char* argv[]) {
    kelvora::cli::timings::Start();
    kelvora::cli::KeepFreedMemoryInProcess();
    if (const std::optional<int> code = kelvora::cli::RunLightCli(argc, argv)) return *code;
    return RunFull(argv);
}
