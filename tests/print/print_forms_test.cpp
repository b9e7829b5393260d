// The print windows over a main window with the small sample school (scheduled): the settings
// dialog, the print dialog with its preview, and the export dialog.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTemporaryDir>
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
#include "services/projects/sample_school.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/database.h"
#include "store/sql.h"

using namespace kelvora;
using namespace kelvora::print;
using namespace Qt::StringLiterals;

namespace {

struct Window {
    QTemporaryDir dir;
    store::Database db;
    std::unique_ptr<app::TMainForm> main;

    Window() {
        if (!dir.isValid() || !db.Open(dir.filePath(u"k.db"_s)).isEmpty()) qFatal("no database");
        projects::SampleOptions options;
        options.scheduled = true;
        const auto school = projects::CreateSampleSchool(db.Connection(), options);
        if (!school) qFatal("no sample school");
        main = std::make_unique<app::TMainForm>(db);
        workspace::InstallWorkspace(*main);
        InstallPrintCommands(*main);
        if (!main->LoadProject(school->kbid)) qFatal("cannot load");
    }
    bool SelectClass(const QString& name) {
        return main->SelectTreeNode(3, name, u"高一"_s, u"班级课表"_s);
    }
};

// Saves a picture of the widget when KELVORA_SHOT_DIR names a folder (to look at the windows).
void Shot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("KELVORA_SHOT_DIR");
    if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(name + u".png"_s));
}

}  // namespace

class PrintFormsTest : public QObject {
    Q_OBJECT

private slots:
    void commandsAreWired() {
        Window w;
        for (const QString& c : {u"PrintSetItem"_s, u"KBPrintItem"_s, u"KBExportItem"_s})
            QVERIFY2(w.main->HasCommandHandler(c), qPrintable(c));
    }

    void settingsDialogSwapsDisablesAndStoresTheFiveRows() {
        Window w;
        app::ScopedRecordingMessenger messages;
        PrintSettings settings;
        TPrintSetForm dialog(w.db.Connection(), settings);
        dialog.FormShow();
        QCOMPARE(dialog.PS()->currentText(), u"A4"_s);
        QCOMPARE(dialog.PaperW()->text(), u"21.0"_s);
        QCOMPARE(dialog.PaperH()->text(), u"29.7"_s);
        QVERIFY(!dialog.PaperW()->isEnabled());
        QVERIFY(dialog.R1()->isChecked());
        QCOMPARE(dialog.TColW()->value(), 70);
        QCOMPARE(dialog.TRowH()->value(), 40);

        dialog.R2()->click();
        QCOMPARE(dialog.PaperW()->text(), u"29.7"_s);
        QCOMPARE(dialog.PaperH()->text(), u"21.0"_s);
        dialog.PS()->setCurrentText(u"A5"_s);
        dialog.PSChange();
        QCOMPARE(dialog.PaperW()->text(), u"21.0"_s);
        QCOMPARE(dialog.PaperH()->text(), u"14.8"_s);
        QVERIFY(!dialog.PaperH()->isEnabled());
        dialog.PS()->setCurrentText(u"自定义"_s);
        dialog.PSChange();
        QVERIFY(dialog.PaperW()->isEnabled() && dialog.PaperH()->isEnabled());

        // A lone "." is refused before anything is taken over.
        dialog.PaperW()->setText(u"."_s);
        dialog.OKBtnClick();
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(store::QueryInt(w.db.Connection(), u"SELECT COUNT(*) FROM PrintSet"_s), 0);
        QCOMPARE(settings.paperName, u"A4"_s);

        dialog.SetFontPicker([](const FontSetting& f, QWidget*) {
            FontSetting chosen = f;
            chosen.size = 22;
            chosen.color = 0x0000FF;
            return std::optional<FontSetting>(chosen);
        });
        dialog.TitleFontClick();
        dialog.PaperW()->setText(u"30"_s);
        dialog.TColW()->setValue(80);
        Shot(dialog, u"print_settings"_s);
        dialog.OKBtnClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(store::QueryInt(w.db.Connection(), u"SELECT COUNT(*) FROM PrintSet"_s), 5);
        QCOMPARE(settings.paperName, u"自定义"_s);
        QCOMPARE(settings.paperWidth, 30.0);
        QCOMPARE(settings.paperHeight, 14.8);
        QCOMPARE(settings.orientation, u"poLandscape"_s);
        QCOMPARE(settings.colW, 80);
        QCOMPARE(settings.titleFont, (FontSetting{u"黑体"_s, 22, 0x0000FF}));

        // Shown again, the stored rows come back.
        PrintSettings fresh;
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
        dialog.SetPreviewShower([&](TPreviewForm& preview) {
            ++shown;
            preview.show();
            preview.View()->updatePreview();
            pages = preview.PageCount();
            QCOMPARE(preview.PageText(), u"第1页 共%1页"_s.arg(pages));
            preview.LastPage();
            QCOMPARE(preview.CurrentPage(), pages);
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
        QVERIFY(dialog.CurrentRadioButton()->isChecked());
        dialog.OkBtnClick();
        QCOMPARE(shown, 1);
        QCOMPARE(pages, 1);

        dialog.ClassRadioButton()->setChecked(true);
        dialog.GradeMC()->setCurrentText(u"高一"_s);
        Shot(dialog, u"print_dialog"_s);
        dialog.OkBtnClick();
        QCOMPARE(shown, 2);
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
        basedata::SetSaveFileChooser({});
        Shot(dialog, u"export_dialog"_s);
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Information);
        const QString path = w.dir.filePath(u"课表.xlsx"_s);
        QVERIFY(QFile::exists(path));
        QVERIFY(dialog.ProgressBar1()->value() > 0);
        QCOMPARE(dialog.ProgressBar1()->value(), dialog.ProgressBar1()->maximum());
        basedata::SpreadsheetReader reader;
        QCOMPARE(reader.Open(path), QString());
        QVERIFY(reader.Cell(2, 1).startsWith(u"教师姓名："_s));
    }

    void exportRefusesAnEmptyGradeChoice() {
        Window w;
        app::ScopedRecordingMessenger messages;
        TKBExportForm dialog(*w.main);
        dialog.show();
        dialog.AllRadioButton()->setChecked(true);
        dialog.GradeMC()->setCurrentIndex(-1);
        dialog.OkBtnClick();
        QCOMPARE(messages.recorder.LastText(), u"'年级名称'不能为空，请重新选择！"_s);
    }
};

QTEST_MAIN(PrintFormsTest)
#include "print_forms_test.moc"
