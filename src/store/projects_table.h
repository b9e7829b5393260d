#pragma once
// KBSet: the list of timetable projects.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "engine/model/working_set.h"

namespace kelvora::store {

struct ProjectInfo {
    int kbid = 0;
    QString name;
    ProjectFormat format;
    bool openFlag = false;  // the project the session's account has open (see account_state.h)
};

// A failed read is not "no rows": each lookup sets `*error` (when given) to the database's error
// text, or clears it on success, and callers that act on "none" must check it.

// Every project in KBID order.
QList<ProjectInfo> ListProjects(const QSqlDatabase& db, QString* error = nullptr);
std::optional<ProjectInfo> FindProject(const QSqlDatabase& db, int kbid, QString* error = nullptr);
// Project by name, ignoring the case of Latin letters; the name is trimmed first.
std::optional<ProjectInfo> FindProjectByName(const QSqlDatabase& db, const QString& name,
                                             QString* error = nullptr);
// The project to open at sign-in: the one the signed-in account (kelvora-cli: the command line's
// own record) last opened, else the row with KBSet.OpenFlag 1 (a database from before the
// per-account record), else the smallest KBID; 0 when there is no project.
std::optional<int> ProjectToOpen(const QSqlDatabase& db, QString* error = nullptr);
// Records `kbid` as the project the session's account has open. On a server only that account's
// ZHState row is written (never another project's row); in a file KBSet.OpenFlag is kept too.
QString MarkProjectOpen(const QSqlDatabase& db, int kbid);

}  // namespace kelvora::store
