/*
 * A dialog that places one subject of one grade at a chosen weekday and period. FormShow fills the
 * grade, weekday and range boxes from the WorkingSet. Choosing a grade fills the subjects through
 * BatchSubjects, and choosing a range fills the period numbers 1..n within it. OK maps the choices
 * to a day and a period number and calls RunBatchSchedule on the main window's WorkingSet. It then
 * warns once per failure, pushes the edit record for undo, and leaves the window open for the next
 * batch.
 */
#include "forms/scheduling/batch_pk_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "engine/edits/batch_schedule.h"
#include "forms/workspace/workspace.h"

namespace kelvora::autopk {

using namespace Qt::StringLiterals;

TBatchPKForm::TBatchPKForm(app::TMainForm& form, QWidget* parent) : QDialog(parent), m_form(form) {
    setObjectName(u"TBatchPKForm"_s);
    setWindowTitle(u"批量排课"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto makeBox = [&](const QString& name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(false);
        box->setMinimumWidth(160);
        return box;
    };
    m_grade = makeBox(u"GradeMC"_s);
    m_subject = makeBox(u"SubjectMC"_s);
    m_week = makeBox(u"Week"_s);
    m_range = makeBox(u"Range"_s);
    m_js = makeBox(u"JS"_s);
    auto* fields = new QFormLayout;
    fields->addRow(u"年级名称："_s, m_grade);
    fields->addRow(u"课程名称："_s, m_subject);
    fields->addRow(u"星    期："_s, m_week);
    fields->addRow(u"时    段："_s, m_range);
    fields->addRow(u"节    数："_s, m_js);
    m_ok = new QPushButton(u"确定(&O)"_s, this);
    m_ok->setObjectName(u"OKBtn"_s);
    m_ok->setDefault(true);
    m_close = new QPushButton(u"取消(&C)"_s, this);
    m_close->setObjectName(u"CloseBtn"_s);
    m_close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(m_grade, &QComboBox::activated, this, [this] { GradeMCClick(); });
    connect(m_range, &QComboBox::activated, this, [this] { RangeClick(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TBatchPKForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Non-spontaneous shows are the ones the program makes, so the boxes are refilled then but not
    // when the system restores a minimised window.
    if (!event->spontaneous()) FormShow();
}

void TBatchPKForm::FormShow() {
    app::CentreOnScreen(this);
    const WorkingSet& ws = m_form.Ws();
    m_grade->clear();
    for (const GradeRow& g : ws.grades) m_grade->addItem(QString::fromStdString(g.name));
    // Each box is left blank, so OK's empty check forces an explicit choice.
    m_grade->setCurrentIndex(-1);
    m_week->clear();
    // Monday to Friday are always listed, and Saturday and Sunday only when the format enables
    // them, so index 0 is always Monday.
    m_week->addItems({u"星期一"_s, u"星期二"_s, u"星期三"_s, u"星期四"_s, u"星期五"_s});
    if (ws.format.saturday) m_week->addItem(u"星期六"_s);
    if (ws.format.sunday) m_week->addItem(u"星期日"_s);
    m_week->setCurrentIndex(-1);
    m_range->clear();
    m_range->addItems({u"早自习"_s, u"上下午"_s, u"晚自习"_s});
    m_range->setCurrentIndex(-1);
    // The subject and period-count boxes depend on grade and range, so they stay empty until those
    // are chosen.
    m_subject->clear();
    m_js->clear();
}

void TBatchPKForm::GradeMCClick() {
    m_subject->clear();
    const WorkingSet& ws = m_form.Ws();
    const int grade = ws.GradeRowOfName(m_grade->currentText().toStdString());
    // A row of 0 is taken as no grade; the subject list then stays empty.
    if (grade == 0) return;
    for (int s : BatchSubjects(ws, grade)) m_subject->addItem(QString::fromStdString(ws.Subject(s).name));
    m_subject->setCurrentIndex(-1);
}

void TBatchPKForm::RangeClick() {
    m_js->clear();
    const ProjectFormat& f = m_form.Ws().format;
    // Index 0 is early study, 1 is morning plus afternoon, 2 is evening. For example, 4 morning
    // and 3 afternoon periods offer 1 to 7 for 上下午.
    const int counts[3] = {f.early, f.morning + f.afternoon, f.evening};
    const int index = m_range->currentIndex();
    if (index < 0 || index > 2) return;
    for (int n = 1; n <= counts[index]; ++n) m_js->addItem(QString::number(n));
    m_js->setCurrentIndex(-1);
}

void TBatchPKForm::OKBtnClick() {
    app::Messenger& messenger = app::Messenger::Instance();
    const std::pair<QComboBox*, QString> required[] = {
        {m_grade, u"'年级名称'不能为空，请重新选择！"_s}, {m_subject, u"'课程名称'不能为空，请重新选择！"_s},
        {m_week, u"'星期'不能为空，请重新选择！"_s},      {m_range, u"'时段'不能为空，请重新选择！"_s},
        {m_js, u"'节数'不能为空，请重新选择！"_s},
    };
    // Boxes are checked in field order, and only the first empty one is reported.
    for (const auto& [box, message] : required)
        if (box->currentText().trimmed().isEmpty()) {
            messenger.Warning(this, message);
            return;
        }
    WorkingSet& ws = m_form.Ws();
    // A project without classes, subjects, teachers or plan ends OK without any message.
    if (ws.classes.empty() || ws.subjects.empty() || ws.teachers.empty() || ws.plan.empty()) return;

    // Monday, at index 0, becomes day 2. For example, 星期三 at index 2 gives day 4.
    const int day = m_week->currentIndex() + 2;
    const int period = BatchPeriod(ws.format, m_range->currentIndex(), m_js->currentText().toInt());
    const int grade = ws.GradeRowOfName(m_grade->currentText().toStdString());
    const int subject = ws.SubjectRowOfName(m_subject->currentText().toStdString());
    // A missing grade or subject, or a period outside 1..PeriodCount, also ends OK without a
    // message.
    if (grade == 0 || subject == 0 || period < 1 || period > ws.format.PeriodCount()) return;

    BatchResult result = RunBatchSchedule(ws, grade, subject, day, period);
    for (const BatchFailure& f : result.failures)
        messenger.Warning(this, QString::fromStdString(BatchFailureText(ws, f)));
    // Only a non-empty record is pushed, so an OK that changed nothing adds no undo step.
    if (!result.record.Empty()) workspace::PushUndoRecord(m_form, std::move(result.record));
    m_form.RefreshCurrentView();
}

}  // namespace kelvora::autopk
