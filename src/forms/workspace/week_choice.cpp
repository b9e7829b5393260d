/*
 * Adds a date chooser to the main tool bar that switches the shown timetable between the permanent
 * one and a dated week of the term. WeekChoice keeps the chosen date in m_date, which is invalid
 * for the permanent timetable, and the term loaded for the open project. UpdateControls derives
 * every control's state from these two, and m_updating stops its own setDate calls from being read
 * as user edits. Week builds the dated week on demand, and ShownWorkingSet hands callers that
 * week's WorkingSet or the form's. TintChangedCells colours cells whose text carries the cover or
 * swap marks.
 */
#include "forms/workspace/week_choice.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/grid_painter.h"
#include "services/absence/absence_service.h"
#include "store/database.h"

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

namespace {

const QString kPermanentText = u"固定课表"_s;

}  // namespace

// The object is parented to the form and named, which is how Of finds it later.
WeekChoice::WeekChoice(app::TMainForm& form) : QObject(&form), m_form(form) {
    setObjectName(u"WeekChoice"_s);
    auto* bar = form.findChild<QToolBar*>(u"ToolBar"_s);
    // Without a tool bar named "ToolBar", the controls are created on the form but not added to
    // any layout.
    QWidget* host = bar ? static_cast<QWidget*>(bar) : static_cast<QWidget*>(&form);
    m_label = new QLabel(u" 显示(&W)："_s, host);
    m_edit = new QDateEdit(host);
    m_edit->setObjectName(u"WeekDateEdit"_s);
    m_edit->setCalendarPopup(true);
    m_edit->setDisplayFormat(u"yyyy-MM-dd ddd"_s);
    m_edit->setSpecialValueText(kPermanentText);
    m_edit->setMinimumWidth(150);
    m_edit->setStatusTip(u"选择日期可查看该周的课表（含代课“代”和调课“调”）；最小值为固定课表"_s);
    m_edit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    m_label->setBuddy(m_edit);
    m_permanent = new QToolButton(host);
    m_permanent->setObjectName(u"PermanentBtn"_s);
    m_permanent->setText(kPermanentText);
    m_permanent->setStatusTip(u"回到固定课表"_s);
    m_weekLabel = new QLabel(host);
    m_weekLabel->setObjectName(u"WeekLabel"_s);
    if (bar) {
        bar->addSeparator();
        bar->addWidget(m_label);
        bar->addWidget(m_edit);
        bar->addWidget(m_weekLabel);
        bar->addWidget(m_permanent);
    }
    connect(m_edit, &QDateEdit::dateChanged, this, &WeekChoice::OnDateEdited);
    connect(m_permanent, &QToolButton::clicked, this, &WeekChoice::ShowPermanent);
    connect(&m_form, &app::TMainForm::projectLoaded, this, &WeekChoice::OnProjectLoaded);
    UpdateControls();
}

WeekChoice* WeekChoice::Of(const app::TMainForm& form) {
    // Searches direct children only, matching the parent set in the constructor; returns null when
    // none was made.
    return form.findChild<WeekChoice*>(u"WeekChoice"_s, Qt::FindDirectChildrenOnly);
}

void WeekChoice::OnProjectLoaded() {
    // A newly loaded project starts on the permanent timetable.
    m_date = QDate();
    ReloadTerm();
}

void WeekChoice::ReloadTerm() {
    m_term.reset();
    if (m_form.ProjectOpen()) m_term = term::LoadTerm(m_form.Db().Connection(), m_form.CurrentKbid());
    // A kept date that the new term places in no week (WeekOf returns 0) falls back to the
    // permanent timetable.
    if (m_date.isValid() && (!m_term || m_term->WeekOf(m_date) == 0)) m_date = QDate();
    UpdateControls();
}

void WeekChoice::UpdateControls() {
    // setDateRange and setDate below emit dateChanged; this flag makes OnDateEdited ignore those
    // signals.
    m_updating = true;
    const bool usable = m_form.ProjectOpen() && m_term.has_value();
    m_edit->setEnabled(usable);
    m_label->setEnabled(usable);
    m_permanent->setEnabled(usable && m_date.isValid());
    QString week;
    if (usable && m_date.isValid()) {
        // The week number is clamped to at least 1, so a first-week day that WeekOf gives 0 for
        // shows as week 1, odd.
        const int n = std::max(1, m_term->WeekOf(m_date));
        week = u" 第%1周（%2） "_s.arg(n).arg(n % 2 == 1 ? u"单周"_s : u"双周"_s);
    }
    m_weekLabel->setText(week);
    if (usable) {
        // The day before the term's first Monday stands for the permanent timetable.
        const QDate floor = m_term->FirstMonday().addDays(-1);
        // Because the minimum is one day before the first Monday, the editor shows its special
        // value text there and OnDateEdited reads that date as the permanent timetable.
        m_edit->setDateRange(floor, m_term->LastDay());
        m_edit->setDate(m_date.isValid() ? m_date : floor);
        m_edit->setToolTip(QString());
    } else {
        // With no usable term, the range collapses to a single date, which is also the minimum, so
        // the editor shows the special text.
        m_edit->setDateRange(QDate(2000, 1, 1), QDate(2000, 1, 1));
        m_edit->setDate(QDate(2000, 1, 1));
        m_edit->setToolTip(
            m_form.ProjectOpen() ? u"请先设置学期（课表命令 → 导出日历 → 学期开始日期和周数）"_s : QString());
    }
    m_updating = false;
}

void WeekChoice::OnDateEdited(const QDate& date) {
    if (m_updating) return;
    // The minimum date selects the permanent timetable.
    if (date == m_edit->minimumDate())
        ShowPermanent();
    else
        ShowWeekOf(date);
}

void WeekChoice::ShowWeekOf(const QDate& date) {
    if (!m_term || m_term->WeekOf(date) == 0) {
        // Week 1's days before the first day of teaching belong to the term's first week too.
        const bool firstWeek = m_term && date >= m_term->FirstMonday() && date < m_term->start;
        if (!firstWeek) {
            ShowPermanent();
            return;
        }
    }
    // m_date is set before UpdateControls so the label and the editor show the new week. The view
    // is refreshed before weekChanged is emitted.
    m_date = date;
    UpdateControls();
    m_form.RefreshCurrentView();
    emit weekChanged();
}

void WeekChoice::ShowPermanent() {
    // The view is refreshed and the signal emitted only when a week was shown, so repeated calls
    // while on the permanent timetable only redo UpdateControls.
    const bool was = m_date.isValid();
    m_date = QDate();
    UpdateControls();
    if (was) {
        m_form.RefreshCurrentView();
        emit weekChanged();
    }
}

const DatedWeek* WeekChoice::Week() {
    // Returns null for the permanent timetable or when no term is loaded. Otherwise the week is
    // rebuilt on each call from the database and the WorkingSet and kept in m_week.
    if (!m_date.isValid() || !m_term) return nullptr;
    const absence::AbsenceService service(m_form.Db().Connection(), m_form.Ws());
    QString error = service.LoadError();
    if (error.isEmpty()) m_week = BuildDatedWeek(service, m_date, &error);
    // On a load or build failure, the view drops back to the permanent timetable and a warning is
    // shown. Later calls then return null until a date is chosen again.
    if (!error.isEmpty() || !m_week) {
        m_week.reset();
        m_date = QDate();
        UpdateControls();
        app::Messenger::Instance().Warning(&m_form, u"无法显示所选周的课表：%1"_s.arg(error));
        return nullptr;
    }
    return &*m_week;
}

void TintChangedCells(QTableWidget* grid, const GridLayout& layout) {
    // A cell with both "[代]" and "[调]" gets the cover colour, because the cover mark is tested
    // first.
    static const QColor kCovered(255, 240, 200);
    static const QColor kSwapped(214, 232, 255);
    for (int r = layout.FirstBodyRow(); r < grid->rowCount(); ++r)
        for (int c = layout.FirstBodyCol(); c < grid->columnCount(); ++c) {
            const QString text = CellTextAt(grid, r, c);
            if (text.contains(u"[代]"_s))
                PaintCell(grid, r, c, kCovered);
            else if (text.contains(u"[调]"_s))
                PaintCell(grid, r, c, kSwapped);
        }
}

// Falls back to the form's WorkingSet when there is no WeekChoice, when the permanent timetable is
// shown, or when the week fails to build.
const WorkingSet& ShownWorkingSet(app::TMainForm& form) {
    if (WeekChoice* choice = WeekChoice::Of(form))
        if (const DatedWeek* week = choice->Week()) return week->ws;
    return form.Ws();
}

}  // namespace kelvora::workspace
