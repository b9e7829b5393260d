// The stored students, choices, walking settings and teaching classes: written and read back,
// copied and deleted with their project, carried by the database copy, added to older files.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "services/projects/project_service.h"
#include "services/zouban/sample_zouban.h"
#include "services/zouban/zouban_grade.h"
#include "store/database_copy.h"
#include "store/schema.h"
#include "store/store_fixture.h"
#include "store/zouban_tables.h"

namespace kelvora::testing {
namespace {

// The nine elective tables, each keyed by KBID. They are used to check that deletion leaves
// nothing behind, that the database copy matches row counts, and to drop and rebuild tables in the
// upgrade test.
const QStringList kZoubanTables = {u"XSSet"_s, u"XSXK"_s, u"ZBSet"_s,  u"ZBKC"_s, u"ZBJS"_s,
                                   u"ZBCD"_s,  u"ZBSD"_s, u"JXBSet"_s, u"JXBXS"_s};

// A project's elective data in names only (学号, class, subject, teacher and room names), so two
// projects with different keys compare equal when they hold the same things.
QStringList Described(const QSqlDatabase& db, int kbid) {
    // Lines come out in read order: students, then, per grade, settings, teachers, rooms,
    // subjects, blocks and classes. Comparing two lists therefore also compares that order.
    QString err;
    const store::ProjectThings things = store::ReadProjectThings(db, kbid, &err);
    EXPECT_EQ(err, QString());
    // Linear search by id. An id without a row becomes "?", so a dangling key appears in the
    // output instead of being skipped.
    auto name = [](const std::vector<store::NamedRow>& rows, int id) {
        for (const auto& r : rows)
            if (r.id == id) return r.name;
        return u"?"_s;
    };
    QStringList out;
    // Maps student ids to 学号 so class members can be compared between projects whose student keys
    // differ.
    std::map<int, QString> numberOf;
    for (const auto& s : store::ReadStudents(db, kbid, 0, &err)) {
        numberOf[s.id] = s.number;
        QStringList choices;
        for (const auto& c : s.choices)
            choices << name(things.subjects, c.subjectId) + QString::number(c.level);
        out << u"student %1 %2 %3 %4 %5"_s.arg(s.number, s.name, s.gender, name(things.classes, s.classId),
                                               choices.join(u','));
    }
    for (const auto& g : things.grades) {
        bool found = false;
        const auto settings = store::ReadWalkSettings(db, kbid, g.id, &found, &err);
        // A grade without stored settings is skipped entirely, including its forming.
        if (!found) continue;
        out << u"settings %1 %2 %3-%4 %5"_s.arg(g.name, settings.mode)
                   .arg(settings.minSize)
                   .arg(settings.maxSize)
                   .arg(settings.blocks);
        for (const auto& t : settings.teachers)
            out << u"teacher %1 %2 %3"_s
                       .arg(name(things.subjects, t.subjectId), name(things.teachers, t.teacherId))
                       .arg(t.limit);
        for (const auto& r : settings.rooms)
            out << u"room %1 %2"_s.arg(name(things.venues, r.venueId)).arg(r.seats);
        for (const auto& s : settings.subjects)
            out << u"subject %1 %2 %3"_s.arg(name(things.subjects, s.subjectId)).arg(s.level).arg(s.hours);
        const store::StoredForming f = store::ReadForming(db, kbid, g.id, &err);
        for (const auto& b : f.blocks) out << u"block %1 %2"_s.arg(b.name).arg(b.hours);
        for (const auto& c : f.classes) {
            QStringList members;
            for (int s : c.students) members << numberOf[s];
            out << u"class %1 %2 %3 %4 %5 %6"_s
                       .arg(c.name, name(things.subjects, c.subjectId), name(things.teachers, c.teacherId),
                            name(things.venues, c.venueId))
                       .arg(c.block)
                       .arg(members.join(u','));
        }
    }
    EXPECT_EQ(err, QString());
    return out;
}

class ZoubanStoreTest : public StoreFixture {
protected:
    // The 3+1+2 sample with its 高二 formed.
    int FormedSample(const QString& name = {}) {
        QString err;
        // Options differ from the {} used elsewhere; the name argument lets a test give the
        // project its own name. After creation, 高二 is loaded and formed with default options. If
        // the sample fails, this returns 0 and the EXPECT records the failure.
        const auto sample = zouban::CreateZoubanSample(Db(), {false, name, 1}, &err);
        EXPECT_TRUE(sample) << err.toStdString();
        if (!sample) return 0;
        const auto grade = zouban::LoadGrade(Db(), sample->kbid, u"高二"_s, &err);
        EXPECT_TRUE(grade) << err.toStdString();
        const zouban::FormOutcome formed = zouban::FormGrade(Db(), *grade, {});
        EXPECT_EQ(formed.error, QString());
        EXPECT_EQ(formed.status, zouban::FormingStatus::Formed) << formed.causes.join(u'\n').toStdString();
        return sample->kbid;
    }
};

TEST_F(ZoubanStoreTest, TheSampleAndItsFormingReadBackAsWritten) {
    const int kbid = FormedSample();
    QString err;
    const auto grade = zouban::LoadGrade(Db(), kbid, u"高二"_s, &err);
    ASSERT_TRUE(grade) << err.toStdString();
    EXPECT_EQ(grade->students.size(), 600u);
    std::set<QString> numbers;
    for (const auto& s : grade->students) {
        numbers.insert(s.number);
        EXPECT_EQ(s.choices.size(), 3u);
    }
    EXPECT_EQ(numbers.size(), 600u);
    int classes = 0;
    // The bool adds 1 for each administrative class in this grade.
    for (const auto& c : grade->things.classes) classes += c.gradeId == grade->gradeId;
    EXPECT_EQ(classes, 12);
    const store::StoredForming f = store::ReadForming(Db(), kbid, grade->gradeId, &err);
    ASSERT_EQ(err, QString());
    EXPECT_EQ(f.blocks.size(), 3u);
    // Every student sits in exactly three teaching classes, one per block.
    std::map<int, std::set<int>> blocksOf;
    size_t seats = 0;
    for (const auto& c : f.classes) {
        EXPECT_TRUE(c.name.endsWith(u"班"_s)) << c.name.toStdString();
        for (int s : c.students) blocksOf[s].insert(c.block);
        seats += c.students.size();
    }
    EXPECT_EQ(seats, 1800u);
    EXPECT_EQ(blocksOf.size(), 600u);
    for (const auto& [s, blocks] : blocksOf) EXPECT_EQ(blocks.size(), 3u);
}

TEST_F(ZoubanStoreTest, ACopiedProjectHoldsTheSameElectiveDataUnderItsOwnKeys) {
    const int source = FormedSample();
    const projects::ProjectOutcome copy = projects::CopyProject(Db(), source, u"走班副本"_s);
    ASSERT_TRUE(copy.Ok()) << copy.error.toStdString();
    const QStringList original = Described(Db(), source);
    // More than 600 lines means the description holds settings and classes as well as the student
    // lines.
    EXPECT_GT(original.size(), 600);
    EXPECT_EQ(Described(Db(), copy.kbid), original);
    // Deleting the source leaves the copy whole and nothing of the source behind.
    ASSERT_TRUE(projects::DeleteProject(Db(), source).Ok());
    // Every elective table must hold no row with the deleted source's KBID, while the copy still
    // reads exactly as before.
    for (const QString& table : kZoubanTables)
        EXPECT_EQ(store::QueryInt(Db(), u"SELECT COUNT(*) FROM %1 WHERE KBID = ?"_s.arg(table), {source}), 0)
            << table.toStdString();
    EXPECT_EQ(Described(Db(), copy.kbid), original);
}

TEST_F(ZoubanStoreTest, TheDatabaseCopyCarriesEveryElectiveRow) {
    const int kbid = FormedSample();
    QTemporaryDir dir;
    store::Database target;
    ASSERT_EQ(target.Open(dir.filePath(u"copy.db"_s)), QString());
    // Described is read with the same kbid in both databases, so the copy must keep project keys
    // as well as row counts.
    const store::CopyOutcome out = store::CopyDatabase(Db(), target.Connection(), {});
    ASSERT_EQ(out.error, QString());
    for (const QString& table : kZoubanTables)
        EXPECT_EQ(store::QueryInt(target.Connection(), u"SELECT COUNT(*) FROM "_s + table),
                  store::QueryInt(Db(), u"SELECT COUNT(*) FROM "_s + table))
            << table.toStdString();
    EXPECT_EQ(Described(target.Connection(), kbid), Described(Db(), kbid));
}

TEST(ZoubanStoreUpgrade, AnOlderFileGetsTheTablesAndKeepsItsRows) {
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
        for (const QString& table : kZoubanTables)
            ASSERT_EQ(store::Exec(db.Connection(), u"DROP TABLE "_s + table), QString());
    }
    store::Database reopened;
    ASSERT_EQ(reopened.Open(path), QString());
    for (const QString& table : kZoubanTables) {
        QSqlQuery q(reopened.Connection());
        ASSERT_TRUE(q.exec(u"SELECT * FROM "_s + table)) << table.toStdString();
        // Reopening must recreate each dropped table with as many columns as FieldNames lists for
        // it.
        EXPECT_EQ(q.record().count(), store::FieldNames(table).size()) << table.toStdString();
    }
    EXPECT_EQ(store::QueryText(reopened.Connection(), u"SELECT KBMC FROM KBSet"_s), u"旧课表"_s);
    store::StoredStudent s;
    s.number = u"1"_s;
    s.name = u"张三"_s;
    s.choices = {{3, store::kLevelSelected}};
    // An empty grade list replaces nothing. Subject id 3 is just an id for the one choice.
    EXPECT_EQ(store::WriteStudents(reopened.Connection(), 1, {s}, {}), QString());
    QString err;
    EXPECT_EQ(store::ReadStudents(reopened.Connection(), 1, 0, &err).size(), 1u);
}

// Replacing a grade's students removes their choices and the grade's teaching classes (formed for
// the students who went), and leaves the other grades' students alone.
TEST_F(ZoubanStoreTest, ReplacingAGradesStudentsLeavesNoOrphans) {
    const int kbid = FormedSample();
    const int otherGrade = AddGrade(kbid, u"高三"_s);
    const int otherClass = AddClass(kbid, u"高三(1)班"_s, otherGrade);
    store::StoredStudent keep;
    keep.number = u"9001"_s;
    keep.name = u"李四"_s;
    keep.classId = otherClass;
    // keep has no choices, so it adds no XSXK row.
    ASSERT_EQ(store::WriteStudents(Db(), kbid, {keep}, {}), QString());
    QString err;
    const auto grade = zouban::LoadGrade(Db(), kbid, u"高二"_s, &err);
    ASSERT_TRUE(grade);
    // fresh copies the first 高二 student's class and choices under a new number. Writing it with
    // that grade id replaces all 600, so the 3 remaining XSXK rows are fresh's choices alone.
    store::StoredStudent fresh = grade->students.front();
    fresh.number = u"新1"_s;
    ASSERT_EQ(store::WriteStudents(Db(), kbid, {fresh}, {grade->gradeId}), QString());
    EXPECT_EQ(store::ReadStudents(Db(), kbid, grade->gradeId, &err).size(), 1u);
    EXPECT_EQ(store::ReadStudents(Db(), kbid, otherGrade, &err).size(), 1u);
    EXPECT_EQ(store::QueryInt(Db(), u"SELECT COUNT(*) FROM XSXK WHERE KBID = ?"_s, {kbid}), 3);
    // No JXBXS membership may point to a student no longer in XSSet.
    EXPECT_EQ(store::QueryInt(Db(),
                              u"SELECT COUNT(*) FROM JXBXS m WHERE m.KBID = ? AND NOT EXISTS "
                              u"(SELECT 1 FROM XSSet s WHERE s.XSID = m.XSID)"_s,
                              {kbid}),
              0);
}

// A hand move: into a class of the same subject and block it is stored; into another block, or
// into a full class, it is refused and nothing changes.
TEST_F(ZoubanStoreTest, AStudentMovesOnlyWithinTheBlockAndTheSizes) {
    const int kbid = FormedSample();
    QString err;
    auto grade = zouban::LoadGrade(Db(), kbid, u"高二"_s, &err);
    ASSERT_TRUE(grade) << err.toStdString();
    const store::StoredForming before = store::ReadForming(Db(), kbid, grade->gradeId, &err);
    // Two classes of one subject in one block, and one of the same subject in another block.
    const store::StoredTeachingClass *from = nullptr, *same = nullptr, *other = nullptr;
    // The comma assigns both pointers at once. The !from test keeps the first pair found.
    for (const auto& a : before.classes)
        for (const auto& b : before.classes)
            if (&a != &b && a.subjectId == b.subjectId && a.block == b.block && !from) from = &a, same = &b;
    ASSERT_TRUE(from && same);
    for (const auto& c : before.classes)
        if (c.subjectId == from->subjectId && c.block != from->block) other = &c;
    ASSERT_TRUE(other);
    QString number;
    for (const auto& s : grade->students)
        if (s.id == from->students.front()) number = s.number;
    EXPECT_TRUE(
        zouban::MoveStudent(Db(), *grade, number, other->name).contains(u"只能移到同一时段的教学班"_s));
    // The copy sets maxSize to same's current size, so same counts as full. The change stays in
    // memory only.
    auto full = *grade;
    full.settings.maxSize = int(same->students.size());
    EXPECT_TRUE(zouban::MoveStudent(Db(), full, number, same->name).contains(u"每班最多"_s));
    // After both refusals, the number of stored classes must be unchanged.
    EXPECT_EQ(store::ReadForming(Db(), kbid, grade->gradeId, &err).classes.size(), before.classes.size());
    ASSERT_EQ(zouban::MoveStudent(Db(), *grade, number, same->name), QString());
    const store::StoredForming after = store::ReadForming(Db(), kbid, grade->gradeId, &err);
    // Classes are compared by index, so ReadForming must return them in the same order. Only same
    // gains one student, only from loses one, and every other size is unchanged.
    for (size_t i = 0; i < after.classes.size(); ++i) {
        const auto& c = after.classes[i];
        const int expected =
            int(before.classes[i].students.size()) + (c.name == same->name) - (c.name == from->name);
        EXPECT_EQ(int(c.students.size()), expected) << c.name.toStdString();
    }
}

}  // namespace
}  // namespace kelvora::testing
