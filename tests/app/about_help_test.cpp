// About box memory figures and the user guide.

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

#include "forms/shell/about_form.h"
#include "forms/shell/help.h"
#include "forms/shell/memory_status.h"
#include "forms/shell/messenger.h"
#include "store/sql.h"

using namespace kelvora;
using namespace kelvora::app;

class AboutHelpTest : public QObject {
    Q_OBJECT

private slots:
    void parseMemInfo_data();
    void parseMemInfo();
    void formats_data();
    void formats();
    void aboutShowsThisMachine();
    void guideOpensFromStartFolder();
    void browserMissingIsReported();
};

void AboutHelpTest::parseMemInfo_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qulonglong>("totalKb");
    QTest::addColumn<int>("load");

    // Load is (total − available) / total: 16000000 − 4000000 = 12000000 of 16000000 gives 75.
    QTest::newRow("MemAvailable used") << u"MemTotal:       16000000 kB\nMemFree:          1000000 kB\n"
                                          "MemAvailable:    4000000 kB\nBuffers: 100 kB\nCached: 200 kB\n"_s
                                       << true << 16000000ull << 75;
    // Without MemAvailable, free, buffers and cached are added: 200 + 100 + 100 = 400 available of
    // 1000 gives 60.
    QTest::newRow("older kernel without MemAvailable")
        << u"MemTotal: 1000 kB\nMemFree: 200 kB\nBuffers: 100 kB\nCached: 100 kB\n"_s << true << 1000ull
        << 60;
    // One available of three leaves 2/3 ≈ 66.7 in use, rounded to 67 rather than cut to 66.
    QTest::newRow("rounded to the nearest percent")
        << u"MemTotal: 3 kB\nMemAvailable: 1 kB\n"_s << true << 3ull << 67;
    QTest::newRow("no MemTotal") << u"MemFree: 200 kB\n"_s << false << 0ull << 0;
    // A zero total is rejected, so the percentage never divides by zero.
    QTest::newRow("zero MemTotal") << u"MemTotal: 0 kB\nMemAvailable: 0 kB\n"_s << false << 0ull << 0;
}

void AboutHelpTest::parseMemInfo() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qulonglong, totalKb);
    QFETCH(int, load);
    const auto status = ParseMemInfo(text);
    QCOMPARE(status.has_value(), valid);
    // Rows expected to fail carry zeros in their other columns. An empty optional must not be
    // dereferenced, so checking stops here.
    if (!valid) return;
    QCOMPARE(qulonglong(status->totalKb), totalKb);
    QCOMPARE(status->loadPercent, load);
}

void AboutHelpTest::formats_data() {
    QTest::addColumn<qulonglong>("kb");
    QTest::addColumn<QString>("text");
    // Thousands are grouped with commas whatever the locale, and the unit is written as "KB".
    QTest::newRow("millions") << 16318480ull << u"16,318,480 KB"_s;
    QTest::newRow("below a thousand") << 512ull << u"512 KB"_s;
    QTest::newRow("exact thousand") << 1000ull << u"1,000 KB"_s;
}

void AboutHelpTest::formats() {
    QFETCH(qulonglong, kb);
    QFETCH(QString, text);
    QCOMPARE(FormatKb(kb), text);
    // FormatLoad puts a space before the percent sign.
    QCOMPARE(FormatLoad(37), u"37 %"_s);
}

void AboutHelpTest::aboutShowsThisMachine() {
    TAboutForm about;
    QCOMPARE(about.windowTitle(), u"关于系统"_s);
    const auto status = ReadMemoryStatus();
    QVERIFY(status.has_value());
    QVERIFY(status->totalKb > 0);
    // The label must show the same figure ReadMemoryStatus gives when read again, so the form
    // reads this machine's memory.
    QCOMPARE(about.PhysMem()->text(), FormatKb(status->totalKb));
    // One to three leading digits, then groups of a comma and three digits, as FormatKb writes
    // them.
    QVERIFY(QRegularExpression(u"^\\d{1,3}(,\\d{3})* KB$"_s).match(about.PhysMem()->text()).hasMatch());
    QVERIFY(QRegularExpression(u"^\\d{1,3} %$"_s).match(about.MemLoad()->text()).hasMatch());
    QVERIFY(TAboutForm::MemoryCaption().endsWith(u"  的可用物理内存："_s));
}

void AboutHelpTest::guideOpensFromStartFolder() {
    QList<QUrl> opened;
    SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    QTemporaryDir start;
    QTemporaryDir elsewhere;
    // The current folder is moved away from the guide's start folder first, so the check below can
    // only pass if OpenUserGuide itself switches into the start folder.
    QDir::setCurrent(elsewhere.path());
    ScopedRecordingMessenger messages;

    QVERIFY(OpenUserGuide(nullptr, start.path()));
    // The empty opener is set back right after the call, because the lambda holds a reference to
    // the local list `opened`, which would dangle in later tests.
    SetUrlOpener({});

    // The comparison uses the canonical path, since a temporary folder's path can pass through
    // links that the current path has resolved.
    QCOMPARE(QDir::currentPath(), QDir(start.path()).canonicalPath());
    QCOMPARE(opened.size(), 1);
    // The guide must reach the opener as a local file that can be read back.
    QVERIFY(opened[0].isLocalFile());
    QFile guide(opened[0].toLocalFile());
    QVERIFY(guide.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(guide.readAll());
    QVERIFY(html.contains(u"使用指南"_s));
    QVERIFY(html.contains(u"480397"_s));
    // A successful open records no message at all.
    QVERIFY(messages.recorder.records.isEmpty());
}

// An opener that returns false plays a machine with no browser. The call must then fail and record
// exactly one message naming the help file.
void AboutHelpTest::browserMissingIsReported() {
    SetUrlOpener([](const QUrl&) { return false; });
    ScopedRecordingMessenger messages;
    // An empty start folder is enough here, because the opener refuses before anything is shown.
    QVERIFY(!OpenUserGuide(nullptr, QString()));
    SetUrlOpener({});
    QCOMPARE(messages.recorder.records.size(), 1);
    QVERIFY(messages.recorder.records[0].text.startsWith(u"无法打开帮助文件："_s));
}

QTEST_MAIN(AboutHelpTest)
#include "about_help_test.moc"
