/*
 * Registers the project commands on the main window by name; each one opens its dialog modally on
 * the window's database connection. The shared ProjectLoader forwards to the window's LoadProject,
 * so the new, sample, open, save-as and delete paths load their resulting project themselves,
 * optionally reporting progress through the step callback. Rename, save-as, delete and format do
 * nothing when no project is open.
 */
#include "forms/projects/project_commands.h"

#include <QInputDialog>
#include <QLineEdit>

#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/projects/project_service.h"
#include "forms/projects/kb_format_form.h"
#include "forms/projects/project_forms.h"
#include "forms/projects/sample_school_form.h"
#include "store/database.h"

namespace kelvora::projects {

using namespace Qt::StringLiterals;

void InstallProjectCommands(app::TMainForm& form) {
    app::TMainForm* window = &form;
    // The handlers hold a raw pointer to the window, so they rely on the form outliving them.
    const ProjectLoader loader = [window](int kbid, const std::function<void()>& step) {
        return window->LoadProject(kbid, step);
    };
    form.SetCommandHandler(u"NewKBItem"_s, [window, loader] {
        TNewKBForm dialog(window->Db().Connection(), loader, window);
        dialog.exec();
    });
    form.SetCommandHandler(u"NewSampleItem"_s, [window, loader] {
        TSampleSchoolForm dialog(window->Db().Connection(), loader, window);
        dialog.exec();
    });
    form.SetCommandHandler(u"OpenKBItem"_s, [window, loader] {
        TOpenKBForm dialog(window->Db().Connection(), loader, window);
        dialog.exec();
    });
    form.SetCommandHandler(u"ReNameKBItem"_s, [window] {
        if (!window->ProjectOpen()) return;
        WorkingSet& ws = window->Ws();
        TReNameKBForm dialog(window->Db().Connection(), ws.kbid, QString::fromStdString(ws.kbmc), window);
        if (dialog.exec() != QDialog::Accepted) return;
        // Nothing is reloaded: the caption and the open project's name follow the new name.
        ws.kbmc = dialog.NewName().toStdString();
        window->setWindowTitle(QString::fromUtf16(app::kAppTitle) + QString::fromUtf16(app::kVersionText) +
                               u"-["_s + dialog.NewName() + u"]"_s);
    });
    form.SetCommandHandler(u"SaveAsItem"_s, [window, loader] {
        if (!window->ProjectOpen()) return;
        const WorkingSet& ws = window->Ws();
        TSaveAsKBForm dialog(window->Db().Connection(), ws.kbid, QString::fromStdString(ws.kbmc), loader,
                             window);
        dialog.exec();
    });
    // The save found the project changed by someone else and the user chose a new project.
    form.SetSaveAsNewProjectHandler([window](QWidget* parent) {
        const WorkingSet& ws = window->Ws();
        QString name = QString::fromStdString(ws.kbmc) + u"的副本"_s;
        for (;;) {
            bool ok = false;
            name = QInputDialog::getText(parent, u"另存为新课表"_s, u"新课表名称："_s, QLineEdit::Normal, name, &ok);
            if (!ok) return 0;
            const ProjectOutcome saved = SaveLessonsAsNewProject(window->Db().Connection(), ws, name);
            if (saved.Ok()) return saved.kbid;
            // An error with this prefix is treated as final; any other error is taken as a refused
            // name and the question is asked again.
            if (saved.error.startsWith(u"另存为新课表失败"_s)) {
                app::Messenger::Instance().Error(parent, saved.error);
                return 0;
            }
            app::Messenger::Instance().Warning(parent, saved.error);  // a name refused: ask again
        }
    });
    form.SetCommandHandler(u"DelKBItem"_s, [window, loader] {
        if (!window->ProjectOpen()) return;
        DelKBItemClick(window, window->Db().Connection(), window->CurrentKbid(), loader);
    });
    form.SetCommandHandler(u"KBFormatItem"_s, [window] {
        if (!window->ProjectOpen()) return;
        const WorkingSet& ws = window->Ws();
        TKBFormatForm dialog(window->Db().Connection(), ws.kbid, ws.format, window->StartDir(), window);
        // The project is reloaded only after acceptance, because the format change rewrote the
        // stored rows; a cancel leaves the loaded project untouched.
        if (dialog.exec() == QDialog::Accepted) window->LoadProject(ws.kbid);
    });
}

}  // namespace kelvora::projects
