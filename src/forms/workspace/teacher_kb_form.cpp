/*
 * Builds and fills the current-teacher panel. The constructor creates a grid that takes neither
 * selection nor focus and lays it out for a default format; FormShow re-lays it for a project
 * format. ShowTeachers writes the texts from FillPanelTexts and paints the highlighted cell.
 * m_highlight holds the highlighted time and is reset whenever the grid is re-laid or its body
 * emptied.
 */
#include "forms/workspace/teacher_kb_form.h"

#include <QFontMetrics>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "forms/workspace/grid_painter.h"
#include "forms/workspace/view_fill.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

TTeacherKBForm::TTeacherKBForm(QWidget* parent) : QWidget(parent) {
    setObjectName(u"TTeacherKBForm"_s);
    setWindowTitle(u"当前教师课表"_s);
    setToolTip(u"当前教师课表"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"AdvStringGrid"_s);
    SetupTimetableGrid(m_grid);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_grid);
    FormShow(ProjectFormat{});
}

void TTeacherKBForm::FormShow(const ProjectFormat& format) {
    m_layout = WeekGridLayout(format, true);
    // Each lesson takes two lines here (class and subject): rows lower than two lines of the grid's
    // font would show only the class.
    const int twoLines = 2 * QFontMetrics(m_grid->font()).lineSpacing() + 4;
    // Example: with a line spacing of 16 pixels, rows are at least 36 pixels high.
    m_layout.defaultRowHeight = std::max(m_layout.defaultRowHeight, twoLines);
    ApplyLayout(m_grid, m_layout);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_highlight = {};
}

void TTeacherKBForm::ClearBody() {
    ClearGridRect(m_grid, 2, m_grid->columnCount() - 1, 1, m_grid->rowCount() - 1);
    m_highlight = {};
}

void TTeacherKBForm::ShowTeachers(const WorkingSet& ws, const std::vector<int>& teachers,
                                  DayPeriod highlight) {
    const int cols = ws.format.DayCount() + 2;
    const int rows = ws.format.PeriodCount() + 1;
    // The grid is re-laid only when its size no longer matches the format's D + 2 columns by P + 1
    // rows.
    if (m_grid->rowCount() != rows || m_grid->columnCount() != cols) FormShow(ws.format);
    ClearBody();
    WriteBody(m_grid, m_layout, FillPanelTexts(ws, teachers));
    m_highlight = highlight;
    // Columns below 2 are not day columns, so a day under 2 (0 when none) paints nothing.
    // PaintCell takes the row first, hence period before day.
    if (highlight.day >= 2) PaintCell(m_grid, highlight.period, highlight.day, kSkyBlue);
}

}  // namespace kelvora::workspace
