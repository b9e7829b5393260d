// Reads the first worksheet of a legacy .xls workbook (BIFF in a compound file) with FreeXL.
//
// FreeXL trusts the lengths and counts written in the file: fuzzing found crafted files that make
// it read past its buffers. It therefore runs in a child process that sends the cells back through
// a pipe, with a time limit (and, outside sanitizer builds, a memory limit): whatever a hostile
// file does to FreeXL ends that child and is reported as a damaged file.
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "services/spreadsheet/spreadsheet.h"
#include "services/spreadsheet/spreadsheet_formats.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELVORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVORA_ASAN 1
#endif
#endif
#ifdef KELVORA_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

// How the child's reading ended; the exit code of the child process.
enum Outcome : int { kOk = 0, kDamaged = 1, kNotSpreadsheet = 2, kProtected = 3, kUnreadable = 4 };

Outcome OpenFailure(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return kUnreadable;
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return kNotSpreadsheet;
        default:
            return kDamaged;
    }
}

QString OutcomeMessage(int outcome, const QString& path) {
    switch (outcome) {
        case kNotSpreadsheet:
            return NotSpreadsheetMessage(path);
        case kProtected:
            return ProtectedFileMessage(path);
        case kUnreadable:
            return UnreadableFileMessage(path);
        default:
            return DamagedFileMessage(path);
    }
}

// Records sent from the child: kind, row, column, byte length, UTF-8 bytes (a number is sent as
// its exact decimal form and turned into the text Excel shows by the parent).
enum RecordKind : quint8 { kTextRecord = 1, kSheetNameRecord = 2, kNumberRecord = 3 };
constexpr std::size_t kRecordHead = 13;

class PipeWriter {
public:
    explicit PipeWriter(int fd) : m_fd(fd) {}
    bool Add(quint8 kind, quint32 row, quint32 column, const char* text) {
        const quint32 length = static_cast<quint32>(std::strlen(text));
        m_buffer.push_back(static_cast<char>(kind));
        for (quint32 v : {row, column, length}) m_buffer.append(reinterpret_cast<const char*>(&v), 4);
        m_buffer.append(text, length);
        return m_buffer.size() < 65536 || Flush();
    }
    bool Flush() {
        std::size_t done = 0;
        while (done < m_buffer.size()) {
            const ssize_t n = write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        m_buffer.clear();
        return true;
    }

private:
    int m_fd;
    std::string m_buffer;
};

// Runs in the child: reads the first sheet with FreeXL and writes its values to `fd`.
Outcome ReadInChild(const char* path, int fd, unsigned int lastRow, unsigned short lastColumn) {
    const void* handle = nullptr;
    struct Closer {
        const void*& h;
        ~Closer() {
            if (h) freexl_close(h);
        }
    } closer{handle};
    if (const int rc = freexl_open(path, &handle); rc != FREEXL_OK) return OpenFailure(rc);
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return kProtected;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0) return kDamaged;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK) return kDamaged;
    PipeWriter writer(fd);
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, 0, &name) == FREEXL_OK && name &&
        !writer.Add(kSheetNameRecord, 0, 0, name))
        return kDamaged;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) return kDamaged;
    rows = std::min(rows, lastRow);
    columns = std::min(columns, lastColumn);
    char number[64];
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) return kDamaged;
            const char* text = nullptr;
            quint8 kind = kTextRecord;
            switch (cell.type) {
                case FREEXL_CELL_INT:
                    std::snprintf(number, sizeof number, "%d", cell.value.int_value);
                    text = number;
                    break;
                case FREEXL_CELL_DOUBLE:
                    std::snprintf(number, sizeof number, "%.17g", cell.value.double_value);
                    text = number;
                    kind = kNumberRecord;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = cell.value.text_value;
                    break;
                default:
                    break;
            }
            if (text && *text && !writer.Add(kind, r + 1, c + 1, text)) return kDamaged;
        }
    }
    return writer.Flush() ? kOk : kDamaged;
}

// Seconds and bytes a child may spend on one workbook.
constexpr unsigned kChildSeconds = 20;
[[maybe_unused]] constexpr rlim_t kChildMemory = 1024ull * 1024 * 1024;

// FreeXL allocates 16 bytes for every cell a sheet declares before reading any (even when asked for
// metadata only), so a few kilobytes declaring 65,536 x 256 cells cost a quarter of a gigabyte and
// wider declarations far more. The declaration is therefore read first; a sheet that really holds
// this many cells is far beyond what an import reads.
constexpr unsigned long long kMaxDeclaredCells = 2ull * 1024 * 1024;  // 32 MB in FreeXL

}  // namespace

QString ReadXls(const QString& path, SpreadsheetReader& out) {
    const std::optional<quint64> declared = LargestDeclaredXlsSheet(path);
    if (!declared || *declared > kMaxDeclaredCells) return DamagedFileMessage(path);

    const QByteArray nativePath = QFile::encodeName(path);
    int fds[2];
    if (pipe(fds) != 0) return UnreadableFileMessage(path);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return UnreadableFileMessage(path);
    }
    if (child == 0) {
        close(fds[0]);
        // A crash ends the child quietly; the parent reports the file as damaged.
        for (int s : {SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(s, SIG_DFL);
#ifdef KELVORA_ASAN
        __sanitizer_set_death_callback(nullptr);  // not the fuzzer's crash report of the parent
#endif
        alarm(kChildSeconds);
#ifndef KELVORA_ASAN  // the sanitizer reserves terabytes of address space
        const rlimit limit{kChildMemory, kChildMemory};
        setrlimit(RLIMIT_AS, &limit);
#endif
        _exit(ReadInChild(nativePath.constData(), fds[1], SpreadsheetReader::kMaxImportRows,
                          static_cast<unsigned short>(SpreadsheetReader::kMaxImportColumns)));
    }
    close(fds[1]);

    // Read the records as they come (the pipe holds little), parsing complete ones.
    QByteArray pending;
    bool refused = false;
    QDeadlineTimer deadline(std::chrono::seconds(kChildSeconds + 5));
    char buffer[65536];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            refused = true;  // the child hangs
            break;
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, n);
        qsizetype at = 0;
        while (!refused && pending.size() - at >= static_cast<qsizetype>(kRecordHead)) {
            quint32 row, column, length;
            std::memcpy(&row, pending.constData() + at + 1, 4);
            std::memcpy(&column, pending.constData() + at + 5, 4);
            std::memcpy(&length, pending.constData() + at + 9, 4);
            if (pending.size() - at - static_cast<qsizetype>(kRecordHead) < static_cast<qsizetype>(length))
                break;
            const quint8 kind = static_cast<quint8>(pending.at(at));
            const char* bytes = pending.constData() + at + kRecordHead;
            QString text;
            if (kind == kNumberRecord)
                text = NumberText(QByteArray(bytes, length).toDouble());
            else
                text = QString::fromUtf8(bytes, length);
            if (kind == kSheetNameRecord)
                out.SetSheetName(text);
            else if (!out.SetCell(static_cast<int>(row), static_cast<int>(column), text))
                refused = true;
            at += static_cast<qsizetype>(kRecordHead) + length;
        }
        pending.remove(0, at);
        if (refused) break;
    }
    close(fds[0]);
    if (refused) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (refused || !WIFEXITED(status)) return DamagedFileMessage(path);
    const int outcome = WEXITSTATUS(status);
    return outcome == kOk ? QString() : OutcomeMessage(outcome, path);
}

}  // namespace kelvora::basedata
