// The print windows over a main window with the small sample school (scheduled): the settings
// dialog, the print dialog with its preview, and the export dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "forms/basedata/base_data_host.h"
#include "forms/print/kb_print_form.h"
#include "forms/print/preview_form.h"
#include "forms/print/print_commands.h"
#include "forms/print/print_set_form.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/workspace.h"
#include "services/print/print_fonts.h"
#include "services/projects/sample_school.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/database.h"
#include "store/sql.h"

using namespace kelvora;
using namespace kelvora::print;
using namespace Qt::StringLiterals;

namespace {

// Owns what one test needs: a temporary folder, a database in it holding the scheduled sample
// school, and a main window with the workspace and print commands installed and the project
// loaded. Members are destroyed in reverse order of declaration, so the window goes before the
// database and the database before the folder.
struct Window {
    QTemporaryDir dir;
    store::Database db;
    std::unique_ptr<app::TMainForm> main;

    Window() {
        // Open returns an error text, empty on success. Any failure here ends the run, because no
        // test can work without the database.
        if (!dir.isValid() || !db.Open(dir.filePath(u"k.db"_s)).isEmpty()) qFatal("no database");
        projects::SampleOptions options;
        options.scheduled = true;
        // scheduled is set so the sample comes with placed lessons and the grids have content to
        // print.
        const auto school = projects::CreateSampleSchool(db.Connection(), options);
        if (!school) qFatal("no sample school");
        main = std::make_unique<app::TMainForm>(db);
        workspace::InstallWorkspace(*main);
        InstallPrintCommands(*main);
        if (!main->LoadProject(school->kbid)) qFatal("cannot load");
    }
    // Selects the named class's node under 高一 and 班级课表. The result tells whether such a node was
    // found.
    bool SelectClass(const QString& name) {
        return main->SelectTreeNode(3, name, u"高一"_s, u"班级课表"_s);
    }
};

// Saves a picture of the widget when KELVORA_SHOT_DIR names a folder (to look at the windows).
void Shot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("KELVORA_SHOT_DIR");
    // The picture is saved as the given name plus .png in that folder, and a failed save is
    // ignored.
    if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(name + u".png"_s));
}

}  // namespace

class PrintFormsTest : public QObject {
    Q_OBJECT

private slots:
    void commandsAreWired() {
        Window w;
        // Each of the three commands must have a handler once InstallPrintCommands has run, and a
        // failure prints the missing name.
        for (const QString& c : {u"PrintSetItem"_s, u"KBPrintItem"_s, u"KBExportItem"_s})
            QVERIFY2(w.main->HasCommandHandler(c), qPrintable(c));
    }

    void settingsDialogSwapsDisablesAndStoresItsRows() {
        Window w;
        app::ScopedRecordingMessenger messages;
        PrintSettings settings;
        TPrintSetForm dialog(w.db.Connection(), settings);
        // With no PrintSet rows stored, the defaults show: A4 at 21.0 by 29.7, the width field
        // locked, R1 checked, and column width 70 and row height 40.
        dialog.FormShow();
        QCOMPARE(dialog.PS()->currentText(), u"A4"_s);
        QCOMPARE(dialog.PaperW()->text(), u"21.0"_s);
        QCOMPARE(dialog.PaperH()->text(), u"29.7"_s);
        QVERIFY(!dialog.PaperW()->isEnabled());
        QVERIFY(dialog.R1()->isChecked());
        QCOMPARE(dialog.TColW()->value(), 70);
        QCOMPARE(dialog.TRowH()->value(), 40);

        // R2 swaps the two sides, so 21.0 by 29.7 becomes 29.7 by 21.0.
        dialog.R2()->click();
        QCOMPARE(dialog.PaperW()->text(), u"29.7"_s);
        QCOMPARE(dialog.PaperH()->text(), u"21.0"_s);
        dialog.PS()->setCurrentText(u"A5"_s);
        // A5 under R2 gives 21.0 by 14.8, so the orientation chosen earlier still applies to a
        // newly chosen paper.
        dialog.PSChange();
        QCOMPARE(dialog.PaperW()->text(), u"21.0"_s);
        QCOMPARE(dialog.PaperH()->text(), u"14.8"_s);
        QVERIFY(!dialog.PaperH()->isEnabled());
        dialog.PS()->setCurrentText(u"自定义"_s);
        dialog.PSChange();
        // Only the custom paper unlocks both size fields.
        QVERIFY(dialog.PaperW()->isEnabled() && dialog.PaperH()->isEnabled());

        // A lone "." is refused before anything is taken over.
        dialog.PaperW()->setText(u"."_s);
        // One message, no stored rows and settings still on A4 show that the refusal comes before
        // anything is stored or copied.
        dialog.OKBtnClick();
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(store::QueryInt(w.db.Connection(), u"SELECT COUNT(*) FROM PrintSet"_s), 0);
        QCOMPARE(settings.paperName, u"A4"_s);

        // The picker replaces the font dialog. It returns the given font with size 22 and colour
        // 0x0000FF and keeps its name.
        dialog.SetFontPicker([](const FontSetting& f, QWidget*) {
            FontSetting chosen = f;
            chosen.size = 22;
            chosen.color = 0x0000FF;
            return std::optional<FontSetting>(chosen);
        });
        dialog.TitleFontClick();
        // The custom width becomes 30 while the height keeps the 14.8 left by A5 under R2.
        dialog.PaperW()->setText(u"30"_s);
        dialog.TColW()->setValue(80);
        Shot(dialog, u"print_settings"_s);
        dialog.OKBtnClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting writes nine PrintSet rows and copies every field into settings. The title font
        // keeps 黑体 with the picked size and colour.
        QCOMPARE(store::QueryInt(w.db.Connection(), u"SELECT COUNT(*) FROM PrintSet"_s), 9);
        QCOMPARE(settings.paperName, u"自定义"_s);
        QCOMPARE(settings.paperWidth, 30.0);
        QCOMPARE(settings.paperHeight, 14.8);
        QCOMPARE(settings.orientation, u"poLandscape"_s);
        QCOMPARE(settings.colW, 80);
        QCOMPARE(settings.titleFont, (FontSetting{u"黑体"_s, 22, 0x0000FF}));

        // Shown again, the stored rows come back.
        PrintSettings fresh;
        // A fresh PrintSettings proves the values come back from the database and not from memory.
        TPrintSetForm again(w.db.Connection(), fresh);
        again.FormShow();
        QCOMPARE(again.PS()->currentText(), u"自定义"_s);
        QCOMPARE(again.PaperW()->text(), u"30.0"_s);
        QVERIFY(again.R2()->isChecked());
    }

    void previewShowsOnePagePerTimetableWithNavigation() {
        Window w;
        app::ScopedRecordingMessenger messages;
        PrintSettings settings;
        QVERIFY(w.SelectClass(u"高一(1)班"_s));
        TKBPrintForm dialog(*w.main, settings);
        dialog.show();
        int shown = 0;
        int pages = 0;
        // The callback receives the preview the dialog built. updatePreview lays out the pages so
        // PageCount is known before the navigation is walked.
        dialog.SetPreviewShower([&](TPreviewForm& preview) {
            ++shown;
            preview.show();
            preview.View()->updatePreview();
            pages = preview.PageCount();
            QCOMPARE(preview.PageText(), u"第1页 共%1页"_s.arg(pages));
            preview.LastPage();
            QCOMPARE(preview.CurrentPage(), pages);
            // NextPage on the last page stays there, and PriorPage on the first page stays on page
            // 1.
            preview.NextPage();
            QCOMPARE(preview.CurrentPage(), pages);
            preview.FirstPage();
            preview.PriorPage();
            QCOMPARE(preview.CurrentPage(), 1);
            preview.ActualSize();
            QCOMPARE(preview.View()->zoomFactor(), 1.0);
            preview.FitWidth();
            QCOMPARE(preview.View()->zoomMode(), QPrintPreviewWidget::FitToWidth);
            preview.FitAll();
            QCOMPARE(preview.View()->zoomMode(), QPrintPreviewWidget::FitInView);
            Shot(preview, u"preview_%1"_s.arg(shown));
        });
        // The current-timetable choice is the default and prints only the selected class, so it
        // gives one page.
        QVERIFY(dialog.CurrentRadioButton()->isChecked());
        dialog.OkBtnClick();
        QCOMPARE(shown, 1);
        QCOMPARE(pages, 1);

        dialog.ClassRadioButton()->setChecked(true);
        dialog.GradeMC()->setCurrentText(u"高一"_s);
        Shot(dialog, u"print_dialog"_s);
        dialog.OkBtnClick();
        QCOMPARE(shown, 2);
        // The whole-grade run must give as many pages as the workspace has classes, one per class
        // of 高一.
        QCOMPARE(pages, static_cast<int>(w.main->Ws().classes.size()));
        QVERIFY(messages.recorder.records.isEmpty());
    }

    void previewExportsPdf() {
        Window w;
        app::ScopedRecordingMessenger messages;
        PageOptions options;
        TPreviewForm preview(w.main->Ws(), {{workspace::ViewKind::ClassWeek, 1}, {workspace::ViewKind::TeacherWeek, 1}},
                             PrintSettings{}, options);
        const QString path = w.dir.filePath(u"out"_s);
        // The chooser returns a name without an extension, and the file is expected under that
        // name with .pdf added. One information message reports the export.
        preview.SetPdfPathChooser([&](QWidget*) { return path; });
        preview.ExportPdfClick();
        QVERIFY(QFile::exists(path + u".pdf"_s));
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Information);
    }

    void printRefusesAtTheRoot() {
        Window w;
        app::ScopedRecordingMessenger messages;
        PrintSettings settings;
        // Selecting the tree's top item leaves no timetable chosen, so OK only shows an
        // information message and never builds a preview.
        QVERIFY(w.main->SelectTreeNode(0, w.main->Tree()->topLevelItem(0)->text(0)));
        TKBPrintForm dialog(*w.main, settings);
        dialog.show();
        bool shown = false;
        dialog.SetPreviewShower([&](TPreviewForm&) { shown = true; });
        dialog.OkBtnClick();
        QVERIFY(!shown);
        QCOMPARE(messages.recorder.LastText(), u"请选择相应的课表后再进行此操作！"_s);
        QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Information);
    }

    void exportWritesTheWorkbookWithProgress() {
        Window w;
        app::ScopedRecordingMessenger messages;
        TKBExportForm dialog(*w.main);
        dialog.show();
        QCOMPARE(dialog.ProgressBar1()->value(), 0);
        dialog.TeacherRadioButton()->setChecked(true);
        dialog.GradeMC()->setCurrentText(u"高一"_s);

        // A cancelled file dialog writes nothing and says nothing.
        basedata::SetSaveFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
        dialog.OkBtnClick();
        QVERIFY(messages.recorder.records.isEmpty());

        const QString chosen = w.dir.filePath(u"课表.xls"_s);
        basedata::SetSaveFileChooser([&](QWidget*, const QString&, const QString&) { return chosen; });
        dialog.OkBtnClick();
        // Resetting the chooser keeps this path from reaching any later save in the process.
        basedata::SetSaveFileChooser({});
        Shot(dialog, u"export_dialog"_s);
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Information);
        // The name chosen ends in .xls, yet the workbook is checked under the same name ending in
        // .xlsx.
        const QString path = w.dir.filePath(u"课表.xlsx"_s);
        QVERIFY(QFile::exists(path));
        QVERIFY(dialog.ProgressBar1()->value() > 0);
        // A finished export leaves the bar full: above 0 and at its maximum.
        QCOMPARE(dialog.ProgressBar1()->value(), dialog.ProgressBar1()->maximum());
        basedata::SpreadsheetReader reader;
        QCOMPARE(reader.Open(path), QString());
        // With teacher pages chosen, the second row of the first column starts with the teacher
        // name label.
        QVERIFY(reader.Cell(2, 1).startsWith(u"教师姓名："_s));
    }

    void fontDialogOpensOnTheStoredFamilyAndKeepsIt() {
        // The stored names are not installed here; the dialog must open on their stand-in, not
        // on its first family, and a size change alone must keep the stored name.
        for (const FontSetting& stored :
             {FontSetting{u"宋体"_s, 14, 0}, FontSetting{u"黑体"_s, 16, 0x0000FF}}) {
            // FontDialogStart opens the dialog on the installed family that InstalledFamily gives
            // for the stored name, at the stored size.
            QFontDialog dialog(FontDialogStart(stored));
            const QString family = InstalledFamily(stored.name);
            QVERIFY2(QFontDatabase::families().contains(family), qPrintable(family));
            QCOMPARE(dialog.currentFont().family(), family);
            QCOMPARE(dialog.currentFont().pointSize(), stored.size);
            QFont changed = dialog.currentFont();
            changed.setPointSize(stored.size + 4);
            dialog.setCurrentFont(changed);
            // TakeDialogFont keeps the stored name and colour when the dialog still shows that
            // mapped family, and takes the size from the dialog.
            const FontSetting taken = TakeDialogFont(stored, dialog.currentFont());
            QCOMPARE(taken, (FontSetting{stored.name, stored.size + 4, stored.color}));
        }
        // A family the user picks is taken as it is.
        QFont other(u"DejaVu Sans"_s);
        other.setPointSize(9);
        // A family other than the mapped one replaces the stored name.
        QCOMPARE(TakeDialogFont({u"宋体"_s, 14, 0}, other).name, u"DejaVu Sans"_s);

        // Through the settings dialog: opening the font dialog and confirming it unchanged keeps
        // the stored rows' family.
        Window w;
        app::ScopedRecordingMessenger messages;
        PrintSettings settings;
        TPrintSetForm form(w.db.Connection(), settings);
        form.FormShow();
        form.SetFontPicker([](const FontSetting& f, QWidget*) {
            QFontDialog dialog(FontDialogStart(f));
            return std::optional<FontSetting>(TakeDialogFont(f, dialog.currentFont()));
        });
        // Opening each font dialog and taking it unchanged must leave the defaults 宋体 and 黑体 in
        // settings.
        form.TableFontClick();
        form.TitleFontClick();
        form.OKBtnClick();
        QCOMPARE(settings.tableFont.name, u"宋体"_s);
        QCOMPARE(settings.titleFont.name, u"黑体"_s);
    }

    void settingsDialogKeepsTheOverviewPaperFitsAndArrangement() {
        Window w;
        app::ScopedRecordingMessenger messages;
        PrintSettings settings;
        TPrintSetForm dialog(w.db.Connection(), settings);
        dialog.FormShow();
        // The defaults are automatic orientation, one page for class overviews and one page wide
        // for teacher overviews. FillPage is enabled while one grid goes on each sheet.
        QCOMPARE(dialog.OverviewOrientation()->currentText(), u"自动"_s);
        QCOMPARE(dialog.ClassFit()->currentText(), u"缩放到一页"_s);
        QCOMPARE(dialog.TeacherFit()->currentText(), u"缩放到一页宽"_s);
        QVERIFY(dialog.FillPage()->isEnabled());
        dialog.OverviewPS()->setCurrentText(u"A3"_s);
        dialog.OverviewOrientation()->setCurrentIndex(2);
        dialog.VenueFit()->setCurrentIndex(0);
        dialog.GridsPerSheet()->setCurrentIndex(1);
        // Two grids per sheet, at index 1, turns FillPage off.
        QVERIFY(!dialog.FillPage()->isEnabled());
        Shot(dialog, u"print_settings_layout"_s);
        dialog.OKBtnClick();
        QCOMPARE(settings.overviewPaperName, u"A3"_s);
        QCOMPARE(settings.overviewOrientation, u"poLandscape"_s);
        QCOMPARE(settings.venueFit, OverviewFit::None);
        QCOMPARE(settings.gridsPerSheet, 2);
        // The week grids' paper is its own.
        QCOMPARE(settings.paperName, u"A4"_s);
        // Changing the overview paper leaves the week grids' A4 portrait untouched.
        QCOMPARE(settings.orientation, u"poPortrait"_s);
        PrintSettings fresh;
        TPrintSetForm again(w.db.Connection(), fresh);
        again.FormShow();
        QCOMPARE(again.OverviewPS()->currentText(), u"A3"_s);
        QCOMPARE(again.OverviewOrientation()->currentText(), u"横向"_s);
        QCOMPARE(again.GridsPerSheet()->currentIndex(), 1);
    }

    void printDialogHasItsOwnDisplayChoicePerKind() {
        Window w;
        app::ScopedRecordingMessenger messages;
        PrintSettings settings;
        const app::DisplayOptions screen = w.main->Display();
        QVERIFY(w.SelectClass(u"高一(1)班"_s));
        TKBPrintForm dialog(*w.main, settings);
        dialog.show();
        // Reads the four show boxes as a string of 1s and 0s, box 0 first.
        auto shown = [&] {
            QString s;
            for (int i = 0; i < 4; ++i) s += dialog.ShowCheck(i)->isChecked() ? u'1' : u'0';
            return s;
        };
        // Each kind of page gets its own default boxes when its radio button is checked.
        QCOMPARE(shown(), u"0110"_s);  // a class page: subjects and teachers
        dialog.TeacherRadioButton()->setChecked(true);
        QCOMPARE(shown(), u"1100"_s);  // teacher pages: classes and subjects
        dialog.CDRadioButton()->setChecked(true);
        QCOMPARE(shown(), u"1010"_s);  // venue pages: classes and teachers
        // Box 1 is added on top of the venue default. The main window's display must stay as it
        // was, so this choice belongs to the dialog only.
        dialog.ShowCheck(1)->setChecked(true);
        std::vector<QString> cellTexts;
        dialog.SetPreviewShower([&](TPreviewForm& preview) {
            const QString path = w.dir.filePath(u"venues.pdf"_s);
            preview.SetPdfPathChooser([&](QWidget*) { return path; });
            preview.ExportPdfClick();
            QProcess p;
            // Plain pdftotext output is enough here, because only the class names are searched
            // for.
            p.start(u"pdftotext"_s, {path, u"-"_s});
            p.waitForFinished();
            cellTexts.push_back(QString::fromUtf8(p.readAllStandardOutput()));
        });
        dialog.GradeMC()->setCurrentText(u"高一"_s);
        dialog.OkBtnClick();
        QCOMPARE(cellTexts.size(), size_t(1));
        // The venue pages name the classes (the screen shows subjects only).
        QVERIFY2(cellTexts[0].contains(u"高一("_s), qPrintable(cellTexts[0].left(400)));
        QCOMPARE(w.main->Display(), screen);
    }

    void allGradesPrintsTheWholeSchoolInOneRun() {
        Window w;
        app::ScopedRecordingMessenger messages;
        PrintSettings settings;
        TKBPrintForm dialog(*w.main, settings);
        dialog.show();
        // AllGradesCheck stays disabled until a kind that is chosen by grade is picked. Checking
        // it disables the grade box.
        QVERIFY(!dialog.AllGradesCheck()->isEnabled());  // "当前课表" needs no grade
        dialog.TeacherRadioButton()->setChecked(true);
        QVERIFY(dialog.AllGradesCheck()->isEnabled());
        dialog.AllGradesCheck()->setChecked(true);
        QVERIFY(!dialog.GradeMC()->isEnabled());
        int pages = 0;
        dialog.SetPreviewShower([&](TPreviewForm& preview) {
            preview.show();
            preview.View()->updatePreview();
            pages = preview.PageCount();
        });
        dialog.OkBtnClick();
        // All grades together must give one page for every teacher in the workspace.
        QCOMPARE(pages, static_cast<int>(w.main->Ws().teachers.size()));
        QVERIFY(messages.recorder.records.isEmpty());
    }

    void printingIntoAFileWritesTheSearchablePdf() {
        Window w;
        app::ScopedRecordingMessenger messages;
        TPreviewForm preview(w.main->Ws(), {{workspace::ViewKind::ClassWeek, 1}}, PrintSettings{},
                             PageOptions{});
        const QString path = w.dir.filePath(u"printed.pdf"_s);
        // A PDF output file lets PrintAccepted run without a printer, and the result can be read
        // back with pdftotext.
        preview.Printer()->setOutputFormat(QPrinter::PdfFormat);
        preview.Printer()->setOutputFileName(path);
        preview.PrintAccepted();
        QVERIFY(QFile::exists(path));
        QProcess p;
        p.start(u"pdftotext"_s, {path, u"-"_s});
        p.waitForFinished();
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // "星期一" with the ideograph 一 (U+4E00), not the radical ⼀ (U+2F00).
        QVERIFY2(text.contains(u"星期一"_s), qPrintable(text.left(300)));
        // No character anywhere in the text may be U+2F00.
        QVERIFY(!text.contains(QChar(0x2F00)));
        QVERIFY(messages.recorder.records.isEmpty());
    }

    void previewWritesOnePdfPerTimetableIntoAFolder() {
        Window w;
        app::ScopedRecordingMessenger messages;
        std::vector<PrintPage> teachers;
        // Teachers 1 to 3 each get one page, and each page should become one file.
        for (int t = 1; t <= 3; ++t) teachers.push_back({workspace::ViewKind::TeacherWeek, t});
        TPreviewForm preview(w.main->Ws(), teachers, PrintSettings{}, PageOptions{});
        const QString folder = w.dir.filePath(u"每位教师"_s);
        preview.SetFolderChooser([&](QWidget*) { return folder; });
        preview.ExportPerFileClick();
        // The folder holds exactly three PDFs, each named after its teacher. One information
        // message covers the whole run.
        QCOMPARE(QDir(folder).entryList({u"*.pdf"_s}, QDir::Files).size(), 3);
        QVERIFY(QFile::exists(
            QDir(folder).filePath(QString::fromStdString(w.main->Ws().Teacher(1).name) + u".pdf"_s)));
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Information);
    }

    void exportRefusesAnEmptyGradeChoice() {
        Window w;
        app::ScopedRecordingMessenger messages;
        TKBExportForm dialog(*w.main);
        dialog.show();
        dialog.AllRadioButton()->setChecked(true);
        // Index -1 clears the grade box, so OK must refuse with the empty-grade message.
        dialog.GradeMC()->setCurrentIndex(-1);
        dialog.OkBtnClick();
        QCOMPARE(messages.recorder.LastText(), u"'年级名称'不能为空，请重新选择！"_s);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(PrintFormsTest)
#include "print_forms_test.moc"
