#include "store/lessons_digest.h"

#include "store/lessons_save.h"
#include "store/retry.h"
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
    // A deadlock or a dropped server connection reruns the whole comparison and write.
    CheckedSave out;
    const QString err = RunTransaction(db, [&]() -> QString {
        out = {};
        // Nobody else may save the project between the comparison and the commit.
        if (QString e = LockProject(db, ws.kbid); !e.isEmpty()) return e;
        QString error;
        std::optional<std::vector<StoredLesson>> stored = ReadStoredLessons(db, ws.kbid, &error);
        if (!stored) return error;
        if (LessonsDigest(*stored) != loaded) {
            out.status = Status::ChangedSinceLoad;
            return u"changed since load"_s;  // rolls back; not a database failure, never rerun
        }
        // The rows read for the comparison are what the save changes: no second read.
        if (QString e = WriteLessonChanges(db, ws, *stored); !e.isEmpty()) return e;
        out.digest = LessonsDigest(*stored);
        return {};
    });
    if (out.status == Status::ChangedSinceLoad) return {Status::ChangedSinceLoad, {}, {}};
    if (!err.isEmpty()) return {Status::Failed, err, {}};
    return {Status::Saved, {}, out.digest};
}

}  // namespace kelvora::store
