#pragma once
// TAbsenceForm "缺勤代课": the teachers' absences, and for the absence chosen the lessons it leaves
// to cover with what can be done with each.
//
//  - `AbsenceGrid` lists every absence (teacher, dates, periods, reason); "添加(&A)..." opens
//    TAbsenceEditForm, "删除(&D)" removes the chosen absence with the changes made for it.
//  - `LessonGrid` lists the absence's lessons by date and period: those still open ("未安排") and
//    those arranged (the dated change: "代课 李四", "调课 周四 第2节", "停课", "自习").
//  - `OptionList` shows, for an open lesson, the service's proposals: substitutes best first, the
//    swaps, then cancelling and self-study. "采用(&U)" stores the chosen one as a dated change;
//    "指定(&T)" covers the lesson with any teacher picked in `OtherTeacher`. The choice is checked
//    again on the stored state when it is applied: a refused choice shows the reason and stores
//    nothing. "撤销安排(&R)" removes an arranged lesson's change.
//  - "代课单/调课通知(&S)...", "代课统计(&M)..." open the slip and count windows; "查看该周(&W)"
//    shows the chosen lesson's week in the main window.
// Every stored change redraws the main window's view (which may be showing that week).

#include <QDialog>
#include <QSqlDatabase>
#include <functional>
#include <memory>
#include <vector>

#include "engine/model/working_set.h"
#include "services/absence/absence_types.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace kelvora::absence {
class AbsenceService;
}
namespace kelvora::app {
class TMainForm;
}

namespace kelvora::absenceui {

class TAbsenceForm : public QDialog {
    Q_OBJECT

public:
    // `ws` is the permanent timetable (the window's WorkingSet); `refresh` redraws the main
    // window's view after a change was stored (may be empty).
    TAbsenceForm(QSqlDatabase db, const WorkingSet& ws, const QString& projectName,
                 std::function<void()> refresh, QWidget* parent = nullptr);
    ~TAbsenceForm() override;

    // The main window, for "查看该周" (may be left unset: the button is then hidden).
    void SetMainForm(app::TMainForm* form);

    QTableWidget* AbsenceGrid() const { return m_absences; }
    QTableWidget* LessonGrid() const { return m_lessons; }
    QTreeWidget* OptionList() const { return m_options; }
    QComboBox* OtherTeacher() const { return m_other; }
    absence::AbsenceService& Service() { return *m_service; }

    // The commands (tests call them as the buttons do).
    void AddBtnClick();
    void DeleteBtnClick();
    // Stores the option chosen in OptionList for the chosen open lesson. True when stored.
    bool UseBtnClick();
    // Covers the chosen open lesson with the teacher of OtherTeacher. True when stored.
    bool AssignBtnClick();
    void UndoBtnClick();
    void SlipBtnClick();
    void CountBtnClick();
    void WeekBtnClick();

    // Selects row `row` of a grid as a click does.
    void ChooseAbsence(int row);
    void ChooseLesson(int row);

    // Adds an absence as "添加" does once the edit dialog was accepted; shows a refusal.
    bool StoreAbsence(const absence::Absence& absence);

private:
    // A row of LessonGrid: an open lesson (its proposal) or an arranged one (its changes).
    struct LessonRow {
        absence::DatedLesson lesson;
        std::vector<absence::DatedChange> changes;  // empty while open
    };
    void FillAbsences(int keepId);
    void FillLessons();
    void FillOptions();
    void AfterWrite();
    const absence::Absence* ChosenAbsence() const;
    const LessonRow* ChosenLesson() const;
    bool Store(const absence::Choice& choice);
    QString ChangeText(const absence::DatedChange& change) const;

    QSqlDatabase m_db;
    const WorkingSet& m_ws;
    QString m_project;
    std::function<void()> m_refresh;
    app::TMainForm* m_main = nullptr;
    std::unique_ptr<absence::AbsenceService> m_service;
    std::vector<LessonRow> m_rows;
    // The proposal shown in OptionList, as it was when the lesson was chosen.
    absence::Proposal m_proposal;
    std::vector<absence::Choice> m_optionChoices;  // per OptionList row

    QLabel* m_term = nullptr;
    QTableWidget* m_absences = nullptr;
    QTableWidget* m_lessons = nullptr;
    QTreeWidget* m_options = nullptr;
    QComboBox* m_other = nullptr;
    QPushButton* m_use = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_week = nullptr;
};

}  // namespace kelvora::absenceui
