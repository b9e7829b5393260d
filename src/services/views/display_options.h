#pragma once
// The display switches: the two docked panels, the four names a timetable cell shows and the marks
// of the cells that cost timetable quality. Their state is the check mark of their menu items
// (TMainForm::Display()); the stored copy is the SYSPKSet row of each switch. The six older rows
// are read and written only when they exist; the cost marks' row is added by its first switch,
// since no database made before it has one.

#include <QSqlDatabase>
#include <QString>

namespace kelvora::app {

inline constexpr char16_t kMarkCostsSetting[] = u"显示质量扣分";

struct DisplayOptions {
    bool showTeacherPanel = true;  // "显示教师课表"  STeacherKBItem
    bool showManualPanel = true;   // "显示手动排课"  ManualPKItem
    bool showClassName = false;    // "显示班级名称"  SClassItem
    bool showSubjectName = true;   // "显示课程名称"  SSubjectItem
    bool showTeacherName = false;  // "显示教师姓名"  STeacherItem
    bool showVenueName = false;    // "显示场地名称"  SCDItem
    bool markCosts = false;        // "显示质量扣分"  SCostItem

    bool operator==(const DisplayOptions&) const = default;
};

// Replaces each switch whose SYSPKSet row exists (SETVALUE 1 = on); missing rows leave it as it was.
void ReadDisplayOptions(const QSqlDatabase& db, DisplayOptions& options);
// Stores one switch by its SETNAME (e.g. store::kShowClassName) when its row exists; a missing row
// is left missing. Returns the error text, empty on success or when the row is missing.
QString StoreDisplaySwitch(const QSqlDatabase& db, const QString& setName, bool on);
// Stores the cost marks' switch, adding its row when missing. Returns the error text.
QString StoreMarkCosts(const QSqlDatabase& db, bool on);

}  // namespace kelvora::app
