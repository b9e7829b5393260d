/*
 * Connects the data dialogs' DialogHost calls to the main window. Tree upkeep is passed straight
 * on to TMainForm. A view refresh replays the selected node's change, and forgetting undo clears
 * the workspace history and disables undo and redo. The file choosers are two process-wide
 * functions: when one is set it replaces the spreadsheet file dialog, and when it is empty
 * ChooseFileSafely is used.
 */
#include "forms/common/dialog_host.h"

#include <QTreeWidget>

#include "forms/common/file_chooser.h"

#include "forms/shell/help.h"
#include "forms/shell/main_form.h"
#include "forms/workspace/workspace.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::forms {

namespace {

// Function-local statics are created on first use and start empty. An empty std::function tests
// false, so the choose functions below fall back to the real dialogs.
FileChooser& OpenChooser() {
    static FileChooser chooser;
    return chooser;
}
FileChooser& SaveChooser() {
    static FileChooser chooser;
    return chooser;
}

}  // namespace

void MainFormHost::AddTreeNode(int level, const QString& text, const QString& parentText,
                               const QString& grandparentText) {
    m_form.AddTreeNode(level, text, parentText, grandparentText);
}

void MainFormHost::DeleteTreeNode(int level, const QString& text, const QString& parentText,
                                  const QString& grandparentText) {
    m_form.DeleteTreeNode(level, text, parentText, grandparentText);
}

void MainFormHost::RenameTreeNode(int level, const QString& newText, const QString& oldText,
                                  const QString& parentText, const QString& grandparentText) {
    m_form.RenameTreeNode(level, newText, oldText, parentText, grandparentText);
}

void MainFormHost::RefreshView() {
    // The view is redrawn only when a tree node is current; with no current node nothing happens.
    if (QTreeWidgetItem* node = m_form.Tree()->currentItem()) m_form.TreeViewMainChange(node);
}

void MainFormHost::ForgetUndoHistory() {
    // The history is cleared only when the form has a workspace, but undo and redo are disabled
    // either way.
    if (workspace::Workspace* w = workspace::Workspace::Of(m_form)) w->ClearUndoHistory();
    m_form.SetUndoEnabled(false);
    m_form.SetRedoEnabled(false);
}

// The grid changed outside the workspace, so saving is enabled.
void MainFormHost::TimetableChanged() { m_form.SetSaveEnabled(true); }

void MainFormHost::StoredLessonsRewritten(const QByteArray& before, const QByteArray& after) {
    m_form.AdoptStoredLessons(before, after);
}

// The user guide is opened relative to the main form's start directory.
void MainFormHost::ShowHelp(QWidget* parent) { app::OpenUserGuide(parent, m_form.StartDir()); }

void SetOpenFileChooser(FileChooser chooser) { OpenChooser() = std::move(chooser); }
void SetSaveFileChooser(FileChooser chooser) { SaveChooser() = std::move(chooser); }

QString ChooseOpenFile(QWidget* parent, const QString& caption) {
    // An installed open chooser always gets an empty proposed path.
    if (OpenChooser()) return OpenChooser()(parent, caption, {});
    return ChooseFileSafely(parent, FileDialogMode::Open, caption, {}, basedata::SpreadsheetFileFilter());
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& proposed) {
    if (SaveChooser()) return SaveChooser()(parent, caption, proposed);
    return ChooseFileSafely(parent, FileDialogMode::Save, caption, proposed, basedata::SpreadsheetFileFilter());
}

}  // namespace kelvora::forms
