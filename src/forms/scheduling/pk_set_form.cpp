/*
 * Settings dialog for the automatic run: six two-choice drop-downs built from a fixed table, with
 * the first two under 课程安排 and the rest under 教师安排. Each show reloads the stored values into the
 * main window's settings and into the boxes. OK copies the box indices back through the settings'
 * value pointers and writes them, and the dialog closes only when the write reports no error.
 */
#include "forms/scheduling/pk_set_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/messenger.h"
#include "store/settings.h"

namespace kelvora::autopk {

using namespace Qt::StringLiterals;

namespace {

// Describes one drop-down: its object name, its row label and its two choices. Choice indices 0
// and 1 are the values stored.
struct SettingSpec {
    const char16_t* object;
    const char16_t* label;
    const char16_t* first;
    const char16_t* second;
};

// A row's index in this table is also its index into ScheduleSettings::Values(), so the two orders
// must stay matched.
constexpr SettingSpec kSpecs[6] = {
    {u"SubjectFB", u"课程分布：", u"尽量均匀", u"尽量集中"},
    {u"SubjectJD", u"课程进度：", u"尽量一致", u"一定一致"},
    {u"TeacherZKS", u"周课时分布：", u"尽量集中", u"尽量均匀"},
    {u"TeacherRKS", u"日课时分布：", u"尽量连续", u"尽量分散"},
    {u"TeacherCG", u"跨年级课程：", u"尽量不同一天", u"一定不同一天"},
    {u"TeacherCS", u"不同学科课：", u"尽量不同一天", u"一定不同一天"},
};

}  // namespace

TPKSetForm::TPKSetForm(const QSqlDatabase& db, ScheduleSettings& settings, QWidget* parent)
    : QDialog(parent), m_db(db), m_settings(settings) {
    setObjectName(u"TPKSetForm"_s);
    setWindowTitle(u"自动排课设置"_s);
    auto* subjects = new QGroupBox(u"课程安排"_s, this);
    auto* teachers = new QGroupBox(u"教师安排"_s, this);
    auto* subjectForm = new QFormLayout(subjects);
    auto* teacherForm = new QFormLayout(teachers);
    for (int i = 0; i < 6; ++i) {
        const SettingSpec& entry = kSpecs[i];
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromUtf16(entry.object));
        box->addItems({QString::fromUtf16(entry.first), QString::fromUtf16(entry.second)});
        box->setCurrentIndex(0);
        box->setMinimumWidth(150);
        (i < 2 ? subjectForm : teacherForm)->addRow(QString::fromUtf16(entry.label), box);
        m_boxes[static_cast<std::size_t>(i)] = box;
    }
    m_ok = new QPushButton(u"确定(&O)"_s, this);
    m_ok->setObjectName(u"OKBtn"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取消(&C)"_s, this);
    m_cancel->setObjectName(u"CancelBtn"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subjects);
    layout->addWidget(teachers);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPKSetForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Reading on every show makes the boxes reflect what is stored at the moment the dialog opens.
    FormShow();
    app::CentreOnScreen(this);
}

void TPKSetForm::FormShow() {
    store::ReadScheduleSettings(m_db, m_settings);
    const auto values = m_settings.Values();
    // Only a stored 1 selects the second choice; 0 or any other value shows the first.
    for (std::size_t i = 0; i < 6; ++i) m_boxes[i]->setCurrentIndex(*values[i] == 1 ? 1 : 0);
}

void TPKSetForm::OKBtnClick() {
    const auto values = m_settings.Values();
    // Values() hands out pointers into the main window's settings, so this updates that copy
    // before saving. If the write below fails, the copy stays changed while the dialog stays open.
    for (std::size_t i = 0; i < 6; ++i) *values[i] = m_boxes[i]->currentIndex();
    // An empty error string means success. Otherwise the message is shown and the dialog stays
    // open, so the user can retry or cancel.
    if (const QString error = store::WriteScheduleSettings(m_db, m_settings); !error.isEmpty()) {
        app::Messenger::Instance().Error(this, u"自动排课设置保存失败：\n"_s + error);
        return;
    }
    accept();
}

}  // namespace kelvora::autopk
