/*
 * A modal dialog for entering one absence. It offers a teacher combo filled in name order with row
 * numbers as item data, two date fields limited to the term, a choice of whole day or ticked
 * periods, and a reason. OKBtnClick reads the controls through Values and checks them locally,
 * then through the service's CheckAbsence. Only on success does it store the value in m_result and
 * accept, and the caller then reads Result. The service is held by reference, so it has to outlive
 * the dialog.
 */
#include "forms/absence/absence_edit_form.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "forms/shell/messenger.h"
#include "services/absence/absence_service.h"
#include "services/print/change_slip_pages.h"
#include "services/views/name_order.h"

using namespace Qt::StringLiterals;

namespace kelvora::absenceui {

namespace {

// Builds a date editor with a calendar pop-up whose weeks start on Monday. The display format
// appends the weekday abbreviation to the date.
QDateEdit* DateField(QWidget* parent, const QString& name, const QDate& date) {
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(u"yyyy-MM-dd ddd"_s);
    edit->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    return edit;
}

}  // namespace

TAbsenceEditForm::TAbsenceEditForm(const absence::AbsenceService& service, const QDate& first,
                                   QWidget* parent)
    : QDialog(parent), m_service(service) {
    setObjectName(u"TAbsenceEditForm"_s);
    setWindowTitle(u"添加缺勤"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const WorkingSet& ws = service.Ws();

    auto* form = new QFormLayout;
    m_teacher = new QComboBox(this);
    m_teacher->setObjectName(u"TeacherXM"_s);
    m_teacher->setEditable(true);
    // NoInsert keeps typed names out of the list. Values resolves whatever text is shown by name,
    // not by the item data.
    m_teacher->setInsertPolicy(QComboBox::NoInsert);
    for (int t : app::TeacherRowsByName(ws))
        m_teacher->addItem(QString::fromStdString(ws.Teacher(t).name), t);
    // No teacher is preselected, so an untouched dialog fails the empty-name check in OKBtnClick.
    m_teacher->setCurrentIndex(-1);
    // Contains-matching lets a typed fragment from anywhere in a name bring up completions.
    m_teacher->completer()->setFilterMode(Qt::MatchContains);
    m_teacher->setMinimumWidth(180);
    form->addRow(u"教师(&T)："_s, m_teacher);
    m_from = DateField(this, u"KSRQ"_s, first);
    m_to = DateField(this, u"JSRQ"_s, first);
    // Without a term the fields have no range limit. Both fields start on `first` either way.
    if (const auto& term = service.Term()) {
        for (QDateEdit* e : {m_from, m_to}) e->setDateRange(term->start, term->LastDay());
    }
    form->addRow(u"开始日期(&B)："_s, m_from);
    form->addRow(u"结束日期(&E)："_s, m_to);
    // The last day follows the first while it would come before it.
    connect(m_from, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // Only the end date is pulled forward. An end date later set earlier than the start is not
        // corrected here.
        if (m_to->date() < d) m_to->setDate(d);
    });

    auto* periodsBox = new QGroupBox(u"节次"_s, this);
    auto* periodsLayout = new QGridLayout(periodsBox);
    m_wholeRadio = new QRadioButton(u"全天(&W)"_s, periodsBox);
    m_wholeRadio->setObjectName(u"WholeDayRadio"_s);
    m_periodsRadio = new QRadioButton(u"指定节次(&P)："_s, periodsBox);
    m_periodsRadio->setObjectName(u"PeriodsRadio"_s);
    m_wholeRadio->setChecked(true);
    periodsLayout->addWidget(m_wholeRadio, 0, 0, 1, 6);
    periodsLayout->addWidget(m_periodsRadio, 1, 0, 1, 6);
    const int periods = ws.format.PeriodCount();
    for (int p = 1; p <= periods; ++p) {
        auto* box = new QCheckBox(print::PeriodLabel(ws.format, p), periodsBox);
        box->setObjectName(u"PeriodCheck%1"_s.arg(p));
        box->setEnabled(false);
        // Six check boxes per grid row, starting at grid row 2. For example, period 7 lands at row
        // 2 + 6/6 = 3, column 6 % 6 = 0.
        periodsLayout->addWidget(box, 2 + (p - 1) / 6, (p - 1) % 6);
        m_periods.push_back(box);
    }
    connect(m_periodsRadio, &QRadioButton::toggled, this, [this](bool on) {
        // The period boxes can be ticked only while "指定节次" is on. Their ticks survive switching
        // back to whole day, but Values then ignores them.
        for (QCheckBox* box : m_periods) box->setEnabled(on);
    });

    m_reason = new QLineEdit(this);
    m_reason->setObjectName(u"QJYY"_s);
    m_reason->setPlaceholderText(u"如：病假、外出培训"_s);
    m_reason->setMaxLength(100);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定(&O)"_s);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"OKBtn"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消(&C)"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OKBtnClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(periodsBox);
    auto* reasonForm = new QFormLayout;
    reasonForm->addRow(u"事由(&R)："_s, m_reason);
    layout->addLayout(reasonForm);
    layout->addWidget(buttons);
}

absence::Absence TAbsenceEditForm::Values() const {
    absence::Absence a;
    const QString name = m_teacher->currentText().trimmed();
    // The name is looked up from the trimmed text, so a name typed in full without picking an item
    // also resolves.
    a.teacher = m_service.Ws().TeacherRowOfName(name.toStdString());
    a.from = m_from->date();
    a.to = m_to->date();
    // An empty list means a whole day. Box index i gives period i + 1.
    if (m_periodsRadio->isChecked())
        for (std::size_t i = 0; i < m_periods.size(); ++i)
            if (m_periods[i]->isChecked()) a.periods << static_cast<int>(i) + 1;
    a.reason = m_reason->text().trimmed();
    return a;
}

bool TAbsenceEditForm::OKBtnClick() {
    const absence::Absence a = Values();
    QString error;
    // The checks run in a fixed order (empty name, unknown name, no period ticked, then the
    // service) and only the first failure is shown. Each failure leaves the dialog open.
    if (m_teacher->currentText().trimmed().isEmpty())
        error = u"请输入或选择缺勤的教师！"_s;
    else if (a.teacher == 0)
        error = u"没有名为“%1”的教师！"_s.arg(m_teacher->currentText().trimmed());
    else if (m_periodsRadio->isChecked() && a.periods.isEmpty())
        error = u"请选择缺勤的节次，或选择“全天”！"_s;
    else
        error = m_service.CheckAbsence(a);
    if (!error.isEmpty()) {
        app::Messenger::Instance().Warning(this, error);
        return false;
    }
    // m_result is set only here, so after a cancel Result returns a default Absence.
    m_result = a;
    accept();
    return true;
}

}  // namespace kelvora::absenceui
