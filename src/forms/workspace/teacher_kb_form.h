#pragma once
// TTeacherKBForm: the docked current-teacher panel ("当前教师课表"). Its grid shows the week of
// every teacher who teaches in the main grid's selected cell, with that cell's time highlighted.

#include <QWidget>
#include <vector>

#include "engine/model/working_set.h"
#include "services/views/view_layout.h"

class QTableWidget;

namespace kelvora::workspace {

class TTeacherKBForm : public QWidget {
    Q_OBJECT

public:
    explicit TTeacherKBForm(QWidget* parent = nullptr);

    QTableWidget* Grid() const { return m_grid; }
    // FormShow: the panel variant of the week grid for the format, every cell emptied.
    void FormShow(const ProjectFormat& format);
    // Empties the body (columns from 2, rows from 1) and paints it with the window colour.
    void ClearBody();
    // Empties the body, then shows the teachers' lessons and highlights (day, period).
    void ShowTeachers(const WorkingSet& ws, const std::vector<int>& teachers, DayPeriod highlight);
    // Day and period of the highlighted cell; day 0 when none.
    DayPeriod Highlight() const { return m_highlight; }

private:
    QTableWidget* m_grid = nullptr;
    GridLayout m_layout;
    DayPeriod m_highlight;
};

}  // namespace kelvora::workspace
