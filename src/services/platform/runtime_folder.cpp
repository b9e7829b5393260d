/*
 * Points XDG_RUNTIME_DIR at a private temporary folder when it is unset or names no folder.
 */
#include "services/platform/runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kelvora::platform {

void EnsureRuntimeFolder() {
    const QString current = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!current.isEmpty() && QFileInfo(current).isDir()) return;
    // Static: made once on first need, kept until the process ends.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kelvora-runtime-XXXXXX"));
    if (folder.isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
}

}  // namespace kelvora::platform
