// kelvora-cli demo: creates a sample school project.
#include "cli/cli.h"
#include "services/projects/project_service.h"
#include "services/projects/sample_school.h"
#include "services/zouban/sample_zouban.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

// demo --zouban [3+1+2|3+3] [--name NAME] [--seed N]: the elective-classes sample.
int ZoubanDemo(CliContext& ctx, const QString& name, const QString& seedText) {
    // The mode is an optional word left in args after CliDemo has taken its options; it defaults
    // to 3+1+2.
    QString mode = u"3+1+2"_s;
    if (!ctx.args.isEmpty()) mode = ctx.args.takeFirst();
    // A second word, or any leftover option, is a usage error.
    if (!ctx.args.isEmpty() || (mode != "3+1+2"_L1 && mode != "3+3"_L1)) {
        ctx.err << "demo: usage: demo --zouban [3+1+2|3+3] [--name NAME] [--seed N]" << Qt::endl;
        return kExitUsage;
    }
    bool seedOk = false;
    // toUInt refuses negative values and values above 4294967295, so the seed fits in uint; the
    // default text is "1".
    const uint seed = seedText.toUInt(&seedOk);
    if (!seedOk) {
        ctx.err << "demo: --seed needs a whole number from 0 to 4294967295, not " << seedText << Qt::endl;
        return kExitUsage;
    }
    QString error;
    // The braces fill, in order: whether the mode is 3+3, the trimmed name (which may be empty),
    // and the seed.
    const auto summary =
        zouban::CreateZoubanSample(ctx.db.Connection(), {mode == "3+3"_L1, name.trimmed(), seed}, &error);
    // A failed creation is exit 1 here, while the plain sample below treats a failed creation as
    // exit 2.
    if (!summary) {
        ctx.err << "demo: " << error << Qt::endl;
        return kExitFailed;
    }
    ctx.out << "created project " << summary->kbid << ' ' << summary->name << ": 高二 with "
            << summary->classes << " classes, " << summary->students << " students in "
            << summary->combinations << " combinations (" << mode << "), " << summary->teachers
            << " walking teachers, " << summary->rooms << " rooms" << Qt::endl;
    return kExitOk;
}

}  // namespace

// Every option is taken before --zouban is looked at, so the zouban branch can refuse the options
// it has no use for. --size defaults to small and --seed to 1.
int CliDemo(CliContext& ctx) {
    bool missing = false;
    const bool zoubanSample = ctx.TakeFlag(u"--zouban"_s);
    const QString sizeText = ctx.TakeOption(u"--size"_s, u"small"_s, &missing);
    const QString seedText = ctx.TakeOption(u"--seed"_s, u"1"_s, &missing);
    const QString name = ctx.TakeOption(u"--name"_s, {}, &missing);
    const bool tight = ctx.TakeFlag(u"--tight"_s);
    const bool scheduled = ctx.TakeFlag(u"--scheduled"_s);
    if (missing) {
        ctx.err << "demo: an option is missing its value" << Qt::endl;
        return kExitUsage;
    }
    if (zoubanSample) {
        // sizeText is "small" both by default and when "--size small" is given, so the explicit
        // form is also accepted with --zouban.
        if (tight || scheduled || sizeText != "small"_L1) {
            ctx.err << "demo: --zouban takes no --size, --tight or --scheduled" << Qt::endl;
            return kExitUsage;
        }
        return ZoubanDemo(ctx, name, seedText);
    }
    // Leftover arguments are checked only on this path; ZoubanDemo checks its own.
    if (!ctx.args.isEmpty()) {
        ctx.err << "demo: unknown option " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    const auto size = projects::ParseSampleSize(sizeText);
    if (!size) {
        ctx.err << "demo: --size must be small, medium or large, not " << sizeText << Qt::endl;
        return kExitUsage;
    }
    bool seedOk = false;
    const uint seed = seedText.toUInt(&seedOk);
    if (!seedOk) {
        ctx.err << "demo: --seed needs a whole number from 0 to 4294967295, not " << seedText << Qt::endl;
        return kExitUsage;
    }
    projects::SampleOptions options{*size, seed, name.trimmed(), tight, scheduled};
    // A blank --name falls back to the default name built from the options. The length limit
    // applies to the final name, so a long default would also be refused.
    const QString projectName = name.trimmed().isEmpty() ? projects::DefaultSampleName(options) : name.trimmed();
    if (projectName.size() > projects::kProjectNameMaxLength) {
        ctx.err << "demo: --name takes at most " << projects::kProjectNameMaxLength << " characters" << Qt::endl;
        return kExitUsage;
    }
    QString readError;
    // The name is checked before creation, so a taken name is exit 1 with a hint. A failure inside
    // the creation that follows is taken as a database fault, exit 2.
    const bool taken = store::FindProjectByName(ctx.db.Connection(), projectName, &readError).has_value();
    if (!readError.isEmpty()) {
        ctx.err << "demo: cannot read the projects: " << readError << Qt::endl;
        return kExitUsage;
    }
    if (taken) {
        ctx.err << "demo: " << u"课表名称'%1'已经存在"_s.arg(projectName) << " (choose another name with --name)"
                << Qt::endl;
        return kExitFailed;
    }
    QString error;
    const auto summary = projects::CreateSampleSchool(ctx.db.Connection(), options, &error);
    if (!summary) {
        // The name is free: what failed is the database (read-only, damaged, full).
        ctx.err << "demo: " << error << Qt::endl;
        return kExitUsage;
    }
    ctx.out << "created project " << summary->kbid << ' ' << summary->name << ": " << summary->grades
            << " grades, " << summary->classes << " classes, " << summary->teachers << " teachers, "
            << summary->subjects << " subjects, " << summary->planRows << " plan rows, "
            << summary->restrictionRows << " restriction cells" << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
