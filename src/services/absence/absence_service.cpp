/*
 * Loads a project's teacher absences and dated lesson changes from the store and turns their
 * stored keys into row numbers of the WorkingSet. It then answers questions about them: absences
 * and changes in a date range, whether a teacher is away, and the text for marks, periods and
 * names. Reload reads the term first and stops with that error, then rebuilds the absence and
 * change lists and the per-teacher subject and grade flags. It also drops every cached DatedWeek,
 * so weeks are rebuilt from the new changes. Adding or removing an absence and removing a change
 * each run in a transaction under the project lock, and each calls Reload after commit.
 */
#include "services/absence/absence_service.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

#include "services/absence/dated_week.h"
#include "store/absence_table.h"
#include "store/sql.h"

namespace kelvora::absence {

using namespace Qt::StringLiterals;

// Gives the short mark for a change kind. ChangeKindName below gives the full name, and SelfStudy
// reads the same in both. None yields an empty string.
QString ChangeMark(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Cover:
            return u"代"_s;
        case ChangeKind::Swap:
            return u"调"_s;
        case ChangeKind::Cancel:
            return u"停"_s;
        case ChangeKind::SelfStudy:
            return u"自习"_s;
        case ChangeKind::None:
            break;
    }
    return {};
}

QString ChangeKindName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Cover:
            return u"代课"_s;
        case ChangeKind::Swap:
            return u"调课"_s;
        case ChangeKind::Cancel:
            return u"停课"_s;
        case ChangeKind::SelfStudy:
            return u"自习"_s;
        case ChangeKind::None:
            break;
    }
    return {};
}

// Both ends of the date range are inclusive, and an empty period list means the whole day.
bool Absence::Covers(const QDate& date, int period) const {
    if (!date.isValid() || date < from || date > to) return false;
    return periods.isEmpty() || periods.contains(period);
}

// Items may be split by ASCII or full-width commas and semicolons, 、 or whitespace. "1-3, 5" gives
// {1,2,3,5}, and "4,2,2" gives {2,4}. Empty text gives an empty list with no error, which means
// the whole day. The error text is cleared first, so it stays empty on success.
std::optional<QList<int>> ParsePeriods(const QString& text, int periodCount, QString* error) {
    auto fail = [&](const QString& message) -> std::optional<QList<int>> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (error) error->clear();
    static const QRegularExpression kSeparators(u"[,，、;；\\s]+"_s);
    static const QRegularExpression kItem(u"^(\\d{1,2})(?:[-~～](\\d{1,2}))?$"_s);
    std::set<int> periods;
    for (const QString& part : text.trimmed().split(kSeparators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = kItem.match(part);
        if (!m.hasMatch()) return fail(u"节次“%1”无法识别，请写成“3”“3,4”或“1-4”的形式！"_s.arg(part));
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        if (last < first) return fail(u"节次范围“%1”的结束节次小于开始节次！"_s.arg(part));
        for (int p = first; p <= last; ++p) {
            // Each period of a range is checked on its own. With 8 periods a day, "7-10" fails and
            // names period 9.
            if (p < 1 || p > periodCount)
                return fail(u"节次 %1 不存在（本课表每天 1 到 %2 节）！"_s.arg(p).arg(periodCount));
            periods.insert(p);
        }
    }
    // The set leaves the list ascending and free of duplicates.
    return QList<int>(periods.begin(), periods.end());
}

// Joins the periods with commas and writes no ranges, so {1,2,3} becomes "1,2,3". An empty list
// becomes empty text, which ParsePeriods reads back as the whole day.
QString PeriodsText(const QList<int>& periods) {
    QStringList parts;
    for (int p : periods) parts << QString::number(p);
    return parts.join(u',');
}

AbsenceService::AbsenceService(QSqlDatabase db, const WorkingSet& ws) : m_db(std::move(db)), m_ws(ws) {
    // The load's error is kept in m_loadError; the returned text is not used here.
    Reload();
}

AbsenceService::~AbsenceService() = default;

namespace {

// Rows of the stored tables as the service's values (keys become row numbers of `ws`). Rows whose
// teacher or class no longer exists are dropped: they can name no lesson.
std::vector<Absence> ToAbsences(const WorkingSet& ws, const std::vector<store::StoredAbsence>& rows) {
    std::vector<Absence> out;
    for (const store::StoredAbsence& r : rows) {
        Absence a;
        a.id = r.id;
        a.teacher = ws.TeacherRowOfKey(r.teacherId);
        a.from = term::ParseDate(r.from);
        a.to = term::ParseDate(r.to);
        a.reason = r.reason;
        // Stored text that no longer parses against the current period count leaves `periods`
        // empty, so the absence reads as whole days. std::max keeps the upper bound at least 1
        // when the format reports no periods.
        if (const auto periods = ParsePeriods(r.periods, std::max(1, ws.format.PeriodCount())))
            a.periods = *periods;
        // Teacher row 0 or an unreadable start or end date drops the row.
        if (a.teacher == 0 || !a.from.isValid() || !a.to.isValid()) continue;
        out.push_back(std::move(a));
    }
    // Sorted by start date, then teacher, then id.
    std::stable_sort(out.begin(), out.end(), [](const Absence& x, const Absence& y) {
        return std::tie(x.from, x.teacher, x.id) < std::tie(y.from, y.teacher, y.id);
    });
    return out;
}

std::vector<DatedChange> ToChanges(const WorkingSet& ws, const std::vector<store::StoredChange>& rows) {
    std::vector<DatedChange> out;
    for (const store::StoredChange& r : rows) {
        DatedChange c;
        c.id = r.id;
        // Only stored kinds 1 to 4 map to a ChangeKind. Any other value becomes None, and that row
        // is dropped below together with rows that have an unreadable date.
        c.kind = r.kind >= 1 && r.kind <= 4 ? static_cast<ChangeKind>(r.kind) : ChangeKind::None;
        c.date = term::ParseDate(r.date);
        c.period = r.period;
        c.klass = ws.ClassRowOfKey(r.classId);
        c.subject = ws.SubjectRowOfKey(r.subjectId);
        c.teacher = ws.TeacherRowOfKey(r.teacherId);
        c.substitute = ws.TeacherRowOfKey(r.substituteId);
        c.otherDate = term::ParseDate(r.otherDate);
        c.otherPeriod = r.otherPeriod;
        c.otherSubject = ws.SubjectRowOfKey(r.otherSubjectId);
        c.otherTeacher = ws.TeacherRowOfKey(r.otherTeacherId);
        c.note = r.note;
        if (c.kind == ChangeKind::None || !c.date.isValid()) continue;
        out.push_back(std::move(c));
    }
    // Kept in the order they were made: a week applies them in this order.
    return out;
}

}  // namespace

// Returns the error text, or an empty string on success. Every cache is cleared before the term is
// read, so a failed load leaves no stale absences or weeks.
QString AbsenceService::Reload() {
    DropWeeks();
    NoteWhatTeachersTeach();
    m_absences.clear();
    m_changes.clear();
    m_term.reset();
    QString err;
    m_term = term::LoadTerm(m_db, m_ws.kbid, &err);
    m_loadError = err;
    if (!err.isEmpty()) return err;
    m_absenceKeys.clear();
    m_changeKeys.clear();
    const auto absences = store::ReadAbsences(m_db, m_ws.kbid, &err);
    // The assignment records the error in m_loadError and returns it in one step.
    if (!err.isEmpty()) return m_loadError = err;
    const auto changes = store::ReadChanges(m_db, m_ws.kbid, &err);
    if (!err.isEmpty()) return m_loadError = err;
    m_absences = ToAbsences(m_ws, absences);
    m_changes = ToChanges(m_ws, changes);
    for (const auto& a : absences) m_absenceKeys.push_back(a.id);
    for (const auto& c : changes) m_changeKeys.push_back(c.id);
    return {};
}

// Builds flag tables indexed [teacher][subject] and [teacher][grade], each one larger than its
// list so that row numbers can index them directly. With 5 teachers and 9 subjects, the subject
// table is 6×10. Plan rows and combined rows both count, and indices outside the lists are
// skipped.
void AbsenceService::NoteWhatTeachersTeach() {
    const std::size_t teachers = m_ws.teachers.size() + 1;
    m_teachesSubject.assign(teachers, std::vector<char>(m_ws.subjects.size() + 1, 0));
    m_teachesGrade.assign(teachers, std::vector<char>(m_ws.grades.size() + 1, 0));
    auto note = [&](int teacher, int klass, int subject) {
        if (teacher < 1 || static_cast<std::size_t>(teacher) >= teachers) return;
        if (subject >= 1 && static_cast<std::size_t>(subject) <= m_ws.subjects.size())
            m_teachesSubject[std::size_t(teacher)][std::size_t(subject)] = 1;
        if (klass >= 1 && static_cast<std::size_t>(klass) <= m_ws.classes.size()) {
            const int grade = m_ws.Class(klass).grade;
            if (grade >= 1 && static_cast<std::size_t>(grade) <= m_ws.grades.size())
                m_teachesGrade[std::size_t(teacher)][std::size_t(grade)] = 1;
        }
    };
    for (const PlanRow& row : m_ws.plan) note(row.teacher, row.klass, row.subject);
    for (const CombinedRow& row : m_ws.combined) note(row.teacher, row.klass, row.subject);
}

void AbsenceService::DropWeeks() const {
    // This clears caches from a const method, which the service's const readers such as WeekAt
    // rely on.
    m_weeks.clear();
    m_weekSets.clear();
}

// The first call for a Monday builds the DatedWeek from the term and the loaded changes. Later
// calls return that same object until DropWeeks runs. The term is dereferenced, so it must have
// loaded.
const DatedWeek& AbsenceService::WeekAt(const QDate& monday) const {
    auto it = m_weeks.find(monday);
    if (it == m_weeks.end())
        it = m_weeks.emplace(monday, std::make_unique<DatedWeek>(m_ws, *m_term, monday, m_changes)).first;
    return *it->second;
}

// ---- Absences ---------------------------------------------------------------------------------

std::vector<Absence> AbsenceService::AbsencesIn(const QDate& from, const QDate& to, int teacher) const {
    std::vector<Absence> out;
    for (const Absence& a : m_absences)
        if ((teacher == 0 || a.teacher == teacher) && a.from <= to && a.to >= from) out.push_back(a);
    return out;
}

bool AbsenceService::IsAway(int teacher, const QDate& date, int period) const {
    for (const Absence& a : m_absences)
        if (a.teacher == teacher && a.Covers(date, period)) return true;
    return false;
}

namespace {

QString OutsideTerm(const QDate& date, const term::Term& t) {
    return u"日期 %1 不在本学期内（%2 至 %3）！"_s.arg(term::DateText(date), term::DateText(t.start),
                                                       term::DateText(t.LastDay()));
}

// An empty list stands for the whole day, so it meets any other list.
bool PeriodsMeet(const QList<int>& a, const QList<int>& b) {
    if (a.isEmpty() || b.isEmpty()) return true;
    for (int p : a)
        if (b.contains(p)) return true;
    return false;
}

}  // namespace

// Returns the first problem found as a message, or empty text when the absence may be stored. Both
// dates must fall in a week of the term, where WeekOf is not 0.
QString AbsenceService::CheckAbsence(const Absence& absence) const {
    if (!m_term) return term::NoTermMessage();
    if (absence.teacher < 1 || absence.teacher > static_cast<int>(m_ws.teachers.size()))
        return u"教师不存在，请选择本课表的教师！"_s;
    if (!absence.from.isValid())
        return u"请假开始日期不是有效的日期，请按“年-月-日”输入（例如 2025-09-01）！"_s;
    if (!absence.to.isValid())
        return u"请假结束日期不是有效的日期，请按“年-月-日”输入（例如 2025-09-01）！"_s;
    if (absence.to < absence.from) return u"请假结束日期早于开始日期！"_s;
    if (m_term->WeekOf(absence.from) == 0) return OutsideTerm(absence.from, *m_term);
    if (m_term->WeekOf(absence.to) == 0) return OutsideTerm(absence.to, *m_term);
    const int periods = m_ws.format.PeriodCount();
    for (int p : absence.periods)
        if (p < 1 || p > periods) return u"节次 %1 不存在（本课表每天 1 到 %2 节）！"_s.arg(p).arg(periods);
    // The limit is counted in UTF-16 units of the trimmed reason.
    if (absence.reason.trimmed().size() > 100) return u"请假事由不能超过 100 个字！"_s;
    for (const Absence& other : m_absences) {
        // An absence that is already stored, with a nonzero id, is not compared with its own row.
        // New absences carry id 0, so nothing is skipped for them.
        if (other.id == absence.id && absence.id != 0) continue;
        // A clash needs the same teacher, overlapping dates and meeting periods. Only the first
        // clash in m_absences order is reported.
        if (other.teacher != absence.teacher || other.to < absence.from || other.from > absence.to) continue;
        if (!PeriodsMeet(other.periods, absence.periods)) continue;
        QString when = u"%1 至 %2"_s.arg(term::DateText(other.from), term::DateText(other.to));
        if (!other.periods.isEmpty()) when += u" 第 %1 节"_s.arg(PeriodsText(other.periods));
        const QString reason = other.reason.isEmpty() ? QString() : u"（%1）"_s.arg(other.reason);
        return u"%1 在 %2 已有请假记录%3，与本次请假时间重叠！"_s.arg(TeacherName(absence.teacher), when,
                                                                      reason);
    }
    return {};
}

WriteResult AbsenceService::AddAbsence(const Absence& input) {
    // Normalizes before checking. The id is forced to 0 so the absence is checked as new, the
    // reason is trimmed, and periods are sorted and deduplicated, so {4,2,4} becomes {2,4}.
    Absence absence = input;
    absence.id = 0;
    absence.reason = absence.reason.trimmed();
    std::sort(absence.periods.begin(), absence.periods.end());
    absence.periods.erase(std::unique(absence.periods.begin(), absence.periods.end()), absence.periods.end());
    if (QString bad = CheckAbsence(absence); !bad.isEmpty()) return {bad};
    const QString failed = u"保存请假记录失败，数据库没有改变。\n"_s;
    store::Transaction tx(m_db);
    if (!tx.Started()) return {failed + tx.Error()};
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty()) return {failed + err};
    // Another program may have stored an absence since this one read them: check against the rows
    // as they are now, under the project's lock.
    QString err;
    const auto rows = store::ReadAbsences(m_db, m_ws.kbid, &err);
    if (!err.isEmpty()) return {failed + err};
    std::vector<Absence> current = ToAbsences(m_ws, rows);
    // The check is repeated only when the stored rows differ from the loaded list. The cached
    // weeks are dropped because the list they came from was replaced.
    if (current != m_absences) {
        m_absences = std::move(current);
        DropWeeks();
        if (QString bad = CheckAbsence(absence); !bad.isEmpty()) return {bad};
    }
    // The row's id is 0; the store's new id comes back through `id`. The teacher is stored by its
    // working-set key, and periods are stored as comma text.
    const store::StoredAbsence row{0,
                                   m_ws.Teacher(absence.teacher).id,
                                   term::DateText(absence.from),
                                   term::DateText(absence.to),
                                   PeriodsText(absence.periods),
                                   absence.reason};
    int id = 0;
    if (err = store::InsertAbsence(m_db, m_ws.kbid, row, &id); !err.isEmpty()) return {failed + err};
    if (err = tx.Commit(); !err.isEmpty()) return {failed + err};
    // Reload puts the new row into the sorted lists. Its result is not checked, and the inserted
    // id is returned.
    Reload();
    return {{}, id};
}

WriteResult AbsenceService::RemoveAbsence(int id) {
    // The absence is looked up in the loaded list, not the store, so an id not loaded is reported
    // as already deleted.
    const auto it =
        std::find_if(m_absences.begin(), m_absences.end(), [&](const Absence& a) { return a.id == id; });
    if (it == m_absences.end()) return {u"请假记录不存在（可能已被删除）！"_s};
    const Absence absence = *it;
    const QString failed = u"删除请假记录失败，数据库没有改变。\n"_s;
    store::Transaction tx(m_db);
    if (!tx.Started()) return {failed + tx.Error()};
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty()) return {failed + err};
    QString err;
    // The changes made for the absent teacher's lessons in the absence go with it.
    const std::vector<DatedChange> changes = ToChanges(m_ws, store::ReadChanges(m_db, m_ws.kbid, &err));
    if (!err.isEmpty()) return {failed + err};
    for (const DatedChange& c : changes) {
        if (c.teacher != absence.teacher || !absence.Covers(c.date, c.period)) continue;
        if (err = store::DeleteChange(m_db, m_ws.kbid, c.id); !err.isEmpty()) return {failed + err};
    }
    if (err = store::DeleteAbsence(m_db, m_ws.kbid, id); !err.isEmpty()) return {failed + err};
    if (err = tx.Commit(); !err.isEmpty()) return {failed + err};
    Reload();
    return {{}, id};
}

// ---- Changes ----------------------------------------------------------------------------------

std::vector<DatedChange> AbsenceService::ChangesIn(const QDate& from, const QDate& to) const {
    std::vector<DatedChange> out;
    for (const DatedChange& c : m_changes)
        if (c.date >= from && c.date <= to) out.push_back(c);
    // Sorted by date, period, then class. Ties keep the order the changes were made.
    std::stable_sort(out.begin(), out.end(), [](const DatedChange& x, const DatedChange& y) {
        return std::tie(x.date, x.period, x.klass) < std::tie(y.date, y.period, y.klass);
    });
    return out;
}

WriteResult AbsenceService::RemoveChange(int id) {
    const auto it =
        std::find_if(m_changes.begin(), m_changes.end(), [&](const DatedChange& c) { return c.id == id; });
    if (it == m_changes.end()) return {u"调代课记录不存在（可能已被删除）！"_s};
    const DatedChange change = *it;
    const QString failed = u"删除调代课记录失败，数据库没有改变。\n"_s;
    store::Transaction tx(m_db);
    if (!tx.Started()) return {failed + tx.Error()};
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty()) return {failed + err};
    // The other classes of a combined lesson were changed together: they go together.
    for (const DatedChange& c : m_changes) {
        // The match includes the change itself, so each class of the lesson gets one delete.
        // Matching uses the loaded list, not a fresh read.
        if (c.kind != change.kind || c.date != change.date || c.period != change.period ||
            c.teacher != change.teacher || c.subject != change.subject)
            continue;
        if (QString err = store::DeleteChange(m_db, m_ws.kbid, c.id); !err.isEmpty()) return {failed + err};
    }
    if (QString err = tx.Commit(); !err.isEmpty()) return {failed + err};
    Reload();
    return {{}, id};
}

// ---- Words ------------------------------------------------------------------------------------

QString AbsenceService::TeacherName(int teacher) const {
    // Each name lookup returns empty text for a row outside 1 to the list's size, including row 0.
    if (teacher < 1 || teacher > static_cast<int>(m_ws.teachers.size())) return {};
    return QString::fromStdString(m_ws.Teacher(teacher).name);
}

QString AbsenceService::ClassName(int klass) const {
    if (klass < 1 || klass > static_cast<int>(m_ws.classes.size())) return {};
    return QString::fromStdString(m_ws.Class(klass).name);
}

QString AbsenceService::SubjectName(int subject) const {
    if (subject < 1 || subject > static_cast<int>(m_ws.subjects.size())) return {};
    return QString::fromStdString(m_ws.Subject(subject).name);
}

QString AbsenceService::WeekdayName(const QDate& date) {
    static const char16_t* const kNames[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    if (!date.isValid()) return {};
    // dayOfWeek counts 1 for Monday to 7 for Sunday, hence the shift by one.
    return QString::fromUtf16(kNames[date.dayOfWeek() - 1]);
}

int AbsenceService::DayOfDate(const QDate& date) const {
    if (!date.isValid()) return 0;
    // Columns from 2 to the format's last day are tried for one whose weekday matches the date.
    // The result is 0 when none does.
    for (int day = 2; day <= m_ws.format.LastDay(); ++day)
        if (term::DayOfWeekOfColumn(day, m_ws.format.saturday) == date.dayOfWeek()) return day;
    return 0;
}

}  // namespace kelvora::absence
