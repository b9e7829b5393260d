#pragma once
// A folder that an export fills with files and refreshes on the next export.
//
// Each file is replaced atomically: Write() puts the bytes into a hidden temporary file beside
// it, Finish() flushes all of them to disk at once and renames each over its target, so a reader
// (a web server, a calendar subscription) sees the old file or the new one, never a part, and a
// crash leaves the old file. One flush for the whole set instead of one per file (as QSaveFile
// does) keeps an export of hundreds of pages well under a second. An export that fails before
// Finish() (or an OutputFolder destroyed without it) removes its temporary files and changes
// nothing. A file that already holds the new bytes is left as it is.
//
// The folder keeps a list of the files the last export wrote (kManifestName); finishing an
// export removes the files of that list that this export did not write again, so a refreshed
// folder holds no page of a class, teacher or venue that is gone. Files the exporter did not
// write are never touched.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvora::web {

inline constexpr char16_t kManifestName[] = u".kelvora-files";

class OutputFolder {
public:
    // Creates the folder when missing and reads its list. std::nullopt with `error` set when the
    // path is not a folder or cannot be made.
    static std::optional<OutputFolder> Open(const QString& dir, QString* error);

    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&&) = delete;
    OutputFolder(const OutputFolder&) = delete;
    ~OutputFolder();

    // Stages `bytes` for the plain file name `fileName` inside the folder. Returns the error text.
    QString Write(const QString& fileName, const QByteArray& bytes);
    // Puts every staged file in place, removes the files of the previous export not written by
    // this one and stores the new list. `removed` receives the names removed. Returns the error
    // text.
    QString Finish(QStringList* removed = nullptr);

    const QString& Dir() const { return m_dir; }
    const QStringList& Written() const { return m_written; }

private:
    OutputFolder() = default;
    void DiscardStaged();

    QString m_dir;
    QStringList m_previous;  // plain file names from the stored list
    QStringList m_written;
    QSet<QString> m_writtenSet;
    QStringList m_staged;  // temporary file of each name of m_written not yet in place; empty when
                           // the file already holds the bytes
};

// Turns a name into a file name that every system accepts: characters that are not allowed in a
// file name (/ \ : * ? " < > | and control characters) become "_", leading dots and trailing dots
// and blanks are dropped; an empty result becomes "_".
QString SafeFileName(const QString& name);

}  // namespace kelvora::web
