#pragma once
// A small school in a temporary database, loaded into a real main window with the workspace
// installed. Format: 1 early, 4 morning, 4 afternoon, 0 evening periods (P = 9), Monday to Friday.
//
//   grade 高一: classes 一班, 二班; teachers 张老师, 李老师, 王老师; subjects 语文, 数学, 物理, 化学, 体育;
//   venue 实验室 (capacity 1).
//   Plan (morning and afternoon lessons a week): 一班 语文 张 5, 数学 李 5, 物理 王 2 odd weeks,
//   化学 王 2 even weeks, 体育 王 2; 二班 语文 张 5, 数学 王 5, 体育 王 2.
//   体育 of both classes with 王老师 is one combined-class group "体育合班".
//   Lessons: 一班 Mon 1 (early) 语文 张; Mon 2 语文 张; Mon 3 数学 李 in 实验室; Tue 2 物理[单周] +
//   化学[双周] 王; Wed 4 体育 王. 二班 Mon 2 数学 王; Wed 4 体育 王; Thu 6 数学 王.
//   一班 may have no lesson on Friday period 2 ("班级受限").

#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "forms/shell/main_form.h"
#include "engine/model/working_set.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/working_set_store.h"
#include "forms/workspace/workspace.h"

namespace kelvora::testing {

using namespace Qt::StringLiterals;

inline const QString kClass1 = u"一班"_s;
inline const QString kClass2 = u"二班"_s;
inline const QString kGrade = u"高一"_s;

class SmallSchool {
public:
    SmallSchool() { Build(); }

    // Days and periods in grid terms.
    static constexpr int kMon = 2, kTue = 3, kWed = 4, kThu = 5, kFri = 6;
    static constexpr int P = 9;

    app::TMainForm& Form() { return *m_form; }
    workspace::Workspace& Ws() { return *workspace::Workspace::Of(*m_form); }
    QTableWidget* Grid() { return m_form->Grid(); }
    WorkingSet& Data() { return m_form->Ws(); }
    QSqlDatabase Db() { return m_db.Connection(); }
    bool ok = false;

    bool SelectClass(const QString& name) { return m_form->SelectTreeNode(3, name, kGrade, u"班级课表"_s); }
    bool SelectBranch(const QString& text) {
        return m_form->SelectTreeNode(1, text, QString::fromUtf16(app::kAppTitle));
    }
    bool SelectTeacher(const QString& name) { return m_form->SelectTreeNode(2, name, u"教师课表"_s); }
    QString Text(int row, int col) const {
        const QTableWidgetItem* item = m_form->Grid()->item(row, col);
        return item ? item->text() : QString();
    }
    int PlanRowOf(const QString& klass, const QString& subject) {
        const int c = Data().ClassRowOfName(klass.toStdString());
        const int s = Data().SubjectRowOfName(subject.toStdString());
        for (size_t i = 0; i < Data().plan.size(); ++i)
            if (Data().plan[i].klass == c && Data().plan[i].subject == s) return static_cast<int>(i) + 1;
        return 0;
    }
    PlanRow& Plan(const QString& klass, const QString& subject) {
        return Data().plan[static_cast<size_t>(PlanRowOf(klass, subject) - 1)];
    }

private:
    void Build() {
        if (!m_dir.isValid()) return;
        if (!m_db.Open(m_dir.filePath(u"CourseTable.db"_s)).isEmpty()) return;
        const int kb = Insert(
            u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, RowH, "
            "OpenFlag) VALUES ('测试课表', 1, 4, 4, 0, 0, 0, 66, 30, 1)"_s,
            {});
        auto teacher = [&](const QString& n) {
            return Insert(
                u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, 0, '')"_s,
                {kb, n});
        };
        auto subject = [&](const QString& n) {
            return Insert(u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, 3)"_s, {kb, n});
        };
        const int zhang = teacher(u"张老师"_s), li = teacher(u"李老师"_s), wang = teacher(u"王老师"_s);
        const int chinese = subject(u"语文"_s), maths = subject(u"数学"_s), physics = subject(u"物理"_s),
                  chemistry = subject(u"化学"_s), sport = subject(u"体育"_s);
        const int lab =
            Insert(u"INSERT INTO CDSet (KBID, CDMC, CDBS, CDGLY) VALUES (?, '实验室', 1, '')"_s, {kb});
        const int grade =
            Insert(u"INSERT INTO GradeSet (KBID, GradeMC, GradeBZ) VALUES (?, ?, '')"_s, {kb, kGrade});
        auto klass = [&](const QString& n) {
            return Insert(
                u"INSERT INTO ClassSet (KBID, ClassMC, GradeID, ClassBZR, ClassZKS) VALUES (?, ?, ?, '', 0)"_s,
                {kb, n, grade});
        };
        const int c1 = klass(kClass1), c2 = klass(kClass2);
        auto plan = [&](int c, int s, int t, int count, int yxsd, int executed) {
            Insert(
                u"INSERT INTO ClassPlan (KBID, GradeID, ClassID, SubjectID, TeacherID, SubjectJB, ZZXKS, "
                u"SXWKS, WZXKS, "
                "YXSD, TBSubjectID, SXWZXJS) VALUES (?, ?, ?, ?, ?, 3, 0, ?, 0, ?, 0, ?)"_s,
                {kb, grade, c, s, t, count, yxsd, executed});
        };
        plan(c1, chinese, zhang, 5, 0, 1);
        plan(c1, maths, li, 5, 0, 1);
        plan(c1, physics, wang, 2, 1, 1);
        plan(c1, chemistry, wang, 2, 2, 1);
        plan(c1, sport, wang, 2, 0, 1);
        plan(c2, chinese, zhang, 5, 0, 0);
        plan(c2, maths, wang, 5, 0, 2);
        plan(c2, sport, wang, 2, 0, 1);
        for (int c : {c1, c2})
            Insert(
                u"INSERT INTO HBKE (KBID, GroupMC, ClassID, SubjectID, TeacherID) VALUES (?, '体育合班', ?, ?, ?)"_s,
                {kb, c, sport, wang});
        auto lesson = [&](int c, int zs, int js, int s, int t, int yxsd, int cd) {
            Insert(
                u"INSERT INTO ClassKB (KBID, GradeID, ClassID, ZS, JS, SubjectID, TeacherID, CDID, YXSD, "
                u"ManualKE, "
                "LTJS, ZXKS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1, 1)"_s,
                {kb, grade, c, zs, js, s, t, cd, yxsd});
        };
        lesson(c1, kMon, 1, chinese, zhang, 0, 0);
        lesson(c1, kMon, 2, chinese, zhang, 0, 0);
        lesson(c1, kMon, 3, maths, li, 0, lab);
        lesson(c1, kTue, 2, physics, wang, 1, 0);
        lesson(c1, kTue, 2, chemistry, wang, 2, 0);
        lesson(c1, kWed, 4, sport, wang, 0, 0);
        lesson(c2, kMon, 2, maths, wang, 0, 0);
        lesson(c2, kWed, 4, sport, wang, 0, 0);
        lesson(c2, kThu, 6, maths, wang, 0, 0);
        Insert(u"INSERT INTO KBSX (KBID, SXLX, SXID, ZS, JS, PKYN) VALUES (?, '班级受限', ?, ?, 2, 0)"_s,
               {kb, c1, kFri});

        m_form = std::make_unique<app::TMainForm>(m_db);
        workspace::InstallWorkspace(*m_form);
        m_form->resize(1400, 800);
        if (!m_form->LoadProject(kb)) return;
        ok = true;
    }

    int Insert(const QString& sql, const QVariantList& values) {
        return store::Insert(m_db.Connection(), sql, values).value_or(0);
    }

    QTemporaryDir m_dir;
    store::Database m_db;
    std::unique_ptr<app::TMainForm> m_form;
};

}  // namespace kelvora::testing
