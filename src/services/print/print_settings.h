#pragma once
// The print settings every printed timetable uses: paper, orientation, table cell size and the
// title and table fonts. They are kept as the global PrintSet rows (SETNAME, SETVALUE1..3, all
// text) and held in memory while the program runs.
//
// Paper width and height are the page's width and height as printed, in centimetres: with a
// landscape orientation the width is the longer side. Colours are the stored colour values
// (0x00BBGGRR, as the stored colour texts give them).

#include <QColor>
#include <QPageLayout>
#include <QSizeF>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvora::print {

inline constexpr char16_t kPortrait[] = u"poPortrait";
inline constexpr char16_t kLandscape[] = u"poLandscape";
inline constexpr char16_t kCustomPaper[] = u"自定义";
// Cell sizes accepted for the table (pixels of 1/96 inch).
inline constexpr int kMinCellSize = 1;
inline constexpr int kMaxCellSize = 200;

struct FontSetting {
    QString name;
    int size = 12;      // points
    int color = 0;      // 0x00BBGGRR
    bool operator==(const FontSetting&) const = default;
};

// How an overview is fitted to its paper: split at days and rows as the cell size gives (None),
// cells narrowed to the page width and rows continued on further sheets (Width), or the whole
// table on one sheet (Page).
enum class OverviewFit { None = 0, Width = 1, Page = 2 };

struct PrintSettings {
    QString paperName = QStringLiteral("A4");
    double paperWidth = 21.0;   // cm, as printed
    double paperHeight = 29.7;  // cm, as printed
    QString orientation = QString::fromUtf16(kPortrait);
    int colW = 70;  // table column width, pixels
    int rowH = 40;  // table row height, pixels
    FontSetting titleFont{QStringLiteral("黑体"), 16, 0};
    FontSetting tableFont{QStringLiteral("宋体"), 14, 0};
    // Overviews have their own paper; an empty orientation lets a fitted overview take the one
    // that gives it larger cells.
    QString overviewPaperName = QStringLiteral("A3");
    double overviewPaperWidth = 42.0;
    double overviewPaperHeight = 29.7;
    QString overviewOrientation;
    OverviewFit classFit = OverviewFit::Page;
    OverviewFit teacherFit = OverviewFit::Width;
    OverviewFit venueFit = OverviewFit::Page;
    // Week grids: 1, 2 or 4 timetables on a sheet; `fillPage` stretches a lone grid's cells to
    // fill the printable area.
    int gridsPerSheet = 1;
    bool fillPage = false;

    bool Landscape() const { return orientation == QString::fromUtf16(kLandscape); }
    bool operator==(const PrintSettings&) const = default;
};

// The 27 paper names in list order; index 26 is "自定义".
const QStringList& PaperNames();
// Size (width x height as printed upright) of a named paper in millimetres; invalid for "自定义"
// and unknown names.
QSizeF PaperSizeMm(const QString& paperName);
// The paper width and height (cm) a named paper shows in the given orientation; for "自定义" the
// `custom` values unchanged.
QSizeF PaperSizeCm(const QString& paperName, bool landscape, QSizeF custom = {});

// The page of the printout: paper size and orientation of the settings, margins 10 mm.
QPageLayout PageLayoutOf(const PrintSettings& settings);

// The page of the overviews: their own paper; `landscape` decides when the stored orientation is
// automatic (empty).
QPageLayout OverviewPageLayoutOf(const PrintSettings& settings, bool landscape);
bool OverviewOrientationIsAuto(const PrintSettings& settings);

// Colour value <-> colour text: a standard colour's name ("clBlack", "clRed", ...), otherwise "$"
// and eight upper-case hexadecimal digits. Text that is neither gives nullopt.
QString ColorToText(int color);
std::optional<int> TextToColor(const QString& text);
// The colour value as a QColor (and back).
QColor ToQColor(int color);
int FromQColor(const QColor& color);

// Checks the two paper fields as typed. Returns the message to show, empty when both hold
// positive numbers of at most 300 cm.
QString CheckPaperFields(const QString& widthText, const QString& heightText);

// PrintSet row names, in the order they are written.
inline constexpr char16_t kPaperRow[] = u"纸张类型";
inline constexpr char16_t kOrientationRow[] = u"打印方向";
inline constexpr char16_t kTableRow[] = u"表格属性";
inline constexpr char16_t kTitleFontRow[] = u"标题字体";
inline constexpr char16_t kTableFontRow[] = u"表格字体";
// Rows added later (read when present, written with the five above): the overview paper
// (name, width, height), its orientation ("poPortrait", "poLandscape" or "自动"), the fit of the
// class, teacher and venue overviews ("0" none, "1" page width, "2" one page) and the week grids'
// arrangement (grids per sheet, "1" to fill the page).
inline constexpr char16_t kOverviewPaperRow[] = u"总表纸张";
inline constexpr char16_t kOverviewOrientationRow[] = u"总表方向";
inline constexpr char16_t kOverviewFitRow[] = u"总表缩放";
inline constexpr char16_t kGridArrangementRow[] = u"课表排版";
inline constexpr char16_t kAutoOrientation[] = u"自动";

// Takes the values of each of the five rows that exists; values of missing rows, and values that
// cannot be read as what they should hold, stay as they are. Returns the database error, if any.
QString ReadPrintSettings(const QSqlDatabase& db, PrintSettings& settings);
// Writes the five rows in one transaction, each found by SETNAME ignoring letter case and
// updated, or appended when missing. `widthText` / `heightText` are stored as typed (empty: the
// numbers of the settings). Returns the error text, empty on success.
QString WritePrintSettings(const QSqlDatabase& db, const PrintSettings& settings, const QString& widthText = {},
                           const QString& heightText = {});

}  // namespace kelvora::print
