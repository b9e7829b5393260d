/*
 * Measures the machine's physical memory and how much of it is in use, and formats both as text.
 * ReadMemoryStatus first parses /proc/meminfo through ParseMemInfo. Only when that file cannot be
 * opened or has no usable MemTotal does it fall back, on Linux builds, to sysinfo(). Both paths
 * produce a total in KB and a load percentage rounded by LoadOf.
 */
#include "forms/shell/memory_status.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#if defined(Q_OS_LINUX)
#include <sys/sysinfo.h>
#endif

namespace kelvora::app {
namespace {

// Rounds to the nearest percent by adding half the total before dividing. For example, total 1000
// and available 333 give used 667, then (66700 + 500) / 1000 = 67. Clamping available to the total
// keeps the result at 0 or above, and a zero total yields 0.
int LoadOf(std::uint64_t totalKb, std::uint64_t availableKb) {
    if (totalKb == 0) return 0;
    if (availableKb > totalKb) availableKb = totalKb;
    return static_cast<int>(((totalKb - availableKb) * 100 + totalKb / 2) / totalKb);
}

}  // namespace

std::optional<MemoryStatus> ParseMemInfo(const QString& text) {
    // Compiled once. MultilineOption lets ^ match at each line start, and lines without a "kB"
    // unit never match.
    static const QRegularExpression line(QStringLiteral("^(\\w+):\\s+(\\d+)\\s*kB"),
                                         QRegularExpression::MultilineOption);
    std::optional<std::uint64_t> total, available, free, buffers, cached;
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const std::uint64_t value = m.captured(2).toULongLong();
        const QString key = m.captured(1);
        if (key == QLatin1String("MemTotal"))
            total = value;
        else if (key == QLatin1String("MemAvailable"))
            available = value;
        else if (key == QLatin1String("MemFree"))
            free = value;
        else if (key == QLatin1String("Buffers"))
            buffers = value;
        else if (key == QLatin1String("Cached"))
            cached = value;
    }
    // Returning nullopt here lets ReadMemoryStatus try sysinfo() instead.
    if (!total || *total == 0) return std::nullopt;
    // Kernels before 3.14 have no MemAvailable: free + buffers + page cache is the usual estimate.
    const std::uint64_t avail =
        available ? *available : free.value_or(0) + buffers.value_or(0) + cached.value_or(0);
    return MemoryStatus{*total, LoadOf(*total, avail)};
}

std::optional<MemoryStatus> ReadMemoryStatus() {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        if (auto status = ParseMemInfo(QString::fromLatin1(file.readAll()))) return status;
#if defined(Q_OS_LINUX)
    struct sysinfo info {};
    if (sysinfo(&info) == 0 && info.totalram > 0) {
        // A mem_unit of 0 is treated as 1, and byte counts are divided down to KB; for example,
        // totalram 4194304 with unit 4096 gives 16777216 KB.
        const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        const std::uint64_t total = static_cast<std::uint64_t>(info.totalram) * unit / 1024;
        // sysinfo() reports no page cache, so available is free plus buffers only, and the load
        // can read higher than on the meminfo path.
        const std::uint64_t avail =
            (static_cast<std::uint64_t>(info.freeram) + static_cast<std::uint64_t>(info.bufferram)) * unit /
            1024;
        return MemoryStatus{total, LoadOf(total, avail)};
    }
#endif
    return std::nullopt;
}

QString FormatKb(std::uint64_t kb) {
    // The fixed US English locale always groups digits with commas, whatever the system locale is.
    QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(static_cast<qulonglong>(kb)) + QStringLiteral(" KB");
}

// "%%" prints a literal percent sign.
QString FormatLoad(int percent) { return QString::asprintf("%d %%", percent); }

}  // namespace kelvora::app
