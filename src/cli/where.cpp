// kelvora-cli where: the map of where a class's next lesson of a subject may go, as text.
#include "cli/cli.h"
#include "engine/analysis/lesson_map.h"
#include "store/database.h"
#include "store/projects_table.h"
#include "store/settings.h"
#include "store/working_set_store.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Free gives ○, AfterMoving gives △, and Closed or any other value gives ×; the legend printed
// below uses the same three signs.
QChar Symbol(MapState state) {
    switch (state) {
        case MapState::Free:
            return u'○';
        case MapState::AfterMoving:
            return u'△';
        case MapState::Closed:
            break;
    }
    return u'×';
}

}  // namespace

// Resolves class, subject and optional teacher to rows and finds the first plan row that matches
// them. It then builds the lesson map for one lesson of `length` periods and prints it as a grid
// of signs, followed by one explained line per cell that is not free. Every option, lookup or load
// failure returns kExitUsage.
int CliWhere(CliContext& ctx) {
    bool missing = false;
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing).trimmed();
    const QString className = ctx.TakeOption(u"--class"_s, {}, &missing).trimmed();
    const QString subjectName = ctx.TakeOption(u"--subject"_s, {}, &missing).trimmed();
    const QString teacherName = ctx.TakeOption(u"--teacher"_s, {}, &missing).trimmed();
    // --length defaults to 1 and must be 1 to 9 (checked below); 2, for example, asks where a
    // lesson spanning two periods could go.
    const QString lengthText = ctx.TakeOption(u"--length"_s, u"1"_s, &missing).trimmed();
    if (missing) {
        ctx.err << "where: an option is missing its value" << Qt::endl;
        return kExitUsage;
    }
    if (!ctx.args.isEmpty()) {
        ctx.err << "where: unknown option " << ctx.args.first() << Qt::endl;
        return kExitUsage;
    }
    bool lengthOk = false;
    const int length = lengthText.toInt(&lengthOk);
    if (project.isEmpty() || className.isEmpty() || subjectName.isEmpty() || !lengthOk || length < 1 ||
        length > 9) {
        ctx.err
            << "where: usage: where --project NAME --class NAME --subject NAME [--teacher NAME] [--length N]"
            << Qt::endl;
        return kExitUsage;
    }
    const QSqlDatabase db = ctx.db.Connection();
    const auto info = store::FindProjectByName(db, project);
    if (!info) {
        ctx.err << "where: no project named " << project << Qt::endl;
        return kExitUsage;
    }
    WorkingSet ws;
    if (QString e = store::LoadWorkingSet(db, info->kbid, ws); !e.isEmpty()) {
        ctx.err << "where: cannot load the project: " << e << Qt::endl;
        return kExitUsage;
    }
    ScheduleSettings settings;
    store::ReadScheduleSettings(db, settings);

    const int klass = ws.ClassRowOfName(className.toStdString());
    const int subject = ws.SubjectRowOfName(subjectName.toStdString());
    const int teacher = teacherName.isEmpty() ? 0 : ws.TeacherRowOfName(teacherName.toStdString());
    // All three name errors are reported before returning, so one run lists every unknown name.
    if (klass == 0) ctx.err << "where: no class named " << className << Qt::endl;
    if (subject == 0) ctx.err << "where: no subject named " << subjectName << Qt::endl;
    if (!teacherName.isEmpty() && teacher == 0)
        ctx.err << "where: no teacher named " << teacherName << Qt::endl;
    if (klass == 0 || subject == 0 || (!teacherName.isEmpty() && teacher == 0)) return kExitUsage;
    int planRow = 0;
    // Without --teacher, teacher is 0 and the first plan row for the class and subject is taken.
    // planRow is 1-based, so 0 means none was found, and the loop stops as soon as it is set.
    for (std::size_t i = 0; i < ws.plan.size() && planRow == 0; ++i) {
        const PlanRow& r = ws.plan[i];
        if (r.klass == klass && r.subject == subject && (teacher == 0 || r.teacher == teacher))
            planRow = static_cast<int>(i) + 1;
    }
    if (planRow == 0) {
        ctx.err << "where: the teaching plan of " << className << " has no " << subjectName
                << (teacherName.isEmpty() ? QString() : u" taught by "_s + teacherName) << Qt::endl;
        return kExitUsage;
    }

    const RankingLookups lookups(ws);
    // WorkItem takes the 1-based plan row, hence ws.plan[planRow - 1] on the next line for the
    // same row.
    const LessonMap map = BuildLessonMap(ws, lookups, settings, WorkItem{planRow, length});
    const PlanRow& row = ws.plan[static_cast<std::size_t>(planRow - 1)];
    ctx.out << Text(ws.Class(klass).name) << ' ' << Text(ws.Subject(subject).name);
    // The teacher shown is the plan row's, so without --teacher it is whoever the first matching
    // row names, if any.
    if (row.teacher > 0) ctx.out << u"（"_s << Text(ws.Teacher(row.teacher).name) << u"）"_s;
    if (length > 1) ctx.out << u" 连堂"_s << length << u"节"_s;
    ctx.out << u"：○ 可排  △ 移走其他课后可排  × 不能排"_s << Qt::endl;

    ctx.out << u"      "_s;
    for (int d = 2; d <= ws.format.LastDay(); ++d) ctx.out << ' ' << Text(MapDayName(d));
    ctx.out << Qt::endl;
    for (int p = 1; p <= map.periods; ++p) {
        // Pads the period number to two characters with a space, so labels from 第 1节 to 第99节 keep
        // the sign columns aligned.
        ctx.out << u"第%1节"_s.arg(p, 2, 10, QChar(u' '));
        for (int d = 2; d <= ws.format.LastDay(); ++d) ctx.out << u"   "_s << Symbol(map.At(d, p).state);
        ctx.out << Qt::endl;
    }
    // Free cells appear only in the grid; every other cell also gets a line with its day, period,
    // sign and MapCellText explanation.
    for (const MapCell& cell : map.cells) {
        if (cell.state == MapState::Free) continue;
        ctx.out << Text(MapDayName(cell.day)) << u"第%1节 "_s.arg(cell.period) << Symbol(cell.state) << ' '
                << Text(MapCellText(ws, cell)) << Qt::endl;
    }
    return kExitOk;
}

}  // namespace kelvora::cli
