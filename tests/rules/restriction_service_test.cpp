// Time restrictions and teacher exclusions through RestrictionService, on a temporary database.

#include <gtest/gtest.h>

#include "rules/rules_fixture.h"
#include "services/basedata/base_data_service.h"

namespace kelvora::testing {
namespace {

using rules::RestrictionChange;
using rules::RestrictionKind;

// Days are numbered from 2 for Monday, so Tuesday is 3 and Saturday 7.
constexpr int kMon = 2, kTue = 3, kSat = 7;

class RestrictionTest : public RulesFixture {
protected:
    // The kind is stored as its KindText and the key is the database id, not the working-set row.
    int KbsxRows(RestrictionKind kind, int key) {
        return Count(u"SELECT COUNT(*) FROM KBSX WHERE KBID = ? AND SXLX = ? AND SXID = ?"_s,
                     {kbid, rules::KindText(kind), key});
    }
};

// ---- One mark on a thing of each kind: null matrix -> mark -> null again ------------------------

struct KindCase {
    // Used only to print a case and to name the instantiated tests.
    const char* name;
    RestrictionKind kind;
};
// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Runs the same cycle for each of the four kinds. Matrix and Key map a row numbered from 1 to the
// working-set matrix and to the database id of the kind under test.
class MarkCycleTest : public RestrictionTest, public ::testing::WithParamInterface<KindCase> {
protected:
    const std::optional<RestrictionMatrix>& Matrix(int row) {
        // Venue breaks out to the return after the switch, so every path returns a reference into
        // ws, which reflects later service changes.
        switch (GetParam().kind) {
            case RestrictionKind::Teacher:
                return ws.Teacher(row).restriction;
            case RestrictionKind::Subject:
                return ws.Subject(row).restriction;
            case RestrictionKind::Class:
                return ws.Class(row).restriction;
            case RestrictionKind::Venue:
                break;
        }
        return ws.Venue(row).restriction;
    }
    int Key(int row) {
        switch (GetParam().kind) {
            case RestrictionKind::Teacher:
                // The id arrays are indexed from 0 and rows from 1, hence row - 1.
                return teacher[row - 1];
            case RestrictionKind::Subject:
                return subject[row - 1];
            case RestrictionKind::Class:
                return klass[row - 1];
            case RestrictionKind::Venue:
                break;
        }
        return venue[row - 1];
    }
};

// A first kForbidden click on an empty cell creates a matrix holding only that mark and one KBSX
// row. The same click again removes the mark, the row and the matrix itself.
TEST_P(MarkCycleTest, FirstMarkCreatesMatrixAndRemovingItDropsIt) {
    const RestrictionKind kind = GetParam().kind;
    auto service = Restrictions();
    ASSERT_FALSE(Matrix(1).has_value());

    // Arguments: kind, selected rows, focused row, mark, day, period. cellText is the text the
    // focused row's cell now shows.
    const RestrictionChange set = service.Click(kind, {1}, 1, kForbidden, kTue, 3);
    EXPECT_EQ(set.status, RestrictionChange::Status::Done);
    EXPECT_EQ(set.cellText, u"×"_s);
    EXPECT_TRUE(set.refusals.isEmpty());
    EXPECT_EQ(KbsxRows(kind, Key(1)), 1);
    // Count returns the single value the query selects, here the stored PKYN of that cell.
    EXPECT_EQ(Count(u"SELECT PKYN FROM KBSX WHERE SXID = ? AND ZS = ? AND JS = ?"_s, {Key(1), kTue, 3}), kForbidden);
    ASSERT_TRUE(Matrix(1).has_value());
    // Equality with a matrix holding one mark proves every other cell is empty.
    RestrictionMatrix expected(5, 9);
    expected.Set(kTue, 3, kForbidden);
    EXPECT_EQ(*Matrix(1), expected);
    ExpectMatchesDatabase();

    // Clicking a mark where the same mark already stands clears it.
    const RestrictionChange cleared = service.Click(kind, {1}, 1, kForbidden, kTue, 3);
    EXPECT_EQ(cleared.status, RestrictionChange::Status::Done);
    EXPECT_EQ(cleared.cellText, QString());
    EXPECT_EQ(KbsxRows(kind, Key(1)), 0);
    EXPECT_FALSE(Matrix(1).has_value());
    ExpectMatchesDatabase();
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MarkCycleTest,
                         ::testing::Values(KindCase{"Teacher", RestrictionKind::Teacher},
                                           KindCase{"Subject", RestrictionKind::Subject},
                                           KindCase{"Class", RestrictionKind::Class},
                                           KindCase{"Venue", RestrictionKind::Venue}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Several selected things ------------------------------------------------------------------

TEST_F(RestrictionTest, ClearingActsOnlyOnSelectedThingsThatHoldTheMark) {
    auto service = Restrictions();
    service.Click(RestrictionKind::Subject, {1}, 1, kForbidden, kMon, 2);
    service.Click(RestrictionKind::Subject, {2}, 2, kForbidden, kMon, 4);

    // 语文 (focused) has "×" at Monday 2, 数学 has nothing there: only 语文's row goes.
    const RestrictionChange change = service.Click(RestrictionKind::Subject, {1, 2}, 1, kForbidden, kMon, 2);
    // changed counts only the things whose state changed, here 语文. The cell text follows the
    // focused row, whose cell is now empty.
    EXPECT_EQ(change.changed, 1);
    EXPECT_EQ(change.cellText, QString());
    EXPECT_FALSE(ws.Subject(1).restriction.has_value());
    ASSERT_TRUE(ws.Subject(2).restriction.has_value());
    EXPECT_EQ(ws.Subject(2).restriction->At(kMon, 4), kForbidden);
    // subject[1] is the id of row 2, 数学, whose Monday 4 row is left alone.
    EXPECT_EQ(KbsxRows(RestrictionKind::Subject, subject[1]), 1);
    ExpectMatchesDatabase();
}

// A thing holding the opposite mark is refused with one message, while the other selected things
// take the mark. The status stays Done because something changed.
TEST_F(RestrictionTest, OppositeMarkRefusesThatThingWithOneMessageAndTheOthersProceed) {
    auto service = Restrictions();
    service.Click(RestrictionKind::Subject, {2}, 2, kPreferred, kMon, 2);  // 数学 "√"

    const RestrictionChange change = service.Click(RestrictionKind::Subject, {1, 2, 3}, 1, kForbidden, kMon, 2);
    EXPECT_EQ(change.status, RestrictionChange::Status::Done);
    EXPECT_EQ(change.refusals, QStringList{u"'数学'此位置已经设置为尽量排课！"_s});
    EXPECT_EQ(change.cellText, u"×"_s);
    EXPECT_EQ(ws.Subject(1).restriction->At(kMon, 2), kForbidden);
    EXPECT_EQ(ws.Subject(2).restriction->At(kMon, 2), kPreferred);
    EXPECT_EQ(ws.Subject(3).restriction->At(kMon, 2), kForbidden);
    ExpectMatchesDatabase();

    // The other way round: "√" where the three now hold "×" and 数学 "√".
    const RestrictionChange back = service.Click(RestrictionKind::Subject, {1, 3}, 1, kPreferred, kMon, 2);
    // Every selected thing holds the opposite mark, so nothing changes. There is one refusal per
    // thing, in selection order.
    EXPECT_EQ(back.status, RestrictionChange::Status::Nothing);
    EXPECT_EQ(back.refusals, (QStringList{u"'语文'此位置已经设置为不能排课！"_s, u"'英语'此位置已经设置为不能排课！"_s}));
}

TEST_F(RestrictionTest, ModesShowTheirOwnMarksOfTheSameThing) {
    auto service = Restrictions();
    service.Click(RestrictionKind::Teacher, {1}, 1, kForbidden, kMon, 2);
    service.Click(RestrictionKind::Teacher, {1}, 1, kPreferred, kMon, 3);
    // One matrix holds both kinds of mark, and Mark reads one cell of it.
    EXPECT_EQ(service.Mark(RestrictionKind::Teacher, 1, kMon, 2), kForbidden);
    EXPECT_EQ(service.Mark(RestrictionKind::Teacher, 1, kMon, 3), kPreferred);
    // A "√" click on the "×" cell is refused, not turned into a clear.
    const RestrictionChange change = service.Click(RestrictionKind::Teacher, {1}, 1, kPreferred, kMon, 2);
    EXPECT_EQ(change.refusals, QStringList{u"'王芳'此位置已经设置为不能排课！"_s});
    EXPECT_EQ(service.Mark(RestrictionKind::Teacher, 1, kMon, 2), kForbidden);
}

// A matrix is dropped only when its last row goes. Clearing Monday 2 keeps it because Tuesday 5
// remains, and the cleared cell reads kNoMark.
TEST_F(RestrictionTest, MatrixStaysWhileAnyRowIsLeftOutsideTheWeekIncluded) {
    auto service = Restrictions();
    service.Click(RestrictionKind::Subject, {1}, 1, kForbidden, kMon, 2);
    service.Click(RestrictionKind::Subject, {1}, 1, kPreferred, kTue, 5);
    service.Click(RestrictionKind::Subject, {1}, 1, kForbidden, kMon, 2);
    ASSERT_TRUE(ws.Subject(1).restriction.has_value());
    EXPECT_EQ(ws.Subject(1).restriction->At(kMon, 2), kNoMark);
    service.Click(RestrictionKind::Subject, {1}, 1, kPreferred, kTue, 5);
    EXPECT_FALSE(ws.Subject(1).restriction.has_value());

    // A Saturday row of a week without Saturday: neither shown nor loaded, but kept, and it keeps
    // the matrix alive after the last shown mark goes.
    AddRestriction(kbid, u"课程受限"_s, subject[1], kSat, 2, kForbidden);
    Reload();
    EXPECT_FALSE(ws.Subject(2).restriction.has_value());
    EXPECT_EQ(service.Mark(RestrictionKind::Subject, 2, kSat, 2), kNoMark);
    // A fresh service is needed after Reload. Setting then clearing Monday 3 leaves the matrix in
    // place because the Saturday row is still stored, and the KBSX count stays 1.
    auto reloaded = Restrictions();
    reloaded.Click(RestrictionKind::Subject, {2}, 2, kForbidden, kMon, 3);
    reloaded.Click(RestrictionKind::Subject, {2}, 2, kForbidden, kMon, 3);
    ASSERT_TRUE(ws.Subject(2).restriction.has_value());
    EXPECT_EQ(ws.Subject(2).restriction->Days(), 5);
    EXPECT_EQ(KbsxRows(RestrictionKind::Subject, subject[1]), 1);
    // Clicks outside the week change nothing.
    EXPECT_EQ(reloaded.Click(RestrictionKind::Subject, {2}, 2, kForbidden, kSat, 2).status,
              RestrictionChange::Status::Nothing);
    EXPECT_EQ(KbsxRows(RestrictionKind::Subject, subject[1]), 1);
}

TEST_F(RestrictionTest, DatabaseRefusalInTheMiddleLeavesDatabaseAndWorkingSetUnchanged) {
    auto service = Restrictions();
    // Inserts for class row 3, the third of the selection, fail. The whole click is then undone:
    // no KBSX rows, and the rules text is unchanged.
    FailInsertsInto(u"KBSX"_s, u"SXID"_s, klass[2]);
    const QStringList before = RulesOf(ws);
    const RestrictionChange change = service.Click(RestrictionKind::Class, {1, 2, 3}, 1, kForbidden, kMon, 2);
    EXPECT_EQ(change.status, RestrictionChange::Status::Failed);
    // The error text carries the database's refusal.
    EXPECT_TRUE(change.error.contains(u"refused"_s)) << change.error.toStdString();
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KBSX"_s), 0);
    EXPECT_EQ(RulesOf(ws), before);
}

TEST_F(RestrictionTest, ThingListsFollowTheirKindsOrder) {
    auto service = Restrictions();
    // Teachers by name (pinyin): 陈刚 李明 王芳 张伟 赵丽.
    EXPECT_EQ(service.Things(RestrictionKind::Teacher), (std::vector<int>{5, 2, 1, 3, 4}));
    // With a second argument the class list narrows to row 4.
    EXPECT_EQ(service.Things(RestrictionKind::Class, 2), std::vector<int>{4});
    EXPECT_EQ(service.Things(RestrictionKind::Venue), (std::vector<int>{1, 2}));
}

// ---- Teacher exclusions -------------------------------------------------------------------------

TEST_F(RestrictionTest, CheckingAnExclusionWithThreeTeachersSelectedStoresThreePairs) {
    auto service = Restrictions();
    const std::vector<int> selected{1, 2, 3};  // 王芳 李明 张伟
    // Candidates are the teachers outside the selection, in name order.
    EXPECT_EQ(service.ExclusionCandidates(selected), (std::vector<int>{5, 4}));  // 陈刚 赵丽

    RestrictionChange change = service.SetExclusion(selected, 4, true);
    EXPECT_EQ(change.changed, 3);
    // Teacher 4's id is teacher[3]; one pair is stored for each selected teacher.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM TeacherHC WHERE KBID = ? AND HCTeacherID = ?"_s, {kbid, teacher[3]}), 3);
    for (int t : selected) EXPECT_TRUE(service.Excludes(t, 4));
    // Excludes answers the same for either order of the pair.
    EXPECT_TRUE(service.Excludes(4, 1));  // a pair shows under both of its teachers
    EXPECT_FALSE(service.Excludes(4, 5));
    ExpectMatchesDatabase();

    // Checking again stores nothing twice; unchecking for two of them removes their pairs only.
    EXPECT_EQ(service.SetExclusion(selected, 4, true).status, RestrictionChange::Status::Nothing);
    // Teacher 5 has no pair with 4, so only the pairs of 1 and 3 go; the pair (2, 4) is the one
    // left.
    change = service.SetExclusion({1, 3, 5}, 4, false);
    EXPECT_EQ(change.changed, 2);
    EXPECT_TRUE(service.Excludes(2, 4));
    EXPECT_FALSE(service.Excludes(1, 4));
    EXPECT_EQ(ws.exclusions.size(), 1u);
    ExpectMatchesDatabase();
}

TEST_F(RestrictionTest, APairEnteredForEitherTeacherIsStoredOnceAndRemovedFromEitherSide) {
    auto service = Restrictions();
    ASSERT_EQ(service.SetExclusion({1}, 4, true).changed, 1);
    // Under teacher 4 the pair is already checked: checking it there stores nothing more.
    EXPECT_TRUE(service.Excludes(4, 1));
    // (4, 1) is already held as (1, 4), so nothing is stored.
    EXPECT_EQ(service.SetExclusion({4}, 1, true).status, RestrictionChange::Status::Nothing);
    // Teacher 4 selected with 2: only the new pair (2, 1) is stored.
    EXPECT_EQ(service.SetExclusion({4, 2}, 1, true).changed, 1);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM TeacherHC WHERE KBID = ?"_s, {kbid}), 2);
    ExpectMatchesDatabase();

    // Unchecking under teacher 4 removes the pair entered under teacher 1.
    EXPECT_EQ(service.SetExclusion({4}, 1, false).changed, 1);
    EXPECT_FALSE(service.Excludes(1, 4));
    EXPECT_FALSE(service.Excludes(4, 1));
    EXPECT_TRUE(service.Excludes(1, 2));
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM TeacherHC WHERE KBID = ?"_s, {kbid}), 1);
    ExpectMatchesDatabase();
}

TEST_F(RestrictionTest, TeacherInAnExclusionPairCannotBeDeleted) {
    auto service = Restrictions();
    service.SetExclusion({1}, 5, true);
    basedata::BaseDataService base(Db(), ws);
    // Deleting either teacher of the pair is refused, and all five teachers stay.
    for (int row : {1, 5}) {
        const basedata::ChangeResult result = base.Delete(basedata::BaseKind::Teacher, row);
        EXPECT_EQ(result.status, basedata::ChangeResult::Status::Refused) << row;
    }
    EXPECT_EQ(ws.teachers.size(), 5u);
}

TEST_F(RestrictionTest, FailedExclusionChangesNothing) {
    auto service = Restrictions();
    // The insert for teacher row 2 fails, and the pair of teacher 1 is not kept either: the
    // database and ws stay empty.
    FailInsertsInto(u"TeacherHC"_s, u"TeacherID"_s, teacher[1]);
    const RestrictionChange change = service.SetExclusion({1, 2}, 4, true);
    EXPECT_EQ(change.status, RestrictionChange::Status::Failed);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM TeacherHC"_s), 0);
    EXPECT_TRUE(ws.exclusions.empty());
}

}  // namespace
}  // namespace kelvora::testing
