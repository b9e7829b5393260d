#pragma once
// TPreviewForm "打印预览": the printed pages on screen with zoom, page navigation, printing and
// "导出PDF". The pages are laid out again for the printer's paper each time they are drawn, so a
// paper chosen in the print dialog is filled correctly.

#include <QDialog>
#include <functional>
#include <vector>

#include "engine/model/working_set.h"
#include "services/print/print_settings.h"
#include "services/print/timetable_pages.h"

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QProgressBar;
class QToolBar;

namespace kelvora::print {

class TPreviewForm : public QDialog {
    Q_OBJECT

public:
    // `ws` must outlive the window.
    TPreviewForm(const WorkingSet& ws, std::vector<PrintPage> timetables, const PrintSettings& settings,
                 const PageOptions& options, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // Tool bar commands.
    void FitAll();        // "全屏"
    void ActualSize();    // "实际"
    void FitWidth();      // "页宽"
    void FirstPage();     // "第一页"
    void PriorPage();     // "前一页"
    void NextPage();      // "下一页"
    void LastPage();      // "最后页"
    void PrintClick();    // "打印"
    void ExportPdfClick();  // "导出PDF"
    void ExportPerFileClick();  // "分别导出PDF": one file per timetable into a folder

    int CurrentPage() const;
    int PageCount() const;
    QString PageText() const;  // "第n页 共m页"
    QPrintPreviewWidget* View() const { return m_view; }
    QPrinter* Printer() const { return m_printer.get(); }

    // Where "导出PDF" writes (empty: cancelled). Tests replace it; the default asks with a file dialog.
    using PathChooser = std::function<QString(QWidget*)>;
    void SetPdfPathChooser(PathChooser chooser) { m_choosePdf = std::move(chooser); }
    // The folder "分别导出PDF" writes into (empty: cancelled); the default asks with a folder dialog.
    void SetFolderChooser(PathChooser chooser) { m_chooseFolder = std::move(chooser); }
    // Prints on the preview's printer after its print dialog was accepted; a printer set to print
    // into a PDF file writes that file like "导出PDF" (its text layer stays searchable).
    void PrintAccepted();

private:
    void Paint(QPrinter* printer);
    void UpdateStatus();

    const WorkingSet& m_ws;
    std::vector<PrintPage> m_timetables;
    PrintSettings m_settings;
    PageOptions m_options;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    PathChooser m_choosePdf;
    PathChooser m_chooseFolder;
};

}  // namespace kelvora::print
