#include "services/plan/plan_texts.h"

namespace kelvora::plan {
using namespace Qt::StringLiterals;

QStringList PlanLevelTexts() { return {u"最高级"_s, u"较高级"_s, u"普通级"_s}; }
QStringList ValidityTexts() { return {u"每周有效"_s, u"单周有效"_s, u"双周有效"_s}; }
QString PlanLevelText(int level) { return PlanLevelTexts().value(level - 1); }
QString ValidityText(int validity) { return ValidityTexts().value(validity); }

QStringList PlanSheetHeaders() {
    return {u"年级名称"_s,   u"班级名称"_s,   u"课程名称"_s,   u"教师姓名"_s, u"课程级别"_s,
            u"早自习课时"_s, u"上下午课时"_s, u"晚自习课时"_s, u"有效时段"_s, u"同步课程"_s};
}

}  // namespace kelvora::plan
