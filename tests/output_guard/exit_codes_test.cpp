// kelvora-cli's exit codes as documented: 1 when the work was refused or failed, 2 when the
// database failed (here a file whose last pages are damaged: it opens and lists its projects, but
// the project's rows cannot be read or written); and the password command's old password counts
// against the sign-in brake.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome Cli(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QString::fromUtf8(KELVORA_CLI_PATH), args);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    Outcome r;
    if (!p.waitForFinished(120000)) return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Writes noise over the last `pages` pages of a database file no program has open.
void DamageTail(const QString& path, int pages) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    QRandomGenerator noise(7);
    for (qint64 at = f.size() - pages * page; at < f.size(); at += page) {
        QByteArray bytes(page - 16, '\0');
        for (char& b : bytes) b = static_cast<char>(noise.bounded(256));
        f.seek(at + 8);
        f.write(bytes);
    }
}

TEST(CliExitCodesTest, ADamagedDatabaseIsADatabaseErrorNotAFailedTask) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"v.db"_s);
    const Outcome demo =
        Cli({u"--db"_s, db, u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s, u"P"_s, u"--scheduled"_s});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    // Refused work before the damage: a name in use.
    EXPECT_EQ(Cli({u"--db"_s, db, u"demo"_s, u"--name"_s, u"p"_s}).exitCode, 1);
    EXPECT_EQ(Cli({u"--db"_s, db, u"copy"_s, u"--project"_s, u"P"_s, u"--to"_s, u"P"_s}).exitCode, 1);
    // Enough of the tail that the writes of every command below meet a damaged page, while the
    // project list (written first) stays readable.
    DamageTail(db, 24);
    const Outcome listed = Cli({u"--db"_s, db, u"projects"_s});
    ASSERT_EQ(listed.exitCode, 0) << "the damage must leave the project list readable: "
                                  << listed.err.toStdString();
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"demo", {u"demo"_s, u"--size"_s, u"small"_s, u"--name"_s, u"Q"_s}},
        {"copy", {u"copy"_s, u"--project"_s, u"P"_s, u"--to"_s, u"P2"_s}},
        {"delete", {u"delete"_s, u"--project"_s, u"P"_s}},
        {"copy-database", {u"copy-database"_s, u"--to"_s, dir.filePath(u"copy.db"_s)}},
    };
    for (const auto& c : cases) {
        const Outcome r = Cli(QStringList{u"--db"_s, db} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u"malformed"_s)) << c.name << ": " << r.err.toStdString();
    }
}

TEST(CliExitCodesTest, AnOptionGivenTwiceIsNamedAsSuch) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"v.db"_s);
    const struct {
        const char* name;
        QStringList args;
        const char* says;
    } cases[] = {
        {"a file option",
         {u"--db"_s, db, u"export"_s, u"--project"_s, u"P"_s, u"--what"_s, u"class"_s, u"--pdf"_s, u"a.pdf"_s,
          u"--pdf"_s, u"b.pdf"_s},
         "--pdf is given twice"},
        {"a flag", {u"--db"_s, db, u"demo"_s, u"--tight"_s, u"--tight"_s}, "--tight is given twice"},
        {"the database", {u"--db"_s, db, u"projects"_s, u"--db"_s, db}, "--db is given twice"},
    };
    for (const auto& c : cases) {
        const Outcome r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(u"unknown option"_s)) << c.name;
    }
    EXPECT_FALSE(QFile::exists(db));  // refused before the database was opened (or created)
}

TEST(CliExitCodesTest, PasswordGuessesMeetTheSignInBrake) {
    QTemporaryDir dir;
    const QString db = dir.filePath(u"v.db"_s);
    ASSERT_EQ(Cli({u"--db"_s, db, u"init"_s}).exitCode, 0);
    const QStringList change{u"--db"_s, db, u"password"_s, u"--account"_s, u"Admin"_s};
    for (int i = 1; i <= 5; ++i) {
        const Outcome r = Cli(change, "guess" + QByteArray::number(i) + "\nnew\n");
        EXPECT_EQ(r.exitCode, 1) << i;
        EXPECT_TRUE(r.err.contains(u"旧密码不正确"_s)) << r.err.toStdString();
    }
    // The sixth try waits, even with the right old password, and changes nothing.
    const Outcome held = Cli(change, "480397\nnew\n");
    EXPECT_EQ(held.exitCode, 1);
    EXPECT_TRUE(held.err.contains(u"秒后再试"_s)) << held.err.toStdString();
    const Outcome still = Cli(change, "new\nother\n");
    EXPECT_FALSE(still.out.contains(u"密码修改成功"_s)) << still.out.toStdString();
}

}  // namespace
