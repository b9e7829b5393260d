/*
 * Draws the lesson map onto a class week grid through item data. PaintLessonMap stores a tint as
 * the background, plus a mark and a tip under kMapMarkRole and kMapTipRole. MapMarkDelegate reads
 * them back to draw the corner mark, choose the text colour and build the tooltip. A map counts as
 * shown only while both the mark role and a background are set, so resetting the background alone
 * hides it. ClearLessonMap removes all three from the marked body cells. The delegate draws the
 * cost corner and adds the cost tip whether or not a map is shown.
 */
#include "forms/workspace/lesson_map_view.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QTableWidget>
#include <QToolTip>

#include "forms/workspace/cost_marks_view.h"

namespace kelvora::workspace {

namespace {

// Requiring a background as well means a cell whose background was cleared stops showing a
// leftover mark, even though its mark role is still set.
bool MapShownOn(const QModelIndex& index) {
    return index.data(kMapMarkRole).isValid() && index.data(Qt::BackgroundRole).isValid();
}

}  // namespace

QColor MapColour(const MapCell& cell) {
    switch (cell.state) {
        case MapState::Free:
            return QColor(0xDD, 0xF3, 0xD6);  // HSL lightness ~89%
        case MapState::AfterMoving:
            // Moves() of 0 or 1 share the lightest amber, 2 takes the middle one, and 3 or more
            // take the darkest.
            if (cell.Moves() <= 1) return QColor(0xFC, 0xD9, 0x8A);  // ~76%
            if (cell.Moves() == 2) return QColor(0xF0, 0xB2, 0x4E);  // ~62%
            return QColor(0xD9, 0x8C, 0x22);                         // ~49%
        case MapState::Closed:
            break;
    }
    // Closed falls through to this grey, and so does any state the switch does not list.
    return QColor(0x6A, 0x6A, 0x6A);  // ~42: drawn with white text and mark
}

QString MapMark(const MapCell& cell) {
    switch (cell.state) {
        case MapState::Free:
            return QStringLiteral("○");
        case MapState::AfterMoving:
            return QStringLiteral("△") + QString::number(cell.Moves());
        case MapState::Closed:
            break;
    }
    // A closed cell shows the mark KindMark returns for its kind.
    return QString::fromStdString(KindMark(cell.kind));
}

// Qt's lightness() runs from 0 to 255. Among the map's tints, the grey and the darkest amber
// ((0xD9 + 0x22) / 2 = 125) fall below 128, so both get white text.
void MapMarkDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
    // Dark tints of the map take light text; the colour goes with the tint when it is cleared.
    if (MapShownOn(index) && index.data(Qt::BackgroundRole).value<QBrush>().color().lightness() < 128)
        option->palette.setColor(QPalette::Text, Qt::white);
}

void MapMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // The cost corner is drawn for any cell that has a cost level, before the map's mark and
    // independently of it.
    if (const QVariant level = index.data(kCostLevelRole); level.isValid())
        DrawCostCorner(painter, option.rect, level.toInt());
    if (!MapShownOn(index)) return;
    const QString mark = index.data(kMapMarkRole).toString();
    const QColor tint = index.data(Qt::BackgroundRole).value<QBrush>().color();
    painter->save();
    QFont font = option.font;
    font.setBold(true);
    // The mark size follows the row height: a 30-pixel cell gives 10-pixel bold text, and rows
    // under 27 pixels stay at the 9-pixel floor.
    font.setPixelSize(std::max(9, option.rect.height() / 3));
    painter->setFont(font);
    // This uses the same threshold as initStyleOption, so the mark and the cell text always get
    // the same light or dark colour.
    painter->setPen(tint.lightness() < 128 ? Qt::white : QColor(0x30, 0x30, 0x30));
    painter->drawText(option.rect.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop, mark);
    painter->restore();
}

bool MapMarkDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QVariant cost = index.data(kCostTipRole);
    // Only tooltip events on a cell with a shown map or a cost tip are handled here; every other
    // event goes to the base class.
    if (event && event->type() == QEvent::ToolTip && (MapShownOn(index) || cost.isValid())) {
        QStringList parts;
        if (MapShownOn(index)) {
            parts << index.data(Qt::DisplayRole).toString() << index.data(kMapTipRole).toString();
        } else {
            // The cell's own tip (its whole text, or a combined lesson's classes).
            const QString own = index.data(Qt::ToolTipRole).toString();
            parts << (own.isEmpty() ? index.data(Qt::DisplayRole).toString() : own);
        }
        if (cost.isValid()) parts << cost.toString();
        // Empty parts, such as a blank display text, are dropped so the joined tip has no empty
        // paragraphs between its blank-line separators.
        parts.removeAll(QString());
        QToolTip::showText(event->globalPos(), parts.join(QStringLiteral("\n\n")), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void PaintLessonMap(QTableWidget* grid, const WorkingSet& ws, const LessonMap& map) {
    const bool updates = grid->updatesEnabled();
    // Updates are off for the batch and then put back to their earlier state rather than forced
    // on, so a caller that had already disabled them keeps control.
    grid->setUpdatesEnabled(false);
    for (const MapCell& cell : map.cells) {
        const int row = cell.period, col = cell.day;
        // The map's period and day are used directly as the row and column; cells beyond the
        // grid's current size are skipped.
        if (row >= grid->rowCount() || col >= grid->columnCount()) continue;
        QTableWidgetItem* item = grid->item(row, col);
        // A cell without an item gets a centred one, like the body cells, so the tint and the
        // roles have somewhere to live.
        if (!item) {
            item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(row, col, item);
        }
        item->setBackground(MapColour(cell));
        item->setData(kMapMarkRole, MapMark(cell));
        item->setData(kMapTipRole, QString::fromStdString(MapCellText(ws, cell)));
    }
    grid->setUpdatesEnabled(updates);
}

void ClearLessonMap(QTableWidget* grid, int fixedRows, int fixedCols) {
    const bool updates = grid->updatesEnabled();
    grid->setUpdatesEnabled(false);
    for (int r = fixedRows; r < grid->rowCount(); ++r)
        for (int c = fixedCols; c < grid->columnCount(); ++c) {
            QTableWidgetItem* item = grid->item(r, c);
            // Only cells carrying a mark are touched, so backgrounds painted by other code on
            // unmarked cells are kept.
            if (!item || !item->data(kMapMarkRole).isValid()) continue;
            item->setData(kMapMarkRole, QVariant());
            item->setData(kMapTipRole, QVariant());
            // Clearing the background role returns the cell to the view's default background,
            // which also makes MapShownOn false.
            item->setData(Qt::BackgroundRole, QVariant());
        }
    grid->setUpdatesEnabled(updates);
}

}  // namespace kelvora::workspace
