#include "store/file_identity.h"

#include <sys/stat.h>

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

}  // namespace

void RememberDatabaseFile(const QString& connectionName, const QString& path) {
    OpenFile f;
    f.path = QFileInfo(path).absoluteFilePath();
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
        if (it == Files().constEnd()) return {};
        f = *it;
    }
    const bool fileLost = f.file && IdentityOf(f.path) != f.file;
    const bool walLost = f.wal && IdentityOf(f.path + u"-wal"_s) != f.wal;
    if (!fileLost && !walLost) return {};
    const QString what = fileLost ? u"已被移走、删除或替换"_s : u"的日志文件（-wal）已被其它程序删除或替换"_s;
    return u"数据库文件“%1”%2，本程序打开的已不是磁盘上的那个文件。为免修改写进丢失的文件，"
           u"本次修改没有保存。请关闭本程序，确认没有其它程序在改动这个文件后再重新打开。"_s.arg(
               QDir::toNativeSeparators(f.path), what);
}

bool IsOpenDatabaseFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto chosen = IdentityOf(absolute);
    QMutexLocker locker(&Lock());
    for (const OpenFile& f : Files()) {
        QStringList names{f.path};
        for (const QString& suffix : kCompanions) names << f.path + suffix;
        for (const QString& name : names) {
            if (name == absolute) return true;
            if (chosen && IdentityOf(name) == chosen) return true;
        }
    }
    return false;
}

QString DatabaseFileChosenMessage(const QString& path) {
    return u"“%1”是本程序正在使用的数据库文件，不能用来导入或导出，请另选一个文件。"_s.arg(
        QDir::toNativeSeparators(path));
}

}  // namespace kelvora::store
