// The plan sheet: import row by row (base data created on the fly, entries updated, one error per
// rejected row) and the export that the import reads back.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "plan_fixture.h"
#include "services/basedata/base_kinds.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::testing {
namespace {

using plan::PlanImportRow;
using Status = PlanImportRow::Status;

// A project with no base data at all.
class EmptyProject : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        kbid = AddProject(u"空课表"_s);
        ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, ws), QString());
    }
    QString WriteSheet(const QList<QStringList>& rows) {
        basedata::SpreadsheetWriter w;
        w.AddSheet(u"教学计划"_s);
        const QStringList headers = plan::PlanSheetHeaders();
        for (int c = 0; c < headers.size(); ++c) w.SetCell(1, c + 1, headers[c]);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) w.SetCell(r + 2, c + 1, rows[r][c]);
        const QString path = dir.filePath(u"plan%1.xlsx"_s.arg(++files));
        EXPECT_EQ(w.Save(path), QString());
        return path;
    }
    plan::PlanImportSummary Import(const QString& path, QStringList* errors = nullptr) {
        basedata::SpreadsheetReader sheet;
        EXPECT_EQ(sheet.Open(path), QString());
        plan::PlanService s(Db(), ws);
        return s.ImportSheet(sheet, [&](int row, const PlanImportRow& r) {
            if (errors && r.status != Status::Inserted && r.status != Status::Updated)
                *errors << u"%1 %2"_s.arg(row).arg(r.message);
        });
    }
    void ExpectMatchesDatabase() {
        WorkingSet fresh;
        ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, fresh), QString());
        EXPECT_EQ(PlanFixture::PlanState(ws), PlanFixture::PlanState(fresh));
        EXPECT_EQ(fresh.grid.Classes(), ws.grid.Classes());
    }

    QTemporaryDir dir;
    int files = 0;
    int kbid = 0;
    WorkingSet ws;
};

const QStringList kOneRow = {u"高一"_s, u"高一(1)"_s, u"语文"_s, u"张三"_s, u"较高级"_s,
                             u"0"_s,    u"5"_s,       u"0"_s,    u"每周有效"_s, u""_s};

TEST_F(EmptyProject, OneRowCreatesItsBaseDataAndTheEntryAndASecondImportUpdatesIt) {
    const QString path = WriteSheet({kOneRow});
    plan::PlanImportSummary summary = Import(path);
    EXPECT_EQ(summary.inserted, 1);
    ASSERT_EQ(ws.grades.size(), 1u);
    ASSERT_EQ(ws.classes.size(), 1u);
    ASSERT_EQ(ws.subjects.size(), 1u);
    ASSERT_EQ(ws.teachers.size(), 1u);
    EXPECT_EQ(ws.Subject(1).level, kLevelHigher);  // a subject the sheet creates takes the row's level
    ASSERT_EQ(ws.plan.size(), 1u);
    EXPECT_EQ(ws.plan[0].level, kLevelHigher);
    EXPECT_EQ(ws.Class(1).totalLessons, 5);
    EXPECT_EQ(ws.Teacher(1).totalLessons, 5);
    EXPECT_EQ(ws.Class(1).grade, 1);
    EXPECT_EQ(ws.grid.Classes(), 1);
    ExpectMatchesDatabase();

    summary = Import(path);
    EXPECT_EQ(summary.updated, 1);
    EXPECT_EQ(summary.inserted, 0);
    EXPECT_EQ(ws.plan.size(), 1u);
    EXPECT_EQ(ws.Class(1).totalLessons, 5);
    EXPECT_EQ(ws.Teacher(1).totalLessons, 5);
    ExpectMatchesDatabase();
}

struct BadRowCase {
    const char* name;
    int column;  // 1-based column changed from kOneRow
    const char* value;
    bool sameClass;  // the row names 高一(1) as row 2 does
    const char* message;
    int grades, classes, subjects, teachers;  // base data after the import
};
void PrintTo(const BadRowCase& c, std::ostream* os) { *os << c.name; }

class BadRows : public EmptyProject, public ::testing::WithParamInterface<BadRowCase> {};

// Row 2 creates 高一 with 高一(1), 语文 and 张三; row 3 is kOneRow for 高二(1) with one cell changed.
TEST_P(BadRows, AreListedOnceAndKeepTheBaseDataCreatedBefore) {
    const BadRowCase& c = GetParam();
    QStringList bad = kOneRow;
    bad[1] = c.sameClass ? u"高一(1)"_s : u"高二(1)"_s;
    bad[c.column - 1] = QString::fromUtf8(c.value);
    QStringList errors;
    const plan::PlanImportSummary summary = Import(WriteSheet({kOneRow, bad}), &errors);
    EXPECT_EQ(errors, QStringList{u"3 "_s + QString::fromUtf8(c.message)});
    EXPECT_EQ(summary.inserted, 1);
    EXPECT_EQ(summary.rejected, 1);
    EXPECT_EQ(ws.plan.size(), 1u);
    EXPECT_EQ(static_cast<int>(ws.grades.size()), c.grades);
    EXPECT_EQ(static_cast<int>(ws.classes.size()), c.classes);
    EXPECT_EQ(static_cast<int>(ws.subjects.size()), c.subjects);
    EXPECT_EQ(static_cast<int>(ws.teachers.size()), c.teachers);
    EXPECT_EQ(ws.Class(1).totalLessons, 5);
    ExpectMatchesDatabase();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRows,
    ::testing::Values(
        BadRowCase{"word_as_main_count", 7, "五节", false, "上下午课时应为大于或等于0的整数", 1, 2, 1, 1},
        BadRowCase{"negative_early_count", 6, "-1", false, "早自习课时应为大于或等于0的整数", 1, 2, 1, 1},
        BadRowCase{"fraction_evening_count", 8, "1.5", false, "晚自习课时应为大于或等于0的整数", 1, 2, 1, 1},
        BadRowCase{"existing_class_under_a_new_grade", 1, "高三", true, "班级名称已经在其它年级中使用", 2, 1, 1, 1},
        BadRowCase{"empty_class", 2, "", false, "班级名称不能为空", 1, 1, 1, 1},
        BadRowCase{"empty_subject", 3, "", false, "课程名称不能为空", 1, 2, 1, 1},
        BadRowCase{"new_subject_and_teacher_then_bad_level", 5, "高级", false, "课程级别应为最高级、较高级或普通级", 1, 2,
                   1, 1},
        BadRowCase{"bad_validity", 9, "隔周", false, "有效时段应为每周有效、单周有效或双周有效", 1, 2, 1, 1},
        BadRowCase{"synchronised_equals_subject", 10, "语文", false, "课程名称与同步课程不能相同", 1, 2, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A row naming a grade, class, subject, teacher or synchronised subject longer than a name may be,
// or with a control character inside, is refused whole: none of its names is created.
TEST_F(EmptyProject, RowsWithUnfitNamesCreateNothing) {
    const QString tooLong = QString(u"名"_s).repeated(basedata::kMaxNameLength + 1);
    QList<QStringList> rows;
    for (const int column : {0, 1, 2, 3, 9}) {
        for (const QString& bad : {tooLong, u"张\t三"_s}) {
            QStringList row = kOneRow;
            row[column] = bad;
            rows << row;
        }
    }
    QStringList errors;
    const plan::PlanImportSummary summary = Import(WriteSheet(rows), &errors);
    EXPECT_EQ(summary.inserted, 0);
    ASSERT_EQ(errors.size(), 10) << errors.join(u'\n').toStdString();
    for (const QString& e : errors)
        EXPECT_TRUE(e.contains(u"太长"_s) || e.contains(u"控制字符"_s)) << e.toStdString();
    EXPECT_TRUE(ws.grades.empty());
    EXPECT_TRUE(ws.classes.empty());
    EXPECT_TRUE(ws.subjects.empty());
    EXPECT_TRUE(ws.teachers.empty());
    ExpectMatchesDatabase();
}

TEST_F(EmptyProject, RowsAfterTheFirstEmptyGradeCellAreNotRead) {
    QStringList second = kOneRow;
    second[1] = u"高一(2)"_s;
    QStringList blank = kOneRow;
    blank[0] = u""_s;
    const plan::PlanImportSummary summary = Import(WriteSheet({kOneRow, blank, second}));
    EXPECT_EQ(summary.dataRows, 1);
    EXPECT_EQ(ws.classes.size(), 1u);
    EXPECT_EQ(ws.plan.size(), 1u);
}

struct LevelCase {
    const char* name;
    const char* level;  // column 5
    int subjectLevel;   // SubjectJB of the subject the row creates (column 3)
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class NewSubjectLevels : public EmptyProject, public ::testing::WithParamInterface<LevelCase> {};

// A subject the sheet creates takes the row's 课程级别; the synchronised subject, which has none
// of its own in the sheet, and a subject of a row whose level is no level text take the default.
TEST_P(NewSubjectLevels, FollowTheSheetOrTheDefault) {
    QStringList row = kOneRow;
    row[4] = QString::fromUtf8(GetParam().level);
    row[9] = u"数学"_s;
    const plan::PlanImportSummary summary = Import(WriteSheet({row}));
    // A row rejected for its level stops before column 10: no synchronised subject is created.
    ASSERT_EQ(ws.subjects.size(), summary.rejected ? 1u : 2u);
    EXPECT_EQ(ws.Subject(ws.SubjectRowOfName("语文")).level, GetParam().subjectLevel);
    if (!summary.rejected) {
        EXPECT_EQ(ws.Subject(ws.SubjectRowOfName("数学")).level, plan::kImportedSubjectLevel);
    }
    EXPECT_EQ(plan::kImportedSubjectLevel, kLevelHighest);
    ExpectMatchesDatabase();
    WorkingSet fresh;
    ASSERT_EQ(store::LoadWorkingSet(Db(), kbid, fresh), QString());
    EXPECT_EQ(fresh.Subject(1).level, GetParam().subjectLevel);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewSubjectLevels,
                         ::testing::Values(LevelCase{"highest", "最高级", kLevelHighest},
                                           LevelCase{"higher", "较高级", kLevelHigher},
                                           LevelCase{"ordinary", "普通级", kLevelOrdinary},
                                           LevelCase{"no_level_text", "高级", kLevelHighest}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmptyProject, ExportedPlanReadsBackUnchangedInGradeAndClassOrder) {
    QList<QStringList> rows;
    // The export goes grade by grade in key order (高二 was created first), each class's rows in order.
    rows << QStringList{u"高二"_s, u"高二(1)"_s, u"数学"_s, u""_s, u"普通级"_s, u"1"_s, u"4"_s, u"2"_s,
                        u"双周有效"_s, u"语文"_s};
    rows << kOneRow;
    rows << QStringList{u"高一"_s, u"高一(1)"_s, u"Art"_s, u"李四"_s, u"最高级"_s, u"0"_s, u"2"_s, u"0"_s,
                        u"单周有效"_s, u""_s};
    ASSERT_EQ(Import(WriteSheet(rows)).inserted, 3);
    const QStringList before = PlanFixture::PlanState(ws);

    plan::PlanService s(Db(), ws);
    int steps = 0;
    const QString exported = dir.filePath(u"导出教学计划.xlsx"_s);
    ASSERT_EQ(s.Export(exported, [&] { ++steps; }), QString());
    EXPECT_EQ(steps, 3);
    basedata::SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(exported), QString());
    EXPECT_EQ(sheet.SheetName(), u"导出教学计划"_s);
    QStringList header;
    for (int c = 1; c <= 10; ++c) header << sheet.Cell(1, c);
    EXPECT_EQ(header, plan::PlanSheetHeaders());
    QStringList classes, teachers;
    for (int r = 2; r <= 4; ++r) {
        classes << sheet.Cell(r, 2) + u' ' + sheet.Cell(r, 3);
        teachers << sheet.Cell(r, 4);
    }
    EXPECT_EQ(classes, (QStringList{u"高二(1) 数学"_s, u"高一(1) 语文"_s, u"高一(1) Art"_s}));
    EXPECT_EQ(teachers, (QStringList{u""_s, u"张三"_s, u"李四"_s}));
    EXPECT_EQ(sheet.Cell(2, 10), u"语文"_s);

    const plan::PlanImportSummary again = Import(exported);
    EXPECT_EQ(again.updated, 3);
    EXPECT_EQ(again.inserted + again.rejected + again.failed, 0);
    EXPECT_EQ(PlanFixture::PlanState(ws), before);
    ExpectMatchesDatabase();
}

}  // namespace
}  // namespace kelvora::testing
