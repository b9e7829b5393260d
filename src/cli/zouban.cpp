// kelvora-cli zouban: a grade's elective teaching classes.
//
//   zouban --project NAME --grade NAME stats [--xlsx FILE]
//       组合统计: students per combination, per 行政班 and per subject, and the least teaching
//       classes each subject needs against its teachers and the rooms.
//   zouban --project NAME --grade NAME settings [--mode 3+1+2|3+3] [--min N] [--max N] [--blocks N]
//          [--subjects LIST [--hours N]] [--teachers LIST [--limit N]] [--rooms LIST [--seats N]]
//       shows or changes the grade's walking settings (see SettingsChange for the lists).
//   zouban --project NAME --grade NAME move --student 学号 --to CLASS
//       moves a student into another teaching class of the same subject and block (checked).
//   zouban --project NAME --grade NAME form [--blocks N] [--min N] [--max N] [--seed N]
//       分班: forms the teaching classes in blocks and stores them; prints each block's classes
//       with teacher, room and size, or why the grade cannot be formed (exit 1).
#include <QElapsedTimer>

#include "cli/cli.h"
#include "services/zouban/zouban_grade.h"
#include "services/zouban/zouban_stats.h"
#include "store/database.h"
#include "store/projects_table.h"

namespace kelvora::cli {

using namespace Qt::StringLiterals;

namespace {

// A whole number option: `fallback` when absent; false when present but not a number in range.
bool NumberOption(const QString& text, int low, int high, int fallback, int& value) {
    // Empty text means absent. Only present text is trimmed and parsed. With low 0 and high 12,
    // for example, "13" stores 13 in value yet returns false, so callers must check the result
    // before using value.
    if (text.isEmpty()) {
        value = fallback;
        return true;
    }
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok && value >= low && value <= high;
}

}  // namespace

// Takes every option up front and checks which options suit which action. It then resolves the
// project and grade and runs exactly one of move, settings, stats or form. Option mistakes,
// unreadable projects and unknown project or grade names return kExitUsage; failures of the action
// itself return kExitFailed.
int CliZouban(CliContext& ctx) {
    bool missing = false;
    const QString project = ctx.TakeOption(u"--project"_s, {}, &missing);
    const QString gradeName = ctx.TakeOption(u"--grade"_s, {}, &missing);
    const QString xlsx = ctx.TakeOption(u"--xlsx"_s, {}, &missing);
    const QString blocksText = ctx.TakeOption(u"--blocks"_s, {}, &missing);
    const QString minText = ctx.TakeOption(u"--min"_s, {}, &missing);
    const QString maxText = ctx.TakeOption(u"--max"_s, {}, &missing);
    const QString seedText = ctx.TakeOption(u"--seed"_s, {}, &missing);
    const QString modeText = ctx.TakeOption(u"--mode"_s, {}, &missing);
    const QString subjectsText = ctx.TakeOption(u"--subjects"_s, {}, &missing);
    const QString hoursText = ctx.TakeOption(u"--hours"_s, {}, &missing);
    const QString teachersText = ctx.TakeOption(u"--teachers"_s, {}, &missing);
    const QString limitText = ctx.TakeOption(u"--limit"_s, {}, &missing);
    const QString roomsText = ctx.TakeOption(u"--rooms"_s, {}, &missing);
    const QString seatsText = ctx.TakeOption(u"--seats"_s, {}, &missing);
    const QString studentText = ctx.TakeOption(u"--student"_s, {}, &missing);
    const QString toText = ctx.TakeOption(u"--to"_s, {}, &missing);
    // The seven settings-only option texts are joined so that one isEmpty() tells whether any of
    // them was given.
    const QString settingsText =
        modeText + subjectsText + hoursText + teachersText + limitText + roomsText + seatsText;
    const auto usage = [&ctx] {
        ctx.err << "zouban: usage: zouban --project NAME --grade NAME stats [--xlsx FILE] | "
                   "zouban --project NAME --grade NAME settings [--mode 3+1+2|3+3] [--min N] [--max N] "
                   "[--blocks N] "
                   "[--subjects LIST [--hours N]] [--teachers LIST [--limit N]] [--rooms LIST [--seats N]] | "
                   "zouban --project NAME --grade NAME form [--blocks N] [--min N] [--max N] [--seed N] | "
                   "zouban --project NAME --grade NAME move --student 学号 --to CLASS"
                << Qt::endl;
        return kExitUsage;
    };
    // After all options are taken, exactly one argument must remain: the action.
    if (missing || project.trimmed().isEmpty() || gradeName.trimmed().isEmpty() || ctx.args.size() != 1)
        return usage();
    const QString action = ctx.args.first();
    const bool forming = action == "form"_L1;
    const bool setting = action == "settings"_L1;
    const bool moving = action == "move"_L1;
    if (!forming && !setting && !moving && action != "stats"_L1) return usage();
    // move requires both --student and --to, and every other action must have neither. For
    // example, move with only --student fails the first test, and stats with --to fails the
    // second.
    if (moving != !(studentText.isEmpty() || toText.isEmpty()) ||
        (!moving && !(studentText + toText).isEmpty()))
        return usage();
    if (moving && !(blocksText + minText + maxText + seedText).isEmpty()) return usage();
    // Each action accepts only its own options: --xlsx only with stats, the settings options only
    // with settings, and --seed not with settings, stats or move. --blocks, --min and --max are
    // also refused with stats and move.
    if (!xlsx.isEmpty() && action != "stats"_L1) return usage();
    if (!setting && !settingsText.isEmpty()) return usage();
    if (action == "stats"_L1 && !(blocksText + minText + maxText + seedText).isEmpty()) return usage();
    if (setting && !seedText.isEmpty()) return usage();
    zouban::SettingsChange change;
    if (setting) {
        // --hours, --limit and --seats are checked even when their list option is absent, and
        // change always receives them, defaulting to 5, 0 and 0.
        int hours = 5, limit = 0, seats = 0;
        if (!NumberOption(hoursText, 1, 20, 5, hours) || !NumberOption(limitText, 0, 100, 0, limit) ||
            !NumberOption(seatsText, 0, 1000, 0, seats)) {
            ctx.err << "zouban: --hours takes 1 to 20, --limit 0 to 100, --seats 0 to 1000" << Qt::endl;
            return kExitUsage;
        }
        change.hours = hours;
        change.limit = limit;
        change.seats = seats;
        if (!modeText.isEmpty()) change.mode = modeText.trimmed();
        if (!subjectsText.isEmpty()) change.subjects = subjectsText;
        if (!teachersText.isEmpty()) change.teachers = teachersText;
        if (!roomsText.isEmpty()) change.rooms = roomsText;
    }
    zouban::FormOptions options;
    int seed = 1;
    // A fallback of -1 marks --blocks, --min and --max as not given, since no accepted value is
    // negative. settings later copies only values of 0 or more into change, while form passes
    // options to FormGrade as they are.
    if (!NumberOption(blocksText, 0, 12, -1, options.blocks) ||
        !NumberOption(minText, 1, 1000, -1, options.minSize) ||
        !NumberOption(maxText, 1, 1000, -1, options.maxSize) ||
        !NumberOption(seedText, 0, 2147483647, 1, seed)) {
        ctx.err
            << "zouban: --blocks takes 0 to 12 (0: as few as possible), --min and --max 1 to 1000, --seed a "
               "whole number"
            << Qt::endl;
        return kExitUsage;
    }
    options.seed = std::uint32_t(seed);
    const QSqlDatabase db = ctx.db.Connection();
    QString err;
    // err is checked before info so that a failed read is told apart from a project that does not
    // exist.
    const auto info = store::FindProjectByName(db, project, &err);
    if (!err.isEmpty()) {
        ctx.err << "zouban: cannot read the projects: " << err << Qt::endl;
        return kExitUsage;
    }
    if (!info) {
        ctx.err << "zouban: no project named " << project.trimmed() << Qt::endl;
        return kExitUsage;
    }
    auto grade = zouban::LoadGrade(db, info->kbid, gradeName, &err);
    if (!grade) {
        ctx.err << "zouban: " << err << Qt::endl;
        return kExitUsage;
    }
    // move uses neither options nor change, and returns right after the student is moved.
    if (moving) {
        if (err = zouban::MoveStudent(db, *grade, studentText, toText); !err.isEmpty()) {
            ctx.err << "zouban: " << err << Qt::endl;
            return kExitFailed;
        }
        ctx.out << "moved " << studentText.trimmed() << " to " << toText.trimmed() << Qt::endl;
        return kExitOk;
    }
    if (setting) {
        if (options.blocks >= 0) change.blocks = options.blocks;
        if (options.minSize >= 0) change.minSize = options.minSize;
        if (options.maxSize >= 0) change.maxSize = options.maxSize;
        // Only mode, blocks, sizes and the three lists count as a change. hours, limit and seats
        // alone never call ChangeWalkSettings, so settings with just --hours only prints the
        // current settings.
        const bool changing = change.mode || change.blocks || change.minSize || change.maxSize ||
                              change.subjects || change.teachers || change.rooms;
        if (changing) {
            if (err = zouban::ChangeWalkSettings(db, *grade, change); !err.isEmpty()) {
                ctx.err << "zouban: " << err << Qt::endl;
                return kExitFailed;
            }
        }
        // The settings are printed whether or not anything changed.
        for (const QString& line : zouban::SettingsText(*grade)) ctx.out << line << '\n';
        ctx.out.flush();
        return kExitOk;
    }
    // Any action still here other than form is stats: the text is printed first, and the workbook
    // is written only when --xlsx was given.
    if (!forming) {
        const zouban::GradeStatistics stats = zouban::CountGrade(*grade);
        for (const QString& line : zouban::StatisticsText(stats)) ctx.out << line << '\n';
        ctx.out.flush();
        if (!xlsx.isEmpty()) {
            if (err = zouban::WriteStatisticsWorkbook(stats, xlsx); !err.isEmpty()) {
                ctx.err << "zouban: " << err << Qt::endl;
                return kExitFailed;
            }
            ctx.out << "written to " << xlsx << Qt::endl;
        }
        return kExitOk;
    }
    QElapsedTimer timer;
    timer.start();
    const zouban::FormOutcome out = zouban::FormGrade(db, *grade, options);
    if (!out.error.isEmpty()) {
        ctx.err << "zouban: " << out.error << Qt::endl;
        return kExitFailed;
    }
    // Impossible and every other status except Formed exit with kExitFailed. Only the heading
    // differs; the causes are listed on stdout.
    if (out.status != zouban::FormingStatus::Formed) {
        ctx.out << (out.status == zouban::FormingStatus::Impossible ? "无法分班（已证明）：" : "未能分班：")
                << '\n';
        for (const QString& cause : out.causes) ctx.out << "  " << cause << '\n';
        ctx.out.flush();
        return kExitFailed;
    }
    // Each class names its block by that block's index in out.stored.blocks. A first pass sums the
    // block's students so the heading can show the total before the class lines.
    for (size_t b = 0; b < out.stored.blocks.size(); ++b) {
        const store::StoredBlock& block = out.stored.blocks[b];
        int students = 0;
        for (const auto& c : out.stored.classes) students += c.block == int(b) ? int(c.students.size()) : 0;
        ctx.out << block.name << "（每周" << block.hours << "节，" << students << "人）" << '\n';
        for (const auto& c : out.stored.classes) {
            if (c.block != int(b)) continue;
            ctx.out << "  " << c.name << '\t' << grade->TeacherName(c.teacherId) << '\t'
                    << grade->VenueName(c.venueId) << '\t' << c.students.size() << "人" << '\n';
        }
    }
    // The elapsed time covers FormGrade alone, since the timer starts just before it.
    ctx.out << "formed " << out.stored.classes.size() << " teaching classes in " << out.stored.blocks.size()
            << " blocks for " << grade->students.size() << " students in " << timer.elapsed() << " ms"
            << Qt::endl;
    return kExitOk;
}

}  // namespace kelvora::cli
