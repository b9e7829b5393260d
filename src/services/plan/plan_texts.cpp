/*
 * Holds the teaching plan's fixed Chinese texts: the lists that coded fields index into, the plan
 * sheet's ten headers, and the questions and outcome messages built with numbers from the plan
 * editors and the import.
 */
#include "services/plan/plan_texts.h"

namespace kelvora::plan {
using namespace Qt::StringLiterals;

QStringList PlanLevelTexts() { return {u"最高级"_s, u"较高级"_s, u"普通级"_s}; }
QStringList ValidityTexts() { return {u"每周有效"_s, u"单周有效"_s, u"双周有效"_s}; }
// Level codes start at 1, so level 1 reads index 0; QStringList::value gives an empty string for
// 0, 4 or any other code outside the three.
QString PlanLevelText(int level) { return PlanLevelTexts().value(level - 1); }
// Validity codes start at 0 and index the list directly.
QString ValidityText(int validity) { return ValidityTexts().value(validity); }

QStringList PlanSheetHeaders() {
    return {u"年级名称"_s,   u"班级名称"_s,   u"课程名称"_s,   u"教师姓名"_s, u"课程级别"_s,
            u"早自习课时"_s, u"上下午课时"_s, u"晚自习课时"_s, u"有效时段"_s, u"同步课程"_s};
}

QString HandLessonsQuestion(int hand) {
    return QStringLiteral(
               "此教学计划已有%1节手工安排的课。\n"
               "选“是”按修改后的计划保留它们（在原位置不符合排课规则的将被删除）；\n"
               "选“否”删除它们；\n"
               "选“取消”不修改。")
        .arg(hand);
}

QString ImportHandLessonsQuestion(int hand) {
    return u"课表中已有%1节手工安排的课。导入的记录修改已有教学计划时：\n"
           u"选“是”按修改后的计划保留这些课（在原位置不符合排课规则的将被删除）；\n"
           u"选“否”删除被修改的教学计划的手工安排的课；\n"
           u"选“取消”不导入。"_s
        .arg(hand);
}

QString LessonsOutcomeText(const PlanEditOutcome& outcome) {
    // The first number is every touched lesson: kept 4 and takenOut 1 give "已排的5节课中，4节…保留，1节被删除。".
    QString text = QStringLiteral("已排的%1节课中，%2节按修改后的计划保留，%3节被删除。")
                       .arg(outcome.kept + outcome.takenOut)
                       .arg(outcome.kept)
                       .arg(outcome.takenOut);
    // The hand-placed line is added only when some hand-placed lesson was kept or taken out.
    if (outcome.handKept + outcome.handTakenOut > 0)
        text += QStringLiteral("\n其中手工安排的课：%1节保留，%2节删除。").arg(outcome.handKept).arg(outcome.handTakenOut);
    return text;
}

}  // namespace kelvora::plan
