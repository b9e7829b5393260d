#pragma once
// SQLite's own C interface on the connection Qt's driver opened, for the few statements that move
// thousands of integers (reading and saving a timetable's lessons): Qt binds and fetches every value
// through a QVariant and a placeholder lookup, which cost several times the work SQLite itself does.
//
// Only offered when Qt's driver runs on the shared SQLite library (libsqlite3.so.0, already loaded
// by the driver): the functions are taken from that very library, so the connection handle is
// always used by the code that made it. A driver built with its own copy of SQLite, or a server
// connection, gets std::nullopt and the caller keeps to Qt SQL, as it does when the environment
// sets KELVORA_SQLITE_DIRECT=0. Statements run inside whatever transaction the connection is in.

#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvora::store::sqlite {

struct Api;

class Statement;

class Connection {
public:
    static std::optional<Connection> Of(const QSqlDatabase& db);
    // The largest number of bound values one statement may have.
    int VariableLimit() const;
    // True inside a transaction (BEGIN ... COMMIT), whoever began it.
    bool InTransaction() const;
    // Runs statements that return no rows; the error text, empty on success.
    QString Exec(const char* sql) const;

private:
    friend class Statement;
    Connection(const Api* api, sqlite3* handle) : m_api(api), m_handle(handle) {}
    const Api* m_api;
    sqlite3* m_handle;
};

// A prepared statement, finalized on destruction. Indexes of bound values start at 1, columns at 0.
class Statement {
public:
    Statement(const Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Empty when the statement is ready; else why it is not (the statement text appended).
    QString Error() const { return m_error; }
    void Bind(int index, int value);
    void BindNull(int index);
    // Runs a statement that returns no rows, then makes it ready for new values. Returns the
    // error text, empty on success.
    QString Run();
    // Steps to the next row of a query; false at the end or on an error (Error() says which).
    bool Next();
    int Int(int column) const;
    // A NULL reads as an empty text, a number as its decimal text (as SQLite converts them).
    QString Text(int column) const;

private:
    QString Fail();

    const Api* m_api;
    sqlite3* m_handle;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    QString m_error;
};

// Several queries read as one state of the file: a read transaction from construction to End() (or
// destruction), unless the connection is already in a transaction or offers no direct interface.
// SQLite then also takes its locks once rather than once per query. Nothing may be written while
// it lasts.
class ReadTransaction {
public:
    explicit ReadTransaction(const std::optional<Connection>& connection);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    void End();
    // True when this object began a transaction that has not ended yet.
    bool Active() const { return m_connection.has_value(); }

private:
    std::optional<Connection> m_connection;
};

}  // namespace kelvora::store::sqlite
