// bench_soak: the window's store code and kelvora-cli writing one database file in turn.
//
//   bench_soak [--seconds N] [--folder DIR]
//
// This process opens the database as the window does and, round after round: opens the
// program's file dialogs on the database's folder (cancelled once they have listed it), adds a
// teacher to its project, and has kelvora-cli copy that project to a new one. At the end every
// teacher the window added must be in the file, every copy must hold the teachers added before
// it, and SQLite's integrity check must pass. Prints the counts; exits 1 on any loss.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "forms/common/dialog_host.h"
#include "store/database.h"
#include "store/sql.h"

using namespace Qt::StringLiterals;
using namespace kelvora;

namespace {

// Cancels each file dialog once it has typed the files of the folder: the database is hidden by
// the name filter but typed in the same pass as the spreadsheet beside it; a moment more for
// stragglers.
void CancelDialogsWhenListed(const QString& decoy, QObject* owner) {
    auto* timer = new QTimer(owner);
    auto* typedAt = new QElapsedTimer;
    QObject::connect(owner, &QObject::destroyed, [typedAt] { delete typedAt; });
    QObject::connect(timer, &QTimer::timeout, [decoy, typedAt] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model) return;
        const QModelIndex file = model->index(decoy);
        if (!file.isValid() || file.sibling(file.row(), 2).data().toString().isEmpty()) return;
        if (!typedAt->isValid()) typedAt->start();
        if (typedAt->elapsed() < 200) return;
        typedAt->invalidate();
        dialog->reject();
    });
    timer->start(10);
}

int Teachers(const QSqlDatabase& db, const QString& project) {
    return store::QueryInt(
               db, u"SELECT COUNT(*) FROM TeacherSet t JOIN KBSet k ON k.KBID = t.KBID WHERE k.KBMC = ?"_s,
               {project})
        .value_or(-1);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int seconds = 60;
    QString folder;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--seconds"_L1) seconds = args[i + 1].toInt();
        if (args[i] == "--folder"_L1) folder = args[i + 1];
    }
    QTemporaryDir temp;
    if (folder.isEmpty()) folder = temp.path();
    const QString path = QDir(folder).absoluteFilePath(u"CourseTable.db"_s);
    QDir::setCurrent(folder);  // the program's default: dialogs start in the database's folder

    store::Database db;
    if (QString err = db.Open(path); !err.isEmpty()) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(err));
        return 2;
    }
    const auto kbid =
        store::Insert(db.Connection(),
                      u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, "
                      u"ColW, RowH, OpenFlag) VALUES ('窗口课表', 1, 4, 4, 2, 0, 0, 66, 30, 1)"_s,
                      {});
    if (!kbid) return 2;
    const QString decoy = QDir(folder).absoluteFilePath(u"计划.xlsx"_s);
    {
        QFile f(decoy);
        if (!f.open(QIODevice::WriteOnly)) return 2;
    }
    CancelDialogsWhenListed(decoy, &app);

    QElapsedTimer clock;
    clock.start();
    int rounds = 0, windowRows = 0, cliFailures = 0, lostCopies = 0, windowFailures = 0;
    QList<std::pair<QString, int>> copies;  // copy name, teachers it must hold
    while (clock.elapsed() < seconds * 1000LL) {
        ++rounds;
        // The dialogs of the program: spreadsheet import and export (and so every list's).
        forms::ChooseOpenFile(nullptr, u"导入"_s);
        forms::ChooseSaveFile(nullptr, u"导出"_s, u"教师.xlsx"_s);
        if (store::Exec(db.Connection(), u"INSERT INTO TeacherSet (KBID, TeacherXM) VALUES (?, ?)"_s,
                        {*kbid, u"教师%1"_s.arg(rounds)})
                .isEmpty())
            ++windowRows;
        else
            ++windowFailures;
        const QString copy = u"副本%1"_s.arg(rounds);
        QProcess cli;
        cli.start(QStringLiteral(KELVORA_CLI_PATH),
                  {u"--db"_s, path, u"copy"_s, u"--project"_s, u"窗口课表"_s, u"--to"_s, copy});
        if (!cli.waitForFinished(60000) || cli.exitCode() != 0)
            ++cliFailures;
        else
            copies.append({copy, windowRows});
    }
    db.Close();

    store::Database check;
    if (QString err = check.Open(path); !err.isEmpty()) {
        std::fprintf(stderr, "cannot reopen: %s\n", qPrintable(err));
        return 1;
    }
    const QString integrity =
        store::QueryText(check.Connection(), u"PRAGMA integrity_check"_s).value_or(u"no answer"_s);
    const int stored = Teachers(check.Connection(), u"窗口课表"_s);
    for (const auto& [name, teachers] : copies)
        if (Teachers(check.Connection(), name) != teachers) ++lostCopies;
    const int lost = windowRows - stored;
    std::printf(
        "soak %d s: %d rounds (%d file dialogs), window rows written %d, in the file %d (lost %d), "
        "cli copies %d (wrong or missing %d, cli failures %d, window write failures %d), integrity %s\n",
        seconds, rounds, 2 * rounds, windowRows, stored, lost, static_cast<int>(copies.size()), lostCopies,
        cliFailures, windowFailures, qPrintable(integrity));
    return lost == 0 && lostCopies == 0 && cliFailures == 0 && windowFailures == 0 && integrity == "ok"_L1
               ? 0
               : 1;
}
