/*
 * Generates a complete sample school and writes it as a new project in one transaction. Builder
 * makes grades and classes, then one teacher per chunk of classes for each subject. It adds
 * venues, block, venue and combined-class rules, a teacher exclusion pair and "×" marks, and cuts
 * every class's lessons into units. Those units are greedily placed into a class × day × period
 * grid, with a one-swap repair and up to 40 fresh attempts, before teacher marks are added around
 * the result. InsertAll derives the plan counts from the placed grid, inserts every row with
 * indexes turned into database keys, and returns the placed lessons as the summary's solution.
 * When asked, it also stores them as lessons, then marks the project open. All randomness comes
 * from one generator seeded from the options.
 */
#include "services/projects/sample_school.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "store/projects_table.h"
#include "store/sql.h"
#include "store/working_set_store.h"

namespace kelvora::projects {
namespace {

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------------------------
// The school's fixed shape: 5 days, early 1, morning 4, afternoon 4, evening 2.

constexpr int kEarly = 1;
constexpr int kMorning = 4;
constexpr int kAfternoon = 4;
constexpr int kEvening = 2;
// 11 periods a day: 1 early, 2–5 morning, 6–9 afternoon, 10–11 evening.
constexpr int kPeriods = kEarly + kMorning + kAfternoon + kEvening;
constexpr int kDays = 5;
// Days are stored as 2 to 6; the marks below treat 4 as Wednesday and 6 as Friday.
constexpr int kFirstDay = 2;
constexpr int kLastDay = kFirstDay + kDays - 1;
// With the shape above: first main period 2, last morning period 5, last main period 9.
constexpr int kFirstMain = kEarly + 1;
constexpr int kLastMorning = kEarly + kMorning;
constexpr int kLastMain = kEarly + kMorning + kAfternoon;

enum Part { kPartEarly, kPartMorning, kPartAfternoon, kPartEvening };

// Maps a period to its part of the day, for example 5 → morning, 6 → afternoon, 10 → evening;
// blocks and the adjacency check must stay within one part.
int PartOf(int period) {
    if (period <= kEarly) return kPartEarly;
    if (period <= kLastMorning) return kPartMorning;
    if (period <= kLastMain) return kPartAfternoon;
    return kPartEvening;
}

// Segment 0 early, 1 main (morning and afternoon together), 2 evening; the index matches the
// early/main/evening counts and the three plan count columns.
int SegmentOf(int period) {
    const int part = PartOf(period);
    return part == kPartEarly ? 0 : part == kPartEvening ? 2 : 1;
}

// Indexed by period − 1; one SJSet row is written per entry.
const char16_t* const kPeriodTimes[kPeriods] = {
    u"07:20-08:00", u"08:10-08:55", u"09:05-09:50", u"10:10-10:55", u"11:05-11:50", u"14:00-14:45",
    u"14:55-15:40", u"15:50-16:35", u"16:45-17:30", u"19:00-19:45", u"19:55-20:40",
};

// Who teaches a subject across classes: within one grade, always across grades, or across grades
// in the tight variant only.
enum class Spread { InGrade, AcrossGrades, AcrossGradesWhenTight };

// Each two-element count is indexed by the variant through Count: 0 normal, 1 tight.
struct SubjectSpec {
    const char16_t* name;
    int level;              // SubjectJB
    int early[2];           // ZZXKS per class: normal, tight
    int main[2];            // SXWKS
    int evening[2];         // WZXKS
    int classesPerTeacher;  // 0: the subject has no teacher
    Spread spread;
    int weekValidity;  // YXSD of its plan rows
};

// Main segment: normal 37 of 40 periods, tight 40 (音乐 odd weeks and 美术 even weeks share one).
// Early: normal 4 of 5, tight 5 (a Chinese or English teacher has two classes: 4 of his 5 early
// periods). Evening: 8 of 10, tight 8 of the 8 left by Friday's "×".
const SubjectSpec kSubjects[] = {
    {u"语文", 1, {2, 2}, {6, 6}, {1, 1}, 2, Spread::InGrade, 0},
    {u"数学", 1, {0, 0}, {6, 6}, {2, 2}, 2, Spread::InGrade, 0},
    {u"英语", 1, {2, 2}, {5, 5}, {1, 1}, 2, Spread::InGrade, 0},
    {u"物理", 2, {0, 0}, {3, 3}, {1, 1}, 3, Spread::InGrade, 0},
    {u"化学", 2, {0, 0}, {3, 3}, {1, 1}, 3, Spread::InGrade, 0},
    {u"生物", 2, {0, 0}, {2, 3}, {0, 0}, 4, Spread::InGrade, 0},
    {u"政治", 3, {0, 0}, {2, 2}, {0, 0}, 5, Spread::AcrossGradesWhenTight, 0},
    {u"历史", 3, {0, 0}, {2, 2}, {0, 0}, 5, Spread::AcrossGradesWhenTight, 0},
    {u"地理", 3, {0, 0}, {2, 2}, {0, 0}, 5, Spread::AcrossGradesWhenTight, 0},
    {u"体育", 3, {0, 0}, {3, 3}, {0, 0}, 4, Spread::InGrade, 0},
    {u"音乐", 3, {0, 0}, {1, 1}, {0, 0}, 8, Spread::AcrossGrades, 1},
    {u"美术", 3, {0, 0}, {1, 1}, {0, 0}, 8, Spread::AcrossGrades, 2},
    {u"信息技术", 3, {0, 0}, {1, 1}, {0, 0}, 8, Spread::AcrossGrades, 0},
    {u"通用技术", 3, {0, 0}, {0, 1}, {0, 0}, 10, Spread::AcrossGrades, 0},
    {u"心理健康", 3, {0, 0}, {0, 1}, {0, 0}, 10, Spread::AcrossGrades, 0},
    {u"班会", 3, {0, 0}, {1, 1}, {0, 0}, 0, Spread::InGrade, 0},
    {u"自习", 3, {0, 1}, {0, 0}, {2, 2}, 0, Spread::InGrade, 0},
};
// The index constants below must follow the order of kSubjects: 0 语文, 1 数学, 3 物理, 4 化学 … 12 信息技术.
constexpr int kSubjectCount = int(std::size(kSubjects));
constexpr int kChinese = 0, kMath = 1, kPhysics = 3, kChemistry = 4, kBiology = 5, kHistory = 7,
              kGeography = 8, kSports = 9, kMusic = 10, kArt = 11, kComputing = 12;

const char16_t* const kSurnames[] = {
    u"王", u"李", u"张", u"刘", u"陈", u"杨", u"黄", u"赵", u"吴", u"周", u"徐",   u"孙",   u"马", u"朱",
    u"胡", u"郭", u"何", u"高", u"林", u"罗", u"郑", u"梁", u"谢", u"宋", u"唐",   u"许",   u"韩", u"冯",
    u"邓", u"曹", u"彭", u"曾", u"肖", u"田", u"董", u"袁", u"潘", u"于", u"蒋",   u"蔡",   u"余", u"杜",
    u"叶", u"程", u"苏", u"魏", u"吕", u"丁", u"任", u"沈", u"姚", u"卢", u"姜",   u"崔",   u"钟", u"谭",
    u"陆", u"汪", u"范", u"金", u"石", u"廖", u"贾", u"夏", u"韦", u"方", u"白",   u"邹",   u"孟", u"熊",
    u"秦", u"邱", u"江", u"尹", u"薛", u"段", u"雷", u"侯", u"龙", u"史", u"陶",   u"黎",   u"贺", u"顾",
    u"毛", u"郝", u"龚", u"邵", u"万", u"钱", u"严", u"武", u"戴", u"孔", u"欧阳", u"司马",
};
const char16_t* const kGivenNames[] = {
    u"伟",   u"芳",   u"娜",   u"敏",   u"静",   u"丽",   u"强",   u"磊",   u"军",   u"洋",
    u"勇",   u"艳",   u"杰",   u"娟",   u"涛",   u"明",   u"超",   u"秀英", u"霞",   u"平",
    u"刚",   u"桂英", u"华",   u"建华", u"文",   u"玉兰", u"红",   u"俊",   u"鑫",   u"婷",
    u"雪",   u"琳",   u"晨",   u"欣",   u"宇",   u"浩",   u"凯",   u"鹏",   u"辉",   u"斌",
    u"志强", u"海燕", u"丹",   u"萍",   u"玲",   u"慧",   u"颖",   u"倩",   u"博",   u"帆",
    u"晓东", u"晓燕", u"春梅", u"国庆", u"建国", u"文静", u"思远", u"雨桐", u"嘉怡", u"一鸣",
    u"振华", u"立新", u"红梅", u"淑芬", u"永刚", u"海涛", u"佳琪", u"梦瑶", u"天宇", u"浩然",
    u"志伟", u"晓明", u"丽华", u"秀兰", u"金凤", u"德胜", u"少华", u"美玲", u"家豪", u"子轩",
};

// Portable draws: the standard distributions differ between libraries, and the same seed must
// give the same school everywhere.
class Random {
public:
    explicit Random(std::uint32_t seed) : m_gen(seed) {}
    // Modulo of the raw 32-bit draw; for n ≤ 1 it returns 0 without drawing, so the generator does
    // not advance.
    int Below(int n) { return n <= 1 ? 0 : int(m_gen() % std::uint32_t(n)); }
    // Divides by 2^32, giving a value in [0, 1).
    double Unit() { return double(m_gen()) / 4294967296.0; }
    template <typename T>
    void Shuffle(std::vector<T>& v) {
        // Fisher–Yates from the back: element i swaps with a position drawn from 0..i.
        for (int i = int(v.size()) - 1; i > 0; --i) std::swap(v[size_t(i)], v[size_t(Below(i + 1))]);
    }

private:
    std::mt19937 m_gen;
};

// ---------------------------------------------------------------------------------------------
// The school before it reaches the database: indexes instead of keys, -1 for none.

struct ClassSpec {
    QString name;
    // grade indexes m_grades; indexInGrade (0-based) selects which rules a class gets, for example
    // 1 for the physics block, lab rule and sports group.
    int grade = 0;
    int indexInGrade = 0;
};

struct TeacherSpec {
    QString name;
    QString note;
    int load = 0;  // lessons assigned, used to order the construction
};

struct VenueSpec {
    QString name;
    // How many classes may use the venue in one cell.
    int capacity = 1;
    QString keeper;
};

struct ConsecutiveSpec {
    // length cells per block, count blocks; where is "上午", "下午" or "自动", the last placing the
    // block in either part.
    int klass, subject, length, count;
    QString where;  // APSD
};
struct VenueRuleSpec {
    // use 0: every lesson of the subject; 1: odd-numbered lessons; 2: even-numbered ones, as the
    // solution walk below counts them. Construction only honours use 0 rules.
    int klass, subject, venue, use;
};
struct GroupSpec {
    QString name;
    std::vector<int> classes;
    // Indexes into m_subjects order and m_teachers.
    int subject, teacher;
};
struct Mark {
    // value is stored as PKYN; only marks with value 0 become hard limits for construction
    // (m_crossed), while value 1 marks are written but not consulted.
    int kind;  // 0 teacher, 1 subject, 2 class, 3 venue
    int thing, day, period, value;
};

// One lesson in one cell; blockLength and blockPos are filled by Place for each cell of a block.
struct Entry {
    int subject = -1;
    int teacher = -1;
    int weekValidity = 0;
    int blockLength = 1;
    int blockPos = 1;
    int venue = -1;  // venue counted against capacity during construction
};

// A unit of the construction: what goes into one cell (or one block of cells) of one or more
// classes at once.
struct Unit {
    std::vector<int> classes;    // several for a combined-class group
    std::vector<Entry> entries;  // two for an odd/even pair
    int segment = 1;
    int length = 1;
    int allowedPart = -1;  // blocks: kPartMorning / kPartAfternoon, -1 either
    int category = 4;      // construction order: 0 group, 1 block, 2 pair, 3 venue, 4 other
    int load = 0;
    int day = 0, period = 0;  // placement; 0 while unplaced
    // Only simple units, one class, one lesson, one cell, can be moved or repaired by TryRepair.
    bool Simple() const { return classes.size() == 1 && entries.size() == 1 && length == 1; }
};

// Build must run first; InsertAll then reads the public members. m_opt is a reference, so the
// options must outlive the builder.
class Builder {
public:
    Builder(const SampleOptions& options) : m_opt(options), m_rng(options.seed) {}

    void Build();

    const SampleOptions& m_opt;
    Random m_rng;
    QStringList m_grades;
    std::vector<ClassSpec> m_classes;
    std::vector<TeacherSpec> m_teachers;
    std::vector<VenueSpec> m_venues;
    // -1 for a subject without a teacher (班会, 自习) or one without lessons in this variant.
    std::vector<std::array<int, kSubjectCount>> m_teacherOf;  // [class][subject] -> teacher
    std::vector<ConsecutiveSpec> m_consecutive;
    std::vector<VenueRuleSpec> m_venueRules;
    std::vector<GroupSpec> m_groups;
    // Two teacher indexes that may not teach in the same cell; Feasible checks both directions.
    std::pair<int, int> m_exclusion{-1, -1};
    std::vector<Mark> m_marks;
    std::vector<Unit> m_units;
    // cells[class][day - 2][period - 1]
    std::vector<std::vector<std::vector<std::vector<Entry>>>> m_cells;

private:
    void MakeGradesAndClasses();
    void MakeTeachers();
    void MakeRules();
    void MakeUnits();
    bool Construct();
    void MarkTeacherCells();

    bool Feasible(const Unit& u, int day, int period) const;
    void Place(Unit& u, int day, int period);
    void Remove(Unit& u);
    bool TryPlace(int unit);
    bool TryRepair(int unit);
    // A teacher index below 0 is never busy, so teacherless lessons never clash.
    bool Busy(int teacher, int day, int period) const {
        return teacher >= 0 && m_busy[size_t(teacher)][size_t(day - kFirstDay)][size_t(period - 1)];
    }
    std::vector<Entry>& Cell(int c, int day, int period) {
        return m_cells[size_t(c)][size_t(day - kFirstDay)][size_t(period - 1)];
    }
    const std::vector<Entry>& Cell(int c, int day, int period) const {
        return m_cells[size_t(c)][size_t(day - kFirstDay)][size_t(period - 1)];
    }
    // Looks only at value-0 marks made before construction; teacher marks added afterwards are not
    // in m_crossed.
    bool Marked(int kind, int thing, int day, int period) const {
        return m_crossed.count({kind, thing, day, period}) > 0;
    }
    int Count(int tight, const int (&counts)[2]) const { return counts[tight]; }

    // Sized per attempt by Construct.
    std::vector<std::vector<std::vector<bool>>> m_busy;     // [teacher][day][period]
    std::vector<std::vector<std::vector<int>>> m_venueUse;  // [venue][day][period]
    std::set<std::array<int, 4>> m_crossed;                 // "×" cells known before construction
    // Units placed so far, per class, in placement order; TryRepair picks the lesson to move from
    // here.
    std::vector<std::vector<int>> m_unitsOfClass;
};

// Small: 1 grade × 4 = 4 classes; Medium: 3 × 8 = 24; Large: 6 × 10 = 60, named like "高一(1)班".
void Builder::MakeGradesAndClasses() {
    int perGrade = 4;
    switch (m_opt.size) {
        case SampleSize::Small:
            m_grades = {u"高一"_s};
            break;
        case SampleSize::Medium:
            m_grades = {u"高一"_s, u"高二"_s, u"高三"_s};
            perGrade = 8;
            break;
        case SampleSize::Large:
            m_grades = {u"初一"_s, u"初二"_s, u"初三"_s, u"高一"_s, u"高二"_s, u"高三"_s};
            perGrade = 10;
            break;
    }
    for (int g = 0; g < m_grades.size(); ++g)
        for (int i = 0; i < perGrade; ++i)
            m_classes.push_back({u"%1(%2)班"_s.arg(m_grades[g]).arg(i + 1), g, i});
}

// One teacher per chunk of classesPerTeacher consecutive classes; an in-grade subject also starts
// a new teacher at each grade change. For example, medium physics (3 per teacher, 8 classes a
// grade) gets chunks of 3, 3, 2 in each grade, 9 teachers in all. A teacher's note is the subject
// name and the load is the subject's lessons per class times the classes taken.
void Builder::MakeTeachers() {
    const int tight = m_opt.tight ? 1 : 0;
    std::set<QString> used;
    // Draws a random surname and given name until it finds one not used yet, so teacher names are
    // distinct.
    auto newName = [&] {
        for (;;) {
            const QString name = QString::fromUtf16(kSurnames[m_rng.Below(int(std::size(kSurnames)))]) +
                                 QString::fromUtf16(kGivenNames[m_rng.Below(int(std::size(kGivenNames)))]);
            if (used.insert(name).second) return name;
        }
    };
    m_teacherOf.assign(m_classes.size(), {});
    for (auto& row : m_teacherOf) row.fill(-1);
    for (int s = 0; s < kSubjectCount; ++s) {
        const SubjectSpec& subjectDef = kSubjects[s];
        if (subjectDef.classesPerTeacher == 0) continue;
        const bool across = subjectDef.spread == Spread::AcrossGrades ||
                            (subjectDef.spread == Spread::AcrossGradesWhenTight && m_opt.tight);
        const int lessons = Count(tight, subjectDef.early) + Count(tight, subjectDef.main) + Count(tight, subjectDef.evening);
        // 通用技术 and 心理健康 have no lessons in the normal variant, so they get no teacher there.
        if (lessons == 0) continue;
        int inChunk = subjectDef.classesPerTeacher;
        int lastGrade = -1;
        for (int c = 0; c < int(m_classes.size()); ++c) {
            // inChunk starts full, so the first class always opens a teacher.
            if (inChunk == subjectDef.classesPerTeacher || (!across && m_classes[size_t(c)].grade != lastGrade)) {
                m_teachers.push_back({newName(), QString::fromUtf16(subjectDef.name), 0});
                inChunk = 0;
            }
            lastGrade = m_classes[size_t(c)].grade;
            ++inChunk;
            m_teacherOf[size_t(c)][size_t(s)] = int(m_teachers.size()) - 1;
            m_teachers.back().load += lessons;
        }
    }
}

void Builder::MakeRules() {
    const int classes = int(m_classes.size());
    // Venues sized so that the week has room for their lessons. The sports field is roomy: with a
    // combined-class group, a nearly full field turns the automatic run's class-by-class search
    // into a long backtrack (the group's second class finds the field full where the first class
    // was put), which is not what a sample school should show.
    const int sportsCapacity = std::max(4, int(std::ceil(3.0 * classes / 34.0 * 3.0)));
    const int labCapacity = int(m_grades.size());
    m_venues = {
        {u"操场"_s, sportsCapacity, u"体育组"_s},
        {u"计算机房"_s, std::max(1, (classes + 29) / 30), u"信息中心"_s},
        {u"物理实验室"_s, labCapacity, u"理化生组"_s},
        {u"音乐教室"_s, 1, u"艺术组"_s},
        {u"报告厅"_s, 4, u"办公室"_s},
    };
    // Positions in m_venues above.
    constexpr int kField = 0, kComputerRoom = 1, kPhysicsLab = 2;

    for (int c = 0; c < classes; ++c) {
        const ClassSpec& k = m_classes[size_t(c)];
        // The first three classes of each grade get one double lesson each: Chinese in the
        // morning, physics in the afternoon, maths in either part.
        if (k.indexInGrade == 0) m_consecutive.push_back({c, kChinese, 2, 1, u"上午"_s});
        if (k.indexInGrade == 1) m_consecutive.push_back({c, kPhysics, 2, 1, u"下午"_s});
        if (k.indexInGrade == 2) m_consecutive.push_back({c, kMath, 2, 1, u"自动"_s});
        m_venueRules.push_back({c, kSports, kField, 0});
        m_venueRules.push_back({c, kComputing, kComputerRoom, 0});
        // Odd-numbered physics lessons in the lab; the lab holds every such class at once.
        if (k.indexInGrade == 1) m_venueRules.push_back({c, kPhysics, kPhysicsLab, 1});
        // Combined-class sports: the first two classes of a grade, one teacher.
        if (k.indexInGrade == 1) {
            // The group's second class takes the first class's sports teacher, so one teacher
            // serves both.
            const int first = c - 1;
            m_teacherOf[size_t(c)][kSports] = m_teacherOf[size_t(first)][kSports];
            m_groups.push_back({m_grades[k.grade] + u"体育合班"_s,
                                {first, c},
                                kSports,
                                m_teacherOf[size_t(first)][kSports]});
        }
    }
    // Class 0's history and geography teachers; they are different teachers because every teacher
    // comes from one subject.
    m_exclusion = {m_teacherOf[0][kHistory], m_teacherOf[0][kGeography]};

    // "×" cells known before the timetable: subject, venue and class marks.
    const int day0 = kFirstDay;
    for (int d = day0; d <= kLastDay; ++d) {
        // Value 0 forbids sports in period 2 of each day; the maths marks with value 1 are
        // preferences only.
        m_marks.push_back({1, kSports, d, kFirstMain, 0});  // no sports in the first lesson
        m_marks.push_back({1, kMath, d, kFirstMain, 1});    // maths preferably early
        m_marks.push_back({1, kMath, d, kFirstMain + 1, 1});
    }
    // Day 4 period 9 closes the field, day 6 period 9 the lab.
    m_marks.push_back({3, kField, 4, kLastMain, 0});  // Wednesday's assembly
    m_marks.push_back({3, kPhysicsLab, 6, kLastMain, 0});
    for (int c = 0; c < classes; ++c) {
        const ClassSpec& k = m_classes[size_t(c)];
        if (m_opt.tight) {
            // Boarders go home on Friday evening.
            for (int p = kLastMain + 1; p <= kPeriods; ++p) m_marks.push_back({2, c, kLastDay, p, 0});
        } else if (k.indexInGrade == 0) {
            // Normal: only the first class of each grade loses periods 8 and 9 on day 6.
            m_marks.push_back({2, c, kLastDay, kLastMain - 1, 0});
            m_marks.push_back({2, c, kLastDay, kLastMain, 0});
        }
        // Value 1 marks for periods 2–5 of day 2 on each grade's second class.
        if (k.indexInGrade == 1)
            for (int p = kFirstMain; p <= kLastMorning; ++p) m_marks.push_back({2, c, day0, p, 1});
    }
    for (const Mark& m : m_marks)
        if (m.value == 0) m_crossed.insert({m.kind, m.thing, m.day, m.period});
}

// Turns every class's lessons into units, with category deciding the construction order. Combined
// sports groups come first, then double-lesson blocks, then music/art pairs, then lessons with a
// venue, then the rest. add gives a unit the highest load among its teachers.
void Builder::MakeUnits() {
    const int tight = m_opt.tight ? 1 : 0;
    auto venueOf = [&](int c, int s) {
        for (const VenueRuleSpec& r : m_venueRules)
            if (r.klass == c && r.subject == s && r.use == 0) return r.venue;
        return -1;
    };
    auto entry = [&](int c, int s) {
        Entry e;
        e.subject = s;
        e.teacher = m_teacherOf[size_t(c)][size_t(s)];
        e.weekValidity = kSubjects[s].weekValidity;
        e.venue = venueOf(c, s);
        return e;
    };
    auto add = [&](Unit u) {
        for (const Entry& e : u.entries)
            if (e.teacher >= 0) u.load = std::max(u.load, m_teachers[size_t(e.teacher)].load);
        m_units.push_back(std::move(u));
    };
    // One unit per main-segment sports lesson of the group, covering both classes and using the
    // first class's teacher and venue; Place counts both classes against the field's capacity.
    for (const GroupSpec& g : m_groups)
        for (int i = 0; i < Count(tight, kSubjects[g.subject].main); ++i)
            add({g.classes, {entry(g.classes[0], g.subject)}, 1, 1, -1, 0});

    for (int c = 0; c < int(m_classes.size()); ++c) {
        for (int s = 0; s < kSubjectCount; ++s) {
            const SubjectSpec& subjectDef = kSubjects[s];
            const bool grouped = std::any_of(m_groups.begin(), m_groups.end(), [&](const GroupSpec& g) {
                return g.subject == s && std::find(g.classes.begin(), g.classes.end(), c) != g.classes.end();
            });
            if (s == kArt) continue;  // placed with music as an odd/even pair
            for (int seg = 0; seg < 3; ++seg) {
                int n = seg == 0   ? Count(tight, subjectDef.early)
                        : seg == 1 ? Count(tight, subjectDef.main)
                                   : Count(tight, subjectDef.evening);
                // Grouped classes take no separate main sports lessons; the group units above
                // already hold them.
                if (seg == 1 && grouped) continue;
                if (seg == 1 && s == kMusic) {
                    // min(1, 1) = 1: the music lesson and the art lesson share one cell as a
                    // single two-entry unit, so art itself is skipped above.
                    const int pairs = std::min(n, Count(tight, kSubjects[kArt].main));
                    for (int i = 0; i < pairs; ++i)
                        add({{c}, {entry(c, kMusic), entry(c, kArt)}, 1, 1, -1, 2});
                    continue;
                }
                if (seg == 1) {
                    for (const ConsecutiveSpec& r : m_consecutive) {
                        if (r.klass != c || r.subject != s) continue;
                        // Only "上午" and "下午" restrict the part; "自动" gives −1.
                        const int part = r.where == u"上午"_s   ? kPartMorning
                                         : r.where == u"下午"_s ? kPartAfternoon
                                                                : -1;
                        // Block lessons come out of the segment's count: Chinese main 6 with a
                        // 2-length block gives one block unit and 4 single units.
                        for (int b = 0; b < r.count && n >= r.length; ++b, n -= r.length) {
                            Unit u{{c}, {}, 1, r.length, part, 1};
                            u.entries.push_back(entry(c, s));
                            add(u);
                        }
                    }
                }
                for (int i = 0; i < n; ++i) {
                    Entry e = entry(c, s);
                    // Lessons with a use-0 venue (sports, computing) get category 3, others 4.
                    add({{c}, {e}, seg, 1, -1, e.venue >= 0 ? 3 : 4});
                }
            }
        }
    }
}

// A unit fits at (day, period) when all of these hold. Its cells stay within one segment and one
// part, so a 2-length block at 5 is refused because 6 is afternoon. The part must match any
// block's allowed part. The classes' cells must be empty and not crossed, and no subject or venue
// mark may lie on them. No teacher may be busy, nor the exclusion partner of one. Each venue must
// have room for all the unit's classes.
bool Builder::Feasible(const Unit& u, int day, int period) const {
    const int last = period + u.length - 1;
    if (last > kPeriods || SegmentOf(period) != u.segment || PartOf(last) != PartOf(period)) return false;
    if (u.allowedPart >= 0 && PartOf(period) != u.allowedPart) return false;
    for (int p = period; p <= last; ++p) {
        for (int c : u.classes)
            if (!Cell(c, day, p).empty() || Marked(2, c, day, p)) return false;
        for (const Entry& e : u.entries) {
            if (Marked(1, e.subject, day, p)) return false;
            if (e.teacher >= 0) {
                if (Busy(e.teacher, day, p)) return false;
                if (e.teacher == m_exclusion.first && Busy(m_exclusion.second, day, p)) return false;
                if (e.teacher == m_exclusion.second && Busy(m_exclusion.first, day, p)) return false;
            }
            if (e.venue >= 0) {
                if (Marked(3, e.venue, day, p)) return false;
                const int use = m_venueUse[size_t(e.venue)][size_t(day - kFirstDay)][size_t(p - 1)];
                if (use + int(u.classes.size()) > m_venues[size_t(e.venue)].capacity) return false;
            }
        }
    }
    // No separate lesson of the same subject and teacher directly before or after, within the part.
    for (int c : u.classes) {
        for (int q : {period - 1, last + 1}) {
            if (q < 1 || q > kPeriods || PartOf(q) != PartOf(period)) continue;
            for (const Entry& other : Cell(c, day, q))
                for (const Entry& e : u.entries)
                    if (other.subject == e.subject && other.teacher == e.teacher) return false;
        }
    }
    return true;
}

// Copies each entry with its block position into every class of the unit and marks teachers busy.
// It adds the number of classes to each venue's use, for example 2 on the field for a sports
// group.
void Builder::Place(Unit& u, int day, int period) {
    u.day = day;
    u.period = period;
    for (int i = 0; i < u.length; ++i) {
        const int p = period + i;
        for (Entry e : u.entries) {
            e.blockLength = u.length;
            e.blockPos = i + 1;
            for (int c : u.classes) Cell(c, day, p).push_back(e);
            if (e.teacher >= 0) m_busy[size_t(e.teacher)][size_t(day - kFirstDay)][size_t(p - 1)] = true;
            if (e.venue >= 0)
                m_venueUse[size_t(e.venue)][size_t(day - kFirstDay)][size_t(p - 1)] += int(u.classes.size());
        }
    }
}

// Clears the whole cell of each class, which is right because Feasible only places into empty
// cells, so a cell holds one unit's entries. Busy flags and venue use are undone, and day and
// period return to 0.
void Builder::Remove(Unit& u) {
    for (int i = 0; i < u.length; ++i) {
        const int p = u.period + i;
        for (int c : u.classes) Cell(c, u.day, p).clear();
        for (const Entry& e : u.entries) {
            if (e.teacher >= 0) m_busy[size_t(e.teacher)][size_t(u.day - kFirstDay)][size_t(p - 1)] = false;
            if (e.venue >= 0)
                m_venueUse[size_t(e.venue)][size_t(u.day - kFirstDay)][size_t(p - 1)] -=
                    int(u.classes.size());
        }
    }
    u.day = u.period = 0;
}

// Scores every feasible cell as lessons of the same subject already on that day × 1000 plus a
// random 1..1000 and keeps the lowest. Any day without the subject (1..1000) beats a day holding
// one lesson (1001..2000). The count uses the first class and first entry only.
bool Builder::TryPlace(int index) {
    Unit& u = m_units[size_t(index)];
    int bestDay = 0, bestPeriod = 0, bestScore = 0;
    for (int d = kFirstDay; d <= kLastDay; ++d) {
        // Spread a subject over the week: days that already hold it come last.
        int sameDay = 0;
        for (int p = 1; p <= kPeriods; ++p)
            for (const Entry& e : Cell(u.classes[0], d, p))
                if (e.subject == u.entries[0].subject) ++sameDay;
        for (int p = 1; p <= kPeriods; ++p) {
            if (!Feasible(u, d, p)) continue;
            // One draw per feasible cell, so the generator's sequence depends on how many cells
            // fit.
            const int score = sameDay * 1000 + m_rng.Below(1000) + 1;
            if (bestDay == 0 || score < bestScore) {
                bestDay = d;
                bestPeriod = p;
                bestScore = score;
            }
        }
    }
    // bestDay 0 means no cell fitted; the unit stays unplaced.
    if (bestDay == 0) return false;
    Place(u, bestDay, bestPeriod);
    return true;
}

// Moves one simple lesson of the same class out of the way: it goes to a free cell of the class,
// the unit takes its place.
bool Builder::TryRepair(int index) {
    Unit& u = m_units[size_t(index)];
    if (!u.Simple()) return false;
    const int c = u.classes[0];
    std::vector<std::pair<int, int>> freeCells;
    for (int d = kFirstDay; d <= kLastDay; ++d)
        for (int p = 1; p <= kPeriods; ++p)
            if (SegmentOf(p) == u.segment && Cell(c, d, p).empty() && !Marked(2, c, d, p))
                freeCells.push_back({d, p});
    m_rng.Shuffle(freeCells);
    std::vector<int> others = m_unitsOfClass[size_t(c)];
    m_rng.Shuffle(others);
    for (auto [d, p] : freeCells) {
        for (int vi : others) {
            Unit& v = m_units[size_t(vi)];
            if (vi == index || !v.Simple() || v.day == 0 || v.segment != u.segment) continue;
            const int oldDay = v.day, oldPeriod = v.period;
            Remove(v);
            if (Feasible(v, d, p)) {
                Place(v, d, p);
                if (Feasible(u, oldDay, oldPeriod)) {
                    Place(u, oldDay, oldPeriod);
                    return true;
                }
                Remove(v);
            }
            Place(v, oldDay, oldPeriod);
        }
    }
    return false;
}

// Resets all grids and placements so each attempt starts empty. Units are shuffled, then stably
// sorted by category and by higher teacher load first, so ties keep the shuffled order and every
// attempt differs.
bool Builder::Construct() {
    const size_t classes = m_classes.size();
    m_cells.assign(classes, std::vector<std::vector<std::vector<Entry>>>(
                                kDays, std::vector<std::vector<Entry>>(kPeriods)));
    m_busy.assign(m_teachers.size(), std::vector<std::vector<bool>>(kDays, std::vector<bool>(kPeriods)));
    m_venueUse.assign(m_venues.size(), std::vector<std::vector<int>>(kDays, std::vector<int>(kPeriods)));
    m_unitsOfClass.assign(classes, {});
    for (Unit& u : m_units) u.day = u.period = 0;

    std::vector<int> order(m_units.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    m_rng.Shuffle(order);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Unit& x = m_units[size_t(a)];
        const Unit& y = m_units[size_t(b)];
        if (x.category != y.category) return x.category < y.category;
        return x.load > y.load;
    });
    bool complete = true;
    for (int i : order) {
        // A unit counts for repairs only once placed.
        if (TryPlace(i) || TryRepair(i)) {
            for (int c : m_units[size_t(i)].classes) m_unitsOfClass[size_t(c)].push_back(i);
        } else {
            // Failed units stay unplaced; the next attempt starts over.
            complete = false;
        }
    }
    return complete;
}

// Runs after construction, so each value-0 teacher mark lies on a cell where that teacher has no
// lesson and the constructed timetable still fits. Tight: each teacher gets round(55 × (0.10 +
// 0.10 × u)) crossed cells, 6 to 11, at random free cells.
void Builder::MarkTeacherCells() {
    for (int t = 0; t < int(m_teachers.size()); ++t) {
        std::vector<std::pair<int, int>> freeCells;
        for (int d = kFirstDay; d <= kLastDay; ++d)
            for (int p = 1; p <= kPeriods; ++p)
                if (!Busy(t, d, p)) freeCells.push_back({d, p});
        if (m_opt.tight) {
            const int cells = kDays * kPeriods;
            const int wanted = int(std::lround(cells * (0.10 + 0.10 * m_rng.Unit())));
            m_rng.Shuffle(freeCells);
            for (int i = 0; i < std::min(wanted, int(freeCells.size())); ++i)
                m_marks.push_back({0, t, freeCells[size_t(i)].first, freeCells[size_t(i)].second, 0});
        } else if (t % 4 == 0) {
            // A free half day, where the timetable leaves the teacher free.
            const int day = kFirstDay + (t / 4) % kDays;
            for (auto [d, p] : freeCells)
                if (d == day && PartOf(p) == kPartAfternoon) m_marks.push_back({0, t, d, p, 0});
        }
        // Teachers 1, 6, 11 … get value-1 marks on periods 2–5 of day 2, 3, 4 … in turn, except
        // where that teacher already has a value-0 mark for the cell.
        if (t % 5 == 1) {
            const int day = kFirstDay + (t / 5) % kDays;
            for (int p = kFirstMain; p <= kLastMorning; ++p) {
                const bool crossed = std::any_of(m_marks.begin(), m_marks.end(), [&](const Mark& m) {
                    return m.kind == 0 && m.thing == t && m.day == day && m.period == p;
                });
                if (!crossed) m_marks.push_back({0, t, day, p, 1});
            }
        }
    }
}

// The order matters: the rules need m_teacherOf, the units need the rules and teacher loads, and
// the teacher marks need the busy grid from construction.
void Builder::Build() {
    MakeGradesAndClasses();
    MakeTeachers();
    MakeRules();
    MakeUnits();
    // The greedy construction with repairs nearly always completes at once; a few fresh tries
    // make the tight variant complete for every seed.
    for (int attempt = 0; attempt < 40; ++attempt)
        if (Construct()) break;
    MarkTeacherCells();
}

// ---------------------------------------------------------------------------------------------
// Writing

struct PlanCount {
    // Lessons per segment; weekValidity is that of the last entry counted.
    std::array<int, 3> counts{};
    int weekValidity = 0;
};

// Writes every row of the project through the caller's transaction and returns the first error, or
// MarkProjectOpen's result. After a failure, insert runs no further statement and returns 0, so
// later keys are 0 until err is checked.
QString InsertAll(const QSqlDatabase& db, const Builder& b, const QString& name, bool scheduled,
                  SampleSummary& out) {
    // 1 makes the plan's executed counts equal to its lesson counts; 0 leaves them 0 when no
    // lessons are stored.
    const int placed = scheduled ? 1 : 0;  // the plan counts its lessons as executed when they are stored
    QString err;
    auto insert = [&](const QString& sql, const QVariantList& values) -> int {
        if (!err.isEmpty()) return 0;
        const auto id = store::Insert(db, sql, values, &err);
        return id.value_or(0);
    };
    // No weekend, 66 × 30 cells, OpenFlag 0 until MarkProjectOpen at the end.
    const int kbid = insert(
        u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, "
        "RowH, OpenFlag) VALUES (?, ?, ?, ?, ?, 0, 0, 66, 30, 0)"_s,
        {name, kEarly, kMorning, kAfternoon, kEvening});
    for (int p = 1; p <= kPeriods; ++p)
        insert(u"INSERT INTO SJSet (KBID, JS, SJ) VALUES (?, ?, ?)"_s,
               {kbid, p, QString::fromUtf16(kPeriodTimes[p - 1])});

    std::vector<int> gradeIds;
    for (const QString& g : b.m_grades)
        gradeIds.push_back(insert(u"INSERT INTO GradeSet (KBID, GradeMC, GradeBZ) VALUES (?, ?, ?)"_s,
                                  {kbid, g, g.startsWith(u"初"_s) ? u"初中部"_s : u"高中部"_s}));

    // Plan counted from the constructed timetable: (class, subject, teacher) -> per segment.
    std::map<std::array<int, 3>, PlanCount> plan;
    // The plan is counted from the placed grid rather than from kSubjects, so its counts always
    // match the lessons in the solution. A group lesson counts once in each class, and a music/art
    // cell once for each subject.
    for (int c = 0; c < int(b.m_classes.size()); ++c)
        for (int d = kFirstDay; d <= kLastDay; ++d)
            for (int p = 1; p <= kPeriods; ++p)
                for (const Entry& e : b.m_cells[size_t(c)][size_t(d - kFirstDay)][size_t(p - 1)]) {
                    PlanCount& pc = plan[{c, e.subject, e.teacher}];
                    ++pc.counts[size_t(SegmentOf(p))];
                    pc.weekValidity = e.weekValidity;
                }
    std::vector<int> teacherTotal(b.m_teachers.size());
    std::vector<int> classTotal(b.m_classes.size());
    std::vector<bool> subjectUsed(kSubjectCount);
    for (const auto& [key, pc] : plan) {
        const int sum = pc.counts[0] + pc.counts[1] + pc.counts[2];
        classTotal[size_t(key[0])] += sum;
        // A teacher's total adds up all his classes, so a group sports lesson counts twice;
        // teacherless rows add to the class only.
        if (key[2] >= 0) teacherTotal[size_t(key[2])] += sum;
        subjectUsed[size_t(key[1])] = true;
    }

    std::vector<int> teacherIds;
    for (size_t t = 0; t < b.m_teachers.size(); ++t)
        teacherIds.push_back(
            insert(u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, ?, ?)"_s,
                   {kbid, b.m_teachers[t].name, teacherTotal[t], b.m_teachers[t].note}));
    std::vector<int> subjectIds(kSubjectCount);
    for (int s = 0; s < kSubjectCount; ++s) {
        // A subject without any placed lesson gets no row and keeps key 0, for example 通用技术 in the
        // normal variant; marks on it are skipped below.
        if (!subjectUsed[size_t(s)]) continue;
        subjectIds[size_t(s)] =
            insert(u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, ?)"_s,
                   {kbid, QString::fromUtf16(kSubjects[s].name), kSubjects[s].level});
        ++out.subjects;
    }
    std::vector<int> venueIds;
    for (const VenueSpec& v : b.m_venues)
        venueIds.push_back(insert(u"INSERT INTO CDSet (KBID, CDMC, CDBS, CDGLY) VALUES (?, ?, ?, ?)"_s,
                                  {kbid, v.name, v.capacity, v.keeper}));
    std::vector<int> classIds;
    for (size_t c = 0; c < b.m_classes.size(); ++c) {
        const ClassSpec& k = b.m_classes[c];
        // The class's Chinese teacher is stored as its head teacher.
        const int head = b.m_teacherOf[c][kChinese];
        classIds.push_back(insert(
            u"INSERT INTO ClassSet (KBID, ClassMC, GradeID, ClassBZR, ClassZKS) VALUES (?, ?, ?, ?, ?)"_s,
            {kbid, k.name, gradeIds[size_t(k.grade)], head >= 0 ? b.m_teachers[size_t(head)].name : QString(),
             classTotal[c]}));
    }
    // Teacher index −1 becomes key 0.
    auto teacherKey = [&](int t) { return t >= 0 ? teacherIds[size_t(t)] : 0; };
    for (const auto& [key, pc] : plan) {
        const auto [c, s, t] = key;
        // Biology follows chemistry's rhythm in every third class.
        const int sync =
            (s == kBiology && b.m_classes[size_t(c)].indexInGrade % 3 == 0 && subjectIds[kChemistry] != 0)
                ? subjectIds[kChemistry]
                : 0;
        // The three manual counts are written as 0.
        insert(
            u"INSERT INTO ClassPlan (KBID, GradeID, ClassID, SubjectID, TeacherID, SubjectJB, ZZXKS, SXWKS, "
            "WZXKS, YXSD, TBSubjectID, ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, MSXWZXJS, MWZXZXJS) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0)"_s,
            {kbid, gradeIds[size_t(b.m_classes[size_t(c)].grade)], classIds[size_t(c)], subjectIds[size_t(s)],
             teacherKey(t), kSubjects[s].level, pc.counts[0], pc.counts[1], pc.counts[2], pc.weekValidity,
             sync, placed * pc.counts[0], placed * pc.counts[1], placed * pc.counts[2]});
        ++out.planRows;
    }

    // Order matches Mark.kind 0–3.
    const char16_t* const kinds[] = {store::kTeacherRestriction, store::kSubjectRestriction,
                                     store::kClassRestriction, store::kVenueRestriction};
    for (const Mark& m : b.m_marks) {
        const int id = m.kind == 0   ? teacherIds[size_t(m.thing)]
                       : m.kind == 1 ? subjectIds[size_t(m.thing)]
                       : m.kind == 2 ? classIds[size_t(m.thing)]
                                     : venueIds[size_t(m.thing)];
        // Key 0 means the marked subject has no row.
        if (id == 0) continue;
        insert(u"INSERT INTO KBSX (KBID, SXLX, SXID, ZS, JS, PKYN) VALUES (?, ?, ?, ?, ?, ?)"_s,
               {kbid, QString::fromUtf16(kinds[m.kind]), id, m.day, m.period, m.value});
        ++out.restrictionRows;
    }
    // Written only for two distinct, existing teachers.
    if (b.m_exclusion.first >= 0 && b.m_exclusion.second >= 0 && b.m_exclusion.first != b.m_exclusion.second)
        insert(u"INSERT INTO TeacherHC (KBID, TeacherID, HCTeacherID) VALUES (?, ?, ?)"_s,
               {kbid, teacherIds[size_t(b.m_exclusion.first)], teacherIds[size_t(b.m_exclusion.second)]});
    for (const ConsecutiveSpec& r : b.m_consecutive)
        insert(u"INSERT INTO LTKE (KBID, ClassID, SubjectID, LTJS, LTCS, APSD) VALUES (?, ?, ?, ?, ?, ?)"_s,
               {kbid, classIds[size_t(r.klass)], subjectIds[size_t(r.subject)], r.length, r.count, r.where});
    for (const VenueRuleSpec& r : b.m_venueRules)
        insert(u"INSERT INTO CDKE (KBID, ClassID, SubjectID, CDID, SYCDFS) VALUES (?, ?, ?, ?, ?)"_s,
               {kbid, classIds[size_t(r.klass)], subjectIds[size_t(r.subject)], venueIds[size_t(r.venue)],
                r.use});
    // One HBKE row per class of the group, all under the group name.
    for (const GroupSpec& g : b.m_groups)
        for (int c : g.classes)
            insert(
                u"INSERT INTO HBKE (KBID, GroupMC, ClassID, SubjectID, TeacherID) VALUES (?, ?, ?, ?, ?)"_s,
                {kbid, g.name, classIds[size_t(c)], subjectIds[size_t(g.subject)], teacherKey(g.teacher)});
    // The solution is built only when every row was written.
    if (!err.isEmpty()) return err;

    // The hidden solution in keys; odd/even venue rules give the venue to every other lesson as
    // the placement primitives do.
    out.solution.clear();
    for (int c = 0; c < int(b.m_classes.size()); ++c) {
        // Per class, lessons of a subject with a venue rule are numbered per segment in
        // day-then-period order. For physics on a class with a use-1 rule, main lessons 1 and 3
        // get the lab and lesson 2 does not. Each cell of a block counts as one lesson.
        std::map<std::pair<int, int>, int> lessonNumber;  // (subject, segment) -> lessons walked
        for (int d = kFirstDay; d <= kLastDay; ++d)
            for (int p = 1; p <= kPeriods; ++p) {
                std::set<int> counted;
                for (const Entry& e : b.m_cells[size_t(c)][size_t(d - kFirstDay)][size_t(p - 1)]) {
                    int venue = -1;
                    for (const VenueRuleSpec& r : b.m_venueRules) {
                        if (r.klass != c || r.subject != e.subject) continue;
                        int& n = lessonNumber[{e.subject, SegmentOf(p)}];
                        // counted keeps a cell from numbering the same subject twice when a class
                        // has more than one rule for it.
                        if (counted.insert(e.subject).second) ++n;
                        if (r.use == 0 || (r.use == 1 && n % 2 == 1) || (r.use == 2 && n % 2 == 0))
                            venue = r.venue;
                    }
                    // Venue key 0 when no rule applies to the lesson.
                    out.solution.push_back({d, p, classIds[size_t(c)], subjectIds[size_t(e.subject)],
                                            teacherKey(e.teacher), venue >= 0 ? venueIds[size_t(venue)] : 0,
                                            e.weekValidity, e.blockLength, e.blockPos});
                }
            }
    }
    // One ClassKB row per solution lesson; LTJS holds the block length, ZXKS the position within
    // the block.
    if (scheduled) {
        // Placed lessons in cell order, as a save writes them.
        std::vector<int> gradeOfClass;
        for (const ClassSpec& k : b.m_classes) gradeOfClass.push_back(gradeIds[size_t(k.grade)]);
        for (const SampleLesson& l : out.solution) {
            // Position of the class key in classIds, which equals the class index since every
            // class has its own key.
            const auto c = std::find(classIds.begin(), classIds.end(), l.classId) - classIds.begin();
            insert(
                u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, "
                u"ManualKE, "
                "LTJS, ZXKS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"_s,
                {kbid, gradeOfClass[size_t(c)], l.classId, l.day, l.period, l.subjectId, l.teacherId,
                 l.venueId, l.weekValidity, l.blockLength, l.blockPos});
        }
        if (!err.isEmpty()) return err;
    }
    out.kbid = kbid;
    out.grades = int(b.m_grades.size());
    out.classes = int(b.m_classes.size());
    out.teachers = int(b.m_teachers.size());
    // The project becomes the open one; an error here is returned like any other.
    return store::MarkProjectOpen(db, kbid);
}

}  // namespace

// Case and surrounding spaces are ignored; any other text gives no size.
std::optional<SampleSize> ParseSampleSize(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == "small"_L1) return SampleSize::Small;
    if (t == "medium"_L1) return SampleSize::Medium;
    if (t == "large"_L1) return SampleSize::Large;
    return std::nullopt;
}

// For example medium tight → "示例学校（中·紧凑）", small plain → "示例学校（小）".
QString DefaultSampleName(const SampleOptions& options) {
    const QString size = options.size == SampleSize::Small    ? u"小"_s
                         : options.size == SampleSize::Medium ? u"中"_s
                                                              : u"大"_s;
    return u"示例学校（%1%2）"_s.arg(size, options.tight ? u"·紧凑"_s : QString());
}

// Checks the name, builds the school in memory, then writes it in one transaction. It commits only
// when every insert and MarkProjectOpen succeeded, and on any failure returns no summary, putting
// the text into error when one is given.
std::optional<SampleSummary> CreateSampleSchool(const QSqlDatabase& db, const SampleOptions& options,
                                                QString* error) {
    auto fail = [&](const QString& text) -> std::optional<SampleSummary> {
        if (error) *error = text;
        return std::nullopt;
    };
    // A blank options.name falls back to the default name; either way the result is trimmed.
    const QString name =
        (options.name.trimmed().isEmpty() ? DefaultSampleName(options) : options.name).trimmed();
    QString readError;
    const bool exists = store::FindProjectByName(db, name, &readError).has_value();
    // A failed read is reported before any existence check.
    if (!readError.isEmpty()) return fail(readError);
    if (exists) return fail(u"课表名称'%1'已经存在"_s.arg(name));

    Builder builder(options);
    // The school is generated before the transaction starts, so the database is only touched for
    // the writes.
    builder.Build();

    store::Transaction tx(db);
    if (!tx.Started()) return fail(tx.Error());
    SampleSummary summary;
    summary.name = name;
    // On failure it returns before Commit.
    if (QString err = InsertAll(db, builder, name, options.scheduled, summary); !err.isEmpty())
        return fail(err);
    if (QString err = tx.Commit(); !err.isEmpty()) return fail(err);
    return summary;
}

}  // namespace kelvora::projects
