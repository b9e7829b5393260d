/*
 * Checks what opening a store produces: a fresh file gets every table with its declared fields,
 * the one delivered account and six display settings, and an existing file keeps its rows. Files
 * that are not this program's databases are refused and left as they were. Most cases use the
 * fixture's open connection through Db(). The SchemaOpen and DriverRouteTest cases build their own
 * files in a temporary folder and call Database::Open, where an empty QString means success. The
 * last case shows that scheduling writes append rows while display writes only update.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QSqlDatabase>

#include "store/accounts.h"
#include "store/schema.h"
#include "store/settings.h"
#include "store/sql.h"
#include "store/sqlite_direct.h"
#include "store_fixture.h"

using namespace kelvora;
using namespace kelvora::store;

class SchemaTest : public kelvora::testing::StoreFixture {};

TEST_F(SchemaTest, FirstRunCreatesEveryTableWithItsFields) {
    for (const QString& table : TableNames()) {
        QSqlQuery q(Db());
        ASSERT_TRUE(q.exec(u"SELECT * FROM %1"_s.arg(table))) << table.toStdString();
        // SELECT * returns columns in table order, so comparing field i with FieldNames(table)[i]
        // checks the order of the fields as well as their names.
        const QStringList expected = FieldNames(table);
        ASSERT_EQ(q.record().count(), expected.size()) << table.toStdString();
        // A server folds unquoted names to lower case; the program's statements name them either way.
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(q.record().fieldName(i).compare(expected[i], Qt::CaseInsensitive), 0) << expected[i].toStdString();
    }
    // All but KBSet, ManageZH, SYSPKSet, PrintSet: the delivered thirteen, the term extension with
    // its holidays and make-up days, the absences with their dated changes and the nine tables of
    // elective teaching classes.
    EXPECT_EQ(ProjectTables().size(), 26);
    EXPECT_TRUE(ProjectTables().contains(u"XSSet"_s));
    EXPECT_TRUE(ProjectTables().contains(u"JXBXS"_s));
    EXPECT_TRUE(ProjectTables().contains(u"KBTerm"_s));
    EXPECT_TRUE(ProjectTables().contains(u"KBTermDay"_s));
    EXPECT_TRUE(ProjectTables().contains(u"KBAbsence"_s));
    EXPECT_TRUE(ProjectTables().contains(u"KBChange"_s));
    // ManageZH is one of the four tables left out of ProjectTables.
    EXPECT_FALSE(ProjectTables().contains(u"ManageZH"_s));
}

TEST_F(SchemaTest, DeliveredAccountHoldsTheDigestOfTheInitialPassword) {
    QSqlQuery q(Db());
    ASSERT_TRUE(q.exec(u"SELECT ZHM, ZHMM, ZHLX FROM ManageZH"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"Admin"_s);
    // MD5("480397"), upper-case hex.
    EXPECT_EQ(q.value(1).toString(), u"753409C906B2CB5D1CAF07A69BD993F7"_s);
    EXPECT_EQ(q.value(2).toString(), u"系统管理员"_s);
    // Exactly one account is delivered, so a second row must not exist.
    EXPECT_FALSE(q.next());
}

TEST_F(SchemaTest, DeliveredDisplayRowsButNoSchedulingRows) {
    const std::pair<const char16_t*, int> expected[] = {{u"显示教师课表", 1}, {u"显示手动排课", 1}, {u"显示班级名称", 0},
                                                        {u"显示课程名称", 1}, {u"显示教师姓名", 0}, {u"显示场地名称", 0}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(ReadSetting(Db(), QString::fromUtf16(name)), value) << QString::fromUtf16(name).toStdString();
    // Only the six display rows above are delivered. Scheduling rows appear once
    // WriteScheduleSettings runs, as the last case here counts.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM SYSPKSet"_s), 6);
}

TEST_F(SchemaTest, ReopeningAnExistingFileKeepsItsRows) {
    AddProject(u"保留的课表"_s);
    // A second Database on the same path must see the project added through the fixture's
    // connection. ManageZH still holding one row shows that reopening does not seed the account
    // again.
    Database again;
    ASSERT_EQ(again.Open(DbPath()), QString());
    EXPECT_EQ(store::QueryInt(again.Connection(), u"SELECT COUNT(*) FROM KBSet"_s), 1);
    EXPECT_EQ(store::QueryInt(again.Connection(), u"SELECT COUNT(*) FROM ManageZH"_s), 1);
}

TEST(SchemaOpen, AFileThatIsNotADatabaseIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"junk.db"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' carry no SQLite header, so Open must return a message and leave the object
    // closed.
    f.write(QByteArray(4096, 'x'));
    f.close();
    Database db;
    EXPECT_FALSE(db.Open(path).isEmpty());
    EXPECT_FALSE(db.IsOpen());
}

// Another program's SQLite file: refused with a clear message, not a byte changed.
TEST(SchemaOpen, AnotherProgramsDatabaseIsRefusedUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"inventory.sqlite"_s);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other-program"_s);
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(u"CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)"_s));
        ASSERT_TRUE(q.exec(u"INSERT INTO items (name) VALUES ('bolt')"_s));
        other.close();
    }
    // The named connection is removed only after the QSqlDatabase holding it has left scope at the
    // closing brace.
    QSqlDatabase::removeDatabase(u"other-program"_s);
    // Reads the whole file. An unreadable file gives empty bytes.
    auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();

    Database db;
    const QString error = db.Open(path);
    EXPECT_TRUE(error.contains(u"其它程序"_s)) << error.toStdString();
    EXPECT_FALSE(db.IsOpen());
    // Close on an object that never opened must not write to the file either.
    db.Close();
    EXPECT_EQ(bytes(), before);
    // Only the original file is left, so no journal or other side file was created next to it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"inventory.sqlite"_s});
}

TEST(SchemaOpen, AnEmptyFileIsGivenTheSchema) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"empty.db"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // SQLite treats a zero-byte file as an empty database, so Open gives it the schema and the
    // delivered account instead of refusing it.
    f.close();
    Database db;
    ASSERT_EQ(db.Open(path), QString());
    EXPECT_EQ(store::QueryInt(db.Connection(), u"SELECT COUNT(*) FROM ManageZH"_s), 1);
}

TEST(SchemaOpen, MissingFolderIsReported) {
    Database db;
    // No file can be created in a folder that does not exist, and Open must return that as a
    // message.
    EXPECT_FALSE(db.Open(u"/nonexistent-folder/x/CourseTable.db"_s).isEmpty());
}

// The SQLite driver comes from its plug-in file, or by name when QT_PLUGIN_PATH points Qt at other
// folders: either way a file opens, keeps what is written, reopens, and is served through SQLite's
// own interface (the loader and the save rely on that).
class DriverRouteTest : public ::testing::TestWithParam<bool> {};

TEST_P(DriverRouteTest, AFileOpensWritesAndReopens) {
    // false leaves the environment as it is. true points QT_PLUGIN_PATH at Qt's own plug-in folder
    // before any Database is built.
    const bool pluginPathSet = GetParam();
    if (pluginPathSet) qputenv("QT_PLUGIN_PATH", QLibraryInfo::path(QLibraryInfo::PluginsPath).toUtf8());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"route.db"_s);
    {
        Database db;
        ASSERT_EQ(db.Open(path), QString());
        // A value here shows that the Qt connection can also be reached through SQLite's own
        // interface on this route.
        EXPECT_TRUE(store::sqlite::Connection::Of(db.Connection()).has_value());
        ASSERT_EQ(store::Exec(db.Connection(), u"INSERT INTO KBSet (KBMC) VALUES ('甲')"_s), QString());
    }
    Database again;
    ASSERT_EQ(again.Open(path), QString());
    EXPECT_EQ(store::QueryInt(again.Connection(), u"SELECT COUNT(*) FROM KBSet WHERE KBMC = '甲'"_s), 1);
    EXPECT_TRUE(store::sqlite::Connection::Of(again.Connection()).has_value());
    again.Close();
    // Clears the variable so the byName run does not carry over into later tests.
    qunsetenv("QT_PLUGIN_PATH");
}

// Bool() runs the test twice, and the lambda gives the two runs readable names.
INSTANTIATE_TEST_SUITE_P(Routes, DriverRouteTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "byName" : "fromPluginFile"; });

TEST_F(SchemaTest, SchedulingSettingsAppendMissingRowsAndReadBack) {
    ScheduleSettings s;
    s.teacherCrossSubject = 1;
    ASSERT_EQ(WriteScheduleSettings(Db(), s), QString());
    // The file holds only the six display rows, so writing the scheduling settings appends six
    // more, giving 12. ReadScheduleSettings must then return every field as it was written.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM SYSPKSet"_s), 12);
    ScheduleSettings read;
    ReadScheduleSettings(Db(), read);
    EXPECT_EQ(read, s);
    // Display rows are only updated, never appended.
    ASSERT_EQ(WriteSetting(Db(), u"不存在的开关"_s, 1, false), QString());
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM SYSPKSet"_s), 12);
}
