#pragma once
// Time restrictions ("×" / "√" marks of teachers, subjects, classes and venues) and teacher
// exclusions of the open project.
//
// Every click of a restriction grid or the exclusion list is one change: its database statements
// (KBSX, TeacherHC) run in one transaction that first locks the project, and the WorkingSet (the things' restriction matrices,
// WorkingSet::exclusions) is changed only after the commit. A failed change leaves both as they
// were and returns the database's error.
//
// Matrix upkeep: a thing's matrix is created (days x periods, every cell kNoMark) with its first
// mark, and dropped when the thing's last KBSX row goes, rows outside the week's days and periods
// included (they are neither shown nor loaded but stay in the database and keep the matrix).
//
// Cost of a click: one SELECT for the marks of the whole kind at the cell, one statement per
// changed thing and, when marks are removed, one SELECT counting the rows left per thing.
//
// No widgets: the four restriction windows call this class and show the messages it returns.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "engine/model/working_set.h"

namespace kelvora::rules {

enum class RestrictionKind { Teacher, Subject, Class, Venue };

// "教师受限", "课程受限", "班级受限", "场地受限": the window caption and the stored SXLX.
QString KindText(RestrictionKind kind);

// Outcome of one click.
struct RestrictionChange {
    enum class Status {
        Done,     // written (possibly with refusals for some things)
        Nothing,  // no thing changed (every selected thing refused, or none had the mark)
        Failed,   // the database refused: `error` tells what failed; nothing changed
    };
    Status status = Status::Nothing;
    QStringList refusals;  // one warning per refused thing, in list order
    QString error;
    int changed = 0;  // things whose mark was set or removed
    // What the clicked cell shows afterwards for the focused thing: "×", "√" or "".
    QString cellText;
};

class RestrictionService {
public:
    RestrictionService(const QSqlDatabase& db, WorkingSet& ws) : m_db(db), m_ws(ws) {}

    // The things a window lists, as row numbers in list order: teachers by name, subjects and
    // venues in key order, the classes of grade `gradeRow` in key order (class kind only).
    std::vector<int> Things(RestrictionKind kind, int gradeRow = 0) const;
    QString Name(RestrictionKind kind, int row) const;
    // The thing's mark at (day, period): kNoMark, kForbidden or kPreferred.
    int Mark(RestrictionKind kind, int row, int day, int period) const;
    // The mark's text for a cell of a grid that shows `mode` (kForbidden "×" / kPreferred "√").
    static QString MarkText(int mode);

    // A click on the data cell (day, period) of a grid in `mode` (kForbidden or kPreferred).
    // When the focused thing holds the mode's mark there, the mark is removed from every selected
    // thing that holds it; otherwise it is set on every selected thing that has none there, and a
    // thing holding the opposite mark is refused with "'名称'此位置已经设置为尽量排课！" (setting "×")
    // or "'名称'此位置已经设置为不能排课！" (setting "√") and left unchanged. `selected` are row
    // numbers in list order; `focused` is the list's current row (it need not be selected).
    RestrictionChange Click(RestrictionKind kind, const std::vector<int>& selected, int focused, int mode,
                            int day, int period);

    // ---- Teacher exclusions ----------------------------------------------------------------
    // The exclusion list: every teacher not in `selected`, by name.
    std::vector<int> ExclusionCandidates(const std::vector<int>& selected) const;
    // The two teachers form a pair, entered for either of them (the check mark shown under both).
    bool Excludes(int teacher, int other) const;
    // Checking `other`: stores the pair (T, other) for every selected teacher T that forms no pair
    // with `other` yet, either way round (a pair is stored once). Unchecking: removes the pairs of
    // T and `other`, either way round. One transaction for all of them.
    RestrictionChange SetExclusion(const std::vector<int>& selected, int other, bool excluded);

private:
    int KeyOf(RestrictionKind kind, int row) const;
    std::optional<RestrictionMatrix>& MatrixOf(RestrictionKind kind, int row);
    const std::optional<RestrictionMatrix>& MatrixOf(RestrictionKind kind, int row) const;
    int Count(RestrictionKind kind) const;

    QSqlDatabase m_db;
    WorkingSet& m_ws;
};

}  // namespace kelvora::rules
