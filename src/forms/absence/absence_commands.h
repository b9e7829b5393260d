#pragma once
// The absence feature in the main window: "缺勤代课(&Y)..." (`KBAbsenceItem`, Ctrl+Shift+D, also on
// the tool bar and in the grid's pop-up menu) opens TAbsenceForm, and the week shown by the
// window's week choice takes its dated changes from the stored ones.

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::absenceui {

void InstallAbsenceCommands(app::TMainForm& form);

}  // namespace kelvora::absenceui
