/*
 * Gives each store test a freshly made database, opened through store::Database in SetUp, plus
 * helpers that add one row with a parameterised INSERT and hand back its new key. Tests call
 * AddProject first, then pass its key, and the keys of the grades, classes, subjects and teachers
 * they add, to the later helpers. FailWhen and LastKeyHandedOut ask the open connection for its
 * dialect and use the SQLite or the PostgreSQL form of the same step. m_db is declared after
 * m_test, so it is destroyed before the temporary folder or schema goes.
 */
#pragma once
// A fresh database (a temporary file, or a schema on the test server) with small helpers to insert
// rows by plain SQL.

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/sql.h"
#include "store/test_database.h"

namespace kelvora::testing {

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion in SetUp makes gtest skip the test body, so every helper may assume an
        // open connection.
        ASSERT_EQ(m_test.Error(), QString());
        ASSERT_EQ(m_db.Open(m_test.Address()), QString());
    }
    QSqlDatabase Db() const { return m_db.Connection(); }
    // The database's address (a file path, or a server address): for a second connection.
    QString DbPath() const { return m_test.Address(); }

    // EXPECT rather than ASSERT: a failed insert fails the test but returns key 0, and the test
    // goes on.
    int Insert(const QString& sql, const QVariantList& values) {
        QString err;
        const auto id = store::Insert(Db(), sql, values, &err);
        EXPECT_TRUE(id.has_value()) << err.toStdString();
        return id.value_or(0);
    }
    void Run(const QString& sql, const QVariantList& values = {}) {
        const QString err = store::Exec(Db(), sql, values);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    // The four period defaults, 1 + 4 + 4 + 2, give the 11 periods the loader tests expect; ColW
    // and RowH are always 66 and 30.
    int AddProject(const QString& name, int early = 1, int morning = 4, int afternoon = 4, int evening = 2,
                   int xing6 = 0, int xing7 = 0, int openFlag = 0) {
        return Insert(u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, RowH, OpenFlag) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, 66, 30, ?)"_s,
                      {name, early, morning, afternoon, evening, xing6, xing7, openFlag});
    }
    int AddTeacher(int kbid, const QString& name) {
        return Insert(u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, 0, '')"_s,
                      {kbid, name});
    }
    int AddSubject(int kbid, const QString& name, int level = 3) {
        return Insert(u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, ?)"_s, {kbid, name, level});
    }
    int AddVenue(int kbid, const QString& name, int capacity = 1) {
        return Insert(u"INSERT INTO CDSet (KBID, CDMC, CDBS, CDGLY) VALUES (?, ?, ?, '')"_s, {kbid, name, capacity});
    }
    int AddGrade(int kbid, const QString& name) {
        return Insert(u"INSERT INTO GradeSet (KBID, GradeMC, GradeBZ) VALUES (?, ?, '')"_s, {kbid, name});
    }
    int AddClass(int kbid, const QString& name, int gradeId) {
        return Insert(u"INSERT INTO ClassSet (KBID, ClassMC, GradeID, ClassBZR, ClassZKS) VALUES (?, ?, ?, '', 0)"_s,
                      {kbid, name, gradeId});
    }
    // SubjectJB is always written as 3, whatever level the subject was added with; ZZXKS, WZXKS
    // and TBSubjectID are 0.
    int AddPlan(int kbid, int gradeId, int classId, int subjectId, int teacherId, int sxwks, int yxsd = 0) {
        return Insert(u"INSERT INTO ClassPlan (KBID, GradeID, ClassID, SubjectID, TeacherID, SubjectJB, ZZXKS, SXWKS, "
                      "WZXKS, YXSD, TBSubjectID) VALUES (?, ?, ?, ?, ?, 3, 0, ?, 0, ?, 0)"_s,
                      {kbid, gradeId, classId, subjectId, teacherId, sxwks, yxsd});
    }
    // LTJS and ZXKS are always 1; manual goes into ManualKE and cdid, 0 by default, into CDID.
    int AddLesson(int kbid, int gradeId, int classId, int zs, int js, int subjectId, int teacherId, int yxsd = 0,
                  int manual = 0, int cdid = 0) {
        return Insert(u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, ManualKE, "
                      "LTJS, ZXKS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)"_s,
                      {kbid, gradeId, classId, zs, js, subjectId, teacherId, cdid, yxsd, manual});
    }
    int AddRestriction(int kbid, const QString& kind, int id, int zs, int js, int pkyn) {
        return Insert(u"INSERT INTO KBSX (KBID, SXLX, SXID, ZS, JS, PKYN) VALUES (?, ?, ?, ?, ?, ?)"_s,
                      {kbid, kind, id, zs, js, pkyn});
    }
    // Decided from the open connection, not from the environment.
    bool OnServer() const { return store::DialectOf(Db()) == store::Dialect::PostgreSQL; }
    // Makes the database refuse `when` ("BEFORE INSERT", "AFTER DELETE", ...) on `table` with
    // `message`, for rows meeting `condition` (an SQL expression over NEW / OLD; empty: every row).
    void FailWhen(const QString& when, const QString& table, const QString& condition = {},
                  const QString& message = u"injected failure"_s) {
        // The counter gives each trigger, and on the server its function too, a name of its own:
        // fail_1, fail_2 and so on.
        const QString name = u"fail_%1"_s.arg(++m_triggers);
        if (!OnServer()) {
            // condition and message go into the SQL text as they are; an empty condition leaves
            // out the WHEN clause, so every row fails.
            Run(u"CREATE TRIGGER %1 %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, '%5'); END"_s.arg(
                name, when, table, condition.isEmpty() ? QString() : u"WHEN "_s + condition, message));
            return;
        }
        // PostgreSQL needs a trigger function; it returns OLD for deletes and NEW otherwise,
        // because a BEFORE trigger returning null would drop the row instead of letting it
        // through.
        Run(u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF %2 THEN "
            "RAISE EXCEPTION '%3'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$"_s.arg(
                name, condition.isEmpty() ? u"true"_s : condition, message));
        // FOR EACH ROW, so NEW and OLD in the condition mean the current row, as in the SQLite
        // trigger.
        Run(u"CREATE TRIGGER %1 %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()"_s.arg(name, when, table));
    }
    // The last key SQLite handed out for `table`; a server's key generator is not transactional
    // (a rolled-back insert uses up its key), so there is nothing to compare: std::nullopt.
    std::optional<int> LastKeyHandedOut(const QString& table) {
        if (OnServer()) return std::nullopt;
        return store::QueryInt(Db(), u"SELECT seq FROM sqlite_sequence WHERE name = ?"_s, {table});
    }
    // Returns -1 when QueryInt gives no value, so a failed query is not mistaken for a count of 0.
    int Count(const QString& sql, const QVariantList& values = {}) {
        return store::QueryInt(Db(), sql, values).value_or(-1);
    }

    TestDatabase m_test;
    int m_triggers = 0;
    store::Database m_db;
};

}  // namespace kelvora::testing
