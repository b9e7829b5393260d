#pragma once

#include <QString>
#include <QStringList>

namespace kelvora::app {

// Starts the GUI: sign-in, then the main window. Returns the process exit code.
int RunApplication(int argc, char* argv[]);

// The command line of the desktop program: "kelvora [--db PATH]".
struct StartOptions {
    QString dbPath;     // "--db PATH" / "--db=PATH", else KELVORA_DB, else "CourseTable.db"
    bool help = false;  // "--help" / "-h": print the usage and stop
    // "--from-menu": started from the desktop menu, whose working folder is no place for data: the
    // database defaults to MenuDatabasePath() instead of the working folder.
    bool fromMenu = false;
    QString error;      // a usage error to print (exit code 2); empty when the line is good
};
// `args` is the whole command line, program name first. Single-dash arguments belong to Qt
// ("-platform offscreen", "-style fusion") and are left alone.
StartOptions ParseStartOptions(const QStringList& args);
// The database of a menu start: CourseTable.db in the folder "Kelvora" of the user's documents
// folder (the home folder when the system names no documents folder).
QString MenuDatabasePath();
QString StartUsage();

}  // namespace kelvora::app
