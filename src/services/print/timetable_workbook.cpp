/*
 * Writes timetables into a spreadsheet workbook, one sheet per timetable. ExportWorkbook hands
 * each timetable to AddTimetableSheet. That function builds the view model and cell texts, lays
 * them out with WeekGridSheet or OverviewSheet, and then sets the sheet's page setup. Each layout
 * function reports every text it writes to a Fit. At the end, Fit sizes the columns from the
 * widest line, estimated by TextWidthUnits, and sizes the rows from their line counts. Styles
 * takes its fonts from the print settings, and default settings are used when none are given.
 */
#include "services/print/timetable_workbook.h"

#include <algorithm>
#include <map>

#include "services/print/print_cells.h"
#include "services/spreadsheet/spreadsheet.h"
#include "services/views/view_texts.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;
using basedata::CellStyle;
using workspace::ViewKind;

namespace {

// Apply gives a row lines × 14.4 + 4 points, but never less than kMinRowPoints. For example, 3
// lines give 47.2 points and 1 line gives 30.
constexpr double kLinePoints = 14.4;  // height of one line of the 11-point cell text
// The smallest width of a day column in a week grid; it is also the fallback minimum for any
// column without its own.
constexpr double kMinDayWidth = 10;
constexpr double kMinRowPoints = 30;  // the printed row height of 40 pixels

// The cell looks of a sheet in the fonts of the print settings.
struct Styles {
    CellStyle title{true, true, false, false, 16, {}};
    CellStyle heading{false, false, false, false, 0, {}};
    CellStyle header{true, true, true, true, 0, {}};
    CellStyle body{false, true, true, true, 0, {}};
    CellStyle footer{false, true, false, false, 9, {}};
    // The title and its size come from the title font, while all other styles use the table font's
    // name. The footer keeps 9 points, and the heading, header and body share the clamped table
    // size.
    explicit Styles(const PrintSettings& s) {
        title.fontName = s.titleFont.name;
        title.fontSize = s.titleFont.size;
        for (CellStyle* c : {&heading, &header, &body, &footer}) c->fontName = s.tableFont.name;
        // The sheet's cells are sized for an 11-point text; a larger table font would not fit them.
        const double table = std::clamp<double>(s.tableFont.size, 8, 11);
        // For example, a 14-point table font gives 11 points here and a 6-point font gives 8.
        heading.fontSize = header.fontSize = body.fontSize = table;
    }
};

QString Name(const std::string& s) { return QString::fromStdString(s); }

// Widest line and line count of a cell text.
struct Extent {
    double width = 0;
    int lines = 0;
};

// Empty text gives zero width and zero lines, so it never widens a column or heightens a row. For
// example, "ab\n数学" gives 2 lines with a width of max(2.2, 4.2) = 4.2.
Extent ExtentOf(const QString& text) {
    Extent e;
    if (text.isEmpty()) return e;
    const QStringList lines = text.split(u'\n');
    e.lines = static_cast<int>(lines.size());
    for (const QString& l : lines) e.width = std::max(e.width, TextWidthUnits(l));
    return e;
}

// Grows column widths and row heights to what the written texts need.
class Fit {
public:
    // Keeps the maximum per column and per row over all cells reported. A column or row is added
    // to its map on its first report, and the width gets 2 units of padding.
    void Cell(int row, int col, const QString& text) {
        const Extent e = ExtentOf(text);
        m_width[col] = std::max(m_width[col], e.width + 2);
        m_lines[row] = std::max(m_lines[row], e.lines);
    }
    // Only columns that were reported get a width, using the larger of the text width and that
    // column's own minimum (or minWidth). Every row from firstRow to lastRow gets a height, and a
    // row never reported counts as 1 line. Rows outside that range keep their height even if they
    // were reported.
    void Apply(basedata::SpreadsheetWriter& w, int firstRow, int lastRow, double minWidth,
               const std::map<int, double>& minWidths) const {
        for (const auto& [col, width] : m_width) {
            const auto it = minWidths.find(col);
            w.SetColumnWidth(col, std::max(width, it != minWidths.end() ? it->second : minWidth));
        }
        for (int r = firstRow; r <= lastRow; ++r) {
            const auto it = m_lines.find(r);
            const int lines = it == m_lines.end() ? 1 : it->second;
            w.SetRowHeight(r, std::max(kMinRowPoints, lines * kLinePoints + 4));
        }
    }

private:
    std::map<int, double> m_width;
    std::map<int, int> m_lines;
};

// A week grid is named after its class, teacher or venue when the row lies within 1..count, and
// otherwise gets a generic name. A grade overview puts the grade's name before "总课表", or uses
// "总课表" alone for a row out of range.
QString SheetNameOf(const WorkingSet& ws, const PrintPage& t) {
    const int r = t.row;
    switch (t.kind) {
        case ViewKind::ClassWeek:
            return r >= 1 && r <= static_cast<int>(ws.classes.size()) ? Name(ws.Class(r).name) : u"班级课表"_s;
        case ViewKind::TeacherWeek:
            return r >= 1 && r <= static_cast<int>(ws.teachers.size()) ? Name(ws.Teacher(r).name) : u"教师课表"_s;
        case ViewKind::VenueWeek:
            return r >= 1 && r <= static_cast<int>(ws.venues.size()) ? Name(ws.Venue(r).name) : u"场地课表"_s;
        case ViewKind::ClassOverview:
            return u"班级总课表"_s;
        case ViewKind::TeacherOverview:
            return u"教师总课表"_s;
        case ViewKind::VenueOverview:
            return u"场地总课表"_s;
        case ViewKind::GradeOverview:
            return (r >= 1 && r <= static_cast<int>(ws.grades.size()) ? Name(ws.Grade(r).name) : QString()) +
                   u"总课表"_s;
        case ViewKind::None:
            break;
    }
    return u"课表"_s;
}

// Rows: 1 title, 2 the two heading fields, 3 column headers, 4..3+P one per period, then the
// footer after one empty row. Columns: 1 segment, 2 period number, 3 time, 4.. one per day. The
// view text of period p and view column d is at p × textCols + d, so with textCols 8 the first day
// of period 1 is text 10. An index past the end gives an empty cell.
void WeekGridSheet(basedata::SpreadsheetWriter& w, const WorkingSet& ws, const PrintPage& t,
                   const std::vector<QString>& texts, int textCols, const PageOptions& options,
                   const Styles& st) {
    const CellStyle& kTitle = st.title;
    const CellStyle& kHeading = st.heading;
    const CellStyle& kHeader = st.header;
    const CellStyle& kBody = st.body;
    const CellStyle& kFooter = st.footer;
    const ProjectFormat& fmt = ws.format;
    const int days = fmt.DayCount();
    const int periods = std::max(0, fmt.PeriodCount());
    const int lastCol = 3 + days;
    const int headerRow = 3;
    const auto [left, right] = HeadingFields(ws, t);
    // For example, 5 days give lastCol 8 and mid 4, so the left field covers columns 1–4 and the
    // right field 5–8.
    const int mid = std::max(1, lastCol / 2);
    Fit fit;

    w.Merge(1, 1, 1, lastCol, Name(ws.kbmc), kTitle);
    w.SetRowHeight(1, 28);
    w.Merge(2, 1, 2, mid, left, kHeading);
    w.Merge(2, mid + 1, 2, lastCol, right, kHeading);
    w.SetRowHeight(2, 20);
    w.Merge(headerRow, 1, headerRow, 2, u"节次"_s, kHeader);
    w.SetCell(headerRow, 3, u"时间"_s, kHeader);
    const QStringList dayNames = workspace::DayHeaders(fmt);
    for (int k = 0; k < days; ++k) w.SetCell(headerRow, 4 + k, dayNames.value(k), kHeader);

    // Segments go down column 1 in this order, each merged over its periods, and a segment with no
    // periods is skipped. For example, with morning 4 and afternoon 4, the segments cover rows 4–7
    // and 8–11.
    const struct {
        int count;
        const char16_t* label;
    } parts[] = {{fmt.early, u"早自习"}, {fmt.morning, u"上午"}, {fmt.afternoon, u"下午"}, {fmt.evening, u"晚自习"}};
    int first = 1;
    for (const auto& part : parts) {
        if (part.count <= 0) continue;
        const QString label = QString::fromUtf16(part.label);
        if (part.count > 1)
            w.Merge(headerRow + first, 1, headerRow + first + part.count - 1, 1, label, kHeader);
        else
            w.SetCell(headerRow + first, 1, label, kHeader);
        fit.Cell(headerRow + first, 1, label);
        first += part.count;
    }
    const std::vector<int> numbers = workspace::PeriodNumbers(fmt);
    for (int p = 1; p <= periods; ++p) {
        const int row = headerRow + p;
        // The period numbers are indexed by p − 1 without a bounds check, so there must be at
        // least `periods` of them.
        w.SetNumber(row, 2, numbers[static_cast<size_t>(p - 1)], kHeader);
        fit.Cell(row, 2, QString::number(numbers[static_cast<size_t>(p - 1)]));
        // Periods beyond the listed times get an empty time cell.
        const QString time =
            p - 1 < static_cast<int>(ws.periodTimes.size()) ? Name(ws.periodTimes[static_cast<size_t>(p - 1)]) : QString();
        w.SetCell(row, 3, time, kHeader);
        fit.Cell(row, 3, time);
        for (int d = 2; d <= days + 1; ++d) {
            const size_t i = static_cast<size_t>(p * textCols + d);
            const QString text = i < texts.size() ? texts[i] : QString();
            w.SetCell(row, d + 2, text, kBody);
            fit.Cell(row, d + 2, text);
        }
    }
    // Reported so that a day column is at least as wide as its day name.
    for (int k = 0; k < days; ++k) fit.Cell(headerRow, 4 + k, dayNames.value(k));
    const int footerRow = headerRow + periods + 2;
    w.Merge(footerRow, 1, footerRow, lastCol, FooterText(options.date), kFooter);
    // Sizes the header row and period rows only. The minimum column widths are 7 for the segment,
    // 5 for the number, 12 for the time and kMinDayWidth for the days.
    fit.Apply(w, headerRow, headerRow + periods, kMinDayWidth, {{1, 7}, {2, 5}, {3, 12}});
}

// Rows: 1 title, 2 subject, 3 day names each merged over that day's periods, 4 period numbers,
// then one row per item from row 5. Column 1 holds the names, and OverviewColumn places day d,
// period p in sheet column 1 + col. The view has two header rows, so item i reads its texts from
// view row 2 + i.
void OverviewSheet(basedata::SpreadsheetWriter& w, const WorkingSet& ws, const PrintPage& t,
                   const workspace::ViewModel& view, const std::vector<QString>& texts,
                   const PageOptions& options, const Styles& st) {
    const CellStyle& kTitle = st.title;
    const CellStyle& kHeading = st.heading;
    const CellStyle& kHeader = st.header;
    const CellStyle& kBody = st.body;
    const CellStyle& kFooter = st.footer;
    const ProjectFormat& fmt = ws.format;
    const int days = fmt.DayCount();
    const int periods = std::max(0, fmt.PeriodCount());
    // For example, 5 days of 8 periods give 41 columns; std::max(1, …) keeps the merges valid when
    // there are no periods.
    const int lastCol = 1 + days * periods;
    const int textCols = view.layout.cols;
    Fit fit;

    w.Merge(1, 1, 1, std::max(1, lastCol), Name(ws.kbmc), kTitle);
    w.SetRowHeight(1, 28);
    QString subject;
    switch (t.kind) {
        case ViewKind::ClassOverview:
            subject = u"全部班级"_s;
            break;
        case ViewKind::TeacherOverview:
            subject = u"全部教师"_s;
            break;
        case ViewKind::VenueOverview:
            subject = u"全部场地"_s;
            break;
        // A grade overview: the subject stays empty when the row is not a grade.
        default:
            if (t.row >= 1 && t.row <= static_cast<int>(ws.grades.size()))
                subject = u"年级名称："_s + Name(ws.Grade(t.row).name);
    }
    w.Merge(2, 1, 2, std::max(1, lastCol), subject, kHeading);
    const QString header = t.kind == ViewKind::TeacherOverview ? u"教师姓名"_s
                           : t.kind == ViewKind::VenueOverview ? u"场地名称"_s
                                                               : u"班级名称"_s;
    // The name header spans both header rows.
    w.Merge(3, 1, 4, 1, header, kHeader);
    fit.Cell(3, 1, header);
    const QStringList dayNames = workspace::DayHeaders(fmt);
    const std::vector<int> numbers = workspace::PeriodNumbers(fmt);
    for (int k = 0; k < days && periods > 0; ++k) {
        const int col = 2 + k * periods;
        if (periods > 1)
            w.Merge(3, col, 3, col + periods - 1, dayNames.value(k), kHeader);
        else
            w.SetCell(3, col, dayNames.value(k), kHeader);
        for (int p = 1; p <= periods; ++p) w.SetNumber(4, col + p - 1, numbers[static_cast<size_t>(p - 1)], kHeader);
    }
    const auto& items = view.items;
    for (size_t i = 0; i < items.size(); ++i) {
        const int row = 5 + static_cast<int>(i);
        QString name;
        const int item = items[i];
        // Class and grade overviews both list classes.
        if (t.kind == ViewKind::TeacherOverview)
            name = Name(ws.Teacher(item).name);
        else if (t.kind == ViewKind::VenueOverview)
            name = Name(ws.Venue(item).name);
        else
            name = Name(ws.Class(item).name);
        w.SetCell(row, 1, name, kHeader);
        fit.Cell(row, 1, name);
        for (int d = 2; d <= days + 1; ++d)
            for (int p = 1; p <= periods; ++p) {
                const int col = workspace::OverviewColumn(d, p, periods);
                const size_t at = static_cast<size_t>((2 + static_cast<int>(i)) * textCols + col);
                const QString text = at < texts.size() ? texts[at] : QString();
                w.SetCell(row, 1 + col, text, kBody);
                fit.Cell(row, 1 + col, text);
            }
    }
    // The footer follows after one empty row.
    const int footerRow = 5 + static_cast<int>(items.size()) + 1;
    w.Merge(footerRow, 1, footerRow, std::max(1, lastCol), FooterText(options.date), kFooter);
    // Only item rows are sized; the header rows keep their heights. Period columns are at least 6
    // wide and the name column at least 10.
    fit.Apply(w, 5, 4 + static_cast<int>(items.size()), 6, {{1, 10}});
}

}  // namespace

// Characters at or above U+2E80 count 2.1 units and all others 1.1. For example, "上午1" gives 2.1 +
// 2.1 + 1.1 = 5.3.
double TextWidthUnits(const QString& line) {
    double width = 0;
    for (const QChar c : line) width += c.unicode() >= 0x2E80 ? 2.1 : 1.1;
    return width;
}

int ExcelPaperCode(const QString& paperName) {
    // The list order of the paper names is Excel's order of paper codes from A3 (8) on, with the
    // letter sizes first; the codes of the others follow from their names.
    static const std::map<QString, int> kCodes = {
        {u"Letter"_s, 1},    {u"LetterSmall"_s, 2}, {u"Tabloid"_s, 3}, {u"Ledger"_s, 4},  {u"Legal"_s, 5},
        {u"Statement"_s, 6}, {u"Executive"_s, 7},   {u"A3"_s, 8},      {u"A4"_s, 9},      {u"A4Small"_s, 10},
        {u"A5"_s, 11},       {u"B4"_s, 12},         {u"B5"_s, 13},     {u"Folio"_s, 14},  {u"Quarto"_s, 15},
        {u"qr10X14"_s, 16},  {u"qr11X17"_s, 17},    {u"Note"_s, 18},   {u"Env9"_s, 19},   {u"Env10"_s, 20},
        {u"Env11"_s, 21},    {u"Env12"_s, 22},      {u"Env14"_s, 23},  {u"CSheet"_s, 24}, {u"DSheet"_s, 25},
        {u"ESheet"_s, 26}};
    // A paper name not in the table gives 0.
    const auto it = kCodes.find(paperName);
    return it == kCodes.end() ? 0 : it->second;
}

// When cellsByKind is set, the cells show the print defaults of the timetable's kind. A week grid
// uses the paper and orientation of the settings and repeats rows 1–3. An overview repeats rows
// 1–4, so the day names and period numbers head every printed page. A kind that is neither gets
// only the default page setup, centred.
QString AddTimetableSheet(basedata::SpreadsheetWriter& writer, const WorkingSet& ws,
                          const PrintPage& timetable, const PageOptions& options,
                          const PrintSettings& settings) {
    const QString name = writer.AddSheet(SheetNameOf(ws, timetable));
    const workspace::ViewModel view = workspace::BuildViewModel(ws, timetable.kind, timetable.row);
    const workspace::CellTextOptions cells =
        options.cellsByKind ? PrintCellDefaults(timetable.kind) : options.cells;
    const std::vector<QString> texts = workspace::FillViewTexts(ws, view, cells);
    const Styles styles(settings);
    basedata::SheetPageSetup page;
    page.centerHorizontally = true;
    if (workspace::IsWeekGrid(timetable.kind)) {
        WeekGridSheet(writer, ws, timetable, texts, view.layout.cols, options, styles);
        page.landscape = settings.Landscape();
        page.paper = ExcelPaperCode(settings.paperName);
        page.fitToPage = true;  // one timetable, one sheet of paper
        page.repeatFirstRow = 1;
        page.repeatLastRow = 3;
    } else if (workspace::IsOverview(timetable.kind)) {
        OverviewSheet(writer, ws, timetable, view, texts, options, styles);
        // With an automatic orientation the sheet is always landscape; otherwise it is landscape
        // only when the overview orientation equals kLandscape.
        page.landscape = OverviewOrientationIsAuto(settings)
                             ? true
                             : settings.overviewOrientation == QString::fromUtf16(kLandscape);
        page.paper = ExcelPaperCode(settings.overviewPaperName);
        const OverviewFit fit = FitOf(settings, timetable.kind);
        // Exactly one of the two fits is set: OverviewFit::Page fits the whole page, and any other
        // fit fits the width only.
        page.fitToPage = fit == OverviewFit::Page;
        page.fitToWidth = fit != OverviewFit::Page;
        page.repeatFirstRow = 1;
        page.repeatLastRow = 4;
    }
    writer.SetPageSetup(page);
    return name;
}

// Missing settings fall back to a default-constructed PrintSettings. After each sheet, progress is
// called with the number of sheets done and the total. The result is whatever Save returns for the
// path.
QString ExportWorkbook(const QString& path, const WorkingSet& ws, const std::vector<PrintPage>& timetables,
                       const PageOptions& options, const std::function<void(int, int)>& progress,
                       const PrintSettings* settings) {
    basedata::SpreadsheetWriter writer;
    const PrintSettings defaults;
    const int total = static_cast<int>(timetables.size());
    for (int i = 0; i < total; ++i) {
        AddTimetableSheet(writer, ws, timetables[static_cast<size_t>(i)], options,
                          settings ? *settings : defaults);
        if (progress) progress(i + 1, total);
    }
    return writer.Save(path);
}

}  // namespace kelvora::print
