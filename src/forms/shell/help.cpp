/*
 * Finds the user guide's index page and opens it through a replaceable URL opener, reporting
 * failures through the Messenger. A guide folder next to the executable wins. Otherwise, on each
 * call, the copy compiled into the resources is written out to a kelvora-guide folder under the
 * temporary location.
 */
#include "forms/shell/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "forms/shell/messenger.h"
#include "store/sql.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in this free function and
// called before the resources are read.
static void InitGuideResource() { Q_INIT_RESOURCE(guide); }

namespace kelvora::app {
namespace {

UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

// Writes the built-in guide (":/guide/...") into a temporary folder and returns its index page.
QString ExtractBuiltInGuide() {
    InitGuideResource();
    const QDir source(u":/guide"_s);
    if (!source.exists(u"index.html"_s)) return {};
    const QString target =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(u"kelvora-guide"_s);
    if (!QDir().mkpath(target)) return {};
    for (const QString& name : source.entryList(QDir::Files)) {
        const QString to = QDir(target).filePath(name);
        // QFile::copy refuses to overwrite an existing file, so an old copy is removed first. Any
        // failed copy makes the whole result empty.
        QFile::remove(to);
        if (!QFile::copy(source.filePath(name), to)) return {};
        // Files copied out of Qt resources come out read-only. Granting owner write lets the next
        // call remove and replace them.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return QDir(target).filePath(u"index.html"_s);
}

}  // namespace

QString GuidePath() {
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(u"guide/index.html"_s);
    if (QFileInfo::exists(shipped)) return QFileInfo(shipped).absoluteFilePath();
    return ExtractBuiltInGuide();
}

void SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }

bool OpenUserGuide(QWidget* parent, const QString& startDir) {
    if (!startDir.isEmpty()) QDir::setCurrent(startDir);
    const QString path = GuidePath();
    if (path.isEmpty()) {
        Messenger::Instance().Warning(parent, u"找不到帮助文件：guide/index.html。"_s);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // An empty opener falls back to QDesktopServices::openUrl.
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        Messenger::Instance().Warning(
            parent, u"无法打开帮助文件：%1\n请用浏览器打开此文件。"_s.arg(QDir::toNativeSeparators(path)));
    return opened;
}

}  // namespace kelvora::app
