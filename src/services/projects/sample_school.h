#pragma once
// A sample school: one complete, schedulable timetable project generated from a seed.
//
// Users trying Kelvora, tests and benchmarks need realistic data: grades and classes
// (高一(1)班 ...), Chinese teacher names, subjects with weekly counts in the three segments, a
// full teaching plan (rows without teacher, an odd/even-week pair sharing a period, synchronised
// subjects), time restrictions ("×" and "√") of teachers, subjects, classes and venues, a teacher
// exclusion pair, consecutive, venue and combined-class rules, and the period times.
//
// Schedulable by construction: the generator first builds a timetable of its own (the hidden
// solution) that obeys every hard rule the placement checks and the automatic run apply (class
// and teacher occupancy, exclusions, venue capacity and "×" cells, blocks inside one part of the
// day and inside their APSD range, no two separate lessons of one subject and teacher side by side
// within a part of the day, combined-class groups at the same times). The teaching plan is then
// counted from that timetable, and teachers' "×" cells are put only where the teacher is free in
// it. The solution is not stored as placed lessons; callers that want it (tests of the scheduler)
// can ask for it.
//
// The tight variant fills every period of every class's week except the class's own "×" cells
// (Friday evening): the main segment is full (its planned lessons equal its periods, an odd-week
// and an even-week lesson sharing one period counting as one), teachers of minor subjects teach
// across grades, and 10-20% of each teacher's cells are "×".
//
// The same options (seed included) always give the same data.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <optional>

namespace kelvora::projects {

enum class SampleSize {
    Small,   // 1 grade x 4 classes
    Medium,  // 3 grades x 8 classes
    Large,   // 6 grades x 10 classes
};

std::optional<SampleSize> ParseSampleSize(const QString& text);  // "small", "medium", "large"

struct SampleOptions {
    SampleSize size = SampleSize::Small;
    std::uint32_t seed = 1;
    QString name;  // project name; empty: DefaultSampleName
    bool tight = false;
    // Also store the hidden timetable as placed lessons (automatic, ManualKE 0) with the plan's
    // executed counts: a scheduled school, ready for the views, printing and the format change.
    bool scheduled = false;
};

// "示例学校（小）", "示例学校（中）", "示例学校（大）"; the tight variant adds "紧凑".
QString DefaultSampleName(const SampleOptions& options);

// One lesson entry of the hidden solution, in database keys (0 = none). A consecutive block is
// one entry per period with its length and position, as stored in ClassKB.
struct SampleLesson {
    int day = 0;     // ZS 2..D+1
    int period = 0;  // JS 1..P
    int classId = 0;
    int subjectId = 0;
    int teacherId = 0;
    int venueId = 0;
    int weekValidity = 0;  // YXSD
    int blockLength = 1;   // LTJS
    int blockPos = 1;      // ZXKS
};

struct SampleSummary {
    int kbid = 0;
    QString name;
    int grades = 0;
    int classes = 0;
    int teachers = 0;
    int subjects = 0;
    int planRows = 0;
    int restrictionRows = 0;
    QList<SampleLesson> solution;  // the hidden timetable the plan was counted from
};

// Creates the project in one transaction and marks it open (OpenFlag 1 on it, 0 elsewhere).
// A name already used by another project (ignoring Latin letter case) is refused. Returns the
// summary, or std::nullopt with `error` set; on error the database is unchanged.
std::optional<SampleSummary> CreateSampleSchool(const QSqlDatabase& db, const SampleOptions& options,
                                                QString* error = nullptr);

}  // namespace kelvora::projects
