/*
 * Serves as the program's main window. It builds one QAction per command from the command table,
 * plus a pop-up twin where one is listed, and routes every trigger through Dispatch to handlers
 * registered by name. It owns the workspace m_ws loaded from the database and shows it as a tree
 * of classes, teachers and venues. The selected node is handed to a presenter that fills the grid,
 * and the banner panel stands in for the root. Save, undo and restore enabling lives on the
 * actions themselves. Saving compares against a lessons digest taken at load, so another program's
 * save is asked about rather than overwritten.
 */
#include "forms/shell/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "forms/shell/banner_panel.h"
#include "forms/shell/command_table.h"
#include "forms/shell/image_list.h"
#include "forms/shell/messenger.h"
#include "services/views/name_order.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/lessons_digest.h"
#include "store/working_set_store.h"

namespace kelvora::app {
namespace {

// Holds the last constructed window, which Instance returns. The destructor clears it only if it
// still points at that window.
TMainForm* g_instance = nullptr;

// Starting sizes of the tree column, of Panel1's width and of Panel2's height, given to Sized as
// size hints so the splitters open at these sizes.
constexpr int kTreeWidth = 179;
constexpr int kPanel1Width = 427;
constexpr int kPanel2Height = 418;
constexpr QRgb kSkyBlue = 0xffa6caf0;  // red 166, green 202, blue 240

// A widget whose preferred size is given, so that splitters start with the sizes of the layout.
template <typename Base>
class Sized : public Base {
public:
    Sized(QSize hint, QWidget* parent = nullptr) : Base(parent), m_hint(hint) {}
    // A zero in either dimension keeps the base widget's own hint for that dimension. Example:
    // QSize(179, 0) fixes only the width.
    QSize sizeHint() const override {
        const QSize base = Base::sizeHint();
        return {m_hint.width() > 0 ? m_hint.width() : base.width(),
                m_hint.height() > 0 ? m_hint.height() : base.height()};
    }

private:
    QSize m_hint;
};

// Every timetable cell is centred horizontally and vertically (AdvStringGridGetAlignment).
class CentredDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Set after the base has filled the option, so it wins over any alignment role stored in
        // an item.
        option->displayAlignment = Qt::AlignCenter;
    }
};

// Counts depth from the top: top-level items are 0, branches 1, grades, teachers and venues 2,
// classes 3.
int LevelOf(const QTreeWidgetItem* item) {
    int level = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++level;
    return level;
}

// A null item gives an empty string, so callers can pass the parent() of a top-level item.
QString TextOf(const QTreeWidgetItem* item) { return item ? item->text(0) : QString(); }

QTreeWidgetItem* NewNode(const QString& text, int image) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, KbIcon(image));
    return item;
}

// Image of a node added under `parent` by the tree upkeep.
int ChildImage(const QTreeWidgetItem* parent) {
    const QString text = TextOf(parent);
    if (text == QString::fromUtf16(kClassBranchText)) return 7;
    if (text == QString::fromUtf16(kTeacherBranchText)) return 5;
    if (text == QString::fromUtf16(kVenueBranchText)) return 11;
    if (LevelOf(parent) == 2 && TextOf(parent->parent()) == QString::fromUtf16(kClassBranchText)) return 8;
    return -1;
}

}  // namespace

TMainForm::TMainForm(store::Database& db, QWidget* parent) : QMainWindow(parent), m_db(db) {
    g_instance = this;
    setObjectName(u"MainForm"_s);
    // The folder current at construction; the sign-in and the help command make it current again
    // later.
    m_startDir = QDir::currentPath();
    setWindowIcon(KbIcon(0));
    resize(1280, 800);

    // Actions must exist first, because the menus, the tool bar, InitWorkspace and the Set*Enabled
    // calls look them up by name with at().
    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildCentralArea();
    BuildStatusBar();

    SetCaption();
    // Only the window state is set here. The window is first shown by the sign-in dialog.
    setWindowState(windowState() | Qt::WindowMaximized);

    // The window's own commands; the shell dialogs (shell_commands.cpp) and the features register
    // theirs through the composition root.
    SetCommandHandler(u"SaveKBItem"_s, [this] { SaveKBItemClick(); });
    SetCommandHandler(u"ExitItem"_s, [this] { close(); });

    // With no project open, the tree has only the root and its three branches, and InitWorkspace
    // disables the Open-gated commands.
    BuildTree();
    InitWorkspace();
    // Nothing is loaded yet, so save, undo and restore start disabled.
    SetSaveEnabled(false);
    SetUndoEnabled(false);
    SetRedoEnabled(false);
}

TMainForm::~TMainForm() {
    if (g_instance == this) g_instance = nullptr;
}

TMainForm* TMainForm::Instance() { return g_instance; }

// ---- Construction -------------------------------------------------------------------------------

void TMainForm::BuildActions() {
    for (const CommandSpec& entry : Commands()) {
        auto* action = new QAction(entry.caption, this);
        action->setObjectName(entry.name);
        action->setStatusTip(entry.hint);
        action->setToolTip(entry.hint);
        action->setIconText(PlainCaption(entry.caption));
        if (entry.image >= 0) action->setIcon(KbIcon(entry.image));
        action->setCheckable(entry.checkable);
        m_actions[entry.name] = action;
        // Keeps table order for CommandNames.
        m_commandOrder << entry.name;
        // The click never toggles a check mark by itself: the handler decides.
        connect(action, &QAction::triggered, this, [this, action, name = entry.name](bool checked) {
            // Qt has already flipped the check state when triggered fires. Flipping it back leaves
            // the check mark unchanged until the handler sets it, for example through
            // ShowTeacherPanel.
            if (action->isCheckable()) action->setChecked(!checked);
            Dispatch(name);
        });
        // Registering the action under its tool button name as well lets Action() and RunCommand
        // find it by either name.
        if (!entry.button.isEmpty()) m_actions[entry.button] = action;
        if (entry.twin.isEmpty()) continue;

        auto* twin = new QAction(entry.caption, this);
        twin->setObjectName(entry.twin);
        twin->setStatusTip(entry.hint);
        twin->setCheckable(entry.checkable);
        m_actions[entry.twin] = twin;
        m_twinOf[entry.name] = entry.twin;
        connect(twin, &QAction::triggered, this, [this, action, twin, name = entry.name](bool) {
            // The twin's own toggle is undone the same way, by copying the menu item's state back
            // before dispatching under the menu item's name.
            if (twin->isCheckable()) twin->setChecked(action->isChecked());
            Dispatch(name);
        });
        // The twin always shows its menu item's state.
        connect(action, &QAction::changed, twin, [action, twin] {
            twin->setEnabled(action->isEnabled());
            twin->setChecked(action->isChecked());
            twin->setVisible(action->isVisible());
        });
    }
    // at() throws if the command table has no HelpTopicItem.
    m_actions[u"HelpTopicItem"_s]->setShortcut(QKeySequence(Qt::Key_F1));
}

void TMainForm::BuildMenus() {
    menuBar()->setObjectName(u"MainMenu"_s);
    for (const MenuSpec& entry : Menus()) {
        QMenu* menu = menuBar()->addMenu(entry.caption);
        menu->setObjectName(entry.name);
        menu->menuAction()->setStatusTip(entry.hint);
        menu->setToolTipsVisible(false);
        // Items are looked up with at(), so every name listed in a menu must be in the command
        // table. The pop-ups use twin names, which are registered in the same map.
        for (const QString& name : entry.items) {
            if (name == u"-"_s)
                menu->addSeparator();
            else
                menu->addAction(m_actions.at(name));
        }
    }

    // PopupMenuL belongs to the tree and is offered only while TreePopupMenu returns it.
    // PopupMenuR belongs to the grid.
    m_popupL = new QMenu(this);
    m_popupL->setObjectName(u"PopupMenuL"_s);
    for (const QString& name : PopupMenuLItems()) {
        if (name == u"-"_s)
            m_popupL->addSeparator();
        else
            m_popupL->addAction(m_actions.at(name));
    }
    m_popupR = new QMenu(this);
    m_popupR->setObjectName(u"PopupMenuR"_s);
    for (const QString& name : PopupMenuRItems()) {
        if (name == u"-"_s)
            m_popupR->addSeparator();
        else
            m_popupR->addAction(m_actions.at(name));
    }
}

void TMainForm::BuildToolBar() {
    QToolBar* bar = addToolBar(u"ToolBar"_s);
    bar->setObjectName(u"ToolBar"_s);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    // The tool bar cannot be hidden through its toggle action.
    bar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);  // no tool bar hiding menu
    for (const QString& name : ToolBarItems()) {
        if (name == u"|"_s) {
            bar->addSeparator();
            continue;
        }
        QAction* action = m_actions.at(name);
        bar->addAction(action);
        // The tool bar creates the QToolButton for each action, so the button's objectName and
        // minimum size can only be set after addAction.
        for (const CommandSpec& entry : Commands()) {
            if (entry.name != name) continue;
            QWidget* button = bar->widgetForAction(action);
            button->setObjectName(entry.button);
            button->setMinimumSize(55, 35);
        }
    }
}

// Builds a framed panel with a tinted caption label on top. The empty body layout is returned
// through bodyLayout, where SetTeacherPanel and SetManualPanel later add their widgets. The frame
// has no parent until the caller adds it to a layout or splitter.
QFrame* TMainForm::MakeDockSite(const QString& name, const QString& caption, QVBoxLayout** bodyLayout) {
    auto* site = new QFrame;
    site->setObjectName(name);
    site->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(site);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* title = new QLabel(caption, site);
    title->setObjectName(name + u"Caption"_s);
    title->setContentsMargins(6, 2, 6, 2);
    title->setAutoFillBackground(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::Window, QColor(0xdc, 0xe6, 0xf2));
    title->setPalette(pal);
    layout->addWidget(title);
    *bodyLayout = new QVBoxLayout;
    (*bodyLayout)->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(*bodyLayout, 1);
    return site;
}

void TMainForm::BuildCentralArea() {
    // Splitter1 holds the tree and a stack. The stack switches between the banner and MainPanel.
    // MainPanel's Splitter2 holds the grid and Panel1, and Panel1's vertical Splitter3 holds the
    // teacher timetable site (Panel2) above the manual scheduling site (Panel3).
    auto* splitter1 = new QSplitter(Qt::Horizontal, this);
    splitter1->setObjectName(u"Splitter1"_s);
    splitter1->setChildrenCollapsible(false);

    m_tree = new Sized<QTreeWidget>(QSize(kTreeWidth, 0));
    m_tree->setObjectName(u"TreeViewMain"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setMinimumWidth(60);
    // Keep the selection visible while the tree is not focused.
    QPalette treePalette = m_tree->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        treePalette.setColor(QPalette::Inactive, role, treePalette.color(QPalette::Active, role));
    m_tree->setPalette(treePalette);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { TreeViewMainChange(current); });
    // No menu appears while the banner is shown, because TreePopupMenu then returns null.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = TreePopupMenu()) menu->popup(m_tree->viewport()->mapToGlobal(pos));
    });
    splitter1->addWidget(m_tree);

    m_centre = new QStackedWidget;
    m_centre->setObjectName(u"ClientArea"_s);
    m_allPanel = new BannerPanel;
    m_centre->addWidget(m_allPanel);

    m_mainPanel = new QWidget;
    m_mainPanel->setObjectName(u"MainPanel"_s);
    auto* mainLayout = new QVBoxLayout(m_mainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter2 = new QSplitter(Qt::Horizontal, m_mainPanel);
    m_splitter2->setObjectName(u"Splitter2"_s);
    m_splitter2->setChildrenCollapsible(false);
    mainLayout->addWidget(m_splitter2);

    m_grid = new QTableWidget(m_splitter2);
    m_grid->setObjectName(u"AdvStringGrid"_s);
    m_grid->setStatusTip(u"按'D'键或'Del'键可删除课程"_s);
    m_grid->setItemDelegate(new CentredDelegate(m_grid));
    m_grid->setWordWrap(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->horizontalHeader()->setVisible(false);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QPalette gridPalette = m_grid->palette();
    // Both colour groups get the same highlight, so the selected cell looks the same whether or
    // not the grid has the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        gridPalette.setColor(group, QPalette::Highlight, QColor::fromRgb(kSkyBlue));
        gridPalette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    m_grid->setPalette(gridPalette);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popupR->popup(m_grid->viewport()->mapToGlobal(pos)); });
    m_splitter2->addWidget(m_grid);

    m_panel1 = new Sized<QWidget>(QSize(kPanel1Width, 0));
    m_panel1->setObjectName(u"Panel1"_s);
    auto* panel1Layout = new QVBoxLayout(m_panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    m_splitter3 = new QSplitter(Qt::Vertical, m_panel1);
    m_splitter3->setObjectName(u"Splitter3"_s);
    m_splitter3->setChildrenCollapsible(false);
    panel1Layout->addWidget(m_splitter3);

    m_panel2 = new Sized<QFrame>(QSize(0, kPanel2Height));
    m_panel2->setObjectName(u"Panel2"_s);
    auto* panel2Layout = new QVBoxLayout(m_panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->addWidget(MakeDockSite(u"Panel21"_s, u"当前教师课表"_s, &m_panel21Body));
    m_splitter3->addWidget(m_panel2);
    m_panel3 = MakeDockSite(u"Panel3"_s, u"手动排课窗口"_s, &m_panel3Body);
    m_splitter3->addWidget(m_panel3);
    // Extra height goes to the manual panel, keeping Panel2 at its hinted height.
    m_splitter3->setStretchFactor(0, 0);
    m_splitter3->setStretchFactor(1, 1);

    m_splitter2->addWidget(m_panel1);
    // Extra width goes to the grid, so Panel1 keeps its hinted width. Below, the tree likewise
    // keeps its width while the centre stretches.
    m_splitter2->setStretchFactor(0, 1);
    m_splitter2->setStretchFactor(1, 0);
    m_centre->addWidget(m_mainPanel);

    splitter1->addWidget(m_centre);
    splitter1->setStretchFactor(0, 0);
    splitter1->setStretchFactor(1, 1);
    setCentralWidget(splitter1);
    // Starting on the banner also turns the tree pop-up off.
    ShowBanner(true);
}

void TMainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(u"StatusBar"_s);
    bar->setSizeGripEnabled(true);
    // Panel 0 shows status tips (see event), panels 1 and 2 the signed-in account, and panel 3 a
    // standing hint. Only panel 3 gets stretch 1 and so takes the spare width.
    const int widths[4] = {178, 120, 130, 164};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(u"StatusPanel%1"_s.arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Panel 0 (hints) keeps its width; the account panels grow when their text needs more room
        // than the narrow sizes the layout was drawn with.
        label->setMinimumWidth(widths[i]);
        if (i == 0) label->setMaximumWidth(widths[i]);
        bar->addWidget(label, i == 3 ? 1 : 0);
        m_statusPanels[i] = label;
    }
    m_statusPanels[3]->setText(u"提示：请双击课表查看可与其调课的位置，拖动鼠标可实现快速调课。"_s);
}

// ---- State --------------------------------------------------------------------------------------

DisplayOptions TMainForm::Display() const {
    // The display options exist only as the check states of their actions. setChecked in
    // SetDisplay does not emit triggered, so writing them never runs a handler.
    auto on = [this](const char16_t* name) { return m_actions.at(QString::fromUtf16(name))->isChecked(); };
    DisplayOptions o;
    o.showTeacherPanel = on(u"STeacherKBItem");
    o.showManualPanel = on(u"ManualPKItem");
    o.showClassName = on(u"SClassItem");
    o.showSubjectName = on(u"SSubjectItem");
    o.showTeacherName = on(u"STeacherItem");
    o.showVenueName = on(u"SCDItem");
    o.markCosts = on(u"SCostItem");
    return o;
}

void TMainForm::SetDisplay(const DisplayOptions& o) {
    m_actions.at(u"STeacherKBItem"_s)->setChecked(o.showTeacherPanel);
    m_actions.at(u"ManualPKItem"_s)->setChecked(o.showManualPanel);
    m_actions.at(u"SClassItem"_s)->setChecked(o.showClassName);
    m_actions.at(u"SSubjectItem"_s)->setChecked(o.showSubjectName);
    m_actions.at(u"STeacherItem"_s)->setChecked(o.showTeacherName);
    m_actions.at(u"SCDItem"_s)->setChecked(o.showVenueName);
    m_actions.at(u"SCostItem"_s)->setChecked(o.markCosts);
}

// Without an open workspace, the grid uses default cells 66 wide and 30 high.
int TMainForm::ColW() const { return m_ws.IsOpen() ? m_ws.format.colW : 66; }
int TMainForm::RowH() const { return m_ws.IsOpen() ? m_ws.format.rowH : 30; }

void TMainForm::SetSignedIn(int accountId, const QString& account, const QString& accountType) {
    m_accountId = accountId;
    m_statusPanels[1]->setText(u"登录帐号："_s + account);
    m_statusPanels[2]->setText(u"帐号类型："_s + accountType);
}

void TMainForm::SetCaption() {
    QString caption = QString::fromUtf16(kAppTitle) + QString::fromUtf16(kVersionText);
    // Example: an open project named A gives the title and version followed by -[A].
    if (m_ws.IsOpen()) caption += u"-["_s + QString::fromStdString(m_ws.kbmc) + u"]"_s;
    setWindowTitle(caption);
}

// ---- Project ------------------------------------------------------------------------------------

QString TMainForm::TryLoadProject(int kbid, const std::function<void()>& progressStep) {
    // FormShow: tree width, the subject names shown by default, then the loader.
    if (auto* splitter = qobject_cast<QSplitter*>(centralWidget())) {
        // Resets the tree column to its starting width only when the window is more than twice
        // that wide. Example: at 1280 wide, the centre gets 1280-179 minus the handle width.
        const int total = splitter->width();
        if (total > kTreeWidth * 2)
            splitter->setSizes({kTreeWidth, total - kTreeWidth - splitter->handleWidth()});
    }
    // Subject names are switched on first. InitWorkspace then starts from these check states
    // before reading the stored options.
    m_actions.at(u"SSubjectItem"_s)->setChecked(true);
    if (m_cellsMarked) ClearCellMarks();

    QString error;
    if (!m_db.IsOpen()) {
        error = u"数据库没有打开。"_s;
    } else {
        // The digest of the lessons as loaded: a save by someone else since is then asked about,
        // never silently overwritten.
        m_loadedLessons.clear();
        error = store::LoadWorkingSet(m_db.Connection(), kbid, m_ws, progressStep, &m_loadedLessons);
    }
    // A failed load leaves no half-loaded workspace. m_ws is cleared, and the steps below rebuild
    // the window as if no project were open.
    if (!error.isEmpty()) m_ws.Clear();

    SetCaption();
    BuildTree();
    InitWorkspace();
    SetSaveEnabled(false);
    SetUndoEnabled(false);
    SetRedoEnabled(false);
    // Emitted on success and on failure, after the tree and the commands have been rebuilt.
    emit projectLoaded();
    return error;
}

bool TMainForm::LoadProject(int kbid, const std::function<void()>& progressStep) {
    // Performs the same load, but shows the error to the user. The sign-in calls TryLoadProject
    // directly and shows its own message instead.
    const QString error = TryLoadProject(kbid, progressStep);
    if (error.isEmpty()) return true;
    Messenger::Instance().Error(this, u"打开课表失败：\n"_s + error);
    return false;
}

// ---- Saving -------------------------------------------------------------------------------------

bool TMainForm::AskToSave() {
    // Returns true when the caller may go on: nothing unsaved, Yes followed by a successful save,
    // or No. Cancel or a failed save return false.
    if (!SaveEnabled()) return true;
    if (m_cellsMarked) ClearCellMarks();
    const auto answer = Messenger::Instance().Question(
        this, u"您是否保存对当前课表的更改？"_s, QString::fromUtf16(kAppTitle),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Warning);
    if (answer == QMessageBox::Yes) return SaveKBItemClick();
    return answer == QMessageBox::No;
}

bool TMainForm::SaveKBItemClick() {
    if (!m_db.IsOpen()) {
        Messenger::Instance().Error(this, u"保存课表失败，已保存的课表没有改变：\n数据库没有打开。"_s);
        return false;
    }
    const QSqlDatabase db = m_db.Connection();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // m_loadedLessons is the digest from the load or the last save. A ChangedSinceLoad answer
    // leads to the three-way question below.
    store::CheckedSave saved = store::SaveWorkingSetIfUnchanged(db, m_ws, m_loadedLessons);
    QApplication::restoreOverrideCursor();
    if (saved.status == store::CheckedSave::Status::ChangedSinceLoad) {
        const auto answer = Messenger::Instance().Question(
            this,
            u"课表“%1”在打开之后已被其它程序或用户保存过。\n"
            "选“是”用本窗口的排课结果覆盖对方保存的结果；\n"
            "选“否”把本窗口的排课结果另存为新课表；\n"
            "选“取消”不保存。"_s.arg(QString::fromStdString(m_ws.kbmc)),
            QString::fromUtf16(kAppTitle), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            QMessageBox::Cancel, QMessageBox::Warning);
        if (answer == QMessageBox::Cancel) return false;
        if (answer == QMessageBox::No) {
            // Saving as a new project goes through an injected callback that returns the new
            // project's id. It returns 0 when the callback is unset or the user cancels, and
            // nothing is saved.
            const int copy = m_saveAsNewProject ? m_saveAsNewProject(this) : 0;
            if (copy == 0) return false;
            SetSaveEnabled(false);  // the lessons are stored in the new project, which opens now
            LoadProject(copy);
            return true;
        }
        // Yes overwrites without the check. After success, the digest is read back from the
        // database, so the next save compares against what is now stored; a failed read leaves an
        // empty digest.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString error = store::SaveWorkingSet(db, m_ws);
        QApplication::restoreOverrideCursor();
        saved = {error.isEmpty() ? store::CheckedSave::Status::Saved : store::CheckedSave::Status::Failed, error,
                 error.isEmpty() ? store::StoredLessonsDigest(db, m_ws.kbid).value_or(QByteArray()) : QByteArray()};
    }
    if (saved.status != store::CheckedSave::Status::Saved) {
        Messenger::Instance().Error(this, u"保存课表失败，已保存的课表没有改变：\n"_s + saved.error);
        return false;
    }
    // The new digest becomes the baseline for the next save.
    m_loadedLessons = saved.digest;
    SetSaveEnabled(false);
    return true;
}

// The save action's enabled state serves as the unsaved-changes flag, read back by AskToSave and
// closeEvent through SaveEnabled.
void TMainForm::SetSaveEnabled(bool enabled) { m_actions.at(u"SaveKBItem"_s)->setEnabled(enabled); }
bool TMainForm::SaveEnabled() const { return m_actions.at(u"SaveKBItem"_s)->isEnabled(); }
void TMainForm::SetUndoEnabled(bool enabled) { m_actions.at(u"UndoPKItem"_s)->setEnabled(enabled); }
void TMainForm::SetRedoEnabled(bool enabled) { m_actions.at(u"RestorePKItem"_s)->setEnabled(enabled); }

void TMainForm::closeEvent(QCloseEvent* event) {
    // FormCloseQuery: the question only while the window is on screen (not when the sign-in is
    // cancelled) and something is unsaved.
    if (m_cellsMarked) ClearCellMarks();
    if (isVisible() && SaveEnabled() && !AskToSave()) {
        event->ignore();
        return;
    }
    // Listeners run while the database and workspace still exist; both are closed and cleared
    // right after.
    emit aboutToClose();
    m_db.Close();
    m_ws.Clear();
    event->accept();
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Status tips from actions and widgets go to panel 0 instead of the status bar's message
        // area. The event is consumed.
        m_statusPanels[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// ---- Commands -----------------------------------------------------------------------------------

QAction* TMainForm::Action(const QString& objectName) const {
    const auto it = m_actions.find(objectName);
    return it == m_actions.end() ? nullptr : it->second;
}

// An empty handler unregisters the name, after which Dispatch ignores that command.
void TMainForm::SetCommandHandler(const QString& actionObjectName, std::function<void()> handler) {
    if (handler)
        m_handlers[actionObjectName] = std::move(handler);
    else
        m_handlers.erase(actionObjectName);
}

bool TMainForm::HasCommandHandler(const QString& actionObjectName) const {
    return m_handlers.count(actionObjectName) > 0;
}

// Goes through the action, so an unknown or disabled name returns false. A checkable action keeps
// its check mark exactly as it would for a click.
bool TMainForm::RunCommand(const QString& actionObjectName) {
    QAction* action = Action(actionObjectName);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

QStringList TMainForm::CommandNames() const { return m_commandOrder; }

void TMainForm::Dispatch(const QString& name) {
    const auto it = m_handlers.find(name);
    if (it == m_handlers.end()) return;  // not built yet: the command does nothing
    const CommandSpec* entry = nullptr;
    // The table is scanned linearly and the last matching entry wins. A handler registered under a
    // name missing from the table still runs, but without mark clearing or the save question.
    for (const CommandSpec& s : Commands())
        if (s.name == name) entry = &s;
    if (entry && entry->clearsMarks && m_cellsMarked) ClearCellMarks();
    // Cancel in the save question, or a failed save, stops the command.
    if (entry && entry->asksToSave && !AskToSave()) return;
    const std::function<void()> handler = it->second;  // a handler may replace itself
    handler();
}

void TMainForm::InitWorkspace() {
    // Only Open-gated commands are set here. Save, undo and restore are set through their own
    // setters.
    const bool open = m_ws.IsOpen();
    for (const CommandSpec& entry : Commands())
        if (entry.gate == CommandSpec::Gate::Open) m_actions.at(entry.name)->setEnabled(open);

    DisplayOptions options = Display();
    // Stored options overlay the current check states only while the database is open. The two
    // panels are then shown to match.
    if (m_db.IsOpen()) ReadDisplayOptions(m_db.Connection(), options);
    SetDisplay(options);
    ShowTeacherPanel(options.showTeacherPanel);
    ShowManualPanel(options.showManualPanel);
}

// ---- Tree ---------------------------------------------------------------------------------------

void TMainForm::BuildTree() {
    // Signals are blocked, so clearing and refilling the tree emit no currentItemChanged. The view
    // is updated once at the end by the direct TreeViewMainChange call.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    auto* root = NewNode(QString::fromUtf16(kAppTitle), 0);
    m_tree->addTopLevelItem(root);
    auto* classes = NewNode(QString::fromUtf16(kClassBranchText), 6);
    auto* teachers = NewNode(QString::fromUtf16(kTeacherBranchText), 4);
    auto* venues = NewNode(QString::fromUtf16(kVenueBranchText), 10);
    root->addChildren({classes, teachers, venues});

    if (m_ws.IsOpen()) {
        for (size_t g = 0; g < m_ws.grades.size(); ++g) {
            auto* grade = NewNode(QString::fromStdString(m_ws.grades[g].name), 7);
            classes->addChild(grade);
            // Grades are matched by position: the grade at index g collects the classes whose
            // grade field is g+1. Example: index 0 takes the classes with grade 1.
            for (const ClassRow& c : m_ws.classes)
                if (c.grade == static_cast<int>(g) + 1)
                    grade->addChild(NewNode(QString::fromStdString(c.name), 8));
        }
        // Teachers appear in the order TeacherRowsByName returns, not in storage order.
        for (int t : TeacherRowsByName(m_ws))
            teachers->addChild(NewNode(QString::fromStdString(m_ws.Teacher(t).name), 5));
        for (const VenueRow& v : m_ws.venues) venues->addChild(NewNode(QString::fromStdString(v.name), 11));
    }

    m_tree->setFocus(Qt::OtherFocusReason);
    root->setExpanded(true);
    m_tree->setCurrentItem(root);
    TreeViewMainChange(root);
}

// Maps a tree item to a kind and a workspace row using only its level and the texts of its
// ancestors. The row is looked up by the node's text, so tree and workspace names must agree.
TreeNodeRef TMainForm::NodeOf(const QTreeWidgetItem* item) const {
    TreeNodeRef ref;
    if (!item) return ref;
    ref.text = item->text(0);
    const std::string name = ref.text.toStdString();
    const int level = LevelOf(item);
    const QString parent = TextOf(item->parent());
    if (level == 1) {
        if (ref.text == QString::fromUtf16(kClassBranchText)) ref.kind = TreeNodeRef::ClassBranch;
        if (ref.text == QString::fromUtf16(kTeacherBranchText)) ref.kind = TreeNodeRef::TeacherBranch;
        if (ref.text == QString::fromUtf16(kVenueBranchText)) ref.kind = TreeNodeRef::VenueBranch;
    } else if (level == 2) {
        if (parent == QString::fromUtf16(kClassBranchText)) {
            ref.kind = TreeNodeRef::Grade;
            ref.row = m_ws.GradeRowOfName(name);
        } else if (parent == QString::fromUtf16(kTeacherBranchText)) {
            ref.kind = TreeNodeRef::Teacher;
            ref.row = m_ws.TeacherRowOfName(name);
        } else if (parent == QString::fromUtf16(kVenueBranchText)) {
            ref.kind = TreeNodeRef::Venue;
            ref.row = m_ws.VenueRowOfName(name);
        }
    } else if (level == 3 && TextOf(item->parent()->parent()) == QString::fromUtf16(kClassBranchText)) {
        ref.kind = TreeNodeRef::Class;
        ref.row = m_ws.ClassRowOfName(name);
    }
    return ref;
}

TreeNodeRef TMainForm::SelectedNode() const { return NodeOf(m_tree->currentItem()); }

QTreeWidgetItem* TMainForm::FindTreeNode(int level, const QString& text, const QString& parentText,
                                         const QString& grandparentText) const {
    // Depth first from the first node, each node before its children.
    std::function<QTreeWidgetItem*(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item,
                                                                      int depth) -> QTreeWidgetItem* {
        // Levels are depths from the top-level items, and the search stops descending at the
        // target depth. Parent text is checked from level 1 and grandparent text from level 3.
        // Example: (3, class, grade, class branch) finds a class under one given grade.
        if (depth == level && item->text(0) == text) {
            const bool parentOk = level == 0 || TextOf(item->parent()) == parentText;
            const bool grandOk = level < 3 || TextOf(item->parent()->parent()) == grandparentText;
            if (parentOk && grandOk) return item;
        }
        if (depth >= level) return nullptr;
        for (int i = 0; i < item->childCount(); ++i)
            if (QTreeWidgetItem* found = walk(item->child(i), depth + 1)) return found;
        return nullptr;
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = walk(m_tree->topLevelItem(i), 0)) return found;
    return nullptr;
}

bool TMainForm::SelectTreeNode(int level, const QString& text, const QString& parentText,
                               const QString& grandparentText) {
    QTreeWidgetItem* item = FindTreeNode(level, text, parentText, grandparentText);
    if (!item) return false;
    // Re-selecting the current node emits no change, so the view is refreshed directly.
    if (m_tree->currentItem() == item)
        TreeViewMainChange(item);
    else
        m_tree->setCurrentItem(item);
    return true;
}

QTreeWidgetItem* TMainForm::AddTreeNode(int level, const QString& text, const QString& parentText,
                                        const QString& grandparentText) {
    // The parent is matched by its own text and its parent's text; the grandparent text names the
    // parent's parent only for a class added under a grade.
    const QString parentsParent = level == 2 ? grandparentText : QString::fromUtf16(kAppTitle);
    QTreeWidgetItem* parent = nullptr;
    if (level == 1) {
        parent = FindTreeNode(1, parentText, QString::fromUtf16(kAppTitle));
    } else if (level == 2) {
        parent = FindTreeNode(2, parentText, parentsParent);
    }
    if (!parent) return nullptr;
    // The icon follows from the parent; see ChildImage.
    QTreeWidgetItem* node = NewNode(text, ChildImage(parent));
    parent->addChild(node);
    return node;
}

bool TMainForm::DeleteTreeNode(int level, const QString& text, const QString& parentText,
                               const QString& grandparentText) {
    // Deleting an item also deletes its children, so removing a grade removes its classes.
    QTreeWidgetItem* node = FindTreeNode(level, text, parentText, grandparentText);
    if (!node) return false;
    delete node;  // the tree selects another node and runs TreeViewMainChange for it
    return true;
}

bool TMainForm::RenameTreeNode(int level, const QString& newText, const QString& oldText,
                               const QString& parentText, const QString& grandparentText) {
    QTreeWidgetItem* node = FindTreeNode(level, oldText, parentText, grandparentText);
    if (!node) return false;
    // Only the tree text changes. NodeOf's row lookup then finds the row only if the workspace
    // holds the new name.
    node->setText(0, newText);
    return true;
}

// ---- Views --------------------------------------------------------------------------------------

void TMainForm::SetFixedCells(int rows, int cols) {
    // ClearCellMarks leaves the fixed header rows and columns untouched. Negative counts are
    // treated as zero.
    m_fixedRows = qMax(0, rows);
    m_fixedCols = qMax(0, cols);
}

// The presenter fills the grid for a selected node. The refresher, when set, updates the current
// view in place; without it, RefreshCurrentView presents the node again.
void TMainForm::SetViewPresenter(ViewPresenter presenter) { m_presenter = std::move(presenter); }
void TMainForm::SetViewRefresher(ViewPresenter refresher) { m_refresher = std::move(refresher); }

bool TMainForm::BannerShown() const { return m_centre->currentWidget() == m_allPanel; }

void TMainForm::ShowBanner(bool banner) {
    m_centre->setCurrentWidget(banner ? m_allPanel : m_mainPanel);
    // The tree pop-up is offered only while the timetable panel is up.
    m_treePopupOn = !banner;
}

QMenu* TMainForm::TreePopupMenu() const { return m_treePopupOn ? m_popupL : nullptr; }

void TMainForm::TreeViewMainChange(QTreeWidgetItem* node) {
    // Any grid drag in progress is dropped when the selection changes.
    m_drag.gridDragging = false;
    m_grid->unsetCursor();
    const TreeNodeRef ref = NodeOf(node);
    // No node or the root shows the banner. The presenter is still told, even with no project
    // open.
    if (!node || ref.kind == TreeNodeRef::Root) {
        if (m_cellsMarked) ClearCellMarks();
        ShowBanner(true);
        if (m_presenter) m_presenter(ref);
        return;
    }
    // With no project open, other nodes change nothing and the current centre stays.
    if (!m_ws.IsOpen()) return;
    if (m_cellsMarked) ClearCellMarks();
    if (m_presenter) {
        m_presenter(ref);
    } else {
        // Without a presenter, the grid is emptied and the fixed area is reset.
        m_grid->clear();
        m_grid->setRowCount(0);
        m_grid->setColumnCount(0);
        SetFixedCells(0, 0);
    }
    ShowBanner(false);
}

void TMainForm::RefreshCurrentView() {
    QTreeWidgetItem* node = m_tree->currentItem();
    const TreeNodeRef ref = NodeOf(node);
    // There is nothing to refresh with no selection, on the root, or with no project open.
    if (!node || ref.kind == TreeNodeRef::Root || !m_ws.IsOpen()) return;
    if (m_refresher)
        m_refresher(ref);
    else
        TreeViewMainChange(node);
}

void TMainForm::ClearCellMarks() {
    // Removes only the background colours of the non-fixed cells. Items and their text stay.
    for (int r = m_fixedRows; r < m_grid->rowCount(); ++r)
        for (int c = m_fixedCols; c < m_grid->columnCount(); ++c)
            if (QTableWidgetItem* item = m_grid->item(r, c)) item->setData(Qt::BackgroundRole, QVariant());
    m_cellsMarked = false;
}

// ---- Panels -------------------------------------------------------------------------------------

void TMainForm::SetTeacherPanel(QWidget* panel) {
    if (m_teacherPanel == panel) return;
    // The window owns the installed panel, so replacing it deletes the previous one. Passing the
    // current panel again does nothing, and nullptr just removes it.
    delete m_teacherPanel;
    m_teacherPanel = panel;
    if (panel) m_panel21Body->addWidget(panel);
}

void TMainForm::SetManualPanel(QWidget* panel) {
    if (m_manualPanel == panel) return;
    // The same ownership rule applies here as for the teacher panel.
    delete m_manualPanel;
    m_manualPanel = panel;
    if (panel) m_panel3Body->addWidget(panel);
}

void TMainForm::ShowTeacherPanel(bool shown) {
    m_panel2->setVisible(shown);
    if (m_teacherPanel) m_teacherPanel->setVisible(shown);
    // setChecked keeps the menu check mark and its twin in step without dispatching the command.
    m_actions.at(u"STeacherKBItem"_s)->setChecked(shown);
    UpdatePanel1();
}

void TMainForm::ShowManualPanel(bool shown) {
    m_panel3->setVisible(shown);
    if (m_manualPanel) m_manualPanel->setVisible(shown);
    m_actions.at(u"ManualPKItem"_s)->setChecked(shown);
    UpdatePanel1();
}

// isHidden is used rather than isVisible, so the answer holds while the main window itself is
// still hidden.
bool TMainForm::TeacherPanelShown() const { return !m_panel2->isHidden(); }
bool TMainForm::ManualPanelShown() const { return !m_panel3->isHidden(); }

// Panel1, and with it its side of Splitter2, disappears when both of its panels are hidden,
// leaving the grid the full width.
void TMainForm::UpdatePanel1() { m_panel1->setVisible(TeacherPanelShown() || ManualPanelShown()); }

}  // namespace kelvora::app
