#pragma once
// Which files on disk are this process's open SQLite databases, and whether they are still the
// files SQLite opened.
//
// SQLite's locks are POSIX advisory locks: they belong to the process and are all dropped when
// the process closes ANY descriptor of the same file. So nothing but SQLite may open a database
// file (file dialogs must not sniff it, an import must not read it, an export must not replace
// it), and a file replaced or a -wal deleted behind our back must stop the writes instead of
// letting them land in a file nobody will read again. Only stat() is used here: it opens nothing.

#include <QString>

namespace kelvora::store {

// Remembers the database file (and its -wal when the database runs in WAL mode) that the
// connection `connectionName` has open, as they are now.
void RememberDatabaseFile(const QString& connectionName, const QString& path);
void ForgetDatabaseFile(const QString& connectionName);

// Empty while the connection's file and its -wal are those remembered (and for a connection
// that is not a remembered file); otherwise the message to show instead of writing.
QString DatabaseFileProblem(const QString& connectionName);

// The file `path` names once every symbolic link on the way (the last component included, even
// one pointing at a file that does not exist yet), "." and ".." are resolved; relative paths are
// taken from the current folder. Uses lstat/readlink only: opens nothing.
QString ResolvedPath(const QString& path);

// True when `path` is an open database of this process or one of SQLite's companion files of it
// (-wal, -shm, -journal), by file identity when the file exists (links, hard links and other
// spellings of the path included), else by its resolved name.
bool IsOpenDatabaseFile(const QString& path);

// The message shown when the user picks an open database as a file to import or export.
QString DatabaseFileChosenMessage(const QString& path);

// The one check before anything is written to a path the user named (a file, or a folder to
// write into): empty when writing there cannot touch an open database; otherwise the message to
// show instead of writing. Every writer of files calls it, whatever asked for the file.
QString OutputPathProblem(const QString& path);

}  // namespace kelvora::store
