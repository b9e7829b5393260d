/*
 * About box with the program icon, title and version at the top, then memory figures read once at
 * construction. The layout has a fixed size and is centred on each show. The memory labels fall
 * back to 未知 when ReadMemoryStatus gives nothing, and the system name in the caption comes from
 * Qt's kernel type.
 */
#include "forms/shell/about_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include "forms/shell/dialog_util.h"
#include "forms/shell/image_list.h"
#include "forms/shell/app_identity.h"
#include "forms/shell/memory_status.h"
#include "store/sql.h"

namespace kelvora::app {

// Maps Qt's kernel type to a display name. winnt becomes Windows and darwin becomes macOS; linux
// or an empty type becomes Linux. Any other non-empty type is shown as it is, so freebsd stays
// freebsd.
QString TAboutForm::MemoryCaption() {
    const QString kernel = QSysInfo::kernelType();
    QString system = u"Linux"_s;
    if (kernel == u"winnt"_s)
        system = u"Windows"_s;
    else if (kernel == u"darwin"_s)
        system = u"macOS"_s;
    else if (kernel != u"linux"_s && !kernel.isEmpty())
        system = kernel;
    return system + u"  的可用物理内存："_s;
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(u"AboutForm"_s);
    setWindowTitle(u"关于系统"_s);
    // These flags replace the defaults, so only the hints named here apply to the window.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* icon = new QLabel(this);
    icon->setObjectName(u"ProgramIcon"_s);
    icon->setPixmap(KbIcon(0).pixmap(48, 48));
    auto* title = new QLabel(QString::fromUtf16(kAppTitle), this);
    title->setObjectName(u"ProductName"_s);
    QFont titleFont = CjkFont(HeiFamilies(), 0, 14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* version = new QLabel(u"版本："_s + QString::fromUtf16(kVersionText), this);
    version->setObjectName(u"Version"_s);

    // Memory is read once, so the figures describe the moment the box was built; they are not
    // updated live.
    const auto status = ReadMemoryStatus();
    m_physMem = new QLabel(status ? FormatKb(status->totalKb) : u"未知"_s, this);
    m_physMem->setObjectName(u"PhysMem"_s);
    m_memLoad = new QLabel(status ? FormatLoad(status->loadPercent) : u"未知"_s, this);
    m_memLoad->setObjectName(u"MemLoad"_s);

    auto* head = new QGridLayout;
    head->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    head->addWidget(title, 0, 1);
    head->addWidget(version, 1, 1);
    head->setHorizontalSpacing(14);

    auto* memory = new QGridLayout;
    memory->addWidget(new QLabel(MemoryCaption(), this), 0, 0);
    memory->addWidget(m_physMem, 0, 1, Qt::AlignRight);
    memory->addWidget(new QLabel(u"使用内存："_s, this), 1, 0);
    memory->addWidget(m_memLoad, 1, 1, Qt::AlignRight);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"OKButton"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 14);
    layout->setSpacing(12);
    layout->addLayout(head);
    layout->addWidget(line);
    layout->addLayout(memory);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to its layout's hint and stops the user from resizing it,
    // which matches the fixed-size window hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring runs after the base show, once the dialog's final size is known.
    CentreOnScreen(this);
}

}  // namespace kelvora::app
