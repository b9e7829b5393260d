// Reads the first worksheet of a legacy .xls workbook (BIFF in a compound file) with FreeXL.
#include <freexl.h>

#include <QFile>
#include <algorithm>

#include "services/spreadsheet/spreadsheet.h"
#include "services/spreadsheet/spreadsheet_formats.h"

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

// FreeXL asks for freexl_close() even after a failed open.
class XlsHandle {
public:
    ~XlsHandle() {
        if (m_handle) freexl_close(m_handle);
    }
    int Open(const QString& path) { return freexl_open(QFile::encodeName(path).constData(), &m_handle); }
    const void* Get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

QString OpenFailure(int code, const QString& path) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return UnreadableFileMessage(path);
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return NotSpreadsheetMessage(path);
        default:
            return DamagedFileMessage(path);
    }
}

// FreeXL allocates 16 bytes for every cell a sheet declares before reading any (even when asked for
// metadata only), so a few kilobytes declaring 65,536 x 256 cells cost a quarter of a gigabyte and
// wider declarations far more. The declaration is therefore read first; a sheet that really holds
// this many cells is far beyond what an import reads.
constexpr unsigned long long kMaxDeclaredCells = 2ull * 1024 * 1024;  // 32 MB in FreeXL

}  // namespace

QString ReadXls(const QString& path, SpreadsheetReader& out) {
    const std::optional<quint64> declared = LargestDeclaredXlsSheet(path);
    if (!declared || *declared > kMaxDeclaredCells) return DamagedFileMessage(path);
    XlsHandle xls;
    if (const int rc = xls.Open(path); rc != FREEXL_OK) return OpenFailure(rc, path);

    unsigned int info = 0;
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        return ProtectedFileMessage(path);
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return DamagedFileMessage(path);
    if (freexl_select_active_worksheet(xls.Get(), 0) != FREEXL_OK) return DamagedFileMessage(path);

    const char* name = nullptr;
    if (freexl_get_worksheet_name(xls.Get(), 0, &name) == FREEXL_OK && name)
        out.SetSheetName(QString::fromUtf8(name));

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.Get(), &rows, &columns) != FREEXL_OK) return DamagedFileMessage(path);
    const unsigned int lastRow = std::min<unsigned int>(rows, SpreadsheetReader::kMaxImportRows);
    const unsigned short lastColumn =
        std::min<unsigned short>(columns, static_cast<unsigned short>(SpreadsheetReader::kMaxImportColumns));
    for (unsigned int r = 0; r < lastRow; ++r) {
        for (unsigned short c = 0; c < lastColumn; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(xls.Get(), r, c, &cell) != FREEXL_OK) return DamagedFileMessage(path);
            QString text;
            switch (cell.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = NumberText(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    continue;
            }
            if (!out.SetCell(static_cast<int>(r) + 1, static_cast<int>(c) + 1, text))
                return DamagedFileMessage(path);
        }
    }
    return {};
}

}  // namespace kelvora::basedata
