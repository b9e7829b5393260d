#pragma once
// The shell's own dialogs behind menu commands: password change, user guide, About box.

namespace kelvora::app {

class TMainForm;

void InstallShellCommands(TMainForm& mainForm);

}  // namespace kelvora::app
