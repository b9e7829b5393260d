#pragma once
// The database connection. One database holds every project, the accounts and the settings: an
// SQLite file (the default), or a database on a PostgreSQL server shared by several computers.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvora::store {

// A server database named by "postgresql://[user@]host[:port]/dbname[?option=value&...]"
// (also "postgres://"). The options are libpq connection keywords (sslmode, connect_timeout,
// options, ...). A password is never part of the address: libpq reads it from PGPASSWORD or the
// password file (~/.pgpass, or the file PGPASSFILE names).
struct ServerAddress {
    QString user;  // empty: libpq's default (PGUSER, else the login name)
    QString host;
    int port = 0;  // 0: libpq's default (PGPORT, else 5432)
    QString database;
    QStringList options;  // "keyword=value"

    // Parses `address`; std::nullopt when it is not a server address. A malformed server address
    // (or one carrying a password) gives std::nullopt with `error` set.
    static std::optional<ServerAddress> Parse(const QString& address, QString* error = nullptr);
    // True when `address` starts with a server scheme (then it is never taken for a file name).
    static bool IsServerAddress(const QString& address);
    // The address without options, as shown to the user.
    QString Display() const;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The database named by KELVORA_DB, or "CourseTable.db" in the current folder.
    static QString DefaultPath();
    // `address` as it may be shown or logged: a server address loses any password and options.
    static QString DisplayAddress(const QString& address);

    // Opens the SQLite file at `address`, or the server database a postgresql:// address names.
    // A missing or empty file, or an empty server database, is given the full schema and the
    // delivered rows. An existing schema of ours only gains the tables added since (UpgradeSchema,
    // schema.h). A file that holds tables but not ours
    // (another program's) is refused untouched with ForeignDatabaseMessage(); a server database
    // is not checked so (it may hold other programs' schemas beside ours).
    // Returns the error text, empty on success.
    QString Open(const QString& address);
    void Close();
    bool IsOpen() const;
    // The address given to Open (a file path or a server address).
    QString Path() const { return m_path; }
    // The file's absolute path, or the server address without options.
    QString Describe() const;
    bool IsServer() const;
    QSqlDatabase Connection() const;
    // Empty while the SQLite file (and its -wal) are still those opened; otherwise the message
    // why nothing more may be written (the file was replaced or deleted, or its -wal deleted).
    // Every transaction and write statement of the store checks this before writing.
    QString FileProblem() const;

    // The message for a database (file or server) that belongs to another program.
    static QString ForeignDatabaseMessage(const QString& where);
    static bool IsForeignDatabaseMessage(const QString& error);

private:
    QString OpenFile(const QString& path);
    QString OpenServer(const ServerAddress& server);
    QString Fail(const QString& error);

    QString m_connectionName;
    QString m_path;
};

}  // namespace kelvora::store
