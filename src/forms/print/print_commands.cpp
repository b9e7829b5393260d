#include "forms/print/print_commands.h"

#include <QPointer>
#include <memory>

#include "forms/print/kb_print_form.h"
#include "forms/print/preview_form.h"
#include "forms/print/print_set_form.h"
#include "forms/shell/main_form.h"
#include "store/database.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;

void InstallPrintCommands(app::TMainForm& form) {
    app::TMainForm* f = &form;
    // The print settings live as long as the window; they take the stored rows whenever the
    // settings dialog opens and before each preview.
    auto settings = std::make_shared<PrintSettings>();
    form.SetCommandHandler(u"PrintSetItem"_s, [f, settings] {
        // An open preview would show pages of the old settings.
        for (TPreviewForm* preview : f->findChildren<TPreviewForm*>())
            if (preview->isVisible()) preview->close();
        TPrintSetForm dialog(f->Db().Connection(), *settings, f);
        dialog.exec();
    });
    form.SetCommandHandler(u"KBPrintItem"_s, [f, settings] {
        TKBPrintForm dialog(*f, *settings, f);
        dialog.exec();
    });
    form.SetCommandHandler(u"KBExportItem"_s, [f] {
        TKBExportForm dialog(*f, f);
        dialog.exec();
    });
}

}  // namespace kelvora::print
