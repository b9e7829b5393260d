/*
 * Records, per connection name, the real location of an opened SQLite file and the device and
 * inode of the file and its -wal, in one process-wide map guarded by a mutex. DatabaseFileProblem
 * compares those identities with what is on disk now, to tell a replaced or deleted file from the
 * one still open. IsOpenDatabaseFile checks a chosen path against every recorded file and its
 * companions, by path and by identity, so a link or second name is caught too.
 */
#include "store/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <optional>

namespace kelvora::store {
namespace {

using namespace Qt::StringLiterals;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

struct OpenFile {
    QString path;  // absolute
    std::optional<Identity> file;
    std::optional<Identity> wal;  // set when a -wal existed right after the open
};

std::optional<Identity> IdentityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

QMutex& Lock() {
    static QMutex mutex;
    return mutex;
}
QHash<QString, OpenFile>& Files() {
    static QHash<QString, OpenFile> files;
    return files;
}

const QString kCompanions[] = {u"-wal"_s, u"-shm"_s, u"-journal"_s};

// The path `link` points at, relative targets taken from the link's folder; empty when `path` is
// not a symbolic link.
QString LinkTarget(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    QByteArray target(st.st_size > 0 ? st.st_size + 1 : 4096, '\0');
    const ssize_t n = ::readlink(name.constData(), target.data(), static_cast<size_t>(target.size()));
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the buffer is cut to the n bytes it wrote.
    target.truncate(n);
    const QString to = QFile::decodeName(target);
    return QDir::isAbsolutePath(to) ? to : QFileInfo(path).absolutePath() + u'/' + to;
}

}  // namespace

QString ResolvedPath(const QString& path) {
    if (path.isEmpty()) return {};
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A chain of links, each resolved in turn; a loop ends after a bounded number of steps.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        // The folder part: every link and ".." in it resolved when the folder exists.
        const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
        const QString name = info.fileName();
        // The root folder is handled apart so that a file in it becomes "/name" rather than
        // "//name".
        if (!dir.isEmpty()) current = dir == u"/"_s ? u"/"_s + name : dir + u'/' + name;
        const QString target = LinkTarget(current);
        if (target.isEmpty()) break;
        current = QDir::cleanPath(target);
    }
    return current;
}

void RememberDatabaseFile(const QString& connectionName, const QString& path) {
    OpenFile f;
    // SQLite keeps the -wal and -shm beside the file a link points at.
    f.path = ResolvedPath(path);
    f.file = IdentityOf(f.path);
    f.wal = IdentityOf(f.path + u"-wal"_s);
    QMutexLocker locker(&Lock());
    Files().insert(connectionName, f);
}

void ForgetDatabaseFile(const QString& connectionName) {
    QMutexLocker locker(&Lock());
    Files().remove(connectionName);
}

QString DatabaseFileProblem(const QString& connectionName) {
    OpenFile f;
    {
        QMutexLocker locker(&Lock());
        const auto it = Files().constFind(connectionName);
        // A connection that was never remembered, or was already forgotten, reports no problem.
        if (it == Files().constEnd()) return {};
        // Copied out so that the stat calls below run without holding the lock.
        f = *it;
    }
    // A file that is now missing stats to nullopt, which differs from the recorded identity, so
    // deletion counts as lost. An identity that was not recorded at open is never checked.
    const bool fileLost = f.file && IdentityOf(f.path) != f.file;
    // Example: when no -wal existed right after the open, wal is empty and a later deletion of the
    // -wal goes unreported.
    const bool walLost = f.wal && IdentityOf(f.path + u"-wal"_s) != f.wal;
    if (!fileLost && !walLost) return {};
    const QString what = fileLost ? u"已被移走、删除或替换"_s : u"的日志文件（-wal）已被其它程序删除或替换"_s;
    return u"数据库文件“%1”%2，本程序打开的已不是磁盘上的那个文件。为免修改写进丢失的文件，"
           u"本次修改没有保存。请关闭本程序，确认没有其它程序在改动这个文件后再重新打开。"_s.arg(
               QDir::toNativeSeparators(f.path), what);
}

bool IsOpenDatabaseFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QString absolute = ResolvedPath(path);
    // Empty when the chosen path does not exist yet; then only the path comparison below can
    // match.
    const auto chosen = IdentityOf(absolute);
    QMutexLocker locker(&Lock());
    for (const OpenFile& f : Files()) {
        QStringList names{f.path};
        for (const QString& suffix : kCompanions) names << f.path + suffix;
        for (const QString& name : names) {
            if (name == absolute) return true;
            // A matching device and inode catch a hard link or another route to a recorded file or
            // companion. A missing companion stats to nullopt and so cannot match an existing
            // choice.
            if (chosen && IdentityOf(name) == chosen) return true;
        }
    }
    return false;
}

QString DatabaseFileChosenMessage(const QString& path) {
    return u"“%1”是本程序正在使用的数据库文件，不能用来导入或导出，请另选一个文件。"_s.arg(
        QDir::toNativeSeparators(path));
}

QString OutputPathProblem(const QString& path) {
    if (!IsOpenDatabaseFile(path)) return {};
    return u"“%1”是本程序正在使用的数据库文件（或它的日志文件），写在这里会毁掉所有课表和账户，"
           u"没有写入。请另选一个文件或文件夹。"_s.arg(QDir::toNativeSeparators(path));
}

}  // namespace kelvora::store
