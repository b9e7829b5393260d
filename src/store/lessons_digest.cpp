#include "store/lessons_digest.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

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
    Transaction tx(db);
    if (!tx.Started()) return {Status::Failed, tx.Error(), {}};
    // Nobody else may save the project between the comparison and the commit.
    if (QString err = LockProject(db, ws.kbid); !err.isEmpty()) return {Status::Failed, err, {}};
    QString error;
    const std::optional<QByteArray> stored = StoredLessonsDigest(db, ws.kbid, &error);
    if (!stored) return {Status::Failed, error, {}};
    if (*stored != loaded) return {Status::ChangedSinceLoad, {}, {}};
    if (QString err = WriteWorkingSet(db, ws); !err.isEmpty()) return {Status::Failed, err, {}};
    const std::optional<QByteArray> saved = StoredLessonsDigest(db, ws.kbid, &error);
    if (!saved) return {Status::Failed, error, {}};
    if (QString err = tx.Commit(); !err.isEmpty()) return {Status::Failed, err, {}};
    return {Status::Saved, {}, *saved};
}

}  // namespace kelvora::store
