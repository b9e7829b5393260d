#pragma once
// The commands of the main window: menu items, their pop-up twins and tool buttons, in menu order.

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvora::app {

struct CommandSpec {
    // When a command is enabled.
    enum class Gate {
        Always,   // always
        Open,     // exactly while a project is open (InitWorkspace)
        Save,     // while there are unsaved placements (SetSaveEnabled)
        Undo,     // by the undo state (SetUndoEnabled)
        Restore,  // by the undo state (SetRedoEnabled)
    };
    QString name;     // menu item objectName
    QString caption;  // menu caption with accelerator
    QString twin;     // pop-up twin objectName, empty if none
    QString button;   // tool button objectName, empty if none
    int image = -1;   // image list index, -1 if none
    QString hint;     // status bar hint
    Gate gate = Gate::Always;
    bool checkable = false;
    bool clearsMarks = true;  // clears the cell marks before running
    bool asksToSave = false;  // asks the save question before running
};

struct MenuSpec {
    QString name;     // objectName of the menu
    QString caption;  // menu bar caption
    QString hint;
    QStringList items;  // command names; "-" is a separator
};

// Every command, in menu order.
const std::vector<CommandSpec>& Commands();
// The five menus of the menu bar.
const std::vector<MenuSpec>& Menus();
// The tree's and the grid's pop-up menus: twin names, "-" for separators.
QStringList PopupMenuLItems();
QStringList PopupMenuRItems();
// Tool bar: command names, "|" for a separator.
QStringList ToolBarItems();
// A caption without its accelerator "(&X)" and trailing dots: "新建课表(&N)..." -> "新建课表".
QString PlainCaption(const QString& caption);

}  // namespace kelvora::app
