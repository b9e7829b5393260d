/*
 * Implements the rule list dialogs. The class rule list, in its consecutive or venue kind, fills a
 * grade box, then the grade's classes, then a table of the current class's rules, keeping each
 * row's subject in m_subjects. The combined-class list fills a group list, then a table of that
 * group's rows, keeping each row's index into ws.combined in m_rows. Adding, editing and deleting
 * open an edit dialog through RunEdit, whose submit closure calls RuleService with the form's
 * values and reports the returned RuleChange. After a change the table is rebuilt from the working
 * set, and each rebuild refills the helper vector row for row with it.
 */
#include "forms/rules/rule_set_forms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/common/report_list.h"
#include "forms/rules/rule_edit_forms.h"
#include "forms/shell/image_list.h"
#include "forms/shell/messenger.h"

namespace kelvora::rules {
using namespace Qt::StringLiterals;

namespace {

// Qt reads the std::string as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }
app::Messenger& Msg() { return app::Messenger::Instance(); }

// Function-local static: one runner for the whole process, empty until SetEditRunner sets it.
EditRunner& Runner() {
    static EditRunner runner;
    return runner;
}

// With a runner set, it takes the dialog in place of exec, so whether a modal loop runs is up to
// the runner; the dialog lives in the caller's frame, so the runner has to be done with it before
// it returns.
void RunEdit(QDialog& dialog) {
    if (Runner())
        Runner()(dialog);
    else
        dialog.exec();
}

// No is the default button, so pressing Enter keeps the row; only Yes returns true.
bool AskDelete(QWidget* parent, const QString& text) {
    return Msg().Question(parent, text, {}, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                          QMessageBox::Question) == QMessageBox::Yes;
}

// Puts `panel` at the left of a list dialog.
void AddLeftPanel(QDialog* dialog, QWidget* panel) {
    // Index 0 puts the panel before whatever the dialog's horizontal layout already holds; a
    // dialog whose top layout is not a QHBoxLayout gets nothing inserted.
    if (auto* layout = qobject_cast<QHBoxLayout*>(dialog->layout())) layout->insertWidget(0, panel);
}

// Shows a change's messages (warnings) and a database failure. True when the input was taken.
bool ShowOutcome(QWidget* parent, const RuleChange& change) {
    // Warnings come first, even when the change then failed, so every message is seen before the
    // error.
    for (const QString& m : change.messages) Msg().Warning(parent, m);
    if (change.status == RuleChange::Status::Failed) {
        Msg().Error(parent, change.error);
        return false;
    }
    // A change that was not refused returns true even when it carried warnings.
    return !change.inputRefused;
}

}  // namespace

// Replaces the shared runner for every later RunEdit call, in all list windows.
void SetEditRunner(EditRunner runner) { Runner() = std::move(runner); }

// ---- Consecutive and venue lessons --------------------------------------------------------------

TClassRuleSetForm::TClassRuleSetForm(Kind kind, const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host,
                                     QWidget* parent)
    : TListDialog(kind == Kind::Consecutive ? u"连堂课设置"_s : u"场地课设置"_s,
                  kind == Kind::Consecutive ? u"TLTKeSetForm"_s : u"TCDKeSetForm"_s,
                  kind == Kind::Consecutive ? u"连堂课"_s : u"场地课"_s,
                  kind == Kind::Consecutive
                      ? QStringList{u"序号"_s, u"课程名称"_s, u"连堂节数"_s, u"连堂次数"_s, u"安排时段"_s}
                      : QStringList{u"序号"_s, u"课程名称"_s, u"场地名称"_s, u"使用场地方式"_s},
                  QSize(880, 460), parent),
      m_kind(kind),
      m_ws(ws),
      m_service(db, ws),
      m_host(host) {
    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* gradeBox = new QGroupBox(u"年级"_s);
    m_grades = new QComboBox;
    m_grades->setObjectName(u"GradeMC"_s);
    (new QVBoxLayout(gradeBox))->addWidget(m_grades);
    auto* classBox = new QGroupBox(u"班级"_s);
    m_classes = new QListWidget;
    m_classes->setObjectName(u"ClassMC"_s);
    // Several classes may be chosen; SelectedClasses reads them for add, edit and delete, while
    // the table follows only the current item.
    m_classes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_classes->setToolTip(u"按住Ctrl键或Shift键可实现多选"_s);
    // One line: the panel is made wide enough for it rather than let "多选" wrap on its own.
    auto* hint = new QLabel(u"按住Ctrl键或Shift键可实现多选"_s);
    hint->setObjectName(u"MultiSelectHint"_s);
    hint->setWordWrap(false);
    auto* classLayout = new QVBoxLayout(classBox);
    classLayout->addWidget(m_classes, 1);
    classLayout->addWidget(hint);
    panelLayout->addWidget(gradeBox);
    panelLayout->addWidget(classBox, 1);
    // At least 190 pixels, wider when the hint's one-line width plus 28 needs more: a 200-pixel
    // hint gives 228.
    panel->setFixedWidth(std::max(190, hint->sizeHint().width() + 28));
    AddLeftPanel(this, panel);

    // The columns fit the list's width (the last one stretches), so that even an empty list shows
    // no horizontal scroll bar.
    ListView()->setColumnWidth(0, 56);
    ListView()->setColumnWidth(1, 110);
    // Columns 2 and 3 hold two numbers for consecutive rules but the venue and its use for venue
    // rules, so venue tables give them more room.
    ListView()->setColumnWidth(2, kind == Kind::Consecutive ? 80 : 110);
    ListView()->setColumnWidth(3, kind == Kind::Consecutive ? 80 : 110);
    ProgressBar1()->hide();

    AddButton(u"增加(&A)"_s, u"AppendBtn"_s, [this] { AppendBtnClick(); });
    AddButton(u"编辑(&E)"_s, u"EditBtn"_s, [this] { EditBtnClick(); });
    AddButton(u"删除(&D)"_s, u"DelBtn"_s, [this] { DelBtnClick(); });
    AddButton(u"帮助(&H)"_s, u"HelpBtn"_s, [this] { m_host.ShowHelp(this); });
    OnDoubleClick([this] { EditBtnClick(); });
    // activated fires only on a user's choice, so FormShow's own setCurrentIndex does not trigger
    // a refill; FormShow calls FillClasses itself.
    connect(m_grades, &QComboBox::activated, this, [this] { GradeMCClick(); });
    // FillClasses blocks this signal while it rebuilds the list and refills once at its end.
    connect(m_classes, &QListWidget::currentRowChanged, this, [this] { ClassMCClick(); });
    FormShow();
}

void TClassRuleSetForm::FormShow() {
    m_grades->clear();
    // Combo index i is passed on as grade row i + 1: the first grade, index 0, is row 1.
    for (const GradeRow& g : m_ws.grades) m_grades->addItem(Q(g.name));
    // With no grades the index is -1, so FillClasses asks for grade row 0.
    m_grades->setCurrentIndex(m_ws.grades.empty() ? -1 : 0);
    FillClasses();
}

void TClassRuleSetForm::GradeMCClick() { FillClasses(); }

void TClassRuleSetForm::ClassMCClick() { FillList(); }

void TClassRuleSetForm::FillClasses() {
    // Blocks currentRowChanged during the rebuild so ClassMCClick does not run on each change;
    // FillList runs once at the end instead.
    const QSignalBlocker block(m_classes);
    m_classes->clear();
    for (int c : m_service.ClassesOfGrade(m_grades->currentIndex() + 1)) {
        auto* item = new QListWidgetItem(Q(m_ws.Class(c).name));
        // The class row number travels in UserRole; SelectedClasses and CurrentClass read it back.
        item->setData(Qt::UserRole, c);
        m_classes->addItem(item);
    }
    if (m_classes->count() > 0) {
        // Makes the first class both current and selected, so the table shows it and add, edit and
        // delete act on it.
        m_classes->setCurrentRow(0);
        m_classes->item(0)->setSelected(true);
    }
    FillList();
}

std::vector<int> TClassRuleSetForm::SelectedClasses() const {
    std::vector<int> out;
    // Walks all items in list order and keeps the selected ones; the current item counts only if
    // it is selected.
    for (int i = 0; i < m_classes->count(); ++i)
        if (m_classes->item(i)->isSelected()) out.push_back(m_classes->item(i)->data(Qt::UserRole).toInt());
    return out;
}

int TClassRuleSetForm::CurrentClass() const {
    const QListWidgetItem* item = m_classes->currentItem();
    // 0 stands for no class; FillList then leaves the table empty.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// Rebuilds the table from the current class only, even when several are selected, and refills
// m_subjects in step so table row i has subject m_subjects[i].
void TClassRuleSetForm::FillList(int selectIndex) {
    QTableWidget* list = ListView();
    list->setRowCount(0);
    m_subjects.clear();
    const int klass = CurrentClass();
    const QIcon icon = app::KbIcon(9);
    if (klass != 0) {
        if (m_kind == Kind::Consecutive) {
            // ConsecutiveOf yields indices into ws.consecutive, in the order EditBtnClick relies
            // on when it asks again.
            for (int i : m_service.ConsecutiveOf(klass)) {
                const ConsecutiveRule& r = m_ws.consecutive[static_cast<std::size_t>(i)];
                m_subjects.push_back(r.subject);
                // The serial number is the row count before appending plus 1, so rows read 1, 2,
                // 3; a rule with subject 0 shows an empty name.
                forms::AppendListRow(list, icon, QString::number(list->rowCount() + 1),
                                     {r.subject ? Q(m_ws.Subject(r.subject).name) : QString(), QString::number(r.length),
                                      QString::number(r.count), Q(r.where)});
            }
        } else {
            // Built once per fill; uses.value gives an empty string for a use code outside the
            // list.
            const QStringList uses = VenueUseTexts();
            for (int i : m_service.VenueRulesOf(klass)) {
                const VenueRule& r = m_ws.venueRules[static_cast<std::size_t>(i)];
                m_subjects.push_back(r.subject);
                forms::AppendListRow(list, icon, QString::number(list->rowCount() + 1),
                                     {r.subject ? Q(m_ws.Subject(r.subject).name) : QString(),
                                      r.venue ? Q(m_ws.Venue(r.venue).name) : QString(), uses.value(r.use)});
            }
        }
    }
    // Keeps a previous selection after a refill, clamped to the last row: asked for index 4 with
    // three rows, row 2 is selected; -1 selects nothing.
    if (selectIndex >= 0 && list->rowCount() > 0) list->selectRow(std::min(selectIndex, list->rowCount() - 1));
}

int TClassRuleSetForm::SelectedSubject() const {
    const int index = SelectedIndex();
    // Bounds-checked against m_subjects, since no selection gives -1.
    return index >= 0 && index < static_cast<int>(m_subjects.size()) ? m_subjects[static_cast<std::size_t>(index)] : 0;
}

// Refills only on an actual change, keeping the selected position; venue changes also redraw the
// main window's current view. The return value is ShowOutcome's, changed or not.
bool TClassRuleSetForm::Report(const RuleChange& change) {
    const bool taken = ShowOutcome(this, change);
    if (change.Changed()) {
        FillList(SelectedIndex());
        if (m_kind == Kind::Venue) m_host.RefreshView();
    }
    return taken;
}

void TClassRuleSetForm::AppendBtnClick() {
    // Without classes there is nothing to add a rule to.
    if (m_classes->count() == 0) return;
    // The subject box offers only the subjects of the current grade's plan.
    const std::vector<int> subjects = m_service.PlanSubjectsOfGrade(m_grades->currentIndex() + 1);
    if (m_kind == Kind::Consecutive) {
        TEditLTSubjectForm form(m_ws, subjects, this);
        form.SetAdding(true);
        // The closure reads SelectedClasses and the form's values at each submit, and Report's
        // result tells the edit dialog whether the input was taken.
        form.SetSubmit([&] { return Report(m_service.AddConsecutive(SelectedClasses(), form.Values())); });
        RunEdit(form);
    } else {
        TEditCDSubjectForm form(m_ws, subjects, this);
        form.SetAdding(true);
        // New venue rules start on the every-lesson use.
        form.SYCDFS->setCurrentIndex(kVenueEveryLesson);
        form.SetSubmit([&] { return Report(m_service.AddVenueRule(SelectedClasses(), form.Values())); });
        RunEdit(form);
    }
}

void TClassRuleSetForm::EditBtnClick() {
    const int index = SelectedIndex();
    if (index < 0) {
        forms::AskToSelect(this);
        return;
    }
    // Read before the dialog opens: the service finds the rule to change by this old subject,
    // since another subject may be picked in the form.
    const int oldSubject = SelectedSubject();
    const std::vector<int> subjects = m_service.PlanSubjectsOfGrade(m_grades->currentIndex() + 1);
    if (m_kind == Kind::Consecutive) {
        TEditLTSubjectForm form(m_ws, subjects, this);
        form.SetAdding(false);
        // Asks again for the current class's rule indices; index lines up with them because
        // FillList listed the same sequence.
        const std::vector<int> rows = m_service.ConsecutiveOf(CurrentClass());
        form.SetValues(m_ws.consecutive[static_cast<std::size_t>(rows[static_cast<std::size_t>(index)])]);
        // The edit applies to every selected class, not only the one shown.
        form.SetSubmit([&] { return Report(m_service.EditConsecutive(SelectedClasses(), oldSubject, form.Values())); });
        RunEdit(form);
    } else {
        TEditCDSubjectForm form(m_ws, subjects, this);
        form.SetAdding(false);
        const std::vector<int> rows = m_service.VenueRulesOf(CurrentClass());
        form.SetValues(m_ws.venueRules[static_cast<std::size_t>(rows[static_cast<std::size_t>(index)])]);
        form.SetSubmit([&] { return Report(m_service.EditVenueRule(SelectedClasses(), oldSubject, form.Values())); });
        RunEdit(form);
    }
}

void TClassRuleSetForm::DelBtnClick() {
    const int index = SelectedIndex();
    if (index < 0) {
        forms::AskToSelect(this);
        return;
    }
    if (!AskDelete(this, m_kind == Kind::Consecutive ? u"一定要删除该连堂课吗？"_s : u"一定要删除该场地课吗？"_s)) return;
    const int subject = SelectedSubject();
    // Removes the rule with this subject from every selected class; the outcome is only shown.
    Report(m_kind == Kind::Consecutive ? m_service.DeleteConsecutive(SelectedClasses(), subject)
                                       : m_service.DeleteVenueRule(SelectedClasses(), subject));
    // Returns keyboard focus to the table after the message boxes.
    ListView()->setFocus();
}

// ---- Combined classes ---------------------------------------------------------------------------

THBKeSetForm::THBKeSetForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent)
    : TListDialog(u"合班课设置"_s, u"THBKeSetForm"_s, u"合班课"_s,
                  {u"序号"_s, u"班级名称"_s, u"课程名称"_s, u"教师姓名"_s}, QSize(720, 440), parent),
      m_ws(ws),
      m_service(db, ws),
      m_host(host) {
    auto* groupBox = new QGroupBox(u"分组"_s);
    m_groups = new QListWidget;
    m_groups->setObjectName(u"GroupMC"_s);
    (new QVBoxLayout(groupBox))->addWidget(m_groups);
    groupBox->setFixedWidth(170);
    AddLeftPanel(this, groupBox);
    ListView()->setColumnWidth(0, 56);
    ListView()->setColumnWidth(1, 120);
    ListView()->setColumnWidth(2, 110);
    ProgressBar1()->hide();

    AddButton(u"增加(&A)"_s, u"AppendBtn"_s, [this] { AppendBtnClick(); });
    AddButton(u"编辑(&E)"_s, u"EditBtn"_s, [this] { EditBtnClick(); });
    AddButton(u"删除(&D)"_s, u"DelBtn"_s, [this] { DelBtnClick(); });
    AddButton(u"帮助(&H)"_s, u"HelpBtn"_s, [this] { m_host.ShowHelp(this); });
    OnDoubleClick([this] { EditBtnClick(); });
    // Changing the current group refills the table; FormShow blocks this while it loads the names.
    connect(m_groups, &QListWidget::currentRowChanged, this, [this] { GroupMCClick(); });
    FormShow();
}

QString THBKeSetForm::CurrentGroup() const {
    const QListWidgetItem* item = m_groups->currentItem();
    // The item text is the group name; with no groups an empty string, which FillList still passes
    // to GroupRows.
    return item ? item->text() : QString();
}

void THBKeSetForm::FormShow() {
    // Signals are blocked so loading names and setting row 0 do not call FillList; it runs once at
    // the end.
    const QSignalBlocker block(m_groups);
    m_groups->clear();
    m_groups->addItems(m_service.Groups());
    if (m_groups->count() > 0) m_groups->setCurrentRow(0);
    FillList();
}

void THBKeSetForm::GroupMCClick() { FillList(); }

void THBKeSetForm::FillList(int selectIndex) {
    QTableWidget* list = ListView();
    list->setRowCount(0);
    // Row i of the table shows ws.combined[m_rows[i]].
    m_rows = m_service.GroupRows(CurrentGroup());
    const QIcon icon = app::KbIcon(8);
    for (int i : m_rows) {
        const CombinedRow& r = m_ws.combined[static_cast<std::size_t>(i)];
        forms::AppendListRow(list, icon, QString::number(list->rowCount() + 1),
                             {r.klass ? Q(m_ws.Class(r.klass).name) : QString(),
                              r.subject ? Q(m_ws.Subject(r.subject).name) : QString(),
                              r.teacher ? Q(m_ws.Teacher(r.teacher).name) : QString()});
    }
    if (selectIndex >= 0 && list->rowCount() > 0) list->selectRow(std::min(selectIndex, list->rowCount() - 1));
}

void THBKeSetForm::AppendBtnClick() {
    QStringList groups;
    // The edit form offers the groups the list shows now.
    for (int i = 0; i < m_groups->count(); ++i) groups << m_groups->item(i)->text();
    TEditHBSubjectForm form(m_ws, m_service, groups, this);
    form.SetAdding(true);
    // Starts on the group being viewed, so a new row lands there unless another group is chosen.
    form.GroupMC->setCurrentText(CurrentGroup());
    form.SetSubmit([&] {
        const CombinedInput input = form.Values();
        const RuleChange change = m_service.AddCombined(input);
        ShowOutcome(this, change);
        // An unchanged result returns false to the dialog and skips the list updates below.
        if (!change.Changed()) return false;
        // The service resolves the entered group to its stored name, which may be a new group.
        const QString group = m_service.GroupName(input.group);
        // The form now offers that name too, for further rows.
        form.AddGroup(group);
        // A new name joins the list; when it is the only one, making it current emits
        // currentRowChanged, which fills the table.
        if (m_groups->findItems(group, Qt::MatchExactly).isEmpty()) {
            m_groups->addItem(group);
            if (m_groups->count() == 1) m_groups->setCurrentRow(0);
        }
        // The table is refilled only when the new row belongs to the group on show.
        if (CurrentGroup() == group) FillList();
        return true;
    });
    RunEdit(form);
}

void THBKeSetForm::EditBtnClick() {
    const int index = SelectedIndex();
    // Also checked against m_rows, which only FillList fills together with the table.
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        forms::AskToSelect(this);
        return;
    }
    QStringList groups;
    for (int i = 0; i < m_groups->count(); ++i) groups << m_groups->item(i)->text();
    TEditHBSubjectForm form(m_ws, m_service, groups, this);
    form.SetAdding(false);
    // A copy, so old.klass still names the row's class after the edit has changed ws.combined.
    const CombinedRow old = m_ws.combined[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(index)])];
    form.SetValues(old);
    // A row cannot move to another group here.
    form.GroupMC->setEnabled(false);
    form.SetSubmit([&] {
        const RuleChange change = m_service.EditCombined(old.klass, form.Values());
        // A Refused status also answers false, even though ShowOutcome returned true.
        if (!ShowOutcome(this, change) || change.status == RuleChange::Status::Refused) return false;
        // Refills at the same position after a change.
        if (change.Changed()) FillList(index);
        return true;
    });
    RunEdit(form);
}

void THBKeSetForm::DelBtnClick() {
    const int index = SelectedIndex();
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        forms::AskToSelect(this);
        return;
    }
    if (!AskDelete(this, u"一定要删除该合班课吗？"_s)) return;
    const CombinedRow row = m_ws.combined[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(index)])];
    // The service finds the row by current group and class.
    const RuleChange change = m_service.DeleteCombined(CurrentGroup(), row.klass);
    ShowOutcome(this, change);
    // The refill keeps the selection at the deleted row's position, clamped to the new last row.
    if (change.Changed()) FillList(index);
    ListView()->setFocus();
}

}  // namespace kelvora::rules
