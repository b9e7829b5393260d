#pragma once
// Consecutive-lesson (LTKE), venue-lesson (CDKE) and combined-class (HBKE) rules of the open
// project.
//
// Each add, edit or delete is one change over the classes the user selected: its statements run
// in one transaction that first locks the project (another client's change of the same project
// waits, so a duplicate check stays true until the commit), and the WorkingSet arrays (consecutive, venueRules, combined) change only
// after the commit, so a database failure leaves both as they were. A class refused for a
// duplicate is reported and skipped while the other classes go on. Placed lessons are never
// touched: the engine reads the arrays, so the next placement check and automatic run use the
// rules at once.
//
// Kept unique per project: LTKE and CDKE by (class, subject), HBKE by (group, class). New rows are
// appended to their arrays (the arrays follow the tables' key order). Group names are trimmed and
// a typed name that matches an existing group apart from the case of Latin letters names that
// group.
//
// No widgets: the rule windows call this class and show the messages it returns.

#include <QSqlDatabase>
#include <functional>
#include <QString>
#include <QStringList>
#include <vector>

#include "engine/model/working_set.h"

namespace kelvora::rules {

// "自动", "上午", "下午": the parts of the day a consecutive block may be put in (APSD).
QStringList ConsecutivePlaces();
// "每节都使用", "奇数节使用", "偶数节使用": venue use modes, stored as their positions 0, 1, 2.
QStringList VenueUseTexts();

struct RuleChange {
    enum class Status {
        Done,     // at least one class changed (messages may report others refused)
        Nothing,  // nothing to change (e.g. no selected class had the rule)
        Refused,  // input refused or every class refused: `messages` say why
        Failed,   // the database refused: `error` tells what failed; nothing changed
    };
    Status status = Status::Nothing;
    QStringList messages;  // warnings, in the order the user sees them
    QString error;
    std::vector<int> changedClasses;  // class rows whose rule was added, changed or removed
    bool inputRefused = false;        // the input itself was refused (an empty or invalid field)

    bool Changed() const { return status == Status::Done; }
};

struct ConsecutiveInput {
    int subject = 0;  // subject row, 0 = none chosen
    int length = 0;   // LTJS, 0 = empty field
    int count = 0;    // LTCS, 0 = empty field
    QString where;    // APSD text
};

struct VenueInput {
    int subject = 0;  // subject row, 0 = none chosen
    int venue = 0;    // venue row, 0 = none chosen
    int use = -1;     // kVenueEveryLesson..kVenueEvenLessons, -1 = none chosen
};

struct CombinedInput {
    QString group;    // GroupMC as typed
    int klass = 0;    // class row, 0 = none chosen
    int subject = 0;  // subject row, 0 = none chosen
    int teacher = 0;  // teacher row, 0 = no teacher (allowed)
};

class RuleService {
public:
    RuleService(const QSqlDatabase& db, WorkingSet& ws) : m_db(db), m_ws(ws) {}

    // ---- Lists the windows show -------------------------------------------------------------
    std::vector<int> ClassesOfGrade(int gradeRow) const;  // key order
    // Subjects some class of the grade has a plan row for, in key order.
    std::vector<int> PlanSubjectsOfGrade(int gradeRow) const;
    // Subjects the class has a plan row for, in key order; teachers of its plan rows of a subject.
    std::vector<int> PlanSubjectsOfClass(int klass) const;
    std::vector<int> PlanTeachersOf(int klass, int subject) const;
    // Indexes into ws.consecutive / ws.venueRules of a class's rules, in array order.
    std::vector<int> ConsecutiveOf(int klass) const;
    std::vector<int> VenueRulesOf(int klass) const;
    // The project's group names (grouped and sorted by the database); indexes into ws.combined of
    // a group.
    QStringList Groups() const;
    std::vector<int> GroupRows(const QString& group) const;
    // The existing group a typed name means (trimmed, Latin case ignored), else the trimmed text.
    QString GroupName(const QString& typed) const;

    // ---- Consecutive lessons -------------------------------------------------------------------
    // Adds the rule to every class of `classes` (list order) that has none for the subject;
    // "'班级'此连堂课已经存在！" for the others.
    RuleChange AddConsecutive(const std::vector<int>& classes, const ConsecutiveInput& input);
    // Changes the classes' rule of `oldSubject` to the input's values; a class that already has
    // a rule for a new subject is refused with the duplicate message.
    RuleChange EditConsecutive(const std::vector<int>& classes, int oldSubject, const ConsecutiveInput& input);
    // Removes the classes' rules of the subject.
    RuleChange DeleteConsecutive(const std::vector<int>& classes, int subject);

    // ---- Venue lessons -----------------------------------------------------------------------
    RuleChange AddVenueRule(const std::vector<int>& classes, const VenueInput& input);
    RuleChange EditVenueRule(const std::vector<int>& classes, int oldSubject, const VenueInput& input);
    RuleChange DeleteVenueRule(const std::vector<int>& classes, int subject);

    // ---- Combined classes --------------------------------------------------------------------
    // Adds a class to a group (a new name makes a new group);
    // "该分组中已经存在此班级，请重新选择！" when the group holds the class.
    RuleChange AddCombined(const CombinedInput& input);
    // Changes the group's row of `oldClass` to the input's class, subject and teacher (the group
    // stays). Nothing when all three are unchanged.
    RuleChange EditCombined(int oldClass, const CombinedInput& input);
    RuleChange DeleteCombined(const QString& group, int klass);

private:
    QString CheckConsecutive(const ConsecutiveInput& input) const;
    QString CheckVenue(const VenueInput& input) const;
    bool ValidClass(int klass) const { return klass >= 1 && klass <= static_cast<int>(m_ws.classes.size()); }
    // One change of a (class, subject) rule table (LTKE or CDKE) over the selected classes, in one
    // transaction. For each class: a row for `clashSubjectId` (when nonzero) refuses the class with
    // `duplicate(class)`; without a row for `requiredSubjectId` (when nonzero) the class is skipped;
    // otherwise `write(class)` changes its row. After the commit `apply(class)` runs for each
    // changed class.
    RuleChange ChangeClassRows(const QString& table, const std::vector<int>& classes, int clashSubjectId,
                               int requiredSubjectId, const std::function<QString(int)>& duplicate,
                               const std::function<QString(int)>& write, const std::function<void(int)>& apply);

    QSqlDatabase m_db;
    WorkingSet& m_ws;
};

}  // namespace kelvora::rules
