#pragma once
// Loading the open project into the WorkingSet and saving its placed lessons back.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "engine/model/working_set.h"

namespace kelvora::store {

// Restriction kinds stored in KBSX.SXLX.
inline constexpr char16_t kTeacherRestriction[] = u"教师受限";
inline constexpr char16_t kSubjectRestriction[] = u"课程受限";
inline constexpr char16_t kClassRestriction[] = u"班级受限";
inline constexpr char16_t kVenueRestriction[] = u"场地受限";

// Number of times LoadWorkingSet calls its progress callback for a project.
inline constexpr int kLoadSteps = 19;

// Fills `ws` with project `kbid` (base data, plan, restrictions inside the format, rules and the
// placed lessons inside the format) and marks the project open (OpenFlag 1 on it, 0 elsewhere).
// `kbid` 0 or a missing project leaves `ws` cleared. Returns the error text, empty on success;
// on error `ws` is cleared. With `lessonsDigest`, it receives the digest of the project's stored
// lessons as read for the grid (what StoredLessonsDigest gives, without reading them twice).
QString LoadWorkingSet(const QSqlDatabase& db, int kbid, WorkingSet& ws,
                       const std::function<void()>& progressStep = {}, QByteArray* lessonsDigest = nullptr);

// Writes the placed lessons (ClassKB rows of the project replaced by the cells' entries, in cell
// order) and the plan's executed and manual counts, in one transaction. On failure nothing changes
// and the error text is returned.
QString SaveWorkingSet(const QSqlDatabase& db, const WorkingSet& ws);
// The writes of SaveWorkingSet without the transaction (and its LockProject), for callers that
// run their own.
QString WriteWorkingSet(const QSqlDatabase& db, const WorkingSet& ws);

// Name of the thing with key `key` in the open project ("TeacherID", "SubjectID", "CDID",
// "GradeID", "ClassID"); empty when there is none.
QString NameOfKey(const QSqlDatabase& db, int kbid, const QString& keyName, int key);
// Key of the thing named `name` (trimmed, Latin case ignored) for "TeacherXM", "SubjectMC",
// "CDMC", "GradeMC", "ClassMC"; 0 when there is none.
int KeyOfName(const QSqlDatabase& db, int kbid, const QString& nameField, const QString& name);
// Row number in the WorkingSet for a key or name field (see WorkingSet::*RowOf*); 0 when absent.
int RowOfKey(const WorkingSet& ws, const QString& keyName, const QString& value);

}  // namespace kelvora::store
