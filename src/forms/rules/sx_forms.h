#pragma once
// The four restriction windows ("教师受限", "课程受限", "班级受限", "场地受限"): a list of things
// (several may be selected), the two modes "不能排的位置" ("×") and "尽量排的位置" ("√"), and the
// week grid. A click on a data cell sets or clears the mode's mark of every selected thing at once
// (RestrictionService::Click); things refused are reported one message each. The teacher window
// also edits the teacher exclusions in its check list "互斥教师".
//
// Every click is stored at once; there is no OK and "关闭(&C)" only closes.

#include <QDialog>
#include <QSqlDatabase>

#include "forms/common/dialog_host.h"
#include "services/rules/restriction_service.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

namespace kelvora::rules {

class RestrictionGrid;

class TRestrictionForm : public QDialog {
    Q_OBJECT

public:
    // `db`, `ws` and `host` must outlive the window; `ws` is the open project's.
    TRestrictionForm(RestrictionKind kind, const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host,
                     QWidget* parent = nullptr);

    RestrictionKind Kind() const { return m_kind; }
    QListWidget* Things() const { return m_things; }
    QComboBox* Grades() const { return m_grades; }  // class window only, else nullptr
    QRadioButton* ModeForbidden() const { return m_pkn; }
    QRadioButton* ModePreferred() const { return m_pky; }
    RestrictionGrid* Grid() const { return m_grid; }
    QListWidget* Exclusions() const { return m_exclusions; }  // teacher window only, else nullptr

    // Handlers (public so that tests drive the wiring).
    void FormShow();
    // The list's click handler: the grid (and the exclusion list) for the current thing.
    void ListClick();
    // GradeMCClick: the chosen grade's classes, the first selected.
    void GradeClick();
    void AdvStringGridClickCell(int row, int column);
    void HelpBtnClick();

    // Row numbers of the selected things in list order, and of the current (focused) thing.
    std::vector<int> SelectedRows() const;
    int CurrentRow() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillThings();
    void ShowMarks();
    void FillExclusions();
    void ExclusionChecked(QListWidgetItem* item);
    int Mode() const;

    RestrictionKind m_kind;
    WorkingSet& m_ws;
    RestrictionService m_service;
    forms::DialogHost& m_host;
    QListWidget* m_things = nullptr;
    QComboBox* m_grades = nullptr;
    QRadioButton* m_pkn = nullptr;
    QRadioButton* m_pky = nullptr;
    RestrictionGrid* m_grid = nullptr;
    QListWidget* m_exclusions = nullptr;
    bool m_filling = false;
};

class TTeacherSXForm : public TRestrictionForm {
    Q_OBJECT
public:
    TTeacherSXForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent = nullptr)
        : TRestrictionForm(RestrictionKind::Teacher, db, ws, host, parent) {}
};
class TSubjectSXForm : public TRestrictionForm {
    Q_OBJECT
public:
    TSubjectSXForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent = nullptr)
        : TRestrictionForm(RestrictionKind::Subject, db, ws, host, parent) {}
};
class TClassSXForm : public TRestrictionForm {
    Q_OBJECT
public:
    TClassSXForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent = nullptr)
        : TRestrictionForm(RestrictionKind::Class, db, ws, host, parent) {}
};
class TCDSXForm : public TRestrictionForm {
    Q_OBJECT
public:
    TCDSXForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent = nullptr)
        : TRestrictionForm(RestrictionKind::Venue, db, ws, host, parent) {}
};

}  // namespace kelvora::rules
