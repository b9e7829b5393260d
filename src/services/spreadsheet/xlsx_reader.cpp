// Reads the first worksheet of an .xlsx workbook: a zip archive of XML parts. The parts are found
// the way Excel finds them: _rels/.rels names the workbook, the workbook's relationships name its
// sheets and the shared-string table, and the first <sheet> of the workbook is the first tab.
#include <zip.h>

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>

#include "services/spreadsheet/spreadsheet.h"
#include "services/spreadsheet/spreadsheet_formats.h"

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

// Limits that keep a hostile archive from exhausting memory: no part of a workbook an import can
// use comes near this size (a sheet of 65,536 rows of a dozen columns is about 20 MB of XML), while
// a few kilobytes of deflated data can claim gigabytes.
constexpr zip_uint64_t kMaxPartSize = 32ull * 1024 * 1024;
// Excel's own sheet limits: a reference beyond them is not a cell of any workbook.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

enum class PartResult { Ok, Missing, Failed, Encrypted };

class Archive {
public:
    // Returns 0 on success, else the libzip error code.
    int Open(const QString& path) {
        int error = 0;
        zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!z) return error ? error : ZIP_ER_OPEN;
        m_zip.reset(z);
        return 0;
    }

    PartResult Read(const QString& name, QByteArray& out) const {
        QString entry = name;
        if (entry.startsWith(u'/')) entry.remove(0, 1);
        const zip_int64_t index = zip_name_locate(m_zip.get(), entry.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0) return PartResult::Missing;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0)
            return PartResult::Failed;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return PartResult::Encrypted;
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartSize) return PartResult::Failed;
        zip_file_t* f = zip_fopen_index(m_zip.get(), static_cast<zip_uint64_t>(index), 0);
        if (!f) return PartResult::Failed;
        out.clear();
        char buffer[65536];
        zip_int64_t n = 0;
        bool ok = true;
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<qsizetype>(n));
            if (static_cast<zip_uint64_t>(out.size()) > kMaxPartSize) {
                ok = false;
                break;
            }
        }
        if (n < 0) ok = false;
        zip_fclose(f);
        return ok ? PartResult::Ok : PartResult::Failed;
    }

private:
    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

// Folder part of a part name ("xl/workbook.xml" -> "xl/").
QString FolderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// Resolves a relationship target against the folder of its source part.
QString ResolveTarget(const QString& folder, const QString& target) {
    if (target.startsWith(u'/')) return target.mid(1);
    QStringList parts = (folder + target).split(u'/', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& p : parts) {
        if (p == "."_L1) continue;
        if (p == ".."_L1) {
            if (!out.isEmpty()) out.removeLast();
            continue;
        }
        out << p;
    }
    return out.join(u'/');
}

// The _rels part that belongs to `part` ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
QString RelsOf(const QString& part) {
    const QString folder = FolderOf(part);
    return folder + u"_rels/"_s + part.mid(folder.size()) + u".rels"_s;
}

struct Relationship {
    QString type;
    QString target;
};

bool ParseRelationships(const QByteArray& xml, QHash<QString, Relationship>& out) {
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == "Relationship"_L1) {
            const auto a = r.attributes();
            out.insert(a.value("Id"_L1).toString(),
                       {a.value("Type"_L1).toString(), a.value("Target"_L1).toString()});
        }
    }
    return !r.hasError();
}

// Text of the <t> elements inside the current element (an <si> or <is>), leaving out phonetic
// runs (<rPh>), which repeat the reading of East Asian text and are not part of the value.
QString ReadRichText(QXmlStreamReader& r) {
    QString text;
    const QString end = r.name().toString();
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (r.name() == "rPh"_L1)
                r.skipCurrentElement();
            else if (r.name() == "t"_L1)
                text += r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (token == QXmlStreamReader::EndElement && r.name() == end) {
            break;
        }
    }
    return text;
}

bool ParseSharedStrings(const QByteArray& xml, QStringList& out) {
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == "si"_L1) out << ReadRichText(r);
    }
    return !r.hasError();
}

// "AB12" -> column 28, row 12. Returns false for anything else.
bool ParseCellRef(QStringView ref, int& row, int& column) {
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > kMaxColumn) return false;
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    const int rr = ref.mid(i).toInt(&ok);
    if (!ok || rr < 1 || rr > kMaxRow) return false;
    row = rr;
    column = c;
    return true;
}

QString CellText(const QString& type, const QString& value, const QString& inlineText,
                 const QStringList& shared, bool& ok) {
    ok = true;
    if (type == "s"_L1) {
        if (value.trimmed().isEmpty()) return {};  // a styled cell without a value
        bool isIndex = false;
        const int index = value.trimmed().toInt(&isIndex);
        if (!isIndex || index < 0 || index >= shared.size()) {
            ok = false;
            return {};
        }
        return shared[index];
    }
    if (type == "inlineStr"_L1) return inlineText;
    if (type == "str"_L1 || type == "e"_L1 || type == "d"_L1) return value;
    if (type == "b"_L1) return value.trimmed() == "1"_L1 ? u"TRUE"_s : u"FALSE"_s;
    // "n" or no type: a number.
    if (value.trimmed().isEmpty()) return {};
    bool isNumber = false;
    const double number = value.trimmed().toDouble(&isNumber);
    return isNumber ? NumberText(number) : value;
}

bool ParseSheet(const QByteArray& xml, const QStringList& shared, SpreadsheetReader& out) {
    QXmlStreamReader r(xml);
    int rowNumber = 0;
    int columnCursor = 0;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token != QXmlStreamReader::StartElement) continue;
        if (r.name() == "row"_L1) {
            bool ok = false;
            const int n = r.attributes().value("r"_L1).toInt(&ok);
            rowNumber = ok ? n : rowNumber + 1;
            columnCursor = 0;
            if (rowNumber < 1 || rowNumber > kMaxRow) return false;
        } else if (r.name() == "c"_L1) {
            const auto attrs = r.attributes();
            int row = rowNumber, column = columnCursor + 1;
            if (attrs.hasAttribute("r"_L1) && !ParseCellRef(attrs.value("r"_L1), row, column)) return false;
            if (row < 1 || column > kMaxColumn) return false;
            columnCursor = column;
            const QString type = attrs.value("t"_L1).toString();
            QString value, inlineText;
            while (!r.atEnd()) {
                const auto t = r.readNext();
                if (t == QXmlStreamReader::StartElement) {
                    if (r.name() == "v"_L1)
                        value = r.readElementText(QXmlStreamReader::IncludeChildElements);
                    else if (r.name() == "is"_L1)
                        inlineText = ReadRichText(r);
                    else
                        r.skipCurrentElement();
                } else if (t == QXmlStreamReader::EndElement && r.name() == "c"_L1) {
                    break;
                }
            }
            if (!SpreadsheetReader::InImportWindow(row, column)) continue;  // no import reads it
            bool ok = true;
            const QString text = CellText(type, value, inlineText, shared, ok);
            if (!ok) return false;
            if (!out.SetCell(row, column, text)) return false;
        }
    }
    return !r.hasError();
}

}  // namespace

QString ReadXlsx(const QString& path, SpreadsheetReader& out) {
    Archive zip;
    if (const int err = zip.Open(path); err != 0) {
        // The file starts like a zip archive, so an archive libzip cannot make sense of is damaged.
        if (err == ZIP_ER_OPEN || err == ZIP_ER_READ) return UnreadableFileMessage(path);
        return DamagedFileMessage(path);
    }
    auto failure = [&](PartResult result) {
        return result == PartResult::Encrypted ? ProtectedFileMessage(path) : DamagedFileMessage(path);
    };

    // The workbook part, named by the package relationships.
    QString workbookPart = u"xl/workbook.xml"_s;
    QByteArray xml;
    if (zip.Read(u"_rels/.rels"_s, xml) == PartResult::Ok) {
        QHash<QString, Relationship> rels;
        if (!ParseRelationships(xml, rels)) return DamagedFileMessage(path);
        for (const Relationship& rel : rels)
            if (rel.type.endsWith("/officeDocument"_L1)) workbookPart = ResolveTarget(QString(), rel.target);
    }
    if (const PartResult res = zip.Read(workbookPart, xml); res != PartResult::Ok)
        return res == PartResult::Missing ? NotSpreadsheetMessage(path) : failure(res);

    // The first <sheet> of the workbook and its relationship id.
    QString sheetName, sheetRelId;
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == "sheet"_L1) {
                for (const QXmlStreamAttribute& a : r.attributes()) {
                    if (a.name() == "name"_L1 && a.prefix().isEmpty()) sheetName = a.value().toString();
                    if (a.name() == "id"_L1 && !a.prefix().isEmpty()) sheetRelId = a.value().toString();
                }
                break;
            }
        }
        if (r.hasError() || sheetRelId.isEmpty()) return DamagedFileMessage(path);
    }

    QHash<QString, Relationship> rels;
    if (const PartResult res = zip.Read(RelsOf(workbookPart), xml); res != PartResult::Ok)
        return failure(res);
    if (!ParseRelationships(xml, rels) || !rels.contains(sheetRelId)) return DamagedFileMessage(path);
    const QString folder = FolderOf(workbookPart);
    const QString sheetPart = ResolveTarget(folder, rels.value(sheetRelId).target);

    QStringList shared;
    for (const Relationship& rel : rels) {
        if (!rel.type.endsWith("/sharedStrings"_L1)) continue;
        const PartResult res = zip.Read(ResolveTarget(folder, rel.target), xml);
        if (res == PartResult::Missing) break;
        if (res != PartResult::Ok) return failure(res);
        if (!ParseSharedStrings(xml, shared)) return DamagedFileMessage(path);
        break;
    }

    if (const PartResult res = zip.Read(sheetPart, xml); res != PartResult::Ok) return failure(res);
    if (!ParseSheet(xml, shared, out)) return DamagedFileMessage(path);
    out.SetSheetName(sheetName);
    return {};
}

}  // namespace kelvora::basedata
