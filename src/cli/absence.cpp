// kelvora-cli absence: records, lists and removes teachers' absences.
#include "cli/absence_project.h"
#include "cli/cli.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

// Printed after "absence: usage: " for every usage error; the later lines are indented to line up
// under "absence".
constexpr const char* kUsage =
    "absence add --project NAME --teacher NAME --from DATE [--to DATE] [--periods LIST] [--reason TEXT]\n"
    "       absence list --project NAME [--teacher NAME]\n"
    "       absence remove --project NAME --id N";

// One absence per line: id, teacher and start date, then the end date only when the range spans
// more than one day, then 全天 when the period list is empty or the listed periods, then the reason
// if there is one.
void PrintAbsence(QTextStream& out, const absence::AbsenceService& s, const absence::Absence& a) {
    out << '#' << a.id << ' ' << s.TeacherName(a.teacher) << ' ' << term::DateText(a.from);
    if (a.to != a.from) out << u" 至 "_s << term::DateText(a.to);
    if (a.periods.isEmpty())
        out << u" 全天"_s;
    else
        out << u" 第 "_s << absence::PeriodsText(a.periods) << u" 节"_s;
    if (!a.reason.isEmpty()) out << u" 事由："_s << a.reason;
    out << Qt::endl;
}

// A missing teacher or start date is a usage error (exit 2); an unknown teacher, a bad period list
// or a refused write is exit 1.
int Add(CliContext& ctx, absence::AbsenceService& s, const QString& teacherName, const QString& fromText,
        const QString& toText, const QString& periodsText, const QString& reason) {
    if (teacherName.isEmpty() || fromText.isEmpty()) {
        ctx.err << "absence: usage: " << kUsage << Qt::endl;
        return kExitUsage;
    }
    absence::Absence a;
    // TeacherRowOfName gives 0 when no teacher has that name, and the check below relies on this.
    a.teacher = s.Ws().TeacherRowOfName(teacherName.toStdString());
    if (a.teacher == 0) {
        ctx.err << "absence: " << u"没有名为“%1”的教师！"_s.arg(teacherName) << Qt::endl;
        return kExitFailed;
    }
    a.from = term::ParseDate(fromText);
    // Without --to, the absence covers only the start day.
    a.to = toText.isEmpty() ? a.from : term::ParseDate(toText);
    // Without --periods, the list stays empty, which means the whole day.
    if (!periodsText.isEmpty()) {
        QString error;
        const auto periods = absence::ParsePeriods(periodsText, s.Ws().format.PeriodCount(), &error);
        // A parse that gives an empty list but no error text still fails, with a message asking
        // for the periods.
        if (!periods || periods->isEmpty()) {
            ctx.err << "absence: " << (error.isEmpty() ? u"请写出请假的节次！"_s : error) << Qt::endl;
            return kExitFailed;
        }
        a.periods = *periods;
    }
    a.reason = reason;
    const absence::WriteResult r = s.AddAbsence(a);
    if (!r.Ok()) {
        ctx.err << "absence: " << r.error << Qt::endl;
        return kExitFailed;
    }
    ctx.out << "absence added: ";
    // Prints the stored record found by the id returned from the write, not the local copy.
    for (const absence::Absence& stored : s.Absences())
        if (stored.id == r.id) PrintAbsence(ctx.out, s, stored);
    // The count uses the local dates and teacher row, which are the values that were just stored.
    const auto lessons = s.LessonsToCover(a.from, a.to, a.teacher);
    ctx.out << "lessons to cover: " << lessons.size() << Qt::endl;
    return kExitOk;
}

}  // namespace

// Every option is taken before the action is checked, so an option the action does not use (such
// as --id with add) is ignored, not reported as unknown.
int CliAbsence(CliContext& ctx) {
    if (ctx.args.isEmpty()) {
        ctx.err << "absence: usage: " << kUsage << Qt::endl;
        return kExitUsage;
    }
    const QString action = ctx.args.takeFirst();
    bool missing = false;
    // All the takes share one `missing` flag, so any option given without a value is reported once
    // below.
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing).trimmed();
    const QString teacher = ctx.TakeOption(u"--teacher"_s, {}, &missing).trimmed();
    const QString from = ctx.TakeOption(u"--from"_s, {}, &missing).trimmed();
    const QString to = ctx.TakeOption(u"--to"_s, {}, &missing).trimmed();
    const QString periods = ctx.TakeOption(u"--periods"_s, {}, &missing).trimmed();
    const QString reason = ctx.TakeOption(u"--reason"_s, {}, &missing).trimmed();
    const QString idText = ctx.TakeOption(u"--id"_s, {}, &missing).trimmed();
    if (missing) {
        ctx.err << "absence: an option is missing its value" << Qt::endl;
        return kExitUsage;
    }
    if (!ctx.args.isEmpty()) {
        ctx.err << "absence: unknown option " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    if (project.isEmpty() || (action != "add"_L1 && action != "list"_L1 && action != "remove"_L1)) {
        ctx.err << "absence: usage: " << kUsage << Qt::endl;
        return kExitUsage;
    }
    int code = kExitOk;
    const auto p = OpenAbsenceProject(ctx, "absence", project, code);
    if (!p) return code;
    absence::AbsenceService& s = *p->service;
    if (action == "add"_L1) return Add(ctx, s, teacher, from, to, periods, reason);
    if (action == "list"_L1) {
        int row = 0;
        // Without --teacher, row stays 0, and the loop below treats 0 as every teacher.
        if (!teacher.isEmpty() && (row = s.Ws().TeacherRowOfName(teacher.toStdString())) == 0) {
            ctx.err << "absence: " << u"没有名为“%1”的教师！"_s.arg(teacher) << Qt::endl;
            return kExitFailed;
        }
        for (const absence::Absence& a : s.Absences())
            if (row == 0 || a.teacher == row) PrintAbsence(ctx.out, s, a);
        return kExitOk;
    }
    bool ok = false;
    // Accepts the id in the form PrintAbsence shows ("#12") or bare ("12"): "#12" → mid(1) → "12"
    // → 12. Anything that is not an integer is a usage error.
    const int id = idText.startsWith(u'#') ? idText.mid(1).toInt(&ok) : idText.toInt(&ok);
    if (!ok) {
        ctx.err << "absence: usage: " << kUsage << Qt::endl;
        return kExitUsage;
    }
    const absence::WriteResult r = s.RemoveAbsence(id);
    if (!r.Ok()) {
        ctx.err << "absence: " << r.error << Qt::endl;
        return kExitFailed;
    }
    ctx.out << "absence #" << id << " removed" << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
