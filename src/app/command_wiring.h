#pragma once
// Registers the handlers of the commands built outside the app layer.

namespace kelvora::app {

class TMainForm;

// Installs every feature module's command handlers into the main window. Called once, right after
// the main window is created.
void InstallFeatureCommands(TMainForm& mainForm);

}  // namespace kelvora::app
