#pragma once
// A temporary Kelvora database for the application tests. Rows are inserted with plain SQL through
// a connection of its own; the code under test opens the same file through its own Database.

#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include "store/database.h"
#include "store/sql.h"

namespace kelvora::testing {

class TempDatabase {
public:
    TempDatabase() {
        if (!m_dir.isValid()) qFatal("no temporary folder");
        const QString err = m_setup.Open(Path());
        if (!err.isEmpty()) qFatal("cannot create the test database: %s", qPrintable(err));
        // Test rows need no durability; skipping the disk flush per insert keeps the tests quick.
        Run(u"PRAGMA synchronous = OFF"_s);
    }

    QString Path() const { return m_dir.filePath(u"CourseTable.db"_s); }
    QString Folder() const { return m_dir.path(); }
    QSqlDatabase Db() const { return m_setup.Connection(); }

    int Insert(const QString& sql, const QVariantList& values) {
        QString err;
        const auto id = store::Insert(Db(), sql, values, &err);
        if (!id) qFatal("insert failed: %s", qPrintable(err));
        return *id;
    }
    void Run(const QString& sql, const QVariantList& values = {}) {
        const QString err = store::Exec(Db(), sql, values);
        if (!err.isEmpty()) qFatal("statement failed: %s", qPrintable(err));
    }
    int Count(const QString& sql, const QVariantList& values = {}) const {
        return store::QueryInt(Db(), sql, values).value_or(-1);
    }

    int AddProject(const QString& name, int openFlag = 0) {
        return Insert(
            u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, RowH, "
            "OpenFlag) VALUES (?, 1, 4, 4, 2, 0, 0, 66, 30, ?)"_s,
            {name, openFlag});
    }
    int AddTeacher(int kbid, const QString& name) {
        return Insert(
            u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, 0, '')"_s,
            {kbid, name});
    }
    int AddSubject(int kbid, const QString& name) {
        return Insert(u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, 3)"_s,
                      {kbid, name});
    }
    int AddVenue(int kbid, const QString& name) {
        return Insert(u"INSERT INTO CDSet (KBID, CDMC, CDBS, CDGLY) VALUES (?, ?, 1, '')"_s, {kbid, name});
    }
    int AddGrade(int kbid, const QString& name) {
        return Insert(u"INSERT INTO GradeSet (KBID, GradeMC, GradeBZ) VALUES (?, ?, '')"_s, {kbid, name});
    }
    int AddClass(int kbid, const QString& name, int gradeId) {
        return Insert(
            u"INSERT INTO ClassSet (KBID, ClassMC, GradeID, ClassBZR, ClassZKS) VALUES (?, ?, ?, '', 0)"_s,
            {kbid, name, gradeId});
    }
    int AddPlan(int kbid, int gradeId, int classId, int subjectId, int teacherId) {
        return Insert(
            u"INSERT INTO ClassPlan (KBID, GradeID, ClassID, SubjectID, TeacherID, SubjectJB, ZZXKS, SXWKS, "
            "WZXKS, YXSD, TBSubjectID, ZZXZXJS, SXWZXJS, WZXZXJS, MZZXZXJS, MSXWZXJS, MWZXZXJS) "
            "VALUES (?, ?, ?, ?, ?, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0)"_s,
            {kbid, gradeId, classId, subjectId, teacherId});
    }
    int AddAccount(const QString& name, const QString& digest, const QString& type) {
        return Insert(u"INSERT INTO ManageZH (ZHM, ZHMM, ZHLX) VALUES (?, ?, ?)"_s, {name, digest, type});
    }
    void SetSwitch(const QString& name, int value) {
        Run(u"UPDATE SYSPKSet SET SETVALUE = ? WHERE SETNAME = ?"_s, {value, name});
    }

    // A project with two grades (the second without classes), three classes, three teachers entered
    // out of name order, a subject and two venues.
    struct School {
        int kbid = 0;
        int grade1 = 0, grade2 = 0, grade3 = 0;
        int class1 = 0, class2 = 0, class3 = 0;
        int subject = 0;
    };
    School AddSchool(const QString& name, int openFlag = 0) {
        School s;
        s.kbid = AddProject(name, openFlag);
        s.grade1 = AddGrade(s.kbid, u"高一"_s);
        s.grade2 = AddGrade(s.kbid, u"高二"_s);
        s.grade3 = AddGrade(s.kbid, u"高三"_s);
        s.class1 = AddClass(s.kbid, u"高一(1)班"_s, s.grade1);
        s.class3 = AddClass(s.kbid, u"高三(1)班"_s, s.grade3);
        s.class2 = AddClass(s.kbid, u"高一(2)班"_s, s.grade1);
        AddTeacher(s.kbid, u"张伟"_s);
        AddTeacher(s.kbid, u"李明"_s);
        AddTeacher(s.kbid, u"王芳"_s);
        s.subject = AddSubject(s.kbid, u"语文"_s);
        AddVenue(s.kbid, u"物理实验室"_s);
        AddVenue(s.kbid, u"操场"_s);
        return s;
    }

private:
    QTemporaryDir m_dir;
    store::Database m_setup;
};

// Texts of a tree node's children.
inline QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList out;
    if (item)
        for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
}

}  // namespace kelvora::testing
