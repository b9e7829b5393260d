#pragma once
// The six display switches: the two docked panels and the four names a timetable cell shows.
// Their state is the check mark of their menu items (TMainForm::Display()); the stored copy is the
// SYSPKSet row of each switch, which is read and written only when it exists.

#include <QSqlDatabase>
#include <QString>

namespace kelvora::app {

struct DisplayOptions {
    bool showTeacherPanel = true;  // "显示教师课表"  STeacherKBItem
    bool showManualPanel = true;   // "显示手动排课"  ManualPKItem
    bool showClassName = false;    // "显示班级名称"  SClassItem
    bool showSubjectName = true;   // "显示课程名称"  SSubjectItem
    bool showTeacherName = false;  // "显示教师姓名"  STeacherItem
    bool showVenueName = false;    // "显示场地名称"  SCDItem

    bool operator==(const DisplayOptions&) const = default;
};

// Replaces each switch whose SYSPKSet row exists (SETVALUE 1 = on); missing rows leave it as it was.
void ReadDisplayOptions(const QSqlDatabase& db, DisplayOptions& options);
// Stores one switch by its SETNAME (e.g. store::kShowClassName) when its row exists; a missing row
// is left missing. Returns the error text, empty on success or when the row is missing.
QString StoreDisplaySwitch(const QSqlDatabase& db, const QString& setName, bool on);

}  // namespace kelvora::app
