#pragma once
// The audit's own reading of a project: the stored rows copied into an audit::Snapshot with SQL of
// its own, so that a fault of the WorkingSet loader cannot hide a broken timetable from the audit.
// Reads only; the project is not marked open.

#include <QSqlDatabase>
#include <QString>

#include "engine/audit/audit_input.h"

namespace kelvora::store {

// Fills `out` with project `kbid`'s rows (ids are database keys) and the six settings stored in
// SYSPKSet (0 where a row is missing). Returns the error text, empty on success.
QString LoadAuditSnapshot(const QSqlDatabase& db, int kbid, audit::Snapshot& out);

}  // namespace kelvora::store
