/*
 * Implements the week grid. SetFormat rebuilds the table for a project format, labels row 0 and
 * columns 0 and 1, then calls ClearMarks to put an empty item in each data cell. m_days and
 * m_periods, set by SetFormat, bound the data area (rows 1..m_periods, columns 2..m_days+1).
 * IsDataCell checks that area, and SetMark, MarkAt and both click paths go through it. Clicks and
 * Space or Enter on a data cell become positionClicked(column, row). Until SetFormat runs,
 * m_periods is 0 and every mark call does nothing.
 */
#include "forms/rules/restriction_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QFont>

namespace kelvora::rules {
using namespace Qt::StringLiterals;

namespace {

// Label cells are enabled but not selectable, and the grey background sets them apart from data
// cells.
QTableWidgetItem* LabelItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignCenter);
    item->setBackground(QColor(0xEC, 0xEC, 0xEC));
    return item;
}

}  // namespace

RestrictionGrid::RestrictionGrid(QWidget* parent) : QTableWidget(parent) {
    setObjectName(u"AdvStringGrid"_s);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Low minimum section sizes let SetFormat give column 1 its width of 20.
    horizontalHeader()->setMinimumSectionSize(10);
    verticalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setDefaultSectionSize(46);
    verticalHeader()->setDefaultSectionSize(23);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setWordWrap(false);
    // Together with the Maximum size policy, the grid takes the size of its cells and does not
    // stretch.
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    // cellClicked also fires for label cells; only data cells are passed on, with the column as
    // day and the row as period.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (IsDataCell(row, column)) emit positionClicked(column, row);
    });
}

void RestrictionGrid::SetFormat(const ProjectFormat& f) {
    // Spans are removed along with the items, so the merged part labels of the previous format do
    // not carry over.
    clearSpans();
    clear();
    m_days = f.DayCount();
    m_periods = f.PeriodCount();
    const int columns = 2 + m_days;
    setColumnCount(columns);
    // Without periods, two rows remain (the day headings and one empty row), and the grid lines
    // are turned off.
    setRowCount(m_periods > 0 ? m_periods + 1 : 2);
    for (int c = 0; c < columns; ++c) setColumnWidth(c, c == 1 ? 20 : 46);
    for (int r = 0; r < rowCount(); ++r) setRowHeight(r, 23);
    setShowGrid(m_periods > 0);

    setSpan(0, 0, 1, 2);
    setItem(0, 0, LabelItem(u"节次"_s));
    static const QString kDays[] = {u"星期一"_s, u"星期二"_s, u"星期三"_s, u"星期四"_s,
                                    u"星期五"_s, u"星期六"_s, u"星期日"_s};
    // With Saturday off and Sunday on, the sixth day column (d == 5) is labelled 星期日 instead of
    // 星期六.
    const bool sundayOnly = !f.saturday && f.sunday;
    for (int d = 0; d < m_days; ++d) setItem(0, 2 + d, LabelItem(kDays[sundayOnly && d == 5 ? 6 : d]));
    // A format without periods gets no part labels and no data cells.
    if (m_periods <= 0) return;

    struct Part {
        QString name;
        int count;
        int firstNumber;
    };
    const Part parts[] = {{u"早自习"_s, f.early, 1},
                          {u"上午"_s, f.morning, 1},
                          {u"下午"_s, f.afternoon, f.morning + 1},
                          {u"晚自习"_s, f.evening, 1}};
    // Example: early 1, morning 4, afternoon 3 puts 早自习 on row 1 numbered 1, 上午 on rows 2-5
    // numbered 1-4, and 下午 on rows 6-8 numbered 5-7.
    int row = 1;
    for (const Part& part : parts) {
        if (part.count <= 0) continue;
        // A part with a single period needs no merged cell.
        if (part.count > 1) setSpan(row, 0, part.count, 1);
        setItem(row, 0, LabelItem(part.name));
        for (int i = 0; i < part.count; ++i) setItem(row + i, 1, LabelItem(QString::number(part.firstNumber + i)));
        row += part.count;
    }
    // SetMark and MarkAt act only on existing items, so every data cell needs one.
    ClearMarks();
}

void RestrictionGrid::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        IsDataCell(currentRow(), currentColumn())) {
        // Re-emitting cellClicked routes the key through the constructor's handler, so it reaches
        // positionClicked just as a click would; other keys keep the table's own navigation.
        emit cellClicked(currentRow(), currentColumn());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool RestrictionGrid::IsDataCell(int row, int column) const {
    // Takes table coordinates; callers that hold a day and a period pass (period, day).
    return m_periods > 0 && row >= 1 && row <= m_periods && column >= 2 && column < 2 + m_days;
}

void RestrictionGrid::ClearMarks() {
    for (int r = 1; r <= m_periods; ++r)
        for (int c = 2; c < 2 + m_days; ++c) {
            // A fresh item also drops the font and colour that an earlier SetMark set.
            auto* cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled);
            cell->setTextAlignment(Qt::AlignCenter);
            setItem(r, c, cell);
        }
}

void RestrictionGrid::SetMark(int day, int period, const QString& text) {
    // The day is the grid column and the period is the grid row, as positionClicked reports them.
    QTableWidgetItem* cell = IsDataCell(period, day) ? item(period, day) : nullptr;
    if (!cell) return;
    cell->setText(text);
    // "×" red, "√" green, both larger than the labels so that a mark is seen at a glance.
    QFont font = this->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    cell->setFont(font);
    // Any text other than "√" is coloured red, an empty one included.
    cell->setForeground(text == u"√"_s ? QColor(0x1B, 0x7F, 0x2A) : QColor(0xC0, 0x1C, 0x1C));
}

QString RestrictionGrid::MarkAt(int day, int period) const {
    const QTableWidgetItem* cell = IsDataCell(period, day) ? item(period, day) : nullptr;
    return cell ? cell->text() : QString();
}

}  // namespace kelvora::rules
