// Times what a user waits for in the timetable workspace, on a generated sample school with every
// lesson of its timetable placed: selecting each tree node (layout, fill, progress rows and the
// repaint), refreshing the view, the swap marking of a double click and the subject marking of the
// manual-scheduling list. Prints per operation the count, mean, median and maximum in ms.
//
//   bench_workspace_response [--size small|medium|large] [--shots DIR] [--db PATH] [--interactive]
//
// With --interactive, the window stays open on the loaded school (no timings) until it is closed;
// with --interactive and an existing --db file, the window shows that database's open project.
// With --db, the school (with its placed timetable) is written to a new database file at PATH
// instead of a temporary one, for trying the workspace by hand.
// With --shots, also saves screenshots of a class week, the all-classes overview and the marks of a
// double click into DIR.

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

#include "forms/shell/main_form.h"
#include "engine/rules/primitives.h"
#include "services/projects/sample_school.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/working_set_store.h"
#include "forms/workspace/manual_pk_form.h"
#include "forms/workspace/workspace.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

namespace {

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Wall-clock time (what the user waits) and the GUI thread's CPU time (the same work without the
// waiting for a shared machine's cores).
struct Timings {
    std::map<QString, std::vector<double>> wall, cpu;
    std::vector<QString> order;

    void Time(const QString& name, const std::function<void()>& work) {
        QElapsedTimer timer;
        const double cpu0 = ThreadCpuMs();
        timer.start();
        work();
        QCoreApplication::processEvents();  // the repaint belongs to the response
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!wall.count(name)) order.push_back(name);
        wall[name].push_back(ms);
        cpu[name].push_back(ThreadCpuMs() - cpu0);
    }
    static void Stats(std::vector<double> v, double& mean, double& median, double& max) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        mean = sum / static_cast<double>(v.size());
        median = v[v.size() / 2];
        max = v.back();
    }
    void Print() const {
        std::printf("%-42s %5s | %8s %8s %8s | %8s %8s %8s\n", "operation", "count", "wall ms", "median",
                    "max", "cpu ms", "median", "max");
        for (const QString& name : order) {
            double wm, wmed, wmax, cm, cmed, cmax;
            Stats(wall.at(name), wm, wmed, wmax);
            Stats(cpu.at(name), cm, cmed, cmax);
            std::printf("%-42s %5zu | %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f\n", name.toUtf8().constData(),
                        wall.at(name).size(), wm, wmed, wmax, cm, cmed, cmax);
        }
    }
};

bool PlaceSolution(const QSqlDatabase& db, const projects::SampleSummary& school) {
    store::Transaction tx(db);
    for (const projects::SampleLesson& l : school.solution) {
        const QString err = store::Exec(
            db,
            u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, "
            u"ManualKE, LTJS, "
            "ZXKS) VALUES (?, (SELECT GradeID FROM ClassSet WHERE ClassID = ?), ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"_s,
            {school.kbid, l.classId, l.classId, l.day, l.period, l.subjectId, l.teacherId, l.venueId,
             l.weekValidity, l.blockLength, l.blockPos});
        if (!err.isEmpty()) {
            std::fprintf(stderr, "%s\n", err.toUtf8().constData());
            return false;
        }
    }
    if (!tx.Commit().isEmpty()) return false;
    // The plan's executed counts as an automatic run would leave them.
    WorkingSet ws;
    if (!store::LoadWorkingSet(db, school.kbid, ws).isEmpty()) return false;
    for (PlanRow& r : ws.plan) r.executed = {};
    for (int c = 1; c <= ws.grid.Classes(); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p)
                for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                    AddToCounts(ws, FindPlanRow(ws, c, e.subject, e.teacher), ws.format.SegmentOf(p), 1,
                                false);
    return store::SaveWorkingSet(db, ws).isEmpty();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    projects::SampleOptions options;
    options.size = projects::SampleSize::Large;
    QString shots;
    QString dbPath;
    const bool interactive = QCoreApplication::arguments().contains(u"--interactive"_s);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--size"_s)
            options.size = projects::ParseSampleSize(args[i + 1]).value_or(options.size);
        if (args[i] == u"--shots"_s) shots = args[i + 1];
        if (args[i] == u"--db"_s) dbPath = args[i + 1];
    }

    QTemporaryDir dir;
    store::Database db;
    const bool reopen = interactive && !dbPath.isEmpty() && QFileInfo::exists(dbPath);
    if (!db.Open(dbPath.isEmpty() ? dir.filePath(u"CourseTable.db"_s) : dbPath).isEmpty()) return 1;
    if (reopen) {
        // An existing database: show its open project as it was saved.
        app::TMainForm form(db);
        workspace::InstallWorkspace(form);
        form.resize(1600, 1000);
        form.show();
        form.LoadProject(
            store::QueryInt(db.Connection(), u"SELECT KBID FROM KBSet WHERE OpenFlag = 1"_s).value_or(0));
        form.Tree()->expandAll();
        return app.exec();
    }
    QString error;
    const auto school = projects::CreateSampleSchool(db.Connection(), options, &error);
    if (!school || !PlaceSolution(db.Connection(), *school)) {
        std::fprintf(stderr, "sample school: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("school: %d grades, %d classes, %d teachers, %d subjects, %d plan rows, %lld lessons\n",
                school->grades, school->classes, school->teachers, school->subjects, school->planRows,
                static_cast<long long>(school->solution.size()));

    app::TMainForm form(db);
    workspace::InstallWorkspace(form);
    form.resize(1600, 1000);
    form.show();
    Timings t;
    t.Time(u"load project"_s, [&] { form.LoadProject(school->kbid); });
    if (interactive) {
        form.Tree()->expandAll();
        return app.exec();
    }
    workspace::Workspace& ws = *workspace::Workspace::Of(form);
    QTableWidget* grid = form.Grid();

    // Every node of the tree, depth first.
    std::vector<QTreeWidgetItem*> nodes;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        nodes.push_back(item);
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
    };
    for (int i = 0; i < form.Tree()->topLevelItemCount(); ++i) walk(form.Tree()->topLevelItem(i));

    auto kindName = [](app::TreeNodeRef::Kind kind) {
        switch (kind) {
            case app::TreeNodeRef::ClassBranch:
                return u"all classes"_s;
            case app::TreeNodeRef::Grade:
                return u"grade"_s;
            case app::TreeNodeRef::Class:
                return u"class"_s;
            case app::TreeNodeRef::TeacherBranch:
                return u"all teachers"_s;
            case app::TreeNodeRef::Teacher:
                return u"teacher"_s;
            case app::TreeNodeRef::VenueBranch:
                return u"all venues"_s;
            case app::TreeNodeRef::Venue:
                return u"venue"_s;
            default:
                return u"root"_s;
        }
    };
    for (QTreeWidgetItem* node : nodes) {
        const app::TreeNodeRef ref = form.NodeOf(node);
        if (ref.kind == app::TreeNodeRef::Root) continue;
        t.Time(u"select node: "_s + kindName(ref.kind), [&] { form.Tree()->setCurrentItem(node); });
        t.Time(u"refresh view: "_s + kindName(ref.kind), [&] { form.RefreshCurrentView(); });
        // The swap marking of a double click on a lesson of the view (first cell with text).
        int row = -1, col = -1;
        for (int r = form.FixedRows(); r < grid->rowCount() && row < 0; ++r)
            for (int c = form.FixedCols(); c < grid->columnCount(); ++c)
                if (grid->item(r, c) && !grid->item(r, c)->text().isEmpty()) {
                    row = r;
                    col = c;
                    break;
                }
        if (row >= 0) {
            ws.ClickCell(row, col);
            t.Time(u"double-click swap marks: "_s + kindName(ref.kind),
                   [&] { ws.AdvStringGridDblClickCell(row, col); });
        }
        if (ref.kind == app::TreeNodeRef::Class) {
            QTreeWidget* list = ws.ManualPanel()->ListView();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                ws.ManualPanel()->SelectRow(list->topLevelItem(i)->text(1));
                t.Time(u"list double-click subject marks"_s, [&] { ws.ListViewDblClick(); });
            }
        }
    }
    t.Print();

    if (!shots.isEmpty()) {
        form.Tree()->expandAll();
        auto save = [&](const QString& name) {
            QCoreApplication::processEvents();
            form.grab().save(shots + u'/' + name);
        };
        for (QTreeWidgetItem* node : nodes)
            if (form.NodeOf(node).kind == app::TreeNodeRef::Class) {
                form.Tree()->setCurrentItem(node);
                ws.ClickCell(4, 3);
                save(u"class_week.png"_s);
                ws.AdvStringGridDblClickCell(4, 3);
                save(u"double_click_marks.png"_s);
                break;
            }
        for (QTreeWidgetItem* node : nodes)
            if (form.NodeOf(node).kind == app::TreeNodeRef::ClassBranch) {
                form.Tree()->setCurrentItem(node);
                save(u"all_classes.png"_s);
            }
    }
    return 0;
}
