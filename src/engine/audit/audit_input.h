#pragma once
// The audit's input: a flat, plain copy of one project's tables, as rows the way the database
// stores them (ClassKB lessons with their seven fields, ClassPlan rows with their counters, the
// rule tables, the "×" / "√" marks, the day layout and the six settings).
//
// Two producers fill it: the store's own small loader (store/audit_source.h), which reads the
// tables with its own SQL, and FlattenWorkingSet below, which copies the rows of a WorkingSet that
// is not saved yet. Neither goes through the engine's loader, grid index or rule lookups, so a
// fault there cannot hide itself from the audit.
//
// Things are named by an opaque id: the database key when loaded from the database, the row
// number when flattened from a WorkingSet. 0 always means none. Rows keep their stored order (the
// first venue, consecutive or combined row of a class and subject is the one in force).

#include <array>
#include <string>
#include <vector>

#include "engine/model/schedule_settings.h"

namespace kelvora {
struct WorkingSet;
}

namespace kelvora::audit {

struct Layout {
    int early = 0;      // ZAOSHANG
    int morning = 0;    // SHANGWU
    int afternoon = 0;  // XIAWU
    int evening = 0;    // WANSHANG
    int days = 5;       // D: 5, plus Saturday and Sunday when taught
    int Periods() const { return early + morning + afternoon + evening; }
};

struct Thing {
    int id = 0;
    std::string name;
};
struct Venue {
    int id = 0;
    std::string name;
    int capacity = 0;  // CDBS
};
struct Class {
    int id = 0;
    std::string name;
    int grade = 0;  // grade id
};

enum class MarkOf { Teacher, Subject, Venue, Class };
struct Mark {
    MarkOf of = MarkOf::Class;
    int id = 0;
    int day = 0;     // ZS
    int period = 0;  // JS
    int value = 0;   // PKYN: 0 "×", 1 "√"
};

// One ClassKB row.
struct Lesson {
    int klass = 0;
    int day = 0;
    int period = 0;
    int subject = 0;
    int teacher = 0;
    int venue = 0;
    int week = 0;         // YXSD
    int manual = 0;       // ManualKE
    int blockLength = 1;  // LTJS
    int blockPos = 1;     // ZXKS
};

// One ClassPlan row.
struct PlanRow {
    int grade = 0;
    int klass = 0;
    int subject = 0;
    int teacher = 0;
    int week = 0;
    std::array<int, 3> planned{};   // ZZXKS, SXWKS, WZXKS
    std::array<int, 3> executed{};  // ZZXZXJS, SXWZXJS, WZXZXJS
    std::array<int, 3> manual{};    // MZZXZXJS, MSXWZXJS, MWZXZXJS
};

struct Exclusion {
    int teacher = 0;
    int other = 0;
};
struct Consecutive {
    int klass = 0;
    int subject = 0;
    int length = 0;     // LTJS
    int times = 0;      // LTCS
    std::string where;  // APSD
};
struct VenueUse {
    int klass = 0;
    int subject = 0;
    int venue = 0;
    int mode = 0;  // SYCDFS
};
struct Combined {
    std::string group;
    int klass = 0;
    int subject = 0;
    int teacher = 0;
};

struct Snapshot {
    Layout layout;
    std::vector<Thing> teachers, subjects, grades;
    std::vector<Venue> venues;
    std::vector<Class> classes;
    std::vector<Mark> marks;
    std::vector<Lesson> lessons;  // class by class, each in stored order
    std::vector<PlanRow> plan;
    std::vector<Exclusion> exclusions;
    std::vector<Consecutive> consecutive;
    std::vector<VenueUse> venueUses;
    std::vector<Combined> combined;
    ScheduleSettings settings;
};

// Copies the rows of `ws` (ids are row numbers) without using the grid's time index or any rule
// lookup of the engine; `settings` are the run's.
Snapshot FlattenWorkingSet(const WorkingSet& ws, const ScheduleSettings& settings = {});

}  // namespace kelvora::audit
