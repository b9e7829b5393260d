// kelvora-cli students: the student sheet of elective teaching classes.
//
//   students --project NAME import FILE [--replace]   add the sheet's students (.xlsx, .xls, .csv);
//                                                     --replace: first remove the students of the
//                                                     grades the sheet's 行政班 belong to. Every bad
//                                                     row is printed with its line (exit 1, nothing
//                                                     stored).
//   students --project NAME export FILE               the same layout (.xlsx, or .csv by suffix)
//   students --project NAME list [--class NAME]       one line per student
#include "cli/cli.h"
#include "services/zouban/student_sheet.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/zouban_tables.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

// Options and the flag are taken from ctx.args first; the first remaining argument then picks
// import, export or list, and anything after it is the file name or nothing.
int CliStudents(CliContext& ctx) {
    bool missing = false;
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing);
    const QString className = ctx.TakeOption(u"--class"_s, {}, &missing);
    const bool replace = ctx.TakeFlag(u"--replace"_s);
    const auto usage = [&ctx] {
        ctx.err << "students: usage: students --project NAME import FILE [--replace] | export FILE | "
                   "list [--class NAME]"
                << Qt::endl;
        return kExitUsage;
    };
    if (missing || project.trimmed().isEmpty() || ctx.args.isEmpty()) return usage();
    const QString action = ctx.args.takeFirst();
    const bool withFile = action == "import"_L1 || action == "export"_L1;
    // Import and export need exactly one file, list takes none, any other action is refused,
    // --replace is allowed only with import and --class only with list; "list --replace" gives the
    // usage text.
    if ((withFile && ctx.args.size() != 1) || (action == "list"_L1 && !ctx.args.isEmpty()) ||
        (!withFile && action != "list"_L1) || (replace && action != "import"_L1) ||
        (!className.isEmpty() && action != "list"_L1))
        return usage();
    const QSqlDatabase db = ctx.db.Connection();
    QString readError;
    // A failed read and an unknown name are told apart by readError; both end with the usage code.
    const auto info = store::FindProjectByName(db, project, &readError);
    if (!readError.isEmpty()) {
        ctx.err << "students: cannot read the projects: " << readError << Qt::endl;
        return kExitUsage;
    }
    if (!info) {
        ctx.err << "students: no project named " << project.trimmed() << Qt::endl;
        return kExitUsage;
    }
    if (action == "import"_L1) {
        // A file-level error, reported in out.error, is checked before the row problems, so a
        // failed open prints only that error.
        const zouban::ImportOutcome out = zouban::ImportStudents(db, info->kbid, ctx.args.first(), replace);
        if (!out.error.isEmpty()) {
            ctx.err << "students: " << out.error << Qt::endl;
            return kExitFailed;
        }
        // Every bad row is printed with its line and reason before the count, and the exit is a
        // failure.
        if (!out.problems.empty()) {
            for (const zouban::SheetProblem& p : out.problems)
                ctx.err << "第" << p.line << "行：" << p.reason << Qt::endl;
            ctx.err << "students: " << out.problems.size() << " bad rows, nothing imported" << Qt::endl;
            return kExitFailed;
        }
        // The stored count is followed by the grades joined with 、, and with --replace by the
        // number of students replaced.
        ctx.out << "imported " << out.stored << " students (" << out.grades.join(u"、"_s) << ")";
        if (replace)
            ctx.out << ", replacing " << out.replaced
                    << " (the grades' teaching classes are cleared: form again)";
        ctx.out << Qt::endl;
        return kExitOk;
    }
    if (action == "export"_L1) {
        QString err;
        // A negative count means the export failed and err holds the reason; otherwise the count
        // of exported students is printed.
        const int n = zouban::ExportStudents(db, info->kbid, 0, ctx.args.first(), &err);
        if (n < 0) {
            ctx.err << "students: " << err << Qt::endl;
            return kExitFailed;
        }
        ctx.out << "exported " << n << " students to " << ctx.args.first() << Qt::endl;
        return kExitOk;
    }
    QString err;
    // Both reads report into the one err, which is checked once after both have run.
    const store::ProjectThings things = store::ReadProjectThings(db, info->kbid, &err);
    const std::vector<store::StoredStudent> students = store::ReadStudents(db, info->kbid, 0, &err);
    if (!err.isEmpty()) {
        ctx.err << "students: " << err << Qt::endl;
        return kExitUsage;
    }
    int classId = 0;
    // The class is matched after trimming and without case; when several classes match, the id of
    // the last one in things.classes is used.
    if (!className.trimmed().isEmpty()) {
        for (const auto& c : things.classes)
            if (c.name.compare(className.trimmed(), Qt::CaseInsensitive) == 0) classId = c.id;
        if (classId == 0) {
            ctx.err << "students: no class named " << className.trimmed() << Qt::endl;
            return kExitFailed;
        }
    }
    int listed = 0;
    for (const auto& s : students) {
        if (classId != 0 && s.classId != classId) continue;
        // A student whose classId matches no class is still listed, with an empty class column.
        QString klass;
        for (const auto& c : things.classes)
            if (c.id == s.classId) klass = c.name;
        // Each line has number, name, gender, class and selected choices separated by tabs; the
        // tested choices follow after "\t学考:" only when there are any.
        ctx.out << s.number << '\t' << s.name << '\t' << s.gender << '\t' << klass << '\t'
                << zouban::ChoicesText(things, s.choices, store::kLevelSelected);
        const QString tested = zouban::ChoicesText(things, s.choices, store::kLevelTested);
        if (!tested.isEmpty()) ctx.out << "\t学考:" << tested;
        ctx.out << '\n';
        ++listed;
    }
    // With --class the count is of the listed students only, not of all students read.
    ctx.out << listed << " students" << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
