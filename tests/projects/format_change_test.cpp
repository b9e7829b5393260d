// Timetable format change: renumbering and dropping of stored lessons and marks, plan counters,
// period times, validation before any change, and one transaction.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <map>
#include <numeric>

#include "services/projects/format_change.h"
#include "store/projects_table.h"
#include "store/store_fixture.h"
#include "store/working_set_store.h"

namespace kelvora::testing {
namespace {

using namespace projects;

struct Spot {
    int day, period;
    bool operator==(const Spot&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Spot& s) {
    return os << '(' << s.day << ',' << s.period << ')';
}

struct FormatCase {
    const char* name;
    ProjectFormat from, to;
    std::vector<Spot> lessons;   // stored lessons (every third placed by hand)
    std::vector<Spot> expected;  // where each one is afterwards; {0, 0} = dropped
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

ProjectFormat Fmt(int z, int s, int x, int w, bool sat = false, bool sun = false) {
    ProjectFormat f;
    f.early = z;
    f.morning = s;
    f.afternoon = x;
    f.evening = w;
    f.saturday = sat;
    f.sunday = sun;
    return f;
}

class FormatChangeTest : public StoreFixture, public ::testing::WithParamInterface<FormatCase> {
protected:
    // One class, one subject, one teacher; the lessons of the case stored both as lessons and as
    // the teacher's "×" marks; the plan's counters agree with the lessons.
    void Build(const FormatCase& c) {
        const ProjectFormat& f = c.from;
        m_kbid = AddProject(u"格式"_s, f.early, f.morning, f.afternoon, f.evening, f.saturday, f.sunday, 1);
        const int grade = AddGrade(m_kbid, u"高一"_s);
        m_class = AddClass(m_kbid, u"高一(1)班"_s, grade);
        m_subject = AddSubject(m_kbid, u"数学"_s);
        m_teacher = AddTeacher(m_kbid, u"张伟"_s);
        m_plan = AddPlan(m_kbid, grade, m_class, m_subject, m_teacher, 20);
        std::array<int, 3> executed{}, manual{};
        for (size_t i = 0; i < c.lessons.size(); ++i) {
            const Spot s = c.lessons[i];
            const int hand = i % 3 == 2 ? 1 : 0;
            m_lessonKeys.push_back(
                AddLesson(m_kbid, grade, m_class, s.day, s.period, m_subject, m_teacher, 0, hand));
            m_markKeys.push_back(AddRestriction(m_kbid, u"教师受限"_s, m_teacher, s.day, s.period, 0));
            const int seg = f.SegmentOf(s.period);
            if (seg < 0 || s.day > f.LastDay()) continue;  // outside the format: not counted
            ++executed[size_t(seg)];
            manual[size_t(seg)] += hand;
        }
        Run(u"UPDATE ClassPlan SET ZZXZXJS = ?, SXWZXJS = ?, WZXZXJS = ?, MZZXZXJS = ?, MSXWZXJS = ?, "
            u"MWZXZXJS = ? "
            "WHERE ClassPlanID = ?"_s,
            {executed[0], executed[1], executed[2], manual[0], manual[1], manual[2], m_plan});
    }
    Spot Where(const char* table, const char* key, int id) {
        QSqlQuery q(Db());
        EXPECT_EQ(store::Exec(q,
                              u"SELECT ZS, JS FROM %1 WHERE %2 = ?"_s.arg(QLatin1StringView(table),
                                                                          QLatin1StringView(key)),
                              {id}),
                  QString());
        return q.next() ? Spot{q.value(0).toInt(), q.value(1).toInt()} : Spot{0, 0};
    }
    std::array<int, 6> Counters() {
        QSqlQuery q(Db());
        EXPECT_EQ(store::Exec(
                      q,
                      u"SELECT ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, MSXWZXJS, MWZXZXJS FROM ClassPlan WHERE "
                      "ClassPlanID = ?"_s,
                      {m_plan}),
                  QString());
        std::array<int, 6> out{};
        if (q.next())
            for (int i = 0; i < 6; ++i) out[size_t(i)] = q.value(i).toInt();
        return out;
    }
    int m_kbid = 0, m_class = 0, m_subject = 0, m_teacher = 0, m_plan = 0;
    std::vector<int> m_lessonKeys, m_markKeys;
};

TEST_P(FormatChangeTest, LessonsAndMarksMoveOnceOrAreDroppedWithTheirCounts) {
    const FormatCase& c = GetParam();
    Build(c);
    FormatChangeSummary summary;
    ASSERT_EQ(ApplyFormatChange(Db(), m_kbid, c.to, {}, &summary), QString());

    std::array<int, 6> expectedCounters{};
    for (size_t i = 0; i < c.lessons.size(); ++i) {
        EXPECT_EQ(Where("ClassKB", "ClassKBID", m_lessonKeys[i]), c.expected[i])
            << "lesson " << i << " from " << c.lessons[i];
        EXPECT_EQ(Where("KBSX", "KBSXID", m_markKeys[i]), c.expected[i])
            << "mark " << i << " from " << c.lessons[i];
        const Spot e = c.expected[i];
        if (e.day == 0 || e.day > c.to.LastDay() || c.to.SegmentOf(e.period) < 0) continue;
        // A kept lesson stays in its segment, so it still counts there.
        const int seg = c.to.SegmentOf(c.expected[i].period);
        ASSERT_EQ(seg, c.from.SegmentOf(c.lessons[i].period));
        ++expectedCounters[size_t(seg)];
        if (i % 3 == 2) ++expectedCounters[size_t(3 + seg)];
    }
    EXPECT_EQ(Counters(), expectedCounters);

    // The reloaded project shows the kept lessons, each exactly once.
    WorkingSet ws;
    ASSERT_EQ(store::LoadWorkingSet(Db(), m_kbid, ws), QString());
    int shown = 0;
    for (int d = 2; d <= ws.format.LastDay(); ++d)
        for (int p = 1; p <= ws.format.PeriodCount(); ++p) shown += int(ws.grid.Cell(d, p, 1).size());
    EXPECT_EQ(shown, std::accumulate(expectedCounters.begin(), expectedCounters.begin() + 3, 0));
}

INSTANTIATE_TEST_SUITE_P(
    All, FormatChangeTest,
    ::testing::Values(FormatCase{"early_1_to_2_moves_every_later_lesson_once",
                                 Fmt(1, 4, 4, 2),
                                 Fmt(2, 4, 4, 2),
                                 {{2, 1}, {2, 2}, {3, 5}, {3, 6}, {4, 9}, {5, 10}, {6, 11}},
                                 {{2, 1}, {2, 3}, {3, 6}, {3, 7}, {4, 10}, {5, 11}, {6, 12}}},
                      FormatCase{"evening_2_to_1_drops_the_second_evening_period",
                                 Fmt(1, 4, 4, 2),
                                 Fmt(1, 4, 4, 1),
                                 {{2, 10}, {2, 11}, {3, 11}, {4, 11}, {5, 2}},
                                 {{2, 10}, {0, 0}, {0, 0}, {0, 0}, {5, 2}}},
                      FormatCase{"early_1_to_0_drops_early_lessons",
                                 Fmt(1, 4, 4, 2),
                                 Fmt(0, 4, 4, 2),
                                 {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {2, 11}},
                                 {{0, 0}, {0, 0}, {0, 0}, {2, 1}, {2, 10}}},
                      FormatCase{"shorter_morning_turns_last_morning_lesson_into_afternoon",
                                 Fmt(1, 4, 4, 2),
                                 Fmt(1, 3, 4, 2),
                                 {{2, 5}, {2, 6}, {2, 9}, {2, 10}},
                                 {{2, 5}, {2, 6}, {0, 0}, {2, 9}}},
                      FormatCase{"unticking_sunday_with_saturday_drops_day_8",
                                 Fmt(1, 4, 4, 2, true, true),
                                 Fmt(1, 4, 4, 2, true, false),
                                 {{7, 2}, {8, 2}, {8, 10}, {8, 1}, {6, 3}},
                                 {{7, 2}, {0, 0}, {0, 0}, {0, 0}, {6, 3}}},
                      FormatCase{"unticking_saturday_moves_sunday_to_column_7",
                                 Fmt(1, 4, 4, 2, true, true),
                                 Fmt(1, 4, 4, 2, false, true),
                                 {{7, 2}, {7, 3}, {8, 2}, {8, 11}},
                                 {{0, 0}, {0, 0}, {7, 2}, {7, 11}}},
                      FormatCase{"ticking_saturday_moves_sunday_to_column_8",
                                 Fmt(1, 4, 4, 2, false, true),
                                 Fmt(1, 4, 4, 2, true, true),
                                 {{7, 2}, {6, 2}},
                                 {{8, 2}, {6, 2}}},
                      FormatCase{"rows_outside_the_old_format_stay",
                                 Fmt(1, 4, 4, 2),
                                 Fmt(2, 4, 4, 2),
                                 {{7, 2}, {2, 14}, {2, 2}},
                                 {{7, 2}, {2, 14}, {2, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

class FormatChangeStoreTest : public FormatChangeTest {};

TEST_F(FormatChangeStoreTest, PeriodTimesAreRows1ToPExactly) {
    Build({"times", Fmt(1, 4, 4, 2), Fmt(1, 4, 4, 2), {}, {}});
    for (int js : {1, 5, 11, 14})
        Run(u"INSERT INTO SJSet (KBID, JS, SJ) VALUES (?, ?, 'old')"_s, {m_kbid, js});
    ASSERT_EQ(ApplyFormatChange(Db(), m_kbid, Fmt(0, 3, 2, 1), {u" 08:00 "_s, u""_s, u"10:00"_s}), QString());
    QSqlQuery q(Db());
    ASSERT_EQ(store::Exec(q, u"SELECT JS, SJ FROM SJSet WHERE KBID = ? ORDER BY JS"_s, {m_kbid}), QString());
    QStringList rows;
    while (q.next()) rows << u"%1=%2"_s.arg(q.value(0).toInt()).arg(q.value(1).toString());
    EXPECT_EQ(rows, (QStringList{u"1=08:00"_s, u"2="_s, u"3=10:00"_s, u"4="_s, u"5="_s, u"6="_s}));
    const auto p = store::FindProject(Db(), m_kbid);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->format.PeriodCount(), 6);
}

TEST_F(FormatChangeStoreTest, FailureHalfWayChangesNothing) {
    Build({"fail", Fmt(1, 4, 4, 2), Fmt(2, 4, 4, 1), {{2, 2}, {2, 11}}, {}});
    FailWhen(u"BEFORE INSERT"_s, u"SJSet"_s);
    const auto counters = Counters();
    EXPECT_TRUE(ApplyFormatChange(Db(), m_kbid, Fmt(2, 4, 4, 1), {u"x"_s}).contains(u"injected failure"_s));
    EXPECT_EQ(Where("ClassKB", "ClassKBID", m_lessonKeys[0]), (Spot{2, 2}));
    EXPECT_EQ(Where("ClassKB", "ClassKBID", m_lessonKeys[1]), (Spot{2, 11}));
    EXPECT_EQ(Counters(), counters);
    EXPECT_EQ(store::FindProject(Db(), m_kbid)->format.early, 1);
}

TEST_F(FormatChangeStoreTest, BlocksThatNoLongerHoldTogetherBecomeSingleLessons) {
    Build({"blocks", Fmt(1, 4, 4, 2), Fmt(1, 3, 4, 2), {}, {}});
    auto block = [&](int period, int length, int pos) {
        return Insert(
            u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, "
            "ManualKE, LTJS, ZXKS) VALUES (?, 0, ?, 2, ?, ?, ?, 0, 0, 0, ?, ?)"_s,
            {m_kbid, m_class, period, m_subject, m_teacher, length, pos});
    };
    // Morning 3-4 (crosses lunch afterwards), afternoon 1-2 (stays whole), afternoon 3-4 (loses 4).
    const int crossing[] = {block(4, 2, 1), block(5, 2, 2)};
    const int whole[] = {block(6, 2, 1), block(7, 2, 2)};
    const int shortened = block(8, 2, 1);
    block(9, 2, 2);
    ASSERT_EQ(ApplyFormatChange(Db(), m_kbid, Fmt(1, 3, 4, 2), {}), QString());
    auto shape = [&](int key) {
        return std::pair(Count(u"SELECT LTJS FROM ClassKB WHERE ClassKBID = ?"_s, {key}),
                         Count(u"SELECT ZXKS FROM ClassKB WHERE ClassKBID = ?"_s, {key}));
    };
    EXPECT_EQ(shape(crossing[0]), std::pair(1, 1));
    EXPECT_EQ(shape(crossing[1]), std::pair(1, 1));
    EXPECT_EQ(shape(whole[0]), std::pair(2, 1));
    EXPECT_EQ(shape(whole[1]), std::pair(2, 2));
    EXPECT_EQ(shape(shortened), std::pair(1, 1));
    EXPECT_EQ(Where("ClassKB", "ClassKBID", crossing[1]), (Spot{2, 5}));  // now the first afternoon period
}

struct ValidationCase {
    const char* name;
    FormatInput input;
    const char16_t* message;
};
void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

class FormatValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(FormatValidationTest, RefusesBeforeAnythingChanges) {
    ProjectFormat out;
    EXPECT_EQ(ValidateFormat(GetParam().input, &out),
              GetParam().message ? QString::fromUtf16(GetParam().message) : QString());
}

FormatInput Input(int z, int s, int x, int w, const char* colW = "66", const char* rowH = "30") {
    FormatInput in;
    in.early = z;
    in.morning = s;
    in.afternoon = x;
    in.evening = w;
    in.colW = QString::fromLatin1(colW);
    in.rowH = QString::fromLatin1(rowH);
    return in;
}

INSTANTIATE_TEST_SUITE_P(
    All, FormatValidationTest,
    ::testing::Values(ValidationCase{"usual", Input(1, 4, 4, 2), nullptr},
                      ValidationCase{"no_periods", Input(0, 0, 0, 0, "x"), kTooFewPeriodsMessage},
                      ValidationCase{"blanks_around_width", Input(1, 4, 4, 2, " 80 ", "25"), nullptr},
                      ValidationCase{"width_not_a_number", Input(1, 4, 4, 2, "6a"), kBadColumnWidthMessage},
                      ValidationCase{"width_empty", Input(1, 4, 4, 2, ""), kBadColumnWidthMessage},
                      ValidationCase{"height_zero", Input(1, 4, 4, 2, "66", "0"), kBadRowHeightMessage},
                      ValidationCase{"height_fraction", Input(1, 4, 4, 2, "66", "30.5"),
                                     kBadRowHeightMessage},
                      ValidationCase{"afternoon_out_of_range", Input(1, 4, 6, 2), kPeriodsOutOfRangeMessage}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::testing
