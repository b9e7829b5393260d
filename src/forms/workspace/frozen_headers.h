#pragma once
// Keeps the fixed rows and columns of a timetable grid in place while its body scrolls: three
// views over the grid's own model (the fixed rows, the fixed columns and their corner) lie over
// the grid and follow its scrolling, section sizes and spans.

#include <QObject>
#include <QPointer>

#include "services/views/view_layout.h"

class QTableView;
class QTableWidget;

namespace kelvora::workspace {

class FrozenHeaders : public QObject {
    Q_OBJECT

public:
    explicit FrozenHeaders(QTableWidget* grid);

    // Call after every layout of the grid.
    void Apply(const GridLayout& layout);
    // True when a shown overlay lies at the global position (the body cell beneath is hidden).
    bool Covers(const QPoint& globalPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* MakeView();
    void UpdateGeometry();
    void SyncSections();

    QTableWidget* m_grid;
    QTableView* m_top = nullptr;
    QTableView* m_left = nullptr;
    QTableView* m_corner = nullptr;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
};

}  // namespace kelvora::workspace
