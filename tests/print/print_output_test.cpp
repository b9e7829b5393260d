// Printed output read back: the PDF's text (pdftotext), the workbook (the project's own reader),
// and the export command of kelvora-cli run as a separate process.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "print/print_fixture.h"
#include "services/print/page_painter.h"
#include "services/print/timetable_workbook.h"
#include "services/spreadsheet/spreadsheet.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::print;
using workspace::ViewKind;

using test::PdfText;
using test::Run;

namespace {

// Runs `program` without the runtime folder in its environment, as cron or su would; returns
// its standard error.
QString RunWithoutRuntimeFolder(const QString& program, const QStringList& args, int* exitCode) {
    QProcess p;
    // Copies the whole system environment and drops only XDG_RUNTIME_DIR, so the child sees
    // everything else exactly as a normal run would.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"XDG_RUNTIME_DIR"_s);
    p.setProcessEnvironment(env);
    p.start(program, args);
    // The wait is capped at 120000 ms, two minutes. On timeout `exitCode` is left untouched, but
    // the returned text is not empty, so a caller that expects an empty standard error still
    // fails.
    if (!p.waitForFinished(120000)) return u"timed out"_s;
    *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardError());
}

// Reads `pdfinfo`'s report and takes the text after the six characters of "Pages:". For example,
// "Pages:          3" gives 3. Returns -1 when no such line appears, as when pdfinfo cannot read
// the file; that never equals an expected page count.
int PdfPages(const QString& path) {
    const QString info = Run(u"pdfinfo"_s, {path});
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(u"Pages:"_s)) return line.mid(6).trimmed().toInt();
    return -1;
}

// The command's path is fixed when the test is built, through the KELVORA_CLI_PATH macro, so every
// CLI test runs that same binary.
QString Cli() { return QString::fromUtf8(KELVORA_CLI_PATH); }

}  // namespace

// QtTest runs each private slot as one test; a slot ending in _data feeds its rows to the slot of
// the same name. Each test makes its own QTemporaryDir, which is removed with everything in it
// when the slot returns.
class PrintOutputTest : public QObject {
    Q_OBJECT

private slots:
    void pdfHoldsNamesAndOnePagePerTimetable() {
        QTemporaryDir dir;
        const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
        PageOptions options;
        options.date = u"2026/9/1"_s;
        const QString path = dir.filePath(u"t.pdf"_s);
        // Two class grids and one teacher grid go into one PDF. The page count below must equal
        // the number of timetables, one page each.
        const std::vector<PrintPage> pages{{ViewKind::ClassWeek, 1}, {ViewKind::ClassWeek, 2}, {ViewKind::TeacherWeek, 2}};
        // WritePdf reports success as an empty error string, hence the comparison with QString().
        QCOMPARE(WritePdf(path, ws, pages, PrintSettings{}, options), QString());
        QCOMPARE(PdfPages(path), 3);
        const QString text = PdfText(path);
        // Common ideographs come back as themselves (not as look-alike radicals).
        for (const QString& s : {u"实验中学"_s, u"班级名称：高一(1)班"_s, u"班主任：李强"_s, u"教师姓名：李强"_s,
                                 u"英语[单周]"_s, u"语文[双周]"_s, u"星期一"_s, u"早自习"_s, u"08:00-08:45"_s,
                                 u"《Kelvora智能排课系统》制作 2026/9/1"_s})
            QVERIFY2(text.contains(s), qPrintable(s + u" missing from:\n"_s + text));
    }

    void pdfStoppedHalfWayLeavesNoFile() {
        QTemporaryDir dir;
        const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
        const QString path = dir.filePath(u"t.pdf"_s);
        // The progress callback gets (done, total) and returns false once at least one page is
        // done. Returning false stops the write before the second page, so WritePdf must return an
        // error and leave no partial file at `path`.
        const QString e = WritePdf(path, ws, {{ViewKind::ClassWeek, 1}, {ViewKind::ClassWeek, 2}}, PrintSettings{},
                                   PageOptions{}, [](int done, int) { return done < 1; });
        QVERIFY(!e.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void workbookReadsBackWithTheCellTexts() {
        QTemporaryDir dir;
        const WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
        PageOptions options;
        options.date = u"2026/9/1"_s;
        const QString path = dir.filePath(u"t.xlsx"_s);
        int calls = 0;
        // Counts the callback's calls: with two timetables, each call must report total 2, and
        // `done` must climb 1, then 2, in step with the calls.
        QCOMPARE(ExportWorkbook(path, ws, {{ViewKind::ClassWeek, 2}, {ViewKind::GradeOverview, 1}}, options,
                                [&](int done, int total) {
                                    ++calls;
                                    QCOMPARE(total, 2);
                                    QCOMPARE(done, calls);
                                }),
                 QString());
        QCOMPARE(calls, 2);
        basedata::SpreadsheetReader reader;
        QCOMPARE(reader.Open(path), QString());
        // The opened reader shows the sheet of the first exported timetable, class 2, named after
        // the class.
        QCOMPARE(reader.SheetName(), u"高一(2)班"_s);
        QCOMPARE(reader.Cell(1, 1), u"实验中学"_s);
        QCOMPARE(reader.Cell(2, 1), u"班级名称：高一(2)班"_s);
        QVERIFY(reader.Cell(2, 5).startsWith(u"班主任：李强"_s));
        QCOMPARE(reader.Cell(3, 1), u"节次"_s);
        QCOMPARE(reader.Cell(3, 3), u"时间"_s);
        QCOMPARE(reader.Cell(3, 4), u"星期一"_s);
        QCOMPARE(reader.Cell(4, 1), u"早自习"_s);
        // Row 1 holds the school, row 2 the class line, and row 3 the headers. Rows 4 and 5 are
        // the morning self-study and the first morning period. Columns 1 to 3 hold section, period
        // number and time, and column 4 is Monday.
        QCOMPARE(reader.Cell(5, 1), u"上午"_s);
        QCOMPARE(reader.Cell(5, 2), u"1"_s);
        QCOMPARE(reader.Cell(5, 3), u"08:00-08:45"_s);
        // Monday (column 4), period 2 (row 3 + 2).
        QCOMPARE(reader.Cell(5, 4), u"英语[单周]\n语文[双周]"_s);
        // The footer row is 3 + 11 + 2 = 16: two rows past the eleven period rows of the 1 + 4 + 4
        // + 2 format.
        QCOMPARE(reader.Cell(3 + 11 + 2, 1), u"《Kelvora智能排课系统》制作 2026/9/1"_s);
    }

    void workbookTakesAnyNameAsSheetName() {
        QTemporaryDir dir;
        WorkingSet ws = test::PrintSchool(test::Format(1, 4, 4, 2));
        // Both classes get the same name, built from quotes, a colon and a slash. The export must
        // still succeed. The first sheet name drops the quotes and turns ':' and '/' into '_',
        // while the cell keeps the name unchanged.
        ws.Class(1).name = "'高一:1/2'";
        ws.Class(2).name = "'高一:1/2'";  // the same name twice
        const QString path = dir.filePath(u"t.xlsx"_s);
        QCOMPARE(ExportWorkbook(path, ws, {{ViewKind::ClassWeek, 1}, {ViewKind::ClassWeek, 2}}, PageOptions{}),
                 QString());
        basedata::SpreadsheetReader reader;
        QCOMPARE(reader.Open(path), QString());
        QCOMPARE(reader.SheetName(), u"高一_1_2"_s);
        QCOMPARE(reader.Cell(2, 1), u"班级名称：'高一:1/2'"_s);
    }

    void cliExportsPdfAndWorkbook() {
        QTemporaryDir dir;
        const QString db = dir.filePath(u"k.db"_s);
        int code = -1;
        QString err;
        // Builds the small demo project, already scheduled, in a fresh database file. Every later
        // export reads this database through --db.
        Run(Cli(), {u"--db"_s, db, u"demo"_s, u"--size"_s, u"small"_s, u"--scheduled"_s}, &code, &err);
        QCOMPARE(code, 0);
        const QString project = u"示例学校（小）"_s;
        const QString pdf = dir.filePath(u"c.pdf"_s);
        const QString out = Run(Cli(), {u"--db"_s, db, u"export"_s, u"--project"_s, project, u"--what"_s, u"class"_s,
                                        u"--grade"_s, u"高一"_s, u"--pdf"_s, pdf},
                                &code, &err);
        QVERIFY2(code == 0, qPrintable(out + err));
        // Only grade 高一 is exported, so the four pages must carry the four class names checked in
        // the loop.
        QCOMPARE(PdfPages(pdf), 4);
        const QString text = PdfText(pdf);
        for (int i = 1; i <= 4; ++i) {
            const QString name = u"高一(%1)班"_s.arg(i);
            QVERIFY2(text.contains(name), qPrintable(name + u" missing"_s));
        }
        // The workbook is asked for as t.xls but read back as t.xlsx, so the command must write it
        // under the .xlsx suffix.
        const QString xlsx = dir.filePath(u"t.xls"_s);
        Run(Cli(), {u"--db"_s, db, u"export"_s, u"--project"_s, project, u"--what"_s, u"teacher"_s, u"--xlsx"_s, xlsx},
            &code, &err);
        QCOMPARE(code, 0);
        basedata::SpreadsheetReader reader;
        QCOMPARE(reader.Open(dir.filePath(u"t.xlsx"_s)), QString());
        QVERIFY(reader.Cell(2, 1).startsWith(u"教师姓名："_s));
    }

    void cliFitsPapersShowsAndWritesOneFilePerTimetable() {
        QTemporaryDir dir;
        const QString db = dir.filePath(u"k.db"_s);
        int code = -1;
        QString err;
        Run(Cli(), {u"--db"_s, db, u"demo"_s, u"--size"_s, u"small"_s, u"--scheduled"_s}, &code, &err);
        QCOMPARE(code, 0);
        const QStringList base{u"--db"_s, db, u"export"_s, u"--project"_s, u"示例学校（小）"_s};
        // Returns what follows the ten characters of "Page size:", such as "1191 x 842 pts", or an
        // empty string when pdfinfo gives no such line.
        auto pageSize = [&](const QString& path) {
            const QString info = Run(u"pdfinfo"_s, {path});
            for (const QString& line : info.split(u'\n'))
                if (line.startsWith(u"Page size:"_s)) return line.mid(10).trimmed();
            return QString();
        };

        // The whole class overview on one A3 sheet lying.
        const QString overview = dir.filePath(u"o.pdf"_s);
        QString out = Run(Cli(),
                          base + QStringList{u"--what"_s, u"overview"_s, u"--fit"_s, u"page"_s, u"--paper"_s,
                                             u"A3"_s, u"--landscape"_s, u"--pdf"_s, overview},
                          &code, &err);
        QVERIFY2(code == 0, qPrintable(out + err));
        QCOMPARE(PdfPages(overview), 1);
        // 1191 x 842 points is 420 x 297 mm at 72 points per inch, so this is A3 lying.
        QVERIFY2(pageSize(overview).startsWith(u"1191 x 842"_s), qPrintable(pageSize(overview)));

        // Every teacher without a name or grade, one file each, named by the teacher; class
        // names in the cells as asked.
        const QString folder = dir.filePath(u"教师"_s);
        out = Run(Cli(),
                  base + QStringList{u"--what"_s, u"teacher"_s, u"--show"_s, u"class,subject"_s,
                                     u"--per-file"_s, folder},
                  &code, &err);
        QVERIFY2(code == 0, qPrintable(out + err));
        // The files are sorted by name, and at least ten teachers are required. The first file's
        // name without ".pdf" must match the teacher name after 教师姓名：.
        const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 10);
        const QString first = PdfText(QDir(folder).filePath(files.first()));
        QVERIFY2(first.contains(u"教师姓名："_s + QFileInfo(files.first()).completeBaseName()),
                 qPrintable(first));
        // The same teacher with subjects only: the class names are gone from the cells.
        const QString subjectsOnly = dir.filePath(u"科目"_s);
        Run(Cli(),
            base + QStringList{u"--what"_s, u"teacher"_s, u"--show"_s, u"subject"_s, u"--per-file"_s,
                               subjectsOnly},
            &code, &err);
        QCOMPARE(code, 0);
        // The same file name is read from the second folder, so both texts belong to the same
        // teacher. The first must have at least two more 班 than the second, so a single stray 班
        // elsewhere on the page cannot pass the check.
        const QString plain = PdfText(QDir(subjectsOnly).filePath(files.first()));
        QVERIFY2(first.count(u"班"_s) > plain.count(u"班"_s) + 1, qPrintable(first + u"\n----\n"_s + plain));

        // Four class grids to an A4 sheet: all classes on a quarter of the sheets.
        const QString grids = dir.filePath(u"g.pdf"_s);
        out = Run(Cli(),
                  base + QStringList{u"--what"_s, u"class"_s, u"--per-sheet"_s, u"4"_s, u"--pdf"_s, grids},
                  &code, &err);
        QVERIFY2(code == 0, qPrintable(out + err));
        // The first space-separated word of the command's output is taken as the number of
        // classes. The page check then rounds up: 10 classes give (10 + 3) / 4 = 3 sheets.
        const int classes = out.section(u' ', 0, 0).toInt();
        QVERIFY(classes >= 4);  // more than one grid to share a sheet
        QCOMPARE(PdfPages(grids), (classes + 3) / 4);
    }

    // Run from cron or as root, where no runtime folder is set, an export says nothing on standard
    // error, leaves no folder of its own behind, and prints what the painter did.
    void cliExportIsQuietWithoutARuntimeFolder() {
        QTemporaryDir dir;
        const QString db = dir.filePath(u"k.db"_s);
        int code = -1;
        Run(Cli(), {u"--db"_s, db, u"demo"_s, u"--size"_s, u"small"_s, u"--scheduled"_s}, &code);
        QCOMPARE(code, 0);
        // Lists the kelvora-runtime-* folders in the temporary directory before the export. The
        // same listing afterwards must be identical.
        const QStringList before = QDir::temp().entryList({u"kelvora-runtime-*"_s}, QDir::Dirs);
        const QString pdf = dir.filePath(u"o.pdf"_s);
        const QString err = RunWithoutRuntimeFolder(
            Cli(), {u"--db"_s, db, u"export"_s, u"--project"_s, u"示例学校（小）"_s, u"--what"_s, u"overview"_s, u"--pdf"_s, pdf},
            &code);
        // The export must succeed even with XDG_RUNTIME_DIR removed from its environment.
        QCOMPARE(code, 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QCOMPARE(QDir::temp().entryList({u"kelvora-runtime-*"_s}, QDir::Dirs), before);
        QVERIFY(QFile::exists(pdf));
    }

    // A grid that cannot hold a line of 6-point text in its cells (seventeen periods, four grids on
    // an A5 sheet) is still written, with the cells' texts in footnotes, but the command says what
    // could not be printed and fails; the same timetables one to a sheet print whole.
    void cliFailsWhenTextCannotBePrinted() {
        QTemporaryDir dir;
        const QString db = dir.filePath(u"k.db"_s);
        int code = -1;
        QString err;
        Run(Cli(), {u"--db"_s, db, u"demo"_s, u"--size"_s, u"small"_s, u"--scheduled"_s}, &code, &err);
        QCOMPARE(code, 0);
        const QStringList base{u"--db"_s, db, u"export"_s, u"--project"_s, u"示例学校（小）"_s, u"--what"_s, u"class"_s};
        const QString pdf = dir.filePath(u"c.pdf"_s);
        QString out = Run(Cli(), base + QStringList{u"--per-sheet"_s, u"4"_s, u"--paper"_s, u"A5"_s, u"--landscape"_s,
                                                   u"--pdf"_s, pdf},
                          &code, &err);
        // Exit code 1 here is a failure the command reports itself, not a usage error.
        QCOMPARE(code, 1);
        QVERIFY2(out.contains(u"未能打印"_s), qPrintable(out + err));
        // The same PDF path is written again without --per-sheet and --paper. The default layout
        // must report 共4页 and no 未能打印.
        out = Run(Cli(), base + QStringList{u"--pdf"_s, pdf}, &code, &err);
        QVERIFY2(code == 0, qPrintable(out + err));
        QVERIFY2(out.contains(u"共4页"_s), qPrintable(out));
        QVERIFY2(!out.contains(u"未能打印"_s), qPrintable(out));
    }

    // Each row gives the arguments after the fixed export prefix, the expected exit code, and a
    // text that must appear on standard output or standard error. Usage and argument errors expect
    // 2. The grade without classes expects 1 with its Chinese message.
    void cliRefusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no output file") << QStringList{u"--what"_s, u"class"_s} << 2 << u"usage: export"_s;
        QTest::newRow("both output files") << QStringList{u"--what"_s, u"class"_s, u"--pdf"_s, u"a.pdf"_s, u"--xlsx"_s,
                                                          u"a.xlsx"_s}
                                           << 2 << u"usage: export"_s;
        QTest::newRow("unknown kind") << QStringList{u"--what"_s, u"pupil"_s, u"--pdf"_s, u"a.pdf"_s} << 2
                                      << u"--what must be"_s;
        QTest::newRow("unknown class") << QStringList{u"--what"_s, u"class"_s, u"--name"_s, u"九年级"_s, u"--pdf"_s,
                                                      u"a.pdf"_s}
                                       << 2 << u"no class named 九年级"_s;
        QTest::newRow("grade without classes") << QStringList{u"--what"_s, u"class"_s, u"--grade"_s, u"初三"_s,
                                                              u"--pdf"_s, u"a.pdf"_s}
                                               << 1 << u"此年级班级课表为空，不能打印课表！"_s;
        QTest::newRow("unknown fit") << QStringList{u"--what"_s, u"overview"_s, u"--fit"_s,
                                                    u"half"_s,   u"--pdf"_s,    u"a.pdf"_s}
                                     << 2 << u"--fit takes none, width or page"_s;
        QTest::newRow("unknown paper")
            << QStringList{u"--what"_s, u"overview"_s, u"--paper"_s, u"A9"_s, u"--pdf"_s, u"a.pdf"_s} << 2
            << u"unknown paper A9"_s;
        QTest::newRow("unknown name to show")
            << QStringList{u"--what"_s, u"class"_s, u"--show"_s, u"class,pupil"_s, u"--pdf"_s, u"a.pdf"_s}
            << 2 << u"--show takes class, subject, teacher and venue"_s;
        QTest::newRow("two orientations")
            << QStringList{u"--what"_s, u"class"_s, u"--landscape"_s, u"--portrait"_s, u"--pdf"_s, u"a.pdf"_s}
            << 2 << u"usage: export"_s;
        QTest::newRow("pdf and folder")
            << QStringList{u"--what"_s, u"class"_s, u"--per-file"_s, u"d"_s, u"--pdf"_s, u"a.pdf"_s} << 2
            << u"usage: export"_s;
    }
    void cliRefusals() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString db = dir.filePath(u"k.db"_s);
        int code = -1;
        // The demo is built here without --scheduled. Each row needs only the project to exist,
        // since every row expects the command to refuse.
        Run(Cli(), {u"--db"_s, db, u"demo"_s, u"--size"_s, u"small"_s}, &code);
        QCOMPARE(code, 0);
        QString err;
        const QString out = Run(Cli(),
                                QStringList{u"--db"_s, db, u"export"_s, u"--project"_s, u"示例学校（小）"_s} + args,
                                &code, &err);
        QCOMPARE(code, exitCode);
        // Standard output and standard error are joined, so a row passes wherever the command
        // prints its message.
        QVERIFY2((out + err).contains(message), qPrintable(out + err));
    }
};

QTEST_MAIN(PrintOutputTest)
#include "print_output_test.moc"
