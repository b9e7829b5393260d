#include "app/command_wiring.h"

#include "app/main_form.h"
#include "basedata/base_data_commands.h"
#include "projects/project_commands.h"
#include "workspace/autopk/scheduling_commands.h"
#include "workspace/workspace.h"

// Each feature module adds its installer's header here, e.g. #include "projects/project_commands.h".

namespace kelvora::app {

void InstallFeatureCommands(TMainForm& mainForm) {
    // Each feature module adds ONE line here calling its own installer, which registers its
    // commands with mainForm.SetCommandHandler("...Item", ...), e.g.
    //   projects::InstallProjectCommands(mainForm);
    // Keep one line per module so that parallel additions merge cleanly.
    workspace::InstallWorkspace(mainForm);
    projects::InstallProjectCommands(mainForm);
    autopk::InstallSchedulingCommands(mainForm);
    basedata::InstallBaseDataCommands(mainForm);
    (void)mainForm;
}

}  // namespace kelvora::app
