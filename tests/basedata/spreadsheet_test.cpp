/*
 * Tests the spreadsheet reader and writer against fixture workbooks, damaged files built on the
 * fly, and workbooks that the writer itself produces. Reader cases each call Open first; Open
 * returns an empty string on success and a message otherwise. They then check cells, the sheet
 * name and the row and column counts. Writer cases build a workbook in memory, save it into a
 * temporary directory, and read it back with the reader or inspect the zipped sheet XML through
 * libzip. Parameterised suites use each case's name field as the test name, so those names must
 * stay unique and usable as identifiers.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "services/spreadsheet/spreadsheet.h"
#include "services/spreadsheet/spreadsheet_formats.h"

using namespace kelvora::basedata;
using namespace Qt::StringLiterals;

namespace {

// Builds a path under the fixture directory that the build passes in as the KELVORA_FIXTURES
// macro.
QString Fixture(const QString& name) { return QDir(QStringLiteral(KELVORA_FIXTURES)).filePath(name); }

// One expected cell value. Rows and columns count from 1, since case 1,1 holds the header text.
struct CellCase {
    const char* name;
    int row;
    int column;
    const char* expected;
};
// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

// ---- .xlsx reading --------------------------------------------------------------------------

class XlsxCells : public ::testing::TestWithParam<CellCase> {};

// Each case opens the fixture again, so no case depends on state that another case left in a
// reader.
TEST_P(XlsxCells, ReadAsTrimmedText) {
    SpreadsheetReader reader;
    ASSERT_EQ(reader.Open(Fixture(u"cell_types.xlsx"_s)), QString());
    const CellCase& c = GetParam();
    EXPECT_EQ(reader.Cell(c.row, c.column).toStdString(), std::string(c.expected));
}

// Row 5 is blank and row 40, column 40 lies outside the written cells; both must read as an empty
// string rather than fail.
INSTANTIATE_TEST_SUITE_P(
    FirstTab, XlsxCells,
    ::testing::Values(
        CellCase{"shared_string", 1, 1, "教师姓名"}, CellCase{"rich_runs_without_phonetic_run", 2, 1, "张三"},
        CellCase{"whole_number_without_fraction", 2, 2, "3"}, CellCase{"fractional_number", 2, 3, "2.5"},
        CellCase{"whole_number_written_with_zeros", 2, 4, "4"},
        CellCase{"inline_string_trimmed_without_phonetic_run", 3, 1, "李四"},
        CellCase{"boolean_true", 3, 2, "TRUE"}, CellCase{"formula_string_result", 3, 3, "ab"},
        CellCase{"boolean_false", 3, 4, "FALSE"}, CellCase{"cell_without_reference_first", 4, 1, "Wang Wu"},
        CellCase{"cell_without_reference_follows", 4, 2, "-7"}, CellCase{"exponent_number", 4, 5, "0.001"},
        CellCase{"empty_cell", 5, 1, ""}, CellCase{"outside_used_range", 40, 40, ""},
        CellCase{"styled_shared_string_cell_without_value", 2, 6, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XlsxReader, ReadsTheFirstTabAndCountsRowsUpToTheFirstEmptyName) {
    SpreadsheetReader reader;
    ASSERT_EQ(reader.Open(Fixture(u"cell_types.xlsx"_s)), QString());
    EXPECT_EQ(reader.SheetName(), u"教师"_s);
    // DataRowCount stops at the first blank name in column 1, but LastRow still reaches the data
    // on row 6.
    EXPECT_EQ(reader.DataRowCount(), 3);  // rows 2..4; row 5 is empty although row 6 holds data
    EXPECT_EQ(reader.LastRow(), 6);
}

// ---- the same sheet as legacy .xls and as an office-written .xlsx (both made with LibreOffice) -----

class VenueWorkbooks : public ::testing::TestWithParam<std::tuple<std::string, CellCase>> {};

TEST_P(VenueWorkbooks, ReadAsTrimmedText) {
    // The tuple is a file name from the first Values list paired with one cell case from the
    // second.
    const auto& [file, c] = GetParam();
    SpreadsheetReader reader;
    ASSERT_EQ(reader.Open(Fixture(QString::fromStdString(file))), QString());
    EXPECT_EQ(reader.Cell(c.row, c.column).toStdString(), std::string(c.expected));
    EXPECT_EQ(reader.DataRowCount(), 3);
}

// Combine runs every cell case against both files: 2 files times 6 cases gives 12 tests. This
// checks that the .xls and .xlsx readers agree.
INSTANTIATE_TEST_SUITE_P(Venues, VenueWorkbooks,
                         ::testing::Combine(::testing::Values(std::string("venues.xls"), std::string("venues_office.xlsx")),
                                            ::testing::Values(CellCase{"header", 1, 2, "最多容纳班数"},
                                                              CellCase{"chinese_name", 2, 1, "实验室"},
                                                              CellCase{"number_as_whole_text", 2, 2, "2"},
                                                              CellCase{"empty_keeper", 3, 3, ""},
                                                              CellCase{"name_trimmed", 4, 1, "运动场"},
                                                              CellCase{"last_keeper", 4, 3, "赵六"})),
                         [](const auto& info) {
                             std::string file = std::get<0>(info.param);
                             // Keeps the text after the first dot, so "venues.xls" gives "xls" and
                             // "venues_office.xlsx" gives "xlsx". The two files therefore yield
                             // distinct names such as xls_header and xlsx_header.
                             file = file.substr(file.find('.') + 1);
                             return file + "_" + std::get<1>(info.param).name;
                         });

// ---- number text ------------------------------------------------------------------------------

struct NumberCase {
    const char* name;
    double value;
    const char* text;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
class NumberTexts : public ::testing::TestWithParam<NumberCase> {};
TEST_P(NumberTexts, AsExcelShowsThem) {
    // Only the resulting text is checked, as a string compared byte for byte.
    EXPECT_EQ(NumberText(GetParam().value).toStdString(), std::string(GetParam().text));
}
// 0.1 + 0.2 is not exactly 0.3 as a double, yet it must print as "0.3". A 12-digit whole number
// stays in full, while 1e20 switches to exponent form.
INSTANTIATE_TEST_SUITE_P(All, NumberTexts,
                         ::testing::Values(NumberCase{"whole", 3.0, "3"},
                                           NumberCase{"negative_whole", -12.0, "-12"},
                                           NumberCase{"zero", 0.0, "0"}, NumberCase{"fraction", 2.5, "2.5"},
                                           NumberCase{"binary_fraction_noise", 0.1 + 0.2, "0.3"},
                                           NumberCase{"large_whole", 123456789012.0, "123456789012"},
                                           NumberCase{"huge", 1e20, "1e+20"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- bad files --------------------------------------------------------------------------------

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened yields an empty array, not an error, so callers see empty
    // bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // An ASSERT inside a void helper returns only from the helper; the calling test goes on
    // running with the failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A valid workbook written by the writer, used as raw material for damaged copies.
QByteArray ValidWorkbook(const QTemporaryDir& dir) {
    SpreadsheetWriter w;
    w.AddSheet(u"导出教师"_s);
    // Two hundred rows of long text make the compressed data large. That way, halving the file or
    // overwriting its middle lands inside compressed content and not only in headers.
    for (int r = 1; r <= 200; ++r) w.SetCell(r, 1, u"教师%1的名字比较长以便压缩数据足够大"_s.arg(r));
    const QString path = dir.filePath(u"valid.xlsx"_s);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(w.Save(path), QString());
    return ReadAll(path);
}

struct BadFileCase {
    const char* name;
    // Matched as a substring, so the message may carry more text around these words.
    const char* expectedWords;  // part of the message
};
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }
class BadFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFiles, GiveAClearMessageAndNoCells) {
    QTemporaryDir dir;
    const QString name = QString::fromUtf8(GetParam().name);
    QString path = dir.filePath(name + u".xlsx"_s);
    // The valid workbook is built for every case, even those that never use its bytes.
    const QByteArray valid = ValidWorkbook(dir);
    if (name == "missing"_L1) {
        // nothing written
    } else if (name == "plain_text"_L1) {
        WriteAll(path, "教师姓名,备注\n张三,\n");
    } else if (name == "truncated_zip"_L1) {
        // Keeps only the first half. The zip central directory sits at the end of an archive, so
        // it is lost.
        WriteAll(path, valid.left(valid.size() / 2));
    } else if (name == "corrupted_data"_L1) {
        QByteArray bytes = valid;
        // Overwrite the middle of the compressed data but keep the archive's directory.
        for (qsizetype i = bytes.size() / 4; i < bytes.size() / 2; ++i) bytes[i] = static_cast<char>(i * 7);
        WriteAll(path, bytes);
    } else if (name == "zip_without_workbook"_L1) {
        int err = 0;
        // ZIP_CREATE with ZIP_TRUNCATE makes a fresh archive at the path. The archive is a valid
        // zip that holds no workbook parts.
        zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        static const char kText[] = "hello";
        // The last argument 0 tells libzip not to free the buffer. The buffer is static so it is
        // still alive when zip_close reads it. Subtracting 1 drops the terminating NUL.
        zip_source_t* src = zip_source_buffer(z, kText, sizeof kText - 1, 0);
        ASSERT_GE(zip_file_add(z, "readme.txt", src, ZIP_FL_ENC_UTF_8), 0);
        ASSERT_EQ(zip_close(z), 0);
    } else if (name == "a_folder"_L1) {
        // A directory that carries a workbook's file name, so the path exists but cannot be read
        // as a file.
        ASSERT_TRUE(QDir(dir.path()).mkdir(name + u".xlsx"_s));
    } else if (name == "compound_file_without_workbook"_L1) {
        QByteArray bytes = QByteArray::fromHex("D0CF11E0A1B11AE1");
        // The fixed header bytes are followed by 1024 zero bytes and nothing else.
        bytes.append(QByteArray(1024, '\0'));
        WriteAll(path, bytes);
    }
    SpreadsheetReader reader;
    const QString message = reader.Open(path);
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().expectedWords))) << message.toStdString();
    // The message must name the file in the platform's native separator form.
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
    // A failed Open must leave the reader with no rows at all.
    EXPECT_EQ(reader.LastRow(), 0);
    EXPECT_EQ(reader.DataRowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(All, BadFiles,
                         ::testing::Values(BadFileCase{"missing", "不存在"},
                                           BadFileCase{"plain_text", "不是Excel工作簿"},
                                           BadFileCase{"truncated_zip", "已损坏"},
                                           BadFileCase{"corrupted_data", "已损坏"},
                                           BadFileCase{"zip_without_workbook", "不是Excel工作簿"},
                                           BadFileCase{"a_folder", "无法打开"},
                                           BadFileCase{"compound_file_without_workbook", "无法读取"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Small files that claim far more memory than an import can use are refused as damaged.
class OversizedFiles : public ::testing::TestWithParam<std::string> {};

TEST_P(OversizedFiles, AreRefusedAsDamaged) {
    // These fixtures sit in the hostile subfolder.
    const QString path = Fixture(u"hostile/"_s + QString::fromStdString(GetParam()));
    SpreadsheetReader reader;
    const QString message = reader.Open(path);
    // The message must match DamagedFileMessage exactly, not merely contain some words.
    EXPECT_EQ(message, DamagedFileMessage(path));
    EXPECT_EQ(reader.LastRow(), 0);
}

INSTANTIATE_TEST_SUITE_P(All, OversizedFiles,
                         ::testing::Values(std::string("oversized_part.xlsx"), std::string("too_many_values.xlsx"),
                                           std::string("huge_dimensions.xls")),
                         [](const auto& info) {
                             std::string name = info.param;
                             // Dots are not allowed in gtest names, so "huge_dimensions.xls"
                             // becomes "huge_dimensions_xls".
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

TEST(SpreadsheetReader, ValuesBeyondTheImportWindowAreSkipped) {
    SpreadsheetReader reader;
    ASSERT_EQ(reader.Open(Fixture(u"hostile/far_values.xlsx"_s)), QString());
    EXPECT_EQ(reader.Cell(1, 1), u"教师姓名"_s);
    // Column 256 is still read; the file's values past that column are not.
    EXPECT_EQ(reader.Cell(1, 256), u"256"_s);
    EXPECT_EQ(reader.LastColumn(), 256);  // IV, the last column an import reads
    EXPECT_EQ(reader.LastRow(), 2);
    // Only row 2 counts, because row 1 is the header.
    EXPECT_EQ(reader.DataRowCount(), 1);
}

// Inputs found by fuzzing the readers (scripts/fuzz.sh): each once crashed, hung or blew up the
// memory of a reader. Each must now end in cells or a message, and a message leaves no cells.
TEST(FuzzFindings, EndInCellsOrAMessage) {
    const QDir folder(Fixture(u"fuzz"_s));
    // Files are sorted by name so that failures show up in a stable order.
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    // Guards against an empty or missing folder letting the loop pass without checking anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        SpreadsheetReader reader;
        const QString message = reader.Open(folder.filePath(file));
        // A successful open is accepted without further checks; only a failure must leave no rows.
        if (!message.isEmpty()) {
            EXPECT_EQ(reader.LastRow(), 0);
        }
    }
}

TEST(SpreadsheetReader, AFailedOpenForgetsThePreviousFile) {
    SpreadsheetReader reader;
    ASSERT_EQ(reader.Open(Fixture(u"cell_types.xlsx"_s)), QString());
    // The second Open fails after a successful one, and the reader must then drop the cells and
    // sheet name that the first Open loaded.
    ASSERT_FALSE(reader.Open(Fixture(u"no-such-file.xlsx"_s)).isEmpty());
    EXPECT_EQ(reader.Cell(1, 1), QString());
    EXPECT_EQ(reader.SheetName(), QString());
}

// ---- writing ----------------------------------------------------------------------------------

// The XML of the first worksheet part of a written workbook.
QByteArray SheetXml(const QString& path) {
    int err = 0;
    // Opened read-only; an archive that cannot be opened yields empty bytes.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    // If the archive has no entry at that name, the result stays empty.
    if (zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, n);
        zip_fclose(f);
    }
    // Frees the handle without writing anything back to the archive.
    zip_discard(z);
    return out;
}

TEST(SpreadsheetWriter, WrittenWorkbookReadsBackWithSheetNameWidthsAndChineseText) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"导出教师.xlsx"_s);
    SpreadsheetWriter w;
    EXPECT_EQ(w.AddSheet(u"导出教师"_s), u"导出教师"_s);
    w.SetColumnWidth(1, 8.38);
    w.SetColumnWidth(2, 17);
    w.SetCell(1, 1, u"教师姓名"_s);
    w.SetCell(1, 2, u"备注"_s);
    w.SetCell(2, 1, u"张三"_s);
    // XML special characters must survive the round trip unchanged.
    w.SetCell(2, 2, u"语文组 <组长> & \"备课\""_s);
    w.SetNumber(3, 2, 4);
    // A styled cell still reads back as plain text.
    w.SetCell(3, 1, u"Li Si"_s, CellStyle{true, true, true, true, 12});
    // The merged text is read from the top-left cell of the merged range.
    w.Merge(5, 1, 5, 2, u"合并"_s, CellStyle{false, true, false, true, 0});
    ASSERT_EQ(w.Save(path), QString());

    SpreadsheetReader r;
    ASSERT_EQ(r.Open(path), QString());
    EXPECT_EQ(r.SheetName(), u"导出教师"_s);
    EXPECT_EQ(r.Cell(1, 1), u"教师姓名"_s);
    EXPECT_EQ(r.Cell(2, 2), u"语文组 <组长> & \"备课\""_s);
    EXPECT_EQ(r.Cell(3, 2), u"4"_s);
    EXPECT_EQ(r.Cell(3, 1), u"Li Si"_s);
    EXPECT_EQ(r.Cell(5, 1), u"合并"_s);
    // Rows 2 and 3 have names and row 4 is blank, so the count stops at 2 and the merged row 5 is
    // not counted.
    EXPECT_EQ(r.DataRowCount(), 2);

    const QByteArray xml = SheetXml(path);
    // Only the integer part and the dot are matched, so any fractional digits the writer emits for
    // width 17 are accepted.
    EXPECT_TRUE(xml.contains("<col min=\"2\" max=\"2\" width=\"17.")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<mergeCell ref=\"A5:B5\"/>")) << xml.toStdString();
}

TEST(SpreadsheetWriter, SheetNamesAreMadeAcceptableAndUnique) {
    SpreadsheetWriter w;
    // Each of '[', ']' and '/' becomes '_'.
    EXPECT_EQ(w.AddSheet(u"一年级[1]/2班"_s), u"一年级_1__2班"_s);
    // A name already in use gets "(2)" appended.
    EXPECT_EQ(w.AddSheet(u"一年级_1__2班"_s), u"一年级_1__2班(2)"_s);
    // Forty characters are cut to thirty-one.
    EXPECT_EQ(w.AddSheet(QString(40, u'课')), QString(31, u'课'));
    EXPECT_EQ(w.SheetCount(), 3);
}

TEST(SpreadsheetWriter, AFailedSaveLeavesNothingBehind) {
    QTemporaryDir dir;
    SpreadsheetWriter w;
    w.AddSheet(u"导出课程"_s);
    w.SetCell(1, 1, u"课程名称"_s);
    const QString intoMissingFolder = dir.filePath(u"no-such-folder/导出课程.xlsx"_s);
    // Saving into a folder that does not exist must fail and create no file.
    EXPECT_TRUE(w.Save(intoMissingFolder).contains(u"无法保存文件"_s));
    EXPECT_FALSE(QFile::exists(intoMissingFolder));

    // A directory already occupies the target name, so the save must fail and leave that directory
    // in place.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"taken.xlsx"_s));
    EXPECT_TRUE(w.Save(dir.filePath(u"taken.xlsx"_s)).contains(u"无法保存文件"_s));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"taken.xlsx"_s)).isDir());
    // The directory must hold no regular or hidden files, so a failed save leaves no temporary
    // file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);  // no temporary left
}

TEST(SpreadsheetWriter, SavingOverAnExistingFileReplacesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.xlsx"_s);
    // The target starts as a plain text file, and the save must replace it with a readable
    // workbook.
    WriteAll(path, "old content");
    SpreadsheetWriter w;
    w.AddSheet(u"新"_s);
    w.SetCell(1, 1, u"新内容"_s);
    ASSERT_EQ(w.Save(path), QString());
    SpreadsheetReader r;
    ASSERT_EQ(r.Open(path), QString());
    EXPECT_EQ(r.Cell(1, 1), u"新内容"_s);
}

struct PathCase {
    const char* name;
    const char* chosen;
    const char* written;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
class ExportPaths : public ::testing::TestWithParam<PathCase> {};
TEST_P(ExportPaths, EndInXlsx) {
    EXPECT_EQ(ExportPath(QString::fromUtf8(GetParam().chosen)).toStdString(),
              std::string(GetParam().written));
}
// An existing .xlsx suffix is kept whatever its case, and .xls is replaced. Any other suffix stays
// and gets .xlsx appended, as does a name with no suffix.
INSTANTIATE_TEST_SUITE_P(
    All, ExportPaths,
    ::testing::Values(PathCase{"xlsx_kept", "/tmp/导出教师.xlsx", "/tmp/导出教师.xlsx"},
                      PathCase{"upper_case_kept", "/tmp/a.XLSX", "/tmp/a.XLSX"},
                      PathCase{"xls_replaced", "/tmp/导出教师.xls", "/tmp/导出教师.xlsx"},
                      PathCase{"none_added", "/tmp/导出教师", "/tmp/导出教师.xlsx"},
                      PathCase{"other_suffix_kept_and_added", "/tmp/a.b", "/tmp/a.b.xlsx"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
