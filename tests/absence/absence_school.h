#pragma once
// A small school stored in a test database, made to show each rule of the proposals:
//
// Days Monday-Friday, six periods (four morning, two afternoon). Term from Wednesday 2025-09-03,
// four weeks: week 1 (odd) 09-01..09-07, week 2 (even) 09-08..09-14, week 3 (odd) 09-15..09-21.
//
// Teachers (row = position): 1 张一 math of class A (absent in the tests); 2 王二 math of class C
// (other grade); 3 赵三 math of class B (same subject and grade); 4 钱四 Chinese of A (same grade);
// 5 孙五 English of C (one lesson); 6 周六 PE of C and of A+B combined (three lessons); 7 吴七
// English of A and B (busy on Monday period 1); 8 郑八 PE of C with "×" on Monday period 1; 9 冯九
// Chinese of C, excluded with 吴七; 10 陈十 Chinese of C.
//
// Class A Monday p1 math 张一; Monday p2 Chinese 钱四; Tuesday p1 math 张一 odd weeks; Wednesday p3
// math 张一 odd weeks / English 吴七 even weeks; Thursday p2 Chinese 钱四; Friday p3 Chinese 冯九 (not
// in the plan of A: a lesson placed by hand); Friday p4 PE 周六 combined with B.
// Class B Monday p1 English 吴七; Tuesday p2 math 赵三; Friday p4 PE 周六 (combined).
// Class C Monday p2 math 王二; Tuesday p3 English 孙五; Wednesday p4 and Thursday p4 PE 周六;
// Friday p1 Chinese 冯九; Friday p2 PE 郑八; Thursday p1 and Friday p3 Chinese 陈十.

#include <QDate>

#include "services/term/term.h"
#include "store/store_fixture.h"

namespace kelvora::testing {

class AbsenceSchool : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        kbid = AddProject(u"调代课测试"_s, 0, 4, 2, 0);
        const int g1 = AddGrade(kbid, u"初一"_s);
        const int g2 = AddGrade(kbid, u"初二"_s);
        classA = AddClass(kbid, u"初一(1)班"_s, g1);
        classB = AddClass(kbid, u"初一(2)班"_s, g1);
        classC = AddClass(kbid, u"初二(1)班"_s, g2);
        const int math = AddSubject(kbid, u"数学"_s);
        const int chinese = AddSubject(kbid, u"语文"_s);
        const int english = AddSubject(kbid, u"英语"_s);
        const int pe = AddSubject(kbid, u"体育"_s);
        const char16_t* names[] = {u"张一", u"王二", u"赵三", u"钱四", u"孙五",
                                   u"周六", u"吴七", u"郑八", u"冯九", u"陈十"};
        for (const char16_t* n : names) teacherIds.push_back(AddTeacher(kbid, QString::fromUtf16(n)));
        auto T = [&](int row) { return teacherIds[std::size_t(row - 1)]; };
        AddPlan(kbid, g1, classA, math, T(1), 3);
        AddPlan(kbid, g1, classA, chinese, T(4), 2);
        AddPlan(kbid, g1, classA, english, T(7), 1, 2);
        AddPlan(kbid, g1, classA, pe, T(6), 1);
        AddPlan(kbid, g1, classB, english, T(7), 1);
        AddPlan(kbid, g1, classB, math, T(3), 1);
        AddPlan(kbid, g1, classB, pe, T(6), 1);
        AddPlan(kbid, g2, classC, math, T(2), 1);
        AddPlan(kbid, g2, classC, english, T(5), 1);
        AddPlan(kbid, g2, classC, pe, T(6), 2);
        AddPlan(kbid, g2, classC, chinese, T(9), 1);
        AddPlan(kbid, g2, classC, pe, T(8), 1);
        AddPlan(kbid, g2, classC, chinese, T(10), 2);
        // Monday = ZS 2.
        AddLesson(kbid, g1, classA, 2, 1, math, T(1));
        AddLesson(kbid, g1, classA, 2, 2, chinese, T(4));
        AddLesson(kbid, g1, classA, 3, 1, math, T(1), 1);
        AddLesson(kbid, g1, classA, 4, 3, math, T(1), 1);
        AddLesson(kbid, g1, classA, 4, 3, english, T(7), 2);
        AddLesson(kbid, g1, classA, 5, 2, chinese, T(4));
        AddLesson(kbid, g1, classA, 6, 3, chinese, T(9), 0, 1);
        AddLesson(kbid, g1, classA, 6, 4, pe, T(6));
        AddLesson(kbid, g1, classB, 2, 1, english, T(7));
        AddLesson(kbid, g1, classB, 3, 2, math, T(3));
        AddLesson(kbid, g1, classB, 6, 4, pe, T(6));
        AddLesson(kbid, g2, classC, 2, 2, math, T(2));
        AddLesson(kbid, g2, classC, 3, 3, english, T(5));
        AddLesson(kbid, g2, classC, 4, 4, pe, T(6));
        AddLesson(kbid, g2, classC, 5, 4, pe, T(6));
        AddLesson(kbid, g2, classC, 6, 1, chinese, T(9));
        AddLesson(kbid, g2, classC, 6, 2, pe, T(8));
        AddLesson(kbid, g2, classC, 5, 1, chinese, T(10));
        AddLesson(kbid, g2, classC, 6, 3, chinese, T(10));
        AddRestriction(kbid, u"教师受限"_s, T(8), 2, 1, 0);
        Insert(u"INSERT INTO TeacherHC (KBID, TeacherID, HCTeacherID) VALUES (?, ?, ?)"_s,
               {kbid, T(9), T(7)});
        for (int klass : {classA, classB})
            Insert(
                u"INSERT INTO HBKE (KBID, GroupMC, ClassID, SubjectID, TeacherID) VALUES (?, ?, ?, ?, ?)"_s,
                {kbid, u"体育合班"_s, klass, pe, T(6)});
    }

    void SetTerm() { ASSERT_EQ(term::SaveTerm(Db(), kbid, {QDate(2025, 9, 3), 4}), QString()); }
    int Count(const QString& table) {
        return store::QueryInt(Db(), u"SELECT COUNT(*) FROM "_s + table + u" WHERE KBID = ?"_s, {kbid})
            .value_or(-1);
    }

    int kbid = 0;
    int classA = 0, classB = 0, classC = 0;
    std::vector<int> teacherIds;
};

}  // namespace kelvora::testing
