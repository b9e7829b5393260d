/*
 * Builds the common import window: a framed error list, then a row holding the progress bar and
 * the import and cancel buttons. It also supplies the helpers a subclass's OkBtnClick calls in
 * order: OpenSheet to pick and open a spreadsheet, StartRows to reset the list and bar, and then,
 * for each row, AddError when the row is rejected and StepProgress. The list and bar pointers stay
 * valid because the layouts parent them to the dialog.
 */
#include "forms/common/import_dialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/common/dialog_host.h"
#include "forms/common/report_list.h"
#include "forms/shell/dialog_util.h"
#include "forms/shell/messenger.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::forms {
using namespace Qt::StringLiterals;

TImportDialog::TImportDialog(const QString& caption, const QString& objectName, QWidget* parent)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(460, 340);

    auto* box = new QGroupBox(u"错误记录"_s);
    m_errors = NewReportList({u"行号"_s, u"错误描述"_s});
    // The first column holds only the row number; NewReportList stretches the last column over the
    // rest.
    m_errors->setColumnWidth(0, 70);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_errors);

    m_progress = new QProgressBar;
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    auto* ok = DialogButton(u"导入(&I)"_s, u"OkBtn"_s);
    auto* cancel = DialogButton(u"取消(&C)"_s, u"CancelBtn"_s);
    // The click reaches the subclass's override of the pure virtual OkBtnClick.
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttons);
}

bool TImportDialog::OpenSheet(basedata::SpreadsheetReader& sheet) {
    const QString path = ChooseOpenFile(this, windowTitle());
    // A cancelled choice gives an empty path, and nothing is opened.
    if (path.isEmpty()) return false;
    // A non-empty string from Open is the reason shown to the user; an empty one means the file
    // opened.
    if (const QString error = sheet.Open(path); !error.isEmpty()) {
        app::Messenger::Instance().Error(this, error, u"错误"_s);
        return false;
    }
    return true;
}

void TImportDialog::StartRows(int count) {
    m_errors->setRowCount(0);
    // Clamped to at least 1 so a sheet with no data rows still gets a proper range: a count of 0
    // gives a range of 0 to 1 at value 0.
    m_progress->setRange(0, std::max(count, 1));
    m_progress->setValue(0);
}

void TImportDialog::StepProgress() {
    m_progress->setValue(m_progress->value() + 1);
    // Lets the bar repaint during a long loop while clicks and key presses wait until the loop
    // ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TImportDialog::AddError(int sheetRow, const QString& message, const QIcon& icon) {
    // The sheet row number becomes the caption in column 0 beside the icon, and the message fills
    // the second column.
    AppendListRow(m_errors, icon, QString::number(sheetRow), {message});
}

void TImportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    app::CentreOnScreen(this);
}

}  // namespace kelvora::forms
