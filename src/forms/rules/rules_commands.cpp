/*
 * Binds the main window's rule commands to handlers that each open one restriction window or rule
 * list modally, over the main form's database connection and working set.
 */
#include "forms/rules/rules_commands.h"

#include "forms/rules/rule_set_forms.h"
#include "forms/rules/sx_forms.h"
#include "forms/common/dialog_host.h"
#include "forms/shell/main_form.h"
#include "store/database.h"

namespace kelvora::rules {
using namespace Qt::StringLiterals;

namespace {

template <typename Form>
void Open(app::TMainForm& form) {
    // The host adapter and the dialog live only for the exec call; the handlers hold a reference
    // to the main form, which must outlive them.
    forms::MainFormHost host(form);
    Form dialog(form.Db().Connection(), form.Ws(), host, &form);
    dialog.exec();
}

}  // namespace

void InstallRuleCommands(app::TMainForm& form) {
    form.SetCommandHandler(u"TeacherSXItem"_s, [&form] { Open<TTeacherSXForm>(form); });
    form.SetCommandHandler(u"SubjectSXItem"_s, [&form] { Open<TSubjectSXForm>(form); });
    form.SetCommandHandler(u"ClassSXItem"_s, [&form] { Open<TClassSXForm>(form); });
    form.SetCommandHandler(u"CDSXItem"_s, [&form] { Open<TCDSXForm>(form); });
    form.SetCommandHandler(u"LTKeSetItem"_s, [&form] { Open<TLTKeSetForm>(form); });
    form.SetCommandHandler(u"CDKeSetItem"_s, [&form] { Open<TCDKeSetForm>(form); });
    form.SetCommandHandler(u"HBKeSetItem"_s, [&form] { Open<THBKeSetForm>(form); });
}

}  // namespace kelvora::rules
