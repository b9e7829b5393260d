#include "store/lessons_digest.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

#include "store/retry.h"
#include "store/sql.h"
#include "store/working_set_store.h"

namespace kelvora::store {

std::optional<QByteArray> StoredLessonsDigest(const QSqlDatabase& db, int kbid, QString* error) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString failure =
        Exec(q,
             u"SELECT GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, LTJS, ZXKS "
             "FROM ClassKB WHERE KBID = ? ORDER BY ClassKBID"_s,
             {kbid});
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (failure.isEmpty()) {
        while (q.next()) {
            QByteArray row;
            for (int i = 0; i < 11; ++i) row += q.value(i).toByteArray() + '|';
            hash.addData(row + '\n');
        }
        if (q.lastError().isValid()) failure = q.lastError().text();
    }
    if (error) *error = failure;
    if (!failure.isEmpty()) return std::nullopt;
    return hash.result();
}

CheckedSave SaveWorkingSetIfUnchanged(const QSqlDatabase& db, const WorkingSet& ws,
                                      const QByteArray& loaded) {
    using Status = CheckedSave::Status;
    if (!ws.IsOpen()) return {Status::Saved, {}, loaded};
    // A deadlock or a dropped server connection reruns the whole comparison and write.
    CheckedSave out;
    const QString err = RunTransaction(db, [&]() -> QString {
        out = {};
        // Nobody else may save the project between the comparison and the commit.
        if (QString e = LockProject(db, ws.kbid); !e.isEmpty()) return e;
        QString error;
        const std::optional<QByteArray> stored = StoredLessonsDigest(db, ws.kbid, &error);
        if (!stored) return error;
        if (*stored != loaded) {
            out.status = Status::ChangedSinceLoad;
            return u"changed since load"_s;  // rolls back; not a database failure, never rerun
        }
        if (QString e = WriteWorkingSet(db, ws); !e.isEmpty()) return e;
        const std::optional<QByteArray> saved = StoredLessonsDigest(db, ws.kbid, &error);
        if (!saved) return error;
        out.digest = *saved;
        return {};
    });
    if (out.status == Status::ChangedSinceLoad) return {Status::ChangedSinceLoad, {}, {}};
    if (!err.isEmpty()) return {Status::Failed, err, {}};
    return {Status::Saved, {}, out.digest};
}

}  // namespace kelvora::store
