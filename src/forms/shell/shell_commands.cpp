/*
 * Registers the shell's own dialogs on the main form as command handlers keyed by item name. The
 * handlers capture a raw pointer to the form. Both dialogs live on the stack and run modally.
 */
#include "forms/shell/shell_commands.h"

#include "forms/shell/about_form.h"
#include "forms/shell/help.h"
#include "forms/shell/main_form.h"
#include "forms/shell/password_form.h"

namespace kelvora::app {

using namespace Qt::StringLiterals;

void InstallShellCommands(TMainForm& mainForm) {
    TMainForm* form = &mainForm;
    mainForm.SetCommandHandler(u"PasswordItem"_s, [form] {
        // The account id is read when the command runs, not when the handler is installed.
        TPassWordForm dialog(form->Db(), form->SignedInAccountId(), form);
        dialog.exec();
    });
    mainForm.SetCommandHandler(u"HelpTopicItem"_s, [form] { OpenUserGuide(form, form->StartDir()); });
    mainForm.SetCommandHandler(u"AbortItem"_s, [form] {
        TAboutForm dialog(form);
        dialog.exec();
    });
}

}  // namespace kelvora::app
