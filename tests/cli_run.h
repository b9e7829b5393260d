#pragma once
// Runs kelvora-cli as a process of its own, as a script would, and keeps what it said. The test
// target passes the program's build path as KELVORA_CLI_PATH.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kelvora::testing {

struct CliRun {
    int exitCode = -1;  // -1 when the program did not finish within two minutes
    QString out;
    QString err;
};

inline CliRun RunCli(const QStringList& args) {
    QProcess p;
    p.start(QString::fromUtf8(KELVORA_CLI_PATH), args);
    CliRun r;
    if (!p.waitForFinished(120000)) return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace kelvora::testing
