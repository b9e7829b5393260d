#pragma once
// Saving placed lessons by difference. A full rewrite of a large school (delete every ClassKB row,
// insert them again, update every plan counter) cost most of a scheduling command; a save now reads
// the stored rows inside its transaction and writes only the rows that differ from the WorkingSet.
//
// On SQLite a class's stored rows are matched with the class's lessons in cell order by position:
// a pair that differs is updated in place (its key, and so its place in the key order the loader
// rebuilds cells from, stays), stored rows left over are deleted, lessons left over are inserted
// after every existing key. On a server a changed class's rows are deleted and inserted again.
// Either way the rows of one class follow the cell order of its lessons.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "engine/model/working_set.h"

namespace kelvora::store {

// The fields of a ClassKB row but its key, in the order the lessons digest reads them: GradeID,
// ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, LTJS, ZXKS.
using LessonFields = std::array<int, 11>;
inline constexpr std::size_t kLessonClassField = 1;

struct StoredLesson {
    int key = 0;  // ClassKBID; 0 for a row this process inserted and has not read back
    LessonFields fields{};
    bool operator==(const StoredLesson&) const = default;
};

// The ClassKB rows of project `kbid`, in key order. std::nullopt when they cannot be read (`error`
// says why). `expectedRows`, when known, is room made for them up front.
std::optional<std::vector<StoredLesson>> ReadStoredLessons(const QSqlDatabase& db, int kbid,
                                                           QString* error = nullptr,
                                                           std::size_t expectedRows = 0);

// SHA-1 of `rows` in their order (the key left out): equal to StoredLessonsDigest of a project
// whose ClassKB rows are these.
QByteArray LessonsDigest(std::span<const StoredLesson> rows);

// The ClassKB rows `ws` saves, class by class (index c - 1 for class row c), each class in cell
// order; empty for every class when the grid is null.
std::vector<std::vector<LessonFields>> LessonsOfWorkingSet(const WorkingSet& ws);

// What a save changes in ClassKB.
struct LessonChanges {
    std::vector<StoredLesson> updates;  // rows rewritten in place (new fields)
    std::vector<int> deletes;           // keys of rows that go
    std::vector<LessonFields> inserts;  // new rows, in insertion order
    bool deletesEveryRow = false;       // every stored row goes (no row is kept or updated)
    bool Empty() const { return updates.empty() && deletes.empty() && inserts.empty(); }
};

// How the rows of a class whose lessons changed are written: paired with the lessons by position
// and updated where they differ, or all deleted and inserted again.
enum class ChangedClasses { UpdatedInPlace, Rewritten };

// The changes that turn the stored rows `stored` (key order) into the rows of `ws`; `stored`
// becomes the rows stored after them, in key order (inserted rows last, with key 0). Classes whose
// rows equal their lessons are never written.
LessonChanges DiffLessons(const WorkingSet& ws, std::vector<StoredLesson>& stored, ChangedClasses mode);

// Makes the project's ClassKB rows and ClassPlan counters those of `ws`, writing only what
// differs. `stored` must be the project's rows read (ReadStoredLessons) in the caller's
// transaction, after LockProject; on success it holds the rows now stored, in key order. On
// failure the caller rolls back, and the error text is returned.
QString WriteLessonChanges(const QSqlDatabase& db, const WorkingSet& ws, std::vector<StoredLesson>& stored);

}  // namespace kelvora::store
