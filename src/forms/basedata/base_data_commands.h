#pragma once
// The main window's base-data commands: "教师设置(&T)...", "课程设置(&S)...", "场地设置(&L)...",
// "年级设置(&G)..." and "班级设置(&C)...", each opening its list dialog modally.

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::basedata {

void InstallBaseDataCommands(app::TMainForm& form);

}  // namespace kelvora::basedata
