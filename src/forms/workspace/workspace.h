#pragma once
// The timetable workspace inside the main window: it draws the view of the selected tree node
// into the main grid, keeps the two docked panels (current-teacher timetable, manual scheduling),
// and runs the hand work on the timetable: placing a subject, deleting a cell's lessons, swapping
// cells, undo and restore, the panel switches and the display options.
//
// Mouse and keyboard events of the grid and of the manual-scheduling list are turned into calls of
// the handlers below (AdvStringGridMouseDown, AdvStringGridMouseUp, ListDropOnGrid, ...); tests call
// the same handlers.
//
// Cells are addressed (row, column) as QTableWidget does; in a week grid the column is the day
// index and the row the period.

#include <QPersistentModelIndex>
#include <QObject>
#include <QPoint>
#include <memory>

#include "forms/shell/main_form.h"
#include "engine/edits/undo_stack.h"
#include "forms/workspace/view_fill.h"

class QDockWidget;
class QTableWidget;

namespace kelvora {
struct LessonMap;
}

namespace kelvora::workspace {

class TTeacherKBForm;
class TManualPKForm;
class FrozenHeaders;
class TUnplacedForm;
class TLoadForm;
class WeekChoice;

class Workspace : public QObject {
    Q_OBJECT

public:
    explicit Workspace(app::TMainForm& form);
    ~Workspace() override;

    // The workspace installed in the window (nullptr before InstallWorkspace).
    static Workspace* Of(const app::TMainForm& form);

    // ---- Views ----------------------------------------------------------------------------
    // TreeViewMainChange's view part: layout and fill for the node, side panels emptied, the
    // manual-scheduling list filled with the node's progress rows.
    void PresentNode(const app::TreeNodeRef& node);
    // RefreshCurrentView: refill the cells of the current view only.
    void RefreshNode(const app::TreeNodeRef& node);
    const ViewModel& View() const { return m_view; }

    // ---- Cell selection ---------------------------------------------------------------------
    // The selected cell (grid's current cell) while the selection is shown.
    bool HasSelectedCell() const;
    int SelectedRow() const;
    int SelectedCol() const;
    // As a click on the cell: makes it current and runs AdvStringGridClickCell.
    void ClickCell(int row, int col);
    void AdvStringGridClickCell(int row, int col);
    void AdvStringGridDblClickCell(int row, int col);

    // ---- Commands ---------------------------------------------------------------------------
    enum class DeleteSender { MenuItem, MainForm };
    void DeletePKItemClick(DeleteSender sender = DeleteSender::MenuItem);
    void ManualTKItemClick();
    void UndoPKItemClick();
    void RestorePKItemClick();
    void STeacherKBItemClick();
    void ManualPKItemClick();
    // SClassItem, SSubjectItem, STeacherItem or SCDItem.
    void DisplayOptionClick(const QString& itemName);

    // ---- Manual scheduling --------------------------------------------------------------------
    void ListViewDblClick();
    void PlaceLessonAtCell(int subject);

    // ---- Drags (what the mouse handlers do) ---------------------------------------------------
    void AdvStringGridMouseDown(int row, int col, Qt::MouseButton button = Qt::LeftButton);
    // The grid's button released with the current cell at (row, col).
    void AdvStringGridMouseUp(int row, int col);
    // A whole grid drag: button down on `from`, released on `to` (x = column, y = row).
    void AdvStringGridDragDrop(QPoint fromCell, QPoint toCell);
    // A list item dragged and released over grid cell (row, col).
    void ListDropOnGrid(int row, int col);
    // A grid drag that started at (row, col) released over the manual-scheduling list.
    void GridDropOnList(int row, int col);

    // ---- Undo -------------------------------------------------------------------------------
    UndoStack& Undo() { return m_undo; }
    // Push: enables save and undo, disables restore.
    void PushUndo(UndoRecord record);
    // Empties the history and disables undo and restore (a load, or a change that renumbers rows).
    void ClearUndoHistory();

    TTeacherKBForm* TeacherPanel() const { return m_teacherPanel; }
    TManualPKForm* ManualPanel() const { return m_manualPanel; }

    // ---- The map of where a picked lesson may go ---------------------------------------------
    // A lesson picked in the manual-scheduling list (the selected subject of the class view) or
    // in a grid cell tints the class's week; Esc, a drop or another view clears it.
    void PickListLesson();
    void PickCellLesson(int row, int col);
    void ShowMapOf(int planRow);
    void ClearMap();
    const LessonMap* Map() const { return m_map.get(); }
    // The plan row picked in the list (0 when the map is of a placed lesson or not shown).
    int MapPlanRow() const { return m_mapPlanRow; }
    // Double-click on an amber cell: asks, then places the picked lesson there and moves the
    // lessons in the way, in one undoable step; refuses with the reason when they cannot move.
    void PlaceMovingBlockersAt(int row, int col);

    // ---- Side windows ---------------------------------------------------------------------
    // The unplaced lessons, the load charts and the cost marks, recomputed from the WorkingSet.
    void RefreshSideWindows();
    // The cost marks of the current view, or none when the option is off (cost_marks_view.cpp).
    void RefreshCostMarks();
    // A row of the unplaced list chosen: its class view opens with the lesson picked.
    void ChooseGap(int planRow, int segment);
    TUnplacedForm* UnplacedPanel() const { return m_unplaced; }
    // The week the views show ("固定课表" or a dated week); hand edits are refused with a message
    // while a dated week is shown.
    WeekChoice* Week() const { return m_week; }
    bool WeekShown() const;
    TLoadForm* LoadPanel() const { return m_load; }
    QDockWidget* UnplacedDock() const { return m_unplacedDock; }
    QDockWidget* LoadDock() const { return m_loadDock; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* Grid() const;
    bool TablesReady() const;  // classes, subjects, teachers and plan rows present
    bool ViewHasRows() const;
    bool IsBodyCell(int row, int col) const;
    void ShowSelection(int row, int col);
    void HideSelection();
    void RefreshTeacherPanel();
    void ClearMarksIfNeeded();
    void EndGridDrag();
    void SetDragCursor(bool on);
    void RefreshCellText(int row, int col, int klass, DayPeriod at);
    void OnProjectLoaded();
    void BuildSideWindows();
    void ShowDragVerdict(int row, int col);
    bool RefuseInWeekView();  // true (and told the user) while a dated week is shown

    app::TMainForm& m_form;
    ViewModel m_view;
    UndoStack m_undo;
    bool m_selectionShown = false;
    bool m_dragCursor = false;
    QPersistentModelIndex m_listDragRow;  // the list row a drag of a subject started on
    TTeacherKBForm* m_teacherPanel = nullptr;
    TManualPKForm* m_manualPanel = nullptr;
    FrozenHeaders* m_frozen = nullptr;
    std::unique_ptr<LessonMap> m_map;
    int m_mapPlanRow = 0;
    TUnplacedForm* m_unplaced = nullptr;
    TLoadForm* m_load = nullptr;
    QDockWidget* m_unplacedDock = nullptr;
    QDockWidget* m_loadDock = nullptr;
    WeekChoice* m_week = nullptr;
    std::size_t m_lastGapCount = 0;  // gaps at the last refresh: the list comes up when gaps appear
};

// Creates the workspace for the window and registers its commands and view hooks.
void InstallWorkspace(app::TMainForm& form);

// Pushes a record of hand work done elsewhere (batch scheduling) onto the window's undo history.
void PushUndoRecord(app::TMainForm& form, UndoRecord record);

}  // namespace kelvora::workspace
