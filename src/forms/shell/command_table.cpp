/*
 * Static command, menu, popup and toolbar tables for the main window. BuildCommands lists each
 * command once, with its caption, an optional twin for the right-click menus, a toolbar button
 * name, an image index, an enabling gate and a hint, and then sets three flags by name. Commands
 * and Menus build their tables on first use and hand out the same instance from then on. Menus and
 * the toolbar refer to commands by name, with "-" as the menu separator and "|" as the toolbar
 * separator. The right popup is derived from the 课表命令 menu, so the two stay in step.
 */
#include "forms/shell/command_table.h"

#include <QRegularExpression>

#include "store/sql.h"

namespace kelvora::app {

using Gate = CommandSpec::Gate;

// Turns a menu caption into plain hint text: it drops a bracketed accelerator, then any trailing
// dots, then any remaining ampersands, and trims the result. Example: 课表重命名(&R)... becomes 课表重命名,
// and 保存课表(&S) becomes 保存课表.
QString PlainCaption(const QString& caption) {
    // Static, so the pattern is compiled once. It matches an opening bracket, an ampersand, any
    // single character and a closing bracket.
    static const QRegularExpression accel(u"\\(&.\\)"_s);
    QString text = caption;
    text.remove(accel);
    while (text.endsWith(u'.')) text.chop(1);
    // This catches an inline accelerator that is not in brackets, so &File becomes File.
    text.remove(u'&');
    return text.trimmed();
}

namespace {

// Converts one row of literals into a CommandSpec. A null twin or button becomes an empty string,
// and a missing hint falls back to the plain caption, so every command ends up with a hint.
CommandSpec Cmd(const char16_t* name, const char16_t* caption, const char16_t* twin, const char16_t* button,
                int image, Gate gate, const char16_t* hint = nullptr) {
    CommandSpec c;
    c.name = QString::fromUtf16(name);
    c.caption = QString::fromUtf16(caption);
    c.twin = twin ? QString::fromUtf16(twin) : QString();
    c.button = button ? QString::fromUtf16(button) : QString();
    c.image = image;
    c.gate = gate;
    c.hint = hint ? QString::fromUtf16(hint) : PlainCaption(c.caption);
    return c;
}

std::vector<CommandSpec> BuildCommands() {
    // Menus, popups and the toolbar find commands by name, so the order here does not set their
    // layout. If two entries shared a name, the right popup would list both twins.
    std::vector<CommandSpec> c = {
        // 文件
        Cmd(u"NewKBItem", u"新建课表(&N)...", nullptr, u"NewKBButton", 1, Gate::Always),
        Cmd(u"NewSampleItem", u"新建示例学校(&E)...", nullptr, nullptr, -1, Gate::Always,
            u"建立一所填好数据、排好课表的示例学校，先看看本程序能做什么"),
        Cmd(u"OpenKBItem", u"打开课表(&O)...", nullptr, u"OpenKBButton", 2, Gate::Always),
        Cmd(u"SaveKBItem", u"保存课表(&S)", nullptr, u"SaveKBButton", 3, Gate::Save),
        Cmd(u"DelKBItem", u"删除课表(&D)", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"ReNameKBItem", u"课表重命名(&R)...", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"SaveAsItem", u"课表另存为(&A)...", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"PrintSetItem", u"打印设置(&I)...", nullptr, nullptr, -1, Gate::Always),
        Cmd(u"PasswordItem", u"密码修改(&P)...", nullptr, nullptr, -1, Gate::Always),
        Cmd(u"ExitItem", u"退出系统(&E)", nullptr, nullptr, -1, Gate::Always),
        // 基本设置
        Cmd(u"KBFormatItem", u"课表格式(&F)...", u"PKBFormatItem", nullptr, -1, Gate::Open),
        Cmd(u"TeacherSetItem", u"教师设置(&T)...", u"PTeacherSetItem", u"TeacherSetButton", 5, Gate::Open),
        Cmd(u"SubjectSetItem", u"课程设置(&S)...", u"PSubjectSetItem", u"SubjectSetButton", 9, Gate::Open),
        Cmd(u"CDSetItem", u"场地设置(&L)...", u"PCDSetItem", nullptr, 11, Gate::Open),
        Cmd(u"GradeSetItem", u"年级设置(&G)...", u"PGradeSetItem", u"GradeSetButton", 7, Gate::Open),
        Cmd(u"ClassSetItem", u"班级设置(&C)...", u"PClassSetItem", u"ClassSetButton", 8, Gate::Open),
        Cmd(u"ClassPlanItem", u"教学计划(&P)...", u"PClassPlanItem", u"ClassPlanButton", 12, Gate::Open),
        // 排课规则
        Cmd(u"SubjectSXItem", u"课程受限(&S)...", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"TeacherSXItem", u"教师受限(&T)...", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"ClassSXItem", u"班级受限(&C)...", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"CDSXItem", u"场地受限(&L)...", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"LTKeSetItem", u"连堂课设置(&N)...", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"CDKeSetItem", u"场地课设置(&D)...", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"HBKeSetItem", u"合班课设置(&H)...", nullptr, nullptr, -1, Gate::Open),
        Cmd(u"PKSetItem", u"自动排课设置(&I)...", nullptr, nullptr, -1, Gate::Always),
        // 课表命令
        Cmd(u"UndoPKItem", u"撤消排课(&U)", u"PUndoPKItem", u"UndoPKButton", 13, Gate::Undo),
        Cmd(u"RestorePKItem", u"恢复排课(&R)", u"PRestorePKItem", u"RestorePKButton", 14, Gate::Restore),
        Cmd(u"AutoPKItem", u"自动排课(&A)...", u"PAutoPKItem", u"AutoPKButton", 15, Gate::Open),
        Cmd(u"ClearPKItem", u"清除排课(&E)...", u"PClearPKItem", nullptr, -1, Gate::Open),
        Cmd(u"BatchPKItem", u"批量排课(&B)...", u"PBatchPKItem", nullptr, -1, Gate::Open),
        Cmd(u"ManualTKItem", u"手动调课(&J)", u"PManualTKItem", nullptr, -1, Gate::Open),
        Cmd(u"DeletePKItem", u"删除课程(&D)", u"PDeletePKItem", nullptr, -1, Gate::Open),
        Cmd(u"STeacherKBItem", u"显示教师课表(&H)", u"PSTeacherKBItem", nullptr, -1, Gate::Open,
            u"显示当前教师课表"),
        Cmd(u"ManualPKItem", u"显示手动排课(&M)", u"PManualPKItem", nullptr, -1, Gate::Open,
            u"显示手动排课窗口"),
        Cmd(u"SClassItem", u"显示班级名称(&C)", u"PSClassItem", nullptr, -1, Gate::Open),
        Cmd(u"SSubjectItem", u"显示课程名称(&S)", u"PSSubjectItem", nullptr, -1, Gate::Open),
        Cmd(u"STeacherItem", u"显示教师姓名(&T)", u"PSTeacherItem", nullptr, -1, Gate::Open),
        Cmd(u"SCDItem", u"显示场地名称(&L)", u"PSCDItem", nullptr, -1, Gate::Open),
        Cmd(u"SCostItem", u"标出质量扣分(&G)", u"PSCostItem", nullptr, -1, Gate::Open,
            u"在班级和教师课表中标出降低课表质量的位置，鼠标停在标记上可看原因"),
        Cmd(u"KBAttrItem", u"课表属性(&I)...", u"PKBAttrItem", nullptr, -1, Gate::Open),
        Cmd(u"KSCountItem", u"课时统计(&O)...", u"PKSCountItem", nullptr, -1, Gate::Open),
        Cmd(u"KBExportItem", u"课表导出(&X)...", u"PKBExportItem", nullptr, -1, Gate::Open,
            u"课表导出到Excel文件"),
        Cmd(u"KBIcsItem", u"导出日历(&K)...", u"PKBIcsItem", nullptr, -1, Gate::Open,
            u"课表导出为日历文件(.ics)，可导入手机和电脑的日历"),
        Cmd(u"KBHtmlItem", u"导出网页(&W)...", u"PKBHtmlItem", nullptr, -1, Gate::Open,
            u"课表导出为网页，可在手机和电脑的浏览器中查看"),
        Cmd(u"KBPrintItem", u"课表打印(&P)...", u"PKBPrintItem", u"PrintKBButton", 17, Gate::Open),
        // 帮助
        Cmd(u"HelpTopicItem", u"帮助主题(&T)", nullptr, u"HelpTopicButton", 19, Gate::Always),
        Cmd(u"AbortItem", u"关于系统(&A)...", nullptr, nullptr, -1, Gate::Always),
    };
    // The flags are set by name after the table, so each list lives in one place. A name in none
    // of the lists gets the defaults: it clears marks, does not ask to save and is not checkable.
    for (CommandSpec& s : c) {
        // Saving, undo, restore, exit, help and the two panel switches leave the cell marks alone.
        static const QStringList keepMarks = {u"SaveKBItem"_s,  u"UndoPKItem"_s,    u"RestorePKItem"_s,
                                              u"ExitItem"_s,    u"HelpTopicItem"_s, u"STeacherKBItem"_s,
                                              u"ManualPKItem"_s};
        // asksToSave is true only for these five names.
        static const QStringList askSave = {u"NewKBItem"_s, u"NewSampleItem"_s, u"OpenKBItem"_s,
                                            u"SaveAsItem"_s, u"KBFormatItem"_s};
        // The checkable commands are the two panel switches plus the five show and mark options.
        static const QStringList checkable = {u"STeacherKBItem"_s, u"ManualPKItem"_s, u"SClassItem"_s,
                                              u"SSubjectItem"_s,   u"STeacherItem"_s, u"SCDItem"_s,
                                              u"SCostItem"_s};
        // Example: SaveKBItem is in keepMarks, so its clearsMarks is false. AutoPKItem is in no
        // list, so it clears marks, does not ask to save and is not checkable.
        s.clearsMarks = !keepMarks.contains(s.name);
        s.asksToSave = askSave.contains(s.name);
        s.checkable = checkable.contains(s.name);
    }
    return c;
}

}  // namespace

// A function-local static is built once on the first call, and C++11 makes that start thread-safe.
// The table is returned by reference, so references into it stay valid for the program's lifetime.
const std::vector<CommandSpec>& Commands() {
    static const std::vector<CommandSpec> commands = BuildCommands();
    return commands;
}

// Each "-" entry is a separator, and every other entry is a command name from Commands. The order
// within each list is the order of the menu.
const std::vector<MenuSpec>& Menus() {
    static const std::vector<MenuSpec> menus = {
        {u"FileMenu"_s,
         u"文件(&F)"_s,
         u"文件有关命令"_s,
         {u"NewKBItem"_s, u"NewSampleItem"_s, u"OpenKBItem"_s, u"SaveKBItem"_s, u"DelKBItem"_s, u"-"_s,
          u"ReNameKBItem"_s, u"SaveAsItem"_s, u"-"_s, u"PrintSetItem"_s, u"PasswordItem"_s, u"-"_s,
          u"ExitItem"_s}},
        {u"BaseMenu"_s,
         u"基本设置(&B)"_s,
         u"基本设置有关命令"_s,
         {u"KBFormatItem"_s, u"-"_s, u"TeacherSetItem"_s, u"SubjectSetItem"_s, u"CDSetItem"_s,
          u"GradeSetItem"_s, u"ClassSetItem"_s, u"ClassPlanItem"_s}},
        {u"RuleMenu"_s,
         u"排课规则(&R)"_s,
         u"排课规则有关命令"_s,
         {u"SubjectSXItem"_s, u"TeacherSXItem"_s, u"ClassSXItem"_s, u"CDSXItem"_s, u"-"_s, u"LTKeSetItem"_s,
          u"CDKeSetItem"_s, u"HBKeSetItem"_s, u"-"_s, u"PKSetItem"_s}},
        {u"KBMenu"_s,
         u"课表命令(&C)"_s,
         u"课表有关命令"_s,
         {u"UndoPKItem"_s,
          u"RestorePKItem"_s,
          u"-"_s,
          u"AutoPKItem"_s,
          u"ClearPKItem"_s,
          u"BatchPKItem"_s,
          u"ManualTKItem"_s,
          u"DeletePKItem"_s,
          u"-"_s,
          u"STeacherKBItem"_s,
          u"ManualPKItem"_s,
          u"-"_s,
          u"SClassItem"_s,
          u"SSubjectItem"_s,
          u"STeacherItem"_s,
          u"SCDItem"_s,
          u"SCostItem"_s,
          u"-"_s,
          u"KBAttrItem"_s,
          u"KSCountItem"_s,
          u"KBExportItem"_s,
          u"KBIcsItem"_s,
          u"KBHtmlItem"_s,
          u"KBPrintItem"_s}},
        {u"HelpMenu"_s, u"帮助(&H)"_s, u"帮助有关命令"_s, {u"HelpTopicItem"_s, u"AbortItem"_s}},
    };
    return menus;
}

// The left popup lists the twins of the 基本设置 commands by hand, in that menu's order. Unlike the
// right popup it is not derived, so any change to that menu needs a matching change here.
QStringList PopupMenuLItems() {
    return {u"PKBFormatItem"_s,   u"-"_s,
            u"PTeacherSetItem"_s, u"PSubjectSetItem"_s,
            u"PCDSetItem"_s,      u"PGradeSetItem"_s,
            u"PClassSetItem"_s,   u"PClassPlanItem"_s};
}

// Derives the right popup from the 课表命令 menu by copying its separators and replacing each command
// with its twin. Every command in that menu has a twin, so no empty names appear; a command
// without one would add an empty string.
QStringList PopupMenuRItems() {
    QStringList items;
    for (const MenuSpec& m : Menus()) {
        // All menus are walked, but only KBMenu contributes; if that menu were missing, the popup
        // would be empty.
        if (m.name != u"KBMenu"_s) continue;
        for (const QString& name : m.items) {
            if (name == u"-"_s) {
                items << name;
                continue;
            }
            // A name that is not found in Commands adds nothing, so the popup would simply be
            // shorter.
            for (const CommandSpec& c : Commands())
                if (c.name == name) items << c.twin;
        }
    }
    return items;
}

// The toolbar uses "|" as its separator, not "-". Each command named here has both a button name
// and an image index in its Cmd entry.
QStringList ToolBarItems() {
    return {u"NewKBItem"_s,
            u"OpenKBItem"_s,
            u"SaveKBItem"_s,
            u"|"_s,
            u"TeacherSetItem"_s,
            u"SubjectSetItem"_s,
            u"GradeSetItem"_s,
            u"ClassSetItem"_s,
            u"ClassPlanItem"_s,
            u"|"_s,
            u"UndoPKItem"_s,
            u"RestorePKItem"_s,
            u"AutoPKItem"_s,
            u"KBPrintItem"_s,
            u"|"_s,
            u"HelpTopicItem"_s};
}

}  // namespace kelvora::app
