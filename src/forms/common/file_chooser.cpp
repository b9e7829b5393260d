#include "forms/common/file_chooser.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "forms/shell/messenger.h"
#include "store/file_identity.h"

namespace kelvora::forms {
namespace {

using namespace Qt::StringLiterals;

class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        // The base class would ask the MIME database, which reads the file.
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return u"文件夹"_s;
        if (info.isSymLink() && !info.exists()) return u"链接"_s;
        // MatchExtension: the name's glob patterns only, never the content.
        const QMimeType mime = m_mime.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        if (mime.isValid() && !mime.isDefault()) return mime.comment();
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? u"文件"_s : u"%1 文件"_s.arg(suffix);
    }

private:
    QMimeDatabase m_mime;
};

// The output file a print dialog would print into: its file field while that is in use.
QString PrintFileOf(QPrintDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>(u"filename"_s);
    return name && name->isEnabled() ? name->text().trimmed() : QString();
}

// True (after the message) when `printer` would write into an open database.
bool PrinterWritesDatabase(QWidget* parent, const QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return false;
    const QString problem = store::OutputPathProblem(printer.outputFileName());
    if (problem.isEmpty()) return false;
    app::Messenger::Instance().Warning(parent, problem);
    return true;
}

// Makes the print dialog a preview opens for its 打印 safe when it first shows (the preview
// builds that dialog itself).
class PreviewPrintDialogs : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // The child is still being built: it is looked at again when it shows.
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
                child->installEventFilter(this);
        } else if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(watched);
                dialog && !dialog->property("kelvoraSafe").toBool())
                MakePrintDialogSafe(*dialog);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QAbstractFileIconProvider& ContentBlindIconProvider() {
    static NameOnlyIconProvider provider;
    return provider;
}

void MakeFileDialogSafe(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    dialog.setIconProvider(&ContentBlindIconProvider());
}

void MakeFileModelsSafe(QObject& root) {
    for (QFileSystemModel* model : root.findChildren<QFileSystemModel*>())
        model->setIconProvider(&ContentBlindIconProvider());
}

void MakePrintDialogSafe(QPrintDialog& dialog) {
    dialog.setProperty("kelvoraSafe", true);
    // The file field's completer lists folders with a file-system model.
    MakeFileModelsSafe(dialog);
    auto* name = dialog.findChild<QLineEdit*>(u"filename"_s);
    auto* browse = dialog.findChild<QAbstractButton*>(u"fileBrowser"_s);
    if (!name || !browse) {
        // Not the dialog this was written for: no printing into files rather than its own chooser.
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        if (browse) browse->setEnabled(false);
    } else {
        QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(browse, &QAbstractButton::clicked, &dialog, [&dialog, name] {
            QString path = ChooseFileSafely(&dialog, FileDialogMode::Save, u"打印到文件"_s, name->text(),
                                            u"PDF 文件 (*.pdf)"_s);
            if (path.isEmpty()) return;
            if (QFileInfo(path).suffix().isEmpty()) path += u".pdf"_s;
            name->setText(path);
        });
    }
    // 打印 (and Enter) check the file typed into the field before the dialog hands it on.
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    if (!buttons) buttons = dialog.findChild<QDialogButtonBox*>();
    if (buttons) {
        QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] {
            const QString problem = store::OutputPathProblem(PrintFileOf(dialog));
            if (!problem.isEmpty()) {
                app::Messenger::Instance().Warning(&dialog, problem);
                return;
            }
            dialog.accept();
        });
    }
}

bool ExecPrintDialog(QWidget* parent, QPrinter& printer, const QString& caption) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(caption);
    MakePrintDialogSafe(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    return !PrinterWritesDatabase(parent, printer);
}

void ExecPrintPreview(QWidget* parent, QPrinter& printer, const QString& caption, const QSize& size,
                      const std::function<void(QPrinter*)>& paint) {
    QPrintPreviewDialog preview(&printer, parent);
    PreviewPrintDialogs guard;
    preview.installEventFilter(&guard);
    preview.setWindowTitle(caption);
    if (size.isValid()) preview.resize(size);
    MakeFileModelsSafe(preview);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) {
        // The printer opens its file when painting starts.
        if (PrinterWritesDatabase(&preview, *p)) return;
        paint(p);
    });
    preview.exec();
}

QString ChooseFileSafely(QWidget* parent, FileDialogMode mode, const QString& caption,
                         const QString& folderOrFile, const QString& filter) {
    QFileDialog dialog(parent, caption, folderOrFile, filter);
    MakeFileDialogSafe(dialog);
    if (mode == FileDialogMode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else if (mode == FileDialogMode::Folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().constFirst();
    if (store::IsOpenDatabaseFile(path)) {
        app::Messenger::Instance().Warning(parent, store::DatabaseFileChosenMessage(path));
        return {};
    }
    return path;
}

}  // namespace kelvora::forms
