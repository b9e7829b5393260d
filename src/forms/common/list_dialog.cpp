/*
 * Builds the common list window: on the left a framed report list with a progress bar under it,
 * and on the right a column of buttons ending in the close button. Subclasses add their own
 * buttons with AddButton, hook double clicks with OnDoubleClick, and during long work call
 * StartProgress once and then StepProgress per step.
 */
#include "forms/common/list_dialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/common/report_list.h"
#include "forms/shell/dialog_util.h"

namespace kelvora::forms {
using namespace Qt::StringLiterals;

TListDialog::TListDialog(const QString& caption, const QString& objectName, const QString& boxTitle,
                         const QStringList& columns, QSize size, QWidget* parent)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(size);

    auto* box = new QGroupBox(boxTitle);
    m_list = NewReportList(columns);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_list);
    m_progress = new QProgressBar;
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    boxLayout->addWidget(m_progress);

    m_buttons = new QVBoxLayout;
    // The stretch sits between the added buttons and the close button, keeping close at the foot.
    m_buttons->addStretch();
    QPushButton* close = DialogButton(u"关闭(&C)"_s, u"CloseBtn"_s);
    // Close accepts rather than rejects, so exec returns Accepted.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    m_buttons->addWidget(close);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(m_buttons);
}

QPushButton* TListDialog::AddButton(const QString& text, const QString& objectName,
                                    std::function<void()> handler) {
    QPushButton* b = DialogButton(text, objectName);
    // The handler is moved into the lambda, and the connection owns it from then on.
    connect(b, &QPushButton::clicked, this, [h = std::move(handler)] { h(); });
    // Inserting at the count of buttons added so far puts each new one above the stretch: after
    // two calls the order is button 0, button 1, stretch, close.
    m_buttons->insertWidget(m_buttonCount++, b);
    return b;
}

void TListDialog::OnDoubleClick(std::function<void()> handler) {
    // The row and column of the double click are dropped; the handler gets no arguments.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [h = std::move(handler)] { h(); });
}

int TListDialog::SelectedIndex() const { return forms::SelectedIndex(m_list); }

void TListDialog::StartProgress(int count) {
    // A count of 0 is clamped to a range of 0 to 1, so the bar still has a valid range.
    m_progress->setRange(0, std::max(count, 1));
    m_progress->setValue(0);
}

void TListDialog::StepProgress() {
    m_progress->setValue(m_progress->value() + 1);
    // Repaints during long work while user input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TListDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    app::CentreOnScreen(this);
}

}  // namespace kelvora::forms
