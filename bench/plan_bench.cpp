// Times what a user waits for with the teaching plan on a generated sample school (large by
// default): opening "教学计划" (built, filled and shown), switching to the teacher tab, and
// importing a 900-row plan sheet — the school's own plan (every row an update) topped up with new
// rows (inserts) — through PlanService alone and through the import dialog (error list, progress
// and repaint per row), and the same sheet into an empty project (everything created). Each import
// runs on a fresh copy of the school. Prints mean, median and maximum in ms.
//
//   bench_plan [--size small|medium|large] [--runs N] [--rows N]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "forms/common/dialog_host.h"
#include "forms/plan/class_plan_form.h"
#include "forms/plan/import_class_plan_form.h"
#include "forms/shell/messenger.h"
#include "services/plan/plan_service.h"
#include "services/plan/plan_texts.h"
#include "services/projects/sample_school.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

namespace {

class NoHost : public forms::DialogHost {
public:
    void AddTreeNode(int, const QString&, const QString&, const QString&) override {}
    void DeleteTreeNode(int, const QString&, const QString&, const QString&) override {}
    void RenameTreeNode(int, const QString&, const QString&, const QString&, const QString&) override {}
    void RefreshView() override {}
    void ForgetUndoHistory() override {}
    void ShowHelp(QWidget*) override {}
};

void Report(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("%-34s runs %3zu  mean %8.1f  median %8.1f  max %8.1f ms\n", name, ms.size(), sum / double(ms.size()),
                ms[ms.size() / 2], ms.back());
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    app::ScopedRecordingMessenger messages;  // the import's closing message must not wait for a click
    QStringList args = app.arguments().mid(1);
    auto option = [&](const QString& name, const QString& fallback) {
        const int i = static_cast<int>(args.indexOf(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const auto size = projects::ParseSampleSize(option(u"--size"_s, u"large"_s));
    const int runs = option(u"--runs"_s, u"5"_s).toInt();
    const int wanted = option(u"--rows"_s, u"900"_s).toInt();
    if (!size || runs < 1 || wanted < 1) {
        std::fprintf(stderr, "usage: bench_plan [--size small|medium|large] [--runs N] [--rows N]\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString master = dir.filePath(u"master.db"_s);
    int kbid = 0;
    {
        store::Database db;
        if (!db.Open(master).isEmpty()) return 1;
        QString error;
        projects::SampleOptions options;
        options.size = *size;
        options.scheduled = true;
        const auto school = projects::CreateSampleSchool(db.Connection(), options, &error);
        if (!school) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        kbid = school->kbid;
        std::printf("school: %d classes, %d teachers, %d plan rows\n", school->classes, school->teachers,
                    school->planRows);
    }

    // The sheet: the school's own plan, then new rows up to `wanted` (new elective subjects).
    const QString sheetPath = dir.filePath(u"plan.xlsx"_s);
    int sheetRows = 0;
    {
        store::Database db;
        db.Open(master);
        WorkingSet ws;
        store::LoadWorkingSet(db.Connection(), kbid, ws);
        plan::PlanService service(db.Connection(), ws);
        basedata::SpreadsheetWriter writer;
        service.FillExport(writer, [&] { ++sheetRows; });
        int extra = 0;
        for (int n = 0; sheetRows < wanted; ++n) {
            const ClassRow& c = ws.classes[static_cast<size_t>(n) % ws.classes.size()];
            const int r = ++sheetRows + 1;
            writer.SetCell(r, 1, QString::fromStdString(ws.Grade(c.grade).name));
            writer.SetCell(r, 2, QString::fromStdString(c.name));
            writer.SetCell(r, 3, u"选修%1"_s.arg(n / static_cast<int>(ws.classes.size()) + 1));
            writer.SetCell(r, 4, u"外聘教师%1"_s.arg(n % 40 + 1));
            writer.SetCell(r, 5, u"普通级"_s);
            writer.SetNumber(r, 6, 0);
            writer.SetNumber(r, 7, 1);
            writer.SetNumber(r, 8, 0);
            writer.SetCell(r, 9, u"每周有效"_s);
            ++extra;
        }
        if (!writer.Save(sheetPath).isEmpty()) return 1;
        std::printf("sheet: %d rows (%d new)\n", sheetRows, extra);
    }

    std::vector<double> open, teacherTab, importService, importDialog, importEmpty;
    for (int run = 0; run < runs; ++run) {
        const QString copy = dir.filePath(u"run%1.db"_s.arg(run));
        QFile::copy(master, copy);
        store::Database db;
        db.Open(copy);
        WorkingSet ws;
        store::LoadWorkingSet(db.Connection(), kbid, ws);
        NoHost host;
        {
            QElapsedTimer t;
            t.start();
            plan::TClassPlanForm form(db.Connection(), ws, host);
            form.show();
            QCoreApplication::processEvents();
            open.push_back(Ms(t));
            t.restart();
            form.Tabs()->setCurrentIndex(1);
            QCoreApplication::processEvents();
            teacherTab.push_back(Ms(t));
        }
        {
            basedata::SpreadsheetReader sheet;
            QElapsedTimer t;
            t.start();
            sheet.Open(sheetPath);
            plan::PlanService service(db.Connection(), ws);
            const plan::PlanImportSummary s = service.ImportSheet(sheet);
            importService.push_back(Ms(t));
            if (run == 0)
                std::printf("import: %d rows, %d added, %d updated, %d rejected, %d failed\n", s.dataRows, s.inserted,
                            s.updated, s.rejected, s.failed);
        }
        {
            // Again through the dialog on a fresh copy: every row is then an update.
            forms::SetOpenFileChooser([&](QWidget*, const QString&, const QString&) { return sheetPath; });
            plan::PlanService service(db.Connection(), ws);
            plan::TImportClassPlanForm form(service, host);
            form.show();
            QElapsedTimer t;
            t.start();
            form.OkBtnClick();
            importDialog.push_back(Ms(t));
        }
    }
    // The same sheet into an empty project: every grade, class, subject, teacher and row is new.
    for (int run = 0; run < runs; ++run) {
        const QString copy = dir.filePath(u"empty%1.db"_s.arg(run));
        QFile::copy(master, copy);
        store::Database db;
        db.Open(copy);
        const int empty = store::Insert(db.Connection(),
                                        u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, "
                                        u"ColW, RowH, OpenFlag) VALUES ('空课表', 1, 4, 4, 2, 0, 0, 66, 30, 0)"_s,
                                        {})
                              .value_or(0);
        WorkingSet ws;
        store::LoadWorkingSet(db.Connection(), empty, ws);
        basedata::SpreadsheetReader sheet;
        QElapsedTimer t;
        t.start();
        sheet.Open(sheetPath);
        plan::PlanService service(db.Connection(), ws);
        const plan::PlanImportSummary s = service.ImportSheet(sheet);
        importEmpty.push_back(Ms(t));
        if (run == 0)
            std::printf("import into an empty project: %d added, %zu classes and %zu teachers created\n", s.inserted,
                        ws.classes.size(), ws.teachers.size());
    }
    Report("open plan dialog (class tab)", open);
    Report("switch to teacher tab", teacherTab);
    Report("import sheet (service)", importService);
    Report("import sheet again (dialog)", importDialog);
    Report("import sheet (empty project)", importEmpty);
    return 0;
}
