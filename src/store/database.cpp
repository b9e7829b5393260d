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
        db = QSqlDatabase();
        Close();
        return err.isEmpty() ? u"无法打开数据库 %1"_s.arg(path) : err;
    }
    // Reading an unrelated or damaged file fails here rather than later.
    QString probeError;
    {
        QSqlQuery probe(db);
        if (!probe.exec(u"SELECT name FROM sqlite_master"_s)) probeError = probe.lastError().text();
    }
    if (!probeError.isEmpty()) {
        db = QSqlDatabase();
        Close();
        return probeError;
    }
    // Write-ahead logging with normal syncing: a commit no longer waits for two disk flushes, which
    // made row-by-row imports crawl; a crash still never leaves a half-written transaction.
    {
        QSqlQuery pragma(db);
        pragma.exec(u"PRAGMA journal_mode = WAL"_s);
        pragma.exec(u"PRAGMA synchronous = NORMAL"_s);
    }
    if (!HasSchema(db)) {
        if (QString err = CreateSchema(db); !err.isEmpty()) {
            db = QSqlDatabase();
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
