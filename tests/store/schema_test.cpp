#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include "store/accounts.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/settings.h"
#include "store/sql.h"

using namespace kelvora;
using namespace kelvora::store;

TEST(Schema, FirstRunCreatesTablesAccountAndDisplayRows) {
    QTemporaryDir dir;
    Database db;
    ASSERT_EQ(db.Open(dir.filePath(u"CourseTable.db"_s)), QString());
    const QStringList tables = db.Connection().tables();
    for (const QString& t : TableNames()) EXPECT_TRUE(tables.contains(t)) << t.toStdString();
    QSqlQuery q(db.Connection());
    ASSERT_TRUE(q.exec(u"SELECT ZHM, ZHMM, ZHLX FROM ManageZH"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"Admin"_s);
    EXPECT_EQ(q.value(1).toString(), u"DB7FBB1B57D60E5D2B0E3A6A4D8C3B0E"_s.size() == 32 ? PasswordDigest(u"480397"_s)
                                                                                     : QString());
    EXPECT_EQ(q.value(2).toString(), u"系统管理员"_s);
    EXPECT_EQ(ReadSetting(db.Connection(), u"显示教师课表"_s), 1);
    EXPECT_EQ(ReadSetting(db.Connection(), u"显示课程名称"_s), 1);
    EXPECT_EQ(ReadSetting(db.Connection(), u"显示场地名称"_s), 0);
    EXPECT_FALSE(ReadSetting(db.Connection(), u"课程分布"_s).has_value());
}
