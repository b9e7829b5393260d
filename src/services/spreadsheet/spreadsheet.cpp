/*
 * Reads a workbook's first sheet into a sparse map of trimmed cell texts, and collects a workbook
 * in memory to write it as .xlsx through libxlsxwriter. Open sniffs the leading bytes and hands
 * the file to the .xlsx or .xls reader, which stores values through SetCell. The writer's setters
 * all write to the last added sheet. Save replays every sheet into a temporary file and renames
 * that file over the target. Failures come back as user messages, and an empty string means
 * success.
 */
#include "services/spreadsheet/spreadsheet.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>
#include <map>

#include "services/spreadsheet/spreadsheet_formats.h"
#include "store/file_identity.h"

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

// Packs the row into the high 32 bits and the column into the low 32. The casts through quint32
// keep a negative value from spilling sign bits into the row half, so row 2, column 3 gives
// 0x0000000200000003.
quint64 CellKey(int row, int column) {
    return (static_cast<quint64>(static_cast<quint32>(row)) << 32) | static_cast<quint32>(column);
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Blanks trimmed as everywhere else in the program: ASCII white space and the ideographic space.
QString TrimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    auto blank = [](QChar c) { return c.isSpace() || c == QChar(0x3000); };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    // All-blank text leaves b == e and so gives an empty string, which SetCell treats as no value.
    return text.mid(b, e - b);
}

enum class FileKind { Missing, Unreadable, Zip, Compound, Other };

// Decides the format by the first eight bytes, not the suffix: the zip local-header signature
// marks .xlsx and the compound-file signature marks .xls.
FileKind Sniff(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) return FileKind::Missing;
    if (!info.isFile()) return FileKind::Unreadable;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return FileKind::Unreadable;
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04")) return FileKind::Zip;
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) return FileKind::Compound;
    return FileKind::Other;
}

}  // namespace

QString NumberText(double value) {
    // Whole numbers below 1e15 in size fit qlonglong, so 3.0 prints "3". Anything else, fractions
    // and non-finite values included, gets up to 15 significant digits, so 2.5 prints "2.5".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qlonglong>(value));
    return QString::number(value, 'g', 15);
}

QString DamagedFileMessage(const QString& path) { return u"文件“%1”已损坏，无法读取！"_s.arg(Shown(path)); }
QString NotSpreadsheetMessage(const QString& path) {
    return u"文件“%1”不是Excel工作簿（.xls或.xlsx），无法读取！"_s.arg(Shown(path));
}
QString ProtectedFileMessage(const QString& path) {
    return u"文件“%1”设有密码保护，无法读取！"_s.arg(Shown(path));
}
QString UnreadableFileMessage(const QString& path) {
    return u"无法打开文件“%1”，文件可能正被其它程序使用或没有读取权限！"_s.arg(Shown(path));
}

// ---- SpreadsheetReader ------------------------------------------------------------------------

QString SpreadsheetReader::Open(const QString& path) {
    // Reading our own database file would drop SQLite's locks on it (they belong to the process).
    Clear();
    if (store::IsOpenDatabaseFile(path)) return store::DatabaseFileChosenMessage(path);
    QString error;
    switch (Sniff(path)) {
        case FileKind::Missing:
            return u"文件“%1”不存在！"_s.arg(Shown(path));
        case FileKind::Unreadable:
            return UnreadableFileMessage(path);
        case FileKind::Other:
            return NotSpreadsheetMessage(path);
        case FileKind::Zip:
            error = ReadXlsx(path, *this);
            break;
        case FileKind::Compound:
            error = ReadXls(path, *this);
            break;
    }
    // A format reader may have stored some cells before failing, and clearing here keeps a failed
    // Open from holding any of them.
    if (!error.isEmpty()) Clear();
    return error;
}

void SpreadsheetReader::Clear() {
    m_cells.clear();
    m_lastRow = 0;
    m_lastColumn = 0;
    m_sheetName.clear();
}

bool SpreadsheetReader::SetCell(int row, int column, const QString& text) {
    // Values outside the window are dropped but still count as success, so reading goes on.
    if (!InImportWindow(row, column)) return true;
    const QString value = TrimBlanks(text);
    // An empty value erases any earlier value at that cell, but LastRow and LastColumn are not
    // lowered.
    if (value.isEmpty()) {
        m_cells.remove(CellKey(row, column));
        return true;
    }
    m_cells.insert(CellKey(row, column), value);
    // The check comes after insertion, so only the value that makes the count kMaxImportCells + 1
    // fails. Rewriting a stored cell does not grow the count.
    if (m_cells.size() > kMaxImportCells) return false;
    m_lastRow = std::max(m_lastRow, row);
    m_lastColumn = std::max(m_lastColumn, column);
    return true;
}

QString SpreadsheetReader::Cell(int row, int column) const {
    if (row < 1 || column < 1) return {};
    return m_cells.value(CellKey(row, column));
}

int SpreadsheetReader::DataRowCount() const {
    // With rows 2 to 4 filled in column 1 and row 5 empty, the loop stops at 5 and returns 3. An
    // empty sheet returns 0.
    int row = 2;
    while (!Cell(row, 1).isEmpty()) ++row;
    return row - 2;
}

// ---- SpreadsheetWriter ------------------------------------------------------------------------

QString SpreadsheetWriter::AddSheet(const QString& name) {
    QString clean;
    for (QChar c : name) clean += QStringLiteral("[]:*?/\\").contains(c) ? u'_' : c;
    // A sheet name may not begin or end with an apostrophe either.
    while (clean.startsWith(u'\'')) clean.remove(0, 1);
    // Trailing apostrophes are stripped after the cut to 31 characters, because the cut can leave
    // one at the new end.
    clean = clean.left(31);
    while (clean.endsWith(u'\'')) clean.chop(1);
    // A name left empty falls back to SheetN, where N is one more than the number of sheets
    // already added.
    if (clean.isEmpty()) clean = u"Sheet%1"_s.arg(m_sheets.size() + 1);
    auto used = [&](const QString& n) {
        for (const Sheet& s : m_sheets)
            if (s.name.compare(n, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QString unique = clean;
    // Names are compared without case. A clash retries with (2), (3) and so on, cutting the base
    // so the result still fits 31 characters: with "Grade" taken, the next one is "Grade(2)".
    for (int i = 2; used(unique); ++i) {
        const QString suffix = u"(%1)"_s.arg(i);
        unique = clean.left(31 - suffix.size()) + suffix;
    }
    Sheet sheet;
    sheet.name = unique;
    m_sheets.append(sheet);
    return unique;
}

SpreadsheetWriter::Sheet& SpreadsheetWriter::Current() {
    // Setters called before any AddSheet write to a sheet named Sheet1 that is created here.
    if (m_sheets.isEmpty()) AddSheet(u"Sheet1"_s);
    return m_sheets.last();
}

void SpreadsheetWriter::SetColumnWidth(int column, double width) {
    if (column >= 1) Current().widths[column] = width;
}

void SpreadsheetWriter::SetRowHeight(int row, double height) {
    if (row >= 1) Current().heights[row] = height;
}

void SpreadsheetWriter::SetPageSetup(const SheetPageSetup& setup) { Current().page = setup; }

void SpreadsheetWriter::SetCell(int row, int column, const QString& text, const CellStyle& style) {
    if (row < 1 || column < 1) return;
    // A later write to the same cell replaces the earlier one, whether it held text or a number.
    Current().cells[{row, column}] = Value{text, 0, false, style};
}

void SpreadsheetWriter::SetNumber(int row, int column, double value, const CellStyle& style) {
    if (row < 1 || column < 1) return;
    Current().cells[{row, column}] = Value{{}, value, true, style};
}

void SpreadsheetWriter::Merge(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text,
                              const CellStyle& style) {
    if (firstRow < 1 || firstColumn < 1 || lastRow < firstRow || lastColumn < firstColumn) return;
    Current().merges.append({firstRow, firstColumn, lastRow, lastColumn, text, style});
}

namespace {

// One lxw_format per distinct style, owned by the workbook.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook* wb) : m_wb(wb) {}
    lxw_format* Of(const CellStyle& s) {
        // The default style maps to nullptr, so libxlsxwriter uses its own default format. Other
        // styles are keyed by flags, font size and font name, so bold and centered at 12 points
        // with no font name gives "1100:12:", and equal styles share one format.
        if (s == CellStyle{}) return nullptr;
        const QString key = u"%1%2%3%4:%5"_s.arg(int(s.bold))
                                .arg(int(s.centered))
                                .arg(int(s.wrap))
                                .arg(int(s.border))
                                .arg(s.fontSize) +
                            u":"_s + s.fontName;
        if (auto it = m_formats.find(key); it != m_formats.end()) return it->second;
        lxw_format* f = workbook_add_format(m_wb);
        if (s.bold) format_set_bold(f);
        if (s.centered) {
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (s.wrap) format_set_text_wrap(f);
        if (s.border) format_set_border(f, LXW_BORDER_THIN);
        if (s.fontSize > 0) format_set_font_size(f, s.fontSize);
        if (!s.fontName.isEmpty()) format_set_font_name(f, s.fontName.toUtf8().constData());
        m_formats.emplace(key, f);
        return f;
    }

private:
    lxw_workbook* m_wb;
    std::map<QString, lxw_format*> m_formats;
};

QString SaveFailedMessage(const QString& path) {
    return u"无法保存文件“%1”，文件可能正被其它程序使用或没有写入权限！"_s.arg(Shown(path));
}

}  // namespace

QString SpreadsheetWriter::Save(const QString& path) const {
    // Replacing our own database file would lose every project in it.
    if (QString e = store::OutputPathProblem(path); !e.isEmpty()) return e;
    const QFileInfo target(path);
    // A directory or a read-only file at the target is refused before any temporary file is made.
    if (target.exists() && !target.isFile()) return SaveFailedMessage(path);
    if (target.exists() && !target.isWritable()) return SaveFailedMessage(path);

    // A temporary file in the target's folder, so that the final rename replaces the target in one step.
    QTemporaryFile temp(target.absoluteDir().filePath(u".kelvora-XXXXXX.xlsx"_s));
    // The temporary file is closed at once because libxlsxwriter writes it again by name; only its
    // unique name is kept.
    if (!temp.open()) return SaveFailedMessage(path);
    const QByteArray tempPath = QFile::encodeName(temp.fileName());
    temp.close();

    lxw_workbook* wb = workbook_new(tempPath.constData());
    if (!wb) return SaveFailedMessage(path);
    FormatCache formats(wb);
    // Save is const, so it works on a copy that can take the default empty sheet.
    QVector<Sheet> sheets = m_sheets;
    if (sheets.isEmpty()) sheets.append(Sheet{u"Sheet1"_s, {}, {}, {}, {}, {}});
    bool ok = true;
    // Every row and column is converted from the writer's 1-based numbering to libxlsxwriter's
    // 0-based numbering.
    for (const Sheet& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.toUtf8().constData());
        if (!ws) {
            ok = false;
            break;
        }
        for (auto it = sheet.widths.begin(); it != sheet.widths.end(); ++it)
            worksheet_set_column(ws, static_cast<lxw_col_t>(it.key() - 1),
                                 static_cast<lxw_col_t>(it.key() - 1), it.value(), nullptr);
        for (auto it = sheet.heights.begin(); it != sheet.heights.end(); ++it)
            worksheet_set_row(ws, static_cast<lxw_row_t>(it.key() - 1), it.value(), nullptr);
        for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it) {
            const auto row = static_cast<lxw_row_t>(it.key().first - 1);
            const auto col = static_cast<lxw_col_t>(it.key().second - 1);
            const Value& v = it.value();
            lxw_error err = v.isNumber ? worksheet_write_number(ws, row, col, v.number, formats.Of(v.style))
                                       : worksheet_write_string(ws, row, col, v.text.toUtf8().constData(),
                                                                formats.Of(v.style));
            // A failed cell write marks the save as failed, but the loop goes on and
            // workbook_close is still reached.
            if (err != LXW_NO_ERROR) ok = false;
        }
        const SheetPageSetup& page = sheet.page;
        if (page.landscape) worksheet_set_landscape(ws);
        if (page.paper > 0) worksheet_set_paper(ws, static_cast<uint8_t>(page.paper));
        // fitToPage wins when both fit options are set. A height of 0 pages lets the sheet run as
        // tall as needed.
        if (page.fitToPage)
            worksheet_fit_to_pages(ws, 1, 1);
        else if (page.fitToWidth)
            worksheet_fit_to_pages(ws, 1, 0);
        if (page.repeatFirstRow > 0 && page.repeatLastRow >= page.repeatFirstRow)
            worksheet_repeat_rows(ws, static_cast<lxw_row_t>(page.repeatFirstRow - 1),
                                  static_cast<lxw_row_t>(page.repeatLastRow - 1));
        if (page.centerHorizontally) worksheet_center_horizontally(ws);
        for (const MergeRange& m : sheet.merges) {
            lxw_error err = worksheet_merge_range(
                ws, static_cast<lxw_row_t>(m.firstRow - 1), static_cast<lxw_col_t>(m.firstColumn - 1),
                static_cast<lxw_row_t>(m.lastRow - 1), static_cast<lxw_col_t>(m.lastColumn - 1),
                m.text.toUtf8().constData(), formats.Of(m.style));
            if (err != LXW_NO_ERROR) ok = false;
        }
    }
    // workbook_close writes the file and is called even after errors, since it also releases the
    // workbook.
    const lxw_error closed = workbook_close(wb);
    if (!ok || closed != LXW_NO_ERROR) {
        QFile::remove(temp.fileName());
        // A failure while building the sheets gives the generation message, and a failure only in
        // writing gives the save message. The temporary file is removed either way.
        return ok ? SaveFailedMessage(path) : u"无法生成Excel工作簿“%1”！"_s.arg(Shown(path));
    }
    // rename(2) replaces an existing target atomically.
    if (std::rename(tempPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp.fileName());
        return SaveFailedMessage(path);
    }
    // Sets owner read/write plus read for group and others, instead of the owner-only permissions
    // a temporary file gets.
    QFile::setPermissions(target.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return {};
}

QString SpreadsheetFileFilter() { return u"Microsoft Excel 工作簿 (*.xls *.xlsx)"_s; }

QString ExportPath(const QString& chosen) {
    // The suffix is compared without case: "plan.XLS" loses its last four characters and becomes
    // "plan.xlsx", "plan" and "plan.csv" gain ".xlsx", and "plan.xlsx" is kept.
    const QFileInfo info(chosen);
    const QString suffix = info.suffix().toLower();
    if (suffix == "xlsx"_L1) return chosen;
    if (suffix == "xls"_L1) return chosen.left(chosen.size() - 4) + u".xlsx"_s;
    return chosen + u".xlsx"_s;
}

}  // namespace kelvora::basedata
