// Times what a user waits for when printing: the preview of every class week grid (pages laid
// out and drawn into the preview widget), a PDF of every teacher week grid, and the .xlsx export of
// every class, on a generated sample school with its whole timetable placed. Each case runs
// --repeat times; prints per case the pages, the median and maximum wall time and the median CPU
// time of the GUI thread, in ms.
//
//   bench_print [--size small|medium|large] [--repeat N] [--keep DIR] [--shots DIR]
//
// With --keep, the last PDF and workbook are left in DIR to look at; with --shots, the preview
// window of a class, a teacher and a venue week grid and of the all-classes overview is saved as
// PNG pictures into DIR.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "forms/print/preview_form.h"
#include "services/print/page_painter.h"
#include "services/print/timetable_workbook.h"
#include "services/projects/sample_school.h"
#include "services/views/name_order.h"
#include "services/views/view_layout.h"
#include "store/database.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using workspace::ViewKind;

namespace {

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Run(const QString& name, int pages, int repeat, const std::function<void()>& work) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        const double cpu0 = ThreadCpuMs();
        timer.start();
        work();
        wall.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(ThreadCpuMs() - cpu0);
    }
    std::printf("%-40s %5d sheets  median %8.1f ms  max %8.1f ms  cpu %8.1f ms\n", qPrintable(name), pages, Median(wall),
                *std::max_element(wall.begin(), wall.end()), Median(cpu));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("FC_LANG")) qputenv("FC_LANG", "zh-cn");
    QApplication app(argc, argv);
    QString size = u"large"_s;
    int repeat = 5;
    QString keep;
    QString shots;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--size"_s) size = args[++i];
        else if (args[i] == u"--repeat"_s) repeat = std::max(1, args[++i].toInt());
        else if (args[i] == u"--keep"_s) keep = args[++i];
        else if (args[i] == u"--shots"_s) shots = args[++i];
    }
    const auto sampleSize = projects::ParseSampleSize(size);
    if (!sampleSize) {
        std::fprintf(stderr, "--size must be small, medium or large\n");
        return 2;
    }
    QTemporaryDir dir;
    store::Database db;
    if (!dir.isValid() || !db.Open(dir.filePath(u"k.db"_s)).isEmpty()) return 2;
    projects::SampleOptions options;
    options.size = *sampleSize;
    options.scheduled = true;
    const auto school = projects::CreateSampleSchool(db.Connection(), options);
    if (!school) return 2;
    WorkingSet ws;
    if (!store::LoadWorkingSet(db.Connection(), school->kbid, ws).isEmpty()) return 2;
    const QString out = keep.isEmpty() ? dir.path() : keep;
    QDir().mkpath(out);

    std::vector<print::PrintPage> classes, teachers;
    for (int c : workspace::ClassesInGradeOrder(ws)) classes.push_back({ViewKind::ClassWeek, c});
    for (int t : app::TeacherRowsByName(ws)) teachers.push_back({ViewKind::TeacherWeek, t});
    print::PageOptions pageOptions;
    pageOptions.date = u"2026/9/1"_s;
    const print::PrintSettings settings;
    std::printf("school %s: %zu classes, %zu teachers; %d runs per case\n", qPrintable(size), ws.classes.size(),
                ws.teachers.size(), repeat);

    int previewPages = 0;
    Run(u"preview, every class week grid"_s, static_cast<int>(classes.size()), repeat, [&] {
        print::TPreviewForm preview(ws, classes, settings, pageOptions);
        preview.show();
        preview.View()->updatePreview();
        previewPages = preview.PageCount();
        QCoreApplication::processEvents();
    });
    if (previewPages != static_cast<int>(classes.size())) std::printf("  preview showed %d pages!\n", previewPages);
    Run(u"pdf, every teacher week grid"_s, static_cast<int>(teachers.size()), repeat, [&] {
        const QString e = print::WritePdf(QDir(out).filePath(u"teachers.pdf"_s), ws, teachers, settings, pageOptions);
        if (!e.isEmpty()) std::printf("  %s\n", qPrintable(e));
    });
    // The teacher booklet: every teacher's page with the classes in the cells, the classes taught
    // and the weekly lesson count; once as one PDF and once as one PDF per teacher in a folder.
    print::PageOptions booklet = pageOptions;
    booklet.cellsByKind = true;
    Run(u"pdf, teacher booklet"_s, static_cast<int>(teachers.size()), repeat, [&] {
        const QString e =
            print::WritePdf(QDir(out).filePath(u"booklet.pdf"_s), ws, teachers, settings, booklet);
        if (!e.isEmpty()) std::printf("  %s\n", qPrintable(e));
    });
    Run(u"pdf, one file per teacher"_s, static_cast<int>(teachers.size()), repeat, [&] {
        const QString e =
            print::WritePdfPerFile(QDir(out).filePath(u"teachers"_s), ws, teachers, settings, booklet);
        if (!e.isEmpty()) std::printf("  %s\n", qPrintable(e));
    });
    Run(u"xlsx, every class week grid"_s, static_cast<int>(classes.size()), repeat, [&] {
        const QString e = print::ExportWorkbook(QDir(out).filePath(u"classes.xlsx"_s), ws, classes, pageOptions);
        if (!e.isEmpty()) std::printf("  %s\n", qPrintable(e));
    });
    std::vector<print::PrintPage> overview{{ViewKind::ClassOverview, 0}};
    const int sheets = static_cast<int>(
        print::BuildPages(ws, overview, settings, pageOptions,
                          print::PrintableAreaPx(print::RunPageLayout(ws, overview, settings)))
            .size());
    Run(u"pdf, all-classes overview (fitted)"_s, sheets, repeat, [&] {
        const QString e = print::WritePdf(QDir(out).filePath(u"overview.pdf"_s), ws, overview, settings, pageOptions);
        if (!e.isEmpty()) std::printf("  %s\n", qPrintable(e));
    });
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        const std::pair<const char*, print::PrintPage> views[] = {{"preview_class", classes.front()},
                                                                   {"preview_teacher", teachers.front()},
                                                                   {"preview_venue", {ViewKind::VenueWeek, 1}},
                                                                   {"preview_overview", overview.front()}};
        for (const auto& [name, page] : views) {
            print::TPreviewForm preview(ws, {page}, settings, pageOptions);
            preview.resize(1200, 900);
            preview.show();
            preview.View()->updatePreview();
            preview.FitAll();
            QCoreApplication::processEvents();
            preview.grab().save(QDir(shots).filePath(QString::fromLatin1(name) + u".png"_s));
        }
    }
    return 0;
}
