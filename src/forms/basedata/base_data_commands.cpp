/*
 * Registers main-window command handlers, each of which opens one base-data list dialog modally.
 * OpenList wraps the main form in a MainFormHost and runs the dialog with the database connection,
 * the working set and that host. Both the dialog and the host are destroyed when exec returns.
 */
#include "forms/basedata/base_data_commands.h"

#include "forms/shell/main_form.h"
#include "forms/basedata/set_forms.h"
#include "store/database.h"

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

template <typename Form>
void OpenList(app::TMainForm& form) {
    MainFormHost host(form);
    Form dialog(form.Db().Connection(), form.Ws(), host, &form);
    dialog.exec();
}

}  // namespace

void InstallBaseDataCommands(app::TMainForm& form) {
    // The lambdas capture the form by reference, so the form must outlive its command handlers.
    form.SetCommandHandler(u"TeacherSetItem"_s, [&form] { OpenList<TTeacherSetForm>(form); });
    form.SetCommandHandler(u"SubjectSetItem"_s, [&form] { OpenList<TSubjectSetForm>(form); });
    form.SetCommandHandler(u"CDSetItem"_s, [&form] { OpenList<TCDSetForm>(form); });
    form.SetCommandHandler(u"GradeSetItem"_s, [&form] { OpenList<TGradeSetForm>(form); });
    form.SetCommandHandler(u"ClassSetItem"_s, [&form] { OpenList<TClassSetForm>(form); });
}

}  // namespace kelvora::basedata
