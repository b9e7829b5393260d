#include "services/web/output_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "store/file_identity.h"

namespace kelvora::web {
using namespace Qt::StringLiterals;

namespace {

// A name from the stored list is acted on only when it is a plain file name: a list edited by
// hand cannot make the export remove anything outside the folder.
bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') &&
           !name.contains(u'\\') && name != QStringView(kManifestName);
}

QString WriteAtomically(const QString& path, const QByteArray& bytes) {
    if (QString e = store::OutputPathProblem(path); !e.isEmpty()) return e;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return u"无法写入文件 %1：%2"_s.arg(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString err = file.errorString();
        file.cancelWriting();
        return u"写入文件 %1 失败：%2"_s.arg(path, err);
    }
    if (!file.commit()) return u"写入文件 %1 失败：%2"_s.arg(path, file.errorString());
    return {};
}

// Flushes the file system that holds `dir`: one wait for every staged file.
bool SyncFolder(const QString& dir) {
#ifdef __linux__
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(dir);
    ::sync();
    return true;
#endif
}

}  // namespace

std::optional<OutputFolder> OutputFolder::Open(const QString& dir, QString* error) {
    if (QString e = store::OutputPathProblem(dir); !e.isEmpty()) {
        if (error) *error = e;
        return std::nullopt;
    }
    const QFileInfo info(dir);
    if (info.exists() && !info.isDir()) {
        if (error) *error = u"“%1”不是文件夹。"_s.arg(dir);
        return std::nullopt;
    }
    if (!info.exists() && !QDir().mkpath(dir)) {
        if (error) *error = u"无法创建文件夹“%1”。"_s.arg(dir);
        return std::nullopt;
    }
    OutputFolder folder;
    folder.m_dir = QDir(dir).absolutePath();
    QFile list(QDir(folder.m_dir).filePath(QString::fromUtf16(kManifestName)));
    if (list.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(list.readAll()).split(u'\n');
        for (const QString& line : lines) {
            const QString name = line.trimmed();
            if (name.startsWith(u'#') || !IsPlainFileName(name)) continue;
            folder.m_previous << name;
        }
    }
    if (error) error->clear();
    return folder;
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : m_dir(std::move(other.m_dir)),
      m_previous(std::move(other.m_previous)),
      m_written(std::move(other.m_written)),
      m_writtenSet(std::move(other.m_writtenSet)),
      m_staged(std::move(other.m_staged)) {
    other.m_staged.clear();
}

OutputFolder::~OutputFolder() { DiscardStaged(); }

void OutputFolder::DiscardStaged() {
    for (const QString& temp : m_staged)
        if (!temp.isEmpty()) QFile::remove(temp);
    m_staged.clear();
}

QString OutputFolder::Write(const QString& fileName, const QByteArray& bytes) {
    if (!IsPlainFileName(fileName)) return u"文件名无效：%1"_s.arg(fileName);
    const QString target = QDir(m_dir).filePath(fileName);
    if (QString e = store::OutputPathProblem(target); !e.isEmpty()) return e;
    const QFileInfo existing(target);
    if (existing.isDir()) return u"“%1”是文件夹，不能写成文件。"_s.arg(target);
    // A file that already holds these bytes stays as it is: replacing it would only cost time
    // (freeing the old blocks is slow on some disks) and wake up readers for nothing.
    if (existing.isFile() && !existing.isSymLink() && existing.size() == bytes.size()) {
        QFile old(target);
        if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) {
            if (!m_writtenSet.contains(fileName)) {
                m_writtenSet.insert(fileName);
                m_written << fileName;
                m_staged << QString();
            } else if (const qsizetype i = m_written.indexOf(fileName); !m_staged[i].isEmpty()) {
                QFile::remove(m_staged[i]);
                m_staged[i].clear();
            }
            return {};
        }
    }
    QTemporaryFile temp(QDir(m_dir).filePath(u".kelvora-XXXXXX.tmp"_s));
    temp.setAutoRemove(false);
    if (!temp.open()) return u"无法在文件夹 %1 中写入文件：%2"_s.arg(m_dir, temp.errorString());
    const bool written = temp.write(bytes) == bytes.size() && temp.flush();
    const QString tempPath = temp.fileName();
    const QString error = temp.errorString();
    temp.close();
    // Readable by everyone, as a page on a web server must be (a temporary file starts private).
    QFile::setPermissions(tempPath,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!written) {
        QFile::remove(tempPath);
        return u"写入文件 %1 失败：%2"_s.arg(target, error);
    }
    if (const qsizetype i = m_written.indexOf(fileName); i >= 0) {
        if (!m_staged[i].isEmpty()) QFile::remove(m_staged[i]);
        m_staged[i] = tempPath;
        return {};
    }
    m_writtenSet.insert(fileName);
    m_written << fileName;
    m_staged << tempPath;
    return {};
}

QString OutputFolder::Finish(QStringList* removed) {
    const QDir dir(m_dir);
    // Every new file on disk before any old one is replaced: a crash leaves the old set whole.
    const bool anyStaged =
        std::any_of(m_staged.begin(), m_staged.end(), [](const QString& t) { return !t.isEmpty(); });
    if (anyStaged && !SyncFolder(m_dir)) {
        DiscardStaged();
        return u"无法把文件写入磁盘：%1"_s.arg(m_dir);
    }
    for (qsizetype i = 0; i < m_staged.size(); ++i) {
        if (m_staged[i].isEmpty()) continue;  // unchanged
        const QString target = dir.filePath(m_written[i]);
        // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
        if (std::rename(QFile::encodeName(m_staged[i]).constData(), QFile::encodeName(target).constData()) !=
            0) {
            const QString err = QString::fromLocal8Bit(std::strerror(errno));
            DiscardStaged();
            return u"无法写入文件 %1：%2"_s.arg(target, err);
        }
        m_staged[i].clear();
    }
    m_staged.clear();
    for (const QString& name : m_previous) {
        if (m_writtenSet.contains(name)) continue;
        const QFileInfo old(dir.filePath(name));
        // Only a regular file the last export wrote; a folder or link of that name is left alone,
        // and so is an open database however the list came to name it.
        if (old.isSymLink() || !old.isFile() || store::IsOpenDatabaseFile(old.filePath())) continue;
        if (!QFile::remove(old.filePath())) return u"无法删除旧文件 %1"_s.arg(old.filePath());
        if (removed) *removed << name;
    }
    QByteArray list =
        "# Files written by the last Kelvora export into this folder; the next export\n"
        "# removes those it does not write again. Other files are left alone.\n";
    for (const QString& name : m_written) list += name.toUtf8() + '\n';
    QFile current(dir.filePath(QString::fromUtf16(kManifestName)));
    const bool same = current.open(QIODevice::ReadOnly) && current.readAll() == list;
    current.close();
    if (!same) {
        if (QString err = WriteAtomically(current.fileName(), list); !err.isEmpty()) return err;
    }
    m_previous = m_written;
    return {};
}

QString SafeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c))
            out += u'_';
        else
            out += c;
    }
    while (out.startsWith(u'.')) out.remove(0, 1);
    while (!out.isEmpty() && (out.endsWith(u'.') || out.endsWith(u' '))) out.chop(1);
    return out.isEmpty() ? u"_"_s : out;
}

}  // namespace kelvora::web
