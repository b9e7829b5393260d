/*
 * Implements the restriction window for teachers, subjects, classes and venues. The left list
 * holds the things of the kind, with classes under a grade box, and teachers also get a checkable
 * list of exclusions; the right side holds the mode buttons and the time grid. FormShow fills the
 * grades and resets the mode, FillThings fills the list, and ListClick redraws the grid marks of
 * the current thing and, for teachers, the exclusion list. m_filling is raised around the
 * programmatic fills so the signal handlers ignore them, and each grid click or exclusion tick
 * goes to RestrictionService for all selected things.
 */
#include "forms/rules/sx_forms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "forms/rules/restriction_grid.h"
#include "forms/shell/dialog_util.h"
#include "forms/shell/messenger.h"

namespace kelvora::rules {
using namespace Qt::StringLiterals;

namespace {

// Item data role holding each list entry's row number, in both lists.
constexpr int kRowRole = Qt::UserRole + 1;

// Venue, like any value the switch does not name, falls through to the venue name.
QString ObjectName(RestrictionKind kind) {
    switch (kind) {
        case RestrictionKind::Teacher:
            return u"TTeacherSXForm"_s;
        case RestrictionKind::Subject:
            return u"TSubjectSXForm"_s;
        case RestrictionKind::Class:
            return u"TClassSXForm"_s;
        case RestrictionKind::Venue:
            break;
    }
    return u"TCDSXForm"_s;
}

struct ListNames {
    QString box;
    QString list;
};

// Group box title and list object name per kind, again with venue as the fallback.
ListNames ListOf(RestrictionKind kind) {
    switch (kind) {
        case RestrictionKind::Teacher:
            return {u"教师"_s, u"ListBoxTeacher"_s};
        case RestrictionKind::Subject:
            return {u"课程"_s, u"ListBoxSubject"_s};
        case RestrictionKind::Class:
            return {u"班级"_s, u"ListBoxClass"_s};
        case RestrictionKind::Venue:
            break;
    }
    return {u"场地"_s, u"ListBoxCD"_s};
}

QPushButton* Button(const QString& text, const QString& objectName) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    // Not auto-default, so Enter in the dialog does not press Help or Close when one has focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TRestrictionForm::TRestrictionForm(RestrictionKind kind, const QSqlDatabase& db, WorkingSet& ws,
                                   forms::DialogHost& host, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_ws(ws), m_service(db, ws), m_host(host) {
    setObjectName(ObjectName(kind));
    setWindowTitle(KindText(kind));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Left: the things (under the grade for classes) and, for teachers, the exclusions.
    auto* left = new QVBoxLayout;
    // Only classes get a grade box; the other kinds create none, and later code checks m_grades
    // before using it.
    if (kind == RestrictionKind::Class) {
        auto* gradeBox = new QGroupBox(u"年级"_s);
        m_grades = new QComboBox;
        m_grades->setObjectName(u"GradeMC"_s);
        auto* gradeLayout = new QVBoxLayout(gradeBox);
        gradeLayout->addWidget(m_grades);
        left->addWidget(gradeBox);
        // activated fires only on a user's choice; FormShow sets the index itself and calls
        // FillThings directly.
        connect(m_grades, &QComboBox::activated, this, [this] { GradeClick(); });
    }
    const ListNames names = ListOf(kind);
    auto* thingBox = new QGroupBox(names.box);
    m_things = new QListWidget;
    m_things->setObjectName(names.list);
    m_things->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_things->setToolTip(u"按住Ctrl键或Shift键可实现多选"_s);
    // One line: the panel is made wide enough for it rather than let "多选" wrap on its own.
    auto* hint = new QLabel(u"按住Ctrl键或Shift键可实现多选"_s);
    hint->setObjectName(u"MultiSelectHint"_s);
    hint->setWordWrap(false);
    auto* thingLayout = new QVBoxLayout(thingBox);
    thingLayout->addWidget(m_things, 1);
    thingLayout->addWidget(hint);
    left->addWidget(thingBox, 1);
    // Selection and current-row changes both refresh the grid and exclusions, unless a fill is
    // running.
    connect(m_things, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filling) ListClick();
    });
    connect(m_things, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling) ListClick();
    });
    if (kind == RestrictionKind::Teacher) {
        auto* exclusionBox = new QGroupBox(u"互斥教师"_s);
        m_exclusions = new QListWidget;
        m_exclusions->setObjectName(u"CheckListBoxTeacher"_s);
        auto* exclusionLayout = new QVBoxLayout(exclusionBox);
        exclusionLayout->addWidget(m_exclusions);
        left->addWidget(exclusionBox, 1);
        // itemChanged also fires on setCheckState during filling, which the flag filters out.
        connect(m_exclusions, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            if (!m_filling) ExclusionChecked(item);
        });
    }

    // Right: the modes, the grid, the buttons.
    m_pkn = new QRadioButton(u"不能排的位置"_s);
    m_pkn->setObjectName(u"RadioButtonPKN"_s);
    m_pky = new QRadioButton(u"尽量排的位置"_s);
    m_pky->setObjectName(u"RadioButtonPKY"_s);
    m_pkn->setChecked(true);
    for (QRadioButton* mode : {m_pkn, m_pky})
        connect(mode, &QRadioButton::toggled, this, [this](bool on) {
            // Only the button turned on redraws, so one mode switch redraws once.
            if (on && !m_filling) ShowMarks();
        });
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_pkn);
    modes->addWidget(m_pky);
    modes->addStretch(1);

    m_grid = new RestrictionGrid;
    // cellClicked gives row then column, matching AdvStringGridClickCell's parameters.
    connect(m_grid, &QTableWidget::cellClicked, this, &TRestrictionForm::AdvStringGridClickCell);

    auto* help = Button(u"帮助(&H)"_s, u"HelpBtn"_s);
    auto* close = Button(u"关闭(&C)"_s, u"CloseBtn"_s);
    connect(help, &QPushButton::clicked, this, &TRestrictionForm::HelpBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(help);
    buttons->addWidget(close);

    auto* right = new QVBoxLayout;
    right->addLayout(modes);
    right->addWidget(m_grid, 0, Qt::AlignLeft | Qt::AlignTop);
    right->addStretch(1);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 0);
    layout->addLayout(right, 1);

    // Filled before sizing, so sizeHint covers the grid's real contents.
    FormShow();
    // The grid is shown whole (it adjusts to its contents); the lists take what height is left.
    resize(std::max(560, sizeHint().width()), std::max(440, sizeHint().height()));
}

void TRestrictionForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres on screen each time the window is shown.
    app::CentreOnScreen(this);
}

// Preferred when the second button is checked, otherwise forbidden.
int TRestrictionForm::Mode() const { return m_pky->isChecked() ? kPreferred : kForbidden; }

void TRestrictionForm::FormShow() {
    m_grid->SetFormat(m_ws.format);
    // The flag keeps the mode reset below from redrawing marks before the list is filled.
    m_filling = true;
    if (m_grades) {
        m_grades->clear();
        for (const GradeRow& g : m_ws.grades) m_grades->addItem(QString::fromStdString(g.name));
        m_grades->setCurrentIndex(m_ws.grades.empty() ? -1 : 0);
    }
    m_pkn->setChecked(true);
    m_filling = false;
    FillThings();
}

void TRestrictionForm::GradeClick() { FillThings(); }

void TRestrictionForm::FillThings() {
    m_filling = true;
    m_things->clear();
    // Combo index i is grade row i + 1; kinds without grades pass 0.
    const int gradeRow = m_grades ? m_grades->currentIndex() + 1 : 0;
    for (int row : m_service.Things(m_kind, gradeRow)) {
        auto* item = new QListWidgetItem(m_service.Name(m_kind, row));
        item->setData(kRowRole, row);
        m_things->addItem(item);
    }
    // The first thing becomes current and selected, so clicks act on it at once.
    if (m_things->count() > 0) {
        m_things->setCurrentRow(0);
        m_things->item(0)->setSelected(true);
    }
    // The flag drops before the explicit ListClick, so the grid and exclusions are drawn once for
    // the new list.
    m_filling = false;
    ListClick();
}

void TRestrictionForm::ListClick() {
    ShowMarks();
    if (m_exclusions) FillExclusions();
}

std::vector<int> TRestrictionForm::SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < m_things->count(); ++i)
        if (m_things->item(i)->isSelected()) rows.push_back(m_things->item(i)->data(kRowRole).toInt());
    return rows;
}

int TRestrictionForm::CurrentRow() const {
    const QListWidgetItem* item = m_things->currentItem();
    return item ? item->data(kRowRole).toInt() : 0;
}

void TRestrictionForm::ShowMarks() {
    // Clears first; with no current thing the grid stays empty.
    m_grid->ClearMarks();
    const int row = CurrentRow();
    if (row == 0) return;
    const int mode = Mode();
    // A cell is marked only when its stored value equals the mode on show, so forbidden and
    // preferred marks are never drawn together.
    for (int d = 2; d <= m_ws.format.LastDay(); ++d)
        for (int p = 1; p <= m_ws.format.PeriodCount(); ++p)
            if (m_service.Mark(m_kind, row, d, p) == mode) m_grid->SetMark(d, p, RestrictionService::MarkText(mode));
}

void TRestrictionForm::AdvStringGridClickCell(int row, int column) {
    // Clicks on header cells, or with an empty list, do nothing.
    if (!m_grid->IsDataCell(row, column) || m_things->count() == 0) return;
    // The service applies the click to every selected thing, with the current one passed
    // alongside, and gets column and row in the day-then-period order that Mark and SetMark also
    // use.
    const RestrictionChange change =
        m_service.Click(m_kind, SelectedRows(), CurrentRow(), Mode(), column, row);
    app::Messenger& msg = app::Messenger::Instance();
    // Each refusal is its own message box with only an OK button.
    for (const QString& refusal : change.refusals)
        msg.Question(this, refusal, {}, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Question);
    // On failure the cell keeps its old text.
    if (change.status == RestrictionChange::Status::Failed) {
        msg.Error(this, change.error);
        return;
    }
    m_grid->SetMark(column, row, change.cellText);
}

// Candidates depend on all selected teachers; the ticks show the current teacher's exclusions,
// none when there is no current teacher.
void TRestrictionForm::FillExclusions() {
    m_filling = true;
    m_exclusions->clear();
    const int current = CurrentRow();
    for (int row : m_service.ExclusionCandidates(SelectedRows())) {
        auto* item = new QListWidgetItem(m_service.Name(RestrictionKind::Teacher, row));
        item->setData(kRowRole, row);
        // Made checkable so it can be ticked; the setCheckState below runs under the flag and does
        // not reach ExclusionChecked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(current != 0 && m_service.Excludes(current, row) ? Qt::Checked : Qt::Unchecked);
        m_exclusions->addItem(item);
    }
    m_filling = false;
}

void TRestrictionForm::ExclusionChecked(QListWidgetItem* item) {
    const bool checked = item->checkState() == Qt::Checked;
    // One tick sets or clears the exclusion for every selected teacher.
    const RestrictionChange change = m_service.SetExclusion(SelectedRows(), item->data(kRowRole).toInt(), checked);
    if (change.status == RestrictionChange::Status::Failed) {
        m_filling = true;
        // On failure the tick is put back under the flag, so the revert does not call the service
        // again.
        item->setCheckState(checked ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
        app::Messenger::Instance().Error(this, change.error);
    }
}

void TRestrictionForm::HelpBtnClick() { m_host.ShowHelp(this); }

}  // namespace kelvora::rules
