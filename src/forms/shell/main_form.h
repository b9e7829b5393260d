#pragma once
// TMainForm: the one main window. It owns the WorkingSet of the open project, the scheduling
// settings and the window state every dialog reads (caption, navigation tree, timetable grid,
// docked panels, commands and their enabled state).
//
// Other modules plug in through three hooks instead of editing this class:
//  - SetCommandHandler(objectName, handler): what a menu command does (installed from
//    the composition root (app/composition_root.cpp)). A command without a handler does nothing.
//  - SetViewPresenter / SetViewRefresher: how the grid shows the selected tree node.
//  - SetTeacherPanel / SetManualPanel: the two docked side panels.
//
// Command dispatch (the same for a menu item, its pop-up twin and its tool button):
//  1. the cell marks are cleared (ClearCellMarks) if shown, except for SaveKBItem, UndoPKItem,
//     RestorePKItem, ExitItem, HelpTopicItem, STeacherKBItem and ManualPKItem;
//  2. NewKBItem, OpenKBItem, SaveAsItem and KBFormatItem first ask AskToSave(); Cancel stops the
//     command (handlers must not ask again);
//  3. the handler runs. For checkable items (the two panel switches and the four display
//     options) the check mark is NOT toggled by the click: the handler sets it (Action(name)->
//     setChecked(...)); the pop-up twin always follows its menu item. (The click's own toggle
//     is undone before the handler runs, so react to the handler, not to QAction::toggled.)
//
// Everything here runs on the GUI thread.

#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>

#include "forms/shell/app_identity.h"
#include "services/views/display_options.h"
#include "engine/model/schedule_settings.h"
#include "engine/model/working_set.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QFrame;
class QVBoxLayout;

namespace kelvora::store {
class Database;
}

namespace kelvora::app {

// Texts of the three branch nodes of the navigation tree.
inline constexpr char16_t kClassBranchText[] = u"班级课表";
inline constexpr char16_t kTeacherBranchText[] = u"教师课表";
inline constexpr char16_t kVenueBranchText[] = u"场地课表";

// A node of the navigation tree, as the views see it.
struct TreeNodeRef {
    enum Kind { Root, ClassBranch, Grade, Class, TeacherBranch, Teacher, VenueBranch, Venue };
    Kind kind = Root;
    int row = 0;   // WorkingSet row number for Grade, Class, Teacher and Venue (0 if not found)
    QString text;  // the node's text (GradeMC, ClassMC, TeacherXM, CDMC or the branch text)
};

// Drag state of the grid and of the manual-scheduling list; cells are (column, row), -1 = none.
struct DragState {
    bool gridDragging = false;
    bool listDragging = false;
    int sourceCol = -1;
    int sourceRow = -1;
    int targetCol = -1;
    int targetRow = -1;
};

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // Creates the window hidden (FormCreate). `db` must outlive the window.
    explicit TMainForm(store::Database& db, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The one main window; nullptr before it is created and after it is destroyed.
    static TMainForm* Instance();

    // ---- Shared state -------------------------------------------------------------------
    store::Database& Db() { return m_db; }
    WorkingSet& Ws() { return m_ws; }
    const WorkingSet& Ws() const { return m_ws; }
    ScheduleSettings& Settings() { return m_settings; }
    // The display switches as their menu items' check marks show them.
    DisplayOptions Display() const;
    // Sets the six check marks (menu items and twins); stores nothing.
    void SetDisplay(const DisplayOptions& options);
    DragState& Drag() { return m_drag; }
    QString StartDir() const { return m_startDir; }
    // Cell size of the timetable grids (the open project's format; 66 x 30 before any load).
    int ColW() const;
    int RowH() const;

    // ---- Account (set at sign-in) ---------------------------------------------------------
    int SignedInAccountId() const { return m_accountId; }
    // Remembers the account and writes status bar panels 1 and 2.
    void SetSignedIn(int accountId, const QString& account, const QString& accountType);

    // ---- Project ------------------------------------------------------------------------
    // Loads project `kbid` (0 = none) into the WorkingSet, as showing the window does (FormShow):
    // caption, tree, root selected, InitWorkspace, undo/restore/save disabled, projectLoaded().
    // `progressStep` is called store::kLoadSteps times. A failure is reported through the
    // Messenger, leaves an empty workspace and returns false.
    bool LoadProject(int kbid, const std::function<void()>& progressStep = {});
    // Same without the message; returns the error text, empty on success (used by the sign-in,
    // which reports every failure with its own single message).
    QString TryLoadProject(int kbid, const std::function<void()>& progressStep = {});
    int CurrentKbid() const { return m_ws.kbid; }
    bool ProjectOpen() const { return m_ws.IsOpen(); }

    // ---- Saving ---------------------------------------------------------------------------
    // The save question, asked only while SaveKBItem is enabled. Yes saves (a failed save is
    // reported and counts as Cancel, so nothing unsaved is dropped), No goes on. Returns false
    // when the caller must stop (Cancel).
    bool AskToSave();
    // SaveKBItemClick: writes the WorkingSet, disables the save command. Returns false on failure
    // (reported through the Messenger; the command stays enabled). When another program instance
    // or user saved the project's lessons since they were loaded here, asks first: overwrite
    // ("是"), save as a new project ("否", through the handler below) or cancel.
    bool SaveKBItemClick();
    // Saves the WorkingSet's lessons into a new project (asking its name) and returns its key, 0
    // when cancelled or failed (already reported). Installed by the projects feature.
    using SaveAsNewProjectHandler = std::function<int(QWidget* parent)>;
    void SetSaveAsNewProjectHandler(SaveAsNewProjectHandler handler) { m_saveAsNewProject = std::move(handler); }
    void SetSaveEnabled(bool enabled);
    bool SaveEnabled() const;
    // This window itself changed the stored lessons (a plan edit dropped a row's saved lessons):
    // when the digest taken at load is `before`, it becomes `after`, so that the next save does
    // not take the change for a save by another program.
    void AdoptStoredLessons(const QByteArray& before, const QByteArray& after) {
        if (!before.isEmpty() && m_loadedLessons == before) m_loadedLessons = after;
    }
    // "撤消排课" / "恢复排课": menu item, pop-up twin and tool button together.
    void SetUndoEnabled(bool enabled);
    void SetRedoEnabled(bool enabled);

    // ---- Commands ---------------------------------------------------------------------------
    // The action of a menu item, pop-up twin or tool button by objectName ("SaveKBItem",
    // "PSClassItem", "SaveKBButton" ...). A tool button shares its menu item's action. nullptr if
    // no such name.
    QAction* Action(const QString& objectName) const;
    // Registers what a command does (menu item name; its twin and button follow). Replaces any
    // previous handler; an empty function removes it.
    void SetCommandHandler(const QString& actionObjectName, std::function<void()> handler);
    bool HasCommandHandler(const QString& actionObjectName) const;
    // Runs a command exactly as a click on its menu item does, if it is enabled. Returns false
    // when the command is unknown or disabled.
    bool RunCommand(const QString& actionObjectName);
    // Names of every menu item in menu order (not the twins).
    QStringList CommandNames() const;

    // ---- Navigation tree ------------------------------------------------------------------
    QTreeWidget* Tree() const { return m_tree; }
    TreeNodeRef SelectedNode() const;
    TreeNodeRef NodeOf(const QTreeWidgetItem* item) const;
    // The node at `level` with `text` whose parent has `parentText` and, at level 3, whose
    // grandparent has `grandparentText`; nullptr if none. Level 0 is the root.
    QTreeWidgetItem* FindTreeNode(int level, const QString& text, const QString& parentText = {},
                                  const QString& grandparentText = {}) const;
    // Selects the node (which runs TreeViewMainChange). Returns false if there is none.
    bool SelectTreeNode(int level, const QString& text, const QString& parentText = {},
                        const QString& grandparentText = {});
    // Tree upkeep for the editors. A teacher is added as (1, name, "教师课表"), a venue as
    // (1, name, "场地课表"), a grade as (1, GradeMC, "班级课表"), a class as
    // (2, ClassMC, GradeMC, "班级课表"): `level` is the parent's level; the grandparent text is
    // compared only for level 2. The new node is the parent's last child (not sorted).
    QTreeWidgetItem* AddTreeNode(int level, const QString& text, const QString& parentText,
                                 const QString& grandparentText = {});
    // `level` is the node's own level: a teacher (2, name, "教师课表"), a venue (2, name,
    // "场地课表"), a grade (2, GradeMC, "班级课表"), a class (3, ClassMC, GradeMC, "班级课表").
    // Returns false when no node matched.
    bool DeleteTreeNode(int level, const QString& text, const QString& parentText,
                        const QString& grandparentText = {});
    bool RenameTreeNode(int level, const QString& newText, const QString& oldText, const QString& parentText,
                        const QString& grandparentText = {});

    // ---- Views ------------------------------------------------------------------------------
    // The timetable grid (objectName "AdvStringGrid") inside MainPanel.
    QTableWidget* Grid() const { return m_grid; }
    // Fixed (header) rows and columns of the current view, set by the view's layout; ClearCellMarks
    // repaints from the first non-fixed row and column.
    void SetFixedCells(int rows, int cols);
    int FixedRows() const { return m_fixedRows; }
    int FixedCols() const { return m_fixedCols; }

    // Lays out and fills the grid for a node (TreeViewMainChange). The presenter is called after
    // the banner/grid panel switch: for the root (only to empty the side panels) and, while a
    // project is open, for every other node.
    using ViewPresenter = std::function<void(const TreeNodeRef&)>;
    void SetViewPresenter(ViewPresenter presenter);
    // Refills only the cells of the current view (RefreshCurrentView); when none is set the
    // presenter runs instead.
    void SetViewRefresher(ViewPresenter refresher);
    void TreeViewMainChange(QTreeWidgetItem* node);
    // Redraws the view of the selected node (nothing while the root is selected).
    void RefreshCurrentView();
    // True while the root banner (AllPanel) is shown instead of the grid panel (MainPanel).
    bool BannerShown() const;
    // The tree's pop-up menu (PopupMenuL) while a node other than the root is shown; else nullptr.
    QMenu* TreePopupMenu() const;

    // ---- Cell marks -----------------------------------------------------------------------
    // Marks are cell backgrounds painted by the manual operations (set CellsMarked when painting).
    // ClearCellMarks removes the background of every cell below FixedRows() and right of
    // FixedCols() (back to the window colour) and clears CellsMarked.
    void ClearCellMarks();
    bool CellsMarked() const { return m_cellsMarked; }
    void SetCellsMarked(bool marked) { m_cellsMarked = marked; }

    // ---- Docked panels ----------------------------------------------------------------------
    // Puts the panel widget into its dock site (Panel21 "当前教师课表", Panel3 "手动排课窗口");
    // the window takes ownership.
    void SetTeacherPanel(QWidget* panel);
    void SetManualPanel(QWidget* panel);
    QWidget* TeacherPanel() const { return m_teacherPanel; }
    QWidget* ManualPanel() const { return m_manualPanel; }
    // Shows or hides a panel's part of the layout and sets both check marks; Panel1 is shown
    // while either panel is. Stores nothing.
    void ShowTeacherPanel(bool shown);
    void ShowManualPanel(bool shown);
    bool TeacherPanelShown() const;
    bool ManualPanelShown() const;

    // Enables the commands that need an open project, reads the display switches and docks
    // the panels.
    void InitWorkspace();

signals:
    // After every LoadProject (also when no project is open): the undo stack is to be emptied and
    // the current-teacher panel laid out again.
    void projectLoaded();
    // The window is closing for good (after the save question): release run-time state.
    void aboutToClose();

protected:
    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery
    bool event(QEvent* event) override;            // status tips into panel 0

private:
    struct Command;
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildCentralArea();
    void BuildStatusBar();
    QAction* AddCommand(const QString& name, const QString& caption, const QString& twin, int image,
                        const QString& hint = {});
    void Dispatch(const QString& name);
    void BuildTree();
    void SetCaption();
    void ShowBanner(bool banner);
    void UpdatePanel1();
    QFrame* MakeDockSite(const QString& name, const QString& caption, QVBoxLayout** bodyLayout);

    store::Database& m_db;
    WorkingSet m_ws;
    ScheduleSettings m_settings;
    DragState m_drag;
    QString m_startDir;
    int m_accountId = 0;
    bool m_cellsMarked = false;
    bool m_treePopupOn = false;
    int m_fixedRows = 0;
    int m_fixedCols = 0;

    std::map<QString, QAction*> m_actions;  // every menu item, twin and tool button name
    std::map<QString, std::function<void()>> m_handlers;
    SaveAsNewProjectHandler m_saveAsNewProject;
    QByteArray m_loadedLessons;  // digest of the open project's stored lessons when it was loaded
    QStringList m_commandOrder;
    std::map<QString, QString> m_twinOf;  // menu item -> pop-up twin

    QTreeWidget* m_tree = nullptr;
    QTableWidget* m_grid = nullptr;
    QStackedWidget* m_centre = nullptr;
    QWidget* m_allPanel = nullptr;
    QWidget* m_mainPanel = nullptr;
    QSplitter* m_splitter2 = nullptr;  // grid | Panel1
    QSplitter* m_splitter3 = nullptr;  // Panel2 / Panel3
    QWidget* m_panel1 = nullptr;
    QFrame* m_panel2 = nullptr;
    QFrame* m_panel3 = nullptr;
    QVBoxLayout* m_panel21Body = nullptr;
    QVBoxLayout* m_panel3Body = nullptr;
    QWidget* m_teacherPanel = nullptr;
    QWidget* m_manualPanel = nullptr;
    QMenu* m_popupL = nullptr;
    QMenu* m_popupR = nullptr;
    QLabel* m_statusPanels[4] = {};
    ViewPresenter m_presenter;
    ViewPresenter m_refresher;
};

}  // namespace kelvora::app
