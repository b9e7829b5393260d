#pragma once
// The main window's scheduling commands: "自动排课设置(&I)...", "自动排课(&A)...",
// "清除排课(&E)..." and "批量排课(&B)...".

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::autopk {

void InstallSchedulingCommands(app::TMainForm& form);

}  // namespace kelvora::autopk
