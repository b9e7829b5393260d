// The week's timetable of a class or teacher, change slips and the monthly count of covered lessons.
#include <algorithm>
#include <set>
#include <tuple>

#include "services/absence/absence_service.h"
#include "services/absence/dated_week.h"

namespace kelvora::absence {

using namespace Qt::StringLiterals;

namespace {

// Steps back to the week's Monday, since dayOfWeek is 1 for Monday through 7 for Sunday.
QDate MondayOf(const QDate& date) { return date.addDays(1 - date.dayOfWeek()); }

// The teacher is 0 for an inactive entry, so a lesson changed away shows no current teacher, while
// originalTeacher and change still record what happened.
WeekEntry ToWeekEntry(int klass, const DatedEntry& e) {
    WeekEntry w;
    w.klass = klass;
    w.subject = e.lesson.subject;
    w.teacher = e.Active() ? e.lesson.teacher : 0;
    w.venue = e.lesson.venue;
    w.originalTeacher = e.originalTeacher;
    w.change = e.change;
    w.changeId = e.changeId;
    w.fromDate = e.fromDate;
    w.fromPeriod = e.fromPeriod;
    return w;
}

// Fills the header and an empty grid of days × periods, with one date and taught flag per day for
// days 2 to Days()+1. The title names whose week it is, the week number, odd or even, and Monday
// to Sunday.
WeekTimetable Frame(const DatedWeek& week, const QString& who) {
    WeekTimetable t;
    t.week = week.Week();
    t.oddWeek = week.Odd();
    t.monday = week.Monday();
    t.days = week.Days();
    t.periods = week.Periods();
    for (int day = 2; day <= week.Days() + 1; ++day) {
        t.dates.push_back(week.DateOf(day));
        t.taught.push_back(week.Taught(day));
    }
    // Cells run day-major: index (day - 2) * periods + (period - 1). With 8 periods, day 3 period
    // 2 is index 9.
    t.cells.resize(static_cast<std::size_t>(t.days) * t.periods);
    t.staleChanges = week.Stale();
    t.title = u"%1 第%2周（%3）%4 至 %5"_s.arg(who).arg(t.week).arg(
        t.oddWeek ? u"单周"_s : u"双周"_s, term::DateText(t.monday), term::DateText(t.monday.addDays(6)));
    return t;
}

}  // namespace

// Returns nullopt and sets *error when given, for no term, a class row outside 1..count, or a date
// outside FirstMonday..LastDay. Otherwise it copies every entry of the class in each cell, active
// or not.
std::optional<WeekTimetable> AbsenceService::ClassWeek(const QDate& date, int klass, QString* error) const {
    auto fail = [&](const QString& message) -> std::optional<WeekTimetable> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (error) error->clear();
    if (!m_term) return fail(term::NoTermMessage());
    if (klass < 1 || klass > static_cast<int>(m_ws.classes.size())) return fail(u"班级不存在！"_s);
    // The lower bound is FirstMonday rather than the start, so a term that starts midweek still
    // shows its first week whole.
    if (!date.isValid() || date < m_term->FirstMonday() || date > m_term->LastDay())
        return fail(u"日期 %1 不在本学期内（%2 至 %3）！"_s.arg(
            term::DateText(date), term::DateText(m_term->start), term::DateText(m_term->LastDay())));
    const DatedWeek& week = WeekAt(MondayOf(date));
    WeekTimetable t = Frame(week, ClassName(klass));
    for (int day = 2; day <= t.days + 1; ++day)
        for (int period = 1; period <= t.periods; ++period) {
            auto& cell = t.cells[static_cast<std::size_t>((day - 2) * t.periods + (period - 1))];
            for (const DatedEntry& e : week.Cell(day, period, klass)) cell.push_back(ToWeekEntry(klass, e));
        }
    return t;
}

// For each cell it collects, across all classes, the entries the teacher now teaches and those
// that were his before a change. A teacher therefore sees lessons handed away as well as lessons
// taken.
std::optional<WeekTimetable> AbsenceService::TeacherWeek(const QDate& date, int teacher,
                                                         QString* error) const {
    auto fail = [&](const QString& message) -> std::optional<WeekTimetable> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (error) error->clear();
    if (!m_term) return fail(term::NoTermMessage());
    if (teacher < 1 || teacher > static_cast<int>(m_ws.teachers.size())) return fail(u"教师不存在！"_s);
    if (!date.isValid() || date < m_term->FirstMonday() || date > m_term->LastDay())
        return fail(u"日期 %1 不在本学期内（%2 至 %3）！"_s.arg(
            term::DateText(date), term::DateText(m_term->start), term::DateText(m_term->LastDay())));
    const DatedWeek& week = WeekAt(MondayOf(date));
    WeekTimetable t = Frame(week, TeacherName(teacher));
    const int classes = static_cast<int>(m_ws.classes.size());
    for (int day = 2; day <= t.days + 1; ++day)
        for (int period = 1; period <= t.periods; ++period) {
            auto& cell = t.cells[static_cast<std::size_t>((day - 2) * t.periods + (period - 1))];
            for (int klass = 1; klass <= classes; ++klass)
                for (const DatedEntry& e : week.Cell(day, period, klass)) {
                    const bool teaches = e.Active() && e.lesson.teacher == teacher;
                    // `gave` needs a change; an unchanged lesson of his is already caught by
                    // `teaches`.
                    const bool gave = e.originalTeacher == teacher && e.change != ChangeKind::None;
                    if (teaches || gave) cell.push_back(ToWeekEntry(klass, e));
                }
        }
    return t;
}

// Builds a new working set for the week containing the date on every call, unlike the cache in
// WeekSetAt; it returns nullopt outside the term.
std::optional<WorkingSet> AbsenceService::DatedWorkingSet(const QDate& date) const {
    if (!m_term || !date.isValid() || date < m_term->FirstMonday() || date > m_term->LastDay())
        return std::nullopt;
    return WeekAt(MondayOf(date)).ToWorkingSet(m_ws);
}

// ---- Slips ------------------------------------------------------------------------------------

namespace {

// Copies the change into a slip line and writes one sentence per change kind. None leaves the text
// empty. The note and a stale marker are appended when present.
SlipLine LineOf(const AbsenceService& s, const DatedChange& c, bool stale) {
    SlipLine line;
    line.date = c.date;
    line.day = s.DayOfDate(c.date);
    line.period = c.period;
    line.klass = c.klass;
    line.subject = c.subject;
    line.kind = c.kind;
    line.teacher = c.teacher;
    line.substitute = c.substitute;
    line.otherDate = c.otherDate;
    line.otherPeriod = c.otherPeriod;
    line.changeId = c.id;
    const QString when =
        u"%1 %2 第%3节"_s.arg(term::DateText(c.date), AbsenceService::WeekdayName(c.date)).arg(c.period);
    const QString lesson =
        u"%1 %2（%3）"_s.arg(s.ClassName(c.klass), s.SubjectName(c.subject), s.TeacherName(c.teacher));
    switch (c.kind) {
        case ChangeKind::Cover:
            line.text = u"%1 %2 由 %3 代课"_s.arg(when, lesson, s.TeacherName(c.substitute));
            break;
        case ChangeKind::Swap:
            line.text =
                u"%1 %2 与 %3 %4 第%5节 %6（%7）对调"_s
                    .arg(when, lesson, term::DateText(c.otherDate), AbsenceService::WeekdayName(c.otherDate))
                    .arg(c.otherPeriod)
                    .arg(s.SubjectName(c.otherSubject), s.TeacherName(c.otherTeacher));
            break;
        case ChangeKind::Cancel:
            line.text = u"%1 %2 停课"_s.arg(when, lesson);
            break;
        case ChangeKind::SelfStudy:
            line.text = c.substitute > 0
                            ? u"%1 %2 改为自习，由 %3 看班"_s.arg(when, lesson, s.TeacherName(c.substitute))
                            : u"%1 %2 改为自习"_s.arg(when, lesson);
            break;
        case ChangeKind::None:
            break;
    }
    if (!c.note.isEmpty()) line.text += u"（备注：%1）"_s.arg(c.note);
    line.stale = stale;
    if (stale) line.text += u"（已失效：课表已改动）"_s;
    return line;
}

}  // namespace

// A change dated outside the term counts as stale. Otherwise it is stale when its id is in the
// week's Stale list.
bool AbsenceService::IsStale(const DatedChange& change) const {
    if (!m_term || !change.date.isValid() || change.date < m_term->FirstMonday() ||
        change.date > m_term->LastDay())
        return true;
    const auto& stale = WeekAt(MondayOf(change.date)).Stale();
    return std::find(stale.begin(), stale.end(), change.id) != stale.end();
}

// Keeps the changes in range where the teacher is the original teacher, the substitute, or a
// swap's other teacher, in the order ChangesIn returns them.
ChangeSlip AbsenceService::TeacherSlip(int teacher, const QDate& from, const QDate& to) const {
    ChangeSlip slip;
    slip.title = u"调代课通知单（%1）"_s.arg(TeacherName(teacher));
    slip.teacher = teacher;
    slip.from = from;
    slip.to = to;
    for (const DatedChange& c : ChangesIn(from, to))
        if (c.teacher == teacher || c.substitute == teacher ||
            (c.kind == ChangeKind::Swap && c.otherTeacher == teacher))
            slip.lines.push_back(LineOf(*this, c, IsStale(c)));
    return slip;
}

// Keeps the changes in range for one class, each marked stale or not.
ChangeSlip AbsenceService::ClassSlip(int klass, const QDate& from, const QDate& to) const {
    ChangeSlip slip;
    slip.title = u"调课通知（%1）"_s.arg(ClassName(klass));
    slip.klass = klass;
    slip.from = from;
    slip.to = to;
    for (const DatedChange& c : ChangesIn(from, to))
        if (c.klass == klass) slip.lines.push_back(LineOf(*this, c, IsStale(c)));
    return slip;
}

// Counts, for each substitute, the distinct date and period pairs of non-stale Cover changes in
// the month. An invalid year or month gives an empty list.
std::vector<CoverCount> AbsenceService::CoveredLessonsInMonth(int year, int month) const {
    std::vector<CoverCount> out;
    const QDate first(year, month, 1);
    if (!first.isValid()) return out;
    // The first of the next month minus one day is the month's last day, whatever its length.
    const QDate last = first.addMonths(1).addDays(-1);
    // A combined lesson has a change per class but is one lesson.
    std::set<std::tuple<int, QDate, int>> lessons;
    for (const DatedChange& c : m_changes)
        if (c.kind == ChangeKind::Cover && c.substitute > 0 && c.date >= first && c.date <= last &&
            !IsStale(c))
            lessons.insert({c.substitute, c.date, c.period});
    // The set is ordered by teacher first, so each teacher's lessons are adjacent and one pass
    // counts the runs. Two classes of one combined lesson collapse to a single tuple and count as
    // 1.
    for (const auto& [teacher, date, period] : lessons) {
        if (out.empty() || out.back().teacher != teacher) out.push_back({teacher, 0});
        ++out.back().lessons;
    }
    // Most covered lessons come first; equal counts keep the ascending teacher order of the set.
    std::stable_sort(out.begin(), out.end(),
                     [](const CoverCount& a, const CoverCount& b) { return a.lessons > b.lessons; });
    return out;
}

}  // namespace kelvora::absence
