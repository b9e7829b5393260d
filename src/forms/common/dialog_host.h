#pragma once
// What a data dialog needs of the main window: the navigation tree's upkeep, redrawing the current
// view, dropping the undo history and the user guide. The program passes a MainFormHost built on
// the main window; tests pass a recorder that writes down each call.
//
//     MainFormHost host(mainForm);
//     TSomeListForm dialog(db, ws, host, &mainForm);
//     dialog.exec();
//
// The file choosers below are what the list and import dialogs ask for a spreadsheet path; tests
// install their own, and an empty function restores the dialogs of file_chooser.h.

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::forms {

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Same arguments as the main window's tree upkeep (see TMainForm).
    virtual void AddTreeNode(int level, const QString& text, const QString& parentText,
                             const QString& grandparentText = {}) = 0;
    virtual void DeleteTreeNode(int level, const QString& text, const QString& parentText,
                                const QString& grandparentText = {}) = 0;
    virtual void RenameTreeNode(int level, const QString& newText, const QString& oldText,
                                const QString& parentText, const QString& grandparentText = {}) = 0;
    // Redraws the view of the selected tree node (TreeViewMainChange with the selected node).
    virtual void RefreshView() = 0;
    // After a change that renumbers rows or takes lessons out of the grid behind the undo history's
    // back: the history names rows and cells, so it is dropped (and undo and restore disabled)
    // rather than replayed on the wrong rows.
    virtual void ForgetUndoHistory() = 0;
    virtual void ShowHelp(QWidget* parent) = 0;
    // The grid changed outside the workspace (a plan edit moved or took out lessons): there is a
    // timetable to save.
    virtual void TimetableChanged() {}
    // The dialog rewrote the saved lessons; their digest went from `before` to `after`.
    virtual void StoredLessonsRewritten(const QByteArray& before, const QByteArray& after) {
        (void)before;
        (void)after;
    }
};

class MainFormHost : public DialogHost {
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
    void TimetableChanged() override;
    void StoredLessonsRewritten(const QByteArray& before, const QByteArray& after) override;

private:
    app::TMainForm& m_form;
};

// Each returns the chosen path, empty when cancelled.
using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& proposed)>;
void SetOpenFileChooser(FileChooser chooser);
void SetSaveFileChooser(FileChooser chooser);
QString ChooseOpenFile(QWidget* parent, const QString& caption);
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& proposed);

}  // namespace kelvora::forms
