#pragma once
// The one way the program asks the user for a file (every open, import, export and save dialog).
//
// A stock file dialog reads the first bytes of every file in the folder it shows, to pick an
// icon and a type text. For our database file that open-and-close of a second descriptor drops
// all of SQLite's locks on it (POSIX locks belong to the process), after which another program
// (kelvora-cli) takes itself for the only user and deletes the -wal the window still writes
// into. These dialogs name types and icons by file name only and never open a file; the
// database itself (and its -wal/-shm/-journal) is refused as a file to import or export.

#include <QSize>
#include <QString>
#include <functional>

class QAbstractFileIconProvider;
class QFileDialog;
class QObject;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace kelvora::forms {

enum class FileDialogMode { Open, Save, Folder };

// Shows the dialog; returns the chosen path, empty when cancelled or when the user chose an
// open database file (after a message saying so). `folderOrFile` is the folder to show, or the
// proposed file name for a save (relative to the current folder). Folder mode chooses a folder
// (an existing one, or one typed in) and shows folders only.
QString ChooseFileSafely(QWidget* parent, FileDialogMode mode, const QString& caption,
                         const QString& folderOrFile, const QString& filter);

// Makes `dialog` one that opens no file: widget dialog (a desktop's own dialog may sniff file
// contents in our process), content-blind icons and types. For dialogs built by hand.
void MakeFileDialogSafe(QFileDialog& dialog);

// Gives every file-system model under `root` (e.g. the completer of a print dialog's output
// file field) the content-blind icon provider.
void MakeFileModelsSafe(QObject& root);

// The print dialog for `printer`. Its output file ("…") is chosen with ChooseFileSafely, and
// 打印 is refused (with a message, the dialog stays open) while that file is an open database.
// True when the user accepted.
bool ExecPrintDialog(QWidget* parent, QPrinter& printer, const QString& caption);

// A print preview of `printer`, its pages painted by `paint`; its 打印 opens a dialog made safe as
// above, and nothing is painted into a file that is an open database.
void ExecPrintPreview(QWidget* parent, QPrinter& printer, const QString& caption, const QSize& size,
                      const std::function<void(QPrinter*)>& paint);

// Makes a print dialog built elsewhere safe in the same way (done by the two functions above).
void MakePrintDialogSafe(QPrintDialog& dialog);

// Icons by kind (folder, file, link) and type texts by file name only.
QAbstractFileIconProvider& ContentBlindIconProvider();

}  // namespace kelvora::forms
