// Print settings: paper sizes, colour texts, field checks and the PrintSet rows.

#include <gtest/gtest.h>

#include <QRectF>
#include <QSqlQuery>

#include "services/print/print_settings.h"
#include "store/store_fixture.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::print;

namespace {

// PaperNames holds 27 entries: A3 first, A4 second and 自定义 last. Every name but 自定义 must give a
// valid millimetre size, while 自定义 gives an invalid one, so validity tells a named paper from a
// custom one.
TEST(PaperTest, ListHoldsTheTwentySevenNamesEndingInCustom) {
    ASSERT_EQ(PaperNames().size(), 27);
    EXPECT_EQ(PaperNames().first(), u"A3"_s);
    EXPECT_EQ(PaperNames().at(1), u"A4"_s);
    EXPECT_EQ(PaperNames().last(), u"自定义"_s);
    for (const QString& name : PaperNames()) {
        if (name != u"自定义"_s) {
            EXPECT_TRUE(PaperSizeMm(name).isValid()) << name.toStdString();
        }
    }
    EXPECT_FALSE(PaperSizeMm(u"自定义"_s).isValid());
}

// The boolean swaps width and height for a named paper; for 自定义 the given size {12.5, 8} comes
// back exactly as passed even with landscape asked for.
TEST(PaperTest, LandscapeSwapsWidthAndHeight) {
    EXPECT_EQ(PaperSizeCm(u"A4"_s, false), QSizeF(21.0, 29.7));
    EXPECT_EQ(PaperSizeCm(u"A4"_s, true), QSizeF(29.7, 21.0));
    EXPECT_EQ(PaperSizeCm(u"自定义"_s, true, {12.5, 8}), QSizeF(12.5, 8));
}

// A default PrintSettings is A4 portrait with 10 mm margins; a custom paper of 30 by 20 yields 300
// by 200 mm, so paperWidth and paperHeight are in centimetres.
TEST(PaperTest, PageLayoutFollowsPaperOrientationAndCustomSize) {
    PrintSettings s;
    QRectF full = PageLayoutOf(s).fullRect(QPageLayout::Millimeter);
    EXPECT_NEAR(full.width(), 210, 0.5);
    EXPECT_NEAR(full.height(), 297, 0.5);
    EXPECT_EQ(PageLayoutOf(s).margins(QPageLayout::Millimeter), QMarginsF(10, 10, 10, 10));
    s.orientation = u"poLandscape"_s;
    full = PageLayoutOf(s).fullRect(QPageLayout::Millimeter);
    EXPECT_NEAR(full.width(), 297, 0.5);
    EXPECT_NEAR(full.height(), 210, 0.5);
    s.paperName = u"自定义"_s;
    s.paperWidth = 30;
    s.paperHeight = 20;
    full = PageLayoutOf(s).fullRect(QPageLayout::Millimeter);
    EXPECT_NEAR(full.width(), 300, 0.5);
    EXPECT_NEAR(full.height(), 200, 0.5);
}

// One colour value paired with the text it is stored as; name only labels the generated test.
struct ColorCase {
    const char* name;
    int value;
    const char* text;
};
// Lets gtest print a case by its name in test output.
void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.name; }

class ColorTextTest : public ::testing::TestWithParam<ColorCase> {};

// Each case must convert both ways: named colours give "cl" words, any other value gives "$" with
// eight hex digits, high bits included (0x80000005 as $80000005).
TEST_P(ColorTextTest, RoundTrips) {
    const ColorCase& c = GetParam();
    EXPECT_EQ(ColorToText(c.value), QString::fromUtf8(c.text));
    EXPECT_EQ(TextToColor(QString::fromUtf8(c.text)), c.value);
}

// The lambda names each instantiated test after the case's name field.
INSTANTIATE_TEST_SUITE_P(All, ColorTextTest,
                         ::testing::Values(ColorCase{"black", 0, "clBlack"}, ColorCase{"red", 0x0000FF, "clRed"},
                                           ColorCase{"navy", 0x800000, "clNavy"},
                                           ColorCase{"other", 0x123456, "$00123456"},
                                           ColorCase{"system_colour_bits", static_cast<int>(0x80000005u), "$80000005"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names match in any case ("clred"), plain decimals parse as numbers, and unknown words or bad hex
// give nullopt. Values keep red in the low byte: 0x0000FF is QColor(255,0,0), and
// QColor(0x12,0x34,0x56) packs to 0x563412.
TEST(ColorTextTest, ReadsNamesInAnyCaseAndRejectsJunk) {
    EXPECT_EQ(TextToColor(u"clred"_s), 0x0000FF);
    EXPECT_EQ(TextToColor(u"255"_s), 255);
    EXPECT_EQ(TextToColor(u"红色"_s), std::nullopt);
    EXPECT_EQ(TextToColor(u"$zz"_s), std::nullopt);
    EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);
}

struct FieldCase {
    const char* name;
    const char* width;
    const char* height;
    bool ok;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class PaperFieldTest : public ::testing::TestWithParam<FieldCase> {};

// CheckPaperFields returns empty text when both fields pass and a non-empty message otherwise.
TEST_P(PaperFieldTest, OnlyPositiveNumbersPass) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(CheckPaperFields(QString::fromUtf8(c.width), QString::fromUtf8(c.height)).isEmpty(), c.ok);
}

// Rejected inputs: empty text, a lone dot, two dots, zero and 5000, so some upper bound lies below
// 5000.
INSTANTIATE_TEST_SUITE_P(All, PaperFieldTest,
                         ::testing::Values(FieldCase{"a4", "21.0", "29.7", true},
                                           FieldCase{"whole_numbers", "21", "30", true},
                                           FieldCase{"empty_width", "", "29.7", false},
                                           FieldCase{"lone_dot", ".", "29.7", false},
                                           FieldCase{"two_dots", "21.0.1", "29.7", false},
                                           FieldCase{"zero_height", "21.0", "0", false},
                                           FieldCase{"huge", "21.0", "5000", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class PrintSetTest : public kelvora::testing::StoreFixture {
protected:
    // Number of PrintSet rows, or -1 when the count query gives no value.
    int RowCount() {
        return store::QueryInt(Db(), u"SELECT COUNT(*) FROM PrintSet"_s).value_or(-1);
    }
};

// With PrintSet emptied, reading succeeds and leaves every default untouched.
TEST_F(PrintSetTest, EmptyTableKeepsDefaultsAndConfirmingAppendsItsRows) {
    Run(u"DELETE FROM PrintSet"_s);
    PrintSettings s;
    ASSERT_EQ(ReadPrintSettings(Db(), s), QString());
    EXPECT_EQ(s, PrintSettings{});

    s.paperName = u"自定义"_s;
    s.orientation = u"poLandscape"_s;
    s.colW = 90;
    s.rowH = 55;
    s.titleFont = {u"楷体"_s, 20, 0x0000FF};
    s.tableFont = {u"宋体"_s, 11, 0x123456};
    s.overviewPaperName = u"A3"_s;
    s.overviewPaperWidth = 42.0;
    s.overviewPaperHeight = 29.7;
    s.classFit = OverviewFit::Width;
    s.teacherFit = OverviewFit::None;
    s.gridsPerSheet = 4;
    // The two strings are the custom width and height field texts; they land in the 纸张类型 row as
    // 25.5 and 18.
    ASSERT_EQ(WritePrintSettings(Db(), s, u"25.5"_s, u"18"_s), QString());
    EXPECT_EQ(RowCount(), 9);
    QSqlQuery q(Db());
    ASSERT_TRUE(q.exec(u"SELECT SETNAME, SETVALUE1, SETVALUE2, SETVALUE3 FROM PrintSet ORDER BY SetID"_s));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString() + u'|' +
                    q.value(3).toString();
    // Rows in SetID order: colours stored as text (0x0000FF as clRed), an unset overview
    // orientation as 自动, the three overview fits as numbers, and grids per sheet followed by the
    // fill flag as 0.
    EXPECT_EQ(rows, QStringList({u"纸张类型|自定义|25.5|18"_s, u"打印方向|poLandscape||"_s,
                                 u"表格属性|90|55|"_s, u"标题字体|楷体|20|clRed"_s,
                                 u"表格字体|宋体|11|$00123456"_s, u"总表纸张|A3|42.0|29.7"_s,
                                 u"总表方向|自动||"_s, u"总表缩放|1|0|2"_s, u"课表排版|4|0|"_s}));

    PrintSettings back;
    ASSERT_EQ(ReadPrintSettings(Db(), back), QString());
    // The paper size read back comes from the field texts written, so s takes those values before
    // the comparison.
    s.paperWidth = 25.5;
    s.paperHeight = 18;
    EXPECT_EQ(back, s);

    // A second confirmation updates the rows in place.
    s.colW = 60;
    // These changes touch three different rows: overview orientation, fill flag and grids per
    // sheet.
    s.overviewOrientation = u"poPortrait"_s;
    s.fillPage = true;
    s.gridsPerSheet = 1;
    ASSERT_EQ(WritePrintSettings(Db(), s), QString());
    EXPECT_EQ(RowCount(), 9);
    ASSERT_EQ(ReadPrintSettings(Db(), back), QString());
    EXPECT_EQ(back.colW, 60);
    EXPECT_EQ(back, s);
}

// Each unparsable value is skipped on its own (paper A9, orientation sideways, fits 3 and -1,
// three grids per sheet), so every field keeps its current value and reading still reports no
// error.
TEST_F(PrintSetTest, UnreadableLayoutRowsLeaveTheCurrentOnes) {
    Run(u"DELETE FROM PrintSet"_s);
    Run(u"INSERT INTO PrintSet (SETNAME, SETVALUE1, SETVALUE2, SETVALUE3) VALUES "
        "('总表纸张', 'A9', '0', 'x'), ('总表方向', 'sideways', '', ''), ('总表缩放', '3', '-1', 'page'), "
        "('课表排版', '3', '2', '')"_s);
    PrintSettings s;
    ASSERT_EQ(ReadPrintSettings(Db(), s), QString());
    EXPECT_EQ(s, PrintSettings{});
}

// The boolean picks landscape only while the overview orientation is automatic; a fixed poPortrait
// overrides it.
TEST(OverviewPaperTest, AutomaticOrientationTakesTheOneAskedForAndAFixedOneStays) {
    PrintSettings s;
    s.overviewPaperName = u"A3"_s;
    QRectF full = OverviewPageLayoutOf(s, true).fullRect(QPageLayout::Millimeter);
    EXPECT_NEAR(full.width(), 420, 0.5);
    EXPECT_NEAR(full.height(), 297, 0.5);
    full = OverviewPageLayoutOf(s, false).fullRect(QPageLayout::Millimeter);
    EXPECT_NEAR(full.width(), 297, 0.5);
    s.overviewOrientation = u"poPortrait"_s;
    full = OverviewPageLayoutOf(s, true).fullRect(QPageLayout::Millimeter);
    EXPECT_NEAR(full.width(), 297, 0.5);
    EXPECT_NEAR(full.height(), 420, 0.5);
    // The week grids' paper is not touched.
    EXPECT_NEAR(PageLayoutOf(s).fullRect(QPageLayout::Millimeter).width(), 210, 0.5);
}

// The same holds for the week-grid rows: an unknown paper, orientation, column width "abc", row
// height 500, an empty font name, a size "big" and an unknown colour all leave the defaults.
TEST_F(PrintSetTest, UnreadableStoredValuesLeaveTheCurrentOnes) {
    Run(u"DELETE FROM PrintSet"_s);
    Run(u"INSERT INTO PrintSet (SETNAME, SETVALUE1, SETVALUE2, SETVALUE3) VALUES "
        "('纸张类型', 'A9', 'x', '-3'), ('打印方向', 'sideways', '', ''), ('表格属性', 'abc', '500', ''), "
        "('表格字体', '', 'big', 'clNoSuchColour')"_s);
    PrintSettings s;
    ASSERT_EQ(ReadPrintSettings(Db(), s), QString());
    EXPECT_EQ(s, PrintSettings{});
}

}  // namespace
