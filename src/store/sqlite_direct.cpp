#include "store/sqlite_direct.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <QSqlDriver>
#include <QVariant>

namespace kelvora::store::sqlite {

// The functions used, taken from the library the driver loaded.
struct Api {
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_bind_int) bindInt = nullptr;
    decltype(&sqlite3_bind_null) bindNull = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_column_int) columnInt = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_limit) limit = nullptr;
    decltype(&sqlite3_get_autocommit) autocommit = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
};

namespace {

template <typename F>
bool Resolve(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

const Api* LoadedApi() {
    static const Api* const api = []() -> const Api* {
        // RTLD_NOLOAD: only a library the process already has, i.e. the one Qt's driver uses.
        void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!library) return nullptr;
        static Api a;
        const bool ok =
            Resolve(library, "sqlite3_prepare_v2", a.prepare) &&
            Resolve(library, "sqlite3_finalize", a.finalize) &&
            Resolve(library, "sqlite3_bind_int", a.bindInt) &&
            Resolve(library, "sqlite3_bind_null", a.bindNull) && Resolve(library, "sqlite3_step", a.step) &&
            Resolve(library, "sqlite3_reset", a.reset) &&
            Resolve(library, "sqlite3_column_int", a.columnInt) &&
            Resolve(library, "sqlite3_column_text", a.columnText) &&
            Resolve(library, "sqlite3_column_bytes", a.columnBytes) &&
            Resolve(library, "sqlite3_errmsg", a.errmsg) && Resolve(library, "sqlite3_limit", a.limit) &&
            Resolve(library, "sqlite3_get_autocommit", a.autocommit) &&
            Resolve(library, "sqlite3_exec", a.exec);
        // The handle stays valid for the process: dlclose would only drop our reference.
        return ok ? &a : nullptr;
    }();
    return api;
}

}  // namespace

std::optional<Connection> Connection::Of(const QSqlDatabase& db) {
    // KELVORA_SQLITE_DIRECT=0 keeps everything on Qt SQL (a fallback, and how tests run that path).
    if (qEnvironmentVariable("KELVORA_SQLITE_DIRECT") == QLatin1StringView("0")) return std::nullopt;
    // By type, not by driverName(): a connection made from a driver object has no driver name.
    if (!db.isOpen() || !db.driver() || db.driver()->dbmsType() != QSqlDriver::SQLite) return std::nullopt;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return std::nullopt;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection) return std::nullopt;
    const Api* api = LoadedApi();
    if (!api) return std::nullopt;
    return Connection(api, connection);
}

int Connection::VariableLimit() const { return m_api->limit(m_handle, SQLITE_LIMIT_VARIABLE_NUMBER, -1); }

bool Connection::InTransaction() const { return m_api->autocommit(m_handle) == 0; }

QString Connection::Exec(const char* sql) const {
    if (m_api->exec(m_handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return {};
    return QString::fromUtf8(m_api->errmsg(m_handle)) + QStringLiteral(" (") + QString::fromUtf8(sql) + u')';
}

ReadTransaction::ReadTransaction(const std::optional<Connection>& connection) {
    // Inside a caller's transaction the reads are already one state of the file.
    if (connection && !connection->InTransaction() && connection->Exec("BEGIN").isEmpty())
        m_connection = connection;
}

ReadTransaction::~ReadTransaction() { End(); }

void ReadTransaction::End() {
    if (!m_connection) return;
    // Nothing was written: should ending it fail, rolling back ends it all the same.
    if (!m_connection->Exec("COMMIT").isEmpty()) m_connection->Exec("ROLLBACK");
    m_connection.reset();
}

Statement::Statement(const Connection& connection, const QString& sql)
    : m_api(connection.m_api), m_handle(connection.m_handle), m_sql(sql) {
    const QByteArray text = sql.toUtf8();
    if (m_api->prepare(m_handle, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr) !=
        SQLITE_OK)
        Fail();
}

Statement::~Statement() {
    if (m_stmt) m_api->finalize(m_stmt);
}

QString Statement::Fail() {
    m_error = QString::fromUtf8(m_api->errmsg(m_handle)) + QLatin1StringView(" [") + m_sql + QLatin1Char(']');
    return m_error;
}

void Statement::Bind(int index, int value) {
    if (m_stmt) m_api->bindInt(m_stmt, index, value);
}

void Statement::BindNull(int index) {
    if (m_stmt) m_api->bindNull(m_stmt, index);
}

QString Statement::Run() {
    if (!m_stmt) return m_error;
    const int rc = m_api->step(m_stmt);
    // The error text is read before reset(), which keeps the code but may lose the message.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const QString err = Fail();
        m_api->reset(m_stmt);
        return err;
    }
    m_api->reset(m_stmt);
    return {};
}

bool Statement::Next() {
    if (!m_stmt) return false;
    const int rc = m_api->step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    m_api->reset(m_stmt);
    return false;
}

int Statement::Int(int column) const { return m_api->columnInt(m_stmt, column); }

QString Statement::Text(int column) const {
    // The text first, then its length: asking for the length first may convert the value twice.
    const auto* text = reinterpret_cast<const char*>(m_api->columnText(m_stmt, column));
    return text ? QString::fromUtf8(text, m_api->columnBytes(m_stmt, column)) : QString();
}

}  // namespace kelvora::store::sqlite
