// Lesson-hour statistics per teacher and their sheet.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "plan_fixture.h"
#include "services/plan/teacher_hours.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::testing {
namespace {

using TeacherHoursTest = PlanFixture;

TEST_F(TeacherHoursTest, EveryTeacherByNameWithTheSumsOfTheirRowsAndZeroWithoutRows) {
    plan::PlanService s = Plan();
    plan::PlanInput in;
    in.klass = 1;
    in.subject = 1;
    in.teacher = 3;  // 王五: 4 (fixture) + 1/2/3
    in.level = 1;
    in.planned = {1, 2, 3};
    ASSERT_TRUE(s.Add(plan::PlanSide::Class, in).Ok());
    in.teacher = 0;  // a row without teacher counts for nobody
    ASSERT_TRUE(s.Add(plan::PlanSide::Class, in).Ok());

    QStringList rows;
    // Rows come out in name order with each segment summed on its own, so 王五 reads 1 6 3 and
    // teachers without rows read 0 0 0.
    for (const plan::TeacherHours& h : plan::TeacherLessonHours(ws))
        rows << u"%1 %2 %3 %4"_s.arg(h.name).arg(h.planned[0]).arg(h.planned[1]).arg(h.planned[2]);
    // Latin names after Chinese ones; Chinese in pinyin order: 李四, 王五, 张三.
    EXPECT_EQ(rows, (QStringList{u"李四 0 0 0"_s, u"王五 1 6 3"_s, u"张三 0 0 0"_s, u"Zhao Liu 0 3 0"_s}));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"导出教师课时.xlsx"_s);
    int steps = 0;
    // An empty returned string means success. The callback runs once per teacher, four times here.
    ASSERT_EQ(plan::ExportTeacherHours(plan::TeacherLessonHours(ws), path, [&] { ++steps; }), QString());
    EXPECT_EQ(steps, 4);
    basedata::SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(path), QString());
    EXPECT_EQ(sheet.SheetName(), u"导出教师课时"_s);
    // One header row and four teacher rows give a last row of 5.
    EXPECT_EQ(sheet.LastRow(), 5);
    QStringList read;
    for (int r = 1; r <= 5; ++r)
        read << u"%1 %2 %3 %4"_s.arg(sheet.Cell(r, 1), sheet.Cell(r, 2), sheet.Cell(r, 3), sheet.Cell(r, 4));
    EXPECT_EQ(read, (QStringList{u"教师姓名 早自习课时 上下午课时 晚自习课时"_s, u"李四 0 0 0"_s, u"王五 1 6 3"_s,
                                 u"张三 0 0 0"_s, u"Zhao Liu 0 3 0"_s}));
}

TEST_F(TeacherHoursTest, AnEmptyPlanListsNobody) {
    // With the plan cleared, no teacher is listed at all, unlike the zero rows listed when other
    // rows exist.
    ws.plan.clear();
    EXPECT_TRUE(plan::TeacherLessonHours(ws).empty());
}

}  // namespace
}  // namespace kelvora::testing
