// The user guide covers every way out of the program: each print and export command of the menus
// and each output of kelvora-cli export (found from the command table and the command's help, so
// a new export without a word in the guide fails here).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "forms/shell/command_table.h"

using namespace Qt::StringLiterals;

namespace {

QString Guide() {
    QFile f(QStringLiteral(KELVORA_GUIDE_PATH));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST(GuideTest, NamesEveryPrintAndExportCommandOfTheMenus) {
    const QString guide = Guide();
    ASSERT_FALSE(guide.isEmpty());
    int checked = 0;
    for (const kelvora::app::CommandSpec& c : kelvora::app::Commands()) {
        if (!c.caption.contains(u"导出"_s) && !c.caption.contains(u"打印"_s)) continue;
        QString caption = c.caption;
        caption.remove(QRegularExpression(u"\\(&.\\)|\\.\\.\\.$"_s));
        EXPECT_TRUE(guide.contains(caption)) << caption.toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 4);  // 打印设置, 课表导出, 导出日历, 导出网页, 课表打印
}

TEST(GuideTest, ShowsEveryOutputOfTheExportCommand) {
    QProcess p;
    p.start(QStringLiteral(KELVORA_CLI_PATH), {u"--help"_s});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString help = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // The export lines and their continuations, up to the next command.
    QStringList outputs;
    bool inExport = false;
    for (const QString& line : help.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(u"export "_s)) inExport = true;
        else if (!line.startsWith(u"    "_s) && !t.isEmpty()) inExport = false;
        if (!inExport) continue;
        static const QRegularExpression output(u"(--[a-z-]+) (?:FILE|DIR)"_s);
        for (auto it = output.globalMatch(line); it.hasNext();) outputs << it.next().captured(1);
    }
    outputs.removeDuplicates();
    ASSERT_GE(outputs.size(), 5) << help.toStdString();  // --pdf --xlsx --per-file --ics --html
    const QString guide = Guide();
    for (const QString& o : outputs) EXPECT_TRUE(guide.contains(o)) << o.toStdString();
}
