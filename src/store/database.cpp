#include "store/database.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlDriverPlugin>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include "store/file_identity.h"
#include "store/schema.h"
#include "store/sql.h"

namespace kelvora::store {
namespace {

// A libpq connection-string value in single quotes, with \ and ' escaped.
QString QuotedOption(const QString& value) {
    QString v = value;
    v.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u'\'' + v + u'\'';
}

}  // namespace

bool ServerAddress::IsServerAddress(const QString& address) {
    return address.startsWith("postgresql://"_L1, Qt::CaseInsensitive) ||
           address.startsWith("postgres://"_L1, Qt::CaseInsensitive);
}

std::optional<ServerAddress> ServerAddress::Parse(const QString& address, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<ServerAddress> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (error) error->clear();
    if (!IsServerAddress(address)) return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return fail(u"数据库服务器地址无效（应为 postgresql://用户@主机:端口/数据库）"_s);
    if (!url.password().isEmpty())
        return fail(u"数据库服务器地址中不能写密码：请用环境变量 PGPASSWORD 或密码文件 ~/.pgpass"_s);
    ServerAddress s;
    s.user = url.userName();
    s.host = url.host();
    s.port = url.port(0);
    s.database = url.path(QUrl::FullyDecoded);
    if (s.database.startsWith(u'/')) s.database.remove(0, 1);
    if (s.database.isEmpty() || s.database.contains(u'/'))
        return fail(u"数据库服务器地址缺少数据库名（postgresql://主机/数据库）"_s);
    static const QRegularExpression kKeyword(u"^[a-z_]+$"_s);
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!kKeyword.match(key).hasMatch()) return fail(u"数据库服务器地址的选项无效：%1"_s.arg(key));
        if (key == "password"_L1)
            return fail(u"数据库服务器地址中不能写密码：请用环境变量 PGPASSWORD 或密码文件 ~/.pgpass"_s);
        s.options << key + u'=' + QuotedOption(value);
    }
    return s;
}

QString ServerAddress::Display() const {
    QString out = u"postgresql://"_s;
    if (!user.isEmpty()) out += user + u'@';
    out += host.contains(u':') ? u'[' + host + u']' : host;
    if (port) out += u':' + QString::number(port);
    return out + u'/' + database;
}

namespace {

// Qt's SQLite driver from the installed plug-in file itself. Asking for the driver by name makes Qt
// read the metadata of every SQL plug-in first (the PostgreSQL one too), a millisecond of every
// start. Null when the file is not where this Qt installs it or when QT_PLUGIN_PATH asks for other
// folders: the caller then looks the driver up by name.
QSqlDriver* InstalledSqliteDriver() {
    if (qEnvironmentVariableIsSet("QT_PLUGIN_PATH")) return nullptr;
    QPluginLoader loader(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/sqldrivers/libqsqlite.so"_s);
    // The plug-in stays loaded after the loader goes (Qt keeps a loaded library until unload()).
    auto* plugin = qobject_cast<QSqlDriverPlugin*>(loader.instance());
    return plugin ? plugin->create(u"QSQLITE"_s) : nullptr;
}

}  // namespace

Database::~Database() { Close(); }

QString Database::DefaultPath() {
    const QString env = qEnvironmentVariable("KELVORA_DB");
    return env.isEmpty() ? u"CourseTable.db"_s : env;
}

QString Database::DisplayAddress(const QString& address) {
    if (!ServerAddress::IsServerAddress(address)) return address;
    QUrl url(address);
    url.setPassword({});
    url.setQuery(QString());
    return url.toString();
}

QString Database::Open(const QString& address) {
    Close();
    static QAtomicInt counter;
    m_connectionName = u"kelvora-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    m_path = address;
    if (ServerAddress::IsServerAddress(address)) {
        QString err;
        const auto server = ServerAddress::Parse(address, &err);
        if (!server) return Fail(err);
        return OpenServer(*server);
    }
    return OpenFile(address);
}

QString Database::Fail(const QString& error) {
    Close();
    return error;
}

QString Database::OpenFile(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return Fail(u"数据库路径不是文件：%1"_s.arg(path));
    QSqlDriver* driver = InstalledSqliteDriver();
    if (!driver && !QSqlDatabase::isDriverAvailable(u"QSQLITE"_s)) return Fail(u"缺少 SQLite 数据库驱动程序"_s);
    QString openError;
    {
        QSqlDatabase db = driver ? QSqlDatabase::addDatabase(driver, m_connectionName)
                                 : QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
        db.setDatabaseName(path);
        if (!db.open()) {
            openError = db.lastError().text();
            if (openError.isEmpty()) openError = u"无法打开数据库 %1"_s.arg(path);
        }
    }
    if (!openError.isEmpty()) return Fail(openError);
    QSqlDatabase db = Connection();
    // Reading an unrelated or damaged file fails here rather than later.
    QString probeError;
    {
        QSqlQuery probe(db);
        if (!probe.exec(u"SELECT name FROM sqlite_master"_s)) probeError = probe.lastError().text();
    }
    if (!probeError.isEmpty()) {
        db = QSqlDatabase();
        return Fail(probeError);
    }
    // Checked before anything is written (the journal mode below is stored in the file).
    const bool hasSchema = HasSchema(db);
    if (!hasSchema && !db.tables(QSql::TableType(QSql::Tables | QSql::Views)).isEmpty()) {
        db = QSqlDatabase();
        return Fail(ForeignDatabaseMessage(path));
    }
    // Write-ahead logging with normal syncing: a commit no longer waits for two disk flushes, which
    // made row-by-row imports crawl; a crash still never leaves a half-written transaction.
    {
        QSqlQuery pragma(db);
        pragma.exec(u"PRAGMA journal_mode = WAL"_s);
        pragma.exec(u"PRAGMA synchronous = NORMAL"_s);
    }
    if (QString err = hasSchema ? UpgradeSchema(db) : CreateSchema(db); !err.isEmpty()) {
        db = QSqlDatabase();
        return Fail(err);
    }
    // The -wal exists from here on (the reads above opened it) until the last connection closes.
    RememberDatabaseFile(m_connectionName, path);
    return {};
}

QString Database::OpenServer(const ServerAddress& server) {
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s))
        return Fail(u"缺少 PostgreSQL 数据库驱动程序（Qt 的 QPSQL 插件）"_s);
    QString err;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connectionName);
        db.setHostName(server.host);
        if (server.port) db.setPort(server.port);
        db.setDatabaseName(server.database);
        if (!server.user.isEmpty()) db.setUserName(server.user);
        // No password here: libpq takes it from PGPASSWORD or the password file.
        QStringList options = server.options;
        options << u"application_name='kelvora'"_s;
        // An unreachable server is reported after a while rather than after the system's TCP
        // timeout of minutes, during which the sign-in would hang.
        if (options.filter(QRegularExpression(u"^connect_timeout="_s)).isEmpty())
            options << u"connect_timeout='10'"_s;
        db.setConnectOptions(options.join(u';'));
        if (!db.open()) {
            err = db.lastError().text().trimmed();
            if (err.isEmpty()) err = u"无法连接数据库服务器"_s;
            err = u"无法连接数据库服务器 %1：%2"_s.arg(server.Display(), err);
        } else {
            QSqlQuery q(db);
            // Texts travel as UTF-8 whatever the server's default.
            if (!q.exec(u"SET client_encoding TO 'UTF8'"_s)) err = q.lastError().text();
            // Notices (e.g. of cascading drops) are not for the user's terminal.
            if (err.isEmpty() && !q.exec(u"SET client_min_messages TO warning"_s)) err = q.lastError().text();
        }
        if (err.isEmpty()) err = HasSchema(db) ? UpgradeSchema(db) : CreateSchema(db);
    }
    if (!err.isEmpty()) return Fail(err);
    RememberServerConnection(Connection());
    return {};
}

QString Database::ForeignDatabaseMessage(const QString& where) {
    return u"“%1”是其它程序的数据库，不是排课系统的数据，未作任何修改！"_s.arg(where);
}

bool Database::IsForeignDatabaseMessage(const QString& error) {
    return error.endsWith(ForeignDatabaseMessage(QString()).mid(2));
}

void Database::Close() {
    if (m_connectionName.isEmpty()) return;
    ForgetDatabaseFile(m_connectionName);
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid()) ForgetServerConnection(db);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

bool Database::IsOpen() const {
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool Database::IsServer() const { return ServerAddress::IsServerAddress(m_path); }

QString Database::Describe() const {
    if (const auto server = ServerAddress::Parse(m_path)) return server->Display();
    return QFileInfo(m_path).absoluteFilePath();
}

QString Database::FileProblem() const {
    return m_connectionName.isEmpty() ? QString() : DatabaseFileProblem(m_connectionName);
}

QSqlDatabase Database::Connection() const { return QSqlDatabase::database(m_connectionName, false); }

}  // namespace kelvora::store
