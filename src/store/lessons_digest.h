#pragma once
// Detecting that another program instance (or user) saved a project's timetable since it was
// loaded here: a digest of the project's stored lessons is taken before loading and compared
// inside the save's transaction.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "engine/model/working_set.h"

namespace kelvora::store {

// SHA-1 of the ClassKB rows of project `kbid` (every field but the row key, in key order), so that
// re-saving the same lessons gives the same digest. std::nullopt when the rows cannot be read
// (`error` says why).
std::optional<QByteArray> StoredLessonsDigest(const QSqlDatabase& db, int kbid, QString* error = nullptr);

struct CheckedSave {
    enum class Status { Saved, ChangedSinceLoad, Failed };
    Status status = Status::Failed;
    QString error;      // Failed: the database's message
    QByteArray digest;  // Saved: the digest of the lessons now stored (the next save compares it)
};

// SaveWorkingSet, refused (nothing written) when the stored lessons no longer have the digest
// `loaded` taken when the project was loaded.
CheckedSave SaveWorkingSetIfUnchanged(const QSqlDatabase& db, const WorkingSet& ws, const QByteArray& loaded);

}  // namespace kelvora::store
