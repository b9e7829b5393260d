#pragma once
// TManualPKForm: the docked manual-scheduling window ("手动排课窗口"). Its list shows the progress
// rows of the selected tree node; a subject is dragged from it onto the class timetable to place
// it, a cell dragged onto it is deleted, a double click marks where the subject can go.

#include <QWidget>

#include "forms/workspace/progress_rows.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kelvora::workspace {

class TManualPKForm : public QWidget {
    Q_OBJECT

public:
    explicit TManualPKForm(QWidget* parent = nullptr);

    // The report-style list (objectName "ListView").
    QTreeWidget* ListView() const { return m_list; }
    // Empties the list, sets the second column's caption and adds the rows.
    void ShowRows(ProgressList list);
    void Clear();
    // Recomputes the row whose second column is `name` (after a placement or deletion).
    void UpdateRow(const WorkingSet& ws, const QString& name);
    // The second column of the one selected item, trimmed; empty when none or several are selected.
    QString SelectedName() const;
    int SelectedCount() const;
    // Selects the row with this name (tests, keyboard use).
    bool SelectRow(const QString& name);
    const ProgressList& Rows() const { return m_rows; }

signals:
    void listDoubleClicked();

private:
    void WriteItem(QTreeWidgetItem* item, int position, const ProgressRow& row);
    QTreeWidget* m_list = nullptr;
    ProgressList m_rows;
};

}  // namespace kelvora::workspace
