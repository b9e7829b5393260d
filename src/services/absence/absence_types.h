#pragma once
// Day-to-day changes of a timetable: the plain values the absence service takes and gives.
//
// The permanent timetable (KBGrid) is never changed by them. A week of the term is the permanent
// timetable on concrete dates: the lessons valid in that week (单周 lessons in odd weeks, 双周
// lessons in even weeks, counted from the week of the term's first day of teaching), none on dates
// outside the term, with the week's dated changes applied in the order they were made.
//
// Things are named by their row numbers in the WorkingSet the service was made with (0 = none);
// days by the timetable's day columns (2 = Monday ..) and periods by their stored numbers (1..P).

#include <QDate>
#include <QList>
#include <QString>
#include <vector>

namespace kelvora::absence {

// What a dated change does to one lesson. The numbers are stored (KBChange.TKLX).
enum class ChangeKind {
    None = 0,       // the lesson as the permanent timetable has it
    Cover = 1,      // 代课: another teacher takes the lesson
    Swap = 2,       // 调课: the lesson changes places with another lesson of the class that week
    Cancel = 3,     // 停课: the lesson does not take place
    SelfStudy = 4,  // 自习: the class studies on its own (with a supervising teacher or none)
};

// The mark a week grid shows: "代", "调", "停", "自习"; empty for None.
QString ChangeMark(ChangeKind kind);
// The name in lists and slips: "代课", "调课", "停课", "自习"; empty for None.
QString ChangeKindName(ChangeKind kind);

// A teacher's absence: whole days from..to, or only the listed periods of each of those days.
struct Absence {
    int id = 0;          // KBAbsenceID; 0 before it is stored
    int teacher = 0;     // teacher row number
    QDate from;          // first day away
    QDate to;            // last day away (== from for one day)
    QList<int> periods;  // stored period numbers, ascending; empty = whole days
    QString reason;      // 事由, may be empty

    // True when the teacher is away at `period` of `date`.
    bool Covers(const QDate& date, int period) const;
    bool operator==(const Absence&) const = default;
};

// One lesson of the permanent timetable on a date: the entries of one teacher and subject at one
// time (several classes for a combined-class lesson).
struct DatedLesson {
    QDate date;
    int day = 0;               // day column 2..D+1 of `date`
    int period = 0;            // 1..P
    std::vector<int> classes;  // class row numbers, ascending (one unless combined)
    int subject = 0;
    int teacher = 0;  // the teacher who would teach it (the absent one)
    int venue = 0;
    bool operator==(const DatedLesson&) const = default;
};

// A teacher free to take a lesson, with the reasons of its place in the list.
struct Substitute {
    int teacher = 0;
    bool sameSubject = false;  // teaches the lesson's subject somewhere in the plan
    bool sameGrade = false;    // teaches a class of the lesson's grade
    int weekLoad = 0;          // lessons the teacher gives in that week (changes counted)
    QString why;               // e.g. "同学科，同年级，本周 12 节"
};

// Another lesson of the class in the same week whose place the lesson can take: the two change
// places (the absent teacher teaches at `date`/`period` instead, the other teacher at the absent
// lesson's time). Every proposed swap passes the engine's swap checks on the dated week.
struct SwapOption {
    QDate date;
    int day = 0;
    int period = 0;
    int subject = 0;  // the other lesson's subject and teacher
    int teacher = 0;
    QString why;  // e.g. "与 周四第2节 英语（王芳）对调"
};

// What can be done with one lesson to cover: substitutes best first (same subject, then same
// grade, then least loaded that week), swaps, and always cancelling or self-study.
struct Proposal {
    DatedLesson lesson;
    std::vector<Substitute> substitutes;
    std::vector<SwapOption> swaps;
    // First words for a list: the best substitute's name, or the first swap, or "（无）".
    QString summary;
};

// The user's choice for one lesson.
struct Choice {
    ChangeKind kind = ChangeKind::Cover;
    int teacher = 0;  // Cover: the substitute; SelfStudy: the supervising teacher or 0
    QDate swapDate;   // Swap: the other lesson's date and period
    int swapPeriod = 0;
    QString note;  // 备注, may be empty
};

// A stored dated change. For a combined-class lesson there is one per class, made together and
// removed together.
struct DatedChange {
    int id = 0;  // KBChangeID
    ChangeKind kind = ChangeKind::None;
    QDate date;
    int period = 0;
    int klass = 0;
    int subject = 0;
    int teacher = 0;     // the lesson's teacher in the permanent timetable
    int substitute = 0;  // Cover: the substitute; SelfStudy: the supervisor or 0
    QDate otherDate;     // Swap: the other lesson
    int otherPeriod = 0;
    int otherSubject = 0;
    int otherTeacher = 0;
    QString note;
    bool operator==(const DatedChange&) const = default;
};

// Result of a write: empty `error` on success (then `id` names the stored row), else the Chinese
// message to show; nothing is stored on error.
struct WriteResult {
    QString error;
    int id = 0;
    bool Ok() const { return error.isEmpty(); }
};

// ---- A week with its changes -----------------------------------------------------------------

// One lesson in a cell of a dated week.
struct WeekEntry {
    int klass = 0;
    int subject = 0;
    int teacher = 0;  // who teaches it that week; 0 for cancelled / unsupervised self-study
    int venue = 0;
    int originalTeacher = 0;  // the teacher of the permanent timetable
    ChangeKind change = ChangeKind::None;
    int changeId = 0;  // the dated change behind the mark, 0 for none
    QDate fromDate;    // Swap: where the lesson stood in the permanent timetable
    int fromPeriod = 0;
    bool operator==(const WeekEntry&) const = default;
};

// The week of a class or a teacher, day columns x periods, for views, printing and exports.
struct WeekTimetable {
    QString title;        // e.g. "初一(1)班 第3周（单周）2025-09-15 至 2025-09-21"
    int week = 0;         // week of the term, 1..weeks
    bool oddWeek = true;  // 单周
    QDate monday;
    int days = 5;              // D: day columns 2..D+1
    int periods = 0;           // P
    std::vector<QDate> dates;  // date of each day column, index day - 2
    std::vector<bool> taught;  // index day - 2: the date lies within the term
    // [(day - 2) * periods + (period - 1)]: the lessons of the class (of the teacher: those he
    // teaches, and his own lessons someone else takes or that are cancelled, marked) at that time.
    std::vector<std::vector<WeekEntry>> cells;
    // Changes of that week that no longer match the permanent timetable (it was edited after
    // they were made); they are left out of the cells.
    std::vector<int> staleChanges;

    const std::vector<WeekEntry>& Cell(int day, int period) const {
        return cells[static_cast<std::size_t>((day - 2) * periods + (period - 1))];
    }
};

// One line of a change slip (代课单 / 调课通知).
struct SlipLine {
    QDate date;
    int day = 0;
    int period = 0;
    int klass = 0;
    int subject = 0;
    ChangeKind kind = ChangeKind::None;
    int teacher = 0;     // the lesson's own teacher
    int substitute = 0;  // Cover / SelfStudy
    QDate otherDate;     // Swap
    int otherPeriod = 0;
    int changeId = 0;
    bool stale = false;  // the change no longer matches the timetable (see WeekTimetable)
    QString text;  // the line as printed, e.g. "2025-09-15 周一 第3节 初一(1)班 数学 张三 → 李四 代课"
};

struct ChangeSlip {
    QString title;    // "代课单" / "调课通知" followed by the teacher's or class's name
    int teacher = 0;  // the slip's teacher, or 0
    int klass = 0;    // the slip's class, or 0
    QDate from, to;
    std::vector<SlipLine> lines;  // by date, period, class
};

// 代课统计: lessons a teacher covered in a month (a combined-class lesson counts once; a change that
// no longer matches the timetable does not count).
struct CoverCount {
    int teacher = 0;
    int lessons = 0;
    bool operator==(const CoverCount&) const = default;
};

}  // namespace kelvora::absence
