#pragma once
// Format readers behind SpreadsheetReader::Open. Each fills `out` with the first worksheet of the
// file and returns an empty string, or returns the message to show (and leaves `out` to be cleared
// by the caller).

#include <QString>
#include <optional>

namespace kelvora::basedata {

class SpreadsheetReader;

QString ReadXlsx(const QString& path, SpreadsheetReader& out);
QString ReadXls(const QString& path, SpreadsheetReader& out);

// The largest number of cells (rows x columns) any sheet of a legacy .xls workbook declares in its
// DIMENSIONS record, read without loading cells; nothing when the file's structure cannot be read.
std::optional<quint64> LargestDeclaredXlsSheet(const QString& path);

// Text of a numeric cell: whole numbers without a fraction ("3", not "3.0"), others with up to
// 15 significant digits ("0.1", "2.5").
QString NumberText(double value);

// Messages shared by the readers and the writer.
QString DamagedFileMessage(const QString& path);
QString NotSpreadsheetMessage(const QString& path);
QString ProtectedFileMessage(const QString& path);
QString UnreadableFileMessage(const QString& path);

}  // namespace kelvora::basedata
