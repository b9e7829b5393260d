// What a click in a restriction grid costs with many things selected.
//   BM_RestrictionClick/N   RestrictionService::Click on N selected teachers; the iterations
//                           alternate setting and clearing "×" at one cell (one transaction each)
//   BM_TeacherWindowClick/N the same click through the teacher window (TTeacherSXForm), grid
//                           cell updated, on an offscreen display
// The database is a SQLite file in a temporary folder; each teacher already has a few marks.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include "forms/rules/sx_forms.h"
#include "services/rules/restriction_service.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/working_set_store.h"

namespace kelvora::bench {
namespace {
using namespace Qt::StringLiterals;

// A project with `teachers` teachers, each with "×" on Monday's first two periods.
struct School {
    QTemporaryDir dir;
    store::Database db;
    WorkingSet ws;

    explicit School(int teachers) {
        db.Open(dir.filePath(u"CourseTable.db"_s));
        const QSqlDatabase c = db.Connection();
        const int kbid = store::Insert(c,
                                       u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, "
                                       "ColW, RowH, OpenFlag) VALUES ('bench', 1, 4, 4, 2, 1, 0, 66, 30, 1)"_s,
                                       {})
                             .value_or(0);
        store::Transaction t(c);
        for (int i = 1; i <= teachers; ++i) {
            const int id = store::Insert(c, u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, 0, '')"_s,
                                         {kbid, u"教师%1"_s.arg(i, 3, 10, QChar(u'0'))})
                               .value_or(0);
            for (int js : {1, 2})
                store::Exec(c, u"INSERT INTO KBSX (KBID, SXLX, SXID, ZS, JS, PKYN) VALUES (?, '教师受限', ?, 2, ?, 0)"_s,
                            {kbid, id, js});
        }
        t.Commit();
        store::LoadWorkingSet(c, kbid, ws);
    }
};

void BM_RestrictionClick(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    School school(n);
    rules::RestrictionService service(school.db.Connection(), school.ws);
    std::vector<int> selected(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) selected[static_cast<std::size_t>(i)] = i + 1;
    for (auto _ : state) {
        const auto change = service.Click(rules::RestrictionKind::Teacher, selected, 1, kForbidden, 4, 5);
        if (change.changed != n) state.SkipWithError("not every teacher changed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RestrictionClick)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_TeacherWindowClick(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_rules";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    const int n = static_cast<int>(state.range(0));
    School school(n);
    struct : forms::DialogHost {
        void AddTreeNode(int, const QString&, const QString&, const QString&) override {}
        void DeleteTreeNode(int, const QString&, const QString&, const QString&) override {}
        void RenameTreeNode(int, const QString&, const QString&, const QString&, const QString&) override {}
        void RefreshView() override {}
        void ForgetUndoHistory() override {}
        void ShowHelp(QWidget*) override {}
    } host;
    rules::TTeacherSXForm form(school.db.Connection(), school.ws, host);
    form.Things()->selectAll();
    if (static_cast<int>(form.SelectedRows().size()) != n) state.SkipWithError("selection failed");
    for (auto _ : state) form.AdvStringGridClickCell(5, 4);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TeacherWindowClick)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvora::bench

BENCHMARK_MAIN();
