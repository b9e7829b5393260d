#pragma once
// The week grid of the restriction windows (objectName "AdvStringGrid").
//
// Layout: row 0 holds "节次" over the two label columns, then "星期一".."星期五" and, when the
// project has them, "星期六" and "星期日". Column 0 names the parts of the day ("早自习", "上午",
// "下午", "晚自习"), each merged over its periods (parts without periods are left out); column 1
// numbers the periods: early 1..Z, morning 1..S, afternoon S+1..S+X (counting on from the
// morning), evening 1..W. Data cell (column, row) is the position (day ZS = column, period
// JS = row) of a restriction. A project without periods shows two empty rows and no labels.
// Space or Enter on the current data cell counts as a click on it (keyboard use).

#include <QTableWidget>

#include "engine/model/working_set.h"

namespace kelvora::rules {

class RestrictionGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit RestrictionGrid(QWidget* parent = nullptr);

    // Lays the grid out for the format (column widths 46, label column 1 width 20, rows 23 high).
    void SetFormat(const ProjectFormat& format);
    bool IsDataCell(int row, int column) const;
    // Empties every data cell.
    void ClearMarks();
    void SetMark(int day, int period, const QString& text);
    QString MarkAt(int day, int period) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // A click on a data cell: the position's day (ZS) and period (JS).
    void positionClicked(int day, int period);

private:
    int m_days = 0;
    int m_periods = 0;
};

}  // namespace kelvora::rules
