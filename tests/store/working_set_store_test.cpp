/*
 * Checks that LoadWorkingSet turns a project's stored rows into a WorkingSet of row numbers, grid
 * cells and restriction matrices, and that SaveWorkingSet and SaveWorkingSetIfUnchanged write it
 * back. LoaderTest::Build stores one fixed project through the fixture helpers, and Load wraps
 * LoadWorkingSet with an expectation of no error. The checked saves compare a digest taken at load
 * time, from StoredLessonsDigest or LoadWorkingSet's output argument, with the stored lessons and
 * report ChangedSinceLoad when another save changed them. Several tests open a second
 * store::Database on DbPath() to act as another client of the same database.
 */
#include <gtest/gtest.h>

#include "store/database.h"
#include "store/lessons_digest.h"
#include "store/lessons_save.h"
#include "store/projects_table.h"
#include "store/sqlite_direct.h"
#include "store/working_set_store.h"
#include "store_fixture.h"

using namespace kelvora;
using namespace kelvora::store;

namespace {

// One grade with two classes, two teachers, three subjects, a venue and a plan.
class LoaderTest : public kelvora::testing::StoreFixture {
protected:
    // The tests expect the first class, teacher and subject added here to become row 1 in the
    // WorkingSet and the later ones 2 or 3, following the order of insertion.
    void Build(int xing6 = 0, int xing7 = 0) {
        kbid = AddProject(u"测试课表"_s, 1, 4, 4, 2, xing6, xing7);
        grade = AddGrade(kbid, u"高一"_s);
        class1 = AddClass(kbid, u"高一(1)班"_s, grade);
        class2 = AddClass(kbid, u"高一(2)班"_s, grade);
        t1 = AddTeacher(kbid, u"王芳"_s);
        t2 = AddTeacher(kbid, u"李强"_s);
        chinese = AddSubject(kbid, u"语文"_s, 1);
        music = AddSubject(kbid, u"音乐"_s);
        art = AddSubject(kbid, u"美术"_s);
        venue = AddVenue(kbid, u"音乐室"_s, 2);
        AddPlan(kbid, grade, class1, chinese, t1, 5);
        // yxsd 1 and 2 for music and art reach the loaded plan as weekValidity.
        AddPlan(kbid, grade, class1, music, t2, 1, 1);
        AddPlan(kbid, grade, class1, art, t2, 1, 2);
        // Teacher key 0: class 2's plan row has no teacher.
        AddPlan(kbid, grade, class2, chinese, 0, 5);
    }
    // The WorkingSet is returned even when the load reported an error; only the expectation
    // records it.
    WorkingSet Load() {
        WorkingSet ws;
        const QString err = LoadWorkingSet(Db(), kbid, ws);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return ws;
    }
    int kbid = 0, grade = 0, class1 = 0, class2 = 0, t1 = 0, t2 = 0, chinese = 0, music = 0, art = 0,
        venue = 0;
};

}  // namespace

TEST_F(LoaderTest, BaseDataAndPlanBecomeRowNumbers) {
    Build();
    const WorkingSet ws = Load();
    EXPECT_EQ(ws.kbmc, "测试课表");
    ASSERT_EQ(ws.classes.size(), 2u);
    EXPECT_EQ(ws.Class(2).grade, 1);
    ASSERT_EQ(ws.plan.size(), 4u);
    // plan[1] is the second plan row, music for class 1 taught by the second teacher, so its
    // class, subject and teacher numbers are 1, 2 and 2, and yxsd 1 becomes weekValidity 1.
    EXPECT_EQ(ws.plan[1].klass, 1);
    EXPECT_EQ(ws.plan[1].subject, 2);
    EXPECT_EQ(ws.plan[1].teacher, 2);
    EXPECT_EQ(ws.plan[1].weekValidity, 1);
    EXPECT_EQ(ws.plan[3].teacher, 0);  // no teacher stays 0
    EXPECT_EQ(ws.Subject(1).level, 1);
    EXPECT_EQ(ws.Venue(1).capacity, 2);
    // 5 days because both weekend flags are 0, and 11 periods from 1 + 4 + 4 + 2.
    EXPECT_EQ(ws.grid.Classes(), 2);
    EXPECT_EQ(ws.grid.Days(), 5);
    EXPECT_EQ(ws.grid.Periods(), 11);
    // Loading marks the project as the one open (on a server per account, not in KBSet).
    EXPECT_EQ(ProjectToOpen(Db()), kbid);
    // OpenFlag in KBSet is checked only on SQLite.
    if (!OnServer()) {
        EXPECT_EQ(Count(u"SELECT OpenFlag FROM KBSet WHERE KBID = ?"_s, {kbid}), 1);
    }
}

TEST_F(LoaderTest, RestrictionMatrixAbsentUnlessMarkedInsideTheFormat) {
    Build();
    AddRestriction(kbid, u"教师受限"_s, t1, 3, 2, 0);
    AddRestriction(kbid, u"教师受限"_s, t1, 4, 5, 1);
    AddRestriction(kbid, u"课程受限"_s, music, 8, 1, 0);    // Sunday column, not in a 5-day week
    AddRestriction(kbid, u"班级受限"_s, class2, 2, 12, 0);  // period 12 of 11
    const WorkingSet ws = Load();
    ASSERT_TRUE(ws.Teacher(1).restriction.has_value());
    // PKYN 0 loads as kForbidden and PKYN 1 as kPreferred; a place with no row stays kNoMark.
    EXPECT_EQ(ws.Teacher(1).restriction->At(3, 2), kForbidden);
    EXPECT_EQ(ws.Teacher(1).restriction->At(4, 5), kPreferred);
    EXPECT_EQ(ws.Teacher(1).restriction->At(2, 1), kNoMark);
    // The second teacher has no rows, and the subject and class rows lie outside the 5-day,
    // 11-period grid; in both cases the owner gets no matrix at all.
    EXPECT_FALSE(ws.Teacher(2).restriction.has_value());
    EXPECT_FALSE(ws.Subject(2).restriction.has_value());
    EXPECT_FALSE(ws.Class(2).restriction.has_value());
}

TEST_F(LoaderTest, TwoLessonsInOneCellKeepKeyOrder) {
    Build();
    // The art lesson is stored first, so the cell lists art first, with yxsd 2 as weekValidity,
    // even though art is subject 3 and music is subject 2.
    AddLesson(kbid, grade, class1, 3, 4, art, t2, 2);
    AddLesson(kbid, grade, class1, 3, 4, music, t2, 1);
    const WorkingSet ws = Load();
    const KBCell& cell = ws.grid.Cell(3, 4, 1);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_EQ(cell[0].subject, 3);
    EXPECT_EQ(cell[0].weekValidity, 2);
    EXPECT_EQ(cell[1].subject, 2);
    // Class 2's cell at the same place stays empty.
    EXPECT_TRUE(ws.grid.IsEmpty(3, 4, 2));
}

// Rows are fetched in the order of the (KBID, ClassID) and (KBID, SXLX, SXID) indexes; what the
// loader and the save see must still follow the row keys where the order means something.
TEST_F(LoaderTest, RowsKeepKeyOrderWhereClassOrderDiffers) {
    Build();
    AddPlan(kbid, grade, class1, music, t1, 2);  // after class 2's row, so the plan's fifth row
    AddLesson(kbid, grade, class2, 2, 1, chinese, 0);
    AddLesson(kbid, grade, class1, 2, 2, chinese, t1);
    AddLesson(kbid, grade, class2, 3, 1, chinese, 0);
    AddLesson(kbid, grade, class1, 3, 3, music, t2, 2);
    AddLesson(kbid, grade, class1, 3, 3, art, t2, 1);
    AddRestriction(kbid, u"教师受限"_s, t2, 2, 2, 0);
    AddRestriction(kbid, u"教师受限"_s, t1, 3, 1, 0);
    AddRestriction(kbid, u"班级受限"_s, class1, 2, 1, 0);
    AddRestriction(kbid, u"教师受限"_s, t2, 2, 2, 1);  // the later row for the same period wins
    AddRestriction(kbid, u"教师受限"_s, t1, 3, 1, 1);
    // Loads twice: first without KELVORA_SQLITE_DIRECT, then with it set to "0", the pass the
    // trace labels Qt SQL; the variable is unset at the end of each pass.
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "SQLite's interface" : "Qt SQL");
        if (!direct) qputenv("KELVORA_SQLITE_DIRECT", "0");
        const WorkingSet ws = Load();
        ASSERT_EQ(ws.plan.size(), 5u);
        // Plan rows stay in key order: class 2's Chinese row is fourth, and the added music row
        // for class 1, taught by the first teacher, is fifth.
        EXPECT_EQ(ws.plan[3].klass, 2);
        EXPECT_EQ(ws.plan[4].klass, 1);
        EXPECT_EQ(ws.plan[4].subject, 2);
        EXPECT_EQ(ws.plan[4].teacher, 1);
        const KBCell& cell = ws.grid.Cell(3, 3, 1);
        ASSERT_EQ(cell.size(), 2u);
        // Music's lesson was stored before art's in this cell, so it comes first.
        EXPECT_EQ(cell[0].subject, 2);
        EXPECT_EQ(cell[1].subject, 3);
        // For both teachers the PKYN 1 row, stored after the PKYN 0 row for the same place,
        // decides the mark.
        EXPECT_EQ(ws.Teacher(2).restriction->At(2, 2), kPreferred);
        EXPECT_EQ(ws.Teacher(1).restriction->At(3, 1), kPreferred);
        EXPECT_EQ(ws.Class(1).restriction->At(2, 1), kForbidden);
        const auto stored = ReadStoredLessons(Db(), kbid);
        ASSERT_TRUE(stored.has_value());
        ASSERT_EQ(stored->size(), 5u);
        // The five stored lessons come back with strictly rising keys on both passes.
        for (std::size_t i = 1; i < stored->size(); ++i) EXPECT_LT((*stored)[i - 1].key, (*stored)[i].key);
        qunsetenv("KELVORA_SQLITE_DIRECT");
    }
}

TEST_F(LoaderTest, LessonsOutsideTheFormatAreIgnoredButKept) {
    Build();
    AddLesson(kbid, grade, class1, 7, 1, chinese, t1);   // Saturday not taught
    AddLesson(kbid, grade, class1, 2, 12, chinese, t1);  // period beyond P
    AddLesson(kbid, grade, class1, 2, 2, chinese, t1);
    AddLesson(kbid, grade, 999, 2, 3, chinese, t1);  // of a class that no longer exists
    WorkingSet ws;
    QByteArray digest;
    // The empty fourth argument means no step callback; the digest is written into the last
    // argument.
    ASSERT_EQ(LoadWorkingSet(Db(), kbid, ws, {}, &digest), QString());
    int lessons = 0;
    // Days 2 to 6 and periods 1 to 11 cover class 1's whole grid; only the lesson at 2, 2 falls
    // inside it.
    for (int d = 2; d <= 6; ++d)
        for (int p = 1; p <= 11; ++p) lessons += static_cast<int>(ws.grid.Cell(d, p, 1).size());
    EXPECT_EQ(lessons, 1);
    // All four rows stay in ClassKB although three of them were not loaded.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB"_s), 4);
    // The digest taken with the load covers every stored row, as the save compares it.
    EXPECT_EQ(digest, StoredLessonsDigest(Db(), kbid).value());
}

// days is the expected day count; sundayColumn is where a lesson is placed that must then show in
// the grid, or 0 for no lesson.
struct WeekendCase {
    const char* name;
    int xing6, xing7, days, sundayColumn;
};
// gtest prints a parameter through PrintTo, so failure messages name the case.
void PrintTo(const WeekendCase& c, std::ostream* os) { *os << c.name; }

class WeekendTest : public LoaderTest, public ::testing::WithParamInterface<WeekendCase> {};

TEST_P(WeekendTest, DayCountAndSundayColumn) {
    const WeekendCase& c = GetParam();
    Build(c.xing6, c.xing7);
    // Going by the case names, a Sunday lesson goes in column 7 when only xing7 is set and in
    // column 8 when xing6 is set as well.
    if (c.sundayColumn) AddLesson(kbid, grade, class1, c.sundayColumn, 2, chinese, t1);
    const WorkingSet ws = Load();
    EXPECT_EQ(ws.format.DayCount(), c.days);
    EXPECT_EQ(ws.grid.Days(), c.days);
    if (c.sundayColumn) {
        EXPECT_EQ(ws.grid.Cell(c.sundayColumn, 2, 1).size(), 1u);
    }
}

// The name generator uses each case's name field as its test name, such as saturday.
INSTANTIATE_TEST_SUITE_P(Cases, WeekendTest,
                         ::testing::Values(WeekendCase{"weekdaysOnly", 0, 0, 5, 0},
                                           WeekendCase{"saturday", 1, 0, 6, 0},
                                           WeekendCase{"sundayOnlyIsColumn7", 0, 1, 6, 7},
                                           WeekendCase{"bothSundayIsColumn8", 1, 1, 7, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, GradeKeyIsComparedAsText) {
    Build();
    const WorkingSet ws = Load();
    // RowOfKey takes the key as text and gives the row number, or 0 for a value or field name it
    // does not find.
    EXPECT_EQ(RowOfKey(ws, u"GradeID"_s, QString::number(grade)), 1);
    EXPECT_EQ(RowOfKey(ws, u"ClassID"_s, QString::number(class2)), 2);
    EXPECT_EQ(RowOfKey(ws, u"ClassMC"_s, u"高一(2)班"_s), 2);
    EXPECT_EQ(RowOfKey(ws, u"TeacherXM"_s, u"不存在"_s), 0);
    EXPECT_EQ(RowOfKey(ws, u"Unknown"_s, u"1"_s), 0);
}

TEST_F(LoaderTest, NameAndKeyLookupsIgnoreLatinCase) {
    Build();
    const int t = AddTeacher(kbid, u"Smith"_s);
    // Surrounding spaces and Latin case are ignored, so the padded upper-case name finds the
    // teacher; a different spelling gives 0.
    EXPECT_EQ(KeyOfName(Db(), kbid, u"TeacherXM"_s, u"  SMITH "_s), t);
    EXPECT_EQ(KeyOfName(Db(), kbid, u"TeacherXM"_s, u"Smyth"_s), 0);
    EXPECT_EQ(NameOfKey(Db(), kbid, u"SubjectID"_s, music), u"音乐"_s);
    // An unknown key gives an empty name.
    EXPECT_EQ(NameOfKey(Db(), kbid, u"SubjectID"_s, 99999), QString());
}

TEST_F(LoaderTest, ProjectWithoutClassesHasNoGrid) {
    kbid = AddProject(u"空课表"_s);
    const WorkingSet ws = Load();
    EXPECT_TRUE(ws.classes.empty());
    // With no classes the loaded grid is null.
    EXPECT_TRUE(ws.grid.IsNull());
}

class SaveTest : public LoaderTest {};

TEST_F(SaveTest, SaveAndReloadGiveTheSameCellsAndCounters) {
    Build();
    WorkingSet ws = Load();
    // The seven-number entries and the executed and manual vectors must come back unchanged; the
    // chosen cells cover two classes and one cell with two lessons.
    ws.grid.Append(3, 4, 1, {3, 2, 0, 2, 1, 1, 1});
    ws.grid.Append(3, 4, 1, {2, 2, 1, 1, 0, 1, 1});
    ws.grid.Append(2, 2, 1, {1, 1, 0, 0, 0, 2, 1});
    ws.grid.Append(2, 3, 1, {1, 1, 0, 0, 0, 2, 2});
    ws.grid.Append(5, 1, 2, {1, 0, 0, 0, 1, 1, 1});
    ws.plan[0].executed = {0, 2, 0};
    ws.plan[1].executed = {0, 1, 0};
    ws.plan[2].executed = {0, 1, 0};
    ws.plan[2].manual = {0, 1, 0};
    ws.plan[3].executed = {1, 0, 0};
    ws.plan[3].manual = {1, 0, 0};
    ASSERT_EQ(SaveWorkingSet(Db(), ws), QString());
    ASSERT_EQ(SaveWorkingSet(Db(), ws), QString());  // saving twice writes the same rows
    const WorkingSet again = Load();
    EXPECT_EQ(again.grid, ws.grid);
    for (size_t i = 0; i < ws.plan.size(); ++i) {
        EXPECT_EQ(again.plan[i].executed, ws.plan[i].executed) << i;
        EXPECT_EQ(again.plan[i].manual, ws.plan[i].manual) << i;
    }
    // Five ClassKB rows after two saves: the second save did not add the five entries again.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB"_s), 5);
}

TEST_F(SaveTest, AFailureHalfWayLeavesTheStoredTimetableWhole) {
    Build();
    AddLesson(kbid, grade, class1, 2, 2, chinese, t1);
    WorkingSet ws = Load();
    // The one stored lesson plus four new ones at 2, 3 to 2, 6 make five rows to write.
    for (int p = 3; p <= 6; ++p) ws.grid.Append(2, p, 1, {1, 1, 0, 0, 1, 1, 1});
    ws.plan[0].executed = {0, 5, 0};
    // The third new row fails.
    FailWhen(u"AFTER INSERT"_s, u"ClassKB"_s, u"(SELECT COUNT(*) FROM ClassKB) >= 3"_s, u"disk full"_s);
    // The failed save must roll back, leaving the original row, with JS 2, as the only one.
    EXPECT_FALSE(SaveWorkingSet(Db(), ws).isEmpty());
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB"_s), 1);
    EXPECT_EQ(Count(u"SELECT JS FROM ClassKB"_s), 2);
    // Count reads only the first plan row; its SXWZXJS stays 0 although plan[0].executed was
    // changed before the failed save.
    EXPECT_EQ(Count(u"SELECT SXWZXJS FROM ClassPlan ORDER BY ClassPlanID"_s), 0);
}

TEST_F(SaveTest, OtherProjectsAreUntouched) {
    Build();
    const int other = AddProject(u"另一个"_s);
    // The other project's lesson uses zero keys; saving kbid must leave that row alone.
    AddLesson(other, 0, 0, 2, 1, 0, 0);
    WorkingSet ws = Load();
    ASSERT_EQ(SaveWorkingSet(Db(), ws), QString());
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ?"_s, {other}), 1);
}

// ---- saves of a project another instance saved since it was loaded ------------------------------

TEST_F(SaveTest, ASaveByAnotherInstanceSinceTheLoadIsReportedNotOverwritten) {
    Build();
    AddLesson(kbid, grade, class1, 2, 2, chinese, t1);
    // The digest is taken before the other save, as a load would take it.
    const QByteArray loaded = StoredLessonsDigest(Db(), kbid).value();
    WorkingSet mine = Load();
    mine.grid.Append(3, 3, 1, {1, 1, 0, 0, 1, 1, 1});

    // Another instance loads, places a lesson and saves first.
    WorkingSet theirs = Load();
    theirs.grid.Append(4, 4, 1, {1, 1, 0, 0, 1, 1, 1});
    ASSERT_EQ(SaveWorkingSet(Db(), theirs), QString());

    // mine still holds the old digest, so its save is refused and nothing is written.
    const CheckedSave refused = SaveWorkingSetIfUnchanged(Db(), mine, loaded);
    EXPECT_EQ(refused.status, CheckedSave::Status::ChangedSinceLoad);
    EXPECT_EQ(Load().grid, theirs.grid);  // nothing of mine was written

    // Loaded again, the next save goes through and hands back the digest for the one after.
    const QByteArray reloaded = StoredLessonsDigest(Db(), kbid).value();
    const CheckedSave saved = SaveWorkingSetIfUnchanged(Db(), mine, reloaded);
    ASSERT_EQ(saved.status, CheckedSave::Status::Saved) << saved.error.toStdString();
    EXPECT_EQ(Load().grid, mine.grid);
    // saved.digest matches the rows just written, so an immediate further save passes.
    EXPECT_EQ(SaveWorkingSetIfUnchanged(Db(), mine, saved.digest).status, CheckedSave::Status::Saved);
}

TEST_F(SaveTest, TheSameLessonsSavedAgainElsewhereAreNoConflict) {
    Build();
    AddLesson(kbid, grade, class1, 2, 2, chinese, t1);
    const QByteArray loaded = StoredLessonsDigest(Db(), kbid).value();
    WorkingSet ws = Load();
    // Rewriting the same lessons gives new row keys but the same digest, so the digest depends on
    // the lessons and not on their keys.
    ASSERT_EQ(SaveWorkingSet(Db(), ws), QString());  // new row keys, same lessons
    EXPECT_EQ(StoredLessonsDigest(Db(), kbid).value(), loaded);
    EXPECT_EQ(SaveWorkingSetIfUnchanged(Db(), ws, loaded).status, CheckedSave::Status::Saved);
}

// A save by another program while the project is being read: the load sees the file as it was
// before that save or after it, never partly. Here the other program adds a class and a lesson
// after the teachers are read; what was loaded is the state before its save, whole.
TEST_F(SaveTest, ASaveDuringTheLoadIsNotHalfSeen) {
    // Runs only when sqlite::Connection::Of finds a connection behind Db(); otherwise the test is
    // skipped with the given reason.
    if (!store::sqlite::Connection::Of(Db()))
        GTEST_SKIP() << "a file read through SQLite's own interface is read in one transaction";
    Build();
    AddLesson(kbid, grade, class1, 2, 2, chinese, t1);
    const QByteArray before = StoredLessonsDigest(Db(), kbid).value();
    store::Database other;
    ASSERT_EQ(other.Open(DbPath()), QString());
    int steps = 0;
    QString otherError;
    // LoadWorkingSet calls step between its reads; on the third call the other connection adds a
    // third class and a class 1 lesson at 3, 3.
    const std::function<void()> step = [&] {
        if (++steps != 3) return;
        otherError = store::Exec(other.Connection(),
                                 u"INSERT INTO ClassSet (KBID, ClassMC, GradeID, ClassBZR, ClassZKS) VALUES (?, '高一(3)班', ?, '', 0)"_s,
                                 {kbid, grade});
        if (otherError.isEmpty())
            otherError = store::Exec(other.Connection(),
                                     u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID) "
                                     "VALUES (?, ?, ?, 3, 3, ?, ?)"_s,
                                     {kbid, grade, class1, chinese, t1});
    };
    WorkingSet ws;
    QByteArray loaded;
    ASSERT_EQ(LoadWorkingSet(Db(), kbid, ws, step, &loaded), QString());
    ASSERT_EQ(otherError, QString());
    // More than three steps shows that the load went on reading after the other save.
    ASSERT_GT(steps, 3);
    // What was loaded matches the state before the other save: two classes, the earlier digest and
    // no lesson at 3, 3.
    EXPECT_EQ(ws.classes.size(), 2u);
    EXPECT_EQ(loaded, before);
    EXPECT_EQ(ws.grid.Cell(3, 3, 1).size(), 0u);
    // The next load sees the other program's save, and this connection saves as usual after it.
    WorkingSet again = Load();
    EXPECT_EQ(again.classes.size(), 3u);
    EXPECT_EQ(again.grid.Cell(3, 3, 1).size(), 1u);
    EXPECT_EQ(SaveWorkingSet(Db(), again), QString());
}

// Two programs on one database, each with its own connection: the one that saves second is told.
TEST_F(SaveTest, TwoClientsOfOneDatabaseDoNotOverwriteEachOther) {
    Build();
    AddLesson(kbid, grade, class1, 2, 2, chinese, t1);
    store::Database other;
    ASSERT_EQ(other.Open(DbPath()), QString());

    // Both connections load the same rows and take their own digests before either one saves.
    const QByteArray mineLoaded = StoredLessonsDigest(Db(), kbid).value();
    WorkingSet mine = Load();
    const QByteArray theirsLoaded = StoredLessonsDigest(other.Connection(), kbid).value();
    WorkingSet theirs;
    ASSERT_EQ(LoadWorkingSet(other.Connection(), kbid, theirs), QString());

    theirs.grid.Append(4, 4, 1, {1, 1, 0, 0, 1, 1, 1});
    ASSERT_EQ(SaveWorkingSetIfUnchanged(other.Connection(), theirs, theirsLoaded).status,
              CheckedSave::Status::Saved);

    mine.grid.Append(3, 3, 1, {1, 1, 0, 0, 1, 1, 1});
    // mine's digest no longer matches the stored rows, so its save is refused.
    EXPECT_EQ(SaveWorkingSetIfUnchanged(Db(), mine, mineLoaded).status, CheckedSave::Status::ChangedSinceLoad);
    EXPECT_EQ(Load().grid, theirs.grid);  // the other client's timetable stands
}
