#pragma once
// Global settings kept as SYSPKSet rows (SETNAME, SETVALUE).

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/model/schedule_settings.h"

namespace kelvora::store {

// SYSPKSet names of the six scheduling settings, in the order of ScheduleSettings::Values().
QStringList ScheduleSettingNames();
// SYSPKSet names of the six display switches.
inline constexpr char16_t kShowTeacherPanel[] = u"显示教师课表";
inline constexpr char16_t kShowManualPanel[] = u"显示手动排课";
inline constexpr char16_t kShowClassName[] = u"显示班级名称";
inline constexpr char16_t kShowSubjectName[] = u"显示课程名称";
inline constexpr char16_t kShowTeacherName[] = u"显示教师姓名";
inline constexpr char16_t kShowVenueName[] = u"显示场地名称";

std::optional<int> ReadSetting(const QSqlDatabase& db, const QString& name);
// Updates the row; when it is missing, appends it only if `appendWhenMissing`. Returns the error text.
QString WriteSetting(const QSqlDatabase& db, const QString& name, int value, bool appendWhenMissing);

// Replaces each value whose row exists; missing rows leave the value as it was.
void ReadScheduleSettings(const QSqlDatabase& db, ScheduleSettings& settings);
// Writes all six, appending missing rows. One transaction.
QString WriteScheduleSettings(const QSqlDatabase& db, ScheduleSettings settings);

}  // namespace kelvora::store
