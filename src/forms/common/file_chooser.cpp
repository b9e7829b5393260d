#include "forms/common/file_chooser.h"

#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>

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

QString ChooseFileSafely(QWidget* parent, FileDialogMode mode, const QString& caption,
                         const QString& folderOrFile, const QString& filter) {
    QFileDialog dialog(parent, caption, folderOrFile, filter);
    MakeFileDialogSafe(dialog);
    if (mode == FileDialogMode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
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
