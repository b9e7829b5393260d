/*
 * Links the main window's timetable grid, the manual-scheduling list panel and the current-teacher
 * panel: it draws the view picked in the tree, tracks the selected cell, and turns clicks, drags,
 * keys and menu commands into placements, deletions and swaps on the window's WorkingSet. Every
 * edit path ends in PushUndo, which records an UndoRecord and updates the save, undo and redo
 * actions; undo and restore redraw through the tree's change handler. While WeekChoice shows a
 * dated week, the grid draws that week's copy and each edit path stops at RefuseInWeekView.
 * InstallWorkspace must run first: it creates the single instance, which Workspace::Of finds again
 * by object name, and registers the view and command handlers. Mouse and key input arrives through
 * one event filter installed on the grid, its viewport and the list.
 */
#include "forms/workspace/workspace.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTreeWidget>

#include "engine/rules/checks.h"
#include "engine/edits/hand_edits.h"
#include "engine/analysis/lesson_map.h"
#include "engine/rules/primitives.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/frozen_headers.h"
#include "forms/workspace/grid_painter.h"
#include "forms/workspace/lesson_map_view.h"
#include "forms/workspace/manual_pk_form.h"
#include "forms/workspace/progress_rows.h"
#include "forms/workspace/swapping.h"
#include "forms/workspace/teacher_kb_form.h"
#include "forms/workspace/week_choice.h"
#include "store/database.h"
#include "store/settings.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

namespace {

// QString::fromStdString reads the bytes as UTF-8, so engine names and messages keep their Chinese
// text.
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Both helpers send their text through the shared Messenger instance, with the given widget as the
// parent.
void Inform(QWidget* parent, const QString& text) { app::Messenger::Instance().Information(parent, text); }
void Warn(QWidget* parent, const QString& text) { app::Messenger::Instance().Warning(parent, text); }

const QString kChooseClassView = u"请选择班级课表后再进行此操作！"_s;
const QString kChooseSubject = u"请选择该班相应的课程后再进行此操作！"_s;
const QString kChooseClassCell = u"请选择班级课表中相应的位置后再进行此操作！"_s;
const QString kChooseCell = u"请选择课表中相应的位置后再进行此操作！"_s;
const QString kChooseView = u"请选择相应的课表后再进行此操作！"_s;

// Decides where a drag ends: false for a null or hidden widget, else the global point is mapped
// into the widget and tested against its own rect.
bool IsOver(QWidget* widget, const QPoint& globalPos) {
    if (!widget || !widget->isVisible()) return false;
    const QPoint local = widget->mapFromGlobal(globalPos);
    return widget->rect().contains(local);
}

}  // namespace

// The order matters: the panels are handed to the form before the grid is set up, the delegate is
// installed before FrozenHeaders copies it, and the filters are installed before any input can
// arrive.
Workspace::Workspace(app::TMainForm& form) : QObject(&form), m_form(form) {
    setObjectName(u"Workspace"_s);
    m_teacherPanel = new TTeacherKBForm;
    m_manualPanel = new TManualPKForm;
    m_form.SetTeacherPanel(m_teacherPanel);
    m_form.SetManualPanel(m_manualPanel);

    QTableWidget* grid = Grid();
    // Basic grid setup comes first; the delegate and the frozen header copies are layered on top
    // of it.
    SetupTimetableGrid(grid);
    // Before the frozen headers copy the delegate: the map's marks are drawn by it.
    grid->setItemDelegate(new MapMarkDelegate(grid));
    m_frozen = new FrozenHeaders(grid);
    grid->setStatusTip(u"按'D'键或'Del'键可删除课程"_s);
    // With tracking off, the viewport gets MouseMove only while a button is held, which is all the
    // drag handling in eventFilter needs.
    grid->setMouseTracking(false);
    // Key events reach the grid widget itself and mouse events reach its viewport, so both need
    // the filter; the same holds for the list.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    m_manualPanel->ListView()->viewport()->installEventFilter(this);
    m_manualPanel->ListView()->installEventFilter(this);
    // Selecting a row in the manual list picks that lesson through PickListLesson.
    connect(m_manualPanel->ListView(), &QTreeWidget::itemSelectionChanged, this, [this] { PickListLesson(); });
    BuildSideWindows();

    connect(grid, &QTableWidget::cellClicked, this,
            [this](int row, int col) { AdvStringGridClickCell(row, col); });
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int col) { AdvStringGridDblClickCell(row, col); });
    connect(m_manualPanel, &TManualPKForm::listDoubleClicked, this, [this] { ListViewDblClick(); });
    // A newly loaded project resets the undo history and the map (see OnProjectLoaded).
    connect(&m_form, &app::TMainForm::projectLoaded, this, [this] { OnProjectLoaded(); });
    m_week = new WeekChoice(m_form);
}

Workspace::~Workspace() = default;

// Works only because the constructor sets the object name "Workspace" and the form is the parent;
// returns nullptr before InstallWorkspace has run.
Workspace* Workspace::Of(const app::TMainForm& form) {
    return form.findChild<Workspace*>(u"Workspace"_s, Qt::FindDirectChildrenOnly);
}

QTableWidget* Workspace::Grid() const { return m_form.Grid(); }

// Editing paths need all four tables; if any of classes, subjects, teachers or plan is empty, they
// do nothing.
bool Workspace::TablesReady() const {
    const WorkingSet& ws = m_form.Ws();
    return !ws.classes.empty() && !ws.subjects.empty() && !ws.teachers.empty() && !ws.plan.empty();
}

// ---- Views --------------------------------------------------------------------------------------

void Workspace::PresentNode(const app::TreeNodeRef& node) {
    // All per-view state is reset before the new view is built: the lesson map, any grid drag and
    // its cursor, the teacher panel and the shown-selection flag.
    m_map.reset();
    m_mapPlanRow = 0;
    m_form.Drag().gridDragging = false;
    SetDragCursor(false);
    m_teacherPanel->ClearBody();
    m_selectionShown = false;
    // The root node, or a window with no open project, leaves an empty view and an empty list.
    if (node.kind == app::TreeNodeRef::Root || !m_form.ProjectOpen()) {
        m_view = {};
        m_manualPanel->Clear();
        return;
    }
    // A term set since the load (in another dialog) makes the week choice usable.
    if (!m_week->Term()) m_week->ReloadTerm();
    // The layout and the progress rows come from the permanent WorkingSet, while the cell texts
    // come from ShownWorkingSet, which is the dated week's copy while a week is shown.
    const WorkingSet& ws = m_form.Ws();
    m_view = BuildViewModel(ws, node);
    QTableWidget* grid = Grid();
    ApplyLayout(grid, m_view.layout);
    m_frozen->Apply(m_view.layout);
    m_form.SetFixedCells(m_view.layout.fixedRows, m_view.layout.fixedCols);
    const WorkingSet& shown = ShownWorkingSet(m_form);
    WriteBody(grid, m_view.layout, FillViewTexts(shown, m_view, CellOptionsOf(m_form.Display())),
              FillViewToolTips(shown, m_view, CellOptionsOf(m_form.Display())));
    // Tints only apply to a dated week; the permanent timetable has no covered or swapped lessons.
    if (WeekShown()) TintChangedCells(grid, m_view.layout);
    // The list's progress rows always describe the permanent timetable, even while a week is
    // shown.
    m_manualPanel->ShowRows(BuildProgressRows(ws, node));
    // A redraw follows every change of the timetable (runs, undo, editors).
    RefreshSideWindows();
}

// A cheap redraw: if the kind, node row, items or row and column counts differ from the current
// view model, the full PresentNode runs; otherwise only the body texts, tints and side windows are
// rewritten, and layout and frozen headers are kept.
void Workspace::RefreshNode(const app::TreeNodeRef& node) {
    if (node.kind == app::TreeNodeRef::Root || !m_form.ProjectOpen()) return;
    // A refresh after an editor added or removed rows needs the new layout as well.
    const ViewModel fresh = BuildViewModel(m_form.Ws(), node);
    if (fresh.kind != m_view.kind || fresh.nodeRow != m_view.nodeRow || fresh.items != m_view.items ||
        fresh.layout.rows != m_view.layout.rows || fresh.layout.cols != m_view.layout.cols) {
        PresentNode(node);
        return;
    }
    // Any lesson map drawn on the old body would no longer match the rewritten cells.
    ClearMap();
    const WorkingSet& shown = ShownWorkingSet(m_form);
    WriteBody(Grid(), m_view.layout, FillViewTexts(shown, m_view, CellOptionsOf(m_form.Display())),
              FillViewToolTips(shown, m_view, CellOptionsOf(m_form.Display())));
    if (WeekShown()) TintChangedCells(Grid(), m_view.layout);
    RefreshSideWindows();
}

// ---- Cell selection -----------------------------------------------------------------------------

bool Workspace::ViewHasRows() const {
    // False for no view or when the layout has only header rows (for example rows 3 and fixedRows
    // 3). A week grid counts as having rows whenever the format has periods, even if its first
    // body cell is empty.
    const GridLayout& layout = m_view.layout;
    if (m_view.kind == ViewKind::None || layout.rows <= layout.fixedRows) return false;
    return !CellTextAt(Grid(), layout.fixedRows, 0).isEmpty() ||
           (IsWeekGrid(m_view.kind) && m_form.Ws().format.PeriodCount() > 0);
}

// A cell is in the body when it lies past the fixed header rows and columns and inside the grid's
// current row and column counts.
bool Workspace::IsBodyCell(int row, int col) const {
    const GridLayout& layout = m_view.layout;
    return m_view.kind != ViewKind::None && row >= layout.fixedRows && col >= layout.fixedCols &&
           row < Grid()->rowCount() && col < Grid()->columnCount();
}

// The grid keeps a current cell even after HideSelection switches to NoSelection, so
// m_selectionShown is what says a selection is really visible.
bool Workspace::HasSelectedCell() const {
    return m_selectionShown && IsBodyCell(Grid()->currentRow(), Grid()->currentColumn());
}
int Workspace::SelectedRow() const { return Grid()->currentRow(); }
int Workspace::SelectedCol() const { return Grid()->currentColumn(); }

// SingleSelection has to be restored because HideSelection leaves the grid in NoSelection mode,
// where setCurrentCell would select nothing.
void Workspace::ShowSelection(int row, int col) {
    QTableWidget* grid = Grid();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setCurrentCell(row, col, QItemSelectionModel::ClearAndSelect);
    m_selectionShown = true;
}

void Workspace::HideSelection() {
    QTableWidget* grid = Grid();
    grid->clearSelection();
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_selectionShown = false;
}

// Lets other code click a cell: the bounds check keeps setCurrentCell to real cells, then the same
// path as a mouse click runs.
void Workspace::ClickCell(int row, int col) {
    if (row >= 0 && col >= 0 && row < Grid()->rowCount() && col < Grid()->columnCount())
        Grid()->setCurrentCell(row, col);
    AdvStringGridClickCell(row, col);
}

// Clicks outside the body are ignored; the selection is shown only when the view has rows, while
// the teacher panel is refreshed in either case.
void Workspace::AdvStringGridClickCell(int row, int col) {
    if (!IsBodyCell(row, col)) return;
    if (ViewHasRows()) ShowSelection(row, col);
    RefreshTeacherPanel();
}

// Any pending grid drag ends first, because a double click also delivers a press.
void Workspace::AdvStringGridDblClickCell(int row, int col) {
    m_form.Drag().gridDragging = false;
    SetDragCursor(false);
    if (!IsBodyCell(row, col)) return;
    // With a list lesson's map active in a class week view, a double click places that lesson's
    // moving blockers instead of starting a swap.
    if (m_map && m_mapPlanRow > 0 && m_view.kind == ViewKind::ClassWeek) {
        PlaceMovingBlockersAt(row, col);
        return;
    }
    // Selects the cell first when needed, because ManualTKItemClick works on the selected cell.
    if (!HasSelectedCell() || SelectedRow() != row || SelectedCol() != col) AdvStringGridClickCell(row, col);
    m_form.RunCommand(u"ManualTKItem"_s);
}

// The body is cleared before the checks, so a cell that no longer qualifies leaves the panel empty
// rather than showing the previous teachers.
void Workspace::RefreshTeacherPanel() {
    if (!TablesReady()) return;
    m_teacherPanel->ClearBody();
    if (!HasSelectedCell() || !m_form.TeacherPanelShown()) return;
    // PanelSelectionOf may find nothing to show for the cell (no value), and then the panel stays
    // empty.
    const auto selection = PanelSelectionOf(m_form.Ws(), m_view, SelectedRow(), SelectedCol());
    if (!selection) return;
    m_teacherPanel->ShowTeachers(m_form.Ws(), selection->teachers, selection->highlight);
}

void Workspace::ClearMarksIfNeeded() {
    if (m_form.CellsMarked()) m_form.ClearCellMarks();
}

// QApplication override cursors stack, so the m_dragCursor guard makes each set pair with exactly
// one restore; calling it twice with the same value is a no-op.
void Workspace::SetDragCursor(bool on) {
    if (on == m_dragCursor) return;
    m_dragCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Workspace::EndGridDrag() {
    m_form.Drag().gridDragging = false;
    SetDragCursor(false);
}

// Rebuilds one cell's text from the permanent WorkingSet's grid at the given day and period, after
// a hand placement changed it.
void Workspace::RefreshCellText(int row, int col, int klass, DayPeriod at) {
    const WorkingSet& ws = m_form.Ws();
    SetCellTextAt(Grid(), row, col,
                  CellText(NameTable(ws), klass, ws.grid.Cell(at.day, at.period, klass),
                           CellOptionsOf(m_form.Display())));
}

// ---- Manual scheduling --------------------------------------------------------------------------

void Workspace::ListViewDblClick() {
    // Paints green every cell where some plan row of the selected class and subject may be placed;
    // SetCellsMarked lets ClearMarksIfNeeded remove the paint later.
    ClearMap();
    if (RefuseInWeekView()) return;
    m_form.SetCellsMarked(true);
    HideSelection();
    if (!TablesReady()) return;
    if (m_view.kind != ViewKind::ClassWeek) {
        Inform(&m_form, kChooseClassView);
        return;
    }
    if (m_manualPanel->SelectedCount() == 0) {
        Inform(&m_form, kChooseSubject);
        return;
    }
    WorkingSet& ws = m_form.Ws();
    const int klass = m_view.nodeRow;
    // The subject name is read from column 1 of the first selected list item and looked up by
    // name.
    const QString name = m_manualPanel->ListView()->selectedItems().first()->text(1).trimmed();
    const int subject = ws.SubjectRowOfName(name.toStdString());
    std::vector<int> planRows;
    // Plan rows are numbered from 1, so index i becomes row i + 1; a class and subject may have
    // several plan rows.
    for (size_t i = 0; i < ws.plan.size(); ++i)
        if (ws.plan[i].klass == klass && ws.plan[i].subject == subject)
            planRows.push_back(static_cast<int>(i) + 1);
    QTableWidget* grid = Grid();
    // PaintCell takes row then column, so p runs down the period rows and d across the day
    // columns, starting at column 2.
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
            // Each cell is first reset with an invalid QColor, which removes any earlier mark.
            PaintCell(grid, p, d, QColor());
            for (int r : planRows) {
                const PlacementVerdict verdict = JudgePlacement(ws, r, d, p);
                // Plan rows are tried in order: the first Ok paints the cell, while a venue-adjust
                // conflict stops trying the remaining rows and leaves the cell unpainted.
                if (verdict == PlacementVerdict::VenueAdjustConflict) break;
                if (verdict == PlacementVerdict::Ok) {
                    PaintCell(grid, p, d, kMoneyGreen);
                    break;
                }
            }
        }
}

// Tries every plan row of the view's class and the given subject at the selected cell; each
// refusal shows its verdict message and the loop goes on, and each Ok placement pushes its own
// undo record and updates the list row and the cell text.
void Workspace::PlaceLessonAtCell(int subject) {
    ClearMarksIfNeeded();
    if (!HasSelectedCell() || !TablesReady() || m_view.kind != ViewKind::ClassWeek) return;
    if (RefuseInWeekView()) return;
    WorkingSet& ws = m_form.Ws();
    const int row = SelectedRow(), col = SelectedCol();
    const auto at = CellDayPeriod(m_view.kind, row, col, ws.format);
    const int klass = m_view.nodeRow;
    // at is empty when the cell maps to no day and period; rows are numbered from 1, so values
    // below 1 stop here.
    if (!at || klass < 1 || subject < 1) return;
    for (size_t i = 0; i < ws.plan.size(); ++i) {
        const PlanRow& plan = ws.plan[i];
        if (plan.klass != klass || plan.subject != subject) continue;
        const int planRow = static_cast<int>(i) + 1;
        const PlacementVerdict verdict = JudgePlacement(ws, planRow, at->day, at->period);
        if (verdict != PlacementVerdict::Ok) {
            Warn(&m_form, Utf8(VerdictMessage(verdict)));
            continue;
        }
        UndoRecord record;
        record.kind = UndoKind::Placement;
        record.lessons.push_back(PlaceHandLesson(ws, planRow, at->day, at->period));
        m_manualPanel->UpdateRow(ws, Utf8(ws.Subject(subject).name));
        PushUndo(std::move(record));
        RefreshCellText(row, col, klass, *at);
    }
}

// DeleteSender::MainForm means a grid cell was dropped on the list: the cell comes from the drag's
// source, not from the selection, and it only has to be a body cell.
void Workspace::DeletePKItemClick(DeleteSender sender) {
    ClearMap();
    ClearMarksIfNeeded();
    const bool fromDrag = sender == DeleteSender::MainForm;
    const int row = fromDrag ? m_form.Drag().sourceRow : SelectedRow();
    const int col = fromDrag ? m_form.Drag().sourceCol : SelectedCol();
    const bool cellChosen = fromDrag ? IsBodyCell(row, col) : HasSelectedCell();
    if (m_view.kind != ViewKind::ClassWeek || !cellChosen) {
        Inform(&m_form, kChooseClassCell);
        return;
    }
    if (!TablesReady() || RefuseInWeekView()) return;
    WorkingSet& ws = m_form.Ws();
    const auto at = CellDayPeriod(m_view.kind, row, col, ws.format);
    const int klass = m_view.nodeRow;
    // A cell with no lesson of this class in the permanent grid is left alone without a message.
    if (!at || klass < 1 || !ws.grid.Contains(at->day, at->period, klass)) return;
    SetCellTextAt(Grid(), row, col, QString());
    UndoRecord record;
    record.kind = UndoKind::Deletion;
    // DeleteCellLessons returns what was removed, which is both the undo data and the list of
    // subjects whose progress rows must be updated.
    record.lessons = DeleteCellLessons(ws, at->day, at->period, klass);
    ws.Class(klass).changed = true;
    for (const UndoLesson& lesson : record.lessons)
        m_manualPanel->UpdateRow(ws, Utf8(ws.Subject(lesson.lesson.subject).name));
    // Nothing is recorded when nothing was deleted; the re-click then refreshes the selection and
    // the teacher panel.
    if (!record.Empty()) PushUndo(std::move(record));
    if (HasSelectedCell()) AdvStringGridClickCell(SelectedRow(), SelectedCol());
}

// ---- Swapping -----------------------------------------------------------------------------------

void Workspace::ManualTKItemClick() {
    // Shows where the selected lesson can move: the source is painted sky blue and each swap
    // target money green. It only marks cells; the exchange itself happens on a drag.
    ClearMap();
    ClearMarksIfNeeded();
    if (!TablesReady() || RefuseInWeekView()) return;
    if (!HasSelectedCell()) {
        Inform(&m_form, kChooseCell);
        return;
    }
    WorkingSet& ws = m_form.Ws();
    const int row = SelectedRow(), col = SelectedCol();
    const auto source = CellDayPeriod(m_view.kind, row, col, ws.format);
    if (!source) return;
    // An empty class list means the cell holds nothing that can be swapped, and nothing is
    // painted.
    const std::vector<int> classes = SwapClasses(ws, m_view, row, *source);
    if (classes.empty()) return;
    m_form.SetCellsMarked(true);
    QTableWidget* grid = Grid();
    PaintCell(grid, row, col, kSkyBlue);
    for (const DayPeriod& target : SwapTargets(ws, classes, *source)) {
        // GridCellOf maps each target day and period back to a grid cell, using the source row for
        // context.
        const auto [r, c] = GridCellOf(m_view.kind, row, target, ws.format);
        PaintCell(grid, r, c, kMoneyGreen);
    }
}

// Only a left press starts a grid drag; it records the source even off the body, for example at
// row and column -1 when the press hits no cell.
void Workspace::AdvStringGridMouseDown(int row, int col, Qt::MouseButton button) {
    app::DragState& drag = m_form.Drag();
    if (button != Qt::LeftButton) {
        drag.gridDragging = false;
        SetDragCursor(false);
        return;
    }
    drag.gridDragging = true;
    drag.sourceRow = row;
    drag.sourceCol = col;
    // Pressing on a body cell selects it, so that a drag can start from any cell.
    if (IsBodyCell(row, col) && ViewHasRows()) ShowSelection(row, col);
    // A lesson picked in the list keeps its map while the target cell is chosen; otherwise the
    // pressed lesson is picked.
    if (m_mapPlanRow == 0 && IsBodyCell(row, col) && m_view.kind == ViewKind::ClassWeek && !WeekShown()) {
        ClearMarksIfNeeded();
        PickCellLesson(row, col);
    }
}

// A release without a drag is a plain click. Otherwise the checks run in order (tables, selection,
// same cell, dated week) before any map is cleared or the exchange is tried.
void Workspace::AdvStringGridMouseUp(int row, int col) {
    app::DragState& drag = m_form.Drag();
    if (!drag.gridDragging) {
        AdvStringGridClickCell(row, col);
        return;
    }
    ClearMarksIfNeeded();
    if (!TablesReady()) {
        EndGridDrag();
        return;
    }
    if (!HasSelectedCell()) {
        EndGridDrag();
        Inform(&m_form, kChooseCell);
        return;
    }
    // Dropping on the source cell is not a swap.
    if (row == drag.sourceRow && col == drag.sourceCol) {
        EndGridDrag();
        return;
    }
    if (WeekShown()) {
        EndGridDrag();
        RefuseInWeekView();
        return;
    }
    ClearMap();
    WorkingSet& ws = m_form.Ws();
    const int sourceRow = drag.sourceRow, sourceCol = drag.sourceCol;
    const auto source = CellDayPeriod(m_view.kind, sourceRow, sourceCol, ws.format);
    const auto target = CellDayPeriod(m_view.kind, row, col, ws.format);
    // Both endings re-click the target so the selection and the teacher panel follow the drop.
    auto finish = [&] {
        EndGridDrag();
        AdvStringGridClickCell(row, col);
    };
    if (!source || !target) {
        finish();
        return;
    }
    auto refuse = [&](const QString& text) {
        EndGridDrag();
        Inform(&m_form, text);
        AdvStringGridClickCell(row, col);
    };
    // In overview views each row belongs to one teacher, venue or class, and a swap must stay
    // within the owner of the source row.
    if (IsOverview(m_view.kind) && SwapOwner(m_view, sourceRow) != SwapOwner(m_view, row)) {
        switch (m_view.kind) {
            case ViewKind::TeacherOverview:
                return refuse(u"对不起，不同教师之间不能进行调课！"_s);
            case ViewKind::VenueOverview:
                return refuse(u"对不起，不同场地之间不能进行调课！"_s);
            default:
                return refuse(u"对不起，不同班级之间不能进行调课！"_s);
        }
    }
    // Both periods must fall in the same segment range of the day.
    if (SegmentOfPeriod(ws, source->period).range != SegmentOfPeriod(ws, target->period).range)
        return refuse(u"对不起，不同时段之间不能进行调课！"_s);

    const std::vector<int> classes = SwapClasses(ws, m_view, sourceRow, *source);
    if (!classes.empty()) {
        m_form.SetCellsMarked(true);
        PaintCell(Grid(), sourceRow, sourceCol, kSkyBlue);
        // FirstSwapConflict returns 0 when the exchange is allowed, otherwise a code whose message
        // is shown, and the grid is left unchanged.
        const int code = FirstSwapConflict(ws, classes, *source, *target);
        if (code != 0) {
            Inform(&m_form, Utf8(SwapMessage(code)));
        } else {
            UndoRecord record;
            record.kind = UndoKind::Swap;
            record.swaps =
                ExchangeCells(ws, classes, source->day, source->period, target->day, target->period);
            PushUndo(std::move(record));
            // Redraw the whole view: in teacher and venue views the exchanged class cells may hold
            // other teachers' or venues' lessons, and odd/even venue lessons may have been renumbered.
            WriteBody(Grid(), m_view.layout, FillViewTexts(ws, m_view, CellOptionsOf(m_form.Display())),
                      FillViewToolTips(ws, m_view, CellOptionsOf(m_form.Display())));
            // The source cell is painted again after the rewrite, so the moved lesson's origin
            // stays marked.
            PaintCell(Grid(), sourceRow, sourceCol, kSkyBlue);
        }
    }
    finish();
}

// Replays a drag as a press, a move of the current cell and a release; the QPoints hold the column
// in x and the row in y.
void Workspace::AdvStringGridDragDrop(QPoint fromCell, QPoint toCell) {
    AdvStringGridMouseDown(fromCell.y(), fromCell.x());
    if (toCell.y() >= 0 && toCell.x() >= 0 && toCell.y() < Grid()->rowCount() &&
        toCell.x() < Grid()->columnCount())
        Grid()->setCurrentCell(toCell.y(), toCell.x());
    if (m_selectionShown && IsBodyCell(toCell.y(), toCell.x())) ShowSelection(toCell.y(), toCell.x());
    AdvStringGridMouseUp(toCell.y(), toCell.x());
}

// Drops a list lesson on a grid cell. The list selection is first set back to the row where the
// drag began, because the move handler consumed the events that would have changed it.
void Workspace::ListDropOnGrid(int row, int col) {
    m_form.Drag().listDragging = false;
    SetDragCursor(false);
    ClearMap();
    if (m_listDragRow.isValid()) {
        QTreeWidget* list = m_manualPanel->ListView();
        list->setCurrentIndex(m_listDragRow);
        list->selectionModel()->select(m_listDragRow,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_listDragRow = QPersistentModelIndex();
    }
    if (IsBodyCell(row, col) && ViewHasRows()) ShowSelection(row, col);
    if (m_view.kind != ViewKind::ClassWeek) {
        Inform(&m_form, kChooseClassView);
        return;
    }
    // Exactly one subject must be selected, since PlaceLessonAtCell takes a single subject.
    if (m_manualPanel->SelectedCount() != 1) {
        Inform(&m_form, kChooseSubject);
        return;
    }
    // A drop off the body, passed as -1 and -1, still gets the view and subject checks above but
    // places nothing.
    if (!IsBodyCell(row, col)) return;
    const int subject = m_form.Ws().SubjectRowOfName(m_manualPanel->SelectedName().toStdString());
    PlaceLessonAtCell(subject);
}

// Dropping a grid cell on the list deletes its lessons: the source is stored in the drag state so
// that DeletePKItemClick with MainForm reads it from there.
void Workspace::GridDropOnList(int row, int col) {
    app::DragState& drag = m_form.Drag();
    drag.sourceRow = row;
    drag.sourceCol = col;
    drag.gridDragging = false;
    SetDragCursor(false);
    DeletePKItemClick(DeleteSender::MainForm);
}

// ---- The dated week ------------------------------------------------------------------------------

bool Workspace::WeekShown() const { return m_week && m_week->WeekShown(); }

// Returns true after telling the user that hand edits of the permanent timetable are blocked while
// a dated week is shown; each caller then stops.
bool Workspace::RefuseInWeekView() {
    if (!WeekShown()) return false;
    Inform(&m_form,
           u"当前显示的是某一周的课表，不能在此修改固定课表。\n"
           u"请先把工具栏的“显示”改回“固定课表”；本周的代课和调课请在“缺勤代课”中安排。"_s);
    return true;
}

// ---- Undo and restore ---------------------------------------------------------------------------

void Workspace::PushUndo(UndoRecord record) {
    m_undo.Push(std::move(record));
    m_form.SetSaveEnabled(true);
    m_form.SetUndoEnabled(true);
    m_form.SetRedoEnabled(false);
    RefreshSideWindows();
}

// Save is left alone: clearing the history does not change the project.
void Workspace::ClearUndoHistory() {
    m_undo.Clear();
    m_form.SetUndoEnabled(false);
    m_form.SetRedoEnabled(false);
}

// Undo changes the WorkingSet directly; the redraw comes from rerunning the tree's change handler
// on the current item.
void Workspace::UndoPKItemClick() {
    if (!m_undo.CanUndo()) {
        m_form.SetUndoEnabled(false);  // the history was emptied elsewhere
        return;
    }
    m_undo.Undo(m_form.Ws());
    m_form.SetSaveEnabled(true);
    m_form.SetRedoEnabled(true);
    m_form.SetUndoEnabled(m_undo.CanUndo());
    m_form.TreeViewMainChange(m_form.Tree()->currentItem());
}

// Mirror of UndoPKItemClick: redo stays enabled only while the history still has steps to restore.
void Workspace::RestorePKItemClick() {
    if (!m_undo.CanRestore()) {
        m_form.SetRedoEnabled(false);
        return;
    }
    m_undo.Restore(m_form.Ws());
    m_form.SetSaveEnabled(true);
    m_form.SetUndoEnabled(true);
    m_form.SetRedoEnabled(m_undo.CanRestore());
    m_form.TreeViewMainChange(m_form.Tree()->currentItem());
}

// The history, the panel format and any map belong to the previous project and are reset.
void Workspace::OnProjectLoaded() {
    ClearUndoHistory();
    m_teacherPanel->FormShow(m_form.Ws().format);
    ClearMap();
    RefreshSideWindows();
}

// ---- Panels and display options -----------------------------------------------------------------

void Workspace::STeacherKBItemClick() {
    // The new visibility is stored as 1 or 0 so that it persists between sessions.
    const bool show = !m_form.TeacherPanelShown();
    m_form.ShowTeacherPanel(show);
    if (show) m_teacherPanel->FormShow(m_form.Ws().format);
    store::WriteSetting(m_form.Db().Connection(), QString::fromUtf16(store::kShowTeacherPanel), show ? 1 : 0,
                        false);
}

void Workspace::ManualPKItemClick() {
    const bool show = !m_form.ManualPanelShown();
    m_form.ShowManualPanel(show);
    store::WriteSetting(m_form.Db().Connection(), QString::fromUtf16(store::kShowManualPanel), show ? 1 : 0,
                        false);
}

// Copies the options, flips the flag named by the menu item, stores the options back, redraws, and
// saves the new value; an unknown item name changes nothing.
void Workspace::DisplayOptionClick(const QString& itemName) {
    ClearMarksIfNeeded();
    if (m_form.SelectedNode().kind == app::TreeNodeRef::Root) {
        Inform(&m_form, kChooseView);
        return;
    }
    app::DisplayOptions options = m_form.Display();
    bool* flag = nullptr;
    const char16_t* setName = nullptr;
    if (itemName == u"SClassItem"_s) {
        flag = &options.showClassName;
        setName = store::kShowClassName;
    } else if (itemName == u"SSubjectItem"_s) {
        flag = &options.showSubjectName;
        setName = store::kShowSubjectName;
    } else if (itemName == u"STeacherItem"_s) {
        flag = &options.showTeacherName;
        setName = store::kShowTeacherName;
    } else if (itemName == u"SCDItem"_s) {
        flag = &options.showVenueName;
        setName = store::kShowVenueName;
    } else if (itemName == u"SCostItem"_s) {
        flag = &options.markCosts;
        setName = app::kMarkCostsSetting;
    }
    if (!flag) return;
    *flag = !*flag;
    m_form.SetDisplay(options);
    m_form.RefreshCurrentView();
    // The flag's address tells the cost-marking switch apart from the name switches, which share
    // one storage call keyed by setName.
    if (flag == &options.markCosts)
        app::StoreMarkCosts(m_form.Db().Connection(), *flag);
    else
        app::StoreDisplaySwitch(m_form.Db().Connection(), QString::fromUtf16(setName), *flag);
}

// ---- Mouse and keys -----------------------------------------------------------------------------

bool Workspace::eventFilter(QObject* watched, QEvent* event) {
    QTableWidget* grid = Grid();
    QWidget* list = m_manualPanel->ListView()->viewport();
    // Escape is only consumed while a map is shown; otherwise it reaches the widget as usual.
    if ((watched == grid || watched == m_manualPanel->ListView()) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_map) {
        ClearMap();
        if (watched == m_manualPanel->ListView()) m_manualPanel->ListView()->clearSelection();
        return true;
    }
    if (watched == grid && event->type() == QEvent::KeyPress && m_map && m_mapPlanRow > 0 &&
        (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
        // Enter on a cell does what a double click does while a lesson of the list is picked.
        if (IsBodyCell(grid->currentRow(), grid->currentColumn()))
            PlaceMovingBlockersAt(grid->currentRow(), grid->currentColumn());
        return true;
    }
    if (watched == grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // 'D' deletes with or without Shift or Ctrl (the key, not the letter typed); Alt+D is left
        // to the menu bar.
        const bool plainOrShiftOrCtrl =
            !(key->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier));
        // Delete goes through the registered command, so the same handler runs as for the menu
        // item.
        if (key->key() == Qt::Key_Delete || (key->key() == Qt::Key_D && plainOrShiftOrCtrl)) {
            m_form.RunCommand(u"DeletePKItem"_s);
            return true;
        }
    } else if (watched == grid && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys move the current cell, so each real release refreshes the selection and the
        // teacher panel; auto-repeat releases are skipped.
        if (!key->isAutoRepeat()) AdvStringGridClickCell(grid->currentRow(), grid->currentColumn());
    } else if (watched == grid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A press on no cell reports row and column -1.
            const QModelIndex index = grid->indexAt(mouse->position().toPoint());
            AdvStringGridMouseDown(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1,
                                   mouse->button());
            // Only the left button selects a cell: another button must not move the current cell
            // behind the selection handling (the current-teacher panel would show the old one).
            if (mouse->button() != Qt::LeftButton) return true;
        } else if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a move with the left button alone, during a grid drag, is handled.
            if (mouse->buttons() == Qt::LeftButton && m_form.Drag().gridDragging) {
                const QModelIndex index = grid->indexAt(mouse->position().toPoint());
                const app::DragState& drag = m_form.Drag();
                // The drag cursor appears once the pointer leaves the source cell.
                if (!index.isValid() || index.row() != drag.sourceRow || index.column() != drag.sourceCol)
                    SetDragCursor(true);
                if (index.isValid()) ShowDragVerdict(index.row(), index.column());
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Releases of other buttons pass through untouched.
            if (mouse->button() != Qt::LeftButton) return false;
            const QPoint global = mouse->globalPosition().toPoint();
            app::DragState& drag = m_form.Drag();
            // A grid drag released over the list viewport deletes the source cell.
            if (drag.gridDragging && IsOver(list, global)) {
                GridDropOnList(drag.sourceRow, drag.sourceCol);
                return true;
            }
            const QModelIndex index = grid->indexAt(grid->viewport()->mapFromGlobal(global));
            // A release outside the viewport, on no cell, or over the frozen header copies ends
            // the drag and lets the event go on.
            if (!IsOver(grid->viewport(), global) || !index.isValid() || m_frozen->Covers(global)) {
                EndGridDrag();
                return false;
            }
            if (drag.gridDragging && (index.row() != drag.sourceRow || index.column() != drag.sourceCol)) {
                grid->setCurrentCell(index.row(), index.column());
                if (m_selectionShown) ShowSelection(index.row(), index.column());
                AdvStringGridMouseUp(index.row(), index.column());
                return true;  // the exchange is handled; no click on the target
            }
            // A release on the source cell ends the drag without consuming the event, so the
            // grid's own click handling still runs.
            EndGridDrag();
        }
    } else if (watched == list) {
        app::DragState& drag = m_form.Drag();
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press starts a list drag; its row is kept as a persistent index, which
            // follows the row if the list model changes during the drag.
            drag.listDragging = mouse->button() == Qt::LeftButton;
            m_listDragRow =
                drag.listDragging
                    ? QPersistentModelIndex(m_manualPanel->ListView()->indexAt(mouse->position().toPoint()))
                    : QPersistentModelIndex();
            if (!drag.listDragging) SetDragCursor(false);
        } else if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() == Qt::LeftButton && drag.listDragging) {
                const QPoint global = mouse->globalPosition().toPoint();
                if (IsOver(grid->viewport(), global) && !m_frozen->Covers(global)) {
                    SetDragCursor(true);
                    const QModelIndex index = grid->indexAt(grid->viewport()->mapFromGlobal(global));
                    if (index.isValid() && IsBodyCell(index.row(), index.column()) && ViewHasRows())
                        ShowSelection(index.row(), index.column());
                    if (index.isValid()) ShowDragVerdict(index.row(), index.column());
                }
                return true;  // the drag carries the row it started on: rows crossed are not selected
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && drag.listDragging) {
                drag.listDragging = false;
                SetDragCursor(false);
                const QPoint global = mouse->globalPosition().toPoint();
                // A release over the frozen header copies counts as off the body and is passed on
                // as -1, -1.
                if (IsOver(grid->viewport(), global)) {
                    const QModelIndex index = m_frozen->Covers(global)
                                                  ? QModelIndex()
                                                  : grid->indexAt(grid->viewport()->mapFromGlobal(global));
                    ListDropOnGrid(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
                }
            }
            // The remembered row is forgotten on every release, whether or not a drop happened.
            m_listDragRow = QPersistentModelIndex();
        }
    }
    return false;
}

// ---- Installation -------------------------------------------------------------------------------

void InstallWorkspace(app::TMainForm& form) {
    if (Workspace::Of(form)) return;
    auto* ws = new Workspace(form);
    form.SetViewPresenter([ws](const app::TreeNodeRef& node) { ws->PresentNode(node); });
    form.SetViewRefresher([ws](const app::TreeNodeRef& node) { ws->RefreshNode(node); });
    form.SetCommandHandler(u"UndoPKItem"_s, [ws] { ws->UndoPKItemClick(); });
    form.SetCommandHandler(u"RestorePKItem"_s, [ws] { ws->RestorePKItemClick(); });
    form.SetCommandHandler(u"ManualTKItem"_s, [ws] { ws->ManualTKItemClick(); });
    form.SetCommandHandler(u"DeletePKItem"_s, [ws] { ws->DeletePKItemClick(); });
    form.SetCommandHandler(u"STeacherKBItem"_s, [ws] { ws->STeacherKBItemClick(); });
    form.SetCommandHandler(u"ManualPKItem"_s, [ws] { ws->ManualPKItemClick(); });
    // Each display switch shares one handler, with the item name captured by value.
    for (const QString& name :
         {u"SClassItem"_s, u"SSubjectItem"_s, u"STeacherItem"_s, u"SCDItem"_s, u"SCostItem"_s})
        form.SetCommandHandler(name, [ws, name] { ws->DisplayOptionClick(name); });
}

// Lets other code record an edit in the same history; it does nothing before InstallWorkspace has
// run.
void PushUndoRecord(app::TMainForm& form, UndoRecord record) {
    if (Workspace* ws = Workspace::Of(form)) ws->PushUndo(std::move(record));
}

}  // namespace kelvora::workspace
