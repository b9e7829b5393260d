/*
 * Shows the chosen timetables as printed pages and sends them to a printer or to PDF files. The
 * constructor makes a high-resolution QPrinter with a page layout from RunPageLayout. It wires the
 * tool bar actions to the zoom and page commands and connects the preview widget's paintRequested
 * signal to Paint. Paint rebuilds the pages for the printer's current printable area and draws
 * them with PaintPages, while previewChanged refreshes the page label. Printing into a PDF file,
 * "导出PDF" and "分别导出PDF" hand the timetables to WritePdf or WritePdfPerFile and report the outcome
 * through Messenger.
 */
#include "forms/print/preview_form.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "forms/common/file_chooser.h"
#include "forms/shell/messenger.h"
#include "services/print/page_painter.h"

namespace kelvora::print {

using namespace Qt::StringLiterals;

TPreviewForm::TPreviewForm(const WorkingSet& ws, std::vector<PrintPage> timetables, const PrintSettings& settings,
                           const PageOptions& options, QWidget* parent)
    : QDialog(parent),
      m_ws(ws),
      m_timetables(std::move(timetables)),
      m_settings(settings),
      m_options(options),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(u"TPreviewForm"_s);
    setWindowTitle(u"打印预览"_s);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    m_printer->setDocName(u"课表打印"_s);
    // This first layout comes from the settings and timetables only; Paint later measures whatever
    // layout the printer holds at that moment, including one changed in the print dialog.
    m_printer->setPageLayout(RunPageLayout(m_ws, m_timetables, m_settings));
    // Default chooser returns whatever ChooseFileSafely gives; the click handlers treat a blank or
    // whitespace-only result as a cancel.
    m_choosePdf = [](QWidget* parent) {
        return forms::ChooseFileSafely(parent, forms::FileDialogMode::Save, u"导出PDF"_s, u"课表.pdf"_s,
                                       u"PDF 文件 (*.pdf)"_s);
    };
    m_chooseFolder = [](QWidget* parent) {
        return forms::ChooseFileSafely(parent, forms::FileDialogMode::Folder, u"分别导出PDF：选择文件夹"_s,
                                       {}, {});
    };

    auto* tools = new QToolBar(this);
    tools->setObjectName(u"ToolBar"_s);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action gets an object name for lookup and a shortcut only when a non-empty key sequence
    // is passed, and is connected to a TPreviewForm member slot.
    auto add = [&](const QString& name, const QString& text, const QKeySequence& key, void (TPreviewForm::*slot)()) {
        QAction* a = tools->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(u"FitAllBtn"_s, u"全屏"_s, {}, &TPreviewForm::FitAll);
    add(u"ActualBtn"_s, u"实际"_s, QKeySequence(Qt::CTRL | Qt::Key_1), &TPreviewForm::ActualSize);
    add(u"FitWidthBtn"_s, u"页宽"_s, {}, &TPreviewForm::FitWidth);
    tools->addSeparator();
    add(u"FirstBtn"_s, u"第一页"_s, QKeySequence(Qt::Key_Home), &TPreviewForm::FirstPage);
    add(u"PriorBtn"_s, u"前一页"_s, QKeySequence(Qt::Key_PageUp), &TPreviewForm::PriorPage);
    add(u"NextBtn"_s, u"下一页"_s, QKeySequence(Qt::Key_PageDown), &TPreviewForm::NextPage);
    add(u"LastBtn"_s, u"最后页"_s, QKeySequence(Qt::Key_End), &TPreviewForm::LastPage);
    tools->addSeparator();
    add(u"PrintBtn"_s, u"打印"_s, QKeySequence::Print, &TPreviewForm::PrintClick);
    add(u"PdfBtn"_s, u"导出PDF"_s, {}, &TPreviewForm::ExportPdfClick);
    add(u"PerFileBtn"_s, u"分别导出PDF"_s, {}, &TPreviewForm::ExportPerFileClick);
    tools->addSeparator();
    // Added by hand because its slot is QDialog::reject, which the add helper's TPreviewForm
    // member-pointer type cannot take.
    QAction* close = tools->addAction(u"关闭"_s);
    close->setObjectName(u"CloseBtn"_s);
    connect(close, &QAction::triggered, this, &QDialog::reject);

    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setObjectName(u"PreviewView"_s);
    // The widget requests painting when it first shows, when the layout changes and when it
    // prints; Paint draws onto whichever printer it is handed.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { Paint(p); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] { UpdateStatus(); });

    auto* status = new QStatusBar(this);
    m_pageLabel = new QLabel(status);
    m_pageLabel->setObjectName(u"PageLabel"_s);
    m_pageLabel->setMinimumWidth(140);
    m_progress = new QProgressBar(status);
    m_progress->setObjectName(u"ProgressBar"_s);
    m_progress->setMaximumWidth(240);
    m_progress->setTextVisible(false);
    status->addWidget(m_pageLabel);
    status->addWidget(m_progress);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_view, 1);
    layout->addWidget(status);
    resize(1000, 760);
    // Maximised after the resize, so restoring the window gives 1000 by 760; fitToWidth sets the
    // starting zoom before the first paint.
    setWindowState(Qt::WindowMaximized);
    m_view->fitToWidth();
}

TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::Paint(QPrinter* printer) {
    // Pages are rebuilt on every paint from the printable area in pixels, so grid sizes follow the
    // paper and margins the printer has now.
    const std::vector<TimetablePage> pages =
        BuildPages(m_ws, m_timetables, m_settings, m_options, PrintableAreaPx(printer->pageLayout()));
    // At least 1, so an empty page list still gives a real range instead of 0 to 0, which
    // QProgressBar shows as a busy indicator.
    m_progress->setRange(0, std::max(1, static_cast<int>(pages.size())));
    m_progress->setValue(0);
    // The total argument is ignored because the range was already set from pages.size(); the
    // callback returns true for every page.
    const QString error = PaintPages(*printer, pages, m_settings, [this](int done, int) {
        m_progress->setValue(done);
        if (m_progress->isVisible()) m_progress->repaint();  // the pages are drawn in one go
        return true;
    });
    if (!error.isEmpty()) app::Messenger::Instance().Warning(this, error);
}

int TPreviewForm::CurrentPage() const { return m_view->currentPage(); }
int TPreviewForm::PageCount() const { return m_view->pageCount(); }

QString TPreviewForm::PageText() const {
    // std::max keeps the shown number at 1 or more: a current page of 0 with 3 pages reads "第1页
    // 共3页".
    return u"第%1页 共%2页"_s.arg(std::max(1, CurrentPage())).arg(PageCount());
}

void TPreviewForm::UpdateStatus() { m_pageLabel->setText(PageText()); }

void TPreviewForm::FitAll() { m_view->fitInView(); }
void TPreviewForm::ActualSize() {
    // CustomZoom takes the widget out of the fit modes, so the factor 1.0 stays put when the
    // window is resized.
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(1.0);
}
void TPreviewForm::FitWidth() { m_view->fitToWidth(); }

void TPreviewForm::FirstPage() {
    // Pages count from 1; each move refreshes the page label directly.
    m_view->setCurrentPage(1);
    UpdateStatus();
}
void TPreviewForm::PriorPage() {
    // Clamped at both ends: on page 1 "前一页" stays on 1, and with 5 pages "下一页" from page 5 stays
    // on 5.
    m_view->setCurrentPage(std::max(1, CurrentPage() - 1));
    UpdateStatus();
}
void TPreviewForm::NextPage() {
    m_view->setCurrentPage(std::min(PageCount(), CurrentPage() + 1));
    UpdateStatus();
}
void TPreviewForm::LastPage() {
    m_view->setCurrentPage(PageCount());
    UpdateStatus();
}

void TPreviewForm::PrintClick() {
    // A cancelled dialog prints nothing; the dialog edits m_printer itself, so a paper or
    // orientation chosen there reaches the next Paint.
    if (!forms::ExecPrintDialog(this, *m_printer, u"打印"_s)) return;
    PrintAccepted();
}

void TPreviewForm::PrintAccepted() {
    // Qt's own PDF output of a printer names CJK glyphs by radicals; the PDF writer of "导出PDF"
    // repairs that, so a printer printing into a file goes through it.
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty()) {
        // The cursor is restored before any warning, so the message box shows a normal cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString error =
            WritePdf(m_printer->outputFileName(), m_ws, m_timetables, m_settings, m_options);
        QApplication::restoreOverrideCursor();
        if (!error.isEmpty()) app::Messenger::Instance().Warning(this, error);
        return;
    }
    // For a real printer the widget emits paintRequested again with that printer, so Paint lays
    // out the pages for its paper.
    m_view->print();
}

void TPreviewForm::ExportPerFileClick() {
    // An unset chooser counts as a cancel, just like a blank folder.
    const QString dir = m_chooseFolder ? m_chooseFolder(this) : QString();
    if (dir.trimmed().isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList written;
    // WritePdfPerFile fills written with the files it produced, and the success message reports
    // how many there are.
    const QString error = WritePdfPerFile(
        dir, m_ws, m_timetables, m_settings, m_options,
        [this](int done, int total) {
            // The range is reset on every call because only the writer knows the total.
            m_progress->setRange(0, total);
            m_progress->setValue(done);
            return true;
        },
        &written);
    QApplication::restoreOverrideCursor();
    if (error.isEmpty())
        app::Messenger::Instance().Information(
            this, u"已导出%1个PDF文件到文件夹：%2"_s.arg(written.size()).arg(QDir::toNativeSeparators(dir)));
    else
        app::Messenger::Instance().Warning(this, error);
}

void TPreviewForm::ExportPdfClick() {
    QString path = m_choosePdf ? m_choosePdf(this) : QString();
    if (path.trimmed().isEmpty()) return;
    // The extension check ignores case: "week" becomes "week.pdf", while "Week.PDF" is kept as it
    // is.
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive)) path += u".pdf"_s;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = WritePdf(path, m_ws, m_timetables, m_settings, m_options, [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
        return true;
    });
    QApplication::restoreOverrideCursor();
    if (error.isEmpty())
        app::Messenger::Instance().Information(this, u"已导出PDF文件：%1"_s.arg(QDir::toNativeSeparators(path)));
    else
        app::Messenger::Instance().Warning(this, error);
}

}  // namespace kelvora::print
