#pragma once
// Timetable projects in the database: create, rename, copy (save under another name) and delete.
//
// The dialogs and kelvora-cli call these functions; they do the database work and return the
// outcome. A refused input comes back as the exact message the dialog shows; a database failure
// as a message that says what failed, with the database's own text.
//
// Project names are trimmed and unique among all projects, compared ignoring the case of Latin
// letters. OpenFlag: at most one project carries 1; a created project, and a copy made for the
// dialogs, becomes the open one.
//
// Copy and delete each run in one transaction: when anything fails half-way, the database is left
// exactly as it was.

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include "engine/model/working_set.h"

namespace kelvora::projects {

// Messages of the project dialogs.
inline constexpr char16_t kNameExistsMessage[] = u"该课表名称已经存在，请重新输入！";
inline constexpr char16_t kNameEmptyMessage[] = u"课表名称不能为空，请重新输入！";
inline constexpr char16_t kSaveAsEmptyMessage[] = u"另存课表名称不能为空，请重新输入！";
inline constexpr char16_t kSaveAsSameMessage[] = u"另存课表名称和原课表名称相同，请重新输入！";
inline constexpr char16_t kDeleteQuestion[] = u"一定要删除当前课表吗？";
// The longest project name the dialogs take (it becomes a window title and file names).
inline constexpr int kProjectNameMaxLength = 60;

// Outcome of a project operation: the project concerned (the new one for create and copy, the
// one to open next for delete, 0 when none is left), or the message to show.
struct ProjectOutcome {
    int kbid = 0;
    QString error;  // empty on success
    bool Ok() const { return error.isEmpty(); }
};

// "2024-2025学年度第一学期课程表": the name the new-project dialog proposes.
QString GeneratedProjectName(int firstYear, int secondYear, const QString& term);

// Checks of the dialogs, in their order; each returns the message, or an empty string when the
// name may be used. `name` is trimmed first.
QString CheckNewName(const QSqlDatabase& db, const QString& name);
// The project `kbid` itself does not count, so a change of letter case only is accepted.
QString CheckRename(const QSqlDatabase& db, int kbid, const QString& name);
// `sourceName` is the name of the project being copied.
QString CheckSaveAsName(const QSqlDatabase& db, const QString& sourceName, const QString& name);

// A new empty project with the default format (early 1, morning 4, afternoon 4, evening 2, no
// weekend, 66 x 30 cells), marked open. Refuses an empty or existing name.
ProjectOutcome CreateProject(const QSqlDatabase& db, const QString& name);

// Stores the trimmed name. Refuses an empty name or one used by another project.
QString RenameProject(const QSqlDatabase& db, int kbid, const QString& name);

// Progress of a copy: called with the work done so far and the total, both in steps.
using CopyProgress = std::function<void(int done, int total)>;

struct CopyOptions {
    bool markOpen = true;  // the copy becomes the open project (the dialogs); the CLI keeps the old one
    CopyProgress progress;
};

// Deep copy of project `sourceKbid` as stored in the database under `newName`: every
// per-project table, rows in key order (so the copy's row numbers equal the source's), every
// reference re-pointed to the copy's own rows (a reference to nothing stays 0), the plan's
// executed and manual counts included so that they agree with the copied lessons. Refuses an
// empty name and one that exists (the source's own name included, in any letter case).
ProjectOutcome CopyProject(const QSqlDatabase& db, int sourceKbid, const QString& newName,
                           const CopyOptions& options = {});

// Deletes project `kbid` with all its rows. The outcome's kbid is the project to open next: the
// next one in KBID order, or the one before when `kbid` was the last; 0 when none is left. When
// the deleted project was the open one, that project is marked open.
ProjectOutcome DeleteProject(const QSqlDatabase& db, int kbid);

// Saves the lessons and plan counters of `ws` (the open project, whose stored timetable someone
// else changed since it was loaded) into a new project `newName`: a copy of the stored project
// that becomes the open one. Refused, leaving nothing behind, when the stored base data, plan or
// format no longer match `ws` row by row (the lessons would name other things).
ProjectOutcome SaveLessonsAsNewProject(const QSqlDatabase& db, const WorkingSet& ws, const QString& newName);

// Number of steps CopyProject reports for `sourceKbid` (the progress bar's maximum).
int CopySteps(const QSqlDatabase& db, int sourceKbid);

}  // namespace kelvora::projects
