#include "store/lessons_digest.h"

#include "store/lessons_save.h"
#include "store/sql.h"
#include "store/working_set_store.h"

namespace kelvora::store {

std::optional<QByteArray> StoredLessonsDigest(const QSqlDatabase& db, int kbid, QString* error) {
    const std::optional<std::vector<StoredLesson>> rows = ReadStoredLessons(db, kbid, error);
    if (!rows) return std::nullopt;
    return LessonsDigest(*rows);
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
    std::optional<std::vector<StoredLesson>> stored = ReadStoredLessons(db, ws.kbid, &error);
    if (!stored) return {Status::Failed, error, {}};
    if (LessonsDigest(*stored) != loaded) return {Status::ChangedSinceLoad, {}, {}};
    // The rows read for the comparison are what the save changes: no second read.
    if (QString err = WriteLessonChanges(db, ws, *stored); !err.isEmpty()) return {Status::Failed, err, {}};
    const QByteArray saved = LessonsDigest(*stored);
    if (QString err = tx.Commit(); !err.isEmpty()) return {Status::Failed, err, {}};
    return {Status::Saved, {}, saved};
}

}  // namespace kelvora::store
