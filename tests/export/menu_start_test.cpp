// Where the desktop program keeps its database: the working folder for a plain start, the user's
// documents folder for a start from the desktop menu (--from-menu), unless --db or KELVORA_DB
// names one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/application.h"

using namespace Qt::StringLiterals;
using kelvora::app::MenuDatabasePath;
using kelvora::app::ParseStartOptions;

namespace {

// Checks how ParseStartOptions chooses the database path from the command-line arguments and the
// KELVORA_DB environment variable. It also checks that MenuDatabasePath names CourseTable.db in a
// Kelvora folder under the user's documents location. EnvGuard records the variable when it is
// created and restores it, or unsets it, when it is destroyed, so the cases can set and clear
// KELVORA_DB without leaking into other tests. The table shows that --db, in either spelling and
// in any position, wins over the menu default, as does the variable. It also shows that a plain
// start uses a bare relative file name and that fromMenu follows the flag alone.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
        m_old = qgetenv(name);
    }
    ~EnvGuard() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(MenuStart, DatabaseIsInTheDocumentsFolderUnlessNamed) {
    // The guard is created before any case touches KELVORA_DB, so its destructor restores the
    // value the test began with.
    EnvGuard guard("KELVORA_DB");
    const QString menuPath = MenuDatabasePath();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty documents location would make the expected folder meaningless, so the test stops
    // here.
    ASSERT_FALSE(docs.isEmpty());
    EXPECT_EQ(QFileInfo(menuPath).absolutePath(), QDir(docs).filePath(u"Kelvora"_s));
    EXPECT_EQ(QFileInfo(menuPath).fileName(), u"CourseTable.db"_s);

    const struct {
        const char* name;
        QStringList args;
        const char* env;  // KELVORA_DB, nullptr: unset
        QString expected;
        bool fromMenu;
    } cases[] = {
        {"plainStartKeepsTheWorkingFolder", {u"kelvora"_s}, nullptr, u"CourseTable.db"_s, false},
        {"menuStart", {u"kelvora"_s, u"--from-menu"_s}, nullptr, menuPath, true},
        {"menuStartWithDb",
         {u"kelvora"_s, u"--from-menu"_s, u"--db"_s, u"/tmp/x.db"_s},
         nullptr,
         u"/tmp/x.db"_s,
         true},
        {"dbBeforeMenu",
         {u"kelvora"_s, u"--db=/tmp/y.db"_s, u"--from-menu"_s},
         nullptr,
         u"/tmp/y.db"_s,
         true},
        {"menuStartWithEnvironment", {u"kelvora"_s, u"--from-menu"_s}, "/tmp/env.db", u"/tmp/env.db"_s, true},
        {"plainStartWithEnvironment", {u"kelvora"_s}, "/tmp/env.db", u"/tmp/env.db"_s, false},
    };
    for (const auto& c : cases) {
        if (c.env)
            qputenv("KELVORA_DB", c.env);
        else
            qunsetenv("KELVORA_DB");
        // Each case sets or clears the variable first, because ParseStartOptions reads it along
        // with the arguments.
        const auto options = ParseStartOptions(c.args);
        EXPECT_EQ(options.error, QString()) << c.name;
        EXPECT_EQ(options.dbPath, c.expected) << c.name;
        EXPECT_EQ(options.fromMenu, c.fromMenu) << c.name;
    }
}

}  // namespace
