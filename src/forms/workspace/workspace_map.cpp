// The workspace's map of where a picked lesson may go, and the side windows that follow the
// timetable (unplaced lessons, load at a glance).
#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>

#include "engine/analysis/lesson_map.h"
#include "engine/rules/primitives.h"
#include "engine/analysis/unplaced_lessons.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/grid_painter.h"
#include "forms/workspace/lesson_map_view.h"
#include "forms/workspace/load_form.h"
#include "forms/workspace/manual_pk_form.h"
#include "forms/workspace/unplaced_form.h"
#include "forms/workspace/workspace.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

namespace {

// Every std::string from the working set reaches Qt through this helper and is read as UTF-8.
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Plan rows are numbered from 1, so planRow 1 reads ws.plan[0], and the caller must keep planRow
// within 1..plan.size(). The teacher's name is added in full-width brackets only when the row has
// a teacher (teacher > 0).
QString LessonTitle(const WorkingSet& ws, int planRow) {
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    QString s = Utf8(ws.Subject(row.subject).name);
    if (row.teacher > 0) s += u"（"_s + Utf8(ws.Teacher(row.teacher).name) + u"）"_s;
    return s;
}

// Day name from MapDayName followed by the period number; the placement question uses it both for
// the target cell and for each blocking lesson.
QString AtText(int day, int period) { return Utf8(MapDayName(day)) + u"第%1节"_s.arg(period); }

}  // namespace

// ---- The map ------------------------------------------------------------------------------------

void Workspace::ClearMap() {
    // The tint is taken off the grid only when a map was shown, using the layout's fixed row and
    // column counts. Resetting m_mapPlanRow to 0 is what MapPlanRow reports as no list pick.
    if (m_map) ClearLessonMap(Grid(), m_view.layout.fixedRows, m_view.layout.fixedCols);
    m_map.reset();
    m_mapPlanRow = 0;
}

// Always clears the old map first, so a refused request leaves the grid untinted. Only a
// class-week view gets a map, and only for a plan row of the class the view shows; row 0, a row
// past the plan size, or another class's row returns with no map.
void Workspace::ShowMapOf(int planRow) {
    ClearMap();
    WorkingSet& ws = m_form.Ws();
    if (m_view.kind != ViewKind::ClassWeek || planRow < 1 || planRow > static_cast<int>(ws.plan.size()))
        return;
    if (ws.plan[static_cast<std::size_t>(planRow - 1)].klass != m_view.nodeRow) return;
    // Built per pick: the lookups follow the plan and rules, which editors may have changed.
    const RankingLookups lookups(ws);
    // The map is kept in m_map so that ShowDragVerdict and PlaceMovingBlockersAt later read the
    // same cells that were painted.
    m_map = std::make_unique<LessonMap>(BuildLessonMap(ws, lookups, m_form.Settings(), WorkItem{planRow, 1}));
    m_mapPlanRow = planRow;
    PaintLessonMap(Grid(), ws, *m_map);
}

void Workspace::PickListLesson() {
    // While a list drag is in progress and a list-picked map is shown, the map stays on the row
    // picked when the drag began, even if the list selection changes.
    if (m_form.Drag().listDragging && m_mapPlanRow > 0) return;  // the drag carries the row it started on
    // Anything but exactly one selected subject, in a class week with full tables, clears a
    // list-picked map. A map of a placed lesson (m_mapPlanRow 0) is left as it is.
    if (m_view.kind != ViewKind::ClassWeek || m_manualPanel->SelectedCount() != 1 || !TablesReady()) {
        if (m_mapPlanRow > 0) ClearMap();
        return;
    }
    const WorkingSet& ws = m_form.Ws();
    const int subject = ws.SubjectRowOfName(m_manualPanel->SelectedName().toStdString());
    const int klass = m_view.nodeRow;
    // The first plan row of the subject with a lesson left; the first of all when none has.
    int pick = 0;
    for (std::size_t i = 0; i < ws.plan.size(); ++i) {
        const PlanRow& row = ws.plan[i];
        if (row.klass != klass || row.subject != subject) continue;
        bool left = false;
        // A row has lessons left when any of its three segments has executed < planned. For
        // example, planned {2,1,0} with executed {2,0,0} leaves one lesson in the second segment.
        for (std::size_t s = 0; s < 3; ++s) left |= row.executed[s] < row.planned[s];
        // pick starts at the first matching row and moves to a later one only when that row has
        // lessons left, where the loop stops. For example, rows 4 (full) and 7 (one left) pick 7,
        // while rows 4 and 7 both full pick 4.
        if (pick == 0 || left) pick = static_cast<int>(i) + 1;
        if (left) break;
    }
    // No plan row of this class has the subject, for instance when the selected name matched no
    // subject, so no map is shown.
    if (pick == 0) {
        ClearMap();
        return;
    }
    ShowMapOf(pick);
}

// Maps the lesson already placed in the clicked cell. m_mapPlanRow stays 0, which tells
// PickListLesson and PlaceMovingBlockersAt that this map is not a list pick.
void Workspace::PickCellLesson(int row, int col) {
    ClearMap();
    if (m_view.kind != ViewKind::ClassWeek || !TablesReady()) return;
    const WorkingSet& ws = m_form.Ws();
    const auto at = CellDayPeriod(m_view.kind, row, col, ws.format);
    // When the cell gives no day and period, the grid is left untinted.
    if (!at) return;
    auto map = BuildLessonMapOfPlaced(ws, m_form.Settings(), m_view.nodeRow, at->day, at->period);
    // When BuildLessonMapOfPlaced gives nothing for this day and period, the map stays cleared.
    if (!map) return;
    m_map = std::make_unique<LessonMap>(std::move(*map));
    m_mapPlanRow = 0;
    PaintLessonMap(Grid(), ws, *m_map);
}

// Shows the map's text for the cell under a drag in the status bar for 5000 ms. Before At is read,
// the cell is checked against the map's range: days from 2 to the format's last day and periods
// from 1 to m_map->periods. Anything outside that range is ignored.
void Workspace::ShowDragVerdict(int row, int col) {
    if (!m_map || !IsBodyCell(row, col) || m_view.kind != ViewKind::ClassWeek) return;
    const auto at = CellDayPeriod(m_view.kind, row, col, m_form.Ws().format);
    if (!at || at->day < 2 || at->day > m_form.Ws().format.LastDay() || at->period < 1 ||
        at->period > m_map->periods)
        return;
    m_form.statusBar()->showMessage(Utf8(MapCellText(m_form.Ws(), m_map->At(at->day, at->period))), 5000);
}

void Workspace::PlaceMovingBlockersAt(int row, int col) {
    // A list-picked map is required: a map of a placed lesson has no plan row to place.
    if (!m_map || m_mapPlanRow == 0 || RefuseInWeekView()) return;
    WorkingSet& ws = m_form.Ws();
    const auto at = CellDayPeriod(m_view.kind, row, col, ws.format);
    if (!at) return;
    const MapCell cell = m_map->At(at->day, at->period);
    // The row is copied before the calls below, because ShowMapOf begins with ClearMap, which sets
    // m_mapPlanRow to 0.
    const int planRow = m_mapPlanRow;
    auto& messenger = app::Messenger::Instance();
    // A closed cell only gets an explanation, in the same text the drag verdict shows.
    if (cell.state == MapState::Closed) {
        messenger.Information(&m_form, Utf8(MapCellText(ws, cell)));
        return;
    }
    // A free cell needs no moves. The cell is selected, the ordinary placement runs for the row's
    // subject, and the map is then rebuilt for the same row.
    if (cell.state == MapState::Free) {
        ShowSelection(row, col);
        PlaceLessonAtCell(ws.plan[static_cast<std::size_t>(planRow - 1)].subject);
        ShowMapOf(planRow);
        return;
    }
    // Otherwise the cell has blockers. Each one is listed by class, subject, day and period for
    // the question.
    QStringList lessons;
    for (const BlockingLesson& b : cell.blockers)
        lessons << Utf8(ws.Class(b.klass).name) + u" "_s + Utf8(ws.Subject(b.lesson.subject).name) + u" "_s +
                       AtText(b.day, b.period);
    const QString question =
        u"把%1排在%2，并把挡路的%3节课（%4）各自移到最合适的空位吗？\n此操作可以一步撤消。"_s
            .arg(LessonTitle(ws, planRow), AtText(at->day, at->period))
            .arg(cell.Moves())
            .arg(lessons.join(u'、'));
    // No is the default button; any answer other than Yes leaves the timetable untouched.
    if (messenger.Question(&m_form, question, {}, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    const RankingLookups lookups(ws);
    MovePlacement result = PlaceMovingBlockers(ws, lookups, m_form.Settings(), planRow, at->day, at->period);
    // On failure the engine's reason is shown and nothing is pushed onto the undo history.
    if (!result.ok) {
        messenger.Warning(&m_form, u"不能这样排：%1"_s.arg(Utf8(result.reason)));
        return;
    }
    // The placed lesson and every moved blocker form one undo record. The whole grid body is
    // rewritten because lessons outside the chosen cell moved too, and every progress row of the
    // list is refreshed.
    PushUndo(std::move(result.record));
    WriteBody(Grid(), m_view.layout, FillViewTexts(ws, m_view, CellOptionsOf(m_form.Display())));
    for (const ProgressRow& r : m_manualPanel->Rows().rows) m_manualPanel->UpdateRow(ws, r.name);
    // The map is rebuilt so the class's week shows where the same row's remaining lessons may go.
    ShowMapOf(planRow);
}

// ---- Side windows -------------------------------------------------------------------------------

void Workspace::BuildSideWindows() {
    // Both docks start hidden in the bottom area, tabbed together. The object names are what
    // QMainWindow uses to save and restore dock positions.
    m_unplaced = new TUnplacedForm;
    m_unplacedDock = new QDockWidget(u"未排课程"_s, &m_form);
    m_unplacedDock->setObjectName(u"UnplacedDock"_s);
    m_unplacedDock->setWidget(m_unplaced);
    m_unplacedDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea |
                                    Qt::BottomDockWidgetArea);
    m_form.addDockWidget(Qt::BottomDockWidgetArea, m_unplacedDock);
    m_unplacedDock->hide();

    m_load = new TLoadForm;
    m_loadDock = new QDockWidget(u"课时负荷"_s, &m_form);
    m_loadDock->setObjectName(u"LoadDock"_s);
    m_loadDock->setWidget(m_load);
    m_form.addDockWidget(Qt::BottomDockWidgetArea, m_loadDock);
    m_form.tabifyDockWidget(m_unplacedDock, m_loadDock);
    m_loadDock->hide();

    m_unplacedDock->toggleViewAction()->setText(u"未排课程窗口(&U)"_s);
    m_loadDock->toggleViewAction()->setText(u"课时负荷窗口(&L)"_s);
    // The toggles sit beside the manual-scheduling window's switch.
    if (QAction* manual = m_form.findChild<QAction*>(u"ManualPKItem"_s))
        for (QObject* owner : manual->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner)) {
                menu->addAction(m_unplacedDock->toggleViewAction());
                menu->addAction(m_loadDock->toggleViewAction());
                break;
            }
    // RefreshSideWindows skips hidden docks, so each dock is brought up to date when it becomes
    // visible.
    for (QDockWidget* dock : {m_unplacedDock, m_loadDock})
        connect(dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
            if (visible) RefreshSideWindows();
        });
    connect(m_unplaced, &TUnplacedForm::gapChosen, this,
            [this](int planRow, int segment) { ChooseGap(planRow, segment); });
}

void Workspace::RefreshSideWindows() {
    RefreshCostMarks();
    const WorkingSet& ws = m_form.Ws();
    // With no project or an empty plan, both panels are emptied and the gap count is reset, so
    // gaps found after the next load pop the list up again.
    if (!m_form.ProjectOpen() || ws.plan.empty()) {
        m_unplaced->Clear();
        m_load->Clear();
        m_lastGapCount = 0;
        return;
    }
    // The gaps are cheap to know; the reasons and the charts are drawn only while shown (a
    // hidden window is drawn when it is shown again).
    const std::size_t gaps = FindPlanGaps(ws, m_form.Settings(), false).size();
    // The list pops up only on the change from no gaps to some, and only if it is hidden. For
    // example, counts 0 then 3 show it, but 3 then 5 do not, so a list the user closed stays
    // closed until the gaps drop to 0 and return.
    if (gaps > 0 && m_lastGapCount == 0 && m_unplacedDock->isHidden()) {
        m_unplacedDock->show();
        m_form.resizeDocks({m_unplacedDock}, {180}, Qt::Vertical);  // the grid keeps most of the height
    }
    // The count is stored whether or not the dock was shown, so the next refresh compares against
    // this one.
    m_lastGapCount = gaps;
    if (!m_unplacedDock->isHidden()) m_unplaced->ShowGaps(ws, FindPlanGaps(ws, m_form.Settings(), true));
    if (!m_loadDock->isHidden()) m_load->Refresh(ws);
}

// The segment is not used. The class is found in the tree by its name, its grade's name and the
// class branch, and the grade name is empty when the class's grade number falls outside the grade
// table.
void Workspace::ChooseGap(int planRow, int /*segment*/) {
    WorkingSet& ws = m_form.Ws();
    if (planRow < 1 || planRow > static_cast<int>(ws.plan.size())) return;
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    const QString className = Utf8(ws.Class(row.klass).name);
    const int grade = ws.Class(row.klass).grade;
    const QString gradeName =
        grade >= 1 && grade <= static_cast<int>(ws.grades.size()) ? Utf8(ws.Grade(grade).name) : QString();
    // If the node cannot be selected, the list and the map are left as they were.
    if (!m_form.SelectTreeNode(3, className, gradeName, QString::fromUtf16(app::kClassBranchText))) return;
    m_manualPanel->SelectRow(Utf8(ws.Subject(row.subject).name));
    // ShowMapOf is given the chosen plan row itself, so the map is of that row even when the class
    // has several rows of the same subject.
    ShowMapOf(planRow);
}

}  // namespace kelvora::workspace
