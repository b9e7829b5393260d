// The print job (which timetables, which refusal) and the page layout (geometry, headings, cell
// texts, scaling and splitting), computed without painting.

#include <gtest/gtest.h>

#include <QPageLayout>
#include <set>

#include "print/print_fixture.h"
#include "services/print/print_job.h"
#include "services/print/timetable_pages.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::print;
using workspace::ViewKind;

namespace {

// 190 mm by 277 mm at 96 per inch gives 718.1 by 1047.0, so these are the truncated values; the
// last test checks that PrintableAreaPx yields the same size for such a layout.
constexpr QSizeF kA4Area(718, 1047);  // A4 portrait less 10 mm margins, in 1/96 inch

// Returns the first text in the table whose rect contains the point, or nullptr if none does; when
// rects overlap, the earlier entry in texts wins. Callers that dereference the result straight
// away depend on a text being at that point.
const TableText* TextAt(const TimetablePage& page, QPointF at) {
    for (const TableText& t : page.table.texts)
        if (t.rect.contains(at)) return &t;
    return nullptr;
}

// Fixes the date so the footer text can be compared exactly, as the heading test does.
PageOptions Options() {
    PageOptions o;
    o.date = u"2026/9/1"_s;
    return o;
}

// Lays out `source` and records a failure unless exactly one page comes back. An empty page is
// returned when there is none, so the test continues after that failure; with several pages only
// the first is returned.
TimetablePage OnePage(const WorkingSet& ws, PrintPage source, const PrintSettings& settings = {},
                      QSizeF area = kA4Area) {
    auto pages = BuildTimetablePages(ws, source, settings, Options(), area);
    EXPECT_EQ(pages.size(), 1u);
    return pages.empty() ? TimetablePage{} : pages.front();
}

// ---- Print job -----------------------------------------------------------------------------

struct RefusalCase {
    // Test name and printed label; it must be a valid gtest parameter name.
    const char* name;
    // Changes the school before planning; nullptr plans the unchanged school.
    void (*spoil)(WorkingSet&);
    PrintOption option;
    const char* grade;
    ViewKind current;
    // Expected refusal text, compared exactly.
    const char* message;
    // Expected value of plan.information; only the root_selected case expects true.
    bool information;
};
// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Every case starts from the same school with periods 1+4+4+2, applies its spoil, plans and
// expects the refusal text, the flag and no pages.
TEST_P(RefusalTest, RefusesWithItsMessage) {
    const RefusalCase& c = GetParam();
    WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    if (c.spoil) c.spoil(ws);
    PrintRequest r;
    r.option = c.option;
    r.gradeName = QString::fromUtf8(c.grade);
    r.currentKind = c.current;
    const PrintPlan plan = PlanPrintJob(ws, r);
    EXPECT_EQ(plan.message, QString::fromUtf8(c.message));
    EXPECT_EQ(plan.information, c.information);
    EXPECT_TRUE(plan.pages.empty());
}

// Two spaces as a grade name count as not chosen. Adding 高三 without classes or teachers gives the
// per-grade empty messages. 高二 has no venue rules, so it is refused for venues.
INSTANTIATE_TEST_SUITE_P(
    All, RefusalTest,
    ::testing::Values(
        RefusalCase{"no_classes", [](WorkingSet& ws) { ws.classes.clear(); }, PrintOption::Current, "",
                    ViewKind::ClassWeek, "班级数据表为空，不能打印课表！", false},
        RefusalCase{"no_teachers_checked_before_subjects",
                    [](WorkingSet& ws) {
                        // Both tables are emptied but the teacher message is expected, which fixes
                        // that teachers are checked before subjects.
                        ws.teachers.clear();
                        ws.subjects.clear();
                    },
                    PrintOption::Classes, "高一", ViewKind::None, "教师数据表为空，不能打印课表！", false},
        RefusalCase{"no_subjects", [](WorkingSet& ws) { ws.subjects.clear(); }, PrintOption::Current, "",
                    ViewKind::ClassWeek, "课程数据表为空，不能打印课表！", false},
        RefusalCase{"no_plan", [](WorkingSet& ws) { ws.plan.clear(); }, PrintOption::Current, "", ViewKind::ClassWeek,
                    "教学计划为空，不能打印课表！", false},
        RefusalCase{"root_selected", nullptr, PrintOption::Current, "", ViewKind::None,
                    "请选择相应的课表后再进行此操作！", true},
        RefusalCase{"grade_not_chosen", nullptr, PrintOption::Classes, "  ", ViewKind::ClassWeek,
                    "'年级名称'不能为空，请重新选择！", false},
        RefusalCase{"grade_without_classes", [](WorkingSet& ws) { ws.grades.push_back(GradeRow{"3", "高三", ""}); },
                    PrintOption::Classes, "高三", ViewKind::None, "此年级班级课表为空，不能打印课表！", false},
        RefusalCase{"grade_without_teachers", [](WorkingSet& ws) { ws.grades.push_back(GradeRow{"3", "高三", ""}); },
                    PrintOption::Teachers, "高三", ViewKind::None, "此年级教师课表为空，不能打印课表！", false},
        RefusalCase{"no_venues", [](WorkingSet& ws) { ws.venues.clear(); ws.venueRules.clear(); },
                    PrintOption::Venues, "高一", ViewKind::None, "场地数据表为空，不能打印课表！", false},
        RefusalCase{"grade_without_venue_rules", nullptr, PrintOption::Venues, "高二", ViewKind::None,
                    "此年级场地课表为空，不能打印课表！", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each grade option maps to its own plan kind, 41 to 44, and to one page per record of 高一.
TEST(PrintJobTest, GradeSelectionsGiveOnePagePerRecordInPrintOrder) {
    const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    PrintRequest r;
    r.gradeName = u"高一"_s;
    r.option = PrintOption::Classes;
    PrintPlan plan = PlanPrintJob(ws, r);
    EXPECT_EQ(plan.kind, 41);
    EXPECT_EQ(plan.pages, (std::vector<PrintPage>{{ViewKind::ClassWeek, 1}, {ViewKind::ClassWeek, 2}}));

    // 赵敏 teaches only in 高二: not printed for 高一; the others by name (pinyin: 李 before 王).
    r.option = PrintOption::Teachers;
    plan = PlanPrintJob(ws, r);
    EXPECT_EQ(plan.kind, 42);
    EXPECT_EQ(plan.pages, (std::vector<PrintPage>{{ViewKind::TeacherWeek, 2}, {ViewKind::TeacherWeek, 1}}));

    // 高一 yields only venue row 1.
    r.option = PrintOption::Venues;
    plan = PlanPrintJob(ws, r);
    EXPECT_EQ(plan.kind, 43);
    EXPECT_EQ(plan.pages, (std::vector<PrintPage>{{ViewKind::VenueWeek, 1}}));

    // The grade overview is a single page at row 1, not one page per record.
    r.option = PrintOption::Overview;
    plan = PlanPrintJob(ws, r);
    EXPECT_EQ(plan.kind, 44);
    EXPECT_EQ(plan.pages, (std::vector<PrintPage>{{ViewKind::GradeOverview, 1}}));
}

// With only currentKind and currentRow set, the page repeats the shown view and row, and each view
// has its own kind. The three whole-school overviews are 11 to 13 at row 0, the grade overview and
// two week grids are 21 to 23, and the class week is 31.
TEST(PrintJobTest, CurrentFollowsTheShownView) {
    const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    const struct {
        ViewKind view;
        int row;
        int kind;
        int pageRow;
    } cases[] = {{ViewKind::ClassOverview, 0, 11, 0}, {ViewKind::TeacherOverview, 0, 12, 0},
                 {ViewKind::VenueOverview, 0, 13, 0}, {ViewKind::GradeOverview, 2, 21, 2},
                 {ViewKind::TeacherWeek, 3, 22, 3},   {ViewKind::VenueWeek, 2, 23, 2},
                 {ViewKind::ClassWeek, 1, 31, 1}};
    for (const auto& c : cases) {
        PrintRequest r;
        r.currentKind = c.view;
        r.currentRow = c.row;
        const PrintPlan plan = PlanPrintJob(ws, r);
        EXPECT_EQ(plan.kind, c.kind);
        // The page row is the requested row unchanged for each view here.
        EXPECT_EQ(plan.pages, (std::vector<PrintPage>{{c.view, c.pageRow}}));
    }
}

// The verb replaces the word for printing inside the refusal text.
TEST(PrintJobTest, ExportMessagesSayExport) {
    WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    ws.plan.clear();
    PrintRequest r;
    r.verb = u"导出"_s;
    EXPECT_EQ(PlanPrintJob(ws, r).message, u"教学计划为空，不能导出课表！"_s);
}

// ---- Week grid geometry ------------------------------------------------------------------------

struct WeekCase {
    const char* name;
    // Periods in each segment: early study, morning, afternoon and evening; zero leaves a segment
    // out.
    int early, morning, afternoon, evening;
    // Extra weekend days after Friday.
    bool saturday, sunday;
    // Cell width and height in pixels, copied into PrintSettings.
    int colW, rowH;
};
void PrintTo(const WeekCase& c, std::ostream* os) { *os << c.name; }

class WeekGridGeometryTest : public ::testing::TestWithParam<WeekCase> {};

// Builds one class week page with the case's format and cell size, then checks the frame size,
// centring, header texts, segment labels, separators and period numbers.
TEST_P(WeekGridGeometryTest, TableSizeSegmentsAndNumbers) {
    const WeekCase& c = GetParam();
    const ProjectFormat f = test::Format(c.early, c.morning, c.afternoon, c.evening, c.saturday, c.sunday);
    const WorkingSet ws = test::PrintSchool(f);
    PrintSettings s;
    s.colW = c.colW;
    s.rowH = c.rowH;
    const TimetablePage page = OnePage(ws, {ViewKind::ClassWeek, 1}, s);
    const double w = c.colW, h = c.rowH;
    // A week grid has one header row, a segment label column, a period number column, a time
    // column and one column per day.
    const int days = f.DayCount(), periods = f.PeriodCount();
    // All cases fit A4 unscaled, so the geometry below can be compared in page pixels.
    ASSERT_EQ(page.scale, 1.0);
    // The period number column is 3/8 w rounded to whole pixels.
    EXPECT_NEAR(page.table.frame.width(), (days + 3) * w - w / 8, 0.5);
    // One header row plus a row per period: five_days has 11 rows of 40, which is 440.
    EXPECT_DOUBLE_EQ(page.table.frame.height(), (periods + 1) * h);
    // The table is centred across the printable width.
    EXPECT_DOUBLE_EQ(page.table.frame.left(), (kA4Area.width() - page.table.frame.width()) / 2);

    const QPointF o = page.table.frame.topLeft();
    // Left edge of the period number column, just past the segment label column.
    const double xNumber = o.x() + w;
    // Header texts and the last day column.
    EXPECT_EQ(TextAt(page, o + QPointF(w / 2, h / 2))->text, u"节次"_s);
    // The 节次 header spans both the label column and the number column.
    EXPECT_NEAR(TextAt(page, o + QPointF(w / 2, h / 2))->rect.width(), w + w * 3 / 8, 0.5);
    // Sunday without Saturday still ends the week on 星期日.
    const QString lastDay = c.sunday ? u"星期日"_s : c.saturday ? u"星期六"_s : u"星期五"_s;
    EXPECT_EQ(TextAt(page, QPointF(page.table.frame.right() - w / 2, o.y() + h / 2))->text, lastDay);

    // Segment labels span their periods; numbers run early 1..Z, 1..S+X, evening 1..W.
    const struct {
        int count;
        const char16_t* label;
    } parts[] = {{c.early, u"早自习"}, {c.morning, u"上午"}, {c.afternoon, u"下午"}, {c.evening, u"晚自习"}};
    // Row 0 is the day header, so the first period is row 1.
    int row = 1;
    for (const auto& part : parts) {
        // A segment with no periods has no label and no rows.
        if (part.count == 0) continue;
        const TableText* label = TextAt(page, o + QPointF(w / 2, row * h + h / 2));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, QString::fromUtf16(part.label));
        // A label is one text as tall as all its segment's periods.
        EXPECT_DOUBLE_EQ(label->rect.height(), part.count * h);
        // The separators inside the segment start after the label column; its top line crosses.
        for (int k = 0; k <= part.count - 1; ++k) {
            // Top edge of the k-th period row of the segment.
            const double y = o.y() + (row + k) * h;
            bool found = false;
            for (const QLineF& l : page.table.lines)
                if (l.y1() == y && l.y2() == y) {
                    found = true;
                    EXPECT_DOUBLE_EQ(l.x1(), k == 0 ? o.x() : xNumber) << part.count << " row " << row + k;
                }
            EXPECT_TRUE(found);
        }
        // The next segment starts right below this one.
        row += part.count;
    }
    QStringList numbers;
    // Reads the number column 2 pixels inside its left edge, in each period row.
    for (int p = 1; p <= periods; ++p) numbers << TextAt(page, QPointF(xNumber + 2, o.y() + p * h + h / 2))->text;
    QStringList expected;
    for (int i = 1; i <= c.early; ++i) expected << QString::number(i);
    for (int i = 1; i <= c.morning + c.afternoon; ++i) expected << QString::number(i);
    for (int i = 1; i <= c.evening; ++i) expected << QString::number(i);
    EXPECT_EQ(numbers, expected);
}

// Each case varies segments, weekend days and cell size; default_cells uses 70 by 40, the size
// PrintSettings starts with.
INSTANTIATE_TEST_SUITE_P(All, WeekGridGeometryTest,
                         ::testing::Values(WeekCase{"five_days", 1, 4, 4, 2, false, false, 64, 40},
                                           WeekCase{"saturday", 2, 5, 3, 0, true, false, 56, 32},
                                           WeekCase{"sunday_only_weekend_day", 0, 4, 4, 3, false, true, 48, 30},
                                           WeekCase{"whole_week", 0, 1, 1, 4, true, true, 40, 24},
                                           WeekCase{"default_cells", 1, 4, 4, 2, false, false, 70, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// HeadingFields gives the left and right headings for a week page; the page copies the left one,
// takes the school name as title and puts the date after a fixed credit in the footer.
TEST(WeekGridTest, HeadingFieldsPerKind) {
    const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    using Fields = std::pair<QString, QString>;
    EXPECT_EQ(HeadingFields(ws, {ViewKind::ClassWeek, 1}), Fields(u"班级名称：高一(1)班"_s, u"班主任：王芳"_s));
    // Subjects of the teacher's plan rows in subject row order, each once.
    EXPECT_EQ(HeadingFields(ws, {ViewKind::TeacherWeek, 1}), Fields(u"教师姓名：王芳"_s, u"任教科目：语文、数学"_s));
    EXPECT_EQ(HeadingFields(ws, {ViewKind::VenueWeek, 1}), Fields(u"场地名称：物理实验室"_s, u"管理员：周老师"_s));
    // Teacher row 2 is 李强, whose page is checked whole.
    const TimetablePage page = OnePage(ws, {ViewKind::TeacherWeek, 2});
    EXPECT_EQ(page.title, u"实验中学"_s);
    EXPECT_EQ(page.leftHeading, u"教师姓名：李强"_s);
    EXPECT_EQ(page.footer, u"《Kelvora智能排课系统》制作 2026/9/1"_s);
    // Footer below the table, and the right heading ends by the table's top edge, with 0.01
    // allowed for rounding.
    EXPECT_GT(page.footerRect.top(), page.table.frame.bottom());
    EXPECT_LT(page.rightHeadingRect.bottom(), page.table.frame.top() + 0.01);
}

TEST(WeekGridTest, CellTextsCarryWeekMarkersAndFollowTheThingPrinted) {
    const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
    PrintSettings s;
    const double w = s.colW, h = s.rowH;
    // Maps a day and period to the centre of that cell. Day 2 is the first day column, and day
    // columns begin after the label, rounded number and time columns.
    auto cell = [&](const TimetablePage& page, int day, int period) {
        const QPointF o = page.table.frame.topLeft();
        const double xDays = o.x() + w + std::round(3 * w / 8) + 1.5 * w;
        const TableText* t = TextAt(page, QPointF(xDays + (day - 2) * w + w / 2, o.y() + period * h + h / 2));
        return t ? t->text : QString();
    };
    // Alternating-week lessons in one cell show as two lines, each tagged with its week, for both
    // the class and the teacher.
    EXPECT_EQ(cell(OnePage(ws, {ViewKind::ClassWeek, 2}), 2, 2), u"英语[单周]\n语文[双周]"_s);
    EXPECT_EQ(cell(OnePage(ws, {ViewKind::TeacherWeek, 2}), 2, 2), u"英语[单周]\n语文[双周]"_s);
    EXPECT_EQ(cell(OnePage(ws, {ViewKind::TeacherWeek, 1}), 2, 2), u"数学"_s);
    EXPECT_EQ(cell(OnePage(ws, {ViewKind::VenueWeek, 1}), 2, 2), u"数学"_s);
    // Venue 2 holds nothing at that cell, so no text is found there.
    EXPECT_EQ(cell(OnePage(ws, {ViewKind::VenueWeek, 2}), 2, 2), QString());
    // The period time shows in the time column.
    const TimetablePage page = OnePage(ws, {ViewKind::ClassWeek, 1});
    const QPointF o = page.table.frame.topLeft();
    // Row 2, just inside the time column, shows that period's time span.
    EXPECT_EQ(TextAt(page, o + QPointF(w + std::round(3 * w / 8) + 2, 2 * h + h / 2))->text, u"08:00-08:45"_s);
}

// 17 periods over 7 days in 200 by 120 cells make the table (7 + 3) × 200 − 25 = 1975 pixels wide,
// far wider than 718. The one page must be scaled down until the table and footer fit inside the
// area.
TEST(WeekGridTest, TooLargeGridIsScaledOntoOneSheet) {
    const WorkingSet ws = test::PrintSchool(test::Format(2, 6, 5, 4, true, true));
    PrintSettings s;
    s.colW = 200;
    s.rowH = 120;
    const TimetablePage page = OnePage(ws, {ViewKind::ClassWeek, 1}, s);
    EXPECT_LT(page.scale, 1.0);
    EXPECT_LE(page.table.frame.right() * page.scale, kA4Area.width() + 0.01);
    EXPECT_LE(page.footerRect.bottom() * page.scale, kA4Area.height() + 0.01);
}

// ---- Overview ------------------------------------------------------------------------------

TEST(OverviewTest, FitsOnOnePageWhenSmallEnough) {
    // Three periods, five days. With classFit None the cells keep 40 pixels.
    const WorkingSet ws = test::PrintSchool(test::Format(0, 2, 1, 0));
    PrintSettings s;
    s.classFit = OverviewFit::None;  // the cells as set
    s.colW = 40;
    const TimetablePage page = OnePage(ws, {ViewKind::ClassOverview, 0}, s);
    // The name column is two cells wide, and each day has one column per period: 80 + 15 × 40 =
    // 680.
    EXPECT_DOUBLE_EQ(page.table.frame.width(), 2 * 40 + 5 * 3 * 40);
    // Two header rows, days over periods, then one row per class; the school has three classes.
    EXPECT_DOUBLE_EQ(page.table.frame.height(), (2 + 3) * s.rowH);
    const QPointF o = page.table.frame.topLeft();
    EXPECT_EQ(TextAt(page, o + QPointF(10, 10))->rect.height(), 2 * s.rowH);  // "班级名称" over both rows
    // The first day header starts after the 80-pixel name column and spans its three periods.
    EXPECT_EQ(TextAt(page, o + QPointF(80 + 5, 5))->text, u"星期一"_s);
    EXPECT_EQ(TextAt(page, o + QPointF(80 + 5, 5))->rect.width(), 3 * 40);
    // Class rows begin below both header rows.
    EXPECT_EQ(TextAt(page, o + QPointF(10, 2 * s.rowH + 5))->text, u"高一(1)班"_s);
    // 高一(2)班, Monday period 2: column 2 of Monday.
    EXPECT_EQ(TextAt(page, o + QPointF(80 + 40 + 5, 3 * s.rowH + 5))->text, u"英语[单周]\n语文[双周]"_s);
    // Period lines start below the day row; day lines cross both header rows.
    for (const QLineF& l : page.table.lines) {
        if (l.x1() == l.x2() && l.x1() == o.x() + 80 + 40) {
            EXPECT_DOUBLE_EQ(l.y1(), o.y() + s.rowH);
        }
        if (l.x1() == l.x2() && l.x1() == o.x() + 80 + 120) {
            EXPECT_DOUBLE_EQ(l.y1(), o.y());
        }
    }
}

// Adds 40 classes so the overview is too long as well as too wide. Every page must stay within A4,
// carry the part count and a right heading, and every class and day pair must appear exactly once
// across all pages.
TEST(OverviewTest, WideAndLongOverviewIsSplitAtDaysAndRowsCoveringEveryCellOnce) {
    WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2, true));
    for (int i = 0; i < 40; ++i) {
        ClassRow c;
        c.id = 10 + i;
        c.name = "加" + std::to_string(i);
        c.grade = 2;
        ws.classes.push_back(c);
    }
    // Resizes the grid to the new class count so every added class has a row.
    ws.grid.Reset(ws.format.DayCount(), ws.format.PeriodCount(), static_cast<int>(ws.classes.size()));
    PrintSettings s;  // 70 x 40: one day is 770 pixels, wider than A4 portrait
    s.classFit = OverviewFit::None;
    const auto pages = BuildTimetablePages(ws, {ViewKind::ClassOverview, 0}, s, Options(), kA4Area);
    ASSERT_GT(pages.size(), 1u);
    std::set<std::pair<QString, QString>> seen;  // (row name, day name)
    for (const TimetablePage& p : pages) {
        // Each page carries the total number of parts.
        EXPECT_EQ(p.parts, static_cast<int>(pages.size()));
        EXPECT_LE(p.table.frame.right() * p.scale, kA4Area.width() + 0.01);
        EXPECT_LE(p.footerRect.bottom() * p.scale, kA4Area.height() + 0.01);
        EXPECT_FALSE(p.rightHeading.isEmpty());
        const QPointF o = p.table.frame.topLeft();
        QStringList days, names;
        for (const TableText& t : p.table.texts) {
            // Day headers sit on the top edge right of the name column; class names sit on the
            // left edge below the two header rows.
            if (t.rect.top() == o.y() && t.rect.left() > o.x()) days << t.text;
            if (t.rect.left() == o.x() && t.rect.top() >= o.y() + 2 * s.rowH) names << t.text;
        }
        EXPECT_FALSE(days.isEmpty());
        for (const QString& n : names)
            for (const QString& d : days) EXPECT_TRUE(seen.insert({n, d}).second) << n.toStdString();
    }
    // Six days, Monday to Saturday, for every class: nothing left out.
    EXPECT_EQ(seen.size(), ws.classes.size() * 6);
    EXPECT_LT(pages.front().scale, 1.0);  // 770 + 140 pixels do not fit 718
}

TEST(PagesTest, PrintableAreaOfA4PortraitWithTenMillimetreMargins) {
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    const QSizeF area = PrintableAreaPx(layout);
    // 210 − 20 mm and 297 − 20 mm at 96 per inch, the same size as kA4Area.
    EXPECT_NEAR(area.width(), 190 / 25.4 * 96, 0.5);
    EXPECT_NEAR(area.height(), 277 / 25.4 * 96, 0.5);
}

}  // namespace
