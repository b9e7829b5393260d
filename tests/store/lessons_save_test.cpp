// Saves that write only what changed: whatever the change, the reload gives the same cells (entries
// and their order) and counters, rows of untouched classes are not written at all, and the digest
// handed back is the one the stored rows have.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "store/lessons_digest.h"
#include "store/lessons_save.h"
#include "store/sqlite_direct.h"
#include "store/working_set_store.h"
#include "store_fixture.h"

using namespace kelvora;
using namespace kelvora::store;

namespace {

// Three classes of one grade, two subjects, two teachers, a venue; a 5-day week of 4 + 4 periods.
class SaveChangesTest : public kelvora::testing::StoreFixture {
protected:
    void Build() {
        kbid = AddProject(u"改动保存"_s, 0, 4, 4, 0);
        grade = AddGrade(kbid, u"初一"_s);
        for (int i = 0; i < 3; ++i) classes[i] = AddClass(kbid, u"初一(%1)班"_s.arg(i + 1), grade);
        chinese = AddSubject(kbid, u"语文"_s, 1);
        music = AddSubject(kbid, u"音乐"_s);
        t1 = AddTeacher(kbid, u"王芳"_s);
        t2 = AddTeacher(kbid, u"李强"_s);
        venue = AddVenue(kbid, u"音乐室"_s);
        for (int c : classes) {
            AddPlan(kbid, grade, c, chinese, t1, 3);
            AddPlan(kbid, grade, c, music, t2, 2);
        }
        // Each class: Chinese on Monday 1-3, music on Tuesday 2, and Wednesday 4 holds an odd-week
        // and an even-week lesson (two rows of one cell).
        for (int c : classes) {
            for (int p = 1; p <= 3; ++p) AddLesson(kbid, grade, c, 2, p, chinese, t1);
            AddLesson(kbid, grade, c, 3, 2, music, t2, 0, 1, venue);
            AddLesson(kbid, grade, c, 4, 4, music, t2, 1);
            AddLesson(kbid, grade, c, 4, 4, chinese, t1, 2);
        }
        Run(u"UPDATE ClassPlan SET SXWZXJS = 3 WHERE KBID = ? AND SubjectID = ?"_s, {kbid, chinese});
        Run(u"UPDATE ClassPlan SET SXWZXJS = 2, MSXWZXJS = 1 WHERE KBID = ? AND SubjectID = ?"_s,
            {kbid, music});
    }
    WorkingSet Load() {
        WorkingSet ws;
        const QString err = LoadWorkingSet(Db(), kbid, ws);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return ws;
    }
    // Key of every stored row, by class key.
    std::map<int, std::vector<int>> KeysByClass() {
        std::map<int, std::vector<int>> out;
        QSqlQuery q(Db());
        EXPECT_TRUE(q.exec(u"SELECT ClassID, ClassKBID FROM ClassKB ORDER BY ClassKBID"_s));
        while (q.next()) out[q.value(0).toInt()].push_back(q.value(1).toInt());
        return out;
    }
    // Makes the database refuse every write to the ClassKB rows of the classes (keys) `untouched`,
    // and to the plan counters unless `countersChange`.
    void ForbidWrites(const std::vector<int>& untouched, bool countersChange) {
        if (!untouched.empty()) {
            QStringList keys;
            for (int k : untouched) keys << QString::number(k);
            const QString in = keys.join(u", "_s);
            FailWhen(u"BEFORE UPDATE"_s, u"ClassKB"_s, u"OLD.ClassID IN (%1)"_s.arg(in),
                     u"untouched class updated"_s);
            FailWhen(u"BEFORE DELETE"_s, u"ClassKB"_s, u"OLD.ClassID IN (%1)"_s.arg(in),
                     u"untouched class deleted"_s);
            FailWhen(u"BEFORE INSERT"_s, u"ClassKB"_s, u"NEW.ClassID IN (%1)"_s.arg(in),
                     u"untouched class inserted"_s);
        }
        if (!countersChange) FailWhen(u"BEFORE UPDATE"_s, u"ClassPlan"_s, {}, u"counters written"_s);
    }
    // Saves with the digest `loaded`; checks that the reload equals `ws` and that the digest handed
    // back is the stored one. Returns that digest.
    QByteArray SaveAndCompare(const WorkingSet& ws, const QByteArray& loaded) {
        const CheckedSave saved = SaveWorkingSetIfUnchanged(Db(), ws, loaded);
        EXPECT_EQ(saved.status, CheckedSave::Status::Saved) << saved.error.toStdString();
        const WorkingSet again = Load();
        EXPECT_EQ(again.grid, ws.grid);
        EXPECT_EQ(again.plan.size(), ws.plan.size());
        for (size_t i = 0; i < std::min(again.plan.size(), ws.plan.size()); ++i) {
            EXPECT_EQ(again.plan[i].executed, ws.plan[i].executed) << "plan row " << i;
            EXPECT_EQ(again.plan[i].manual, ws.plan[i].manual) << "plan row " << i;
        }
        EXPECT_EQ(StoredLessonsDigest(Db(), kbid).value_or(QByteArray()), saved.digest);
        int entries = 0;
        for (int c = 1; c <= ws.grid.Classes(); ++c)
            for (int d = 2; d <= ws.grid.Days() + 1; ++d)
                for (int p = 1; p <= ws.grid.Periods(); ++p)
                    entries += static_cast<int>(ws.grid.Cell(d, p, c).size());
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ?"_s, {kbid}), entries);
        return saved.digest;
    }

    int kbid = 0, grade = 0, chinese = 0, music = 0, t1 = 0, t2 = 0, venue = 0;
    int classes[3] = {};
};

struct ChangeCase {
    const char* name;
    std::function<void(WorkingSet&)> change;
    std::vector<int> touched;  // class rows (1-based) whose rows may be written
    bool countersChange;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// An SQLite file is read and written through SQLite's own interface unless KELVORA_SQLITE_DIRECT=0
// keeps it on Qt SQL (the way a driver with its own copy of SQLite is served): both are run.
enum class Path { SqliteApi, QtSql };
std::string PathName(Path p) { return p == Path::SqliteApi ? "sqliteApi" : "qtSql"; }
void PrintTo(Path p, std::ostream* os) { *os << PathName(p); }

class PathGuard {
public:
    explicit PathGuard(Path p) {
        if (p == Path::QtSql) qputenv("KELVORA_SQLITE_DIRECT", "0");
    }
    ~PathGuard() { qunsetenv("KELVORA_SQLITE_DIRECT"); }
};

TEST_F(SaveChangesTest, AFileIsServedThroughSqlitesOwnInterface) {
    EXPECT_EQ(sqlite::Connection::Of(Db()).has_value(), !OnServer());
    PathGuard qt(Path::QtSql);
    EXPECT_FALSE(sqlite::Connection::Of(Db()).has_value());
}

class SaveChangeCaseTest : public SaveChangesTest,
                           public ::testing::WithParamInterface<std::tuple<ChangeCase, Path>> {};

TEST_P(SaveChangeCaseTest, ReloadsAsSavedAndLeavesOtherClassesUnwritten) {
    const ChangeCase& c = std::get<0>(GetParam());
    PathGuard path(std::get<1>(GetParam()));
    Build();
    const QByteArray loaded = StoredLessonsDigest(Db(), kbid).value();
    WorkingSet ws = Load();
    c.change(ws);
    const auto keysBefore = KeysByClass();
    std::vector<int> untouched;
    for (int row = 1; row <= 3; ++row)
        if (std::find(c.touched.begin(), c.touched.end(), row) == c.touched.end())
            untouched.push_back(classes[row - 1]);
    ForbidWrites(untouched, c.countersChange);

    const QByteArray digest = SaveAndCompare(ws, loaded);

    const auto keysAfter = KeysByClass();
    for (int klass : untouched) EXPECT_EQ(keysAfter.at(klass), keysBefore.at(klass)) << "class key " << klass;
    // The next save of the same working set compares with the digest handed back and writes nothing.
    ForbidWrites({classes[0], classes[1], classes[2]}, false);
    EXPECT_EQ(SaveWorkingSetIfUnchanged(Db(), ws, digest).status, CheckedSave::Status::Saved);
    EXPECT_EQ(SaveWorkingSet(Db(), ws), QString());
    EXPECT_EQ(Load().grid, ws.grid);
}

const LessonEntry kChinese{1, 1, 0, 0, 0, 1, 1};

std::vector<ChangeCase> ChangeCases() {
    return {ChangeCase{"nothingChanged", [](WorkingSet&) {}, {}, false},
            ChangeCase{"oneLessonMovedInOneClass",
                       [](WorkingSet& ws) {
                           ws.grid.ClearCell(2, 1, 2);
                           ws.grid.Append(6, 8, 2, kChinese);
                       },
                       {2},
                       false},
            ChangeCase{"everyClassRescheduled",
                       [](WorkingSet& ws) {
                           // Every lesson one day later: same rows per class,
                           // all different.
                           KBGrid moved(ws.grid.Days(), ws.grid.Periods(), ws.grid.Classes());
                           for (int c = 1; c <= 3; ++c)
                               for (int d = 2; d <= 5; ++d)
                                   for (int p = 1; p <= 8; ++p)
                                       for (const LessonEntry& e : ws.grid.Cell(d, p, c))
                                           moved.Append(d + 1, p, c, e);
                           ws.grid = moved;
                       },
                       {1, 2, 3},
                       false},
            ChangeCase{"lessonsRemovedAndCountersLowered",
                       [](WorkingSet& ws) {
                           ws.grid.ClearCell(2, 2, 1);
                           ws.grid.ClearCell(4, 4, 1);
                           ws.plan[0].executed = {0, 1, 0};
                           ws.plan[1].executed = {0, 1, 0};
                       },
                       {1},
                       true},
            ChangeCase{"everyLessonOfAClassRemoved",
                       [](WorkingSet& ws) {
                           for (int d = 2; d <= 6; ++d)
                               for (int p = 1; p <= 8; ++p) ws.grid.ClearCell(d, p, 3);
                       },
                       {3},
                       false},
            ChangeCase{"lessonsAddedToAClass",
                       [](WorkingSet& ws) {
                           ws.grid.Append(6, 1, 3, kChinese);
                           ws.grid.Append(6, 2, 3, {2, 2, 1, 0, 0, 1, 1});
                           ws.plan[4].executed = {0, 4, 0};
                       },
                       {3},
                       true},
            ChangeCase{"manualFlagChanged",
                       [](WorkingSet& ws) {
                           KBCell cell = ws.grid.Cell(3, 2, 2);
                           cell[0].manual = 0;
                           ws.grid.SetCell(3, 2, 2, cell);
                           ws.plan[3].manual = {0, 0, 0};
                       },
                       {2},
                       true},
            ChangeCase{"twoEntriesOfACellSwapped",
                       [](WorkingSet& ws) {
                           KBCell cell = ws.grid.Cell(4, 4, 1);
                           std::swap(cell[0], cell[1]);
                           ws.grid.SetCell(4, 4, 1, cell);
                       },
                       {1},
                       false},
            ChangeCase{"venueChangedEverywhere",
                       [](WorkingSet& ws) {
                           for (int c = 1; c <= 3; ++c) ws.grid.SetEntryVenue(3, 2, c, 0, 0);
                       },
                       {1, 2, 3},
                       false}};
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveChangeCaseTest,
                         ::testing::Combine(::testing::ValuesIn(ChangeCases()),
                                            ::testing::Values(Path::SqliteApi, Path::QtSql)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    PathName(std::get<1>(info.param));
                         });

// Rows the loader leaves out (outside the format, of a class no longer in the project) are not
// part of the saved timetable: a save that writes their class removes them, as a full rewrite did.
TEST_F(SaveChangesTest, RowsTheLoaderLeftOutGoWithTheirClass) {
    Build();
    AddLesson(kbid, grade, classes[0], 7, 1, chinese, t1);  // Saturday: not in a 5-day week
    AddLesson(kbid, grade, 987654, 2, 1, chinese, t1);      // a class the project does not have
    const QByteArray loaded = StoredLessonsDigest(Db(), kbid).value();
    WorkingSet ws = Load();
    ws.grid.Append(6, 8, 1, kChinese);
    SaveAndCompare(ws, loaded);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB WHERE ZS = 7"_s), 0);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB WHERE ClassID = 987654"_s), 0);
}

TEST_F(SaveChangesTest, AProjectWithoutGridLosesEveryRow) {
    Build();
    WorkingSet ws = Load();
    ws.grid = KBGrid();
    ASSERT_EQ(SaveWorkingSet(Db(), ws), QString());
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM ClassKB WHERE KBID = ?"_s, {kbid}), 0);
}

// A failure at any of the writes (a lesson row deleted, updated or inserted, the counters last)
// leaves every row and counter as it was and reports the database's message.
struct FailureCase {
    const char* name;
    const char* when;
    const char* table;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedWriteTest : public SaveChangesTest,
                        public ::testing::WithParamInterface<std::tuple<FailureCase, Path>> {};

TEST_P(FailedWriteTest, ChangesNothing) {
    const FailureCase& c = std::get<0>(GetParam());
    PathGuard path(std::get<1>(GetParam()));
    if (OnServer() && QLatin1StringView(c.table) == "ClassKB"_L1 &&
        QLatin1StringView(c.when) == "BEFORE UPDATE"_L1)
        GTEST_SKIP() << "a server deletes and inserts the rows of a changed class: none is updated";
    Build();
    const auto keysBefore = KeysByClass();
    const QByteArray loaded = StoredLessonsDigest(Db(), kbid).value();
    WorkingSet ws = Load();
    for (int k = 1; k <= 3; ++k) ws.grid.ClearCell(2, 1, k);  // one row fewer: a delete
    ws.grid.Append(6, 8, 3, kChinese);                        // class 3 in place: updates
    ws.grid.Append(6, 7, 2, kChinese);
    ws.grid.Append(6, 8, 2, kChinese);  // class 2 one row more: an insert
    ws.plan[0].executed = {0, 9, 0};
    FailWhen(QString::fromLatin1(c.when), QString::fromLatin1(c.table), {}, u"disk full"_s);
    const CheckedSave saved = SaveWorkingSetIfUnchanged(Db(), ws, loaded);
    EXPECT_EQ(saved.status, CheckedSave::Status::Failed);
    EXPECT_TRUE(saved.error.contains(u"disk full"_s)) << saved.error.toStdString();
    EXPECT_EQ(KeysByClass(), keysBefore);
    EXPECT_EQ(StoredLessonsDigest(Db(), kbid).value(), loaded);
    EXPECT_EQ(Count(u"SELECT SXWZXJS FROM ClassPlan ORDER BY ClassPlanID"_s), 3);
    EXPECT_EQ(SaveWorkingSet(Db(), ws).contains(u"disk full"_s), true);
    EXPECT_EQ(KeysByClass(), keysBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteTest,
    ::testing::Combine(::testing::Values(FailureCase{"lessonDelete", "BEFORE DELETE", "ClassKB"},
                                         FailureCase{"lessonUpdate", "BEFORE UPDATE", "ClassKB"},
                                         FailureCase{"lessonInsert", "BEFORE INSERT", "ClassKB"},
                                         FailureCase{"counterUpdate", "BEFORE UPDATE", "ClassPlan"}),
                       ::testing::Values(Path::SqliteApi, Path::QtSql)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + PathName(std::get<1>(info.param));
    });

// Many saves in a row of random edits, each compared with the digest the one before handed back:
// every reload equals the working set, and no save is taken for someone else's.
class RandomEditsTest : public SaveChangesTest, public ::testing::WithParamInterface<Path> {};

TEST_P(RandomEditsTest, SavedOneAfterAnotherReloadExactly) {
    PathGuard path(GetParam());
    Build();
    QByteArray digest = StoredLessonsDigest(Db(), kbid).value();
    WorkingSet ws = Load();
    std::mt19937 rng(20261213);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        for (int edit = pick(0, 4); edit > 0; --edit) {
            const int c = pick(1, 3), d = pick(2, 6), p = pick(1, 8);
            switch (pick(0, 3)) {
                case 0:
                    ws.grid.Append(d, p, c,
                                   {pick(1, 2), pick(0, 2), pick(0, 1), pick(0, 2), pick(0, 1), 1, 1});
                    break;
                case 1:
                    ws.grid.ClearCell(d, p, c);
                    break;
                case 2: {
                    KBCell cell = ws.grid.Cell(d, p, c);
                    std::reverse(cell.begin(), cell.end());
                    for (LessonEntry& e : cell) e.manual = 1 - e.manual;
                    ws.grid.SetCell(d, p, c, cell);
                    break;
                }
                default:
                    ws.plan[static_cast<size_t>(pick(0, 5))].executed[1] = pick(0, 5);
            }
        }
        digest = SaveAndCompare(ws, digest);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RandomEditsTest, ::testing::Values(Path::SqliteApi, Path::QtSql),
                         [](const auto& info) { return PathName(info.param); });

}  // namespace
