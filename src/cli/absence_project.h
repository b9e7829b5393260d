#pragma once
// What the day-to-day change commands (absence, cover, week) share: the project's WorkingSet and
// the absence service over it, and the lesson words of their output.

#include <QString>
#include <memory>

#include "cli/cli.h"
#include "engine/model/working_set.h"
#include "services/absence/absence_service.h"

namespace kelvora::cli {

struct AbsenceProject {
    WorkingSet ws;
    std::unique_ptr<absence::AbsenceService> service;
};

// Loads the project named `name` and its absences; std::nullopt with the message written to
// ctx.err (prefixed with `command`) and `exitCode` set when it cannot.
std::unique_ptr<AbsenceProject> OpenAbsenceProject(CliContext& ctx, const char* command, const QString& name,
                                                   int& exitCode);

// "初一(1)班" or "初一(1)班+初一(2)班" for a combined lesson.
QString ClassesText(const absence::AbsenceService& s, const std::vector<int>& classes);

}  // namespace kelvora::cli
