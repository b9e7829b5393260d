// The lessons to cover, the proposals for them, and applying a choice as a dated change.
#include <algorithm>
#include <functional>

#include "engine/rules/checks.h"
#include "engine/rules/primitives.h"
#include "services/absence/absence_service.h"
#include "services/absence/dated_week.h"
#include "store/absence_table.h"
#include "store/sql.h"

namespace kelvora::absence {

using namespace Qt::StringLiterals;

namespace {

// QDate::dayOfWeek runs from 1 for Monday to 7 for Sunday, so adding 1 - dayOfWeek steps back to
// that week's Monday; a Sunday (7) goes back six days. The result is the key that WeekAt and
// m_weekSets use.
QDate MondayOf(const QDate& date) { return date.addDays(1 - date.dayOfWeek()); }

// Returns the index of the first active entry in the cell with this subject and teacher, or -1
// when there is none. Entries that are not active never match.
int FindActive(const std::vector<DatedEntry>& cell, int subject, int teacher) {
    for (std::size_t i = 0; i < cell.size(); ++i)
        if (cell[i].Active() && cell[i].lesson.subject == subject && cell[i].lesson.teacher == teacher)
            return static_cast<int>(i);
    return -1;
}

// Why a teacher cannot take a lesson, as a code with the teacher or class it concerns.
enum class Block { None, Unknown, Same, Away, Busy, Restricted, Excluded };
// A default Blocked, which CheckSubstitute returns as {}, means the teacher may take the lesson.
// `other` stays 0 unless Busy finds a class or Excluded names a partner.
struct Blocked {
    Block block = Block::None;
    int other = 0;  // Busy: the class; Excluded: the other teacher
};

}  // namespace

// Date, weekday name and period in one text, used as the place in the refusal messages below.
QString AbsenceService::Where(const QDate& date, int period) const {
    return u"%1 %2 第%3节"_s.arg(term::DateText(date), WeekdayName(date)).arg(period);
}

// Builds a dated week's working set on its first request and caches it by Monday. Because the map
// holds unique_ptrs, the returned reference keeps its address when later weeks are added. The
// function is const yet fills m_weekSets, so that member must be mutable.
WorkingSet& AbsenceService::WeekSetAt(const QDate& monday) const {
    auto it = m_weekSets.find(monday);
    if (it == m_weekSets.end())
        it =
            m_weekSets.emplace(monday, std::make_unique<WorkingSet>(WeekAt(monday).ToWorkingSet(m_ws))).first;
    return *it->second;
}

// Checks that a proposed lesson still matches the dated timetable: the date lies in the term, its
// day number agrees and the day is taught, and the period is in range. It also needs every class
// to hold an active entry with the same subject and teacher. A lesson whose entry has since been
// changed is no longer active, so it fails here.
bool AbsenceService::FindsLesson(const DatedLesson& lesson) const {
    // WeekOf returning 0 means the date is outside the term.
    if (!m_term || m_term->WeekOf(lesson.date) == 0 || lesson.classes.empty()) return false;
    const DatedWeek& week = WeekAt(MondayOf(lesson.date));
    const int day = week.DayOf(lesson.date);
    if (day == 0 || day != lesson.day || !week.Taught(day) || lesson.period < 1 ||
        lesson.period > week.Periods())
        return false;
    // Every class of a combined lesson must still hold it; one missing class rejects the whole
    // lesson.
    for (int klass : lesson.classes) {
        if (klass < 1 || klass > static_cast<int>(m_ws.classes.size())) return false;
        if (FindActive(week.Cell(day, lesson.period, klass), lesson.subject, lesson.teacher) < 0)
            return false;
    }
    return true;
}

// Walks each date of [from, to] clipped to the term and collects the absences that touch that
// date, for one teacher or for all when teacher is 0. For each period it gathers the active
// entries of the absent teachers. Output runs in date order, then period order, and within a
// period in the order each teacher and subject is first met across the classes.
std::vector<DatedLesson> AbsenceService::LessonsToCover(const QDate& from, const QDate& to,
                                                        int teacher) const {
    std::vector<DatedLesson> out;
    // With no term or an invalid bound the list is empty. A clipped range whose first day is after
    // its last day runs no iterations.
    if (!m_term || !from.isValid() || !to.isValid()) return out;
    const QDate first = std::max(from, m_term->start);
    const QDate last = std::min(to, m_term->LastDay());
    const int classes = static_cast<int>(m_ws.classes.size());
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        std::vector<const Absence*> away;
        // Only the date range filters here; whether the absence reaches a given period is tested
        // below with Covers.
        for (const Absence& a : m_absences)
            if ((teacher == 0 || a.teacher == teacher) && a.from <= date && a.to >= date) away.push_back(&a);
        if (away.empty()) continue;
        const DatedWeek& week = WeekAt(MondayOf(date));
        const int day = week.DayOf(date);
        if (day == 0 || !week.Taught(day)) continue;
        for (int period = 1; period <= week.Periods(); ++period) {
            std::vector<int> absent;
            // A teacher counts as absent only if the absence covers this period and he teaches
            // then. The find stops a teacher with two overlapping absences from being listed
            // twice.
            for (const Absence* a : away)
                if (a->Covers(date, period) && week.TeacherCount(day, period, a->teacher) > 0 &&
                    std::find(absent.begin(), absent.end(), a->teacher) == absent.end())
                    absent.push_back(a->teacher);
            std::vector<DatedLesson> here;
            for (int klass = 1; klass <= classes; ++klass)
                for (const DatedEntry& e : week.Cell(day, period, klass)) {
                    if (!e.Active() ||
                        std::find(absent.begin(), absent.end(), e.lesson.teacher) == absent.end())
                        continue;
                    // One lesson per teacher and subject: the classes of a combined lesson together.
                    auto it = std::find_if(here.begin(), here.end(), [&](const DatedLesson& l) {
                        return l.teacher == e.lesson.teacher && l.subject == e.lesson.subject;
                    });
                    // The first entry of a teacher and subject starts a lesson with its class and
                    // venue; later classes are appended once. For example, entries for teacher 5
                    // and subject 3 in classes 2 and 4 become one lesson with classes {2, 4} and
                    // the venue of class 2's entry.
                    if (it == here.end())
                        here.push_back(
                            {date, day, period, {klass}, e.lesson.subject, e.lesson.teacher, e.lesson.venue});
                    else if (std::find(it->classes.begin(), it->classes.end(), klass) == it->classes.end())
                        it->classes.push_back(klass);
                }
            out.insert(out.end(), here.begin(), here.end());
        }
    }
    return out;
}

namespace {

// Tests run in a fixed order and the first block found is returned: unknown row, the lesson's own
// teacher, away, already teaching, restricted cell, then excluded pair. A teacher who is both away
// and busy therefore reports Away. The caller supplies `away`, which fixes the date and period it
// tests.
Blocked CheckSubstitute(const WorkingSet& ws, const DatedWeek& week, const DatedLesson& lesson, int teacher,
                        const std::function<bool(int)>& away) {
    if (teacher < 1 || teacher > static_cast<int>(ws.teachers.size())) return {Block::Unknown};
    if (teacher == lesson.teacher) return {Block::Same};
    if (away(teacher)) return {Block::Away};
    const int day = lesson.day;
    const int period = lesson.period;
    // When the teacher has lessons at this time, the classes are searched to name one. If no
    // active entry of his is found, Busy is still returned, with other left 0.
    if (week.TeacherCount(day, period, teacher) > 0) {
        for (int klass = 1; klass <= static_cast<int>(ws.classes.size()); ++klass)
            for (const DatedEntry& e : week.Cell(day, period, klass))
                if (e.Active() && e.lesson.teacher == teacher) return {Block::Busy, klass};
        return {Block::Busy};
    }
    const auto& matrix = ws.Teacher(teacher).restriction;
    // A teacher may have no restriction matrix; only a cell marked kForbidden blocks.
    if (matrix && matrix->At(day, period) == kForbidden) return {Block::Restricted};
    // The number of classes in the lesson, which is how many of the absent teacher's entries at
    // this time move to the substitute.
    const int ownEntries = static_cast<int>(lesson.classes.size());
    for (const ExclusionRow& pair : ws.exclusions) {
        // An exclusion row pairs two teachers. `other` is the candidate's partner in whichever
        // column he stands, or 0 when the row does not involve him.
        const int other = pair.teacher == teacher           ? pair.excludedTeacher
                          : pair.excludedTeacher == teacher ? pair.teacher
                                                            : 0;
        if (other == 0) continue;
        if (other == teacher) {
            // Paired with himself: no two lessons at once, and a combined lesson is several.
            if (ownEntries > 1) return {Block::Excluded, other};
            continue;
        }
        // The partner's lessons at this time, less this lesson's entries when the partner is the
        // absent teacher, because those entries leave him. Example: absent teacher 7 teaches 2
        // combined classes, so TeacherCount is 2 and 2 - 2 = 0, which does not block. If teacher 7
        // also had a third entry, 3 - 2 = 1 would block.
        const int busy = week.TeacherCount(day, period, other) - (other == lesson.teacher ? ownEntries : 0);
        if (busy > 0) return {Block::Excluded, other};
    }
    return {};
}

}  // namespace

// Returns an empty string when the teacher may cover, or else the reason. FindsLesson runs first,
// so a lesson that no longer matches gets the regenerate message instead of a block reason.
// Absence is tested at the lesson's own date and period.
QString AbsenceService::WhyNotSubstitute(const DatedLesson& lesson, int teacher) const {
    if (!m_term) return term::NoTermMessage();
    if (!FindsLesson(lesson)) return u"这节课已有调代课安排或课表已改变，请重新生成方案！"_s;
    const DatedWeek& week = WeekAt(MondayOf(lesson.date));
    const auto away = [&](int t) { return IsAway(t, lesson.date, lesson.period); };
    const Blocked b = CheckSubstitute(m_ws, week, lesson, teacher, away);
    const QString name = TeacherName(teacher);
    const QString where = Where(lesson.date, lesson.period);
    switch (b.block) {
        case Block::None:
            return {};
        case Block::Unknown:
            return u"教师不存在，请选择本课表的教师！"_s;
        case Block::Same:
            return u"%1 就是这节课的任课教师！"_s.arg(name);
        case Block::Away:
            return u"%1 在 %2 请假！"_s.arg(name, where);
        case Block::Busy:
            return u"%1 在 %2 已有课（%3）！"_s.arg(name, where, ClassName(b.other));
        case Block::Restricted:
            return u"%1 在 %2 受限（×），不能上课！"_s.arg(name, where);
        case Block::Excluded:
            // The self-paired case from CheckSubstitute, where the partner is the teacher himself.
            if (b.other == teacher) return u"%1 不能同时给几个班上课（教师互斥）！"_s.arg(name);
            return u"%1 与 %2 互斥，%2 在 %3 有课！"_s.arg(name, TeacherName(b.other), where);
    }
    return {};
}

// Decides whether a single-class lesson may trade places with its class's lesson at (date, period)
// in the same week. An empty result means allowed. The target must be in the same segment, hold an
// active lesson that is not combined and not the same teacher's, and neither cell may already be
// changed. Neither teacher may be away at the time he would move to. CheckSwap then applies the
// timetable rules. It does not call FindsLesson itself.
QString AbsenceService::WhyNotSwap(const DatedLesson& lesson, const QDate& date, int period) const {
    const QString there = Where(date, period);
    if (lesson.classes.size() != 1) return u"合班课不能调课，请安排代课！"_s;
    // Comparing Mondays keeps both cells inside one DatedWeek.
    if (!date.isValid() || MondayOf(date) != MondayOf(lesson.date))
        return u"只能与同一周的课对调（%1 不在本周）！"_s.arg(term::DateText(date));
    const DatedWeek& week = WeekAt(MondayOf(lesson.date));
    const int day = week.DayOf(date);
    if (day == 0 || !week.Taught(day)) return u"%1 不上课，不能对调！"_s.arg(term::DateText(date));
    if (period < 1 || period > week.Periods())
        return u"节次 %1 不存在（本课表每天 1 到 %2 节）！"_s.arg(period).arg(week.Periods());
    if (day == lesson.day && period == lesson.period) return u"不能与这节课自己对调！"_s;
    // Periods are grouped into segments. seg.range also bounds the periods that Propose tries and
    // is passed to CheckSwap.
    const SegmentInfo seg = SegmentOfPeriod(m_ws, lesson.period);
    if (SegmentOfPeriod(m_ws, period).segment != seg.segment)
        return u"只能在同一时段（早自习、上下午、晚自习）内对调！"_s;
    const int klass = lesson.classes.front();
    const auto& own = week.Cell(lesson.day, lesson.period, klass);
    const auto& other = week.Cell(day, period, klass);
    if (other.empty() ||
        std::none_of(other.begin(), other.end(), [](const DatedEntry& e) { return e.Active(); }))
        return u"%1 %2 没有课，不能对调！"_s.arg(ClassName(klass), there);
    // An entry with any change kind other than None in either cell refuses the swap, and the
    // message names that cell's place.
    for (const auto* cell : {&own, &other})
        for (const DatedEntry& e : *cell)
            if (e.change != ChangeKind::None)
                return u"%1 已有调代课安排，请先删除原安排！"_s.arg(
                    cell == &own ? Where(lesson.date, lesson.period) : there);
    for (const DatedEntry& e : other) {
        // One class of a combined lesson cannot leave the others.
        if (e.Active() && e.lesson.teacher > 0 && week.TeacherCount(day, period, e.lesson.teacher) > 1)
            return u"%1 是合班课，不能单独对调！"_s.arg(there);
        if (e.lesson.teacher == lesson.teacher)
            return u"%1 也是 %2 的课，对调后仍然没人上！"_s.arg(there, TeacherName(lesson.teacher));
        // After the swap the target cell's teacher teaches at the lesson's original time, so his
        // absence is checked there.
        if (e.lesson.teacher > 0 && IsAway(e.lesson.teacher, lesson.date, lesson.period))
            return u"%1 在 %2 请假！"_s.arg(TeacherName(e.lesson.teacher), Where(lesson.date, lesson.period));
    }
    // The absent teacher's entries move to the target time, so he must not be away then either.
    for (const DatedEntry& e : own)
        if (e.lesson.teacher > 0 && IsAway(e.lesson.teacher, date, period))
            return u"%1 在 %2 也请假！"_s.arg(TeacherName(e.lesson.teacher), there);
    // CheckSwap works on the dated week's working set from WeekSetAt, so the rules see this week's
    // changes rather than the permanent timetable.
    WorkingSet& ws = WeekSetAt(week.Monday());
    const SwapVerdict verdict = CheckSwap(ws, klass, lesson.day, lesson.period, day, period, seg.range);
    if (!verdict.Allowed()) return QString::fromStdString(SwapMessage(verdict.code));
    return {};
}

// When FindsLesson fails, only the "(none)" summary is filled and both lists stay empty. Otherwise
// every teacher who passes CheckSubstitute becomes a ranked substitute. A single-class lesson also
// gets every cell in its segment on taught days that WhyNotSwap accepts.
Proposal AbsenceService::Propose(const DatedLesson& lesson) const {
    Proposal out;
    out.lesson = lesson;
    if (!FindsLesson(lesson)) {
        out.summary = u"（无）"_s;
        return out;
    }
    const DatedWeek& week = WeekAt(MondayOf(lesson.date));
    const auto away = [&](int t) { return IsAway(t, lesson.date, lesson.period); };
    // Grade is taken from the first class only.
    const int grade = m_ws.Class(lesson.classes.front()).grade;
    for (int t = 1; t <= static_cast<int>(m_ws.teachers.size()); ++t) {
        if (CheckSubstitute(m_ws, week, lesson, t, away).block != Block::None) continue;
        Substitute s;
        s.teacher = t;
        // Both tables are indexed by teacher row, then by subject or grade row. An inner index
        // past the end counts as not taught, and grade 0 never counts as the same grade.
        const auto& subjects = m_teachesSubject[std::size_t(t)];
        const auto& grades = m_teachesGrade[std::size_t(t)];
        s.sameSubject =
            std::size_t(lesson.subject) < subjects.size() && subjects[std::size_t(lesson.subject)] != 0;
        s.sameGrade = grade > 0 && std::size_t(grade) < grades.size() && grades[std::size_t(grade)] != 0;
        s.weekLoad = week.WeekLoad(t);
        QStringList why;
        if (s.sameSubject) why << u"同学科"_s;
        if (s.sameGrade) why << u"同年级"_s;
        why << u"本周 %1 节"_s.arg(s.weekLoad);
        s.why = why.join(u"，"_s);
        out.substitutes.push_back(std::move(s));
    }
    // Same subject ranks first, then same grade, then the lighter weekly load; ties keep
    // teacher-row order. Example: same subject with 12 lessons ranks above same grade alone with 3
    // lessons.
    std::stable_sort(out.substitutes.begin(), out.substitutes.end(),
                     [](const Substitute& a, const Substitute& b) {
                         if (a.sameSubject != b.sameSubject) return a.sameSubject;
                         if (a.sameGrade != b.sameGrade) return a.sameGrade;
                         return a.weekLoad < b.weekLoad;
                     });
    if (lesson.classes.size() == 1) {
        const SegmentInfo seg = SegmentOfPeriod(m_ws, lesson.period);
        const int klass = lesson.classes.front();
        // Days are numbered 2 to Days()+1, like the week's cells. Empty cells and the lesson's own
        // cell are skipped.
        for (int day = 2; day <= week.Days() + 1; ++day) {
            if (!week.Taught(day)) continue;
            for (int period = seg.range.firstPeriod; period <= seg.range.lastPeriod; ++period) {
                const auto& cell = week.Cell(day, period, klass);
                if (cell.empty() || (day == lesson.day && period == lesson.period)) continue;
                const QDate date = week.DateOf(day);
                if (!WhyNotSwap(lesson, date, period).isEmpty()) continue;
                // The option is described by the cell's first entry; WhyNotSwap has already
                // refused combined or changed target cells.
                const DatedEntry& first = cell.front();
                SwapOption o{date, day, period, first.lesson.subject, first.lesson.teacher, {}};
                o.why = u"与 %1%2第%3节 %4（%5）对调"_s.arg(term::DateText(date).mid(5), WeekdayName(date))
                            .arg(period)
                            .arg(SubjectName(o.subject), TeacherName(o.teacher));
                out.swaps.push_back(std::move(o));
            }
        }
    }
    // The summary prefers the best substitute, then the first swap in day and period order.
    if (!out.substitutes.empty())
        out.summary = TeacherName(out.substitutes.front().teacher);
    else if (!out.swaps.empty())
        out.summary = out.swaps.front().why;
    else
        out.summary = u"（无）"_s;
    return out;
}

// One proposal per lesson from LessonsToCover, kept in that order.
std::vector<Proposal> AbsenceService::Proposals(const QDate& from, const QDate& to, int teacher) const {
    std::vector<Proposal> out;
    for (const DatedLesson& lesson : LessonsToCover(from, to, teacher)) out.push_back(Propose(lesson));
    return out;
}

// Validates the choice against the in-memory week and builds one stored row per class. In one
// transaction it then locks the project, confirms that the stored change and absence ids equal
// those last loaded, inserts the rows, commits and reloads. It returns the first inserted id, or a
// message when nothing was committed.
WriteResult AbsenceService::Apply(const DatedLesson& lesson, const Choice& choice) {
    if (!m_term) return {term::NoTermMessage()};
    if (m_term->WeekOf(lesson.date) == 0) {
        return {u"日期 %1 不在本学期内（%2 至 %3）！"_s.arg(
            term::DateText(lesson.date), term::DateText(m_term->start), term::DateText(m_term->LastDay()))};
    }
    if (!FindsLesson(lesson)) return {u"这节课已有调代课安排或课表已改变，原方案已失效，请重新生成方案！"_s};
    const QString note = choice.note.trimmed();
    // The length is counted in QString UTF-16 units after trimming.
    if (note.size() > 100) return {u"备注不能超过 100 个字！"_s};
    switch (choice.kind) {
        case ChangeKind::Cover:
            if (QString why = WhyNotSubstitute(lesson, choice.teacher); !why.isEmpty())
                return {u"不能安排代课：%1"_s.arg(why)};
            break;
        case ChangeKind::SelfStudy:
            // Self-study with teacher 0 has no supervisor; only a named supervisor is checked like
            // a substitute.
            if (choice.teacher != 0) {
                if (QString why = WhyNotSubstitute(lesson, choice.teacher); !why.isEmpty())
                    return {u"不能安排看自习：%1"_s.arg(why)};
            }
            break;
        case ChangeKind::Swap:
            if (QString why = WhyNotSwap(lesson, choice.swapDate, choice.swapPeriod); !why.isEmpty())
                return {u"不能调课：%1"_s.arg(why)};
            break;
        // Cancelling needs no check beyond FindsLesson.
        case ChangeKind::Cancel:
            break;
        case ChangeKind::None:
            return {u"请选择代课、调课、停课或自习！"_s};
    }
    // Every row is built before the transaction opens, so inside it the code only reads and writes
    // the database.
    std::vector<store::StoredChange> rows;
    for (int klass : lesson.classes) {
        store::StoredChange row;
        row.kind = static_cast<int>(choice.kind);
        row.date = term::DateText(lesson.date);
        row.period = lesson.period;
        row.classId = m_ws.Class(klass).id;
        row.subjectId = m_ws.Subject(lesson.subject).id;
        row.teacherId = m_ws.Teacher(lesson.teacher).id;
        if (choice.kind == ChangeKind::Cover || choice.kind == ChangeKind::SelfStudy)
            row.substituteId = choice.teacher > 0 ? m_ws.Teacher(choice.teacher).id : 0;
        if (choice.kind == ChangeKind::Swap) {
            const DatedWeek& week = WeekAt(MondayOf(lesson.date));
            // WhyNotSwap has already refused an empty or inactive target cell, so the cell has a
            // first entry here.
            const DatedEntry& other =
                week.Cell(week.DayOf(choice.swapDate), choice.swapPeriod, klass).front();
            row.otherDate = term::DateText(choice.swapDate);
            row.otherPeriod = choice.swapPeriod;
            row.otherSubjectId = m_ws.Subject(other.lesson.subject).id;
            row.otherTeacherId = other.lesson.teacher > 0 ? m_ws.Teacher(other.lesson.teacher).id : 0;
        }
        row.note = note;
        rows.push_back(std::move(row));
    }
    const QString failed = u"保存调代课安排失败，数据库没有改变。\n"_s;
    store::Transaction tx(m_db);
    // Every return before Commit leaves the transaction uncommitted.
    if (!tx.Started()) return {failed + tx.Error()};
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty()) return {failed + err};
    // What was checked must still be what is stored: another program may have changed the week or
    // the absences since this one read them.
    QString err;
    const auto changes = store::ReadChanges(m_db, m_ws.kbid, &err);
    if (!err.isEmpty()) return {failed + err};
    const auto absences = store::ReadAbsences(m_db, m_ws.kbid, &err);
    if (!err.isEmpty()) return {failed + err};
    // Ordered id lists of the stored rows, compared with the lists kept at the last load; an added
    // or removed row makes them differ.
    std::vector<int> changeKeys, absenceKeys;
    for (const auto& c : changes) changeKeys.push_back(c.id);
    for (const auto& a : absences) absenceKeys.push_back(a.id);
    if (changeKeys != m_changeKeys || absenceKeys != m_absenceKeys) {
        // Reload refreshes the in-memory changes and absences, so the next proposals are built
        // from what is stored.
        Reload();
        return {u"调代课安排或请假记录已被其他用户修改，原方案已失效，请重新生成方案！"_s};
    }
    // With one row per class, a combined lesson inserts several rows; the id of the first one is
    // returned.
    int firstId = 0;
    for (const store::StoredChange& row : rows) {
        int id = 0;
        if (err = store::InsertChange(m_db, m_ws.kbid, row, &id); !err.isEmpty()) return {failed + err};
        if (firstId == 0) firstId = id;
    }
    if (err = tx.Commit(); !err.isEmpty()) return {failed + err};
    // After the commit the in-memory state and the compared keys must include the new rows, or the
    // next Apply would see a mismatch.
    Reload();
    return {{}, firstId};
}

}  // namespace kelvora::absence
