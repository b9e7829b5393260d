// Spreadsheet adapter and base-data import costs.
//   BM_WriteSheet/N   write an N-row, 3-column sheet of Chinese text to .xlsx
//   BM_ReadSheet/N    open that workbook and read every cell
//   BM_ImportTeachers/N  import N new teachers (one transaction per row) into an open project

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "services/basedata/base_data_service.h"
#include "services/spreadsheet/spreadsheet.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/working_set_store.h"

namespace kelvora::bench {
namespace {
using namespace Qt::StringLiterals;
using namespace kelvora::basedata;

// Row 1 holds two headers and data fills rows 2 to rows + 1, so 100 rows gives 101 sheet rows.
// Column 2 repeats seven values through r % 7, and column 3 is a number with no header.
SpreadsheetWriter Sheet(int rows) {
    SpreadsheetWriter w;
    w.AddSheet(u"导出教师"_s);
    w.SetCell(1, 1, u"教师姓名"_s);
    w.SetCell(1, 2, u"备注"_s);
    for (int r = 2; r <= rows + 1; ++r) {
        w.SetCell(r, 1, u"教师%1"_s.arg(r));
        w.SetCell(r, 2, u"语文组第%1备课组"_s.arg(r % 7));
        w.SetNumber(r, 3, r);
    }
    return w;
}

void BM_WriteSheet(benchmark::State& state) {
    QTemporaryDir dir;
    // The sheet is built once, outside the loop, so only Save is timed; each iteration overwrites
    // the same file.
    const SpreadsheetWriter w = Sheet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QString err = w.Save(dir.filePath(u"t.xlsx"_s));
        if (!err.isEmpty()) state.SkipWithError(err.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteSheet)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadSheet(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.xlsx"_s);
    if (!Sheet(static_cast<int>(state.range(0))).Save(path).isEmpty()) state.SkipWithError("save failed");
    for (auto _ : state) {
        // A new reader is made each iteration, so the cost of opening and parsing the workbook is
        // part of the time.
        SpreadsheetReader r;
        if (!r.Open(path).isEmpty()) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(r.DataRowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSheet)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ImportTeachers(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    QTemporaryDir sheetDir;
    const QString path = sheetDir.filePath(u"t.xlsx"_s);
    if (!Sheet(rows).Save(path).isEmpty()) state.SkipWithError("save failed");
    // The sheet is opened once and shared, so the timed part is only ImportSheet.
    SpreadsheetReader sheet;
    if (!sheet.Open(path).isEmpty()) state.SkipWithError("open failed");
    for (auto _ : state) {
        // A fresh database and project are made while the timer is paused, so every import goes
        // into an empty project and all rows count as inserted.
        state.PauseTiming();
        QTemporaryDir dir;
        store::Database db;
        db.Open(dir.filePath(u"CourseTable.db"_s));
        // value_or(0) gives project id 0 when the insert fails.
        const int kbid =
            store::Insert(db.Connection(),
                          u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, "
                          "ColW, RowH, OpenFlag) VALUES ('bench', 1, 4, 4, 2, 0, 0, 66, 30, 1)"_s,
                          {})
                .value_or(0);
        WorkingSet ws;
        store::LoadWorkingSet(db.Connection(), kbid, ws);
        BaseDataService service(db.Connection(), ws);
        state.ResumeTiming();
        const ImportSummary s = service.ImportSheet(BaseKind::Teacher, sheet);
        if (s.inserted != rows) state.SkipWithError("not every row was imported");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
// Fixed at three iterations, since each one builds a new database.
BENCHMARK(BM_ImportTeachers)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kelvora::bench

BENCHMARK_MAIN();
