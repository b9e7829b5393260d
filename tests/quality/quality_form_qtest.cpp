// The quality report window over a small hand-made timetable: what it lists, and its export.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fixture.h"
#include "engine/school_builder.h"
#include "forms/common/dialog_host.h"
#include "forms/quality/quality_form.h"
#include "forms/shell/main_form.h"
#include "forms/shell/messenger.h"
#include "services/spreadsheet/spreadsheet.h"

using namespace Qt::StringLiterals;

namespace kelvora {

// The two export tests replace the global save-file chooser with a lambda and reset it with an
// empty one right after the click, so the tests that follow get the normal chooser back.
class QualityFormTest : public QObject {
    Q_OBJECT

    // Teacher T1 teaches class C1 on Monday at the first and last morning period (two idle periods)
    // and, as "最高级" subject S1, three times on Monday afternoon (one beyond the afternoon's share
    // of floor(5 x 4 / 8) = 2).
    static WorkingSet Timetable() {
        WorkingSet ws = test::MakeSchool(2, 2, 2, {});
        const int r = test::AddPlan(ws, 1, 1, 1);
        // Plan rows are numbered from 1 as AddPlan returns them, while the vector is indexed from
        // 0, hence r - 1.
        ws.plan[static_cast<std::size_t>(r - 1)].level = kLevelHighest;
        // The same lesson goes into day 2 at each listed period. Periods 3 and 4 stay empty
        // between the lessons at 2 and 5, and that gives the gaps total of 2 checked below.
        for (int p : {2, 5, 6, 7, 8}) ws.grid.Append(2, p, 1, test::Lesson(1, 1, 0, kEveryWeek, 0));
        return ws;
    }

private slots:
    // Builds a real main form over a temporary database with one school. It checks that the
    // quality action follows the lesson-count item in both the main menu and the pop-up, and that
    // it is enabled only while a project is loaded.
    void CommandSitsAfterTheLessonCountInBothMenusAndNeedsAProject() {
        testing::TempDatabase data;
        const auto school = data.AddSchool(u"高中课表"_s, 1);
        store::Database db;
        QCOMPARE(db.Open(data.Path()), QString());
        app::TMainForm main(db);
        quality::InstallQualityCommands(main);
        auto* action = main.findChild<QAction*>(u"KBQualityItem"_s);
        QVERIFY(action);
        for (const auto& [menu, anchor] :
             {std::pair{u"KBMenu"_s, u"KSCountItem"_s}, std::pair{u"PopupMenuR"_s, u"PKSCountItem"_s}}) {
            const QList<QAction*> items = main.findChild<QMenu*>(menu)->actions();
            const qsizetype at = items.indexOf(action);
            // at > 0 proves the action is in the menu and is not its first item, so items[at - 1]
            // below is a valid index.
            QVERIFY2(at > 0, qPrintable(menu));
            QCOMPARE(items[at - 1], main.Action(anchor));
        }
        QVERIFY(!action->isEnabled());
        QVERIFY(main.LoadProject(school.kbid));
        QVERIFY(action->isEnabled());
        // Loading project 0 leaves no project open, which disables the action again.
        QVERIFY(main.LoadProject(0));
        QVERIFY(!action->isEnabled());
    }

    // Row i of the table shows MeasureAt(i): its name in column 0 and its total from
    // MeasureQuality in column 1. The exception is Progress, which reads as a hard rule because
    // subjectProgress is set.
    void ListsEveryMeasureWithItsWorstRows() {
        const WorkingSet ws = Timetable();
        ScheduleSettings settings;
        settings.subjectProgress = 1;  // a hard rule: shown, not counted
        quality::TQualityForm form(ws, settings);
        QTableWidget* t = form.Table();
        QCOMPARE(t->rowCount(), kQualityMeasureCount);
        const QualityReport report = MeasureQuality(ws, settings);
        for (int i = 0; i < kQualityMeasureCount; ++i) {
            const QualityMeasure m = MeasureAt(i);
            QCOMPARE(t->item(i, 0)->text(),
                     QString::fromUtf8(InfoOf(m).name.data(), qsizetype(InfoOf(m).name.size())));
            if (m == QualityMeasure::Progress) {
                QCOMPARE(t->item(i, 1)->text(), u"已设为硬性规则"_s);
                continue;
            }
            QCOMPARE(t->item(i, 1)->text(), QString::number(report.Of(m).total));
        }
        // The test relies on a measure's table row being its enum value.
        const int gaps = static_cast<int>(QualityMeasure::Gaps);
        QCOMPARE(t->item(gaps, 1)->text(), u"2"_s);
        // Column 5 names the teacher with the most gaps and their count; column 4 below names the
        // class charged for the afternoon, with its count.
        QCOMPARE(t->item(gaps, 5)->text(), u"T1 2"_s);
        const int afternoon = static_cast<int>(QualityMeasure::Afternoon);
        QCOMPARE(t->item(afternoon, 4)->text(), u"C1 1"_s);
        QCOMPARE(form.findChild<QLabel*>(u"TotalLabel"_s)->text(),
                 u"加权总分：%1"_s.arg(report.weightedTotal));

        // The worst plan rows, which have no column, are in the row's tip.
        QVERIFY2(t->item(afternoon, 0)->toolTip().contains(u"最多的教学计划：C1 S1 T1 1"_s),
                 qPrintable(t->item(afternoon, 0)->toolTip()));

        // The window is shown and a screenshot saved only when KELVORA_SHOT names a path;
        // otherwise the form is never shown.
        if (const QByteArray shot = qgetenv("KELVORA_SHOT"); !shot.isEmpty()) {
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.grab().save(QString::fromLocal8Bit(shot));
        }
    }

    // Every measure is in sight when the window opens, one line each, however long the lists are.
    void EveryMeasureShowsWithoutScrolling() {
        WorkingSet ws = test::MakeSchool(12, 12, 2, {});
        for (int c = 1; c <= 12; ++c) {
            // Long class and teacher names make the lists in the worst-row columns long.
            ws.classes[static_cast<std::size_t>(c - 1)].name = "高三(" + std::to_string(c) + ")班 实验班";
            ws.teachers[static_cast<std::size_t>(c - 1)].name = "欧阳老师" + std::to_string(c);
            const int r = test::AddPlan(ws, c, 1, c);
            ws.plan[static_cast<std::size_t>(r - 1)].level = kLevelHighest;
            // Every class repeats the afternoon pattern of Timetable with its own teacher, so
            // every class is charged for the afternoon.
            for (int p : {2, 6, 7, 8}) ws.grid.Append(2, p, c, test::Lesson(1, c, 0, kEveryWeek, 0));
        }
        quality::TQualityForm form(ws, ScheduleSettings{});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableWidget* t = form.Table();
        const int afternoon = static_cast<int>(QualityMeasure::Afternoon);
        // Twelve classes are charged, but the afternoon cell names exactly five of them.
        QVERIFY(t->item(afternoon, 4)->text().count(u"实验班"_s) == 5);
        const int lineHeight = t->fontMetrics().height();
        for (int r = 0; r < t->rowCount(); ++r) {
            // A row under two lines high has not wrapped, and a row whose rect lies inside the
            // viewport needs no scrolling.
            QVERIFY2(t->rowHeight(r) < 2 * lineHeight,
                     qPrintable(u"row %1 is %2 px high"_s.arg(r).arg(t->rowHeight(r))));
            const QRect rect = t->visualRect(t->model()->index(r, 0));
            QVERIFY2(t->viewport()->rect().contains(rect), qPrintable(u"row %1 is out of sight"_s.arg(r)));
        }
    }

    void ExportWritesTheWorkbookAndSaysWhere() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"报告"_s);
        forms::SetSaveFileChooser([&](QWidget*, const QString&, const QString&) { return path; });
        app::ScopedRecordingMessenger messages;
        const WorkingSet ws = Timetable();
        quality::TQualityForm form(ws, ScheduleSettings{});
        // The chooser returns a path without an extension; the sheet is opened at path + ".xlsx",
        // and one Information message reports the export.
        form.findChild<QPushButton*>(u"ExportBtn"_s)->click();
        forms::SetSaveFileChooser({});
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records[0].kind, app::Messenger::Kind::Information);
        basedata::SpreadsheetReader sheet;
        QCOMPARE(sheet.Open(path + u".xlsx"_s), QString());
        QCOMPARE(sheet.SheetName(), u"质量汇总"_s);
        // The gaps row in the sheet is its enum value plus 3. Column 1 holds the measure's name
        // and column 2 the same total of 2 as the table.
        const int gapsRow = static_cast<int>(QualityMeasure::Gaps) + 3;
        QCOMPARE(sheet.Cell(gapsRow, 1), u"教师空堂"_s);
        QCOMPARE(sheet.Cell(gapsRow, 2), u"2"_s);
    }

    void ExportFailureIsAWarning() {
        QTemporaryDir dir;
        // The path lies in a folder that does not exist inside the temporary directory, so writing
        // fails and exactly one Warning is recorded.
        forms::SetSaveFileChooser(
            [&](QWidget*, const QString&, const QString&) { return dir.filePath(u"no/such/q.xlsx"_s); });
        app::ScopedRecordingMessenger messages;
        const WorkingSet ws = Timetable();
        quality::TQualityForm form(ws, ScheduleSettings{});
        form.ExportBtnClick();
        forms::SetSaveFileChooser({});
        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records[0].kind, app::Messenger::Kind::Warning);
    }
};

}  // namespace kelvora

QTEST_MAIN(kelvora::QualityFormTest)
#include "quality_form_qtest.moc"
