/*
 * Reads and writes the time restrictions of teachers, subjects, classes and venues, and the
 * teacher exclusion pairs of the open project, keeping the KBSX and TeacherHC tables and the
 * WorkingSet in step. The four kinds share switch-based accessors, so Click treats every kind the
 * same way. Click and SetExclusion each start a transaction and lock the project. They then read
 * the current rows and issue one statement per changed thing. They commit only when something
 * changed, and only then update the in-memory matrices or exclusion list. Which things change is
 * decided from the rows read inside the transaction.
 */
#include "services/rules/restriction_service.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>

#include "services/views/name_order.h"
#include "store/sql.h"
#include "store/working_set_store.h"

namespace kelvora::rules {
using namespace Qt::StringLiterals;

namespace {

// Prefixes the database's error text with the user-facing write-failure message; every Failed
// result in this file carries its text.
QString DatabaseFailure(const QString& error) { return u"数据库写入失败：%1"_s.arg(error); }

// Row numbers 1 through count in ascending order, e.g. count 3 gives {1, 2, 3}; count 0 gives an
// empty list.
std::vector<int> Ascending(int count) {
    std::vector<int> rows(static_cast<std::size_t>(count));
    std::iota(rows.begin(), rows.end(), 1);
    return rows;
}

}  // namespace

// Venue is handled after the switch, so any value outside the three named cases also maps to the
// venue text; Count, Name, KeyOf and MatrixOf use the same layout.
QString KindText(RestrictionKind kind) {
    switch (kind) {
        case RestrictionKind::Teacher:
            return QString::fromUtf16(store::kTeacherRestriction);
        case RestrictionKind::Subject:
            return QString::fromUtf16(store::kSubjectRestriction);
        case RestrictionKind::Class:
            return QString::fromUtf16(store::kClassRestriction);
        case RestrictionKind::Venue:
            break;
    }
    return QString::fromUtf16(store::kVenueRestriction);
}

// Any mode other than kPreferred, kNoMark included, yields "×"; Click only calls it with a mode it
// has already checked.
QString RestrictionService::MarkText(int mode) { return mode == kPreferred ? u"√"_s : u"×"_s; }

// Rows of every kind are 1-based, so valid rows run from 1 to this count.
int RestrictionService::Count(RestrictionKind kind) const {
    switch (kind) {
        case RestrictionKind::Teacher:
            return static_cast<int>(m_ws.teachers.size());
        case RestrictionKind::Subject:
            return static_cast<int>(m_ws.subjects.size());
        case RestrictionKind::Class:
            return static_cast<int>(m_ws.classes.size());
        case RestrictionKind::Venue:
            break;
    }
    return static_cast<int>(m_ws.venues.size());
}

// Classes are filtered by exact grade row, so the default gradeRow 0 lists only classes whose
// grade is 0; subjects and venues come back as 1..count through Ascending.
std::vector<int> RestrictionService::Things(RestrictionKind kind, int gradeRow) const {
    switch (kind) {
        case RestrictionKind::Teacher:
            return app::TeacherRowsByName(m_ws);
        case RestrictionKind::Class: {
            std::vector<int> rows;
            for (int r = 1; r <= Count(kind); ++r)
                if (m_ws.Class(r).grade == gradeRow) rows.push_back(r);
            return rows;
        }
        case RestrictionKind::Subject:
        case RestrictionKind::Venue:
            break;
    }
    return Ascending(Count(kind));
}

// Rows outside 1..Count give an empty string instead of reaching the working-set accessor.
QString RestrictionService::Name(RestrictionKind kind, int row) const {
    if (row < 1 || row > Count(kind)) return {};
    switch (kind) {
        case RestrictionKind::Teacher:
            return QString::fromStdString(m_ws.Teacher(row).name);
        case RestrictionKind::Subject:
            return QString::fromStdString(m_ws.Subject(row).name);
        case RestrictionKind::Class:
            return QString::fromStdString(m_ws.Class(row).name);
        case RestrictionKind::Venue:
            break;
    }
    return QString::fromStdString(m_ws.Venue(row).name);
}

// No range check: callers pass rows already checked against Count, as Click does through its
// filtered list.
int RestrictionService::KeyOf(RestrictionKind kind, int row) const {
    switch (kind) {
        case RestrictionKind::Teacher:
            return m_ws.Teacher(row).id;
        case RestrictionKind::Subject:
            return m_ws.Subject(row).id;
        case RestrictionKind::Class:
            return m_ws.Class(row).id;
        case RestrictionKind::Venue:
            break;
    }
    return m_ws.Venue(row).id;
}

// Returns a reference into the thing inside the working set, so assigning or resetting it changes
// the loaded project; no range check, like KeyOf.
std::optional<RestrictionMatrix>& RestrictionService::MatrixOf(RestrictionKind kind, int row) {
    switch (kind) {
        case RestrictionKind::Teacher:
            return m_ws.Teacher(row).restriction;
        case RestrictionKind::Subject:
            return m_ws.Subject(row).restriction;
        case RestrictionKind::Class:
            return m_ws.Class(row).restriction;
        case RestrictionKind::Venue:
            break;
    }
    return m_ws.Venue(row).restriction;
}

// Reuses the non-const overload to avoid a second switch; that overload only selects a reference
// and writes nothing.
const std::optional<RestrictionMatrix>& RestrictionService::MatrixOf(RestrictionKind kind, int row) const {
    return const_cast<RestrictionService*>(this)->MatrixOf(kind, row);
}

// kNoMark for an out-of-range row or for a thing with no matrix (it never held a mark or lost its
// last KBSX row); otherwise the matrix's value at the cell.
int RestrictionService::Mark(RestrictionKind kind, int row, int day, int period) const {
    if (row < 1 || row > Count(kind)) return kNoMark;
    const auto& matrix = MatrixOf(kind, row);
    return matrix ? matrix->At(day, period) : kNoMark;
}

RestrictionChange RestrictionService::Click(RestrictionKind kind, const std::vector<int>& selected, int focused,
                                            int mode, int day, int period) {
    RestrictionChange out;
    const ProjectFormat& f = m_ws.format;
    // Invalid input returns the default change (Status::Nothing, nothing counted) without opening
    // a transaction. Days are accepted from 2 to LastDay, periods from 1 to PeriodCount.
    if (!m_ws.IsOpen() || (mode != kForbidden && mode != kPreferred) || day < 2 || day > f.LastDay() ||
        period < 1 || period > f.PeriodCount())
        return out;
    std::vector<int> things;
    // Drops out-of-range rows and repeats while keeping list order, e.g. {3, 0, 3, 1} with three
    // things gives {3, 1}; refusals later follow this order.
    for (int r : selected)
        if (r >= 1 && r <= Count(kind) && std::find(things.begin(), things.end(), r) == things.end())
            things.push_back(r);
    // The focused thing's in-memory mark alone decides between setting and clearing for the whole
    // selection. An out-of-range focused row reads as kNoMark, so the click then always sets.
    const bool clearing = Mark(kind, focused, day, period) == mode;
    const int opposite = mode == kForbidden ? kPreferred : kForbidden;
    const QString sxlx = KindText(kind);

    // The project is locked inside the transaction before any mark is read, so the reads and the
    // writes below belong to one locked change.
    store::Transaction transaction(m_db);
    if (!transaction.Started())
        return {RestrictionChange::Status::Failed, {}, DatabaseFailure(transaction.Error()), 0, {}};
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty())
        return {RestrictionChange::Status::Failed, {}, DatabaseFailure(err), 0, {}};

    // Marks of the whole kind at the cell, by key: bit 0 "×", bit 1 "√".
    QHash<int, int> marksAt;
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (QString err = store::Exec(q, u"SELECT SXID, PKYN FROM KBSX WHERE KBID = ? AND SXLX = ? AND ZS = ? AND JS = ?"_s,
                                      {m_ws.kbid, sxlx, day, period});
            !err.isEmpty())
            return {RestrictionChange::Status::Failed, {}, DatabaseFailure(err), 0, {}};
        // One key can carry both bits when the table holds both marks at this cell for the thing;
        // PKYN values other than the two marks are ignored.
        while (q.next()) {
            const int pkyn = q.value(1).toInt();
            if (pkyn == kForbidden || pkyn == kPreferred) marksAt[q.value(0).toInt()] |= 1 << pkyn;
        }
    }
    // Tests a thing against the snapshot read above. The statements below never refresh it, but
    // each row appears once in things, so each key is decided only once.
    auto holds = [&](int row, int mark) { return (marksAt.value(KeyOf(kind, row)) & (1 << mark)) != 0; };

    std::vector<int> changed;
    for (int row : things) {
        QString err;
        if (!clearing) {
            // Setting never overwrites the opposite mark: the thing gets a warning and stays out
            // of changed. A thing already holding this mode is skipped silently and not counted.
            if (holds(row, opposite)) {
                out.refusals << u"'%1'%2"_s.arg(Name(kind, row), mode == kForbidden ? u"此位置已经设置为尽量排课！"_s
                                                                                     : u"此位置已经设置为不能排课！"_s);
                continue;
            }
            if (holds(row, mode)) continue;
            err = store::Exec(m_db, u"INSERT INTO KBSX (KBID, SXLX, SXID, PKYN, ZS, JS) VALUES (?, ?, ?, ?, ?, ?)"_s,
                              {m_ws.kbid, sxlx, KeyOf(kind, row), mode, day, period});
        } else {
            // Clearing touches only things that hold this mode at the cell in the database; other
            // selected things are skipped without a message.
            if (!holds(row, mode)) continue;
            err = store::Exec(m_db,
                              u"DELETE FROM KBSX WHERE KBID = ? AND SXLX = ? AND SXID = ? AND PKYN = ? AND ZS = ? AND JS = ?"_s,
                              {m_ws.kbid, sxlx, KeyOf(kind, row), mode, day, period});
        }
        // A failed statement abandons the whole change before the commit, so no thing of this
        // click is updated in memory, including those written earlier in the loop.
        if (!err.isEmpty()) return {RestrictionChange::Status::Failed, {}, DatabaseFailure(err), 0, {}};
        changed.push_back(row);
    }

    // After removals: the things that keep no KBSX row at all lose their matrix.
    QSet<int> keysLeft;
    // Read only after deletions: collects every key of this kind that still has a KBSX row
    // anywhere in the project, at any day and period, cells outside the current week included.
    if (clearing && !changed.empty()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (QString err = store::Exec(q, u"SELECT DISTINCT SXID FROM KBSX WHERE KBID = ? AND SXLX = ?"_s, {m_ws.kbid, sxlx});
            !err.isEmpty())
            return {RestrictionChange::Status::Failed, {}, DatabaseFailure(err), 0, {}};
        while (q.next()) keysLeft.insert(q.value(0).toInt());
    }
    // With no thing changed the transaction is left uncommitted and no memory update follows.
    if (!changed.empty())
        if (QString err = transaction.Commit(); !err.isEmpty())
            return {RestrictionChange::Status::Failed, {}, DatabaseFailure(err), 0, {}};

    // Memory follows the committed rows. Setting creates a DayCount x PeriodCount matrix with the
    // first mark. Clearing drops the matrix when the key has no row left. Otherwise the cell falls
    // back to the opposite mark when the snapshot also held it there, else to kNoMark.
    for (int row : changed) {
        std::optional<RestrictionMatrix>& matrix = MatrixOf(kind, row);
        if (!clearing) {
            if (!matrix) matrix = RestrictionMatrix(f.DayCount(), f.PeriodCount());
            matrix->Set(day, period, mode);
        } else if (!keysLeft.contains(KeyOf(kind, row))) {
            matrix.reset();
        } else if (matrix) {
            matrix->Set(day, period, holds(row, opposite) ? opposite : kNoMark);
        }
    }
    out.changed = static_cast<int>(changed.size());
    out.status = changed.empty() ? RestrictionChange::Status::Nothing : RestrictionChange::Status::Done;
    // Reads the focused thing after the update. Clearing a focused "×" leaves kNoMark or "√"
    // there, so cellText is empty. A focused thing that was not selected or was refused keeps its
    // old mark, and that mark decides.
    out.cellText = Mark(kind, focused, day, period) == mode ? MarkText(mode) : QString();
    return out;
}

// Keeps the order of TeacherRowsByName and removes each selected row; selected is searched
// linearly for every teacher.
std::vector<int> RestrictionService::ExclusionCandidates(const std::vector<int>& selected) const {
    std::vector<int> rows;
    for (int r : app::TeacherRowsByName(m_ws))
        if (std::find(selected.begin(), selected.end(), r) == selected.end()) rows.push_back(r);
    return rows;
}

bool RestrictionService::Excludes(int teacher, int other) const {
    // A pair binds both teachers, so it shows under either of them however it was entered.
    return std::any_of(m_ws.exclusions.begin(), m_ws.exclusions.end(), [&](const ExclusionRow& x) {
        return (x.teacher == teacher && x.excludedTeacher == other) ||
               (x.teacher == other && x.excludedTeacher == teacher);
    });
}

RestrictionChange RestrictionService::SetExclusion(const std::vector<int>& selected, int other, bool excluded) {
    RestrictionChange out;
    const int teachers = static_cast<int>(m_ws.teachers.size());
    // A closed project or an out-of-range `other` returns the default change before any
    // transaction.
    if (!m_ws.IsOpen() || other < 1 || other > teachers) return out;
    const int otherKey = m_ws.Teacher(other).id;

    store::Transaction transaction(m_db);
    if (!transaction.Started())
        return {RestrictionChange::Status::Failed, {}, DatabaseFailure(transaction.Error()), 0, {}};
    if (QString err = store::LockProject(m_db, m_ws.kbid); !err.isEmpty())
        return {RestrictionChange::Status::Failed, {}, DatabaseFailure(err), 0, {}};

    // Teachers (by key) that already form a pair with `other`, entered either way round: a pair is
    // stored once.
    QSet<int> paired;
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // The UNION collects the key on the far side of every pair that contains otherKey,
        // whichever column otherKey sits in.
        if (QString err = store::Exec(q,
                                      u"SELECT TeacherID FROM TeacherHC WHERE KBID = ? AND HCTeacherID = ? "
                                      u"UNION SELECT HCTeacherID FROM TeacherHC WHERE KBID = ? AND TeacherID = ?"_s,
                                      {m_ws.kbid, otherKey, m_ws.kbid, otherKey});
            !err.isEmpty())
            return {RestrictionChange::Status::Failed, {}, DatabaseFailure(err), 0, {}};
        while (q.next()) paired.insert(q.value(0).toInt());
    }

    std::vector<int> changed;
    for (int t : selected) {
        // Skips rows out of range, `other` itself and rows already written in this call.
        if (t < 1 || t > teachers || t == other || std::find(changed.begin(), changed.end(), t) != changed.end())
            continue;
        const int key = m_ws.Teacher(t).id;
        // Checking skips teachers already paired with `other` in either order; unchecking skips
        // those with no pair. paired is not updated by the inserts, so repeats are caught only by
        // the changed test above.
        if (paired.contains(key) == excluded) continue;
        // Insertion stores the selected teacher first and `other` second; deletion removes the
        // pair in both orders, so a pair entered under either teacher is removed.
        const QString err =
            excluded ? store::Exec(m_db, u"INSERT INTO TeacherHC (KBID, TeacherID, HCTeacherID) VALUES (?, ?, ?)"_s,
                                   {m_ws.kbid, key, otherKey})
                     : store::Exec(m_db,
                                   u"DELETE FROM TeacherHC WHERE KBID = ? AND ((TeacherID = ? AND HCTeacherID = ?) "
                                   u"OR (TeacherID = ? AND HCTeacherID = ?))"_s,
                                   {m_ws.kbid, key, otherKey, otherKey, key});
        if (!err.isEmpty()) return {RestrictionChange::Status::Failed, {}, DatabaseFailure(err), 0, {}};
        changed.push_back(t);
    }
    // Nothing written: returns Status::Nothing without committing.
    if (changed.empty()) return out;
    if (QString err = transaction.Commit(); !err.isEmpty())
        return {RestrictionChange::Status::Failed, {}, DatabaseFailure(err), 0, {}};

    // The working set holds row numbers rather than keys; the erase removes both orders, mirroring
    // the DELETE.
    for (int t : changed) {
        if (excluded)
            m_ws.exclusions.push_back({t, other});
        else
            std::erase_if(m_ws.exclusions, [&](const ExclusionRow& x) {
                return (x.teacher == t && x.excludedTeacher == other) ||
                       (x.teacher == other && x.excludedTeacher == t);
            });
    }
    out.status = RestrictionChange::Status::Done;
    out.changed = static_cast<int>(changed.size());
    return out;
}

}  // namespace kelvora::rules
