/*
 * Builds the class-picking dialog that the clearing dialog derives from. Two list widgets hold the
 * candidate and the chosen classes; four buttons and double-clicks copy names across or remove
 * them, and four radio buttons pick the range. Each non-spontaneous show resets everything through
 * FormShow, which reloads candidates from the main window's working set, so a selection never
 * survives a reopen. Derived dialogs read the outcome through SelectedNames and Range and connect
 * their own handler to the OK button, which this file leaves unconnected.
 */
#include "forms/scheduling/class_pick_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/main_form.h"
#include "services/scheduling/schedule_request.h"

namespace kelvora::autopk {

using namespace Qt::StringLiterals;

// Builds every widget once. The lists stay empty until FormShow fills them, and m_stateText is
// kept so that each show can restore the opening progress text after a run has changed it.
TClassPickForm::TClassPickForm(app::TMainForm& form, const QString& caption, const QString& rangeTitle,
                               const QString& stateText, QWidget* parent)
    : QDialog(parent), m_form(form), m_stateText(stateText) {
    setWindowTitle(caption);
    const QString hint = u"按住Ctrl键或Shift键可实现多选"_s;
    auto makeList = [&](const QString& name) {
        auto* list = new QListWidget(this);
        list->setObjectName(name);
        // ExtendedSelection lets Ctrl and Shift pick several rows, as the tooltip tells the user,
        // and the move handlers act on every selected row.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setToolTip(hint);
        list->setMinimumSize(170, 240);
        return list;
    };
    m_bx = makeList(u"ListBoxBX"_s);
    m_yx = makeList(u"ListBoxYX"_s);
    auto makeButton = [&](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Auto-default is off so that pressing Enter goes to the OK button, which is made the
        // default below, and not to whichever list button last had focus.
        b->setAutoDefault(false);
        return b;
    };
    auto* sel = makeButton(u"SelBtn"_s, u"选择"_s);
    auto* selAll = makeButton(u"SelAllBtn"_s, u"全选"_s);
    auto* dele = makeButton(u"DeleBtn"_s, u"移除"_s);
    auto* deleAll = makeButton(u"DeleAllBtn"_s, u"全移"_s);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* b : {sel, selAll, dele, deleAll}) middle->addWidget(b);
    middle->addStretch();

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(u"备选班级："_s, this), 0, 0);
    lists->addWidget(new QLabel(u"已选班级："_s, this), 0, 2);
    lists->addWidget(m_bx, 1, 0);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(m_yx, 1, 2);

    // The group title comes from the caller. The radios share this box as their parent, so Qt
    // keeps them mutually exclusive within it.
    auto* rangeBox = new QGroupBox(rangeTitle, this);
    auto* rangeLayout = new QHBoxLayout(rangeBox);
    auto makeRadio = [&](const QString& name, const QString& text) {
        auto* r = new QRadioButton(text, rangeBox);
        r->setObjectName(name);
        rangeLayout->addWidget(r);
        return r;
    };
    m_qt = makeRadio(u"QTRadio"_s, u"全天课程"_s);
    m_zzx = makeRadio(u"ZZXRadio"_s, u"早自习课程"_s);
    m_sxw = makeRadio(u"SXWRadio"_s, u"上下午课程"_s);
    m_wzx = makeRadio(u"WZXRadio"_s, u"晚自习课程"_s);
    m_qt->setChecked(true);

    m_state = new QLabel(stateText, this);
    m_state->setObjectName(u"LabelState"_s);
    m_detail = new QLabel(this);
    m_detail->setObjectName(u"LabelDetail"_s);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar"_s);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    m_ok = new QPushButton(u"确定(&O)"_s, this);
    m_ok->setObjectName(u"OKBtn"_s);
    m_ok->setDefault(true);
    m_ok->setProperty("tag", 0);
    m_stop = makeButton(u"StopBtn"_s, u"停止(&T)"_s);
    m_stop->setVisible(false);
    m_close = makeButton(u"CloseBtn"_s, u"取消(&C)"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(rangeBox);
    layout->addWidget(m_state);
    layout->addWidget(m_detail);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    // A button and a double-click share one handler per direction, so both paths apply the same
    // duplicate check.
    connect(sel, &QPushButton::clicked, this, [this] { ListBoxBXDblClick(); });
    connect(m_bx, &QListWidget::itemDoubleClicked, this, [this] { ListBoxBXDblClick(); });
    connect(selAll, &QPushButton::clicked, this, [this] { SelAllBtnClick(); });
    connect(dele, &QPushButton::clicked, this, [this] { ListBoxYXDblClick(); });
    connect(m_yx, &QListWidget::itemDoubleClicked, this, [this] { ListBoxYXDblClick(); });
    connect(deleAll, &QPushButton::clicked, this, [this] { DeleAllBtnClick(); });
    // Only Cancel is wired to close the dialog; OK is left for the derived dialog to connect.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

// Spontaneous show events come from the window system, for example when the window is restored
// after being minimised, and skipping them keeps such a restore from wiping the selection. A show
// from show() or exec() is not spontaneous, so it resets the form.
void TClassPickForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TClassPickForm::FormShow() {
    app::CentreOnScreen(this);
    m_qt->setChecked(true);
    m_qt->setFocus();
    m_bx->clear();
    m_yx->clear();
    // Candidates are read from the main window's current working set on every show, so classes
    // changed since the last opening appear.
    m_bx->addItems(ClassNamesByGrade(m_form.Ws()));
    m_state->setText(m_stateText);
    m_detail->clear();
    // The bar's range is reset as well because a derived run may have set its own maximum, such as
    // the clearing step count.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

// Walks the candidates in list order, so chosen names land in candidate order rather than click
// order. A name that is already chosen is skipped, so repeated clicks are harmless. Example: with
// candidates A, B and C, and B already chosen, selecting all three appends only A and C.
void TClassPickForm::ListBoxBXDblClick() {
    for (int i = 0; i < m_bx->count(); ++i) {
        QListWidgetItem* item = m_bx->item(i);
        if (item->isSelected() && m_yx->findItems(item->text(), Qt::MatchExactly).isEmpty())
            m_yx->addItem(item->text());
    }
}

void TClassPickForm::SelAllBtnClick() {
    for (int i = 0; i < m_bx->count(); ++i) {
        const QString name = m_bx->item(i)->text();
        if (m_yx->findItems(name, Qt::MatchExactly).isEmpty()) m_yx->addItem(name);
    }
}

// Deleting a QListWidgetItem takes it out of its list, so freeing the selected items is the
// removal. With nothing selected, the list is unchanged.
void TClassPickForm::ListBoxYXDblClick() { qDeleteAll(m_yx->selectedItems()); }

void TClassPickForm::DeleAllBtnClick() { m_yx->clear(); }

// Returns the names in the order the chosen list shows them, or an empty list when nothing is
// chosen; the clearing dialog warns in that case.
QStringList TClassPickForm::SelectedNames() const {
    QStringList names;
    for (int i = 0; i < m_yx->count(); ++i) names << m_yx->item(i)->text();
    return names;
}

// The radios are exclusive and one starts checked, so exactly one is on; All is the fallback and
// stands for 全天课程.
ScheduleRange TClassPickForm::Range() const {
    if (m_zzx->isChecked()) return ScheduleRange::Early;
    if (m_sxw->isChecked()) return ScheduleRange::Main;
    if (m_wzx->isChecked()) return ScheduleRange::Evening;
    return ScheduleRange::All;
}

// The inverse of Range: it maps a range back to its radio. All, and any value outside the listed
// cases, falls through to 全天课程.
QRadioButton* TClassPickForm::RangeButton(ScheduleRange range) const {
    switch (range) {
        case ScheduleRange::Early:
            return m_zzx;
        case ScheduleRange::Main:
            return m_sxw;
        case ScheduleRange::Evening:
            return m_wzx;
        case ScheduleRange::All:
            break;
    }
    return m_qt;
}

}  // namespace kelvora::autopk
