// The desktop program's command line: which database file it opens, and usage errors.

#include <QtTest>

#include "app/application.h"
#include "store/sql.h"

using namespace kelvora;
using namespace kelvora::app;

class StartOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void startsQuietlyWithoutARuntimeFolder();
};

void StartOptionsTest::parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("environment");  // KELVORA_DB, empty = unset
    QTest::addColumn<QString>("dbPath");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("help");

    QTest::newRow("nothing: CourseTable.db here")
        << QStringList{} << QString() << u"CourseTable.db"_s << false << false;
    QTest::newRow("nothing: KELVORA_DB names the file")
        << QStringList{} << u"/data/school.db"_s << u"/data/school.db"_s << false << false;
    QTest::newRow("--db PATH wins over KELVORA_DB")
        << QStringList{u"--db"_s, u"学校.db"_s} << u"/data/school.db"_s << u"学校.db"_s << false << false;
    QTest::newRow("--db=PATH") << QStringList{u"--db=/tmp/a b.db"_s} << QString() << u"/tmp/a b.db"_s << false
                               << false;
    QTest::newRow("--db without a path") << QStringList{u"--db"_s} << QString() << QString() << true << false;
    QTest::newRow("--db followed by another option")
        << QStringList{u"--db"_s, u"--help"_s} << QString() << QString() << true << false;
    QTest::newRow("--db= empty") << QStringList{u"--db="_s} << QString() << QString() << true << false;
    QTest::newRow("unknown option") << QStringList{u"--dbpath"_s, u"x"_s} << QString() << QString() << true
                                    << false;
    QTest::newRow("help") << QStringList{u"--help"_s} << QString() << u"CourseTable.db"_s << false << true;
}

void StartOptionsTest::parse() {
    QFETCH(QStringList, args);
    QFETCH(QString, environment);
    QFETCH(QString, dbPath);
    QFETCH(bool, error);
    QFETCH(bool, help);

    if (environment.isEmpty())
        qunsetenv("KELVORA_DB");
    else
        qputenv("KELVORA_DB", environment.toUtf8());
    const StartOptions options = ParseStartOptions(QStringList{u"kelvora"_s} + args);
    qunsetenv("KELVORA_DB");

    QCOMPARE(!options.error.isEmpty(), error);
    QCOMPARE(options.help, help);
    if (error)
        QVERIFY(options.error.contains(u"kelvora [--db PATH]"_s));
    else
        QCOMPARE(options.dbPath, dbPath);
}

// Started from cron, as root from su or in a service there is no runtime folder in the
// environment; the program makes its own instead of having Qt warn on standard error.
void StartOptionsTest::startsQuietlyWithoutARuntimeFolder() {
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"XDG_RUNTIME_DIR"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(qEnvironmentVariable("KELVORA_BIN_DIR") + u"/kelvora"_s, {u"--db"_s, dir.filePath(u"v.db"_s)});
    QVERIFY(p.waitForStarted());
    // The sign-in dialog waits for input; once it is shown (the offscreen platform says so) the
    // application object and its platform have started.
    QByteArray err;
    QDeadlineTimer shown(30000);
    while (!err.contains("propagateSizeHints") && !shown.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(500);
        err += p.readAllStandardError();
    }
    p.kill();
    p.waitForFinished();
    err += p.readAllStandardError();
    QVERIFY2(err.contains("propagateSizeHints"), err.constData());
    QVERIFY2(!err.contains("XDG_RUNTIME_DIR"), err.constData());
}

QTEST_GUILESS_MAIN(StartOptionsTest)
#include "start_options_test.moc"
