#pragma once
// TLoadForm: "课时负荷" at a glance. Tab 教师: one line per teacher, a small bar per day of the
// lessons that day; days over the chosen maximum are hatched and marked "!". Tab 班级: one line
// per class, a bar per day of its lessons; days on which one subject takes more periods than the
// chosen maximum are marked the same way. Drawn with QPainter; a tooltip gives the figures.

#include <QString>
#include <QWidget>
#include <vector>

#include "engine/analysis/lesson_load.h"

class QPagedPaintDevice;
class QSpinBox;
class QTabWidget;

namespace kelvora::workspace {

// One line of a chart: a name, the bars and which days are over the limit.
struct LoadLine {
    QString name;
    std::vector<int> perDay;
    std::vector<bool> over;  // per day
    QString tip;
};

class LoadChart : public QWidget {
    Q_OBJECT
public:
    explicit LoadChart(QWidget* parent = nullptr);
    void SetLines(std::vector<LoadLine> lines, QStringList dayNames, int scale);
    const std::vector<LoadLine>& Lines() const { return m_lines; }
    QSize sizeHint() const override;
    // Draws the day header and lines first..first+count-1 (all by default) from the painter's
    // current origin: on screen, into an image or onto a page.
    void Draw(QPainter& painter, int first = 0, int count = -1) const;
    static int HeaderHeight();
    static int LineHeight();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int LineAt(int y) const;
    std::vector<LoadLine> m_lines;
    QStringList m_days;
    int m_scale = 1;  // the length of a full bar, in lessons
};

class TLoadForm : public QWidget {
    Q_OBJECT
public:
    explicit TLoadForm(QWidget* parent = nullptr);
    // Recomputes both charts from the grid.
    void Refresh(const WorkingSet& ws);
    void Clear();
    LoadChart* TeacherChart() const { return m_teacherChart; }
    LoadChart* ClassChart() const { return m_classChart; }
    QSpinBox* TeacherMax() const { return m_teacherMax; }
    QSpinBox* SubjectMax() const { return m_subjectMax; }

    // "打印(&P)...": a preview of the chart of the tab shown.
    void PrintClick();

private:
    void Rebuild();
    QTabWidget* m_tabs = nullptr;
    LoadChart* m_teacherChart = nullptr;
    LoadChart* m_classChart = nullptr;
    QSpinBox* m_teacherMax = nullptr;
    QSpinBox* m_subjectMax = nullptr;
    const WorkingSet* m_ws = nullptr;  // the window's WorkingSet, for a rebuild when a maximum changes
};

// Prints the chart under a title, as many lines per page as fit, scaled to the page width.
// Returns the number of pages.
int PaintLoadPages(QPagedPaintDevice& device, const QString& title, const LoadChart& chart);

// The chart lines of the teachers with lessons (plan order of rows) and of every class.
std::vector<LoadLine> TeacherLines(const WorkingSet& ws, const std::vector<DayLoad>& loads, int maxPerDay);
std::vector<LoadLine> ClassLines(const WorkingSet& ws, const std::vector<DayLoad>& loads, int maxPerSubject);

}  // namespace kelvora::workspace
