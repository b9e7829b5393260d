/*
 * Builds each kind's texts once and hands them out by kind; it also maps subject priority levels
 * to and from their texts, and checks names. All five text sets are function-local statics in
 * TextsOf, so the first call of TextsOf builds every one of them. Each set comes from Make, which
 * derives nearly every caption and message from the kind's noun or name label.
 */
#include "services/basedata/base_kinds.h"

#include <algorithm>

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

// Every text except the duplicate-name warning is derived from `noun` or `nameLabel`. For example,
// the noun "教师" gives listCaption "教师设置" and inUse "该教师正在使用，不能删除！".
KindTexts Make(const QString& noun, const QString& nameLabel, const QStringList& columns, int image,
               const QString& duplicateName, const QList<double>& widths) {
    KindTexts t;
    t.noun = noun;
    t.listCaption = noun + u"设置"_s;
    t.columns = columns;
    t.image = image;
    t.addCaption = u"增加"_s + noun;
    t.editCaption = u"编辑"_s + noun;
    t.importCaption = u"导入"_s + noun;
    t.emptyName = u"'%1'不能为空，请重新输入！"_s.arg(nameLabel);
    t.duplicateName = duplicateName;
    t.deleteQuestion = u"一定要删除该%1吗？"_s.arg(noun);
    t.inUse = u"该%1正在使用，不能删除！"_s.arg(noun);
    t.noRecords = u"对不起，%1记录数为0，不能导入！"_s.arg(noun);
    t.importDone = u"导入%1完毕！"_s.arg(noun);
    t.exportName = u"导出"_s + noun;
    t.widths = widths;
    t.exportDone = u"导出%1完毕！"_s.arg(noun);
    return t;
}

}  // namespace

const KindTexts& TextsOf(BaseKind kind) {
    static const KindTexts kTeacher = Make(u"教师"_s, u"教师姓名"_s, {u"教师姓名"_s, u"备注"_s}, 5,
                                           u"'教师姓名'已经存在，如同名，请加以区分！"_s, {8.38, 17});
    static const KindTexts kSubject = Make(u"课程"_s, u"课程名称"_s, {u"课程名称"_s, u"优先级别"_s}, 9,
                                           u"'课程名称'已经存在，请重新输入！"_s, {8.38, 8.38});
    static const KindTexts kVenue =
        Make(u"场地"_s, u"场地名称"_s, {u"场地名称"_s, u"最多容纳班数"_s, u"管理员"_s}, 11,
             u"'场地名称'已经存在，请重新输入！"_s, {8.38, 13, 8.38});
    static const KindTexts kGrade = Make(u"年级"_s, u"年级名称"_s, {u"年级名称"_s, u"备注"_s}, 7,
                                         u"'年级名称'已经存在，请重新输入！"_s, {8.38, 17});
    static const KindTexts kClass =
        Make(u"班级"_s, u"班级名称"_s, {u"班级名称"_s, u"所属年级"_s, u"班主任"_s}, 8,
             u"'班级名称'已经存在，请重新输入！"_s, {8.38, 8.38, 8.38});
    // Class breaks out of the switch to the return below it, so any value not listed also gets the
    // class texts.
    switch (kind) {
        case BaseKind::Teacher:
            return kTeacher;
        case BaseKind::Subject:
            return kSubject;
        case BaseKind::Venue:
            return kVenue;
        case BaseKind::Grade:
            return kGrade;
        case BaseKind::Class:
            break;
    }
    return kClass;
}

QStringList LevelTexts() { return {u"最高级"_s, u"较高级"_s, u"普通级"_s}; }

QString LevelText(int level) {
    const QStringList texts = LevelTexts();
    // Level 2 gives the second text; 0, negative numbers and anything above 3 give an empty
    // string.
    return level >= 1 && level <= texts.size() ? texts[level - 1] : QString();
}

// indexOf gives -1 for text that is not in the list, so adding 1 yields 0. The match is exact: the
// text is neither trimmed nor case-folded here.
int LevelOfText(const QString& text) { return static_cast<int>(LevelTexts().indexOf(text)) + 1; }

QString NameProblem(const QString& name) {
    // C0 controls below 0x20, plus DEL and the C1 range 0x7F–0x9F.
    auto control = [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0); };
    QString shown;
    // The quoted excerpt is the first 12 characters with controls turned into spaces, so the
    // message itself never carries a tab or line break.
    for (const QChar c : name.left(12)) shown += control(c) ? u' ' : c;
    // Length is checked first, so a name that is too long and also holds a control character is
    // reported only as too long. size() counts UTF-16 units: a 60-unit name gives the excerpt, 60
    // and 50.
    if (name.size() > kMaxNameLength)
        return u"名称“%1…”太长（%2个字），最多%3个字"_s.arg(shown).arg(name.size()).arg(kMaxNameLength);
    if (std::any_of(name.begin(), name.end(), control))
        return u"名称“%1”中有制表符、换行等控制字符，请删去"_s.arg(shown.trimmed());
    return {};
}

}  // namespace kelvora::basedata
