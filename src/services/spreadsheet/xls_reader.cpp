// Reads the first worksheet of a legacy .xls workbook (BIFF in a compound file) with FreeXL.
#include <freexl.h>

#include <QFile>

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

}  // namespace

QString ReadXls(const QString& path, SpreadsheetReader& out) {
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
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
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
            out.SetCell(static_cast<int>(r) + 1, static_cast<int>(c) + 1, text);
        }
    }
    return {};
}

}  // namespace kelvora::basedata
