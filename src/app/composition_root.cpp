/*
 * Wires the shell's and each feature's command handlers into the main window by calling every
 * module's installer once, in the order listed.
 */
#include "app/composition_root.h"

#include "forms/absence/absence_commands.h"
#include "forms/basedata/base_data_commands.h"
#include "forms/export/export_forms.h"
#include "forms/plan/plan_commands.h"
#include "forms/print/print_commands.h"
#include "forms/projects/project_commands.h"
#include "forms/quality/quality_form.h"
#include "forms/rules/rules_commands.h"
#include "forms/scheduling/scheduling_commands.h"
#include "forms/shell/main_form.h"
#include "forms/shell/shell_commands.h"
#include "forms/workspace/workspace.h"
#include "forms/zouban/zouban_form.h"

namespace kelvora::app {

// Each installer takes the same window by reference, so every handler ends up registered on that
// one object.
void InstallFeatureCommands(TMainForm& mainForm) {
    // One line per feature: each installer registers its commands with
    // mainForm.SetCommandHandler("...Item", ...). Keep one line per feature so that parallel
    // additions merge cleanly.
    InstallShellCommands(mainForm);
    // The workspace installer can also run alone, as the response benchmark does, to give a main
    // window its timetable view and cell handling without the other features' commands.
    workspace::InstallWorkspace(mainForm);
    projects::InstallProjectCommands(mainForm);
    autopk::InstallSchedulingCommands(mainForm);
    basedata::InstallBaseDataCommands(mainForm);
    plan::InstallPlanCommands(mainForm);
    rules::InstallRuleCommands(mainForm);
    print::InstallPrintCommands(mainForm);
    quality::InstallQualityCommands(mainForm);
    exports::InstallExportCommands(mainForm);
    absenceui::InstallAbsenceCommands(mainForm);
    zoubanui::InstallZoubanCommands(mainForm);
}

}  // namespace kelvora::app
