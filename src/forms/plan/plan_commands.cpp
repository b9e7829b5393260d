/*
 * Registers three main-window command handlers, each opening a modal dialog over the open project.
 * The plan editor gets a MainFormHost wrapping the window. The timetable attribute report gets the
 * selected tree node, with a term box attached. The lesson-hour statistics open on the working set
 * alone.
 */
#include "forms/plan/plan_commands.h"

#include "forms/common/dialog_host.h"
#include "forms/export/term_box.h"
#include "forms/plan/class_plan_form.h"
#include "forms/plan/plan_reports.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "store/database.h"

namespace kelvora::plan {
using namespace Qt::StringLiterals;

void InstallPlanCommands(app::TMainForm& form) {
    form.SetCommandHandler(u"ClassPlanItem"_s, [&form] {
        // The host lives only as long as the handler call, which covers the modal exec below.
        forms::MainFormHost host(form);
        TClassPlanForm dialog(form.Db().Connection(), form.Ws(), host, &form);
        dialog.exec();
    });
    form.SetCommandHandler(u"KBAttrItem"_s, [&form] {
        const app::TreeNodeRef node = form.SelectedNode();
        // The attribute report needs a concrete node. While the tree root is selected, only a hint
        // is shown and no dialog opens.
        if (node.kind == app::TreeNodeRef::Root) {
            app::Messenger::Instance().Information(&form, u"请选择相应课表后再进行此操作！"_s);
            return;
        }
        TKBAttrForm dialog(form.Ws(), node, &form);
        exports::AttachTermBox(dialog, form.Db().Connection(), form.Ws().kbid);
        dialog.exec();
    });
    form.SetCommandHandler(u"KSCountItem"_s, [&form] {
        TKSCountForm dialog(form.Ws(), &form);
        dialog.exec();
    });
}

}  // namespace kelvora::plan
