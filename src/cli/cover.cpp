// kelvora-cli cover: the lessons absent teachers leave on a date and who can take them.
#include "cli/absence_project.h"
#include "cli/cli.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kUsage = "cover --project NAME --date DATE [--apply auto] [--limit N]";

// "DATE PERIOD CLASS SUBJECT -> NAME, NAME, ..." with the substitutes best first (the first `limit`
// of them when it is not 0), or "-> (none)".
QString Line(const absence::AbsenceService& s, const absence::Proposal& p, int limit) {
    // The substitutes arrive best first, so keeping the first `limit` keeps the best ones. With
    // limit 2 and three substitutes, two names are printed; limit 0 prints them all.
    QStringList names;
    for (const absence::Substitute& sub : p.substitutes) {
        if (limit > 0 && names.size() == limit) break;
        names << s.TeacherName(sub.teacher);
    }
    // The date fills %1 and the period %2; the last arg call fills %3 to %5 with the classes, the
    // subject and the names.
    return u"%1 %2 %3 %4 -> %5"_s.arg(term::DateText(p.lesson.date))
        .arg(p.lesson.period)
        .arg(ClassesText(s, p.lesson.classes), s.SubjectName(p.lesson.subject),
             names.isEmpty() ? u"(none)"_s : names.join(u", "_s));
}

}  // namespace

// Without --apply, it only lists the proposals for the date. With --apply auto, it writes one
// change per lesson and exits 1 unless every lesson got one.
int CliCover(CliContext& ctx) {
    bool missing = false;
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing).trimmed();
    const QString dateText = ctx.TakeOption(u"--date"_s, {}, &missing).trimmed();
    const QString apply = ctx.TakeOption(u"--apply"_s, {}, &missing).trimmed();
    // --limit defaults to "0", meaning no limit; a negative or non-numeric value is a usage error
    // below.
    const QString limitText = ctx.TakeOption(u"--limit"_s, u"0"_s, &missing).trimmed();
    if (missing) {
        ctx.err << "cover: an option is missing its value" << Qt::endl;
        return kExitUsage;
    }
    if (!ctx.args.isEmpty()) {
        ctx.err << "cover: unknown option " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    bool limitOk = false;
    const int limit = limitText.toInt(&limitOk);
    // The only accepted value of --apply is "auto".
    if (project.isEmpty() || dateText.isEmpty() || (!apply.isEmpty() && apply != "auto"_L1) || !limitOk ||
        limit < 0) {
        ctx.err << "cover: usage: " << kUsage << Qt::endl;
        return kExitUsage;
    }
    int code = kExitOk;
    const auto p = OpenAbsenceProject(ctx, "cover", project, code);
    if (!p) return code;
    absence::AbsenceService& s = *p->service;
    // The date is parsed only after the project opens, so an unknown project is reported before a
    // bad date.
    const QDate date = term::ParseDate(dateText);
    if (!date.isValid()) {
        ctx.err << "cover: "
                << u"日期“%1”不是有效的日期，请按“年-月-日”输入（例如 2025-09-01）！"_s.arg(dateText)
                << Qt::endl;
        return kExitFailed;
    }
    // WeekOf gives 0 for a date outside the term. Term() is set here because OpenAbsenceProject
    // refuses a project without one.
    if (s.Term()->WeekOf(date) == 0) {
        ctx.err << "cover: "
                << u"日期 %1 不在本学期内（%2 至 %3）！"_s.arg(term::DateText(date),
                                                               term::DateText(s.Term()->start),
                                                               term::DateText(s.Term()->LastDay()))
                << Qt::endl;
        return kExitFailed;
    }
    if (apply.isEmpty()) {
        for (const absence::Proposal& proposal : s.Proposals(date, date))
            ctx.out << Line(s, proposal, limit) << Qt::endl;
        return kExitOk;
    }
    // One lesson after the other: each choice changes what the next lessons can have.
    const std::vector<absence::DatedLesson> lessons = s.LessonsToCover(date, date);
    int applied = 0;
    for (const absence::DatedLesson& lesson : lessons) {
        // Each lesson gets its own Propose call, made after the earlier lessons' changes are
        // applied, so each proposal sees those changes.
        const absence::Proposal proposal = s.Propose(lesson);
        ctx.out << Line(s, proposal, limit) << Qt::endl;
        absence::Choice choice;
        // The first substitute is used as a cover; the first swap is used only when there is no
        // substitute. A lesson with neither is printed, skipped, and counts against the exit code.
        if (!proposal.substitutes.empty()) {
            choice.kind = absence::ChangeKind::Cover;
            choice.teacher = proposal.substitutes.front().teacher;
        } else if (!proposal.swaps.empty()) {
            choice.kind = absence::ChangeKind::Swap;
            choice.swapDate = proposal.swaps.front().date;
            choice.swapPeriod = proposal.swaps.front().period;
        } else {
            continue;
        }
        const absence::WriteResult r = s.Apply(lesson, choice);
        // A refused write is reported, and the loop goes on with the next lesson.
        if (!r.Ok()) {
            ctx.err << "cover: " << r.error << Qt::endl;
            continue;
        }
        ++applied;
    }
    ctx.out << "applied " << applied << " of " << lessons.size() << " lessons" << Qt::endl;
    // With no lessons to cover, this is "0 of 0" and exit 0.
    return applied == static_cast<int>(lessons.size()) ? kExitOk : kExitFailed;
}

}  // namespace kelvora::cli
