// How printed pages use the paper: overviews fitted to the page width or onto one page (with the
// orientation chosen for them), week grids filling the page or sharing a sheet, the lessons of a
// cell kept apart, the printout's own choice of names, whole-school runs and file names.

#include <gtest/gtest.h>

#include <QPageLayout>
#include <set>

#include "print/print_fixture.h"
#include "services/print/page_painter.h"
#include "services/print/print_cells.h"
#include "services/print/print_job.h"
#include "services/print/timetable_pages.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::print;
using workspace::ViewKind;

namespace {

PageOptions Options() {
    PageOptions o;
    o.date = u"2026/9/1"_s;
    return o;
}

// The print school with `extra` more classes in the second grade (their cells empty).
WorkingSet BigSchool(int extra, ProjectFormat format = test::Format(1, 4, 4, 2, true)) {
    WorkingSet ws = test::PrintSchool(format);
    for (int i = 0; i < extra; ++i) {
        ClassRow c;
        c.id = 10 + i;
        c.name = "加" + std::to_string(i);
        c.grade = 2;
        ws.classes.push_back(c);
    }
    ws.grid.Reset(ws.format.DayCount(), ws.format.PeriodCount(), static_cast<int>(ws.classes.size()));
    ws.grid.Append(2, 2, 2, LessonEntry{3, 2, 0, kOddWeeks});
    return ws;
}

// Every page lies inside its area; returns the names of the overview rows, page by page.
std::vector<QStringList> CheckInsideAndRowNames(const std::vector<TimetablePage>& pages, QSizeF area) {
    std::vector<QStringList> names;
    for (const TimetablePage& p : pages) {
        EXPECT_LE(p.table.frame.right() * p.scale, area.width() + 0.01);
        EXPECT_GE(p.table.frame.left(), 0);
        EXPECT_LE(p.footerRect.bottom() * p.scale, area.height() + 0.01);
        QStringList rowNames;
        const QPointF o = p.table.frame.topLeft();
        for (const TableText& t : p.table.texts)
            if (t.header && std::abs(t.rect.left() - o.x()) < 0.01 && t.rect.top() > o.y() + 0.01 &&
                t.rect.height() < p.table.frame.height() / 2)
                rowNames << t.text;
        names.push_back(rowNames);
    }
    return names;
}

QSizeF AreaOf(const char* paper, bool landscape) {
    PrintSettings s;
    s.paperName = QString::fromUtf8(paper);
    s.orientation = QString::fromUtf16(landscape ? kLandscape : kPortrait);
    return PrintableAreaPx(PageLayoutOf(s));
}

// ---- Fitted overviews -----------------------------------------------------------------------

struct FitCase {
    const char* name;
    ViewKind kind;
    OverviewFit fit;
    const char* paper;
    bool landscape;
    int extraClasses;
    int pages;  // expected page count
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FittedOverviewTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittedOverviewTest, PageCountEveryRowOnceAndEveryDayOnEachPage) {
    const FitCase& c = GetParam();
    const WorkingSet ws = BigSchool(c.extraClasses);
    PrintSettings s;  // 70 x 40 cells: the unfitted class overview needs 2 sheets across on A4
    s.classFit = s.teacherFit = s.venueFit = c.fit;
    const QSizeF area = AreaOf(c.paper, c.landscape);
    const auto pages = BuildTimetablePages(ws, {c.kind, 0}, s, Options(), area);
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
    const auto names = CheckInsideAndRowNames(pages, area);
    std::multiset<QString> seen;
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].scale, 1.0) << "fitted tables are sized, not scaled";
        // A fitted overview never splits the week: every day heads every page.
        int dayHeads = 0;
        for (const TableText& t : pages[i].table.texts)
            if (t.text.startsWith(u"星期"_s)) ++dayHeads;
        EXPECT_EQ(dayHeads, ws.format.DayCount());
        seen.insert(names[i].begin(), names[i].end());
    }
    const size_t rows = c.kind == ViewKind::TeacherOverview ? ws.teachers.size() : ws.classes.size();
    EXPECT_EQ(seen.size(), rows);
    EXPECT_EQ(std::set<QString>(seen.begin(), seen.end()).size(), rows);
}

INSTANTIATE_TEST_SUITE_P(
    All, FittedOverviewTest,
    ::testing::Values(
        // Each row keeps at least a line of 6-point text for its name: 43 rows do not share a lying
        // A4 sheet, they go on to a second one under the same header rows.
        FitCase{"page_a4_landscape_43_classes", ViewKind::ClassOverview, OverviewFit::Page, "A4", true, 40,
                2},
        FitCase{"page_a4_portrait_43_classes", ViewKind::ClassOverview, OverviewFit::Page, "A4", false, 40,
                1},
        FitCase{"page_a3_three_classes", ViewKind::ClassOverview, OverviewFit::Page, "A3", true, 0, 1},
        FitCase{"page_teachers", ViewKind::TeacherOverview, OverviewFit::Page, "A4", true, 0, 1},
        // 68 columns: cells 15 (landscape) or 10 (upright) pixels wide; rows keep two
        // lines of 6-point text and padding (27.2 pixels), 19 of them on a lying A4 sheet, 31 upright.
        FitCase{"width_a4_landscape_83_classes", ViewKind::ClassOverview, OverviewFit::Width, "A4", true, 80,
                5},
        FitCase{"width_a4_portrait_43_classes", ViewKind::ClassOverview, OverviewFit::Width, "A4", false, 40,
                2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FittedOverviewTest, FittedToTheWidthUsesTheWholeWidth) {
    const WorkingSet ws = BigSchool(5);
    PrintSettings s;
    s.classFit = OverviewFit::Width;
    const QSizeF area = AreaOf("A3", true);
    const TimetablePage page =
        BuildTimetablePages(ws, {ViewKind::ClassOverview, 0}, s, Options(), area).front();
    EXPECT_NEAR(page.table.frame.width(), area.width() - 20, 0.5);
}

TEST(RunPageLayoutTest, OverviewsTakeTheirOwnPaperAndTheBetterOrientation) {
    const WorkingSet ws = BigSchool(20);
    PrintSettings s;
    s.overviewPaperName = u"A3"_s;
    auto mm = [](const QPageLayout& l) { return l.fullRect(QPageLayout::Millimeter).size(); };
    // A whole week across: landscape gives the fitted class overview larger cells.
    EXPECT_NEAR(mm(RunPageLayout(ws, {{ViewKind::ClassOverview, 0}}, s)).width(), 420, 0.5);
    // A fixed orientation stays.
    s.overviewOrientation = QString::fromUtf16(kPortrait);
    EXPECT_NEAR(mm(RunPageLayout(ws, {{ViewKind::ClassOverview, 0}}, s)).width(), 297, 0.5);
    // Week grids keep the week grids' paper (A4 portrait).
    EXPECT_NEAR(mm(RunPageLayout(ws, {{ViewKind::ClassWeek, 1}, {ViewKind::ClassWeek, 2}}, s)).width(), 210,
                0.5);
}

TEST(RunPageLayoutTest, AFewLongRowsStandUpright) {
    // One day of two periods and 120 classes: the table is far taller than wide, so the page
    // fit gets larger cells on an upright sheet.
    const WorkingSet ws = BigSchool(117, test::Format(0, 1, 1, 0));
    WorkingSet narrow = ws;
    PrintSettings s;
    const QSizeF size =
        RunPageLayout(narrow, {{ViewKind::ClassOverview, 0}}, s).fullRect(QPageLayout::Millimeter).size();
    EXPECT_LT(size.width(), size.height());
}

// ---- Week grids on the sheet ----------------------------------------------------------------

struct SheetCase {
    const char* name;
    int perSheet;
    bool landscape;
    int columns;  // grids side by side
};
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class GridsPerSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(GridsPerSheetTest, GridsShareSheetsWithoutOverlapping) {
    const SheetCase& c = GetParam();
    const WorkingSet ws = BigSchool(4);
    PrintSettings s;
    s.gridsPerSheet = c.perSheet;
    const QSizeF area = AreaOf("A4", c.landscape);
    std::vector<PrintPage> grids;
    for (int k = 1; k <= 7; ++k) grids.push_back({ViewKind::ClassWeek, k});
    const auto pages = BuildPages(ws, grids, s, Options(), area);
    ASSERT_EQ(pages.size(), grids.size());
    int sheets = 0;
    std::vector<QRectF> onSheet;
    for (size_t i = 0; i < pages.size(); ++i) {
        const TimetablePage& p = pages[i];
        EXPECT_EQ(p.newSheet, i % static_cast<size_t>(c.perSheet) == 0) << i;
        if (p.newSheet) {
            ++sheets;
            onSheet.clear();
        }
        // The page's own area: inside the sheet, its table and footer inside that area.
        const QRectF slot(p.origin, p.area);
        EXPECT_LE(slot.right(), area.width() + 0.01);
        EXPECT_LE(slot.bottom(), area.height() + 0.01);
        EXPECT_NEAR(p.area.width(), area.width() / c.columns, 0.01);
        EXPECT_LE(p.table.frame.right(), p.area.width() + 0.01);
        EXPECT_LE(p.footerRect.bottom(), p.area.height() + 0.01);
        const QRectF table = p.table.frame.translated(p.origin);
        for (const QRectF& other : onSheet) EXPECT_FALSE(other.intersects(table)) << i;
        onSheet.push_back(table);
    }
    EXPECT_EQ(sheets, (7 + c.perSheet - 1) / c.perSheet);
}

INSTANTIATE_TEST_SUITE_P(All, GridsPerSheetTest,
                         ::testing::Values(SheetCase{"one", 1, false, 1},
                                           SheetCase{"two_upright", 2, false, 1},
                                           SheetCase{"two_lying", 2, true, 2}, SheetCase{"four", 4, false, 2},
                                           SheetCase{"four_lying", 4, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FillPageTest, AFilledGridStretchesToThePrintableArea) {
    const WorkingSet ws = BigSchool(0);
    PrintSettings s;
    s.fillPage = true;
    const QSizeF area = AreaOf("A4", true);
    const auto pages = BuildTimetablePages(ws, {ViewKind::ClassWeek, 1}, s, Options(), area);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].scale, 1.0);
    EXPECT_NEAR(pages[0].table.frame.width(), area.width() - 20, 0.5);
    EXPECT_NEAR(pages[0].footerRect.bottom(), area.height(), 0.5);
    // Without it the default cells leave most of the sheet empty.
    s.fillPage = false;
    EXPECT_LT(BuildTimetablePages(ws, {ViewKind::ClassWeek, 1}, s, Options(), area)[0].table.frame.width(),
              area.width() * 0.8);
}

// ---- Cells -----------------------------------------------------------------------------------

const TableText* BodyTextOn(const TimetablePage& page, const QString& where) {
    for (const TableText& t : page.table.texts)
        if (!t.header && t.where.endsWith(where)) return &t;
    return nullptr;
}

TEST(PrintCellsTest, LessonsOfACellStayTogetherLineByLine) {
    const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    PageOptions o = Options();
    o.cells = {true, true, true, false};
    const auto page =
        BuildTimetablePages(ws, {ViewKind::ClassWeek, 2}, PrintSettings{}, o, QSizeF(718, 1047)).front();
    // Monday, period 2 is the first morning period ("第1节").
    const TableText* cell = BodyTextOn(page, u"星期一第1节"_s);
    ASSERT_NE(cell, nullptr);
    // The week mark once, after the subject.
    const std::vector<QStringList> expected{{u"高一(2)班"_s, u"英语[单周]"_s, u"李强"_s},
                                            {u"高一(2)班"_s, u"语文[双周]"_s, u"李强"_s}};
    EXPECT_EQ(cell->lessons, expected);
    EXPECT_EQ(cell->text, (expected[0] + expected[1]).join(u'\n'));
}

struct DefaultCase {
    const char* name;
    ViewKind kind;
    workspace::CellTextOptions cells;
};
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class PrintDefaultsTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(PrintDefaultsTest, EachKindShowsWhatItsReaderNeeds) {
    EXPECT_EQ(PrintCellDefaults(GetParam().kind), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(
    All, PrintDefaultsTest,
    ::testing::Values(DefaultCase{"class", ViewKind::ClassWeek, {false, true, true, false}},
                      DefaultCase{"teacher", ViewKind::TeacherWeek, {true, true, false, false}},
                      DefaultCase{"venue", ViewKind::VenueWeek, {true, false, true, false}},
                      DefaultCase{"class_overview", ViewKind::ClassOverview, {false, true, false, false}},
                      DefaultCase{"grade_overview", ViewKind::GradeOverview, {false, true, false, false}},
                      DefaultCase{"teacher_overview", ViewKind::TeacherOverview, {true, false, false, false}},
                      DefaultCase{"venue_overview", ViewKind::VenueOverview, {true, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintDefaultsTest, ByKindATeacherPageNamesTheClassesAndAVenuePageTheTeachers) {
    const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    PageOptions o = Options();
    o.cells = {};  // the screen's switches: subject only
    o.cellsByKind = true;
    const QSizeF area(718, 1047);
    const auto teacher =
        BuildTimetablePages(ws, {ViewKind::TeacherWeek, 2}, PrintSettings{}, o, area).front();
    ASSERT_NE(BodyTextOn(teacher, u"星期一第1节"_s), nullptr);
    EXPECT_EQ(BodyTextOn(teacher, u"星期一第1节"_s)->lessons.front(),
              QStringList({u"高一(2)班"_s, u"英语[单周]"_s}));
    const auto venue = BuildTimetablePages(ws, {ViewKind::VenueWeek, 1}, PrintSettings{}, o, area).front();
    ASSERT_NE(BodyTextOn(venue, u"星期一第1节"_s), nullptr);
    EXPECT_EQ(BodyTextOn(venue, u"星期一第1节"_s)->text, u"高一(1)班\n王芳"_s);
}

TEST(TeacherBookletTest, TeacherPageNamesClassesAndWeeklyLessons) {
    WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    ws.grid.Append(3, 4, 1, LessonEntry{1, 1, 0});  // 王芳 also teaches 高一(1)班 on Tuesday
    EXPECT_EQ(TeacherLoadLine(ws, 1), u"任教班级：高一(1)班    周课时：2"_s);
    // Two half lessons (odd and even weeks) make one.
    EXPECT_EQ(TeacherLoadLine(ws, 2), u"任教班级：高一(2)班    周课时：1"_s);
    EXPECT_EQ(TeacherLoadLine(ws, 3), u"任教班级：高二(1)班    周课时：1"_s);
    const auto page =
        BuildTimetablePages(ws, {ViewKind::TeacherWeek, 1}, PrintSettings{}, Options(), {718, 1047});
    EXPECT_EQ(page.front().subHeading, TeacherLoadLine(ws, 1));
    EXPECT_LE(page.front().subHeadingRect.bottom(), page.front().table.frame.top());
    EXPECT_GE(page.front().subHeadingRect.top(), page.front().leftHeadingRect.bottom());
}

// ---- Whole-school runs ------------------------------------------------------------------------

TEST(AllGradesTest, EveryClassTeacherAndVenueInOneRun) {
    const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    auto plan = [&](PrintOption option) {
        PrintRequest r;
        r.option = option;
        r.allGrades = true;
        r.gradeName = u"no such grade"_s;  // not consulted
        return PlanPrintJob(ws, r);
    };
    using P = std::vector<PrintPage>;
    EXPECT_EQ(plan(PrintOption::Classes).pages,
              (P{{ViewKind::ClassWeek, 1}, {ViewKind::ClassWeek, 2}, {ViewKind::ClassWeek, 3}}));
    // Teachers by name (李强, 王芳, 赵敏 in the collation of names).
    EXPECT_EQ(plan(PrintOption::Teachers).pages.size(), 3u);
    EXPECT_EQ(plan(PrintOption::Venues).pages, (P{{ViewKind::VenueWeek, 1}, {ViewKind::VenueWeek, 2}}));
    EXPECT_EQ(plan(PrintOption::Overview).pages, (P{{ViewKind::ClassOverview, 0}}));
    WorkingSet noVenues = ws;
    noVenues.venues.clear();
    PrintRequest r;
    r.option = PrintOption::Venues;
    r.allGrades = true;
    EXPECT_EQ(PlanPrintJob(noVenues, r).message, u"场地数据表为空，不能打印课表！"_s);
}

// ---- File names -------------------------------------------------------------------------------

struct NameCase {
    const char* name;
    const char* given;
    const char* safe;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class SafeFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNameTest, NamesCannotLeaveTheFolderOrBreakTheFileSystem) {
    const QString safe = SafeFileName(QString::fromUtf8(GetParam().given));
    EXPECT_EQ(safe, QString::fromUtf8(GetParam().safe));
    EXPECT_FALSE(safe.contains(u'/'));
    EXPECT_FALSE(safe.contains(u'\\'));
    EXPECT_NE(safe, u".."_s);
}

INSTANTIATE_TEST_SUITE_P(All, SafeFileNameTest,
                         ::testing::Values(NameCase{"plain", "王芳", "王芳"},
                                           NameCase{"path_up", "../../etc/passwd", "_.._etc_passwd"},
                                           NameCase{"windows_path", "C:\\x\\y", "C__x_y"},
                                           NameCase{"reserved_characters", "a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
                                           NameCase{"control_characters", "张\t三\n", "张_三_"},
                                           NameCase{"dots_and_blanks", " .张三. ", "张三"},
                                           NameCase{"only_dots", "..", "课表"}, NameCase{"empty", "", "课表"},
                                           NameCase{"device_name", "con", "_con"},
                                           NameCase{"device_with_suffix", "NUL.txt", "_NUL.txt"},
                                           NameCase{"not_a_device", "console", "console"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFileNameTest, LongNamesAreCut) { EXPECT_EQ(SafeFileName(QString(300, u'长')).size(), 100); }

}  // namespace
