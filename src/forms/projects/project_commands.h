#pragma once
// The main window's project commands: 新建课表, 打开课表, 课表重命名, 课表另存为, 删除课表 and
// 课表格式. The window asks the save question before new, open, save-as and format.

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::projects {

void InstallProjectCommands(app::TMainForm& form);

}  // namespace kelvora::projects
