#pragma once
// One grade's elective teaching classes as the windows and the command line use them: its
// students and walking settings read from the project, the request the former works on, and
// forming (分班) with the result stored as blocks and teaching classes.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "engine/zouban/forming.h"
#include "store/zouban_tables.h"

namespace kelvora::zouban {

// "物理选考" / "物理学考".
QString CourseName(const QString& subject, int level);
// The level's word: "选考" / "学考".
QString LevelName(int level);

struct GradeData {
    int kbid = 0;
    int gradeId = 0;
    QString gradeName;
    bool hasSettings = false;
    store::StoredWalkSettings settings;
    std::vector<store::StoredStudent> students;  // the grade's students (by their 行政班)
    store::StoredForming forming;                // the blocks and teaching classes stored
    store::ProjectThings things;

    QString SubjectName(int id) const;
    QString TeacherName(int id) const;
    QString VenueName(int id) const;
    QString ClassName(int id) const;
};

// Reads the grade named `gradeName` (trimmed, Latin letters in any case). std::nullopt with the
// message when the project or grade is missing or the database fails.
std::optional<GradeData> LoadGrade(const QSqlDatabase& db, int kbid, const QString& gradeName,
                                   QString* error);

// The forming request of a grade: one course per walking subject and level (in the settings'
// order), the students' walking courses, the teachers and rooms of the settings. `courseKeys`
// receives each course's (SubjectID, level).
FormingInput BuildFormingInput(const GradeData& grade,
                               std::vector<store::StoredChoice>* courseKeys = nullptr);

// A change of a grade's walking settings; what is not given stays as it is.
struct SettingsChange {
    std::optional<QString> mode;  // "3+1+2" or "3+3"
    std::optional<int> minSize, maxSize, blocks;
    // "物理,历史,化学:4,技术学考:2": walking subjects, each 选考 unless its name ends in 学考, with
    // its weekly lessons after ":" (else `hours`).
    std::optional<QString> subjects;
    int hours = 5;
    // "物理:张三,李四;化学:王五": who may take each subject, each with the weekly limit `limit`.
    std::optional<QString> teachers;
    int limit = 0;
    // "高二(1)班教室,走班教室1": the free rooms, each with `seats` seats (0: the largest class).
    std::optional<QString> rooms;
    int seats = 0;
};

// Applies the change to the grade's settings and stores them (`grade.settings` follows). Empty on
// success, else the message (nothing stored).
QString ChangeWalkSettings(const QSqlDatabase& db, GradeData& grade, const SettingsChange& change);
// The grade's lists in the syntax of SettingsChange: subjects ("物理:5,技术学考:2"), teachers
// ("物理:张三,李四;化学:王五") and rooms ("201,202"), to edit and give back.
struct SettingsLists {
    QString subjects, teachers, rooms;
    int limit = 0;  // the teachers' weekly limit (the largest set)
    int seats = 0;  // the rooms' seats (the largest set)
};
SettingsLists ListsOf(const GradeData& grade);

// The grade's walking settings as lines of text.
QStringList SettingsText(const GradeData& grade);

// Moves the student with 学号 `number` into the teaching class named `target`, from the class of
// the same subject and level he or she sits in; the two classes must lie in the same block (so no
// other lesson of the student moves), the target must hold fewer than the largest size and fit its
// room, and the class left must keep the smallest size. Empty on success, else why not.
QString MoveStudent(const QSqlDatabase& db, const GradeData& grade, const QString& number,
                    const QString& target);

struct FormOptions {
    int blocks = -1;   // -1: the settings' number
    int minSize = -1;  // -1: the settings' sizes
    int maxSize = -1;
    std::uint32_t seed = 1;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(int percent)> progress;
};

struct FormOutcome {
    QString error;  // a refusal or database failure (nothing changed)
    FormingStatus status = FormingStatus::NotFound;
    QStringList causes;
    FormingInput input;
    FormingResult result;
    store::StoredForming stored;  // what was stored when formed
};

// Forms the grade's teaching classes and, when formed, replaces its blocks and teaching classes.
FormOutcome FormGrade(const QSqlDatabase& db, const GradeData& grade, const FormOptions& options);

// FormGrade in its three steps, for a window that runs the middle one on a worker thread: the
// request (std::nullopt with the refusal), FormTeachingClasses, and storing what was formed.
std::optional<FormingInput> PrepareForming(const GradeData& grade, const FormOptions& options,
                                           std::vector<store::StoredChoice>& courseKeys, QString* error);
FormOutcome StoreFormed(const QSqlDatabase& db, const GradeData& grade,
                        const std::vector<store::StoredChoice>& courseKeys, FormingInput input,
                        FormingResult result);

}  // namespace kelvora::zouban
