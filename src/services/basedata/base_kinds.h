#pragma once
// The five kinds of base data (teachers, subjects, venues, grades, classes) and the texts each
// kind's dialogs, messages and spreadsheets use.
//
// A record is the kind's values as text, in the order of the list's columns after "序号", which
// is also the order of the exchange sheet's columns:
//   teacher  TeacherXM, TeacherBZ
//   subject  SubjectMC, priority text ("最高级", "较高级", "普通级")
//   venue    CDMC, CDBS (decimal text), CDGLY
//   grade    GradeMC, GradeBZ
//   class    ClassMC, grade name (GradeMC), ClassBZR

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvora::basedata {

enum class BaseKind { Teacher, Subject, Venue, Grade, Class };
inline constexpr BaseKind kAllKinds[] = {BaseKind::Teacher, BaseKind::Subject, BaseKind::Venue,
                                         BaseKind::Grade, BaseKind::Class};

using Record = QStringList;

struct KindTexts {
    QString noun;            // "教师"
    QString listCaption;     // "教师设置"
    QStringList columns;     // list columns after "序号" (= sheet headers)
    int image = 0;           // item image of the shared image list
    QString addCaption;      // "增加教师"
    QString editCaption;     // "编辑教师"
    QString importCaption;   // "导入教师"
    QString emptyName;       // required-name warning
    QString duplicateName;   // duplicate-name warning
    QString deleteQuestion;  // "一定要删除该教师吗？"
    QString inUse;           // "该教师正在使用，不能删除！"
    QString noRecords;       // "对不起，教师记录数为0，不能导入！"
    QString importDone;      // "导入教师完毕！"
    QString exportName;      // default file name and sheet name, "导出教师"
    QList<double> widths;    // export column widths
    QString exportDone;      // "导出教师完毕！"
};

const KindTexts& TextsOf(BaseKind kind);

// Priority texts of subjects, by level 1..3.
QString LevelText(int level);
// Level 1..3 of a priority text; 0 for anything else.
int LevelOfText(const QString& text);
QStringList LevelTexts();

inline const QString kNoSelection = QStringLiteral("请选择一条记录后再进行此操作！");
inline const QString kClassGradeRequired = QStringLiteral("'所属年级'不能为空，请重新选择！");
// Import validation messages (listed in "错误记录").
inline const QString kBadLevel = QStringLiteral("优先级别应为最高级、较高级或普通级");
// The longest name of a teacher, subject, venue, grade or class: it is shown in cells and
// titles and becomes a file name when timetables are exported one per file.
inline constexpr int kMaxNameLength = 50;
// Empty when `name` (trimmed, not empty) may name a teacher, subject, venue, grade or class;
// otherwise why not: longer than kMaxNameLength, or holding a control character (a tab or line
// break pasted from a sheet, an escape sequence that would act on a terminal).
QString NameProblem(const QString& name);
inline const QString kBadCapacity = QStringLiteral("最多容纳班数应为大于0的整数");
inline const QString kNoGrade = QStringLiteral("所属年级不能为空");
inline const QString kUnknownGrade = QStringLiteral("所属年级不存在");

}  // namespace kelvora::basedata
