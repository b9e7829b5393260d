#pragma once
// Registers the rule commands of the main window: the four restriction windows and the
// consecutive, venue and combined-class rule lists.

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::rules {

void InstallRuleCommands(app::TMainForm& form);

}  // namespace kelvora::rules
