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
    QString error;      // a usage error to print (exit code 2); empty when the line is good
};
// `args` is the whole command line, program name first. Single-dash arguments belong to Qt
// ("-platform offscreen", "-style fusion") and are left alone.
StartOptions ParseStartOptions(const QStringList& args);
QString StartUsage();

}  // namespace kelvora::app
