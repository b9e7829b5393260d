#pragma once
// A fresh database for one test: a temporary SQLite file, or, when the run asks for the server
// (KELVORA_TEST_DB=postgresql), a schema of its own on the server database KELVORA_TEST_PG names,
// dropped afterwards. ./test.sh starts that private server; without it a server run fails loudly.

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include "store/database.h"
#include "store/schema.h"
#include "store/sql.h"

namespace kelvora::testing {

using namespace Qt::StringLiterals;

class TestDatabase {
public:
    // True in the server run of the tests.
    static bool OnServer() { return qEnvironmentVariable("KELVORA_TEST_DB") == "postgresql"_L1; }

    enum class Kind { OfThisRun, File };

    // `name` is the file name in the temporary folder (one test may use several databases).
    // Kind::File gives a file even in the server run (to move data between the two kinds).
    explicit TestDatabase(const QString& name = u"CourseTable.db"_s, Kind kind = Kind::OfThisRun) {
        if (!OnServer() || kind == Kind::File) {
            m_address = m_dir.filePath(name);
            if (!m_dir.isValid()) m_error = u"no temporary folder"_s;
            return;
        }
        const QString server = qEnvironmentVariable("KELVORA_TEST_PG");
        if (server.isEmpty()) {
            m_error = u"KELVORA_TEST_PG is not set: run the server tests through ./test.sh"_s;
            return;
        }
        static QAtomicInt counter;
        m_schema = u"t%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
        m_server = server;
        m_error = Admin(u"CREATE SCHEMA "_s + m_schema);
        m_address = server + (server.contains(u'?') ? u"&"_s : u"?"_s) + u"options=-csearch_path%3D"_s + m_schema;
    }
    ~TestDatabase() {
        if (!m_schema.isEmpty()) Admin(u"DROP SCHEMA "_s + m_schema + u" CASCADE"_s);
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // What Database::Open and kelvora-cli --db take.
    QString Address() const { return m_address; }
    // Empty when the database is ready for use.
    QString Error() const { return m_error; }
    QString Folder() const { return m_dir.path(); }

private:
    // Runs one statement on the server outside the test's schema.
    QString Admin(const QString& sql) const {
        QString err;
        const auto address = store::ServerAddress::Parse(m_server, &err);
        if (!address) return err.isEmpty() ? u"KELVORA_TEST_PG is not a server address"_s : err;
        const QString name = u"admin-"_s + m_schema;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            db.setHostName(address->host);
            if (address->port) db.setPort(address->port);
            db.setDatabaseName(address->database);
            db.setUserName(address->user);
            if (!db.open()) {
                err = u"cannot reach the test server "_s + address->Display() + u": "_s + db.lastError().text();
            } else {
                QSqlQuery q(db);
                q.exec(u"SET client_min_messages TO warning"_s);
                if (!q.exec(sql)) err = q.lastError().text();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return err;
    }

    QTemporaryDir m_dir;
    QString m_address;
    QString m_server;
    QString m_schema;
    QString m_error;
};

// Every row of every table in key order, one "table|field|field..." text per row; the same text on
// either dialect for the same rows.
inline QStringList DumpAllRows(const QSqlDatabase& db) {
    QStringList out;
    for (const QString& table : store::TableNames()) {
        const QStringList fields = store::FieldNames(table);
        QSqlQuery q(db);
        if (!q.exec(u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(fields.join(u", "_s), table, fields.first()))) {
            out << table + u"|error: "_s + q.lastError().text();
            continue;
        }
        while (q.next()) {
            QStringList row{table};
            for (int i = 0; i < fields.size(); ++i) row << q.value(i).toString();
            out << row.join(u'|');
        }
    }
    return out;
}

}  // namespace kelvora::testing
