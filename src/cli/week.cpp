// kelvora-cli week: one week's timetable of a class or teacher with the dated changes applied.
#include "cli/absence_project.h"
#include "cli/cli.h"
#include "services/absence/week_text.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kUsage = "week --project NAME --date DATE --class NAME|--teacher NAME";

}  // namespace

// Prints one dated week for exactly one class or one teacher. Options are taken first, and any
// leftover argument is an error. Then the project is opened, the date parsed, and the name
// resolved to a row. Returns kExitUsage for option mistakes, the opener's code if the project
// cannot be opened, and kExitFailed for a bad date, an unknown name or a week the service cannot
// build.
int CliWeek(CliContext& ctx) {
    bool missing = false;
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing).trimmed();
    const QString dateText = ctx.TakeOption(u"--date"_s, {}, &missing).trimmed();
    const QString className = ctx.TakeOption(u"--class"_s, {}, &missing).trimmed();
    const QString teacherName = ctx.TakeOption(u"--teacher"_s, {}, &missing).trimmed();
    if (missing) {
        ctx.err << "week: an option is missing its value" << Qt::endl;
        return kExitUsage;
    }
    if (!ctx.args.isEmpty()) {
        ctx.err << "week: unknown option " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    // Comparing the two emptiness tests rejects both bad cases at once: neither --class nor
    // --teacher given, or both given.
    if (project.isEmpty() || dateText.isEmpty() || className.isEmpty() == teacherName.isEmpty()) {
        ctx.err << "week: usage: " << kUsage << Qt::endl;
        return kExitUsage;
    }
    int code = kExitOk;
    const auto p = OpenAbsenceProject(ctx, "week", project, code);
    if (!p) return code;
    const absence::AbsenceService& s = *p->service;
    const QDate date = term::ParseDate(dateText);
    if (!date.isValid()) {
        ctx.err << "week: "
                << u"日期“%1”不是有效的日期，请按“年-月-日”输入（例如 2025-09-01）！"_s.arg(dateText)
                << Qt::endl;
        return kExitFailed;
    }
    const bool ofTeacher = !teacherName.isEmpty();
    // viewer stays 0 for a class week; for a teacher week it is that teacher's row, passed to
    // WeekEntryText for every entry.
    int viewer = 0;
    QString error;
    std::optional<absence::WeekTimetable> week;
    if (ofTeacher) {
        const int teacher = p->ws.TeacherRowOfName(teacherName.toStdString());
        viewer = teacher;
        // Row 0 means no teacher has that name.
        if (teacher == 0)
            error = u"没有名为“%1”的教师！"_s.arg(teacherName);
        else
            week = s.TeacherWeek(date, teacher, &error);
    } else {
        const int klass = p->ws.ClassRowOfName(className.toStdString());
        if (klass == 0)
            error = u"没有名为“%1”的班级！"_s.arg(className);
        else
            week = s.ClassWeek(date, klass, &error);
    }
    if (!week) {
        ctx.err << "week: " << error << Qt::endl;
        return kExitFailed;
    }
    ctx.out << week->title << Qt::endl;
    ctx.out << u"节次"_s;
    // Day numbers start at 2, so day d is index d - 2 of dates and taught; with 5 days the loop
    // runs d = 2 to 6.
    for (int day = 2; day <= week->days + 1; ++day) {
        const QDate d = week->dates[std::size_t(day - 2)];
        ctx.out << u" | "_s << absence::AbsenceService::WeekdayName(d) << ' ' << d.toString(u"MM-dd"_s);
    }
    ctx.out << Qt::endl;
    for (int period = 1; period <= week->periods; ++period) {
        ctx.out << u"第%1节"_s.arg(period);
        for (int day = 2; day <= week->days + 1; ++day) {
            QStringList texts;
            for (const absence::WeekEntry& e : week->Cell(day, period))
                texts << absence::WeekEntryText(s, e, viewer);
            const bool taught = week->taught[std::size_t(day - 2)];
            // A day not taught prints an em dash, a taught day with no entry a hyphen, and several
            // entries are joined with " / ".
            ctx.out << u" | "_s << (!taught ? u"—"_s : texts.isEmpty() ? u"-"_s : texts.join(u" / "_s));
        }
        ctx.out << Qt::endl;
    }
    // Changes that no longer match the timetable were left out of the week; each is reported on
    // stderr by id, but the exit code stays kExitOk.
    for (int id : week->staleChanges)
        ctx.err << "week: " << u"调代课记录 #%1 与现在的课表不符，已忽略（课表在安排之后改过）。"_s.arg(id)
                << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
