#pragma once
// The week the timetable views show: "固定课表" (the permanent timetable, the default) or a dated
// week of the term, chosen with a date field in the main window's tool bar (`WeekDateEdit`, with
// "固定课表" as its lowest value and a calendar pop-up; `PermanentBtn` goes back).
//
// While a week is shown every view draws DatedWeek's copy (the week's lessons with its dated
// changes, marked "[代]" / "[调]"), printing and export take the same copy, and hand edits of the
// permanent timetable are refused: they would change every week, not the one shown.
// The week is rebuilt from the stored changes whenever the view is drawn, so a change stored by
// the absence window (or another program) shows at the next redraw.

#include <QDate>
#include <QObject>
#include <optional>

#include "services/term/term.h"
#include "services/views/dated_week.h"
#include "services/views/view_layout.h"

class QDateEdit;
class QLabel;
class QTableWidget;
class QToolButton;

namespace kelvora::app {
class TMainForm;
}

namespace kelvora::workspace {

class WeekChoice : public QObject {
    Q_OBJECT

public:
    explicit WeekChoice(app::TMainForm& form);

    // The choice installed in the window (nullptr before InstallWorkspace).
    static WeekChoice* Of(const app::TMainForm& form);

    // Shows the week holding `date` (a date outside the term shows the permanent timetable).
    void ShowWeekOf(const QDate& date);
    void ShowPermanent();
    bool WeekShown() const { return m_date.isValid(); }
    QDate ChosenDate() const { return m_date; }
    // The project's term as read at the last load; nullopt when none is set.
    const std::optional<term::Term>& Term() const { return m_term; }
    // Reads the term again (after it was set elsewhere) and keeps the choice when it still fits.
    void ReloadTerm();

    // The week shown, rebuilt from the window's WorkingSet and the stored changes; nullptr while
    // the permanent timetable is shown (or the week cannot be read: then the permanent timetable
    // is shown again after a message).
    const DatedWeek* Week();

    QDateEdit* DateEdit() const { return m_edit; }

signals:
    // The choice changed (the view has been redrawn).
    void weekChanged();

private:
    void OnProjectLoaded();
    void OnDateEdited(const QDate& date);
    void UpdateControls();

    app::TMainForm& m_form;
    std::optional<term::Term> m_term;
    QDate m_date;  // invalid: the permanent timetable
    std::optional<DatedWeek> m_week;
    QDateEdit* m_edit = nullptr;
    QToolButton* m_permanent = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_weekLabel = nullptr;  // "第N周（单周）" while a week is shown
    bool m_updating = false;
};

// Tints the body cells of a dated week that hold a covered ("[代]") or swapped ("[调]") lesson.
void TintChangedCells(QTableWidget* grid, const GridLayout& layout);

// What the views, printouts and exports of the window show: the week's copy while a week is
// shown, else the window's WorkingSet.
const WorkingSet& ShownWorkingSet(app::TMainForm& form);

}  // namespace kelvora::workspace
