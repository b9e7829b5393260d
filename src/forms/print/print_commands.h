#pragma once
// The main window's print commands: "打印设置(&I)...", "课表打印(&P)..." and "课表导出(&X)...".

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::print {

void InstallPrintCommands(app::TMainForm& form);

}  // namespace kelvora::print
