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

QTEST_GUILESS_MAIN(StartOptionsTest)
#include "start_options_test.moc"
