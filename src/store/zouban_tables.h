#pragma once
// The stored students, subject choices, walking settings, blocks and teaching classes of a project
// (tables XSSet, XSXK, ZBSet, ZBKC, ZBJS, ZBCD, ZBSD, JXBSet and JXBXS, schema extensions: see
// schema.h). Rows refer to base data by key. What makes the rows valid (unique 学号, the grade's
// mode, sizes) is the service's business; these functions store what they are given, each write in
// one transaction.

#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace kelvora::store {

// Levels of a chosen subject (XSXK.XKJB, ZBKC.XKJB, JXBSet.XKJB).
inline constexpr int kLevelSelected = 1;  // 选考
inline constexpr int kLevelTested = 2;    // 学考

struct StoredChoice {
    int subjectId = 0;
    int level = kLevelSelected;
    bool operator==(const StoredChoice&) const = default;
};

struct StoredStudent {
    int id = 0;      // XSID; 0 before it is stored
    QString number;  // 学号
    QString name;
    QString gender;   // "男", "女" or empty
    int classId = 0;  // 行政班
    std::vector<StoredChoice> choices;
};

// The project's students (in 学号 order within each class, classes in key order) with their
// choices; `gradeId` 0 reads every grade.
std::vector<StoredStudent> ReadStudents(const QSqlDatabase& db, int kbid, int gradeId, QString* error);
// Adds students (their ids are ignored) and, when `replaceGradeIds` is not empty, first removes the
// students of those grades with their choices, and those grades' blocks and teaching classes
// (formed for the students removed). One transaction.
QString WriteStudents(const QSqlDatabase& db, int kbid, const std::vector<StoredStudent>& students,
                      const std::vector<int>& replaceGradeIds);

struct StoredWalkSubject {
    int subjectId = 0;
    int level = kLevelSelected;
    int hours = 0;  // weekly lessons
};
struct StoredWalkTeacher {
    int subjectId = 0;
    int teacherId = 0;
    int limit = 0;  // weekly walking lessons at most; 0 no limit
};
struct StoredWalkRoom {
    int venueId = 0;
    int seats = 0;
};
struct StoredWalkSettings {
    int gradeId = 0;
    QString mode;  // "3+1+2" or "3+3"
    int minSize = 0;
    int maxSize = 0;
    int blocks = 0;  // 0: as few as possible
    std::vector<StoredWalkSubject> subjects;
    std::vector<StoredWalkTeacher> teachers;
    std::vector<StoredWalkRoom> rooms;
};

// The grade's walking settings; `found` false (and the settings empty) when it has none.
StoredWalkSettings ReadWalkSettings(const QSqlDatabase& db, int kbid, int gradeId, bool* found,
                                    QString* error);
// Replaces the grade's walking settings.
QString WriteWalkSettings(const QSqlDatabase& db, int kbid, const StoredWalkSettings& settings);

struct StoredBlock {
    int id = 0;  // ZBSDID
    QString name;
    int hours = 0;
};
struct StoredTeachingClass {
    int id = 0;  // JXBID
    QString name;
    int subjectId = 0;
    int level = kLevelSelected;
    int teacherId = 0;
    int venueId = 0;
    int block = 0;  // index into the blocks written with it (ReadForming: the same)
    bool locked = false;
    int classId = 0;
    std::vector<int> students;  // XSID
};
struct StoredForming {
    std::vector<StoredBlock> blocks;
    std::vector<StoredTeachingClass> classes;
};

// The grade's blocks and teaching classes with their members.
StoredForming ReadForming(const QSqlDatabase& db, int kbid, int gradeId, QString* error);
// Replaces the grade's blocks, teaching classes and memberships.
QString WriteForming(const QSqlDatabase& db, int kbid, int gradeId, const StoredForming& forming);

// Moves a student from one teaching class to another (JXBXS row re-pointed). Empty on success.
QString MoveMember(const QSqlDatabase& db, int kbid, int fromClass, int toClass, int student);

// The project's base rows by key and name (key order), as the student sheet and the forming need
// them; `gradeId` is set for classes only.
struct NamedRow {
    int id = 0;
    QString name;
    int gradeId = 0;
};
struct ProjectThings {
    std::vector<NamedRow> grades, classes, subjects, teachers, venues;
};
ProjectThings ReadProjectThings(const QSqlDatabase& db, int kbid, QString* error);

}  // namespace kelvora::store
