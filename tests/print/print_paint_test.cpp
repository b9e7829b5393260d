// Pages painted for real: the painter reports every line it draws outside its cell and every
// cell it had to cut, so the tests can hold every kind of page, on A4 and A3, with the settings
// as set and at their strictest, to "nothing outside its cell" and "never below 6 points".

#include <QBuffer>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "print/print_fixture.h"
#include "services/print/page_painter.h"
#include "services/print/print_cells.h"
#include "services/print/timetable_workbook.h"
#include "services/projects/sample_school.h"
#include "services/views/name_order.h"
#include "services/views/view_layout.h"
#include "store/database.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::print;
using workspace::ViewKind;

using test::PdfText;
using test::Run;

namespace {

// A scheduled sample school, loaded once per size.
const WorkingSet& Sample(projects::SampleSize size) {
    // Schools are kept for the whole run, so each size is created and loaded only once.
    static std::map<projects::SampleSize, WorkingSet> schools;
    auto it = schools.find(size);
    if (it != schools.end()) return it->second;
    // Static, so the database files outlive this call; each size gets its own file.
    static QTemporaryDir dir;
    store::Database db;
    const QString name = u"s%1.db"_s.arg(static_cast<int>(size));
    // Open, like LoadWorkingSet, returns error text and an empty string on success.
    if (!db.Open(dir.filePath(name)).isEmpty()) qFatal("no database");
    projects::SampleOptions options;
    options.size = size;
    options.scheduled = true;
    const auto school = projects::CreateSampleSchool(db.Connection(), options);
    if (!school) qFatal("no sample school");
    WorkingSet ws;
    if (!store::LoadWorkingSet(db.Connection(), school->kbid, ws).isEmpty()) qFatal("cannot load");
    // The returned reference stays valid because std::map never moves its elements.
    return schools.emplace(size, std::move(ws)).first->second;
}

// Lays out and paints `timetables` into a PDF in memory on the run's paper.
PaintReport Paint(const WorkingSet& ws, const std::vector<PrintPage>& timetables, const PrintSettings& s,
                  const PageOptions& o, int* sheets = nullptr) {
    // The paper and orientation come from the timetables and settings, and the pages are laid out
    // for exactly that printable area before painting.
    const QPageLayout layout = RunPageLayout(ws, timetables, s);
    const auto pages = BuildPages(ws, timetables, s, o, PrintableAreaPx(layout));
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(layout);
    writer.setResolution(300);
    PaintReport report;
    // An error is only logged; the report gathered so far is still returned.
    const QString e = PaintPages(writer, pages, s, {}, &report);
    if (!e.isEmpty()) qWarning() << e;
    // Counts pages that start a new sheet, since several pages can share one.
    if (sheets)
        *sheets = static_cast<int>(
            std::count_if(pages.begin(), pages.end(), [](const TimetablePage& p) { return p.newSheet; }));
    return report;
}

// Settings at their strictest: a big table font in small cells, every name shown.
PrintSettings Strict(const char* paper) {
    // A 28-point table font in 30 by 18 pixel cells is the harshest fit the tests ask for.
    PrintSettings s;
    s.paperName = s.overviewPaperName = QString::fromUtf8(paper);
    s.tableFont.size = 28;
    s.titleFont.size = 36;
    s.colW = 30;
    s.rowH = 18;
    return s;
}

PageOptions AllNames() {
    PageOptions o;
    // All four cell flags are on, so every name is shown in each cell.
    o.cells = {true, true, true, true};
    o.date = u"2026/9/1"_s;
    return o;
}

// One page per class, teacher or venue, in the order the application lists them; the grade
// overview uses grade row 1 and the other overviews row 0.
std::vector<PrintPage> Timetables(const WorkingSet& ws, ViewKind kind) {
    std::vector<PrintPage> pages;
    switch (kind) {
        case ViewKind::ClassWeek:
            for (int c : workspace::ClassesInGradeOrder(ws)) pages.push_back({kind, c});
            break;
        case ViewKind::TeacherWeek:
            for (int t : app::TeacherRowsByName(ws)) pages.push_back({kind, t});
            break;
        case ViewKind::VenueWeek:
            for (int v : workspace::VenuesInOrder(ws)) pages.push_back({kind, v});
            break;
        case ViewKind::GradeOverview:
            pages.push_back({kind, 1});
            break;
        default:
            pages.push_back({kind, 0});
    }
    return pages;
}

}  // namespace

class PrintPaintTest : public QObject {
    Q_OBJECT

private slots:
    // Seven kinds, two papers and two strictness levels. Week grids get two variants, one and four
    // per sheet, and overviews get fits 0, 1 and 2: 24 + 48 = 72 rows.
    void noTextOutsideItsCell_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<int>("fit");
        QTest::addColumn<int>("perSheet");
        const struct {
            const char* name;
            ViewKind kind;
        } kinds[] = {{"class", ViewKind::ClassWeek},
                     {"teacher", ViewKind::TeacherWeek},
                     {"venue", ViewKind::VenueWeek},
                     {"class_overview", ViewKind::ClassOverview},
                     {"grade_overview", ViewKind::GradeOverview},
                     {"teacher_overview", ViewKind::TeacherOverview},
                     {"venue_overview", ViewKind::VenueOverview}};
        for (const auto& k : kinds)
            for (const char* paper : {"A4", "A3"})
                for (const bool strict : {false, true}) {
                    const bool grid = workspace::IsWeekGrid(k.kind);
                    // Week grids as set and four to a sheet; overviews split, fitted to the width, on one
                    // page.
                    for (const int variant : grid ? std::vector<int>{1, 4} : std::vector<int>{0, 1, 2})
                        QTest::addRow("%s_%s_%s_%d", k.name, paper, strict ? "strict" : "as_set", variant)
                            << static_cast<int>(k.kind) << QString::fromUtf8(paper) << strict
                            << (grid ? 0 : variant) << (grid ? variant : 1);
                }
    }
    void noTextOutsideItsCell() {
        QFETCH(int, kind);
        QFETCH(QString, paper);
        QFETCH(bool, strict);
        QFETCH(int, fit);
        QFETCH(int, perSheet);
        const WorkingSet& ws = Sample(projects::SampleSize::Small);
        // Paper is set again below, so the as-set run also uses the row's paper.
        PrintSettings s = strict ? Strict(paper.toUtf8().constData()) : PrintSettings{};
        s.paperName = s.overviewPaperName = paper;
        // One fit for all three overview kinds, since each row prints just one kind.
        s.classFit = s.teacherFit = s.venueFit = static_cast<OverviewFit>(fit);
        s.gridsPerSheet = perSheet;
        PageOptions o = strict ? AllNames() : PageOptions{};
        // Only the as-set run picks cell contents by kind; the strict run keeps all names on.
        o.cellsByKind = !strict;
        const PaintReport r = Paint(ws, Timetables(ws, static_cast<ViewKind>(kind)), s, o);
        // On failure, shows up to five of the texts that spilled out of their cells.
        QVERIFY2(r.overflows == 0, qPrintable(r.overflowTexts.mid(0, 5).join(u" | "_s)));
        QVERIFY2(r.tablePoints >= kSmallestTablePoints - 0.01, qPrintable(QString::number(r.tablePoints)));
        // The table text may shrink to fit, but never grows past the set size.
        QVERIFY(r.tablePoints <= s.tableFont.size + 0.01);
    }

    // Fitting the medium school's class overview to one A3 page must pick landscape and still keep
    // whole texts at 6 points or more.
    void mediumClassOverviewFitsOneA3SheetAtSixPoints() {
        const WorkingSet& ws = Sample(projects::SampleSize::Medium);
        PrintSettings s;
        s.overviewPaperName = u"A3"_s;
        s.classFit = OverviewFit::Page;
        const std::vector<PrintPage> all{{ViewKind::ClassOverview, 0}};
        const QRectF sheet = RunPageLayout(ws, all, s).fullRect(QPageLayout::Millimeter);
        QVERIFY2(sheet.width() > sheet.height(), "landscape chosen for the week across");
        int sheets = 0;
        const PaintReport r = Paint(ws, all, s, PageOptions{}, &sheets);
        QCOMPARE(sheets, 1);
        QCOMPARE(r.overflows, 0);
        QCOMPARE(r.ellipsized, 0);
        QVERIFY2(r.tablePoints >= 6, qPrintable(QString::number(r.tablePoints)));
    }

    // Fitting the teacher overview to the page width must use at most half the sheets that
    // splitting by days needs.
    void fittedTeacherOverviewOfTheMediumSchoolIsFewSheets() {
        const WorkingSet& ws = Sample(projects::SampleSize::Medium);
        PrintSettings s;  // A3, automatic orientation, teachers fitted to the page width
        int sheets = 0;
        const PaintReport r = Paint(ws, {{ViewKind::TeacherOverview, 0}}, s, PageOptions{}, &sheets);
        QCOMPARE(r.overflows, 0);
        QVERIFY(r.tablePoints >= 6);
        // Every teacher once, the week across: as many sheets as the rows need, far fewer than
        // splitting the week by days.
        PrintSettings split = s;
        split.teacherFit = OverviewFit::None;
        int splitSheets = 0;
        Paint(ws, {{ViewKind::TeacherOverview, 0}}, split, PageOptions{}, &splitSheets);
        QVERIFY2(sheets * 2 <= splitSheets, qPrintable(u"%1 vs %2"_s.arg(sheets).arg(splitSheets)));
    }

    // In 40 by 16 cells with every name shown, this subject cannot fit even at 6 points. The cell
    // ends in an ellipsis and a numbered mark, and a footnote gives the cell's place and its full
    // text.
    void aCellTooFullAtSixPointsEndsInAnEllipsisAndAFootnote() {
        WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
        ws.Subject(2).name = "高中数学拓展与竞赛辅导专题研讨课程";
        PrintSettings s;
        s.colW = 40;
        s.rowH = 16;
        PageOptions o;
        o.cells = {true, true, true, true};
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cut.pdf"_s);
        PaintReport r;
        QCOMPARE(WritePdf(path, ws, {{ViewKind::ClassWeek, 1}}, s, o, {}, &r), QString());
        QCOMPARE(r.overflows, 0);
        QCOMPARE(r.ellipsized, 1);
        QVERIFY(r.tablePoints >= 6);
        const QString text = PdfText(path);
        QVERIFY2(text.contains(u"…①"_s), qPrintable(text));
        // The footnote names where the cell is and repeats its whole text.
        QVERIFY2(
            text.contains(u"① 星期一第1节：高一(1)班 高中数学拓展与竞赛辅导专题研讨课程 王芳 物理实验室"_s),
            qPrintable(text));
    }

    void onePageHasOneTableSizeThatTheLongestCellDecides() {
        WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
        PrintSettings s;
        s.tableFont.size = 12;
        const PageOptions o;  // subjects only
        // Subjects only: every cell fits at the set 12 points.
        const double plain = Paint(ws, {{ViewKind::ClassWeek, 1}}, s, o).tablePoints;
        QCOMPARE(plain, 12.0);
        // A long name in one cell lowers the text of the whole page, down to what it needs.
        ws.Subject(2).name = "信息技术与通用技术";
        const double crowded = Paint(ws, {{ViewKind::ClassWeek, 1}}, s, o).tablePoints;
        QVERIFY(crowded < plain);
        QVERIFY(crowded >= 6);
        // The other class's page is not touched.
        QCOMPARE(Paint(ws, {{ViewKind::ClassWeek, 3}}, s, o).tablePoints, 12.0);
    }

    // Names with path parts, a device name and one teacher requested twice must each become a
    // separate file inside the folder, in request order.
    void onePdfPerTeacherInAFolderWithSafeNames() {
        WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
        ws.Teacher(1).name = "../王芳";
        ws.Teacher(3).name = "..-王芳";
        ws.Teacher(2).name = "NUL";
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"教师课表"_s);
        QStringList written;
        PageOptions o;
        o.cellsByKind = true;
        QCOMPARE(WritePdfPerFile(folder, ws,
                                 {{ViewKind::TeacherWeek, 1},
                                  {ViewKind::TeacherWeek, 2},
                                  {ViewKind::TeacherWeek, 3},
                                  {ViewKind::TeacherWeek, 1}},
                                 PrintSettings{}, o, {}, &written),
                 QString());
        QStringList names;
        for (const QString& p : written) {
            QCOMPARE(QFileInfo(p).absolutePath(), QDir(folder).absolutePath());
            QVERIFY(QFile::exists(p));
            names << QFileInfo(p).fileName();
        }
        // A leading '..' turns into '_', '..-' keeps only '-', and NUL gets a leading '_'. The
        // second file for teacher 1 takes a (2) suffix.
        QCOMPARE(names, QStringList({u"_王芳.pdf"_s, u"_NUL.pdf"_s, u"-王芳.pdf"_s, u"_王芳(2).pdf"_s}));
        // The page inside still shows the teacher's name unchanged.
        QVERIFY(PdfText(written[0]).contains(u"教师姓名：../王芳"_s));
        QVERIFY(PdfText(written[0]).contains(u"周课时："_s));
    }

    // Exports a class week, the class overview and the teacher overview into one workbook, then
    // reads its XML parts to check paper, orientation, fitting, merged title ranges, print titles
    // and fonts.
    void workbookPrintsLikeThePrintout() {
        const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
        PrintSettings s;
        s.paperName = u"B5"_s;
        s.orientation = QString::fromUtf16(kLandscape);
        s.overviewPaperName = u"A3"_s;
        s.tableFont.name = u"仿宋"_s;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"t.xlsx"_s);
        QCOMPARE(ExportWorkbook(
                     path, ws,
                     {{ViewKind::ClassWeek, 1}, {ViewKind::ClassOverview, 0}, {ViewKind::TeacherOverview, 0}},
                     PageOptions{}, {}, &s),
                 QString());
        // Reads one part of the xlsx archive through the unzip tool's -p option, which writes it
        // to standard output.
        auto part = [&](const QString& name) { return Run(u"unzip"_s, {u"-p"_s, path, name}); };
        const QString grid = part(u"xl/worksheets/sheet1.xml"_s);
        // In the sheet XML, paperSize 13 is B5 and 8 is A3; both use the landscape orientation.
        QVERIFY2(grid.contains(u"paperSize=\"13\""_s) && grid.contains(u"orientation=\"landscape\""_s),
                 qPrintable(grid));
        QVERIFY(grid.contains(u"fitToPage=\"1\""_s));
        // Title over the table's own width (3 + 5 days = H), not more.
        QVERIFY(grid.contains(u"<mergeCell ref=\"A1:H1\"/>"_s));
        const QString overview = part(u"xl/worksheets/sheet2.xml"_s);
        QVERIFY2(overview.contains(u"paperSize=\"8\""_s) && overview.contains(u"orientation=\"landscape\""_s),
                 qPrintable(overview));
        // The class overview goes onto one page; the teacher overview one page wide, as long as needed.
        QVERIFY(overview.contains(u"fitToPage=\"1\""_s));
        QVERIFY(!overview.contains(u"fitToHeight=\"0\""_s));
        QVERIFY(part(u"xl/worksheets/sheet3.xml"_s).contains(u"fitToHeight=\"0\""_s));
        // 1 + 5 days x 11 periods = 56 columns (A..BD): the title, the heading and the footer
        // (row 5 + 3 classes + 1) span exactly the table.
        for (const QString& ref : {u"A1:BD1"_s, u"A2:BD2"_s, u"A9:BD9"_s})
            QVERIFY2(overview.contains(u"<mergeCell ref=\""_s + ref + u"\"/>"_s), qPrintable(ref));
        const QString book = part(u"xl/workbook.xml"_s);
        // The defined name Print_Titles repeats header rows or columns on every printed page.
        QVERIFY2(book.contains(u"_xlnm.Print_Titles"_s), qPrintable(book));
        const QString styles = part(u"xl/styles.xml"_s);
        QVERIFY2(styles.contains(u"仿宋"_s) && styles.contains(u"黑体"_s), qPrintable(styles));
    }
};

// Runs each private slot as a test, feeding data-driven slots from their _data rows; the moc
// include is needed because Q_OBJECT is declared in this file.
QTEST_MAIN(PrintPaintTest)
#include "print_paint_test.moc"
