/*
 * Binds the four scheduling commands to their dialogs. Each handler builds a fresh modal dialog on
 * the stack, parented to the main window, and runs it with exec; the dialog is destroyed on
 * return, so no dialog state carries over between uses.
 */
#include "forms/scheduling/scheduling_commands.h"

#include "forms/shell/main_form.h"
#include "store/database.h"
#include "forms/scheduling/auto_pk_form.h"
#include "forms/scheduling/batch_pk_form.h"
#include "forms/scheduling/del_pk_form.h"
#include "forms/scheduling/pk_set_form.h"

namespace kelvora::autopk {

using namespace Qt::StringLiterals;

void InstallSchedulingCommands(app::TMainForm& form) {
    // The handlers capture a raw pointer, so they depend on the main window outliving its command
    // handlers.
    app::TMainForm* f = &form;
    form.SetCommandHandler(u"PKSetItem"_s, [f] {
        TPKSetForm dialog(f->Db().Connection(), f->Settings(), f);
        dialog.exec();
    });
    form.SetCommandHandler(u"AutoPKItem"_s, [f] {
        TAutoPKForm dialog(*f, f);
        dialog.exec();
    });
    form.SetCommandHandler(u"ClearPKItem"_s, [f] {
        TDelPKForm dialog(*f, f);
        dialog.exec();
    });
    form.SetCommandHandler(u"BatchPKItem"_s, [f] {
        TBatchPKForm dialog(*f, f);
        dialog.exec();
    });
}

}  // namespace kelvora::autopk
