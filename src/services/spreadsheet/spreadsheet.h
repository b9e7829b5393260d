#pragma once
// Spreadsheet files exchanged with the user: reading the first sheet of an .xlsx or legacy .xls
// workbook, and writing .xlsx workbooks.
//
// Reading: every cell value is turned into text and trimmed of blanks at both ends (a whole number
// reads "3", never "3.0"; a boolean "TRUE"/"FALSE"). Row 1 of an exchange sheet is the header row;
// data start in row 2 and end before the first row whose column 1 is empty (DataRowCount()).
// Rows and columns are counted from 1.
//
// Memory is bounded by what an import can use: only values in rows 1..kMaxImportRows and columns
// 1..kMaxImportColumns are kept (others are skipped), and a sheet with more than kMaxImportCells
// values, an archive part larger than an import could need or a legacy sheet declaring absurd
// dimensions is refused as damaged.
//
// Writing: the workbook is collected in memory and written by Save() into a temporary file beside
// the target, which then replaces the target, so a failed save leaves any old file untouched.
//
// Every failure is reported as a Chinese message ready to show to the user; nothing throws.
// Qt Core only: no widgets.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

namespace kelvora::basedata {

// Reads the first worksheet of a workbook.
class SpreadsheetReader {
public:
    static constexpr int kMaxImportRows = 65536;
    static constexpr int kMaxImportColumns = 256;
    static constexpr int kMaxImportCells = 1 << 18;  // e.g. 10,000 rows of 26 columns
    static bool InImportWindow(int row, int column) {
        return row >= 1 && column >= 1 && row <= kMaxImportRows && column <= kMaxImportColumns;
    }

    // Opens `path` (.xlsx by zip content, .xls by compound-file content, whatever the suffix)
    // and reads its first worksheet. Returns an empty string on success, else the message to show;
    // on failure the reader holds no cells.
    QString Open(const QString& path);

    // Trimmed text of cell (row, column); empty outside the used range.
    QString Cell(int row, int column) const;
    // The last row and column holding a value (0 when the sheet is empty).
    int LastRow() const { return m_lastRow; }
    int LastColumn() const { return m_lastColumn; }
    // Data rows: rows 2, 3, ... up to (not including) the first row whose column 1 is empty.
    int DataRowCount() const;
    // Name of the sheet read.
    QString SheetName() const { return m_sheetName; }

    // Internal: used by the format readers to store a value. Values outside the import window are
    // skipped; returns false once the sheet holds more values than an import can use.
    bool SetCell(int row, int column, const QString& text);
    void Clear();
    void SetSheetName(const QString& name) { m_sheetName = name; }

private:
    QHash<quint64, QString> m_cells;  // key: row << 32 | column; empty values are not stored
    int m_lastRow = 0;
    int m_lastColumn = 0;
    QString m_sheetName;
};

// Cell look of written cells. The default is Excel's plain cell.
struct CellStyle {
    bool bold = false;
    bool centered = false;  // horizontally and vertically
    bool wrap = false;
    bool border = false;  // thin border on all four sides
    double fontSize = 0;  // 0: the workbook default
    QString fontName{};   // empty: the workbook default
    bool operator==(const CellStyle&) const = default;
};

// How a sheet prints (Excel's page setup).
struct SheetPageSetup {
    bool landscape = false;
    int paper = 0;            // Excel's paper code (9 A4, 8 A3, ...); 0 the printer's default
    bool fitToWidth = false;  // scaled to one page wide, as many pages high as needed
    bool fitToPage = false;   // scaled onto one page
    int repeatFirstRow = 0;   // rows repeated at the top of every printed page (0: none)
    int repeatLastRow = 0;
    bool centerHorizontally = false;
    bool operator==(const SheetPageSetup&) const = default;
};

// Collects a workbook and writes it as .xlsx.
class SpreadsheetWriter {
public:
    // Adds a sheet and makes it the one the calls below write to. Sheet names are cut to Excel's
    // 31 characters, characters Excel refuses ([]:*?/\) are replaced by "_" and apostrophes at
    // either end are dropped; a name already
    // used gets a number appended. Returns the name given to the sheet.
    QString AddSheet(const QString& name);
    // Width of a column in Excel's character units (8.43 is Excel's default).
    void SetColumnWidth(int column, double width);
    // Height of a row in points.
    void SetRowHeight(int row, double height);
    void SetCell(int row, int column, const QString& text, const CellStyle& style = {});
    void SetNumber(int row, int column, double value, const CellStyle& style = {});
    // The page setup of the current sheet.
    void SetPageSetup(const SheetPageSetup& setup);
    // Merges the range and writes `text` into it.
    void Merge(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text,
               const CellStyle& style = {});

    int SheetCount() const { return static_cast<int>(m_sheets.size()); }

    // Writes the workbook to `path` (replacing an existing file). A workbook without sheets gets
    // one empty sheet. Returns an empty string on success, else the message to show.
    QString Save(const QString& path) const;

private:
    struct Value {
        QString text;
        double number = 0;
        bool isNumber = false;
        CellStyle style;
    };
    struct MergeRange {
        int firstRow, firstColumn, lastRow, lastColumn;
        QString text;
        CellStyle style;
    };
    struct Sheet {
        QString name;
        QMap<int, double> widths;
        QMap<int, double> heights;
        QMap<QPair<int, int>, Value> cells;
        QList<MergeRange> merges;
        SheetPageSetup page;
    };
    Sheet& Current();
    QVector<Sheet> m_sheets;
};

// The file-dialog filter of every spreadsheet import and export.
QString SpreadsheetFileFilter();
// The path an export writes to: `chosen` with the suffix ".xlsx" (a ".xls" suffix, or none, is
// replaced, because the writer produces the .xlsx format).
QString ExportPath(const QString& chosen);

}  // namespace kelvora::basedata
