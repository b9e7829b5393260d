// The student sheet on the 3+1+2 sample school: bad rows named with line and reason and nothing
// stored; the ways schools write 选科 read alike; CSV in UTF-8 and GB18030; export read back.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "services/zouban/sample_zouban.h"
#include "services/zouban/student_sheet.h"
#include "store/store_fixture.h"
#include "store/zouban_tables.h"

namespace kelvora::testing {
namespace {

class StudentSheetTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        QString err;
        const auto sample = zouban::CreateZoubanSample(Db(), {}, &err);
        ASSERT_TRUE(sample) << err.toStdString();
        m_kbid = sample->kbid;
    }
    // Writes `lines` as a CSV file in UTF-8 (or GB18030) and returns its path.
    QString Csv(const QStringList& lines, bool gb18030 = false) {
        // Incrementing m_files first gives each call its own file (students1.csv, students2.csv,
        // …), so a test that writes a second sheet keeps the first one intact. m_dir removes the
        // files when the fixture ends.
        const QString path = m_dir.filePath(u"students%1.csv"_s.arg(++m_files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // CRLF line ends plus a final line break, so every sheet the importer reads ends in an
        // empty last line.
        const QString text = lines.join(u"\r\n"_s) + u"\r\n"_s;
        if (gb18030) {
            // EXPECT rather than ASSERT because this helper returns a value. If the encoder is
            // invalid, the test fails but the write still runs.
            QStringEncoder gb("GB18030");
            EXPECT_TRUE(gb.isValid());
            f.write(gb(text));
        } else {
            f.write(text.toUtf8());
        }
        return path;
    }
    int Students() {
        // value_or(-1) makes a failed query show up as -1, so it can never pass as a genuine count
        // such as 0 or 600.
        return store::QueryInt(Db(), u"SELECT COUNT(*) FROM XSSet WHERE KBID = ?"_s, {m_kbid}).value_or(-1);
    }
    // The stored choices of a student, as subject names.
    QString ChoicesOf(const QString& number) {
        QString err;
        // The project's things supply the id-to-name mapping that ChoicesText needs. Grade 0 reads
        // students across the whole project.
        const auto things = store::ReadProjectThings(Db(), m_kbid, &err);
        for (const auto& s : store::ReadStudents(Db(), m_kbid, 0, &err))
            if (s.number == number) return zouban::ChoicesText(things, s.choices, store::kLevelSelected);
        // "(none)" marks a student that was not stored. It cannot be confused with a stored
        // student whose choices text is empty.
        return u"(none)"_s;
    }

    int m_kbid = 0;
    QTemporaryDir m_dir;
    int m_files = 0;
};

struct BadRow {
    const char* name;
    const char16_t* row;     // the third line of the sheet (after the header and a good row)
    const char16_t* reason;  // a part of the reason given for line 3
};
// Without this, gtest would print the raw bytes of the struct. With it, a failing case is shown by
// its name.
void PrintTo(const BadRow& c, std::ostream* os) { *os << c.name; }

class BadStudentRow : public StudentSheetTest, public ::testing::WithParamInterface<BadRow> {};

TEST_P(BadStudentRow, IsNamedWithItsLineAndNothingIsStored) {
    const int before = Students();
    const QString path = Csv({u"学号,姓名,性别,行政班,选科"_s, u"S001,张三,男,高二(1)班,物化生"_s,
                              QString::fromUtf16(GetParam().row)});
    const zouban::ImportOutcome out = zouban::ImportStudents(Db(), m_kbid, path, false);
    // An empty error means the file itself was readable. Row faults are reported only in problems.
    ASSERT_EQ(out.error, QString());
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_EQ(out.problems.front().line, 3);
    // contains rather than equality, so the words around the quoted part of the reason may change
    // without breaking the test.
    EXPECT_TRUE(out.problems.front().reason.contains(QString::fromUtf16(GetParam().reason)))
        << out.problems.front().reason.toStdString();
    EXPECT_EQ(out.stored, 0);
    EXPECT_EQ(Students(), before);
}

// The lambda turns each BadRow name into the test name, so names must stay valid gtest identifiers
// (letters, digits, underscore). number_already_stored relies on the sample already holding 学号
// 20240101.
INSTANTIATE_TEST_SUITE_P(
    All, BadStudentRow,
    ::testing::Values(
        BadRow{"unknown_class", u"S002,李四,女,高二(13)班,物化生", u"行政班'高二(13)班'不存在"},
        BadRow{"empty_class", u"S002,李四,女,,物化生", u"行政班为空"},
        BadRow{"unknown_subject", u"S002,李四,女,高二(2)班,物理 化学 音乐", u"'音乐'不是本年级的走班科目"},
        BadRow{"ambiguous_abbreviation", u"S002,李四,女,高二(2)班,理化生", u"'理'不能确定是哪门课程"},
        BadRow{"number_twice_in_the_sheet", u"S001,李四,女,高二(2)班,物化生", u"学号'S001'与第2行重复"},
        BadRow{"number_already_stored", u"20240101,李四,女,高二(2)班,物化生", u"学号'20240101'已有学生"},
        BadRow{"too_few_subjects", u"S002,李四,女,高二(2)班,物化", u"3+1+2应选3门选考科目，此行是2门"},
        BadRow{"physics_and_history", u"S002,李四,女,高二(2)班,物理、历史、化学",
               u"须在物理、历史中选且只选一门"},
        BadRow{"neither_physics_nor_history", u"S002,李四,女,高二(2)班,化生政",
               u"须在物理、历史中选且只选一门"},
        BadRow{"subject_twice", u"S002,李四,女,高二(2)班,物理，物理，化学", u"重复"},
        BadRow{"bad_gender", u"S002,李四,男生,高二(2)班,物化生", u"性别应为男或女"},
        BadRow{"no_name", u"S002,,女,高二(2)班,物化生", u"姓名为空"},
        BadRow{"no_number", u",李四,女,高二(2)班,物化生", u"学号为空"}),
    [](const auto& info) { return std::string(info.param.name); });

// The header has no 性别 column, so gender is optional. A3's field is quoted so its commas stay
// inside the one 选科 cell. A7 writes the full names with no separator. A6 is checked on its own
// because it picks history rather than physics.
TEST_F(StudentSheetTest, TheWaysOfWritingChoicesReadAlike) {
    const QString path = Csv({u"学号,姓名,行政班,选科"_s, u"A1,甲,高二(1)班,物化生"_s,
                              u"A2,乙,高二(1)班,物理 化学 生物"_s, u"A3,丙,高二(1)班,\"物理,化学,生物\""_s,
                              u"A4,丁,高二(1)班,物理、化学、生物"_s, u"A5,戊,高二(1)班,物理+化学+生物"_s,
                              u"A6,己,高二(2)班,史政地"_s, u"A7,庚,高二(2)班,物理化学生物"_s});
    const zouban::ImportOutcome out = zouban::ImportStudents(Db(), m_kbid, path, false);
    ASSERT_EQ(out.error, QString());
    ASSERT_TRUE(out.problems.empty()) << out.problems.front().reason.toStdString();
    EXPECT_EQ(out.stored, 7);
    for (const char16_t* n : {u"A1", u"A2", u"A3", u"A4", u"A5", u"A7"})
        EXPECT_EQ(ChoicesOf(QString::fromUtf16(n)), u"物理、化学、生物"_s)
            << QString::fromUtf16(n).toStdString();
    EXPECT_EQ(ChoicesOf(u"A6"_s), u"历史、政治、地理"_s);
}

TEST_F(StudentSheetTest, OneColumnPerSubjectMarkedWithTicksOrOnes) {
    const QString path =
        Csv({u"学号,姓名,行政班,物理,历史,化学,生物,政治,地理"_s, u"B1,甲,高二(3)班,√,,√,,,√"_s,
             u"B2,乙,高二(3)班,,1,,1,1,"_s, u"B3,丙,高二(3)班,√,,x,√,,√"_s});
    const zouban::ImportOutcome out = zouban::ImportStudents(Db(), m_kbid, path, false);
    ASSERT_EQ(out.error, QString());
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_EQ(out.problems.front().line, 4);
    EXPECT_TRUE(out.problems.front().reason.contains(u"'化学'列的'x'"_s))
        << out.problems.front().reason.toStdString();
    const QString fixed = Csv({u"学号,姓名,行政班,物理,历史,化学,生物,政治,地理"_s,
                               u"B1,甲,高二(3)班,√,,√,,,√"_s, u"B2,乙,高二(3)班,,1,,1,1,"_s});
    // The first sheet stored nothing, so B1 and B2 are still new numbers. Importing the sheet
    // without B3 therefore succeeds without replace.
    ASSERT_TRUE(zouban::ImportStudents(Db(), m_kbid, fixed, false).problems.empty());
    EXPECT_EQ(ChoicesOf(u"B1"_s), u"物理、化学、地理"_s);
    EXPECT_EQ(ChoicesOf(u"B2"_s), u"历史、生物、政治"_s);
}

// ImportStudents takes no encoding argument, so the GB18030 bytes must be recognised from the file
// itself. The name and gender are checked because a wrong decoding would garble exactly these
// characters.
TEST_F(StudentSheetTest, AGb18030FileReadsAsItsUtf8Twin) {
    const QStringList lines = {u"学号,姓名,性别,行政班,选科"_s, u"C1,欧阳娜娜,女,高二(4)班,史政地"_s};
    ASSERT_TRUE(zouban::ImportStudents(Db(), m_kbid, Csv(lines, true), false).problems.empty());
    EXPECT_EQ(ChoicesOf(u"C1"_s), u"历史、政治、地理"_s);
    QString err;
    bool found = false;
    for (const auto& s : store::ReadStudents(Db(), m_kbid, 0, &err))
        if (s.number == u"C1"_s) found = s.name == u"欧阳娜娜"_s && s.gender == u"女"_s;
    EXPECT_TRUE(found);
}

// Each pass exports all 600 students (grade 0), then re-imports with replace set, so all 600 are
// replaced. The second pass exports what the first pass stored. The index-by-index comparison
// needs ReadStudents to return the same order after replacement.
TEST_F(StudentSheetTest, ExportedSheetsReplaceTheGradeWithTheSameStudents) {
    for (const QString& file : {u"out.xlsx"_s, u"out.csv"_s}) {
        QString err;
        const auto before = store::ReadStudents(Db(), m_kbid, 0, &err);
        const QString path = m_dir.filePath(file);
        ASSERT_EQ(zouban::ExportStudents(Db(), m_kbid, 0, path, &err), 600) << err.toStdString();
        const zouban::ImportOutcome out = zouban::ImportStudents(Db(), m_kbid, path, true);
        ASSERT_EQ(out.error, QString());
        ASSERT_TRUE(out.problems.empty()) << out.problems.front().reason.toStdString();
        EXPECT_EQ(out.stored, 600);
        EXPECT_EQ(out.replaced, 600);
        const auto after = store::ReadStudents(Db(), m_kbid, 0, &err);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].number, before[i].number);
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].gender, before[i].gender);
            EXPECT_EQ(after[i].classId, before[i].classId);
            EXPECT_EQ(after[i].choices, before[i].choices);
        }
    }
}

// None of the required header names are present. The sheet is refused with a file-level error, and
// the sample's 600 students stay as they were.
TEST_F(StudentSheetTest, ASheetWithoutTheNeededColumnsIsRefusedWhole) {
    const zouban::ImportOutcome out =
        zouban::ImportStudents(Db(), m_kbid, Csv({u"编号,名字,班"_s, u"1,甲,高二(1)班"_s}), false);
    EXPECT_TRUE(out.error.contains(u"表头缺少列"_s)) << out.error.toStdString();
    EXPECT_EQ(Students(), 600);
}

}  // namespace
}  // namespace kelvora::testing
