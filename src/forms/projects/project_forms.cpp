/*
 * Implements the new, open, rename and save-as project dialogs and the delete command, sharing a
 * button row, a name field and two key filters. Each dialog first asks a service check for a
 * refusal, shown as a warning while the dialog stays open. It then runs the service operation,
 * showing an error on failure, and passes the resulting kbid to the ProjectLoader before
 * accepting. Open and save-as drive a progress bar and repaint it with processEvents while
 * excluding user input.
 */
#include "forms/projects/project_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/messenger.h"
#include "services/projects/project_service.h"
#include "store/projects_table.h"
#include "store/sql.h"

namespace kelvora::projects {
namespace {

using namespace Qt::StringLiterals;

// Enter in a field moves the focus to the next one (and never presses the default button);
// works for spin boxes and editable combo boxes too, which handle Enter themselves.
class EnterMovesFocus : public QObject {
public:
    // The filter is parented to the field, so it is deleted with it. QPointer turns a deleted next
    // widget into a skipped focus call.
    EnterMovesFocus(QWidget* field, QWidget* next) : QObject(field), m_next(next) {
        field->installEventFilter(this);
    }

protected:
    // Returning true swallows Enter, so neither the field nor the dialog's default button sees it,
    // even when there is no next widget.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (m_next) m_next->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    QPointer<QWidget> m_next;
};

// Each field's Enter moves to the following field, and the last field's Enter moves to `last`.
void ChainEnter(const QList<QWidget*>& fields, QWidget* last) {
    for (qsizetype i = 0; i < fields.size(); ++i)
        new EnterMovesFocus(fields[i], i + 1 < fields.size() ? fields[i + 1] : last);
}

// The year fields take digits and Backspace; any other typed character is dropped with a beep.
class DigitsOnly : public QObject {
public:
    explicit DigitsOnly(QWidget* field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text (arrows, Delete) and the navigation keys pass untouched; only a single
        // digit character is let through among the rest.
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            key->key() == Qt::Key_Escape)
            return false;
        if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') return false;
        QApplication::beep();
        return true;
    }
};

struct Buttons {
    QPushButton* ok;
    QPushButton* cancel;
};

Buttons AddButtons(QDialog* dialog, QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(u"确定(&O)"_s, dialog);
    ok->setObjectName(u"OKBtn"_s);
    // "确定" is the default button, so Enter on a widget without a chain filter presses it.
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消(&C)"_s, dialog);
    cancel->setObjectName(u"CloseBtn"_s);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return {ok, cancel};
}

QLineEdit* NameField(QWidget* parent, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(u"KBMC"_s);
    field->setMinimumWidth(260);
    field->setMaxLength(kProjectNameMaxLength);
    return field;
}

void Warn(QWidget* parent, const QString& text) { app::Messenger::Instance().Warning(parent, text); }
void Fail(QWidget* parent, const QString& text) { app::Messenger::Instance().Error(parent, text); }

}  // namespace

// ---- YearSpinBox -------------------------------------------------------------------------------

YearSpinBox::YearSpinBox(QWidget* parent) : QSpinBox(parent) {
    // The separator is hidden so a year shows as 2024 rather than with a group separator.
    setRange(1, 10000);
    setSingleStep(1);
    setGroupSeparatorShown(false);
    setMinimumWidth(80);
}

// stepBy runs for the arrows, arrow keys and wheel but not for typing, so stepped marks only
// up-down changes.
void YearSpinBox::stepBy(int steps) {
    QSpinBox::stepBy(steps);
    emit stepped();
}

// ---- TNewKBForm ---------------------------------------------------------------------------------

TNewKBForm::TNewKBForm(QSqlDatabase db, ProjectLoader loader, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_loader(std::move(loader)) {
    setObjectName(u"TNewKBForm"_s);
    setWindowTitle(u"新建课表"_s);
    auto* layout = new QVBoxLayout(this);

    auto* group = new QGroupBox(u"学年学期"_s, this);
    auto* grid = new QGridLayout(group);
    m_year1 = new YearSpinBox(group);
    m_year1->setObjectName(u"SpinEdit1"_s);
    m_year1->Edit()->setObjectName(u"Edit1"_s);
    m_year2 = new YearSpinBox(group);
    m_year2->setObjectName(u"SpinEdit2"_s);
    m_year2->Edit()->setObjectName(u"Edit2"_s);
    grid->addWidget(new QLabel(u"学年："_s, group), 0, 0);
    grid->addWidget(m_year1, 0, 1);
    grid->addWidget(new QLabel(u"至"_s, group), 0, 2, Qt::AlignCenter);
    grid->addWidget(m_year2, 0, 3);
    m_term = new QComboBox(group);
    m_term->setObjectName(u"ComboBox1"_s);
    m_term->setEditable(true);
    m_term->addItems({u"第一学期"_s, u"第二学期"_s});
    grid->addWidget(new QLabel(u"学期："_s, group), 1, 0);
    grid->addWidget(m_term, 1, 1, 1, 3);
    layout->addWidget(group);

    auto* nameRow = new QHBoxLayout;
    m_name = NameField(this, {});
    nameRow->addWidget(new QLabel(u"课表名称："_s, this));
    nameRow->addWidget(m_name);
    layout->addLayout(nameRow);
    const Buttons buttons = AddButtons(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &TNewKBForm::OKBtnClick);

    new DigitsOnly(m_year1);
    new DigitsOnly(m_year2);
    ChainEnter({m_year1, m_year2, m_term, m_name}, buttons.ok);

    // FormShow: this year to the next, the first term, the generated name.
    const int year = QDate::currentDate().year();
    // setValue does not go through stepBy, so the initial years do not fire stepped; the name is
    // generated explicitly.
    m_year1->setValue(year);
    m_year2->setValue(year + 1);
    m_term->setCurrentText(u"第一学期"_s);
    RegenerateName();
    // Clicking an up-down keeps the years one apart; typing a year does not touch the name.
    connect(m_year1, &YearSpinBox::stepped, this, [this] {
        // The other box is set with setValue, so it emits no stepped of its own and the two
        // handlers cannot trigger each other.
        m_year2->setValue(m_year1->value() + 1);
        RegenerateName();
    });
    connect(m_year2, &YearSpinBox::stepped, this, [this] {
        m_year1->setValue(m_year2->value() - 1);
        RegenerateName();
    });
    // The term is editable, so typing in it also regenerates the name, replacing any name typed by
    // hand.
    connect(m_term, &QComboBox::currentTextChanged, this, &TNewKBForm::RegenerateName);
    adjustSize();
    app::CentreOnScreen(this);
}

void TNewKBForm::RegenerateName() {
    m_name->setText(GeneratedProjectName(m_year1->value(), m_year2->value(), m_term->currentText()));
}

void TNewKBForm::OKBtnClick() {
    if (QString refusal = CheckNewName(m_db, m_name->text()); !refusal.isEmpty()) {
        Warn(this, refusal);
        return;
    }
    const ProjectOutcome created = CreateProject(m_db, m_name->text());
    if (!created.Ok()) {
        Fail(this, created.error);
        return;
    }
    m_created = created.kbid;
    // The new project is loaded without a progress step.
    if (m_loader) m_loader(created.kbid, {});
    accept();
}

// ---- TOpenKBForm --------------------------------------------------------------------------------

TOpenKBForm::TOpenKBForm(QSqlDatabase db, ProjectLoader loader, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_loader(std::move(loader)) {
    setObjectName(u"TOpenKBForm"_s);
    setWindowTitle(u"打开课表"_s);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(u"课表名称"_s, this);
    auto* inner = new QVBoxLayout(group);
    m_list = new QListWidget(group);
    m_list->setObjectName(u"ListBoxKBMC"_s);
    m_list->setMinimumSize(340, 220);
    m_progress = new QProgressBar(group);
    m_progress->setObjectName(u"ProgressBar"_s);
    m_progress->setTextVisible(false);
    inner->addWidget(m_list);
    inner->addWidget(m_progress);
    layout->addWidget(group);
    const Buttons buttons = AddButtons(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &TOpenKBForm::OKBtnClick);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TOpenKBForm::OKBtnClick);

    // FormShow: every project in KBID order; the bar counts the loader's steps.
    QString readError;
    const QList<store::ProjectInfo> projects = store::ListProjects(m_db, &readError);
    // A read error is reported, but the dialog still opens with whatever list was returned.
    if (!readError.isEmpty())
        Fail(this, u"无法读取课表列表，请检查数据库文件。\n"_s + readError);
    for (const store::ProjectInfo& p : projects) {
        auto* item = new QListWidgetItem(p.name, m_list);
        item->setData(Qt::UserRole, p.kbid);
    }
    // The bar gets a fixed 19 steps; step caps at the maximum if the loader reports more.
    m_progress->setRange(0, 19);
    m_progress->setValue(0);
    adjustSize();
    app::CentreOnScreen(this);
}

void TOpenKBForm::OKBtnClick() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return;
    const int kbid = selected.first()->data(Qt::UserRole).toInt();
    m_progress->setValue(0);
    auto step = [this] {
        m_progress->setValue(std::min(m_progress->value() + 1, m_progress->maximum()));
        // Non-input events are processed so the bar repaints during the load while clicks and keys
        // do not reach the dialog.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // A loader that returns false keeps the dialog open with nothing recorded; without a loader
    // the selection is accepted directly.
    if (m_loader && !m_loader(kbid, step)) return;
    m_opened = kbid;
    accept();
}

// ---- TReNameKBForm ------------------------------------------------------------------------------

TReNameKBForm::TReNameKBForm(QSqlDatabase db, int kbid, const QString& currentName, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_kbid(kbid) {
    setObjectName(u"TReNameKBForm"_s);
    setWindowTitle(u"课表重命名"_s);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_name = NameField(this, currentName);
    row->addWidget(new QLabel(u"课表名称："_s, this));
    row->addWidget(m_name);
    layout->addLayout(row);
    const Buttons buttons = AddButtons(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &TReNameKBForm::OKBtnClick);
    ChainEnter({m_name}, buttons.ok);
    adjustSize();
    app::CentreOnScreen(this);
}

void TReNameKBForm::OKBtnClick() {
    if (QString refusal = CheckRename(m_db, m_kbid, m_name->text()); !refusal.isEmpty()) {
        Warn(this, refusal);
        return;
    }
    if (QString err = RenameProject(m_db, m_kbid, m_name->text()); !err.isEmpty()) {
        Fail(this, err);
        return;
    }
    // The trimmed text is what the rename command writes into the working set and the caption.
    m_newName = m_name->text().trimmed();
    accept();
}

// ---- TSaveAsKBForm ------------------------------------------------------------------------------

TSaveAsKBForm::TSaveAsKBForm(QSqlDatabase db, int sourceKbid, const QString& sourceName, ProjectLoader loader,
                             QWidget* parent)
    : QDialog(parent),
      m_db(std::move(db)),
      m_source(sourceKbid),
      m_sourceName(sourceName),
      m_loader(std::move(loader)) {
    setObjectName(u"TSaveAsKBForm"_s);
    setWindowTitle(u"课表另存为"_s);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_name = NameField(this, sourceName);
    row->addWidget(new QLabel(u"课表名称："_s, this));
    row->addWidget(m_name);
    layout->addLayout(row);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar"_s);
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    const Buttons buttons = AddButtons(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &TSaveAsKBForm::OKBtnClick);
    ChainEnter({m_name}, buttons.ok);
    adjustSize();
    app::CentreOnScreen(this);
}

void TSaveAsKBForm::OKBtnClick() {
    if (QString refusal = CheckSaveAsName(m_db, m_sourceName, m_name->text()); !refusal.isEmpty()) {
        Warn(this, refusal);
        return;
    }
    // The maximum is set from CopySteps before the copy, and the progress callback replaces it
    // with the total it reports.
    m_progress->setRange(0, CopySteps(m_db, m_source));
    m_progress->setValue(0);
    CopyOptions options;
    options.markOpen = true;
    int shown = 0;
    options.progress = [this, &shown](int done, int total) {
        m_progress->setMaximum(total);
        m_progress->setValue(done);
        // Repaint now and then, not for every row.
        if (done - shown >= 64 || done == total) {
            shown = done;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    const ProjectOutcome copy = CopyProject(m_db, m_source, m_name->text(), options);
    if (!copy.Ok()) {
        // On failure the bar returns to 0 and the dialog stays open.
        m_progress->setValue(0);
        Fail(this, copy.error);
        return;
    }
    m_copy = copy.kbid;
    if (m_loader) m_loader(copy.kbid, {});
    accept();
}

// ---- Delete -------------------------------------------------------------------------------------

bool DelKBItemClick(QWidget* parent, QSqlDatabase db, int kbid, const ProjectLoader& loader) {
    // No is the default answer. The delete runs under a wait cursor, which is restored before any
    // error box appears. The function returns true only after a successful delete, once the loader
    // has been given the kbid that the outcome reports.
    const auto answer =
        app::Messenger::Instance().Question(parent, QString::fromUtf16(kDeleteQuestion), u"确认"_s,
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ProjectOutcome outcome = DeleteProject(db, kbid);
    QApplication::restoreOverrideCursor();
    if (!outcome.Ok()) {
        Fail(parent, outcome.error);
        return false;
    }
    if (loader) loader(outcome.kbid, {});
    return true;
}

}  // namespace kelvora::projects
