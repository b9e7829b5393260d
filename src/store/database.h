#pragma once
// The database connection. One file (SQLite) holds every project, the accounts and the settings.

#include <QSqlDatabase>
#include <QString>

namespace kelvora::store {

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The file named by KELVORA_DB, or "CourseTable.db" in the current folder.
    static QString DefaultPath();

    // Opens the SQLite file at `path`; a missing file is created with the full schema and the
    // delivered rows. An existing schema is never altered. Returns the error text, empty on success.
    QString Open(const QString& path);
    void Close();
    bool IsOpen() const;
    QString Path() const { return m_path; }
    QSqlDatabase Connection() const;

private:
    QString m_connectionName;
    QString m_path;
};

}  // namespace kelvora::store
