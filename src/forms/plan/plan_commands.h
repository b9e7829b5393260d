#pragma once
// The main window's plan commands: "教学计划(&P)..." (menu, pop-up twin and tool button),
// "课表属性(&I)..." (refused while the tree's root is selected) and "课时统计(&O)...".

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::plan {

void InstallPlanCommands(app::TMainForm& form);

}  // namespace kelvora::plan
