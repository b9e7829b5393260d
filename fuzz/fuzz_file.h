#pragma once
// The readers take a path: each input is written to one file per fuzzing process and read back.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

#include <algorithm>

#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::fuzz {

inline QString InputPath(const char* suffix) {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("kelvora-fuzz-%1%2").arg(getpid()).arg(QLatin1StringView(suffix)));
    return path;
}

inline bool WriteInput(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}

// Touches everything a caller reads after a successful open, so a bad value shows up here.
inline void ReadBack(const basedata::SpreadsheetReader& reader) {
    volatile qsizetype total = 0;
    for (int r = 1; r <= std::min(reader.LastRow(), 64); ++r)
        for (int c = 1; c <= std::min(reader.LastColumn(), 64); ++c) total = total + reader.Cell(r, c).size();
    total = total + reader.DataRowCount() + reader.SheetName().size();
}

}  // namespace kelvora::fuzz
