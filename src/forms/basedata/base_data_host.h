#pragma once
// What the base-data dialogs need of the main window: the navigation tree's upkeep, redrawing the
// current view and the user guide. The program passes the main window (MainFormHost); tests pass
// a recorder.
//
// Also the rules that say which tree nodes follow a change of each kind:
//   teacher  node under "教师课表"; the view is redrawn after add, edit and delete
//   subject  no node; redrawn after edit and delete
//   venue    node under "场地课表"; redrawn after add, edit and delete
//   grade    node under "班级课表"; redrawn after delete only
//   class    node under its grade below "班级课表"; redrawn after add, edit and delete

#include <QString>
#include <functional>

#include "services/basedata/base_kinds.h"

class QWidget;

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::basedata {

class BaseDataHost {
public:
    virtual ~BaseDataHost() = default;
    // Same arguments as the main window's tree upkeep (see TMainForm).
    virtual void AddTreeNode(int level, const QString& text, const QString& parentText,
                             const QString& grandparentText = {}) = 0;
    virtual void DeleteTreeNode(int level, const QString& text, const QString& parentText,
                                const QString& grandparentText = {}) = 0;
    virtual void RenameTreeNode(int level, const QString& newText, const QString& oldText,
                                const QString& parentText, const QString& grandparentText = {}) = 0;
    // Redraws the view of the selected tree node (TreeViewMainChange with the selected node).
    virtual void RefreshView() = 0;
    // After a delete, which renumbers the rows after the deleted one: the undo history names rows
    // by number, so it is dropped (and undo and restore disabled) rather than replayed on the
    // wrong rows.
    virtual void ForgetUndoHistory() = 0;
    virtual void ShowHelp(QWidget* parent) = 0;
};

class MainFormHost : public BaseDataHost {
public:
    explicit MainFormHost(app::TMainForm& form) : m_form(form) {}
    void AddTreeNode(int level, const QString& text, const QString& parentText,
                     const QString& grandparentText = {}) override;
    void DeleteTreeNode(int level, const QString& text, const QString& parentText,
                        const QString& grandparentText = {}) override;
    void RenameTreeNode(int level, const QString& newText, const QString& oldText, const QString& parentText,
                        const QString& grandparentText = {}) override;
    void RefreshView() override;
    void ForgetUndoHistory() override;
    void ShowHelp(QWidget* parent) override;

private:
    app::TMainForm& m_form;
};

// Tree upkeep after a change of `kind`; records are the kind's values (see base_kinds.h).
void TreeAfterAdd(BaseDataHost& host, BaseKind kind, const Record& added);
// A class whose grade changed moves to the new grade's node; a changed name renames the node.
void TreeAfterEdit(BaseDataHost& host, BaseKind kind, const Record& before, const Record& after);
void TreeAfterDelete(BaseDataHost& host, BaseKind kind, const Record& deleted);
bool RefreshesAfterAdd(BaseKind kind);
bool RefreshesAfterEdit(BaseKind kind);

// The file dialogs of the base-data dialogs. Each returns the chosen path, empty when cancelled.
// Tests install their own; an empty function restores the QFileDialog ones.
using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& proposed)>;
void SetOpenFileChooser(FileChooser chooser);
void SetSaveFileChooser(FileChooser chooser);
QString ChooseOpenFile(QWidget* parent, const QString& caption);
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& proposed);

}  // namespace kelvora::basedata
