#pragma once
// KBSet: the list of timetable projects.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "engine/working_set.h"

namespace kelvora::store {

struct ProjectInfo {
    int kbid = 0;
    QString name;
    ProjectFormat format;
    bool openFlag = false;
};

// A failed read is not "no rows": each lookup sets `*error` (when given) to the database's error
// text, or clears it on success, and callers that act on "none" must check it.

// Every project in KBID order.
QList<ProjectInfo> ListProjects(const QSqlDatabase& db, QString* error = nullptr);
std::optional<ProjectInfo> FindProject(const QSqlDatabase& db, int kbid, QString* error = nullptr);
// Project by name, ignoring the case of Latin letters; the name is trimmed first.
std::optional<ProjectInfo> FindProjectByName(const QSqlDatabase& db, const QString& name,
                                             QString* error = nullptr);
// The project to open at sign-in: the row with OpenFlag 1, else the smallest KBID; none when empty.
std::optional<int> ProjectToOpen(const QSqlDatabase& db, QString* error = nullptr);
// Marks `kbid` as the open project and every other row as not open.
QString MarkProjectOpen(const QSqlDatabase& db, int kbid);

}  // namespace kelvora::store
