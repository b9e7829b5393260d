#include "store/retry.h"

#include <QAtomicInt>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>

#include "store/sql.h"

namespace kelvora::store {
namespace {

using namespace Qt::StringLiterals;

QAtomicInt g_reconnects;

// Runs the session settings a fresh server connection needs (as Database::Open does).
QString PrepareSession(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(u"SET client_encoding TO 'UTF8'"_s)) return q.lastError().text();
    if (!q.exec(u"SET client_min_messages TO warning"_s)) return q.lastError().text();
    return {};
}

}  // namespace

bool ConnectionAlive(const QSqlDatabase& db) {
    QSqlQuery probe(db);
    return probe.exec(u"SELECT 1"_s);
}

FailureKind Classify(const QSqlError& error) {
    if (!error.isValid()) return FailureKind::None;
    const QString code = error.nativeErrorCode();
    if (code == "40P01"_L1 || code == "40001"_L1) return FailureKind::Conflict;
    // Class 08: connection exceptions; 57P01-57P03: the server shut down or ended the session.
    if (code.startsWith("08"_L1) || code == "57P01"_L1 || code == "57P02"_L1 || code == "57P03"_L1)
        return FailureKind::ConnectionLost;
    if (error.type() == QSqlError::ConnectionError) return FailureKind::ConnectionLost;
    // libpq reports a broken socket without a SQLSTATE.
    const QString text = error.text();
    static const QLatin1StringView kLost[] = {
        "server closed the connection"_L1,  "no connection to the server"_L1,
        "connection to server was lost"_L1, "could not receive data from server"_L1,
        "could not send data to server"_L1, "terminating connection"_L1};
    if (code.isEmpty())
        for (QLatin1StringView s : kLost)
            if (text.contains(s, Qt::CaseInsensitive)) return FailureKind::ConnectionLost;
    return FailureKind::Other;
}

QString ServerAwayMessage(const QString& reason) {
    return u"与数据库服务器的连接已断开，多次重新连接都没有成功。未完成的修改没有写入（已保存的不受影响）。"
           u"请检查网络和服务器后再试。\n\n%1"_s.arg(reason);
}

QString Reconnect(const QSqlDatabase& connection) {
    QSqlDatabase db = connection;  // shares the driver: every holder of the connection sees it reopened
    QString reason;
    for (double pause : kReconnectPauses) {
        QThread::msleep(static_cast<unsigned long>(pause * 1000));
        db.close();
        if (db.open()) {
            if (reason = PrepareSession(db); reason.isEmpty()) {
                g_reconnects.fetchAndAddRelaxed(1);
                return {};
            }
        } else {
            reason = db.lastError().text().trimmed();
        }
    }
    return ServerAwayMessage(reason);
}

int ReconnectCount() { return g_reconnects.loadRelaxed(); }

QString RunTransaction(const QSqlDatabase& db, const std::function<QString()>& body) {
    const bool server = DialectOf(db) == Dialect::PostgreSQL;
    bool reconnected = false;
    QString err;
    for (int attempt = 1;; ++attempt) {
        bool commitSent = false;
        ResetLastFailure();
        {
            Transaction tx(db);
            if (!tx.Started()) {
                err = tx.Error();
            } else if (err = body(); err.isEmpty()) {
                commitSent = true;
                err = tx.Commit();
            }
        }
        if (err.isEmpty() || !server) return err;
        FailureKind kind = Classify(LastFailure());
        // A statement on an ended session does not always say so: a probe tells (the
        // transaction is over, so the probe runs on its own).
        if (kind == FailureKind::Other && !ConnectionAlive(db)) kind = FailureKind::ConnectionLost;
        switch (kind) {
            case FailureKind::Conflict:
                if (attempt >= kConflictAttempts) return err;
                // Random pauses, so that the clients that collided do not collide again.
                QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(10, 30) *
                                                           (1 << std::min(attempt, 5))));
                continue;
            case FailureKind::ConnectionLost: {
                const QString away = Reconnect(db);
                if (!away.isEmpty()) return away;
                // A commit that was sent may have been stored: rerunning could store it twice.
                if (commitSent)
                    return u"提交修改时与数据库服务器的连接中断，无法确定修改是否已保存："
                           u"连接已恢复，请重新打开课表核对后再试。"_s;
                if (reconnected) return err;
                reconnected = true;
                continue;
            }
            default:
                return err;
        }
    }
}

}  // namespace kelvora::store
