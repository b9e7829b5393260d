#pragma once
// TUnplacedForm: the dock window "未排课程" listing the lessons of the teaching plan that are not
// in the timetable, each with why (from the map of where it may go). It is rebuilt from the plan
// and the grid, so it shows the same after a restart as after the run that left the gaps.
// Choosing a row asks the workspace to open the class and pick the lesson (the map shows).

#include <QWidget>
#include <vector>

#include "engine/analysis/unplaced_lessons.h"

class QLabel;
class QTreeWidget;

namespace kelvora::workspace {

class TUnplacedForm : public QWidget {
    Q_OBJECT

public:
    explicit TUnplacedForm(QWidget* parent = nullptr);

    // Lists the gaps (reasons included) of the WorkingSet.
    void ShowGaps(const WorkingSet& ws, std::vector<PlanGap> gaps);
    void Clear();
    const std::vector<PlanGap>& Gaps() const { return m_gaps; }
    QTreeWidget* List() const { return m_list; }
    // Chooses the row as a click does (tests, keyboard).
    void ChooseRow(int index);

signals:
    // A row was chosen (click, Enter): its plan row and segment.
    void gapChosen(int planRow, int segment);

private:
    QTreeWidget* m_list = nullptr;
    QLabel* m_summary = nullptr;
    std::vector<PlanGap> m_gaps;
};

}  // namespace kelvora::workspace
