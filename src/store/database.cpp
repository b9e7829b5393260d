#include "store/database.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "store/schema.h"
#include "store/sql.h"

namespace kelvora::store {

Database::~Database() { Close(); }

QString Database::DefaultPath() {
    const QString env = qEnvironmentVariable("KELVORA_DB");
    return env.isEmpty() ? u"CourseTable.db"_s : env;
}

QString Database::Open(const QString& path) {
    Close();
    static QAtomicInt counter;
    m_connectionName = u"kelvora-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    m_path = path;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return u"数据库路径不是文件：%1"_s.arg(path);
    if (!QSqlDatabase::isDriverAvailable(u"QSQLITE"_s)) return u"缺少 SQLite 数据库驱动程序"_s;
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        const QString err = db.lastError().text();
        Close();
        return err.isEmpty() ? u"无法打开数据库 %1"_s.arg(path) : err;
    }
    QSqlQuery pragma(db);
    pragma.exec(u"PRAGMA foreign_keys = OFF"_s);
    // Reading an unrelated or damaged file fails here rather than later.
    QSqlQuery probe(db);
    if (!probe.exec(u"SELECT name FROM sqlite_master"_s)) {
        const QString err = probe.lastError().text();
        Close();
        return err;
    }
    if (!HasSchema(db)) {
        if (QString err = CreateSchema(db); !err.isEmpty()) {
            Close();
            return err;
        }
    }
    return {};
}

void Database::Close() {
    if (m_connectionName.isEmpty()) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

bool Database::IsOpen() const {
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase Database::Connection() const { return QSqlDatabase::database(m_connectionName, false); }

}  // namespace kelvora::store
