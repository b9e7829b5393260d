/*
 * Shows the teaching plan dialog with two tabs, one centred on classes and one on teachers. Each
 * tab has a pick list, a plan table and add, edit and delete buttons. Choosing a grade fills the
 * class list, and choosing a class or teacher lists its plan rows. Each list and table item
 * carries its row id under `kRowRole`, and the buttons hand that id to the plan service. Add and
 * edit run a modal edit form whose submit callback applies the change, reports refusals or write
 * failures, then tells the host about rewritten lessons, undo history and the view. Import and
 * export also go through the service, and export advances both progress bars.
 */
#include "forms/plan/class_plan_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/common/report_list.h"
#include "forms/plan/import_class_plan_form.h"
#include "forms/plan/plan_edit_forms.h"
#include "forms/shell/dialog_util.h"
#include "forms/shell/image_list.h"
#include "forms/shell/messenger.h"
#include "services/plan/plan_texts.h"
#include "services/spreadsheet/spreadsheet.h"
#include "services/views/name_order.h"

namespace kelvora::plan {
using namespace Qt::StringLiterals;

namespace {

// Icon index given to `app::KbIcon` for every plan table row.
constexpr int kPlanImage = 9;
// Item data role that holds a class, teacher or plan row id; the `Selected*` getters return 0 when
// nothing is selected, so 0 means none.
constexpr int kRowRole = Qt::UserRole + 1;

app::Messenger& Msg() { return app::Messenger::Instance(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

QTableWidget* PlanList(const QString& objectName, const QString& nameColumn1, const QString& nameColumn2) {
    QTableWidget* list = forms::NewReportList({u"序号"_s, nameColumn1, nameColumn2, u"课程级别"_s, u"早自习课时"_s,
                                               u"上下午课时"_s, u"晚自习课时"_s, u"有效时段"_s, u"同步课程"_s},
                                              objectName);
    list->setColumnWidth(0, 48);
    // Column 0, the running number, is 48 wide, the two name columns are 80 and the rest are 70.
    for (int c = 1; c < list->columnCount(); ++c) list->setColumnWidth(c, c <= 2 ? 80 : 70);
    return list;
}

QProgressBar* Progress(const QString& objectName) {
    auto* bar = new QProgressBar;
    bar->setObjectName(objectName);
    bar->setTextVisible(false);
    bar->setValue(0);
    return bar;
}

QLabel* ValueLabel(const QString& objectName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setMinimumWidth(90);
    return label;
}

// Holds one button of a tab: its caption, its object name and the form member its click calls.
struct PlanButton {
    QString text;
    QString name;
    void (TClassPlanForm::*handler)();
};

// The part both tabs share: the pick box on the left, the "教学计划" box (name and total labels over
// the plan list and its progress bar) and the column of add/edit/delete buttons.
QWidget* PlanTabPage(TClassPlanForm* form, const QString& pageName, QWidget* pick, const QString& nameCaption,
                     QLabel* name, QLabel* total, QTableWidget* list, QProgressBar* progress,
                     std::initializer_list<PlanButton> buttons) {
    auto* page = new QWidget;
    page->setObjectName(pageName);
    // Both tabs use the same fixed pick width, so the plan box takes all extra space through its
    // stretch of 1.
    pick->setFixedWidth(170);
    auto* labels = new QHBoxLayout;
    labels->addWidget(new QLabel(nameCaption));
    labels->addWidget(name);
    labels->addSpacing(24);
    labels->addWidget(new QLabel(u"总课时量："_s));
    labels->addWidget(total);
    labels->addStretch();
    auto* plans = new QGroupBox(u"教学计划"_s);
    auto* plansLayout = new QVBoxLayout(plans);
    plansLayout->addLayout(labels);
    plansLayout->addWidget(list, 1);
    plansLayout->addWidget(progress);

    auto* buttonColumn = new QVBoxLayout;
    for (const PlanButton& button : buttons) {
        QPushButton* b = forms::DialogButton(button.text, button.name);
        // The handler is a pointer to a member, so the click calls it on `form`, and the
        // connection ends when the form is destroyed.
        QObject::connect(b, &QPushButton::clicked, form, button.handler);
        buttonColumn->addWidget(b);
    }
    buttonColumn->addStretch();

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(pick);
    layout->addWidget(plans, 1);
    layout->addLayout(buttonColumn);
    return page;
}

}  // namespace

// `FormShow` at the end fills whichever tab is current, which is the class tab right after
// construction.
TClassPlanForm::TClassPlanForm(const QSqlDatabase& db, WorkingSet& ws, forms::DialogHost& host, QWidget* parent)
    : QDialog(parent), m_ws(ws), m_service(db, ws), m_host(host) {
    setObjectName(u"TClassPlanForm"_s);
    setWindowTitle(u"教学计划"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(980, 560);

    m_tabs = new QTabWidget;
    m_tabs->addTab(BuildClassTab(), u"以班级为中心"_s);
    m_tabs->addTab(BuildTeacherTab(), u"以教师为中心"_s);
    // Each tab switch refills the whole tab, so the tab reflects changes made through the other
    // one.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            TabSheet1Show();
        else
            TabSheet2Show();
    });

    auto* bottom = new QHBoxLayout;
    struct ButtonDef {
        QString text, name;
        void (TClassPlanForm::*handler)();
    };
    const ButtonDef defs[] = {{u"帮助(&H)"_s, u"HelpBtn"_s, &TClassPlanForm::HelpBtnClick},
                              {u"导入(&I)"_s, u"ImportBtn"_s, &TClassPlanForm::ImportBtnClick},
                              {u"导出(&O)"_s, u"ExportBtn"_s, &TClassPlanForm::ExportBtnClick}};
    for (const ButtonDef& d : defs) {
        QPushButton* b = forms::DialogButton(d.text, d.name);
        connect(b, &QPushButton::clicked, this, d.handler);
        bottom->addWidget(b);
    }
    bottom->addStretch();
    QPushButton* close = forms::DialogButton(u"关闭(&C)"_s, u"CloseBtn"_s);
    // Closing only accepts: each change has already been applied through the service when its edit
    // form was submitted.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);
    FormShow();
}

QWidget* TClassPlanForm::BuildClassTab() {
    m_grade = new QComboBox;
    m_grade->setObjectName(u"GradeMC"_s);
    // `activated` fires only on user choice, so `setCurrentIndex` in `TabSheet1Show` does not
    // trigger it; that method calls `GradeMCClick` itself.
    connect(m_grade, &QComboBox::activated, this, [this] { GradeMCClick(); });
    m_classes = new QListWidget;
    m_classes->setObjectName(u"ClassMC"_s);
    // `currentRowChanged` also fires on `clear` and `setCurrentRow`, which is why every refill of
    // this list blocks its signals.
    connect(m_classes, &QListWidget::currentRowChanged, this, [this](int) { ClassMCClick(); });
    auto* pick = new QGroupBox(u"班级"_s);
    auto* pickLayout = new QVBoxLayout(pick);
    pickLayout->addWidget(new QLabel(u"年级名称："_s));
    pickLayout->addWidget(m_grade);
    pickLayout->addWidget(new QLabel(u"班级名称："_s));
    pickLayout->addWidget(m_classes, 1);

    m_classPlans = PlanList(u"ClassPlanListView"_s, u"课程名称"_s, u"教师姓名"_s);
    // A double-click edits the plan row under the selection, the same as the edit button.
    connect(m_classPlans, &QTableWidget::cellDoubleClicked, this, [this] { EditClassPlanBtnClick(); });
    m_className = ValueLabel(u"ClassMCLabel"_s);
    m_classTotal = ValueLabel(u"ZKSCLabel"_s);
    m_classProgress = Progress(u"ProgressBar1"_s);
    return PlanTabPage(this, u"TabSheet1"_s, pick, u"班级名称："_s, m_className, m_classTotal, m_classPlans,
                       m_classProgress,
                       {{u"增加(&A)"_s, u"AppendClassPlanBtn"_s, &TClassPlanForm::AppendClassPlanBtnClick},
                        {u"编辑(&E)"_s, u"EditClassPlanBtn"_s, &TClassPlanForm::EditClassPlanBtnClick},
                        {u"删除(&D)"_s, u"DelClassPlanBtn"_s, &TClassPlanForm::DelClassPlanBtnClick}});
}

QWidget* TClassPlanForm::BuildTeacherTab() {
    m_teachers = new QListWidget;
    m_teachers->setObjectName(u"TeacherXM"_s);
    connect(m_teachers, &QListWidget::currentRowChanged, this, [this](int) { TeacherXMClick(); });
    auto* pick = new QGroupBox(u"教师"_s);
    auto* pickLayout = new QVBoxLayout(pick);
    pickLayout->addWidget(new QLabel(u"教师姓名："_s));
    pickLayout->addWidget(m_teachers, 1);

    m_teacherPlans = PlanList(u"TeacherPlanListView"_s, u"班级名称"_s, u"课程名称"_s);
    connect(m_teacherPlans, &QTableWidget::cellDoubleClicked, this, [this] { EditTeacherPlantBtnClick(); });
    m_teacherName = ValueLabel(u"TeacherXMLabel"_s);
    m_teacherTotal = ValueLabel(u"ZKSTLabel"_s);
    m_teacherProgress = Progress(u"ProgressBar2"_s);
    return PlanTabPage(this, u"TabSheet2"_s, pick, u"教师姓名："_s, m_teacherName, m_teacherTotal, m_teacherPlans,
                       m_teacherProgress,
                       {{u"增加(&A)"_s, u"AppendTeacherPlantBtn"_s, &TClassPlanForm::AppendTeacherPlantBtnClick},
                        {u"编辑(&E)"_s, u"EditTeacherPlantBtn"_s, &TClassPlanForm::EditTeacherPlantBtnClick},
                        {u"删除(&D)"_s, u"DelTeacherPlantBtn"_s, &TClassPlanForm::DelTeacherPlantBtnClick}});
}

void TClassPlanForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    app::CentreOnScreen(this);
}

// ---- filling ------------------------------------------------------------------------------------

void TClassPlanForm::FormShow() {
    // Both bars are reset because an import or an earlier export may have left them part-way.
    m_classProgress->setValue(0);
    m_teacherProgress->setValue(0);
    if (m_tabs->currentIndex() == 0)
        TabSheet1Show();
    else
        TabSheet2Show();
}

void TClassPlanForm::TabSheet1Show() {
    // The class list is blocked while cleared; the grade box needs no blocker since only
    // `activated`, a user signal, is connected.
    const QSignalBlocker block(m_classes);
    m_grade->clear();
    // The item data is the grade's index plus one, so the first grade is number 1, and this number
    // is passed to `ClassesOfGrade`.
    for (size_t g = 0; g < m_ws.grades.size(); ++g) m_grade->addItem(Q(m_ws.grades[g].name), int(g) + 1);
    m_classes->clear();
    m_classPlans->setRowCount(0);
    m_className->clear();
    m_classTotal->clear();
    // With no grades, both lists, the table and the labels stay empty.
    if (m_grade->count() == 0) return;
    m_grade->setCurrentIndex(0);
    GradeMCClick();
}

void TClassPlanForm::GradeMCClick() {
    {
        // The blocker keeps each insert and `setCurrentRow` from listing plans; the one listing
        // happens after the scope ends, so an empty grade lists nothing and clears the labels.
        const QSignalBlocker block(m_classes);
        m_classes->clear();
        const int grade = m_grade->currentData().toInt();
        for (int c : m_service.ClassesOfGrade(grade)) {
            auto* item = new QListWidgetItem(app::KbIcon(8), Q(m_ws.Class(c).name));
            item->setData(kRowRole, c);
            m_classes->addItem(item);
        }
        if (m_classes->count() > 0) m_classes->setCurrentRow(0);
    }
    ClassMCClick();
}

void TClassPlanForm::ClassMCClick() { ListClassPlans(); }

int TClassPlanForm::SelectedClass() const {
    const QListWidgetItem* item = m_classes->currentItem();
    // No current item gives 0, which callers treat as no class.
    return item ? item->data(kRowRole).toInt() : 0;
}

int TClassPlanForm::SelectedTeacher() const {
    const QListWidgetItem* item = m_teachers->currentItem();
    return item ? item->data(kRowRole).toInt() : 0;
}

int TClassPlanForm::SelectedPlanRow(const QTableWidget* list) const {
    const int index = forms::SelectedIndex(list);
    // Reads the plan row id from column 0 of the selected table row; no selection gives 0.
    return index < 0 ? 0 : list->item(index, 0)->data(kRowRole).toInt();
}

// `planRow` names a plan row id to reselect after a refill; the first column shows only a running
// number, which is not the id.
void TClassPlanForm::ListClassPlans(int planRow) {
    const int klass = SelectedClass();
    m_classPlans->setRowCount(0);
    if (klass == 0) {
        m_className->clear();
        m_classTotal->clear();
        return;
    }
    const std::vector<int> rows = m_service.RowsOfClass(klass);
    // The row count is set once before filling so each `SetListRow` writes into an existing row.
    m_classPlans->setRowCount(static_cast<int>(rows.size()));
    const QIcon icon = app::KbIcon(kPlanImage);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        forms::SetListRow(m_classPlans, i, icon, QString::number(i + 1), m_service.ClassSideTexts(rows[size_t(i)]));
        m_classPlans->item(i, 0)->setData(kRowRole, rows[size_t(i)]);
        // The matching row is selected by its id, so after an edit the same entry stays selected
        // even if its position moved.
        if (rows[size_t(i)] == planRow) m_classPlans->selectRow(i);
    }
    m_className->setText(Q(m_ws.Class(klass).name));
    // The total comes from the working set's class, not from summing the rows listed here.
    m_classTotal->setText(QString::number(m_ws.Class(klass).totalLessons));
}

void TClassPlanForm::TabSheet2Show() {
    {
        // Same blocking as the class list: the teacher list is filled quietly, then
        // `TeacherXMClick` lists plans once.
        const QSignalBlocker block(m_teachers);
        m_teachers->clear();
        // Teachers appear in the order `TeacherRowsByName` returns, each item carrying its teacher
        // row id.
        for (int t : app::TeacherRowsByName(m_ws)) {
            auto* item = new QListWidgetItem(app::KbIcon(5), Q(m_ws.Teacher(t).name));
            item->setData(kRowRole, t);
            m_teachers->addItem(item);
        }
        if (m_teachers->count() > 0) m_teachers->setCurrentRow(0);
    }
    TeacherXMClick();
}

void TClassPlanForm::TeacherXMClick() { ListTeacherPlans(); }

void TClassPlanForm::ListTeacherPlans(int planRow) {
    const int teacher = SelectedTeacher();
    m_teacherPlans->setRowCount(0);
    // With no teacher selected the table stays empty and both labels are cleared.
    if (teacher == 0) {
        m_teacherName->clear();
        m_teacherTotal->clear();
        return;
    }
    const std::vector<int> rows = m_service.RowsOfTeacher(teacher);
    m_teacherPlans->setRowCount(static_cast<int>(rows.size()));
    const QIcon icon = app::KbIcon(kPlanImage);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        forms::SetListRow(m_teacherPlans, i, icon, QString::number(i + 1),
                          m_service.TeacherSideTexts(rows[size_t(i)]));
        m_teacherPlans->item(i, 0)->setData(kRowRole, rows[size_t(i)]);
        if (rows[size_t(i)] == planRow) m_teacherPlans->selectRow(i);
    }
    m_teacherName->setText(Q(m_ws.Teacher(teacher).name));
    m_teacherTotal->setText(QString::number(m_ws.Teacher(teacher).totalLessons));
}

// ---- changes ------------------------------------------------------------------------------------

bool TClassPlanForm::Report(const PlanChange& change) {
    // `Done` passes quietly, `Refused` shows the service's reason as a warning, and `Failed` and
    // any other status fall through to an error dialog that quotes the database message.
    switch (change.status) {
        case PlanChange::Status::Done:
            return true;
        case PlanChange::Status::Refused:
            Msg().Warning(this, change.message);
            return false;
        case PlanChange::Status::Failed:
            break;
    }
    Msg().Error(this, u"数据库写入失败：%1"_s.arg(change.message), u"错误"_s);
    return false;
}

void TClassPlanForm::AfterChange(const PlanChange& change) {
    // The host is told about the stored lessons before and after on every change, even when no
    // lesson was touched.
    m_host.StoredLessonsRewritten(change.storedBefore, change.storedAfter);
    // The undo history is cleared and the timetable marked changed only when the change touched
    // lessons.
    if (change.lessons.Touched()) {
        // The history names the row's lessons by their old values: replaying it would put back
        // lessons of an entry that no longer exists.
        m_host.ForgetUndoHistory();
        m_host.TimetableChanged();
    }
    // Only the visible tab's table is refilled, with `change.row` reselected; the other tab
    // refills when it is next shown.
    if (m_tabs->currentIndex() == 0)
        ListClassPlans(change.row);
    else
        ListTeacherPlans(change.row);
    m_host.RefreshView();
    // The outcome text is shown after the refresh, so the grid already shows the new state behind
    // it.
    if (change.lessons.Touched()) Msg().Information(this, LessonsOutcomeText(change.lessons));
}

std::optional<HandLessons> TClassPlanForm::AskAboutHandLessons(QWidget* parent, PlanSide side, int row,
                                                                const PlanInput& in) const {
    // The user is asked only when the edit would affect hand-placed lessons; with none, lessons
    // are kept where legal without a question.
    const PlanEditLessons touched = m_service.TouchedByEdit(side, row, in);
    if (touched.handLessons == 0) return HandLessons::KeepWhereLegal;
    const auto answer = Msg().Question(parent, HandLessonsQuestion(touched.handLessons), {},
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                       QMessageBox::Cancel);
    // Yes keeps hand-placed lessons where still legal, No takes them out, and Cancel or closing
    // the box gives no answer, so the submit stops without a change.
    if (answer == QMessageBox::Yes) return HandLessons::KeepWhereLegal;
    if (answer == QMessageBox::No) return HandLessons::TakeOut;
    return std::nullopt;
}

void TClassPlanForm::AppendClassPlanBtnClick() {
    const int klass = SelectedClass();
    // Without a selected class, adding does nothing, unlike editing, which asks for a selection.
    if (klass == 0) return;
    TEditClassPlanForm form(m_ws, klass, this);
    form.SetAdding(true);
    form.PrepareForAdding();
    // The callback captures `form` and `this` by reference, which holds because `exec` blocks
    // until the form closes. Returning false reports that the change was not applied.
    form.SetSubmit([&] {
        const PlanChange change = m_service.Add(PlanSide::Class, form.Input());
        if (!Report(change)) return false;
        AfterChange(change);
        return true;
    });
    form.exec();
}

void TClassPlanForm::EditClassPlanBtnClick() {
    const int row = SelectedPlanRow(m_classPlans);
    if (row == 0) {
        forms::AskToSelect(this);
        return;
    }
    // The form gets the selected class as its context and the plan row's current input to edit.
    TEditClassPlanForm form(m_ws, SelectedClass(), this);
    form.SetAdding(false);
    form.SetInput(m_service.InputOf(row));
    form.SetSubmit([&] {
        // The hand-lessons question comes first, so cancelling it leaves the service untouched.
        const std::optional<HandLessons> hand = AskAboutHandLessons(&form, PlanSide::Class, row, form.Input());
        if (!hand) return false;
        const PlanChange change = m_service.Edit(PlanSide::Class, row, form.Input(), *hand);
        if (!Report(change)) return false;
        AfterChange(change);
        return true;
    });
    form.exec();
}

void TClassPlanForm::AppendTeacherPlantBtnClick() {
    const int teacher = SelectedTeacher();
    if (teacher == 0) return;
    // Same flow as adding on the class side, but the form is keyed by the selected teacher.
    TEditTeacherPlanForm form(m_ws, teacher, this);
    form.SetAdding(true);
    form.PrepareForAdding();
    form.SetSubmit([&] {
        const PlanChange change = m_service.Add(PlanSide::Teacher, form.Input());
        if (!Report(change)) return false;
        AfterChange(change);
        return true;
    });
    form.exec();
}

void TClassPlanForm::EditTeacherPlantBtnClick() {
    const int row = SelectedPlanRow(m_teacherPlans);
    if (row == 0) {
        forms::AskToSelect(this);
        return;
    }
    TEditTeacherPlanForm form(m_ws, SelectedTeacher(), this);
    form.SetAdding(false);
    form.SetInput(m_service.InputOf(row));
    form.SetSubmit([&] {
        // As on the class side, the question comes first; its answer decides how `Edit` treats
        // hand-placed lessons.
        const std::optional<HandLessons> hand = AskAboutHandLessons(&form, PlanSide::Teacher, row, form.Input());
        if (!hand) return false;
        const PlanChange change = m_service.Edit(PlanSide::Teacher, row, form.Input(), *hand);
        if (!Report(change)) return false;
        AfterChange(change);
        return true;
    });
    form.exec();
}

void TClassPlanForm::Delete(QTableWidget* list, bool teacherSide) {
    const int index = forms::SelectedIndex(list);
    if (index < 0) {
        forms::AskToSelect(this);
        return;
    }
    // Yes is the default button; declining still refreshes the host view and changes nothing else.
    if (Msg().Question(this, kDeleteQuestion, {}, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) !=
        QMessageBox::Yes) {
        m_host.RefreshView();
        return;
    }
    // `SelectedPlanRow` reads the same selection that `index` came from, so the row deleted is the
    // one checked above.
    const PlanChange change = m_service.Delete(SelectedPlanRow(list));
    if (!Report(change)) return;
    m_host.StoredLessonsRewritten(change.storedBefore, change.storedAfter);
    // The row's lessons left the grid behind the undo history's back, and the history may hold
    // placements or removals of them: drop it rather than let an undo put back lessons of a row
    // that no longer exists.
    m_host.ForgetUndoHistory();
    // The side's table is refilled without an id to reselect, because the deleted row is gone;
    // selection is restored by position below.
    if (teacherSide)
        ListTeacherPlans();
    else
        ListClassPlans();
    if (list->rowCount() > 0) {
        // The same position is reselected, clamped to the new end: deleting the last of five rows
        // (index 4) leaves four and selects index 3.
        list->selectRow(std::min(index, list->rowCount() - 1));
        list->setFocus();
    }
    m_host.RefreshView();
}

void TClassPlanForm::DelClassPlanBtnClick() { Delete(m_classPlans, false); }
void TClassPlanForm::DelTeacherPlantBtnClick() { Delete(m_teacherPlans, true); }

void TClassPlanForm::HelpBtnClick() { m_host.ShowHelp(this); }

// ---- import and export --------------------------------------------------------------------------

void TClassPlanForm::ImportBtnClick() {
    TImportClassPlanForm form(m_service, m_host, this);
    form.exec();
    // Both tabs are reset and the current one refilled only when the import changed something.
    if (form.Changed()) FormShow();
}

void TClassPlanForm::ExportBtnClick() {
    // Proposes a spreadsheet file named after `kExportName` in the current directory; an empty
    // result means cancelled.
    const QString chosen =
        forms::ChooseSaveFile(this, kExportName, QDir::current().filePath(kExportName + u".xlsx"_s));
    if (chosen.isEmpty()) return;
    // At least 1, so neither bar gets a 0 to 0 range, which a `QProgressBar` would show as a busy
    // indicator.
    const int count = std::max(m_service.ExportRowCount(), 1);
    for (QProgressBar* bar : {m_classProgress, m_teacherProgress}) {
        bar->setRange(0, count);
        bar->setValue(0);
    }
    // The callback runs once per exported row and advances both bars; `processEvents` with user
    // input excluded lets them repaint without handling clicks or keys mid-export.
    const QString error = m_service.Export(basedata::ExportPath(chosen), [this] {
        m_classProgress->setValue(m_classProgress->value() + 1);
        m_teacherProgress->setValue(m_teacherProgress->value() + 1);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!error.isEmpty())
        Msg().Error(this, error, u"错误"_s);
    else
        Msg().Information(this, kExportDone);
    // Both bars are reset after either outcome, once the message has been dismissed.
    m_classProgress->setValue(0);
    m_teacherProgress->setValue(0);
}

}  // namespace kelvora::plan
