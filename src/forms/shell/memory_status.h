#pragma once
// Physical memory of the machine, for the About box.

#include <QString>
#include <cstdint>
#include <optional>

namespace kelvora::app {

struct MemoryStatus {
    std::uint64_t totalKb = 0;  // physical memory in KB
    int loadPercent = 0;        // share of physical memory in use, 0..100
};

// Reads sysinfo() and /proc/meminfo (MemAvailable); std::nullopt where neither is available.
std::optional<MemoryStatus> ReadMemoryStatus();
// Parses /proc/meminfo text; std::nullopt without a usable MemTotal.
std::optional<MemoryStatus> ParseMemInfo(const QString& text);
// 16318480 -> "16,318,480 KB".
QString FormatKb(std::uint64_t kb);
// 37 -> "37 %".
QString FormatLoad(int percent);

}  // namespace kelvora::app
