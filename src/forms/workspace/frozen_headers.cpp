/*
 * Overlays the fixed rows and columns of a QTableWidget with three frameless views that share its
 * model and delegate, so the headers stay put while the body scrolls pixel by pixel. The
 * constructor wires the grid's scroll bars and section resizes to the overlays, and filters
 * resize, show and layout events from the grid and its viewport. Apply copies the fixed counts,
 * grid lines and spans into the overlays and hides the rows or columns each one must not show.
 * SyncSections then copies every section size, and UpdateGeometry places the overlays over the
 * viewport, matches their scroll offsets and shows each one only after the grid has scrolled its
 * way.
 */
#include "forms/workspace/frozen_headers.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>

namespace kelvora::workspace {

// The grid is the QObject parent, so this object is deleted along with the grid.
FrozenHeaders::FrozenHeaders(QTableWidget* grid) : QObject(grid), m_grid(grid) {
    // Both the grid and the overlays scroll per pixel, so scroll bar values can be copied across
    // one to one.
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_left = MakeView();
    m_top = MakeView();
    m_corner = MakeView();
    // The left overlay follows vertical scrolling and the top overlay follows horizontal
    // scrolling. The corner is never scrolled.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, m_left->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, m_top->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateGeometry(); });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateGeometry(); });
    // Section drags on the grid are copied to the overlays so their columns and rows stay aligned.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { SyncSections(); });
    connect(m_grid->verticalHeader(), &QHeaderView::sectionResized, this, [this] { SyncSections(); });
    // The viewport is watched as well as the grid. Its geometry, which UpdateGeometry uses, can
    // change without the grid resizing, for example when a scroll bar appears.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
}

QTableView* FrozenHeaders::MakeView() {
    // Each view is a child of the grid, so viewport()->geometry() gives its position directly.
    // Sharing the model shows the same texts, tints and roles without copying them.
    auto* view = new QTableView(m_grid);
    view->setModel(m_grid->model());
    // With the shared delegate, the overlays draw the same marks as the body.
    view->setItemDelegate(m_grid->itemDelegate());
    view->setFocusPolicy(Qt::NoFocus);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    // This matches the grid's minimum section size, so narrow sections are not widened in the
    // overlays.
    view->horizontalHeader()->setMinimumSectionSize(4);
    view->verticalHeader()->setMinimumSectionSize(4);
    // The overlays have no scroll bars of their own; their offsets are set from the grid's.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    view->setWordWrap(false);
    view->setFont(m_grid->font());
    view->setPalette(m_grid->palette());
    // Each view stays hidden until UpdateGeometry decides it is needed.
    view->hide();
    return view;
}

void FrozenHeaders::Apply(const GridLayout& layout) {
    m_fixedRows = layout.fixedRows;
    m_fixedCols = layout.fixedCols;
    // All three overlays get every span, so merged labels draw whole in whichever overlay shows
    // them.
    for (QTableView* view : {m_top, m_left, m_corner}) {
        view->setFont(m_grid->font());
        view->setShowGrid(layout.gridLines);
        view->clearSpans();
        for (const GridLabel& label : layout.labels)
            if (label.rowSpan > 1 || label.colSpan > 1)
                view->setSpan(label.row, label.col, label.rowSpan, label.colSpan);
        for (int r = 0; r < layout.rows; ++r)
            view->setRowHidden(r, (view == m_top || view == m_corner) && r >= m_fixedRows);
        for (int c = 0; c < layout.cols; ++c)
            view->setColumnHidden(c, (view == m_left || view == m_corner) && c >= m_fixedCols);
    }
    SyncSections();
}

void FrozenHeaders::SyncSections() {
    const int rows = m_grid->rowCount(), cols = m_grid->columnCount();
    for (QTableView* view : {m_top, m_left, m_corner}) {
        // Sizes are set only when they differ, which avoids needless relayouts on every resize
        // signal.
        for (int c = 0; c < cols; ++c)
            if (view->columnWidth(c) != m_grid->columnWidth(c))
                view->setColumnWidth(c, m_grid->columnWidth(c));
        for (int r = 0; r < rows; ++r)
            if (view->rowHeight(r) != m_grid->rowHeight(r)) view->setRowHeight(r, m_grid->rowHeight(r));
    }
    UpdateGeometry();
}

void FrozenHeaders::UpdateGeometry() {
    const QRect vp = m_grid->viewport()->geometry();
    int fixedWidth = 0, fixedHeight = 0;
    // Bounding by the counts covers fixed counts larger than the grid currently holds.
    for (int c = 0; c < std::min(m_fixedCols, m_grid->columnCount()); ++c)
        fixedWidth += m_grid->columnWidth(c);
    for (int r = 0; r < std::min(m_fixedRows, m_grid->rowCount()); ++r) fixedHeight += m_grid->rowHeight(r);
    // Clipping keeps each overlay within the viewport.
    fixedWidth = std::min(fixedWidth, vp.width());
    fixedHeight = std::min(fixedHeight, vp.height());
    const bool any = m_grid->rowCount() > 0 && m_grid->columnCount() > 0;
    // An overlay is only needed while its part would scroll away.
    const bool showLeft = any && fixedWidth > 0 && m_grid->horizontalScrollBar()->value() > 0;
    const bool showTop = any && fixedHeight > 0 && m_grid->verticalScrollBar()->value() > 0;
    // The left overlay spans the full viewport height and scrolls with it, the top overlay spans
    // the full width, and the corner covers where the two meet.
    m_left->setGeometry(vp.x(), vp.y(), fixedWidth, vp.height());
    m_top->setGeometry(vp.x(), vp.y(), vp.width(), fixedHeight);
    m_corner->setGeometry(vp.x(), vp.y(), fixedWidth, fixedHeight);
    // Offsets are copied here as well as through the signals, so they are also right after a
    // resize or after Apply.
    m_left->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
    m_top->horizontalScrollBar()->setValue(m_grid->horizontalScrollBar()->value());
    m_left->setVisible(showLeft);
    m_top->setVisible(showTop);
    m_corner->setVisible(showLeft || showTop);
    m_left->raise();
    m_top->raise();
    // Raised last, the corner stays above both strips where they overlap.
    m_corner->raise();
}

bool FrozenHeaders::Covers(const QPoint& globalPos) const {
    for (const QTableView* view : {m_top, m_left, m_corner})
        if (view->isVisible() && view->rect().contains(view->mapFromGlobal(globalPos))) return true;
    return false;
}

bool FrozenHeaders::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_grid || watched == m_grid->viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::LayoutRequest))
        UpdateGeometry();
    // Always returns false, so the grid still receives every event.
    return false;
}

}  // namespace kelvora::workspace
