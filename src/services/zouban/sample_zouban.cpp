/*
 * Builds a ready-made elective-teaching project in the database and returns a summary of it. The
 * first phase runs in one transaction: it inserts the project, one grade, the 行政班 subjects and the
 * electives, the teachers, 12 classes each with its own classroom, the extra rooms and the 行政班
 * plan, then marks the project open and commits. The second phase runs after the commit. It
 * spreads 600 students over the elective combinations by their shares, shuffles them into the
 * classes and fills the walking settings. If writing either of these fails, the new project is
 * deleted. All randomness comes from one mt19937 seeded with options.seed.
 */
#include "services/zouban/sample_zouban.h"

#include <algorithm>
#include <random>
#include <vector>

#include "services/projects/project_service.h"
#include "store/projects_table.h"
#include "store/sql.h"
#include "store/zouban_tables.h"

namespace kelvora::zouban {

using namespace Qt::StringLiterals;

namespace {

constexpr int kClasses = 12;
constexpr int kStudentsPerClass = 50;
constexpr int kWalkTeachersPerSubject = 4;
constexpr int kWalkHours = 5;
// 15 equals three times kWalkHours.
constexpr int kTeacherLimit = 15;  // three walking classes a week
// These rooms are added after the 12 classrooms, so the venue list has 16 entries. The first 12
// get a capacity of 55, these get 50.
constexpr int kExtraRooms = 4;

// The six elective subjects; 3+1+2 takes 物理 or 历史 first.
const char16_t* const kElectives[] = {u"物理", u"历史", u"化学", u"生物", u"政治", u"地理"};

// One elective combination, as three kElectives indexes, with a relative weight. Weights are
// normalised by their sum when students are counted, so they need not add up to 1 or 100.
struct Share {
    std::vector<int> subjects;  // indexes into kElectives
    double share;
};

// For 3+1+2 there are 12 fixed combinations. Six hold index 0 (物理) and six hold index 1 (历史),
// never both, and their weights add up to 100. For 3+3 all 20 three-of-six combinations are
// generated.
std::vector<Share> Shares(bool threePlusThree) {
    if (!threePlusThree)
        return {{{0, 2, 3}, 30}, {{0, 2, 5}, 8}, {{0, 2, 4}, 5},  {{0, 3, 5}, 10},
                {{0, 3, 4}, 4},  {{0, 4, 5}, 5}, {{1, 4, 5}, 18}, {{1, 3, 5}, 6},
                {{1, 3, 4}, 5},  {{1, 2, 3}, 3}, {{1, 2, 4}, 3},  {{1, 2, 5}, 3}};
    // Each subject's popularity; a combination's share is the product of its three.
    const double pop[] = {0.62, 0.42, 0.5, 0.55, 0.38, 0.53};
    std::vector<Share> out;
    // Example: {0, 1, 2} gets 0.62 × 0.42 × 0.5 = 0.1302.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            for (int c = b + 1; c < 6; ++c) out.push_back({{a, b, c}, pop[a] * pop[b] * pop[c]});
    return out;
}

// Names are drawn at random from these two lists, so two students can share a name.
const char16_t* const kSurnames[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"赵", u"黄", u"周", u"吴",
                                     u"徐", u"孙", u"胡", u"朱", u"高", u"林", u"何", u"郭", u"马", u"罗"};
const char16_t* const kGiven[] = {u"子涵", u"浩然", u"欣怡", u"宇轩", u"梓萱", u"俊杰",
                                  u"诗琪", u"博文", u"雨桐", u"思远", u"佳怡", u"一鸣",
                                  u"若曦", u"天佑", u"可馨", u"明哲", u"语嫣", u"泽宇"};

}  // namespace

QString DefaultZoubanSampleName(const ZoubanSampleOptions& options) {
    return options.threePlusThree ? u"走班示例学校（3+3）"_s : u"走班示例学校（3+1+2）"_s;
}

// Returns nullopt and sets *error, when error is non-null, if the name is taken or any database
// step fails.
std::optional<ZoubanSampleSummary> CreateZoubanSample(const QSqlDatabase& db,
                                                      const ZoubanSampleOptions& options, QString* error) {
    auto fail = [&](const QString& text) -> std::optional<ZoubanSampleSummary> {
        if (error) *error = text;
        return std::nullopt;
    };
    // A blank or all-space name falls back to the default name for the mode, and either name is
    // trimmed.
    const QString name =
        (options.name.trimmed().isEmpty() ? DefaultZoubanSampleName(options) : options.name).trimmed();
    QString readError;
    const bool exists = store::FindProjectByName(db, name, &readError).has_value();
    // The read error is checked before `exists`, so a failed lookup is never taken to mean the
    // name is free.
    if (!readError.isEmpty()) return fail(readError);
    if (exists) return fail(u"课表名称'%1'已经存在"_s.arg(name));

    ZoubanSampleSummary summary;
    summary.name = name;
    QString err;
    // After the first failure, every later insert is skipped and returns 0. The whole chain can
    // therefore run to its end and be checked once, and ids built from zeros are never committed.
    auto insert = [&](const QString& sql, const QVariantList& values) -> int {
        if (!err.isEmpty()) return 0;
        return store::Insert(db, sql, values, &err).value_or(0);
    };
    std::vector<int> classIds, electiveIds, venueIds;
    std::vector<std::vector<int>> walkTeachers(std::size(kElectives));
    int gradeId = 0;
    {
        store::Transaction tx(db);
        if (!tx.Started()) return fail(tx.Error());
        // summary.kbid is the new project id, or 0 if this insert failed.
        summary.kbid = insert(
            u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, "
            u"RowH, OpenFlag) VALUES (?, 1, 4, 4, 2, 0, 0, 66, 30, 0)"_s,
            {name});
        const int kbid = summary.kbid;
        gradeId = insert(u"INSERT INTO GradeSet (KBID, GradeMC, GradeBZ) VALUES (?, ?, ?)"_s,
                         {kbid, u"高二"_s, u"选科走班"_s});
        // The 行政班 subjects, their weekly lessons and how many classes one teacher takes.
        const struct {
            const char16_t* name;
            int level;
            int hours;
            int classesPerTeacher;
        } kAdminSubjects[] = {{u"语文", 1, 5, 2}, {u"数学", 1, 5, 2}, {u"英语", 1, 5, 2}, {u"体育", 3, 2, 4}};
        std::vector<int> adminSubjectIds;
        for (const auto& s : kAdminSubjects)
            adminSubjectIds.push_back(
                insert(u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, ?)"_s,
                       {kbid, QString::fromUtf16(s.name), s.level}));
        for (const char16_t* s : kElectives)
            electiveIds.push_back(
                insert(u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, 2)"_s,
                       {kbid, QString::fromUtf16(s)}));
        // 行政班 teachers: one per subject for each group of classes.
        std::vector<std::vector<int>> adminTeachers(std::size(kAdminSubjects));
        // Teacher counts come from 12 / classesPerTeacher. That gives 6 teachers each for 语文, 数学
        // and 英语, and 3 for 体育. TeacherZKS is hours × classesPerTeacher: 10 for the first three
        // subjects, 8 for 体育.
        for (size_t s = 0; s < std::size(kAdminSubjects); ++s)
            for (int i = 0; i < kClasses / kAdminSubjects[s].classesPerTeacher; ++i)
                adminTeachers[s].push_back(insert(
                    u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, ?, ?)"_s,
                    {kbid, u"%1老师%2"_s.arg(QString::fromUtf16(kAdminSubjects[s].name)).arg(i + 1),
                     kAdminSubjects[s].hours * kAdminSubjects[s].classesPerTeacher, u"高二"_s}));
        // There are 6 × 4 = 24 walking teachers. Their weekly total is 0 because their lessons
        // come from the walking settings.
        for (size_t s = 0; s < std::size(kElectives); ++s)
            for (int i = 0; i < kWalkTeachersPerSubject; ++i)
                walkTeachers[s].push_back(insert(
                    u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, 0, ?)"_s,
                    {kbid, u"%1老师%2"_s.arg(QString::fromUtf16(kElectives[s])).arg(i + 1), u"高二走班"_s}));
        for (int c = 1; c <= kClasses; ++c) {
            classIds.push_back(insert(
                u"INSERT INTO ClassSet (KBID, ClassMC, GradeID, ClassBZR, ClassZKS) VALUES (?, ?, ?, ?, ?)"_s,
                {kbid, u"高二(%1)班"_s.arg(c), gradeId, u"语文老师%1"_s.arg((c - 1) / 2 + 1), 17}));
            venueIds.push_back(insert(u"INSERT INTO CDSet (KBID, CDMC, CDBS, CDGLY) VALUES (?, ?, 1, '')"_s,
                                      {kbid, u"高二(%1)班教室"_s.arg(c)}));
        }
        for (int r = 1; r <= kExtraRooms; ++r)
            venueIds.push_back(insert(u"INSERT INTO CDSet (KBID, CDMC, CDBS, CDGLY) VALUES (?, ?, 1, '')"_s,
                                      {kbid, u"走班教室%1"_s.arg(r)}));
        // The teacher index is c / classesPerTeacher. Example: class index 5 gets the third 语文
        // teacher (5 / 2 = 2) and the second 体育 teacher (5 / 4 = 1).
        for (int c = 0; c < kClasses; ++c)
            for (size_t s = 0; s < std::size(kAdminSubjects); ++s)
                insert(
                    u"INSERT INTO ClassPlan (KBID, GradeID, ClassID, SubjectID, TeacherID, SubjectJB, ZZXKS, "
                    u"SXWKS, "
                    u"WZXKS, YXSD, TBSubjectID, ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, MSXWZXJS, MWZXZXJS) "
                    u"VALUES (?, ?, ?, ?, ?, ?, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0)"_s,
                    {kbid, gradeId, classIds[size_t(c)], adminSubjectIds[s],
                     adminTeachers[s][size_t(c / kAdminSubjects[s].classesPerTeacher)],
                     kAdminSubjects[s].level, kAdminSubjects[s].hours});
        // Insert errors are checked once here. Marking the project open happens inside the
        // transaction, so it commits together with the data.
        if (!err.isEmpty()) return fail(err);
        if (err = store::MarkProjectOpen(db, kbid); !err.isEmpty()) return fail(err);
        if (err = tx.Commit(); !err.isEmpty()) return fail(err);
    }
    summary.classes = kClasses;
    summary.rooms = int(venueIds.size());
    // Only the 24 walking teachers are counted, not the 行政班 teachers.
    summary.teachers = int(std::size(kElectives)) * kWalkTeachersPerSubject;

    // Students: each combination its rounded share (the rest to the largest), shuffled into 行政班.
    const std::vector<Share> shares = Shares(options.threePlusThree);
    const int total = kClasses * kStudentsPerClass;
    double weight = 0;
    for (const Share& s : shares) weight += s.share;
    std::vector<int> counts;
    int given = 0;
    size_t largest = 0;
    for (size_t k = 0; k < shares.size(); ++k) {
        // Counts are truncated. For 3+1+2 every count is exact (30% of 600 is 180), so the
        // remainder is 0. For 3+3 the few students lost to truncation go to the largest share.
        // Because of the strict `>`, that is the first of any tied shares.
        counts.push_back(int(total * shares[k].share / weight));
        given += counts.back();
        if (shares[k].share > shares[largest].share) largest = k;
    }
    counts[largest] += total - given;
    // One pointer per student into `shares`, which stays alive for the rest of the function.
    std::vector<const Share*> drawn;
    for (size_t k = 0; k < shares.size(); ++k)
        for (int i = 0; i < counts[k]; ++i) drawn.push_back(&shares[k]);
    std::mt19937 rng(options.seed);
    // Shuffling mixes the combinations across classes, because student i is then placed in class i
    // / 50.
    std::shuffle(drawn.begin(), drawn.end(), rng);
    std::vector<store::StoredStudent> students;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const int c = int(i) / kStudentsPerClass;
        store::StoredStudent s;
        // The student number is "2024", a two-digit class and a two-digit seat. Example: i = 57
        // gives class 2, seat 8, "20240208".
        s.number = u"2024%1%2"_s.arg(c + 1, 2, 10, QLatin1Char('0'))
                       .arg(int(i) % kStudentsPerClass + 1, 2, 10, QLatin1Char('0'));
        // Names and genders are drawn from the same generator after the shuffle, so they also
        // depend only on the seed.
        s.name = QString::fromUtf16(kSurnames[rng() % std::size(kSurnames)]) +
                 QString::fromUtf16(kGiven[rng() % std::size(kGiven)]);
        s.gender = rng() % 2 ? u"男"_s : u"女"_s;
        s.classId = classIds[size_t(c)];
        // All three subjects of the combination are 选考 choices.
        for (int subject : drawn[i]->subjects)
            s.choices.push_back({electiveIds[size_t(subject)], store::kLevelSelected});
        students.push_back(std::move(s));
    }
    summary.students = int(students.size());
    summary.combinations = int(shares.size());

    store::StoredWalkSettings settings;
    settings.gradeId = gradeId;
    settings.mode = options.threePlusThree ? u"3+3"_s : u"3+1+2"_s;
    settings.minSize = 30;
    settings.maxSize = 50;
    settings.blocks = 3;
    for (size_t s = 0; s < std::size(kElectives); ++s) {
        settings.subjects.push_back({electiveIds[s], store::kLevelSelected, kWalkHours});
        for (int t : walkTeachers[s]) settings.teachers.push_back({electiveIds[s], t, kTeacherLimit});
    }
    // Capacities follow the venue order set up above: the 12 classrooms come first.
    for (size_t r = 0; r < venueIds.size(); ++r)
        settings.rooms.push_back({venueIds[r], r < size_t(kClasses) ? 55 : 50});

    // These writes happen after the commit. If either fails, the project is deleted so that no
    // project without students or settings remains.
    err = store::WriteStudents(db, summary.kbid, students, {});
    if (err.isEmpty()) err = store::WriteWalkSettings(db, summary.kbid, settings);
    if (!err.isEmpty()) {
        projects::DeleteProject(db, summary.kbid);
        return fail(err);
    }
    return summary;
}

}  // namespace kelvora::zouban
