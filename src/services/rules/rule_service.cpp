/*
 * Keeps the class rules of the open project, consecutive lessons (LTKE), venue lessons (CDKE) and
 * combined-class groups (HBKE), and gives the rule windows their lists, mostly from the working
 * set. Every write checks its arguments first, then starts a transaction, locks the project, runs
 * its checks and statements, commits only when a row changed, and updates the WorkingSet vectors
 * only after the commit. Consecutive and venue rules share ChangeClassRows, which walks the
 * selected classes with three callbacks: the duplicate message, the SQL write and the in-memory
 * update. Combined rows are handled one class per call.
 */
#include "services/rules/rule_service.h"

#include <QSqlQuery>
#include <algorithm>

#include "store/sql.h"

namespace kelvora::rules {
using namespace Qt::StringLiterals;

namespace {

// Wraps a database error in the user-facing write-failure message; Failed below passes every error
// through it.
QString DatabaseFailure(const QString& error) { return u"数据库写入失败：%1"_s.arg(error); }
QString Q(const std::string& text) { return QString::fromStdString(text); }
// Trims by converting to std::string and back through TrimText.
QString Trimmed(const QString& text) { return Q(TrimText(text.toStdString())); }

// A refusal carries one message and no changed classes; it is used for input that fails validation
// before any transaction starts.
RuleChange Refused(const QString& message) { return {RuleChange::Status::Refused, {message}, {}, {}, true}; }
RuleChange Failed(const QString& error) { return {RuleChange::Status::Failed, {}, DatabaseFailure(error), {}}; }

// Unique classes of a selection, in list order, that exist.
std::vector<int> Distinct(const std::vector<int>& classes, int count) {
    std::vector<int> out;
    for (int c : classes)
        if (c >= 1 && c <= count && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return out;
}

// The status of a change once every class was handled.
RuleChange Finish(RuleChange change) {
    // Done whenever at least one class changed, even if other classes added duplicate messages.
    // With no change, any message makes it Refused, otherwise Nothing.
    if (!change.changedClasses.empty())
        change.status = RuleChange::Status::Done;
    else
        change.status = change.messages.isEmpty() ? RuleChange::Status::Nothing : RuleChange::Status::Refused;
    return change;
}

// Returns 0-based positions in the vector, not the 1-based row numbers used for classes and
// subjects; ConsecutiveOf, VenueRulesOf and GroupRows hand these positions to callers.
template <typename Rows, typename Pred>
std::vector<int> IndexesWhere(const Rows& rows, Pred pred) {
    std::vector<int> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (pred(rows[i])) out.push_back(static_cast<int>(i));
    return out;
}

}  // namespace

// The accepted APSD texts; CheckConsecutive compares the trimmed input against them exactly.
QStringList ConsecutivePlaces() { return {u"自动"_s, u"上午"_s, u"下午"_s}; }
QStringList VenueUseTexts() { return {u"每节都使用"_s, u"奇数节使用"_s, u"偶数节使用"_s}; }

// ---- Lists -----------------------------------------------------------------------------------

std::vector<int> RuleService::ClassesOfGrade(int gradeRow) const {
    // gradeRow 0 yields an empty list; classes come in ascending row order.
    std::vector<int> out;
    for (int c = 1; c <= static_cast<int>(m_ws.classes.size()); ++c)
        if (gradeRow != 0 && m_ws.Class(c).grade == gradeRow) out.push_back(c);
    return out;
}

// A subject is listed once if any plan row of the grade uses it, in ascending subject order; the
// plan is scanned once per subject.
std::vector<int> RuleService::PlanSubjectsOfGrade(int gradeRow) const {
    std::vector<int> out;
    for (int s = 1; s <= static_cast<int>(m_ws.subjects.size()); ++s)
        if (gradeRow != 0 && std::any_of(m_ws.plan.begin(), m_ws.plan.end(), [&](const PlanRow& p) {
                return p.grade == gradeRow && p.subject == s;
            }))
            out.push_back(s);
    return out;
}

// Same as PlanSubjectsOfGrade, matched on the plan row's class; klass 0 yields an empty list.
std::vector<int> RuleService::PlanSubjectsOfClass(int klass) const {
    std::vector<int> out;
    for (int s = 1; s <= static_cast<int>(m_ws.subjects.size()); ++s)
        if (klass != 0 && std::any_of(m_ws.plan.begin(), m_ws.plan.end(),
                                      [&](const PlanRow& p) { return p.klass == klass && p.subject == s; }))
            out.push_back(s);
    return out;
}

// Teachers in plan order without repeats. Plan rows with teacher 0 are left out, and either
// argument 0 yields an empty list.
std::vector<int> RuleService::PlanTeachersOf(int klass, int subject) const {
    std::vector<int> out;
    for (const PlanRow& p : m_ws.plan)
        if (klass != 0 && subject != 0 && p.klass == klass && p.subject == subject && p.teacher != 0 &&
            std::find(out.begin(), out.end(), p.teacher) == out.end())
            out.push_back(p.teacher);
    return out;
}

std::vector<int> RuleService::ConsecutiveOf(int klass) const {
    return IndexesWhere(m_ws.consecutive, [&](const ConsecutiveRule& r) { return r.klass == klass; });
}

std::vector<int> RuleService::VenueRulesOf(int klass) const {
    return IndexesWhere(m_ws.venueRules, [&](const VenueRule& r) { return r.klass == klass; });
}

// Reads group names from HBKE rather than from the working set, one per distinct name, in the
// database's sort order. A query error yields an empty list and the error is dropped.
QStringList RuleService::Groups() const {
    QStringList out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!store::Exec(q, u"SELECT GroupMC FROM HBKE WHERE KBID = ? GROUP BY GroupMC ORDER BY GroupMC"_s, {m_ws.kbid}).isEmpty())
        return out;
    while (q.next()) out << q.value(0).toString();
    return out;
}

// Exact string match on the stored group name, unlike GroupName, which uses SameName.
std::vector<int> RuleService::GroupRows(const QString& group) const {
    const std::string g = group.toStdString();
    return IndexesWhere(m_ws.combined, [&](const CombinedRow& r) { return r.group == g; });
}

// If the trimmed text matches an existing group under SameName, the stored spelling is returned so
// the rule joins that group; otherwise the trimmed text is taken as a new group name.
QString RuleService::GroupName(const QString& typed) const {
    const QString trimmed = Trimmed(typed);
    for (const CombinedRow& r : m_ws.combined)
        if (SameName(r.group, trimmed.toStdString())) return Q(r.group);
    return trimmed;
}

// ---- Consecutive lessons ---------------------------------------------------------------------

QString RuleService::CheckConsecutive(const ConsecutiveInput& in) const {
    // Checks run in a fixed order and the first failure's message is returned; an empty string
    // means the input passed. Length must lie in 1..100 and count must be positive, with no upper
    // bound.
    if (in.subject < 1 || in.subject > static_cast<int>(m_ws.subjects.size()))
        return u"'课程名称'不能为空，请重新选择！"_s;
    if (in.length <= 0) return u"'连堂节数'不能为空，请重新输入！"_s;
    if (in.length > 100) return u"'连堂节数'必须在1到100之间，请重新输入！"_s;
    if (in.count <= 0) return u"'连堂次数'不能为空，请重新输入！"_s;
    if (!ConsecutivePlaces().contains(Trimmed(in.where))) return u"'安排时段'不能为空，请重新选择！"_s;
    return {};
}

namespace {

QString ConsecutiveDuplicate(const WorkingSet& ws, int klass) {
    return u"'%1'此连堂课已经存在！"_s.arg(Q(ws.Class(klass).name));
}
QString VenueDuplicate(const WorkingSet& ws, int klass) {
    return u"'%1'此场地课已经存在！"_s.arg(Q(ws.Class(klass).name));
}

// Does `table` hold a row of the project for (class, subject)?
std::optional<bool> HasClassSubjectRow(const QSqlDatabase& db, const QString& table, int kbid, int classId,
                                       int subjectId) {
    // The table name is formatted into the SQL text; only the literals LTKE and CDKE are passed
    // here. nullopt means the count query failed.
    const auto n = store::QueryInt(db, u"SELECT COUNT(*) FROM %1 WHERE KBID = ? AND ClassID = ? AND SubjectID = ?"_s.arg(table),
                                   {kbid, classId, subjectId});
    if (!n) return std::nullopt;
    return *n > 0;
}

}  // namespace

// When clashSubjectId is nonzero and the class already has a row for it in `table`, duplicate(c)
// is added to the messages and the class is skipped. When requiredSubjectId is nonzero and the
// class has no row for it, the class is skipped silently. Both values are subject keys.
RuleChange RuleService::ChangeClassRows(const QString& table, const std::vector<int>& classes, int clashSubjectId,
                                        int requiredSubjectId, const std::function<QString(int)>& duplicate,
                                        const std::function<QString(int)>& write,
                                        const std::function<void(int)>& apply) {
    RuleChange change;
    store::Transaction transaction(m_db);
    if (!transaction.Started()) return Failed(transaction.Error());
    // Lock inside the transaction, so the per-class checks and writes below form one locked
    // change.
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty()) return Failed(err);
    for (int c : Distinct(classes, static_cast<int>(m_ws.classes.size()))) {
        const int classId = m_ws.Class(c).id;
        if (clashSubjectId != 0) {
            const auto taken = HasClassSubjectRow(m_db, table, m_ws.kbid, classId, clashSubjectId);
            // A failed lookup aborts the whole change; the error text is only the table name.
            if (!taken) return Failed(table);
            if (*taken) {
                change.messages << duplicate(c);
                continue;
            }
        }
        if (requiredSubjectId != 0) {
            const auto has = HasClassSubjectRow(m_db, table, m_ws.kbid, classId, requiredSubjectId);
            if (!has) return Failed(table);
            if (!*has) continue;
        }
        // write runs inside the transaction; one failing class abandons every class, none of them
        // is applied in memory.
        if (QString err = write(c); !err.isEmpty()) return Failed(err);
        change.changedClasses.push_back(c);
    }
    // With no class written, the transaction is not committed and no apply runs.
    if (!change.changedClasses.empty())
        if (QString err = transaction.Commit(); !err.isEmpty()) return Failed(err);
    // Memory changes only after the commit, in the order the classes were written.
    for (int c : change.changedClasses) apply(c);
    return Finish(change);
}

// The new subject must not already have a rule for the class; no existing row is required.
RuleChange RuleService::AddConsecutive(const std::vector<int>& classes, const ConsecutiveInput& in) {
    if (QString message = CheckConsecutive(in); !message.isEmpty()) return Refused(message);
    const QString where = Trimmed(in.where);
    const int subjectId = m_ws.Subject(in.subject).id;
    // The callbacks capture locals by reference; ChangeClassRows calls them all before it returns.
    return ChangeClassRows(
        u"LTKE"_s, classes, subjectId, 0, [&](int c) { return ConsecutiveDuplicate(m_ws, c); },
        [&](int c) {
            return store::Exec(m_db, u"INSERT INTO LTKE (KBID, ClassID, SubjectID, LTJS, LTCS, APSD) VALUES (?, ?, ?, ?, ?, ?)"_s,
                               {m_ws.kbid, m_ws.Class(c).id, subjectId, in.length, in.count, where});
        },
        [&](int c) { m_ws.consecutive.push_back({c, in.subject, in.length, in.count, where.toStdString()}); });
}

RuleChange RuleService::EditConsecutive(const std::vector<int>& classes, int oldSubject, const ConsecutiveInput& in) {
    if (QString message = CheckConsecutive(in); !message.isEmpty()) return Refused(message);
    // An invalid oldSubject returns a default RuleChange without opening a transaction.
    if (oldSubject < 1 || oldSubject > static_cast<int>(m_ws.subjects.size())) return {};
    const QString where = Trimmed(in.where);
    // The clash check runs only when the subject changes, since the class's own row would
    // otherwise count as a duplicate. Only classes with a row for oldSubject are written. Example:
    // classes {1, 2} move subject A to B. Class 1 already has a B rule and gets a duplicate
    // message. Class 2 has an A rule and is updated, so the result is Done.
    const int oldId = m_ws.Subject(oldSubject).id, newId = m_ws.Subject(in.subject).id;
    return ChangeClassRows(
        u"LTKE"_s, classes, in.subject != oldSubject ? newId : 0, oldId,
        [&](int c) { return ConsecutiveDuplicate(m_ws, c); },
        [&](int c) {
            return store::Exec(m_db, u"UPDATE LTKE SET SubjectID = ?, LTJS = ?, LTCS = ?, APSD = ? "
                                     "WHERE KBID = ? AND ClassID = ? AND SubjectID = ?"_s,
                               {newId, in.length, in.count, where, m_ws.kbid, m_ws.Class(c).id, oldId});
        },
        [&](int c) {
            // Replaces every in-memory rule of the class for oldSubject, mirroring the UPDATE's
            // WHERE clause.
            for (ConsecutiveRule& r : m_ws.consecutive)
                if (r.klass == c && r.subject == oldSubject)
                    r = {c, in.subject, in.length, in.count, where.toStdString()};
        });
}

// No clash check, so the duplicate callback is never called; classes without a rule for the
// subject are skipped silently.
RuleChange RuleService::DeleteConsecutive(const std::vector<int>& classes, int subject) {
    if (subject < 1 || subject > static_cast<int>(m_ws.subjects.size())) return {};
    const int subjectId = m_ws.Subject(subject).id;
    return ChangeClassRows(
        u"LTKE"_s, classes, 0, subjectId, [](int) { return QString(); },
        [&](int c) {
            return store::Exec(m_db, u"DELETE FROM LTKE WHERE KBID = ? AND ClassID = ? AND SubjectID = ?"_s,
                               {m_ws.kbid, m_ws.Class(c).id, subjectId});
        },
        [&](int c) {
            std::erase_if(m_ws.consecutive,
                          [&](const ConsecutiveRule& r) { return r.klass == c && r.subject == subject; });
        });
}

// ---- Venue lessons ---------------------------------------------------------------------------

QString RuleService::CheckVenue(const VenueInput& in) const {
    // First failure wins, in the order subject, venue, use; use must lie in
    // kVenueEveryLesson..kVenueEvenLessons.
    if (in.subject < 1 || in.subject > static_cast<int>(m_ws.subjects.size()))
        return u"'课程名称'不能为空，请重新选择！"_s;
    if (in.venue < 1 || in.venue > static_cast<int>(m_ws.venues.size())) return u"'场地名称'不能为空，请重新选择！"_s;
    if (in.use < kVenueEveryLesson || in.use > kVenueEvenLessons) return u"'使用方式'不能为空，请重新选择！"_s;
    return {};
}

// Like AddConsecutive: a class that already has a venue rule for the subject gets a duplicate
// message instead.
RuleChange RuleService::AddVenueRule(const std::vector<int>& classes, const VenueInput& in) {
    if (QString message = CheckVenue(in); !message.isEmpty()) return Refused(message);
    const int subjectId = m_ws.Subject(in.subject).id;
    return ChangeClassRows(
        u"CDKE"_s, classes, subjectId, 0, [&](int c) { return VenueDuplicate(m_ws, c); },
        [&](int c) {
            return store::Exec(m_db, u"INSERT INTO CDKE (KBID, ClassID, SubjectID, CDID, SYCDFS) VALUES (?, ?, ?, ?, ?)"_s,
                               {m_ws.kbid, m_ws.Class(c).id, subjectId, m_ws.Venue(in.venue).id, in.use});
        },
        [&](int c) { m_ws.venueRules.push_back({c, in.subject, in.venue, in.use}); });
}

RuleChange RuleService::EditVenueRule(const std::vector<int>& classes, int oldSubject, const VenueInput& in) {
    if (QString message = CheckVenue(in); !message.isEmpty()) return Refused(message);
    if (oldSubject < 1 || oldSubject > static_cast<int>(m_ws.subjects.size())) return {};
    // As in EditConsecutive, the clash check runs only when the subject changes, and only classes
    // with a rule for oldSubject are written.
    const int oldId = m_ws.Subject(oldSubject).id, newId = m_ws.Subject(in.subject).id;
    return ChangeClassRows(
        u"CDKE"_s, classes, in.subject != oldSubject ? newId : 0, oldId,
        [&](int c) { return VenueDuplicate(m_ws, c); },
        [&](int c) {
            return store::Exec(m_db, u"UPDATE CDKE SET SubjectID = ?, CDID = ?, SYCDFS = ? "
                                     "WHERE KBID = ? AND ClassID = ? AND SubjectID = ?"_s,
                               {newId, m_ws.Venue(in.venue).id, in.use, m_ws.kbid, m_ws.Class(c).id, oldId});
        },
        [&](int c) {
            // Mirrors the UPDATE for the class, replacing venue and use together with the subject.
            for (VenueRule& r : m_ws.venueRules)
                if (r.klass == c && r.subject == oldSubject) r = {c, in.subject, in.venue, in.use};
        });
}

// Mirrors DeleteConsecutive on CDKE: only classes holding a rule for the subject are counted as
// changed.
RuleChange RuleService::DeleteVenueRule(const std::vector<int>& classes, int subject) {
    if (subject < 1 || subject > static_cast<int>(m_ws.subjects.size())) return {};
    const int subjectId = m_ws.Subject(subject).id;
    return ChangeClassRows(
        u"CDKE"_s, classes, 0, subjectId, [](int) { return QString(); },
        [&](int c) {
            return store::Exec(m_db, u"DELETE FROM CDKE WHERE KBID = ? AND ClassID = ? AND SubjectID = ?"_s,
                               {m_ws.kbid, m_ws.Class(c).id, subjectId});
        },
        [&](int c) {
            std::erase_if(m_ws.venueRules, [&](const VenueRule& r) { return r.klass == c && r.subject == subject; });
        });
}

// ---- Combined classes ------------------------------------------------------------------------

namespace {

const QString kClassInGroup = u"该分组中已经存在此班级，请重新选择！"_s;

// nullopt when the count query fails; true when the class already has a row in the group.
std::optional<bool> GroupHolds(const QSqlDatabase& db, int kbid, const QString& group, int classId) {
    const auto n = store::QueryInt(db, u"SELECT COUNT(*) FROM HBKE WHERE KBID = ? AND GroupMC = ? AND ClassID = ?"_s,
                                   {kbid, group, classId});
    if (!n) return std::nullopt;
    return *n > 0;
}

}  // namespace

// The group name is resolved through GroupName first, so a spelling that SameName matches joins
// the stored group.
RuleChange RuleService::AddCombined(const CombinedInput& in) {
    const QString group = GroupName(in.group);
    if (group.isEmpty()) return Refused(u"'分组名称'不能为空，请重新输入！"_s);
    if (!ValidClass(in.klass)) return Refused(u"'班级名称'不能为空，请重新选择！"_s);
    if (in.subject < 1 || in.subject > static_cast<int>(m_ws.subjects.size()))
        return Refused(u"'课程名称'不能为空，请重新选择！"_s);
    // An out-of-range teacher is kept as 0 rather than refused, and TeacherID 0 is stored for it.
    const int teacher = in.teacher >= 1 && in.teacher <= static_cast<int>(m_ws.teachers.size()) ? in.teacher : 0;
    store::Transaction transaction(m_db);
    if (!transaction.Started()) return Failed(transaction.Error());
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty()) return Failed(err);
    // Checked inside the locked transaction, so the check and the insert form one change; a class
    // may appear in a group only once.
    const auto holds = GroupHolds(m_db, m_ws.kbid, group, m_ws.Class(in.klass).id);
    // A failed check reports only the table name as the error text.
    if (!holds) return Failed(u"HBKE"_s);
    if (*holds) return {RuleChange::Status::Refused, {kClassInGroup}, {}, {}};
    if (QString err = store::Exec(m_db, u"INSERT INTO HBKE (KBID, ClassID, SubjectID, TeacherID, GroupMC) VALUES (?, ?, ?, ?, ?)"_s,
                                  {m_ws.kbid, m_ws.Class(in.klass).id, m_ws.Subject(in.subject).id,
                                   teacher ? m_ws.Teacher(teacher).id : 0, group});
        !err.isEmpty())
        return Failed(err);
    if (QString err = transaction.Commit(); !err.isEmpty()) return Failed(err);
    // The working set keeps row numbers while the database row keeps keys; the one class is
    // reported as changed.
    m_ws.combined.push_back({group.toStdString(), in.klass, in.subject, teacher});
    return {RuleChange::Status::Done, {}, {}, {in.klass}};
}

RuleChange RuleService::EditCombined(int oldClass, const CombinedInput& in) {
    const QString group = GroupName(in.group);
    if (group.isEmpty()) return Refused(u"'分组名称'不能为空，请重新输入！"_s);
    if (!ValidClass(in.klass)) return Refused(u"'班级名称'不能为空，请重新选择！"_s);
    if (in.subject < 1 || in.subject > static_cast<int>(m_ws.subjects.size()))
        return Refused(u"'课程名称'不能为空，请重新选择！"_s);
    // oldClass is checked after the input, so bad input is refused even when oldClass is invalid.
    // An invalid oldClass returns a default RuleChange.
    if (!ValidClass(oldClass)) return {};
    const int teacher = in.teacher >= 1 && in.teacher <= static_cast<int>(m_ws.teachers.size()) ? in.teacher : 0;
    const std::string g = group.toStdString();
    // The row to edit is found in memory by the resolved group name and the old class; no match
    // returns a default RuleChange.
    auto old = std::find_if(m_ws.combined.begin(), m_ws.combined.end(),
                            [&](const CombinedRow& r) { return r.group == g && r.klass == oldClass; });
    if (old == m_ws.combined.end()) return {};
    // An edit that changes nothing returns a default RuleChange without a transaction.
    if (old->klass == in.klass && old->subject == in.subject && old->teacher == teacher) return {};
    store::Transaction transaction(m_db);
    if (!transaction.Started()) return Failed(transaction.Error());
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty()) return Failed(err);
    // Duplicate check only when the class moves; keeping the class would otherwise find its own
    // row.
    if (in.klass != oldClass) {
        const auto holds = GroupHolds(m_db, m_ws.kbid, group, m_ws.Class(in.klass).id);
        if (!holds) return Failed(u"HBKE"_s);
        if (*holds) return {RuleChange::Status::Refused, {kClassInGroup}, {}, {}};
    }
    if (QString err = store::Exec(m_db, u"UPDATE HBKE SET ClassID = ?, SubjectID = ?, TeacherID = ? "
                                        "WHERE KBID = ? AND GroupMC = ? AND ClassID = ?"_s,
                                  {m_ws.Class(in.klass).id, m_ws.Subject(in.subject).id,
                                   teacher ? m_ws.Teacher(teacher).id : 0, m_ws.kbid, group, m_ws.Class(oldClass).id});
        !err.isEmpty())
        return Failed(err);
    if (QString err = transaction.Commit(); !err.isEmpty()) return Failed(err);
    // Updates every in-memory row of the group and old class, matching the UPDATE.
    for (CombinedRow& r : m_ws.combined)
        if (r.group == g && r.klass == oldClass) r = {g, in.klass, in.subject, teacher};
    // Both classes are reported; when only subject or teacher changed, the same class appears
    // twice.
    return {RuleChange::Status::Done, {}, {}, {oldClass, in.klass}};
}

// The group is used as given, without GroupName's trimming or SameName matching.
RuleChange RuleService::DeleteCombined(const QString& group, int klass) {
    if (!ValidClass(klass)) return {};
    const std::string g = group.toStdString();
    store::Transaction transaction(m_db);
    if (!transaction.Started()) return Failed(transaction.Error());
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty()) return Failed(err);
    if (QString err = store::Exec(m_db, u"DELETE FROM HBKE WHERE KBID = ? AND GroupMC = ? AND ClassID = ?"_s,
                                  {m_ws.kbid, group, m_ws.Class(klass).id});
        !err.isEmpty())
        return Failed(err);
    // Commits even when the DELETE matched no row.
    if (QString err = transaction.Commit(); !err.isEmpty()) return Failed(err);
    const auto removed =
        std::erase_if(m_ws.combined, [&](const CombinedRow& r) { return r.group == g && r.klass == klass; });
    // When memory had no such row the result is the default RuleChange, though the DELETE was
    // still committed.
    if (removed == 0) return {};
    return {RuleChange::Status::Done, {}, {}, {klass}};
}

}  // namespace kelvora::rules
