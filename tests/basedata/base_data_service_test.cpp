/*
 * Exercises BaseDataService over the fixture school for each kind: adding, editing, deleting,
 * in-use checks, row-by-row import, sheet export and import, and names built to trip up SQL,
 * patterns and case folding. Most tests build a service on the fixture's ws, act through it, and
 * finish with ExpectMatchesDatabase, so every change must reach both memory and the database.
 * Database failures are forced with FailWhen triggers. Unsaved state is made by writing straight
 * into ws.grid. Sheets are real files written by SpreadsheetWriter or Export into a QTemporaryDir,
 * which removes them when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "base_data_fixture.h"
#include "services/basedata/base_kinds.h"
#include "services/spreadsheet/spreadsheet.h"

using namespace kelvora;
using namespace kelvora::basedata;
using kelvora::testing::SchoolFixture;
using Status = ChangeResult::Status;

namespace {

// Short lowercase kind names for parameterised test names and gtest output; Class breaks out of
// the switch and reaches the final return.
const char* KindName(BaseKind kind) {
    switch (kind) {
        case BaseKind::Teacher:
            return "teacher";
        case BaseKind::Subject:
            return "subject";
        case BaseKind::Venue:
            return "venue";
        case BaseKind::Grade:
            return "grade";
        case BaseKind::Class:
            break;
    }
    return "class";
}

}  // namespace

namespace kelvora::basedata {
// gtest finds this through argument-dependent lookup, so it must sit in BaseKind's own namespace.
void PrintTo(BaseKind kind, std::ostream* os) { *os << KindName(kind); }
}  // namespace kelvora::basedata

namespace {

// A valid record of each kind with the given name.
Record Valid(BaseKind kind, const QString& name) {
    // Every field besides the name holds a value the service accepts, so only the name decides the
    // outcome. The subject priority is one of the accepted levels, and the class grade is an
    // existing fixture grade.
    switch (kind) {
        case BaseKind::Teacher:
            return {name, u"备注"_s};
        case BaseKind::Subject:
            return {name, u"较高级"_s};
        case BaseKind::Venue:
            return {name, u"2"_s, u"管理员"_s};
        case BaseKind::Grade:
            return {name, u"备注"_s};
        case BaseKind::Class:
            break;
    }
    return {name, u"高二"_s, u"班主任"_s};
}

// An existing name of each kind (row 1) and the same name as another input would give it.
QString ExistingName(BaseKind kind) {
    // Only the teacher name has Latin letters. For the other kinds toUpper returns the same text,
    // so the other-case test is a plain duplicate for them.
    switch (kind) {
        case BaseKind::Teacher:
            return u"Zhao Liu"_s;  // row 4: has Latin letters
        case BaseKind::Subject:
            return u"语文"_s;
        case BaseKind::Venue:
            return u"实验室"_s;
        case BaseKind::Grade:
            return u"高一"_s;
        case BaseKind::Class:
            break;
    }
    return u"高一(1)"_s;
}

// ---- adding: required and duplicate names ---------------------------------------------------

struct NameCase {
    const char* name;
    const char* input;          // "%existing%" stands for ExistingName(kind)
    const char* upperExisting;  // non-null: the existing name in other Latin case
    // Whether Add should succeed for this input.
    bool accepted;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class AddNames : public SchoolFixture,
                 public ::testing::WithParamInterface<std::tuple<BaseKind, NameCase>> {};

// The input is built from the case: %existing% is replaced by the existing name, and an
// upperExisting case replaces the whole input with that name upper-cased.
TEST_P(AddNames, TrimmedAndComparedIgnoringLatinCase) {
    const auto& [kind, c] = GetParam();
    QString input = QString::fromUtf8(c.input);
    input.replace(u"%existing%"_s, ExistingName(kind));
    if (c.upperExisting) input = ExistingName(kind).toUpper();
    BaseDataService s = Service();
    const int before = s.Count(kind);
    const QStringList rowsBefore = BaseRows(s);
    const ChangeResult r = s.Add(kind, Valid(kind, input));
    // An accepted name is appended as the next row and stored without surrounding blanks, e.g. '
    // 新名字A ' becomes '新名字A' in row 5.
    if (c.accepted) {
        ASSERT_EQ(r.status, Status::Done) << r.message.toStdString();
        EXPECT_EQ(r.row, before + 1);
        EXPECT_EQ(s.Values(kind, r.row).value(0), input.trimmed());
    } else {
        EXPECT_EQ(r.status, Status::Refused);
        // Empty or blank-only input gets the empty-name message, and any other refusal here is a
        // duplicate; the ideographic-space case is also matched directly.
        const bool empty = input.trimmed().isEmpty() || input == u"　"_s;
        EXPECT_EQ(r.message, empty ? TextsOf(kind).emptyName : TextsOf(kind).duplicateName);
        // A refused add must leave every row of every kind as it was.
        EXPECT_EQ(BaseRows(s), rowsBefore);
    }
    ExpectMatchesDatabase();
}

// Each kind in kAllKinds is paired with each name case; the test names join the kind and the case
// name.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, AddNames,
    ::testing::Combine(::testing::ValuesIn(kAllKinds),
                       ::testing::Values(NameCase{"empty", "", nullptr, false},
                                         NameCase{"blanks_only", "   ", nullptr, false},
                                         NameCase{"ideographic_space_only", "　", nullptr, false},
                                         NameCase{"same_name", "%existing%", nullptr, false},
                                         NameCase{"same_name_with_blanks", "  %existing% ", nullptr, false},
                                         NameCase{"same_name_other_latin_case", "", "upper", false},
                                         NameCase{"new_name_trimmed", "  新名字A ", nullptr, true})),
    [](const auto& info) {
        return std::string(KindName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

TEST_F(SchoolFixture, ClassGradeIsRequiredBeforeTheName) {
    BaseDataService s = Service();
    // With both cells empty the grade message is given, so the grade is checked before the name;
    // once a grade is given, the empty name is reported.
    EXPECT_EQ(s.Add(BaseKind::Class, {u""_s, u""_s, u""_s}).message, kClassGradeRequired);
    EXPECT_EQ(s.Add(BaseKind::Class, {u""_s, u"高一"_s, u""_s}).message, TextsOf(BaseKind::Class).emptyName);
}

// Three adds on a four-teacher school give rows 5, 6 and 7 in order. Each new teacher starts with
// no lessons and no restriction.
TEST_F(SchoolFixture, AddingThreeTeachersAppendsRowsNumberedOnFromTheLast) {
    BaseDataService s = Service();
    for (const QString& name : {u"甲"_s, u"乙"_s, u"丙"_s})
        ASSERT_EQ(s.Add(BaseKind::Teacher, {name, {}}).status, Status::Done);
    ASSERT_EQ(s.Count(BaseKind::Teacher), 7);
    EXPECT_EQ(s.Values(BaseKind::Teacher, 5).value(0), u"甲"_s);
    EXPECT_EQ(s.Values(BaseKind::Teacher, 7).value(0), u"丙"_s);
    EXPECT_EQ(ws.Teacher(7).totalLessons, 0);
    EXPECT_FALSE(ws.Teacher(7).restriction.has_value());
    ExpectMatchesDatabase();
}

// ---- editing --------------------------------------------------------------------------------

TEST_F(SchoolFixture, EditRefusesAnotherRowsNameButAcceptsItsOwnInOtherCase) {
    BaseDataService s = Service();
    // Row 1 renamed to row 2's name with blanks around it is refused, so names are trimmed before
    // the clash check.
    EXPECT_EQ(s.Edit(BaseKind::Teacher, 1, {u" 李四 "_s, u""_s}).message,
              TextsOf(BaseKind::Teacher).duplicateName);
    // Row 4's own name in other Latin case does not clash with itself. The new casing is stored as
    // typed, and before keeps the old values.
    const ChangeResult own = s.Edit(BaseKind::Teacher, 4, {u"ZHAO liu"_s, u""_s});
    ASSERT_EQ(own.status, Status::Done);
    EXPECT_EQ(ws.Teacher(4).name, "ZHAO liu");  // stored as typed
    EXPECT_EQ(own.before.value(0), u"Zhao Liu"_s);
    ExpectMatchesDatabase();
}

struct UnchangedCase {
    const char* name;
    BaseKind kind;
    int row;
};
void PrintTo(const UnchangedCase& c, std::ostream* os) { *os << c.name; }
class EditUnchanged : public SchoolFixture, public ::testing::WithParamInterface<UnchangedCase> {};

// Every stored value padded with blanks must count as no change. Triggers make any UPDATE on the
// five tables fail, so a write reaching the database would give Failed instead of Unchanged.
TEST_P(EditUnchanged, WritesNothing) {
    const UnchangedCase& c = GetParam();
    BaseDataService s = Service();
    // The stored values, with blanks around them, as a user might leave them.
    Record values = s.Values(c.kind, c.row);
    for (QString& v : values) v = u" "_s + v + u" "_s;
    for (const QString& table : {u"TeacherSet"_s, u"SubjectSet"_s, u"CDSet"_s, u"GradeSet"_s, u"ClassSet"_s})
        FailWhen(u"BEFORE UPDATE"_s, table, {}, u"written"_s);
    const ChangeResult r = s.Edit(c.kind, c.row, values);
    EXPECT_EQ(r.status, Status::Unchanged) << r.message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllKinds, EditUnchanged,
                         ::testing::Values(UnchangedCase{"teacher", BaseKind::Teacher, 4},
                                           UnchangedCase{"subject", BaseKind::Subject, 2},
                                           UnchangedCase{"venue", BaseKind::Venue, 3},
                                           UnchangedCase{"grade", BaseKind::Grade, 1},
                                           UnchangedCase{"klass", BaseKind::Class, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Triggers make both updates and inserts of venues fail, so edit, add and import each reach the
// database and fail, and the trigger's text is carried into the message.
TEST_F(SchoolFixture, AFailedWriteLeavesWorkingSetAndDatabaseAsTheyWere) {
    BaseDataService s = Service();
    FailWhen(u"BEFORE UPDATE"_s, u"CDSet"_s, {}, u"disk full"_s);
    FailWhen(u"BEFORE INSERT"_s, u"CDSet"_s, {}, u"disk full"_s);
    const QStringList before = BaseRows(s);
    const ChangeResult edit = s.Edit(BaseKind::Venue, 1, {u"新实验室"_s, u"5"_s, u""_s});
    EXPECT_EQ(edit.status, Status::Failed);
    EXPECT_TRUE(edit.message.contains(u"disk full"_s));
    EXPECT_EQ(s.Add(BaseKind::Venue, {u"新场地"_s, u"1"_s, u""_s}).status, Status::Failed);
    EXPECT_EQ(s.ImportRow(BaseKind::Venue, {u"新场地"_s, u"1"_s, u""_s}).status,
              ImportRowResult::Status::Failed);
    // After the failures the rows, and the in-memory set compared with a fresh load, must be as
    // before. Nothing a failed write touched may stay changed in ws.
    EXPECT_EQ(BaseRows(s), before);
    ExpectMatchesDatabase();
}

// Class row 3 moves from the third grade to the second. The in-memory class now points at grade
// row 2, while its plan row in the database keeps the third grade's key.
TEST_F(SchoolFixture, MovingAClassToAnotherGradeKeepsItsPlanRowsGrade) {
    BaseDataService s = Service();
    const ChangeResult r = s.Edit(BaseKind::Class, 3, {u"高二(1)"_s, u"高二"_s, u"新班主任"_s});
    ASSERT_EQ(r.status, Status::Done);
    // The fixture never set the class's third cell, so before shows it empty.
    EXPECT_EQ(r.before, (Record{u"高三(1)"_s, u"高三"_s, u""_s}));
    EXPECT_EQ(ws.Class(3).grade, 2);
    EXPECT_EQ(Count(u"SELECT GradeID FROM ClassPlan WHERE ClassID = ?"_s, {klass[2]}), grade[2]);
    ExpectMatchesDatabase();
}

// ---- in use ---------------------------------------------------------------------------------

struct UseCase {
    const char* name;
    BaseKind kind;
    int row;          // row of the school that the reference names (1-based; row 2 is otherwise unused)
    const char* sql;  // inserts the reference; ? = KBID, then the key of row `row`
    bool inUse;
};
void PrintTo(const UseCase& c, std::ostream* os) { *os << c.name; }

class InUseLookups : public SchoolFixture, public ::testing::WithParamInterface<UseCase> {};

// Row 2 is referenced by nothing in the fixture, so each case adds at most one reference to it;
// grade row 1 is the exception, being in use through its two classes.
TEST_P(InUseLookups, GuardDeletion) {
    const UseCase& c = GetParam();
    // Picks the fixture key list for the kind, so row r maps to keys->at(r - 1).
    const QList<int>* keys = c.kind == BaseKind::Teacher   ? &teacher
                             : c.kind == BaseKind::Subject ? &subject
                             : c.kind == BaseKind::Venue   ? &venue
                             : c.kind == BaseKind::Grade   ? &grade
                                                           : &klass;
    // The free cases run 'SELECT ?, ?' so both values are bound but nothing is written. The other
    // cases insert one reference row and leave the other columns out.
    Run(QString::fromUtf8(c.sql), {kbid, keys->at(c.row - 1)});
    // Reload so the service sees the inserted reference in ws as well as in the database.
    Reload();
    BaseDataService s = Service();
    // InUse and Delete must agree: an in-use row is refused with the kind's in-use message and
    // left untouched, and a free row is deleted.
    EXPECT_EQ(s.InUse(c.kind, c.row), c.inUse);
    const QStringList before = BaseRows(s);
    const ChangeResult r = s.Delete(c.kind, c.row);
    if (c.inUse) {
        EXPECT_EQ(r.status, Status::Refused);
        EXPECT_EQ(r.message, TextsOf(c.kind).inUse);
        EXPECT_EQ(BaseRows(s), before);
    } else {
        EXPECT_EQ(r.status, Status::Done) << r.message.toStdString();
    }
    ExpectMatchesDatabase();
}

// A teacher key stored in a subject restriction does not count, so restrictions are matched on
// their type as well as their key. A reference under another project's KBID does not count either.
INSTANTIATE_TEST_SUITE_P(
    AllLookups, InUseLookups,
    ::testing::Values(
        UseCase{"teacher_free", BaseKind::Teacher, 2, "SELECT ?, ?", false},
        UseCase{"teacher_exclusion_first", BaseKind::Teacher, 2,
                "INSERT INTO TeacherHC (KBID, TeacherID, HCTeacherID) VALUES (?, ?, 0)", true},
        UseCase{"teacher_exclusion_second", BaseKind::Teacher, 2,
                "INSERT INTO TeacherHC (KBID, HCTeacherID, TeacherID) VALUES (?, ?, 0)", true},
        UseCase{"teacher_combined", BaseKind::Teacher, 2,
                "INSERT INTO HBKE (KBID, GroupMC, TeacherID) VALUES (?, 'g', ?)", true},
        UseCase{"teacher_restriction", BaseKind::Teacher, 2,
                "INSERT INTO KBSX (KBID, SXLX, SXID, ZS, JS, PKYN) VALUES (?, '教师受限', ?, 2, 1, 0)", true},
        UseCase{"teacher_key_in_a_subject_restriction", BaseKind::Teacher, 2,
                "INSERT INTO KBSX (KBID, SXLX, SXID, ZS, JS, PKYN) VALUES (?, '课程受限', ?, 2, 1, 0)",
                false},
        UseCase{"teacher_plan", BaseKind::Teacher, 2, "INSERT INTO ClassPlan (KBID, TeacherID) VALUES (?, ?)",
                true},
        UseCase{"teacher_lesson", BaseKind::Teacher, 2,
                "INSERT INTO ClassKB (KBID, TeacherID, ZS, JS) VALUES (?, ?, 99, 99)", true},
        UseCase{"teacher_of_another_project", BaseKind::Teacher, 2,
                "INSERT INTO ClassPlan (KBID, TeacherID) VALUES (? + 1000, ?)", false},
        UseCase{"subject_free", BaseKind::Subject, 2, "SELECT ?, ?", false},
        UseCase{"subject_consecutive", BaseKind::Subject, 2,
                "INSERT INTO LTKE (KBID, SubjectID) VALUES (?, ?)", true},
        UseCase{"subject_venue_rule", BaseKind::Subject, 2,
                "INSERT INTO CDKE (KBID, SubjectID) VALUES (?, ?)", true},
        UseCase{"subject_combined", BaseKind::Subject, 2, "INSERT INTO HBKE (KBID, SubjectID) VALUES (?, ?)",
                true},
        UseCase{"subject_restriction", BaseKind::Subject, 2,
                "INSERT INTO KBSX (KBID, SXLX, SXID, ZS, JS, PKYN) VALUES (?, '课程受限', ?, 2, 1, 0)", true},
        UseCase{"subject_plan", BaseKind::Subject, 2, "INSERT INTO ClassPlan (KBID, SubjectID) VALUES (?, ?)",
                true},
        UseCase{"subject_only_synchronised", BaseKind::Subject, 2,
                "INSERT INTO ClassPlan (KBID, TBSubjectID) VALUES (?, ?)", true},
        UseCase{"subject_lesson", BaseKind::Subject, 2,
                "INSERT INTO ClassKB (KBID, SubjectID, ZS, JS) VALUES (?, ?, 99, 99)", true},
        UseCase{"venue_free", BaseKind::Venue, 2, "SELECT ?, ?", false},
        UseCase{"venue_rule", BaseKind::Venue, 2, "INSERT INTO CDKE (KBID, CDID) VALUES (?, ?)", true},
        UseCase{"venue_restriction", BaseKind::Venue, 2,
                "INSERT INTO KBSX (KBID, SXLX, SXID, ZS, JS, PKYN) VALUES (?, '场地受限', ?, 2, 1, 0)", true},
        UseCase{"venue_lesson", BaseKind::Venue, 2,
                "INSERT INTO ClassKB (KBID, CDID, ZS, JS) VALUES (?, ?, 99, 99)", true},
        UseCase{"grade_free", BaseKind::Grade, 2, "SELECT ?, ?", false},
        UseCase{"grade_with_classes", BaseKind::Grade, 1, "SELECT ?, ?", true},
        UseCase{"grade_plan", BaseKind::Grade, 2, "INSERT INTO ClassPlan (KBID, GradeID) VALUES (?, ?)",
                true},
        UseCase{"grade_lesson", BaseKind::Grade, 2,
                "INSERT INTO ClassKB (KBID, GradeID, ZS, JS) VALUES (?, ?, 99, 99)", true},
        UseCase{"class_free", BaseKind::Class, 2, "SELECT ?, ?", false},
        UseCase{"class_plan", BaseKind::Class, 2, "INSERT INTO ClassPlan (KBID, ClassID) VALUES (?, ?)",
                true},
        UseCase{"class_restriction", BaseKind::Class, 2,
                "INSERT INTO KBSX (KBID, SXLX, SXID, ZS, JS, PKYN) VALUES (?, '班级受限', ?, 2, 1, 0)", true},
        UseCase{"class_consecutive", BaseKind::Class, 2, "INSERT INTO LTKE (KBID, ClassID) VALUES (?, ?)",
                true},
        UseCase{"class_venue_rule", BaseKind::Class, 2, "INSERT INTO CDKE (KBID, ClassID) VALUES (?, ?)",
                true},
        UseCase{"class_combined", BaseKind::Class, 2, "INSERT INTO HBKE (KBID, ClassID) VALUES (?, ?)", true},
        UseCase{"class_lesson", BaseKind::Class, 2,
                "INSERT INTO ClassKB (KBID, ClassID, ZS, JS) VALUES (?, ?, 99, 99)", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnsavedCase {
    const char* name;
    BaseKind kind;
    LessonEntry entry;
    int klass;
};
void PrintTo(const UnsavedCase& c, std::ostream* os) { *os << c.name; }
class UnsavedLessons : public SchoolFixture, public ::testing::WithParamInterface<UnsavedCase> {};

// A lesson placed in ws.grid but never saved must still make row 2 in use, so InUse looks at the
// grid in memory. Nothing is saved, so this test does not compare with a fresh load.
TEST_P(UnsavedLessons, MakeARowInUse) {
    const UnsavedCase& c = GetParam();
    // Day 4, period 1, in the given class's slice.
    ws.grid.Append(4, 1, c.klass, c.entry);  // placed by hand, not saved yet
    BaseDataService s = Service();
    EXPECT_TRUE(s.InUse(c.kind, 2));
    EXPECT_EQ(s.Delete(c.kind, 2).status, Status::Refused);
}

// Each entry refers to row 2 of the kind under test: a 2 stands in a different field of the entry
// for teacher, subject and venue, and the class case puts its entry in slice 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnsavedLessons,
    ::testing::Values(UnsavedCase{"teacher", BaseKind::Teacher, LessonEntry{1, 2, 0, 0, 1, 1, 1}, 1},
                      UnsavedCase{"subject", BaseKind::Subject, LessonEntry{2, 0, 0, 0, 1, 1, 1}, 1},
                      UnsavedCase{"venue", BaseKind::Venue, LessonEntry{1, 0, 2, 0, 1, 1, 1}, 1},
                      UnsavedCase{"klass", BaseKind::Class, LessonEntry{1, 1, 0, 0, 1, 1, 1}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- deleting row 2 of 4 --------------------------------------------------------------------

class DeleteSecondRow : public SchoolFixture, public ::testing::WithParamInterface<BaseKind> {};

// Deleting row 2 moves rows 3 and 4 up to 2 and 3. Every reference must still name the same thing,
// so References must read as before apart from the deleted class's own entry.
TEST_P(DeleteSecondRow, RenumbersLaterRowsAndKeepsEveryReferenceNamingTheSameThing) {
    const BaseKind kind = GetParam();
    BaseDataService s = Service();
    ASSERT_EQ(s.Count(kind), 4);
    QStringList references = References(ws);
    // The class list is part of the references; the deleted class leaves it.
    if (kind == BaseKind::Class) references.removeAll(u"class 高一(2) in 高一"_s);
    // Saved before the delete to check the shift: old row 3 must become row 2, and old row 4 must
    // become row 3.
    const Record third = s.Values(kind, 3), fourth = s.Values(kind, 4);
    const ChangeResult r = s.Delete(kind, 2);
    ASSERT_EQ(r.status, Status::Done) << r.message.toStdString();
    EXPECT_EQ(s.Count(kind), 3);
    EXPECT_EQ(s.Values(kind, 2), third);
    EXPECT_EQ(s.Values(kind, 3), fourth);
    EXPECT_EQ(References(ws), references);
    ExpectMatchesDatabase();
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DeleteSecondRow, ::testing::ValuesIn(kAllKinds),
                         [](const auto& info) { return std::string(KindName(info.param)); });

TEST_F(SchoolFixture, DeletingTheLastTeacherLeavesAnEmptyTable) {
    // A separate project with one teacher; deleting it must leave an empty list rather than fail
    // at the edge.
    WorkingSet single;
    const int other = AddProject(u"空课表"_s);
    AddTeacher(other, u"唯一"_s);
    ASSERT_EQ(store::LoadWorkingSet(Db(), other, single), QString());
    BaseDataService s(Db(), single);
    ASSERT_EQ(s.Delete(BaseKind::Teacher, 1).status, Status::Done);
    EXPECT_TRUE(single.teachers.empty());
}

// ---- KBGrid slices --------------------------------------------------------------------------

TEST_F(SchoolFixture, AddingAClassAddsOneEmptySliceAndDeletingMovesLaterSlicesDown) {
    // A project of 5 days and 8 periods with no classes yet.
    const int small = AddProject(u"八节课表"_s, 0, 4, 4, 0);
    // A class needs an existing grade, so one is added before any class.
    AddGrade(small, u"初二"_s);
    WorkingSet w;
    ASSERT_EQ(store::LoadWorkingSet(Db(), small, w), QString());
    // With no classes the grid has no slices at all.
    ASSERT_TRUE(w.grid.IsNull());
    BaseDataService s(Db(), w);
    ASSERT_EQ(s.Add(BaseKind::Class, {u"初二(1)"_s, u"初二"_s, u""_s}).status, Status::Done);
    ASSERT_EQ(w.grid.Classes(), 1);
    int cells = 0;
    // Days are numbered from 2, so the loop ends at Days()+1. With 5 days and 8 periods this gives
    // 5 × 8 = 40 empty cells.
    for (int d = 2; d <= w.grid.Days() + 1; ++d)
        for (int p = 1; p <= w.grid.Periods(); ++p) cells += w.grid.IsEmpty(d, p, 1) ? 1 : 0;
    EXPECT_EQ(cells, 40);
    ASSERT_EQ(s.Add(BaseKind::Class, {u"初二(2)"_s, u"初二"_s, u""_s}).status, Status::Done);
    ASSERT_EQ(s.Add(BaseKind::Class, {u"初二(3)"_s, u"初二"_s, u""_s}).status, Status::Done);
    ASSERT_EQ(w.grid.Classes(), 3);
    const LessonEntry lesson{1, 0, 0, 0, 1, 1, 1};
    // A lesson in the last day and last period of class 3's slice, followed as class 2 is removed.
    w.grid.Append(6, 8, 3, lesson);
    ASSERT_EQ(s.Delete(BaseKind::Class, 2).status, Status::Done);
    ASSERT_EQ(w.grid.Classes(), 2);
    // Class 3 is now class 2 and its lesson moved with it, while class 1 stays empty.
    ASSERT_EQ(w.grid.Cell(6, 8, 2).size(), 1u);
    EXPECT_TRUE(w.grid.Cell(6, 8, 2).front() == lesson);
    EXPECT_TRUE(w.grid.IsEmpty(6, 8, 1));
    ASSERT_EQ(s.Delete(BaseKind::Class, 1).status, Status::Done);
    // After the empty first class is deleted, the former third class sits in slice 1 and holds the
    // lesson. A placed lesson makes a class in use, so the cell is cleared before the last delete.
    w.grid.ClearCell(6, 8, 1);
    ASSERT_EQ(s.Delete(BaseKind::Class, 1).status, Status::Done);
    // Deleting the last class leaves a null grid again.
    EXPECT_TRUE(w.grid.IsNull());
}

// ---- import validation ------------------------------------------------------------------------

struct ImportCase {
    const char* name;
    BaseKind kind;
    Record cells;
    const char* rejection;  // nullptr: accepted
};
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }
class ImportRows : public SchoolFixture, public ::testing::WithParamInterface<ImportCase> {};

// A rejected row must carry the exact message and write nothing. An accepted row may insert or
// update, but must change the rows.
TEST_P(ImportRows, ValidateBeforeWriting) {
    const ImportCase& c = GetParam();
    BaseDataService s = Service();
    const QStringList before = BaseRows(s);
    const ImportRowResult r = s.ImportRow(c.kind, c.cells);
    if (c.rejection) {
        EXPECT_EQ(r.status, ImportRowResult::Status::Rejected);
        EXPECT_EQ(r.message, QString::fromUtf8(c.rejection));
        EXPECT_EQ(BaseRows(s), before);
    } else {
        EXPECT_NE(r.status, ImportRowResult::Status::Rejected) << r.message.toStdString();
        EXPECT_NE(BaseRows(s), before);
    }
    ExpectMatchesDatabase();
}

// Subject priority must be one of the three levels the message names, even when the cell is empty.
// A venue capacity must be a whole number above 0, so 0, -1, a number word and 2.5 are refused. A
// class needs a grade that exists. An existing subject imported with another priority is accepted
// as an update.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRows,
    ::testing::Values(
        ImportCase{"subject_priority_gaoji",
                   BaseKind::Subject,
                   {u"化学"_s, u"高级"_s},
                   "优先级别应为最高级、较高级或普通级"},
        ImportCase{"subject_priority_empty",
                   BaseKind::Subject,
                   {u"化学"_s, u""_s},
                   "优先级别应为最高级、较高级或普通级"},
        ImportCase{"subject_priority_ordinary", BaseKind::Subject, {u"化学"_s, u"普通级"_s}, nullptr},
        ImportCase{"subject_existing_new_priority", BaseKind::Subject, {u"语文"_s, u"普通级"_s}, nullptr},
        ImportCase{
            "venue_count_zero", BaseKind::Venue, {u"礼堂"_s, u"0"_s, u""_s}, "最多容纳班数应为大于0的整数"},
        ImportCase{"venue_count_negative",
                   BaseKind::Venue,
                   {u"礼堂"_s, u"-1"_s, u""_s},
                   "最多容纳班数应为大于0的整数"},
        ImportCase{"venue_count_chinese_word",
                   BaseKind::Venue,
                   {u"礼堂"_s, u"两"_s, u""_s},
                   "最多容纳班数应为大于0的整数"},
        ImportCase{"venue_count_fraction",
                   BaseKind::Venue,
                   {u"礼堂"_s, u"2.5"_s, u""_s},
                   "最多容纳班数应为大于0的整数"},
        ImportCase{"venue_count_three", BaseKind::Venue, {u"礼堂"_s, u"3"_s, u"孙七"_s}, nullptr},
        ImportCase{"class_grade_empty", BaseKind::Class, {u"高二(5)"_s, u""_s, u""_s}, "所属年级不能为空"},
        ImportCase{
            "class_grade_unknown", BaseKind::Class, {u"高二(5)"_s, u"高四"_s, u""_s}, "所属年级不存在"},
        ImportCase{"class_grade_known", BaseKind::Class, {u"高二(5)"_s, u"高二"_s, u""_s}, nullptr},
        ImportCase{"teacher_always_accepted", BaseKind::Teacher, {u"新老师"_s, u""_s}, nullptr},
        ImportCase{"grade_always_accepted", BaseKind::Grade, {u"高四"_s, u""_s}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchoolFixture, ImportingAnExistingTeacherChangesOnlyItsNote) {
    BaseDataService s = Service();
    // The note is set by SQL and reloaded first, so clearing it is visible. Importing the name in
    // other Latin case matches row 4, keeps the stored spelling, and replaces the note with the
    // empty cell.
    Run(u"UPDATE TeacherSet SET TeacherBZ = '旧备注' WHERE TeacherID = ?"_s, {teacher[3]});
    Reload();
    const ImportRowResult r = s.ImportRow(BaseKind::Teacher, {u"zhao LIU"_s, u""_s});
    ASSERT_EQ(r.status, ImportRowResult::Status::Updated);
    EXPECT_EQ(r.row, 4);
    EXPECT_EQ(s.Values(BaseKind::Teacher, 4), (Record{u"Zhao Liu"_s, u""_s}));  // name kept, note cleared
    ExpectMatchesDatabase();
}

TEST_F(SchoolFixture, ImportingAClassWithANewGradeMovesIt) {
    BaseDataService s = Service();
    // An imported class whose name exists but whose grade differs is an update that moves the
    // class; before holds the old grade.
    const ImportRowResult r = s.ImportRow(BaseKind::Class, {u"高一(2)"_s, u"初一"_s, u"钱八"_s});
    ASSERT_EQ(r.status, ImportRowResult::Status::Updated);
    EXPECT_EQ(r.before.value(1), u"高一"_s);
    EXPECT_EQ(s.Values(BaseKind::Class, 2), (Record{u"高一(2)"_s, u"初一"_s, u"钱八"_s}));
    ExpectMatchesDatabase();
}

// ---- sheets: export, import, round trips ------------------------------------------------------

class RoundTrip : public SchoolFixture, public ::testing::WithParamInterface<BaseKind> {};

// Exporting one kind and importing the file back must update all four rows in place and change no
// row and no reference.
TEST_P(RoundTrip, ExportThenImportIntoTheSameProjectChangesNothing) {
    const BaseKind kind = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(TextsOf(kind).exportName + u".xlsx"_s);
    BaseDataService s = Service();
    int steps = 0;
    // The callback is counted; four rows must give four calls.
    ASSERT_EQ(s.Export(kind, path, [&] { ++steps; }), QString());
    EXPECT_EQ(steps, 4);
    const QStringList rows = BaseRows(s);
    const QStringList references = References(ws);

    SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(path), QString());
    EXPECT_EQ(sheet.SheetName(), TextsOf(kind).exportName);
    // Row 1 holds the kind's column titles, so data starts in row 2.
    for (int c = 0; c < TextsOf(kind).columns.size(); ++c)
        EXPECT_EQ(sheet.Cell(1, c + 1), TextsOf(kind).columns[c]);
    QList<int> seen;
    const ImportSummary summary =
        s.ImportSheet(kind, sheet, [&](int row, const ImportRowResult&) { seen << row; });
    EXPECT_EQ(summary.dataRows, 4);
    EXPECT_EQ(summary.updated, 4);
    EXPECT_EQ(seen, (QList<int>{2, 3, 4, 5}));
    EXPECT_EQ(BaseRows(s), rows);
    EXPECT_EQ(References(ws), references);
    ExpectMatchesDatabase();
}

INSTANTIATE_TEST_SUITE_P(AllKinds, RoundTrip, ::testing::ValuesIn(kAllKinds),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// Each kind is exported from the fixture and imported into a new empty project. Every row must be
// inserted and the lists must end up equal, and importing four classes adds four grid slices.
TEST_F(SchoolFixture, ExportedSheetsRebuildEveryKindInAnEmptyProject) {
    QTemporaryDir dir;
    BaseDataService from = Service();
    const int empty = AddProject(u"新课表"_s);
    WorkingSet target;
    ASSERT_EQ(store::LoadWorkingSet(Db(), empty, target), QString());
    BaseDataService to(Db(), target);
    // Grades before classes, since a class names its grade.
    for (BaseKind kind :
         {BaseKind::Grade, BaseKind::Teacher, BaseKind::Subject, BaseKind::Venue, BaseKind::Class}) {
        const QString path = dir.filePath(TextsOf(kind).exportName + u".xlsx"_s);
        ASSERT_EQ(from.Export(kind, path), QString());
        SpreadsheetReader sheet;
        ASSERT_EQ(sheet.Open(path), QString());
        const ImportSummary summary = to.ImportSheet(kind, sheet);
        EXPECT_EQ(summary.inserted, 4) << KindName(kind);
    }
    EXPECT_EQ(BaseRows(to), BaseRows(from));
    EXPECT_EQ(target.grid.Classes(), 4);
}

// Reading stops at the first empty data row. The name in row 3, after an empty row 2, is never
// read, so nothing is added.
TEST_F(SchoolFixture, ASheetWhoseSecondRowIsEmptyHasNoRecords) {
    QTemporaryDir dir;
    SpreadsheetWriter w;
    w.AddSheet(u"导出教师"_s);
    w.SetCell(1, 1, u"教师姓名"_s);
    w.SetCell(3, 1, u"后面的老师"_s);
    ASSERT_EQ(w.Save(dir.filePath(u"t.xlsx"_s)), QString());
    SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(dir.filePath(u"t.xlsx"_s)), QString());
    BaseDataService s = Service();
    EXPECT_EQ(s.ImportSheet(BaseKind::Teacher, sheet).dataRows, 0);
    EXPECT_EQ(s.Count(BaseKind::Teacher), 4);
}

// Row 1 is left blank and the import still reads from row 2. Of the four capacities only 3 is
// valid, so one venue is inserted and rows 2, 4 and 5 are reported with the capacity message.
TEST_F(SchoolFixture, RejectedRowsAreListedAndTheRestImported) {
    QTemporaryDir dir;
    SpreadsheetWriter w;
    w.AddSheet(u"导出场地"_s);
    const QStringList names = {u"礼堂"_s, u"机房二"_s, u"操场"_s, u"美术室"_s};
    const QStringList counts = {u"0"_s, u"3"_s, u"两"_s, u"-1"_s};
    for (int i = 0; i < names.size(); ++i) {
        w.SetCell(i + 2, 1, names[i]);
        w.SetCell(i + 2, 2, counts[i]);
    }
    ASSERT_EQ(w.Save(dir.filePath(u"v.xlsx"_s)), QString());
    SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(dir.filePath(u"v.xlsx"_s)), QString());
    BaseDataService s = Service();
    QStringList errors;
    const ImportSummary summary =
        s.ImportSheet(BaseKind::Venue, sheet, [&](int row, const ImportRowResult& r) {
            if (r.status == ImportRowResult::Status::Rejected) errors << u"%1 %2"_s.arg(row).arg(r.message);
        });
    EXPECT_EQ(summary.inserted, 1);
    EXPECT_EQ(errors, (QStringList{u"2 最多容纳班数应为大于0的整数"_s, u"4 最多容纳班数应为大于0的整数"_s,
                                   u"5 最多容纳班数应为大于0的整数"_s}));
    // The inserted venue follows the four fixture venues as row 5; its third cell was never
    // written and reads as empty.
    EXPECT_EQ(s.Values(BaseKind::Venue, 5), (Record{u"机房二"_s, u"3"_s, u""_s}));
    ExpectMatchesDatabase();
}

TEST_F(SchoolFixture, LegacyXlsSheetImportsVenues) {
    SpreadsheetReader sheet;
    // An .xls file from the directory given by KELVORA_FIXTURES is opened by the same reader as
    // .xlsx.
    ASSERT_EQ(sheet.Open(QDir(QStringLiteral(KELVORA_FIXTURES)).filePath(u"venues.xls"_s)), QString());
    const int empty = AddProject(u"新课表"_s);
    WorkingSet target;
    ASSERT_EQ(store::LoadWorkingSet(Db(), empty, target), QString());
    BaseDataService s(Db(), target);
    EXPECT_EQ(s.ImportSheet(BaseKind::Venue, sheet).inserted, 3);
    EXPECT_EQ(s.Values(BaseKind::Venue, 1), (Record{u"实验室"_s, u"2"_s, u"王五"_s}));
    EXPECT_EQ(s.Values(BaseKind::Venue, 2), (Record{u"微机室"_s, u"1"_s, u""_s}));
    EXPECT_EQ(s.Values(BaseKind::Venue, 3), (Record{u"运动场"_s, u"3"_s, u"赵六"_s}));
}

}  // namespace

// ---- hostile names ------------------------------------------------------------------------------

// Names that break string-built SQL, LIKE patterns, escaping or case folding: each is stored and
// found back exactly through every kind's add, lookup, edit, export and import.
struct HostileName {
    const char* name;
    QString text;
};
void PrintTo(const HostileName& c, std::ostream* os) { *os << c.name; }

// Each text targets a different way a name can be mangled: quotes, LIKE wildcards, backslash
// escapes, SQL comments and statement ends, full-width and accented letters, and the length limit.
std::vector<HostileName> HostileTexts() {
    return {
        {"quotes", u"O'Brien \"老\" 张''"_s},
        {"percent_and_underscore", u"100% 完成_1%_"_s},
        {"backslashes", u"C:\\班级\\\\名 \\' \\%"_s},
        {"sql_comment_and_semicolon", u"x'); DROP TABLE TeacherSet; --"_s},
        {"mixed_scripts_and_case", u"Ｍｉｘ　中文　MiXeD ｃａｓｅ ü Ünïcödé"_s},
        // The longest name taken, less the room the edit below adds ("（改）").
        {"very_long", QString(u"长名字Long'%\\"_s).repeated(10).left(basedata::kMaxNameLength - 3)},
    };
}

class HostileNames : public SchoolFixture,
                     public ::testing::WithParamInterface<std::tuple<BaseKind, HostileName>> {};

// Each text is added with ASCII and ideographic blanks around it and found back by RowOfName. It
// is then checked for Latin-only case folding in memory and in the database, edited with a suffix,
// and finally exported and imported into an empty project.
TEST_P(HostileNames, AreStoredAndFoundBackExactly) {
    const auto& [kind, c] = GetParam();
    BaseDataService s = Service();
    const ChangeResult added = s.Add(kind, Valid(kind, u"　 "_s + c.text + u" 　"_s));  // blanks trimmed
    ASSERT_EQ(added.status, Status::Done) << added.message.toStdString();
    EXPECT_EQ(s.Values(kind, added.row).value(0), c.text);
    EXPECT_EQ(s.RowOfName(kind, c.text), added.row);
    // Latin letters in the other case name the same row, in memory and in the database; other
    // letters (full-width, accented) are not folded.
    QString latinUpper = c.text;
    // Only a to z are folded here, e.g. 'ü' and the full-width letters are left as they are,
    // unlike QString::toUpper.
    for (QChar& ch : latinUpper)
        if (ch >= u'a' && ch <= u'z') ch = QChar(ch.unicode() - 'a' + 'A');
    EXPECT_EQ(s.RowOfName(kind, latinUpper), added.row);
    // Where toUpper changes more than ASCII letters, the fully upper-cased text must not match,
    // which shows that no wider folding happens.
    if (c.text.toUpper() != latinUpper) {
        EXPECT_EQ(s.RowOfName(kind, c.text.toUpper()), 0);
    }
    // This order must follow BaseKind's numeric values, since the kind is used as the index.
    const char16_t* nameFields[] = {u"TeacherXM", u"SubjectMC", u"CDMC", u"GradeMC", u"ClassMC"};
    const QString nameField = QString::fromUtf16(nameFields[static_cast<int>(kind)]);
    // The database lookup folds Latin case too: the upper-cased text finds the same key as the
    // exact text.
    EXPECT_NE(store::KeyOfName(Db(), kbid, nameField, latinUpper), 0);
    EXPECT_EQ(store::KeyOfName(Db(), kbid, nameField, latinUpper),
              store::KeyOfName(Db(), kbid, nameField, c.text));
    EXPECT_EQ(s.Add(kind, Valid(kind, latinUpper)).status, Status::Refused);  // the clash is seen
    ExpectMatchesDatabase();

    // Edited to itself with another suffix and back: still exact.
    const QString edited = c.text + u"（改）"_s;
    // The very_long text was cut three characters short, so this suffix keeps it within
    // kMaxNameLength.
    ASSERT_EQ(s.Edit(kind, added.row, Valid(kind, edited)).status, Status::Done);
    EXPECT_EQ(s.RowOfName(kind, edited), added.row);

    // Exported and imported into an empty project: the same text arrives.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"hostile.xlsx"_s);
    ASSERT_EQ(s.Export(kind, path), QString());
    const int other = AddProject(u"空课表"_s);
    // A class names its grade and Valid uses 高二, so the empty project needs that grade first.
    if (kind == BaseKind::Class) AddGrade(other, u"高二"_s);
    WorkingSet target;
    ASSERT_EQ(store::LoadWorkingSet(Db(), other, target), QString());
    BaseDataService to(Db(), target);
    SpreadsheetReader sheet;
    ASSERT_EQ(sheet.Open(path), QString());
    // The summary is not checked; finding the edited name in the target project is the check.
    to.ImportSheet(kind, sheet);
    const int imported = to.RowOfName(kind, edited);
    ASSERT_NE(imported, 0);
    EXPECT_EQ(to.Values(kind, imported).value(0), edited);
}

// A name longer than a cell, a title or a file name can hold (a whole paragraph pasted by
// mistake), or with a control character inside, is refused by every way in; nothing is stored.
TEST_F(SchoolFixture, UnfitNamesAreRefusedEverywhere) {
    // Exactly kMaxNameLength characters, the longest name accepted; one more character is refused.
    const QString longest = QString(u"长"_s).repeated(basedata::kMaxNameLength);
    const struct {
        const char* name;
        QString text;
        const char16_t* says;
    } unfit[] = {
        {"one character too long", longest + u"名"_s, u"太长"},
        {"a tab inside", u"张\t三"_s, u"控制字符"},
        {"a terminal escape", u"李\x1b[2J四"_s, u"控制字符"},
        {"a line break", u"王\n五"_s, u"控制字符"},
    };
    for (const BaseKind kind : kAllKinds) {
        BaseDataService s = Service();
        // A row holding the longest name, used below as the target of the refused edits.
        const ChangeResult added = s.Add(kind, Valid(kind, longest));
        ASSERT_EQ(added.status, Status::Done) << added.message.toStdString();
        for (const auto& u : unfit) {
            SCOPED_TRACE(u.name);
            const ChangeResult refused = s.Add(kind, Valid(kind, u.text));
            EXPECT_EQ(refused.status, Status::Refused);
            EXPECT_TRUE(refused.message.contains(QString::fromUtf16(u.says)))
                << refused.message.toStdString();
            // A refused add must not create a row with that name, and a refused edit must leave
            // the stored name as it was.
            EXPECT_EQ(s.RowOfName(kind, u.text), 0);
            EXPECT_EQ(s.Edit(kind, added.row, Valid(kind, u.text)).status, Status::Refused);
            EXPECT_EQ(s.Values(kind, added.row).value(0), longest);
        }
        ExpectMatchesDatabase();
    }
}

// Every kind is paired with every hostile text; the test names join the kind and the case.
INSTANTIATE_TEST_SUITE_P(AllKinds, HostileNames,
                         ::testing::Combine(::testing::ValuesIn(kAllKinds),
                                            ::testing::ValuesIn(HostileTexts())),
                         [](const auto& info) {
                             return std::string(KindName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });
