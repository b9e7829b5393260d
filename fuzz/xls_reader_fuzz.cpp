// Feeds arbitrary bytes to the .xls reader. Every input must end in cells or a message: no crash,
// no hang, no sanitizer report, and memory bounded by the reader's limits.
#include "fuzz/fuzz_file.h"
#include "services/spreadsheet/spreadsheet_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = kelvora::fuzz::InputPath(".xls");
    if (!kelvora::fuzz::WriteInput(path, data, size)) return 0;
    kelvora::basedata::SpreadsheetReader reader;
    const QString message = kelvora::basedata::ReadXls(path, reader);
    if (message.isEmpty()) kelvora::fuzz::ReadBack(reader);
    return 0;
}
