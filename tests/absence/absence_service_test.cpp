// Absences, proposals and dated changes on a small school made to show each rule (absence_school.h).
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include "absence/absence_school.h"
#include "engine/audit/audit.h"
#include "engine/rules/checks.h"
#include "services/absence/absence_service.h"
#include "services/absence/week_text.h"
#include "services/term/term.h"
#include "services/projects/project_service.h"
#include "store/absence_table.h"
#include "store/database.h"
#include "store/working_set_store.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::absence;

namespace {

// Teacher rows of the school.
constexpr int kZhang = 1, kWang = 2, kZhao = 3, kQian = 4, kSun = 5, kZhou = 6, kWu = 7, kZheng = 8,
              kFeng = 9, kChen = 10;
constexpr int kA = 1, kB = 2, kC = 3;
constexpr int kMath = 1, kChinese = 2, kEnglish = 3, kPe = 4;
const QDate kMon2(2025, 9, 8);   // Monday of week 2 (even)
const QDate kMon3(2025, 9, 15);  // Monday of week 3 (odd)

class AbsenceTest : public kelvora::testing::AbsenceSchool {
protected:
    void SetUp() override {
        AbsenceSchool::SetUp();
        SetTerm();
        Load();
    }
    void Load() {
        service.reset();
        ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, ws), QString());
        service = std::make_unique<AbsenceService>(Db(), ws);
        ASSERT_EQ(service->LoadError(), QString());
    }
    int AddAway(int teacher, QDate from, QDate to, QList<int> periods = {}, QString reason = u"病假"_s) {
        const WriteResult r = service->AddAbsence({0, teacher, from, to, periods, reason});
        EXPECT_TRUE(r.Ok()) << r.error.toStdString();
        return r.id;
    }
    std::vector<int> Teachers(const Proposal& p) {
        std::vector<int> out;
        for (const Substitute& s : p.substitutes) out.push_back(s.teacher);
        return out;
    }

    WorkingSet ws;
    std::unique_ptr<AbsenceService> service;
};

// ---- Absences: bad input is refused with its reason and nothing is stored ------------------------

TEST_F(AbsenceTest, BadAbsencesAreRefusedWithTheReasonAndStoreNothing) {
    AddAway(kZhang, kMon2, kMon2.addDays(1), {}, u"培训"_s);
    AddAway(kQian, kMon2, kMon2, {1, 2});
    const struct {
        const char* name;
        Absence absence;
        const char16_t* words;  // part of the message
    } cases[] = {
        {"unknownTeacher", {0, 0, kMon2, kMon2, {}, {}}, u"教师不存在"},
        {"teacherRowPastTheEnd", {0, 11, kMon2, kMon2, {}, {}}, u"教师不存在"},
        {"beforeTheFirstDayOfTeaching",
         {0, kWang, QDate(2025, 9, 2), QDate(2025, 9, 3), {}, {}},
         u"不在本学期内"},
        {"afterTheLastDay", {0, kWang, QDate(2025, 9, 28), QDate(2025, 9, 29), {}, {}}, u"不在本学期内"},
        {"endBeforeStart", {0, kWang, kMon2.addDays(1), kMon2, {}, {}}, u"早于开始日期"},
        {"invalidDate", {0, kWang, QDate(), kMon2, {}, {}}, u"不是有效的日期"},
        {"periodPastTheDay", {0, kWang, kMon2, kMon2, {7}, {}}, u"节次 7 不存在"},
        {"overlapsWholeDays", {0, kZhang, kMon2.addDays(1), kMon2.addDays(3), {}, {}}, u"时间重叠"},
        {"periodsInsideAWholeDayAbsence", {0, kZhang, kMon2, kMon2, {3}, {}}, u"时间重叠"},
        {"sharedPeriod", {0, kQian, kMon2, kMon2, {2, 3}, {}}, u"时间重叠"},
        {"wholeDayOverPeriods", {0, kQian, kMon2, kMon2, {}, {}}, u"时间重叠"},
        {"reasonTooLong", {0, kWang, kMon2, kMon2, {}, QString(101, u'病')}, u"不能超过"},
    };
    const int before = Count(u"KBAbsence"_s);
    for (const auto& c : cases) {
        const WriteResult r = service->AddAbsence(c.absence);
        EXPECT_FALSE(r.Ok()) << c.name;
        EXPECT_TRUE(r.error.contains(QString::fromUtf16(c.words))) << c.name << ": " << r.error.toStdString();
    }
    EXPECT_EQ(Count(u"KBAbsence"_s), before);
    // Other periods of a teacher away for some periods, and the next day, are fine.
    EXPECT_TRUE(service->AddAbsence({0, kQian, kMon2, kMon2, {4, 5}, {}}).Ok());
    EXPECT_TRUE(service->AddAbsence({0, kZhang, kMon2.addDays(2), kMon2.addDays(2), {}, {}}).Ok());
}

TEST_F(AbsenceTest, WithoutATermNothingDatedIsPossible) {
    Run(u"DELETE FROM KBTerm"_s);
    Load();
    const WriteResult r = service->AddAbsence({0, kZhang, kMon2, kMon2, {}, {}});
    EXPECT_EQ(r.error, term::NoTermMessage());
    EXPECT_TRUE(service->LessonsToCover(kMon2, kMon2).empty());
    QString error;
    EXPECT_FALSE(service->ClassWeek(kMon2, kA, &error));
    EXPECT_EQ(error, term::NoTermMessage());
}

TEST(AbsencePeriods, ListsAreReadStrictly) {
    const struct {
        const char* name;
        const char16_t* text;
        QList<int> expected;
        bool ok;
    } cases[] = {
        {"one", u"3", {3}, true},
        {"list", u"3,4", {3, 4}, true},
        {"range", u"1-4", {1, 2, 3, 4}, true},
        {"chineseSeparatorsAndRepeats", u"5，3、3 ; 1~2", {1, 2, 3, 5}, true},
        {"empty", u"  ", {}, true},
        {"pastTheDay", u"2,9", {}, false},
        {"zero", u"0", {}, false},
        {"backwardsRange", u"4-2", {}, false},
        {"words", u"第三节", {}, false},
    };
    for (const auto& c : cases) {
        QString error;
        const auto periods = ParsePeriods(QString::fromUtf16(c.text), 8, &error);
        EXPECT_EQ(periods.has_value(), c.ok) << c.name;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.name;
        if (periods) {
            EXPECT_EQ(*periods, c.expected) << c.name;
        }
    }
}

// ---- Lessons to cover and proposals --------------------------------------------------------------

TEST_F(AbsenceTest, LessonsToCoverFollowTheWeeksParity) {
    AddAway(kZhang, kMon2, kMon3.addDays(4));
    const auto lessons = service->LessonsToCover(kMon2, kMon3.addDays(4), kZhang);
    std::vector<std::pair<QDate, int>> when;
    for (const DatedLesson& l : lessons) {
        when.emplace_back(l.date, l.period);
        EXPECT_EQ(l.classes, std::vector<int>{kA});
        EXPECT_EQ(l.subject, kMath);
    }
    // Week 2 (even): Monday only; week 3 (odd): Monday, the odd Tuesday and the odd Wednesday lesson.
    const std::vector<std::pair<QDate, int>> expected = {
        {kMon2, 1}, {kMon3, 1}, {kMon3.addDays(1), 1}, {kMon3.addDays(2), 3}};
    EXPECT_EQ(when, expected);
}

// A holiday has no lessons to cover; a make-up day (调休) has the lessons of the weekday it is
// taught as, odd or even as its own week.
TEST_F(AbsenceTest, HolidaysHaveNoLessonsAndMakeUpDaysTheLessonsOfTheirWeekday) {
    term::TermDays days;
    ASSERT_EQ(term::AddHolidays(days, u"2025-09-15"_s), QString());         // Monday of week 3
    ASSERT_EQ(term::AddMakeupDay(days, u"2025-09-09=1"_s), QString());      // Tuesday of week 2 as a Monday
    ASSERT_EQ(term::SaveTermDays(Db(), kbid, days), QString());
    Load();
    AddAway(kZhang, kMon2, kMon3.addDays(4));
    std::vector<std::pair<QDate, int>> when;
    for (const DatedLesson& l : service->LessonsToCover(kMon2, kMon3.addDays(4), kZhang))
        when.emplace_back(l.date, l.period);
    const std::vector<std::pair<QDate, int>> expected = {
        {kMon2, 1}, {kMon2.addDays(1), 1}, {kMon3.addDays(1), 1}, {kMon3.addDays(2), 3}};
    EXPECT_EQ(when, expected);
    QString error;
    const auto week = service->ClassWeek(kMon3, kA, &error);
    ASSERT_TRUE(week) << error.toStdString();
    EXPECT_FALSE(week->taught[0]);
    EXPECT_TRUE(week->Cell(2, 1).empty());
}

TEST_F(AbsenceTest, LessonsBeforeTheFirstDayOfTeachingAreNotThere) {
    // Week 1 starts on Monday 09-01, teaching on Wednesday 09-03: no lessons on Monday and Tuesday.
    QString error;
    const auto week = service->ClassWeek(QDate(2025, 9, 1), kA, &error);
    ASSERT_TRUE(week) << error.toStdString();
    EXPECT_FALSE(week->taught[0]);
    EXPECT_FALSE(week->taught[1]);
    EXPECT_TRUE(week->taught[2]);
    EXPECT_TRUE(week->Cell(2, 1).empty());
    // Wednesday of week 1 is an odd week: the odd math lesson takes place.
    ASSERT_EQ(week->Cell(4, 3).size(), 1u);
    EXPECT_EQ(week->Cell(4, 3)[0].teacher, kZhang);
}

TEST_F(AbsenceTest, SubstitutesAreFreeTeachersSameSubjectThenSameGradeThenLeastLoaded) {
    AddAway(kZhang, kMon2, kMon2);
    AddAway(kChen, kMon2, kMon2, {2});  // away, but not at period 1
    auto proposals = service->Proposals(kMon2, kMon2);
    ASSERT_EQ(proposals.size(), 1u);
    const Proposal& p = proposals[0];
    EXPECT_EQ(p.lesson.period, 1);
    // 赵三 same subject and grade; 王二 same subject; 钱四 and 周六 same grade (周六 teaches A+B's
    // PE), the less loaded first (钱四 2 lessons, 周六 3); then 孙五 (1 lesson) before 陈十 (2).
    // Left out: 吴七 busy, 郑八 "×", 冯九 excluded with 吴七 who teaches then, 张一 himself.
    EXPECT_EQ(Teachers(p), (std::vector<int>{kZhao, kWang, kQian, kZhou, kSun, kChen}));
    EXPECT_TRUE(p.substitutes[0].sameSubject && p.substitutes[0].sameGrade);
    EXPECT_TRUE(p.substitutes[1].sameSubject && !p.substitutes[1].sameGrade);
    EXPECT_EQ(p.substitutes[2].weekLoad, 2);
    EXPECT_EQ(p.substitutes[3].weekLoad, 3);
    EXPECT_EQ(p.substitutes[4].weekLoad, 1);
    EXPECT_EQ(p.substitutes[5].weekLoad, 2);
    EXPECT_EQ(p.substitutes[0].why, u"同学科，同年级，本周 1 节"_s);
    EXPECT_EQ(p.summary, u"赵三"_s);
    // Away at period 1 too: 陈十 drops out.
    AddAway(kChen, kMon2, kMon2, {1});
    EXPECT_EQ(Teachers(service->Propose(p.lesson)), (std::vector<int>{kZhao, kWang, kQian, kZhou, kSun}));

    const struct {
        const char* name;
        int teacher;
        const char16_t* words;
    } refused[] = {
        {"busy", kWu, u"已有课（初一(2)班）"},        {"restricted", kZheng, u"受限（×）"},
        {"excluded", kFeng, u"与 吴七 互斥"},         {"away", kChen, u"请假"},
        {"himself", kZhang, u"就是这节课的任课教师"}, {"unknown", 42, u"教师不存在"},
    };
    for (const auto& c : refused) {
        const QString why = service->WhyNotSubstitute(p.lesson, c.teacher);
        EXPECT_TRUE(why.contains(QString::fromUtf16(c.words))) << c.name << ": " << why.toStdString();
    }
    EXPECT_EQ(service->WhyNotSubstitute(p.lesson, kSun), QString());
}

TEST_F(AbsenceTest, SwapsPassTheSwapChecksOnTheDatedWeek) {
    AddAway(kZhang, kMon2, kMon2);
    const auto proposals = service->Proposals(kMon2, kMon2);
    ASSERT_EQ(proposals.size(), 1u);
    const Proposal& p = proposals[0];
    // Thursday p2 Chinese (钱四 free on Monday p1). Not Monday p2 (张一 is away all Monday), not the
    // even Wednesday English (吴七 teaches B on Monday p1), not Friday p3 (冯九 excluded with 吴七), not
    // Friday p4 (one class of a combined lesson).
    ASSERT_EQ(p.swaps.size(), 1u);
    EXPECT_EQ(p.swaps[0].date, kMon2.addDays(3));
    EXPECT_EQ(p.swaps[0].period, 2);
    EXPECT_EQ(p.swaps[0].teacher, kQian);
    auto dated = service->DatedWorkingSet(kMon2);
    ASSERT_TRUE(dated);
    const PeriodRange range = SegmentOfPeriod(*dated, 1).range;
    for (int day = 2; day <= 6; ++day)
        for (int period = 1; period <= 6; ++period) {
            if (dated->grid.IsEmpty(day, period, kA) || (day == 2 && period == 1)) continue;
            const bool proposed = day == 5 && period == 2;
            const bool away = day == 2;
            // The engine judges one class's cells: it lets one class of the combined Friday lesson
            // go, which the proposals do not offer.
            const bool combined = day == 6 && period == 4;
            if (combined) {
                EXPECT_TRUE(CheckSwap(*dated, kA, 2, 1, day, period, range).Allowed());
            }
            if (!away && !combined) {
                EXPECT_EQ(CheckSwap(*dated, kA, 2, 1, day, period, range).Allowed(), proposed)
                    << day << period;
            }
        }
    // Applied, the week shows both lessons at their new places marked 调.
    ASSERT_TRUE(service->Apply(p.lesson, {ChangeKind::Swap, 0, kMon2.addDays(3), 2, {}}).Ok());
    const auto week = service->ClassWeek(kMon2, kA);
    ASSERT_TRUE(week);
    ASSERT_EQ(week->Cell(2, 1).size(), 1u);
    EXPECT_EQ(week->Cell(2, 1)[0].teacher, kQian);
    EXPECT_EQ(week->Cell(2, 1)[0].change, ChangeKind::Swap);
    EXPECT_EQ(week->Cell(2, 1)[0].fromDate, kMon2.addDays(3));
    ASSERT_EQ(week->Cell(5, 2).size(), 1u);
    EXPECT_EQ(week->Cell(5, 2)[0].teacher, kZhang);
    EXPECT_EQ(week->Cell(5, 2)[0].change, ChangeKind::Swap);
    EXPECT_TRUE(service->LessonsToCover(kMon2, kMon2).empty());
    // The next week is untouched.
    const auto next = service->ClassWeek(kMon2.addDays(7), kA);
    EXPECT_EQ(next->Cell(2, 1)[0].change, ChangeKind::None);
    EXPECT_EQ(next->Cell(2, 1)[0].teacher, kZhang);
}

// ---- Applying choices ---------------------------------------------------------------------------

TEST_F(AbsenceTest, AStaleChoiceIsRefusedWithTheReasonAndStoresNothing) {
    AddAway(kZhang, kMon2, kMon2);
    AddAway(kWu, kMon2, kMon2, {1});
    const auto proposals = service->Proposals(kMon2, kMon2);
    ASSERT_EQ(proposals.size(), 2u);
    const DatedLesson zhangs = proposals[0].lesson;  // A, period 1
    const DatedLesson wus = proposals[1].lesson;     // B, period 1
    ASSERT_EQ(wus.classes, std::vector<int>{kB});
    // 孙五 is proposed for both (first for B's English); once he covers A, B's proposal is stale.
    EXPECT_EQ(proposals[1].substitutes.front().teacher, kSun);
    const std::vector<int> forA = Teachers(proposals[0]);
    ASSERT_EQ(std::count(forA.begin(), forA.end(), kSun), 1);
    ASSERT_TRUE(service->Apply(zhangs, {ChangeKind::Cover, kSun, {}, 0, {}}).Ok());
    const int stored = Count(u"KBChange"_s);
    const WriteResult busy = service->Apply(wus, {ChangeKind::Cover, kSun, {}, 0, {}});
    EXPECT_TRUE(busy.error.contains(u"孙五 在 2025-09-08 周一 第1节 已有课（初一(1)班）"_s))
        << busy.error.toStdString();
    // The covered lesson is no longer there to choose for.
    const WriteResult again = service->Apply(zhangs, {ChangeKind::Cover, kWang, {}, 0, {}});
    EXPECT_TRUE(again.error.contains(u"原方案已失效"_s)) << again.error.toStdString();
    const WriteResult badSwap = service->Apply(wus, {ChangeKind::Swap, 0, kMon2.addDays(14), 2, {}});
    EXPECT_TRUE(badSwap.error.contains(u"同一周"_s)) << badSwap.error.toStdString();
    // Once the absence is gone, so is the need.
    const int wuAway = service->AbsencesIn(kMon2, kMon2, kWu).at(0).id;
    ASSERT_TRUE(service->RemoveAbsence(wuAway).Ok());
    const WriteResult notAway = service->Apply(wus, {ChangeKind::Cover, kWang, {}, 0, {}});
    EXPECT_TRUE(notAway.error.contains(u"吴七 在 2025-09-08 周一 第1节 没有请假"_s))
        << notAway.error.toStdString();
    ASSERT_TRUE(service->AddAbsence({0, kWu, kMon2, kMon2, {1}, {}}).Ok());
    EXPECT_EQ(Count(u"KBChange"_s), stored);
    // 孙五 no longer appears for B.
    const std::vector<int> fresh = Teachers(service->Propose(wus));
    EXPECT_FALSE(fresh.empty());
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), kSun), 0);
}

TEST_F(AbsenceTest, AChangeMadeByAnotherProgramMakesTheProposalStale) {
    AddAway(kZhang, kMon2, kMon2);
    const Proposal p = service->Proposals(kMon2, kMon2).at(0);
    WorkingSet otherWs;
    ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, otherWs), QString());
    AbsenceService other(Db(), otherWs);
    ASSERT_TRUE(other.Apply(p.lesson, {ChangeKind::Cover, kWang, {}, 0, {}}).Ok());
    const WriteResult r = service->Apply(p.lesson, {ChangeKind::Cover, kZhao, {}, 0, {}});
    EXPECT_TRUE(r.error.contains(u"原方案已失效"_s)) << r.error.toStdString();
    EXPECT_EQ(Count(u"KBChange"_s), 1);
    // Re-read: the lesson is covered by 王二.
    const auto week = service->ClassWeek(kMon2, kA);
    EXPECT_EQ(week->Cell(2, 1)[0].teacher, kWang);
}

TEST_F(AbsenceTest, TheWeekShowsEveryKindOfChangeMarked) {
    AddAway(kZhang, kMon3, kMon3.addDays(2));
    const auto lessons = service->LessonsToCover(kMon3, kMon3.addDays(2), kZhang);
    ASSERT_EQ(lessons.size(), 3u);
    ASSERT_TRUE(service->Apply(lessons[0], {ChangeKind::Cover, kZhao, {}, 0, u"教研活动"_s}).Ok());
    ASSERT_TRUE(service->Apply(lessons[1], {ChangeKind::Cancel, 0, {}, 0, {}}).Ok());
    ASSERT_TRUE(service->Apply(lessons[2], {ChangeKind::SelfStudy, kQian, {}, 0, {}}).Ok());
    const auto week = service->ClassWeek(kMon3, kA);
    ASSERT_TRUE(week);
    EXPECT_TRUE(week->oddWeek);
    EXPECT_EQ(week->week, 3);
    const WeekEntry& covered = week->Cell(2, 1).at(0);
    EXPECT_EQ(covered.teacher, kZhao);
    EXPECT_EQ(covered.originalTeacher, kZhang);
    EXPECT_EQ(covered.change, ChangeKind::Cover);
    EXPECT_EQ(ChangeMark(covered.change), u"代"_s);
    const WeekEntry& cancelled = week->Cell(3, 1).at(0);
    EXPECT_EQ(cancelled.teacher, 0);
    EXPECT_EQ(cancelled.change, ChangeKind::Cancel);
    const WeekEntry& study = week->Cell(4, 3).at(0);
    EXPECT_EQ(study.teacher, kQian);
    EXPECT_EQ(study.change, ChangeKind::SelfStudy);
    // The words every week view, print and the command line use.
    EXPECT_EQ(WeekEntryText(*service, covered, 0), u"数学 赵三[代←张一]"_s);
    EXPECT_EQ(WeekEntryText(*service, covered, kZhang), u"初一(1)班 数学[代 赵三]"_s);
    EXPECT_EQ(WeekEntryText(*service, covered, kZhao), u"初一(1)班 数学[代←张一]"_s);
    EXPECT_EQ(WeekEntryText(*service, cancelled, 0), u"数学[停]"_s);
    EXPECT_EQ(WeekEntryText(*service, study, 0), u"数学 钱四[自习←张一]"_s);
    EXPECT_EQ(WeekEntryText(*service, week->Cell(2, 2).at(0), 0), u"语文 钱四"_s);
    // 张一's own week still shows his three lessons, given away; 赵三's shows the one he covers.
    const auto zhang = service->TeacherWeek(kMon3, kZhang);
    EXPECT_EQ(zhang->Cell(2, 1).at(0).change, ChangeKind::Cover);
    EXPECT_EQ(zhang->Cell(3, 1).at(0).change, ChangeKind::Cancel);
    const auto zhao = service->TeacherWeek(kMon3, kZhao);
    ASSERT_EQ(zhao->Cell(2, 1).size(), 1u);
    EXPECT_EQ(zhao->Cell(2, 1)[0].klass, kA);
    // The cancelled lesson takes nobody's time: 张一 could be proposed elsewhere, and the dated
    // working set has no lesson there.
    const auto dated = service->DatedWorkingSet(kMon3);
    EXPECT_TRUE(dated->grid.IsEmpty(3, 1, kA));
    EXPECT_EQ(dated->grid.Cell(2, 1, kA).at(0).teacher, kZhao);
    // Slips: the teacher's and the class's.
    const ChangeSlip slip = service->TeacherSlip(kZhao, kMon3, kMon3.addDays(6));
    ASSERT_EQ(slip.lines.size(), 1u);
    EXPECT_EQ(slip.lines[0].text,
              u"2025-09-15 周一 第1节 初一(1)班 数学（张一） 由 赵三 代课（备注：教研活动）"_s);
    EXPECT_EQ(service->ClassSlip(kA, kMon3, kMon3.addDays(6)).lines.size(), 3u);
    EXPECT_EQ(service->TeacherSlip(kZhang, kMon3, kMon3.addDays(6)).lines.size(), 3u);
    EXPECT_TRUE(service->ClassSlip(kB, kMon3, kMon3.addDays(6)).lines.empty());
}

TEST_F(AbsenceTest, ACombinedLessonIsCoveredOnceForAllItsClasses) {
    const QDate fri = kMon2.addDays(4);
    AddAway(kZhou, fri, fri, {4});
    const auto lessons = service->LessonsToCover(fri, fri);
    ASSERT_EQ(lessons.size(), 1u);
    EXPECT_EQ(lessons[0].classes, (std::vector<int>{kA, kB}));
    EXPECT_TRUE(service->Propose(lessons[0]).swaps.empty());
    ASSERT_TRUE(service->Apply(lessons[0], {ChangeKind::Cover, kSun, {}, 0, {}}).Ok());
    EXPECT_EQ(Count(u"KBChange"_s), 2);
    EXPECT_EQ(service->CoveredLessonsInMonth(2025, 9), (std::vector<CoverCount>{{kSun, 1}}));
    EXPECT_TRUE(service->CoveredLessonsInMonth(2025, 10).empty());
    // The dated week passes the audit: the substitute teaches the combined classes at once.
    const auto dated = service->DatedWorkingSet(fri);
    for (const Finding& f : AuditTimetable(*dated))
        EXPECT_NE(f.breach, Breach::TeacherDoubleBooked) << f.Describe();
    // Removing one class's change removes the lesson's other row too.
    ASSERT_TRUE(service->RemoveChange(service->Changes().front().id).Ok());
    EXPECT_EQ(Count(u"KBChange"_s), 0);
}

TEST_F(AbsenceTest, RemovingAnAbsenceRemovesTheChangesMadeForIt) {
    const int zhang = AddAway(kZhang, kMon2, kMon2);
    AddAway(kWu, kMon2, kMon2, {1});
    const auto proposals = service->Proposals(kMon2, kMon2);
    ASSERT_EQ(proposals.size(), 2u);
    ASSERT_TRUE(service->Apply(proposals[0].lesson, {ChangeKind::Cover, kZhao, {}, 0, {}}).Ok());
    ASSERT_TRUE(service->Apply(proposals[1].lesson, {ChangeKind::Cancel, 0, {}, 0, {}}).Ok());
    ASSERT_TRUE(service->RemoveAbsence(zhang).Ok());
    ASSERT_EQ(service->Changes().size(), 1u);
    EXPECT_EQ(service->Changes()[0].teacher, kWu);
    EXPECT_FALSE(service->RemoveAbsence(zhang).Ok());
}

TEST_F(AbsenceTest, ChangesThatNoLongerMatchTheTimetableAreLeftOutAndNamed) {
    AddAway(kZhang, kMon2, kMon2);
    const Proposal p = service->Proposals(kMon2, kMon2).at(0);
    ASSERT_TRUE(service->Apply(p.lesson, {ChangeKind::Cover, kZhao, {}, 0, {}}).Ok());
    const int id = service->Changes().at(0).id;
    // The permanent timetable is edited afterwards: the Monday lesson moves away.
    ws.grid.ClearCell(2, 1, kA);
    service->Reload();
    const auto week = service->ClassWeek(kMon2, kA);
    EXPECT_EQ(week->staleChanges, std::vector<int>{id});
    EXPECT_TRUE(week->Cell(2, 1).empty());
    EXPECT_TRUE(service->IsStale(service->Changes().at(0)));
    // Slips say so, and the month's count leaves it out.
    const ChangeSlip slip = service->TeacherSlip(kZhao, kMon2, kMon2);
    ASSERT_EQ(slip.lines.size(), 1u);
    EXPECT_TRUE(slip.lines[0].stale);
    EXPECT_TRUE(slip.lines[0].text.endsWith(u"（已失效：课表已改动）"_s)) << slip.lines[0].text.toStdString();
    EXPECT_TRUE(service->CoveredLessonsInMonth(2025, 9).empty());
}

TEST_F(AbsenceTest, CopyCarriesAbsencesAndChangesAndDeleteRemovesThem) {
    AddAway(kZhang, kMon2, kMon2, {1, 2}, u"培训"_s);
    ASSERT_TRUE(
        service->Apply(service->Proposals(kMon2, kMon2).at(0).lesson, {ChangeKind::Cover, kZhao, {}, 0, {}})
            .Ok());
    const projects::ProjectOutcome copy = projects::CopyProject(Db(), kbid, u"副本"_s, {});
    ASSERT_TRUE(copy.error.isEmpty()) << copy.error.toStdString();
    WorkingSet copied;
    ASSERT_EQ(store::LoadWorkingSet(Db(), copy.kbid, copied), QString());
    AbsenceService onCopy(Db(), copied);
    ASSERT_EQ(onCopy.Absences().size(), 1u);
    EXPECT_EQ(onCopy.Absences()[0].teacher, kZhang);
    EXPECT_EQ(onCopy.Absences()[0].periods, (QList<int>{1, 2}));
    ASSERT_EQ(onCopy.Changes().size(), 1u);
    EXPECT_EQ(onCopy.Changes()[0].substitute, kZhao);
    EXPECT_EQ(onCopy.ClassWeek(kMon2, kA)->Cell(2, 1).at(0).teacher, kZhao);
    const projects::ProjectOutcome gone = projects::DeleteProject(Db(), copy.kbid);
    ASSERT_TRUE(gone.error.isEmpty()) << gone.error.toStdString();
    EXPECT_EQ(store::QueryInt(Db(), u"SELECT COUNT(*) FROM KBChange WHERE KBID = ?"_s, {copy.kbid}), 0);
    EXPECT_EQ(store::QueryInt(Db(), u"SELECT COUNT(*) FROM KBAbsence WHERE KBID = ?"_s, {copy.kbid}), 0);
    EXPECT_EQ(Count(u"KBChange"_s), 1);
}

}  // namespace

namespace {

TEST(AbsenceSchemaUpgrade, AnOlderFileGainsTheTablesInPlaceAndKeepsItsRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.db"_s);
    {
        store::Database db;
        ASSERT_EQ(db.Open(path), QString());
        ASSERT_TRUE(
            store::Insert(db.Connection(),
                          u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, "
                          "RowH, OpenFlag) VALUES ('旧课表', 1, 4, 4, 2, 0, 0, 66, 30, 1)"_s,
                          {}));
        ASSERT_EQ(store::Exec(db.Connection(), u"DROP TABLE KBChange"_s), QString());
        ASSERT_EQ(store::Exec(db.Connection(), u"DROP TABLE KBAbsence"_s), QString());
    }
    store::Database reopened;
    ASSERT_EQ(reopened.Open(path), QString());
    const QStringList tables = reopened.Connection().tables();
    EXPECT_TRUE(tables.contains(u"KBAbsence"_s));
    EXPECT_TRUE(tables.contains(u"KBChange"_s));
    EXPECT_EQ(store::QueryText(reopened.Connection(), u"SELECT KBMC FROM KBSet"_s), u"旧课表"_s);
    EXPECT_EQ(
        store::InsertAbsence(reopened.Connection(), 1, {0, 5, u"2025-09-08"_s, u"2025-09-08"_s, {}, {}}),
        QString());
    reopened.Close();
    // Opening again finds the step done and keeps the row.
    store::Database third;
    ASSERT_EQ(third.Open(path), QString());
    EXPECT_EQ(store::ReadAbsences(third.Connection(), 1).size(), 1u);
}

}  // namespace
