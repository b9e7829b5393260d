#pragma once
// The composition root of the windowed program: the one place that knows every feature and wires
// its commands into the main window, which knows none of them.

namespace kelvora::app {

class TMainForm;

// Installs the shell's and every feature's command handlers into the main window. Called once,
// right after the main window is created.
void InstallFeatureCommands(TMainForm& mainForm);

}  // namespace kelvora::app
