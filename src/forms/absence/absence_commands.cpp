/*
 * Adds a single "缺勤代课" action to the main window and places it in the timetable menu, in the
 * grid's pop-up menu and on the tool bar. The action is enabled only while a project is open. When
 * triggered, it opens a modal TAbsenceForm on the open project's database connection and working
 * set, and gives the form a callback that refreshes the main window's current view after each
 * stored change.
 */
#include "forms/absence/absence_commands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "forms/absence/absence_form.h"
#include "forms/shell/image_list.h"
#include "forms/shell/main_form.h"
#include "store/database.h"

using namespace Qt::StringLiterals;

namespace kelvora::absenceui {

void InstallAbsenceCommands(app::TMainForm& form) {
    app::TMainForm* f = &form;
    auto* action = new QAction(u"缺勤代课(&Y)..."_s, f);
    action->setObjectName(u"KBAbsenceItem"_s);
    action->setStatusTip(u"记录教师缺勤，安排代课、调课、停课或自习，打印代课单和代课统计"_s);
    action->setShortcut(QKeySequence(u"Ctrl+Shift+D"_s));
    action->setIcon(app::KbIcon(5));
    action->setIconText(u"缺勤代课"_s);
    // After "课表打印" in the timetable menu and in the grid's pop-up menu, before "帮助主题" on
    // the tool bar.
    auto insertAfter = [f, action](const QString& menuName, const QString& anchorName) {
        auto* menu = f->findChild<QMenu*>(menuName);
        if (!menu) return;
        QAction* anchor = f->Action(anchorName);
        const QList<QAction*> items = menu->actions();
        const qsizetype at = anchor ? items.indexOf(anchor) : -1;
        // The action goes in front of the item that follows the anchor, which puts it right after
        // the anchor. For example, with the anchor at index 2 of 5 items it is inserted before
        // items[3]. If the menu lacks the anchor, or the anchor is its last item, the null target
        // appends the action at the end.
        menu->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, action);
    };
    insertAfter(u"KBMenu"_s, u"KBPrintItem"_s);
    insertAfter(u"PopupMenuR"_s, u"PKBPrintItem"_s);
    if (auto* bar = f->findChild<QToolBar*>(u"ToolBar"_s)) {
        QAction* help = f->Action(u"HelpTopicItem"_s);
        // If the help action is not on the bar, the null target appends the button at the end.
        bar->insertAction(bar->actions().contains(help) ? help : nullptr, action);
        // widgetForAction returns the tool button that the bar created for the action, so only
        // that button gets the name and minimum size.
        if (QWidget* button = bar->widgetForAction(action)) {
            button->setObjectName(u"AbsenceButton"_s);
            button->setMinimumSize(55, 35);
        }
    }
    // The enabled state is set once now and again on every projectLoaded signal, so it keeps
    // following ProjectOpen after install.
    action->setEnabled(f->ProjectOpen());
    QObject::connect(f, &app::TMainForm::projectLoaded, action,
                     [f, action] { action->setEnabled(f->ProjectOpen()); });
    QObject::connect(action, &QAction::triggered, f, [f] {
        // The open-project rule is checked again at trigger time, so a trigger with no project
        // open does nothing.
        if (!f->ProjectOpen()) return;
        if (f->CellsMarked()) f->ClearCellMarks();
        // The dialog lives on the stack and exec blocks until it closes, so the lambda's captures
        // only need to outlive that call.
        TAbsenceForm dialog(
            f->Db().Connection(), f->Ws(), QString::fromStdString(f->Ws().kbmc),
            [f] { f->RefreshCurrentView(); }, f);
        dialog.SetMainForm(f);
        dialog.exec();
    });
}

}  // namespace kelvora::absenceui
