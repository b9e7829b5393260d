#pragma once
// Texts of the teaching plan: the coded fields' list texts and the messages of the plan editors
// and of the plan sheet import.

#include <QString>
#include <QStringList>

#include "engine/edits/plan_rows.h"

namespace kelvora::plan {

// SubjectJB 1..3 of a plan row.
QStringList PlanLevelTexts();  // "最高级", "较高级", "普通级"
// YXSD 0..2.
QStringList ValidityTexts();  // "每周有效", "单周有效", "双周有效"
// Text of a code, empty for a code outside the list.
QString PlanLevelText(int level);
QString ValidityText(int validity);

inline const QString kNoClass = QStringLiteral("'班级名称'不能为空，请重新选择！");
inline const QString kNoSubject = QStringLiteral("'课程名称'不能为空，请重新选择！");
inline const QString kNoLevel = QStringLiteral("'课程级别'不能为空，请重新选择！");
inline const QString kNoLessons = QStringLiteral("'早自习课时'、'上下午课时'、'晚自习课时'不能都为0，请重新输入！");
inline const QString kSameAsSync = QStringLiteral("'课程名称'与'同步课程'不能相同，请重新选择！");
inline const QString kTeachesAlready = QStringLiteral("已经任教此课程，请重新选择！");  // after 'name'
inline const QString kTeachingExists = QStringLiteral("任教此课程已经存在，请重新选择！");  // after 'name'
inline const QString kClassHasSubject = QStringLiteral("班级已经存在此课程，请重新选择！");
inline const QString kSelectRow = QStringLiteral("请选择一条记录后再进行此操作！");
inline const QString kDeleteQuestion = QStringLiteral("一定要删除该教学计划吗？");

// Placed lessons of an edited row.
// The question before an edit touches `hand` hand-placed lessons (Yes keeps, No takes out).
QString HandLessonsQuestion(int hand);
// What became of the touched lessons, e.g. "已排的5节课中，4节按修改后的计划保留，1节被删除。".
QString LessonsOutcomeText(const PlanEditOutcome& outcome);
// The question before an import, when the plan has `hand` hand-placed lessons.
QString ImportHandLessonsQuestion(int hand);

// Import.
inline const QString kImportCaption = QStringLiteral("导入教学计划");
inline const QString kNoPlanRecords = QStringLiteral("对不起，教学计划记录数为0，不能导入！");
inline const QString kImportDone = QStringLiteral("导入教学计划完毕！");
inline const QString kRowNoGrade = QStringLiteral("年级名称不能为空");
inline const QString kRowNoClass = QStringLiteral("班级名称不能为空");
inline const QString kRowClassInOtherGrade = QStringLiteral("班级名称已经在其它年级中使用");
inline const QString kRowNoSubject = QStringLiteral("课程名称不能为空");
inline const QString kRowBadLevel = QStringLiteral("课程级别应为最高级、较高级或普通级");
inline const QString kRowBadEarly = QStringLiteral("早自习课时应为大于或等于0的整数");
inline const QString kRowBadMain = QStringLiteral("上下午课时应为大于或等于0的整数");
inline const QString kRowBadEvening = QStringLiteral("晚自习课时应为大于或等于0的整数");
inline const QString kRowBadValidity = QStringLiteral("有效时段应为每周有效、单周有效或双周有效");
inline const QString kRowSameAsSync = QStringLiteral("课程名称与同步课程不能相同");

// Export.
inline const QString kExportName = QStringLiteral("导出教学计划");
inline const QString kExportDone = QStringLiteral("导出教学计划完毕！");
// The ten columns of the plan sheet, as the export writes them into row 1.
QStringList PlanSheetHeaders();

}  // namespace kelvora::plan
