/*
 * Builds the sample-school dialog: one radio button per entry of SampleChoices(), whose button id
 * is that entry's index, a check box for a ready-made timetable, and a name field. Chosen() turns
 * the checked button, the check box and the trimmed name into SampleOptions. ProposeName() fills
 * the name from FreeSampleName on construction and on each size click, unless the user has typed
 * something else. OKBtnClick checks the name, creates the school under a wait cursor, keeps the
 * new kbid, runs the loader and accepts; a refusal or a failure leaves the dialog open.
 */
#include "forms/projects/sample_school_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/messenger.h"
#include "services/projects/project_service.h"
#include "services/projects/sample_choices.h"

namespace kelvora::projects {

using namespace Qt::StringLiterals;

TSampleSchoolForm::TSampleSchoolForm(QSqlDatabase db, ProjectLoader loader, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_loader(std::move(loader)) {
    setObjectName(u"TSampleSchoolForm"_s);
    setWindowTitle(u"新建示例学校"_s);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        u"建立一所虚构学校的课表：年级、班级、教师、课程、场地、教学计划和排课规则都已填好，"
        u"可以直接查看、调课、自动排课和打印。"_s,
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* group = new QGroupBox(u"学校规模"_s, this);
    auto* kinds = new QVBoxLayout(group);
    m_kinds = new QButtonGroup(this);
    const std::vector<SampleChoice> choices = SampleChoices();
    for (int i = 0; i < static_cast<int>(choices.size()); ++i) {
        auto* radio = new QRadioButton(choices[static_cast<size_t>(i)].caption, group);
        radio->setObjectName(u"Sample_"_s + choices[static_cast<size_t>(i)].key);
        // The button id is the index into choices, which Chosen() and SelectChoice use to map
        // back; both fetch SampleChoices() again, so the list must come back in the same order
        // each time.
        m_kinds->addButton(radio, i);
        kinds->addWidget(radio);
    }
    // The first size starts checked so Chosen() has a valid id; with no choices, checkedId() is -1
    // and Chosen() falls back to default SampleOptions.
    if (!m_kinds->buttons().isEmpty()) m_kinds->button(0)->setChecked(true);
    layout->addWidget(group);

    m_scheduled = new QCheckBox(u"排好课表（不勾选则只有数据，可自己试自动排课）"_s, this);
    m_scheduled->setObjectName(u"Scheduled"_s);
    m_scheduled->setChecked(true);
    layout->addWidget(m_scheduled);

    auto* nameRow = new QHBoxLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"KBMC"_s);
    m_name->setMinimumWidth(260);
    m_name->setMaxLength(kProjectNameMaxLength);
    nameRow->addWidget(new QLabel(u"课表名称："_s, this));
    nameRow->addWidget(m_name);
    layout->addLayout(nameRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(u"确定(&O)"_s, this);
    ok->setObjectName(u"OKBtn"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消(&C)"_s, this);
    cancel->setObjectName(u"CloseBtn"_s);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TSampleSchoolForm::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // idClicked is emitted only for clicks, not for setChecked, which is why SelectChoice calls
    // ProposeName itself.
    connect(m_kinds, &QButtonGroup::idClicked, this, [this] { ProposeName(); });

    // Must run after all three widgets exist, since Chosen() reads each of them; the field is
    // still empty here, so it receives the first proposal.
    ProposeName();
    adjustSize();
    app::CentreOnScreen(this);
}

bool TSampleSchoolForm::SelectChoice(const QString& key) {
    const std::vector<SampleChoice> choices = SampleChoices();
    for (int i = 0; i < static_cast<int>(choices.size()); ++i) {
        if (choices[static_cast<size_t>(i)].key != key) continue;
        m_kinds->button(i)->setChecked(true);
        ProposeName();
        return true;
    }
    return false;
}

SampleOptions TSampleSchoolForm::Chosen() const {
    const std::vector<SampleChoice> choices = SampleChoices();
    const int id = m_kinds->checkedId();
    // An id outside the list (-1 when nothing is checked) gives default options; the size settings
    // come from the choice, while scheduled and name always come from the form.
    SampleOptions options = id >= 0 && id < static_cast<int>(choices.size())
                                ? choices[static_cast<size_t>(id)].options
                                : SampleOptions{};
    options.scheduled = m_scheduled->isChecked();
    options.name = m_name->text().trimmed();
    return options;
}

void TSampleSchoolForm::ProposeName() {
    // A name the user typed stays; the proposal follows the chosen size otherwise.
    if (!m_name->text().isEmpty() && m_name->text() != m_proposed) return;
    // Example: the field shows the last proposal and the user picks another size, so the text
    // equals m_proposed and a new free name replaces it; had the user typed a different name, the
    // early return would keep it.
    m_proposed = FreeSampleName(m_db, Chosen());
    m_name->setText(m_proposed);
}

void TSampleSchoolForm::OKBtnClick() {
    // An empty refusal means the name is accepted; otherwise the text is shown and the dialog
    // stays open with the input unchanged.
    if (QString refusal = CheckNewName(m_db, m_name->text()); !refusal.isEmpty()) {
        app::Messenger::Instance().Warning(this, refusal);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const auto summary = CreateSampleSchool(m_db, Chosen(), &error);
    // Restored before any message box, so the box does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    // An empty summary means creation failed, and error holds the reason given by
    // CreateSampleSchool.
    if (!summary) {
        app::Messenger::Instance().Error(this, u"示例学校没有建成，数据库未作修改。\n"_s + error);
        return;
    }
    m_created = summary->kbid;
    // The loader gets an empty step function, so no progress is shown; the dialog accepts whatever
    // the loader returns, and CreatedKbid names the new project either way.
    if (m_loader) m_loader(summary->kbid, {});
    accept();
}

}  // namespace kelvora::projects
