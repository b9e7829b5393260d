// Finds the largest sheet a legacy .xls workbook declares, without loading any cell.
//
// A workbook is a compound file (a small FAT file system in 512- or 4096-byte sectors) whose
// "Workbook" (or, before Excel 97, "Book") stream is a sequence of BIFF records. Every sheet starts
// with a DIMENSIONS record giving its used range. Only what is needed to find those records is
// read: the header, the sector allocation table, the directory and the stream itself. Every chain
// of sectors is walked at most once per sector of the file, so a looping chain cannot hang.
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "services/spreadsheet/spreadsheet_formats.h"

namespace kelvora::basedata {

namespace {

// These are the chain-end and free-sector markers of the FAT. Files over 512 MiB are refused, and
// no chain may grow past that size.
constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kFreeSector = 0xFFFFFFFFu;
constexpr qint64 kMaxFileSize = 512ll * 1024 * 1024;

// Little-endian reads at a byte offset, with no bounds check of their own.
quint16 U16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + at);
}
quint32 U32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

class CompoundFile {
public:
    bool Load(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize) return false;
        m_data = f.readAll();
        // The whole file is read into memory. It must hold at least the 512-byte header and begin
        // with the compound-file signature.
        if (m_data.size() < 512 || U32(m_data, 0) != 0xE011CFD0u || U32(m_data, 4) != 0xE11AB1A1u)
            return false;
        const quint16 shift = U16(m_data, 0x1E);
        const quint16 miniShift = U16(m_data, 0x20);
        // Only sector shifts 9 and 12 (512- or 4096-byte sectors) are accepted, together with a
        // mini-sector shift of 6.
        if ((shift != 9 && shift != 12) || miniShift != 6) return false;
        m_sectorSize = 1 << shift;
        // Counts the sectors after the header, and the last one may be short. A 1,524-byte file
        // with 512-byte sectors gives (1,524 - 512 + 511) / 512 = 2.
        m_sectorCount =
            static_cast<quint32>((m_data.size() - m_sectorSize + m_sectorSize - 1) / m_sectorSize);
        m_miniCutoff = U32(m_data, 0x38);
        return LoadFat() && LoadDirectory();
    }

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 start = 0;
        quint32 size = 0;
    };

    using SectorRead = std::function<std::optional<QByteArray>(quint32)>;

    SectorRead SectorReader() const {
        return [this](quint32 s) -> std::optional<QByteArray> {
            if (s >= m_sectorCount) return std::nullopt;
            // Sector s starts right after the header, at (s + 1) sector sizes. An index past the
            // last sector gives nothing.
            const qsizetype at = static_cast<qsizetype>(s + 1) * m_sectorSize;
            if (at + m_sectorSize > m_data.size()) return m_data.mid(at);  // a short last sector
            return m_data.mid(at, m_sectorSize);
        };
    }

    std::optional<QByteArray> ReadChain(const std::vector<quint32>& table, quint32 start,
                                        const SectorRead& read) const {
        QByteArray out;
        quint32 s = start;
        // At most table.size() + 1 sectors are read, so a looping chain ends in failure instead of
        // running forever. A chain that leaves the table or passes 512 MiB fails the same way.
        for (std::size_t steps = 0; s != kEndOfChain; ++steps) {
            if (s >= table.size() || steps > table.size()) return std::nullopt;
            const std::optional<QByteArray> sector = read(s);
            if (!sector) return std::nullopt;
            out += *sector;
            if (out.size() > kMaxFileSize) return std::nullopt;
            s = table[s];
        }
        return out;
    }

    // A stream shorter than its directory size is refused. A longer one is cut to that size, since
    // chains come in whole sectors.
    static std::optional<QByteArray> Trimmed(std::optional<QByteArray> stream, quint32 size) {
        if (!stream || stream->size() < static_cast<qsizetype>(size)) return std::nullopt;
        stream->truncate(size);
        return stream;
    }

    bool LoadFat() {
        std::vector<quint32> fatSectors;
        // The header lists up to 109 FAT sector numbers from offset 0x4C, and free slots are
        // skipped.
        for (int i = 0; i < 109; ++i) {
            const quint32 s = U32(m_data, 0x4C + i * 4);
            if (s != kFreeSector) fatSectors.push_back(s);
        }
        const auto read = SectorReader();
        quint32 difat = U32(m_data, 0x44);
        // Further FAT sector numbers follow in a chain of DIFAT sectors. Each holds sectorSize / 4
        // - 1 entries (127 for 512-byte sectors) and ends with the next sector's number. The walk
        // stops after more steps than the file has sectors.
        for (quint32 steps = 0; difat != kEndOfChain && difat != kFreeSector; ++steps) {
            if (steps > m_sectorCount) return false;
            const std::optional<QByteArray> sector = read(difat);
            if (!sector || sector->size() < m_sectorSize) return false;
            const int perSector = m_sectorSize / 4 - 1;
            for (int i = 0; i < perSector; ++i) {
                const quint32 s = U32(*sector, i * 4);
                if (s != kFreeSector) fatSectors.push_back(s);
            }
            difat = U32(*sector, perSector * 4);
        }
        if (fatSectors.size() > m_sectorCount) return false;
        for (quint32 s : fatSectors) {
            const std::optional<QByteArray> sector = read(s);
            if (!sector) return false;
            // Every 4-byte word of each FAT sector becomes one table entry, in order, so entry s
            // names the sector after s.
            for (qsizetype i = 0; i + 4 <= sector->size(); i += 4) m_fat.push_back(U32(*sector, i));
        }
        return !m_fat.empty();
    }

    bool LoadDirectory() {
        const std::optional<QByteArray> dir = ReadChain(m_fat, U32(m_data, 0x30), SectorReader());
        if (!dir) return false;
        // Directory entries are 128 bytes long. The UTF-16 name's byte length at 0x40 counts the
        // terminator and is capped at 64, so 12 bytes give 5 characters.
        for (qsizetype at = 0; at + 128 <= dir->size(); at += 128) {
            Entry e;
            const int nameBytes = std::min<int>(U16(*dir, at + 0x40), 64);
            e.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir->constData() + at),
                                        std::max(0, nameBytes / 2 - 1));
            e.type = static_cast<quint8>(dir->at(at + 0x42));
            e.start = U32(*dir, at + 0x74);
            e.size = U32(*dir, at + 0x78);
            // The type-5 entry gives the start of the mini stream that holds small streams.
            if (e.type == 5) m_rootStart = e.start;
            m_entries.push_back(e);
        }
        if (m_entries.empty()) return false;
        // A missing mini FAT is not an error here. m_miniFat stays empty, and any later
        // mini-stream read fails because every index lies past the table.
        const std::optional<QByteArray> miniFat = ReadChain(m_fat, U32(m_data, 0x3C), SectorReader());
        if (miniFat)
            for (qsizetype i = 0; i + 4 <= miniFat->size(); i += 4) m_miniFat.push_back(U32(*miniFat, i));
        return true;
    }

    QByteArray m_data;
    int m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    quint32 m_miniCutoff = 4096;
    quint32 m_rootStart = kEndOfChain;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;

public:
    // The stream with one of `names` (compared without case), or nothing.
    std::optional<QByteArray> Stream(std::initializer_list<const char16_t*> names) const {
        for (const Entry& e : m_entries) {
            if (e.type != 2) continue;
            for (const char16_t* n : names) {
                if (e.name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) != 0) continue;
                // Streams below the header's cutoff live in the mini stream. That stream is read
                // whole here, cut into 64-byte mini sectors and addressed through the mini FAT.
                if (e.size < m_miniCutoff) {
                    std::optional<QByteArray> mini = ReadChain(m_fat, m_rootStart, SectorReader());
                    if (!mini) return std::nullopt;
                    const QByteArray miniStream = *mini;
                    auto miniSector = [&](quint32 s) -> std::optional<QByteArray> {
                        const qsizetype at = static_cast<qsizetype>(s) * 64;
                        if (at + 64 > miniStream.size()) return std::nullopt;
                        return miniStream.mid(at, 64);
                    };
                    return Trimmed(ReadChain(m_miniFat, e.start, miniSector), e.size);
                }
                return Trimmed(ReadChain(m_fat, e.start, SectorReader()), e.size);
            }
        }
        return std::nullopt;
    }
};

}  // namespace

std::optional<quint64> LargestDeclaredXlsSheet(const QString& path) {
    CompoundFile file;
    if (!file.Load(path)) return std::nullopt;
    // Directory entries are searched in order, each against both names, and the first match wins.
    const std::optional<QByteArray> stream = file.Stream({u"Workbook", u"Book"});
    if (!stream) return std::nullopt;
    quint64 largest = 0;
    // Each record is a 2-byte type, a 2-byte length and a body. A record that runs past the stream
    // ends the walk and keeps the largest size found so far.
    for (qsizetype at = 0; at + 4 <= stream->size();) {
        const quint16 type = U16(*stream, at);
        const quint16 length = U16(*stream, at + 2);
        const qsizetype body = at + 4;
        if (body + length > stream->size()) break;
        quint64 rows = 0, columns = 0;
        // Each record's row and column fields are read at the width its version uses, and the
        // product fits in 64 bits: 65,536 rows by 256 columns gives 16,777,216.
        if (type == 0x0200 && length >= 14) {  // BIFF8: 32-bit rows
            rows = U32(*stream, body + 4);
            columns = U16(*stream, body + 10);
        } else if ((type == 0x0200 || type == 0x0000) && length >= 8) {  // BIFF2..BIFF7: 16-bit rows
            rows = U16(*stream, body + 2);
            columns = U16(*stream, body + 6);
        }
        largest = std::max(largest, rows * columns);
        at = body + length;
    }
    // A stream with no such records gives 0.
    return largest;
}

}  // namespace kelvora::basedata
