// The option "标出质量扣分" in a real main window on the small school of the workspace tests: where
// the marks sit, that they follow a hand move and its undo, the tooltip, and the stored switch.
//
// Before any move, 王老师 teaches one main-segment lesson on each of Monday (二班 p2), Tuesday
// (一班 p2, 物理 odd and 化学 even weeks), Wednesday (体育 of both classes, p4) and Thursday (二班 p6):
// with "教师周课时" "尽量集中" three of those days are too many, and Tuesday holds two subjects.

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <set>

#include "engine/analysis/quality.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/cost_marks_view.h"
#include "services/views/display_options.h"
#include "store/settings.h"
#include "workspace/workspace_fixture.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::testing;
using School = SmallSchool;

namespace {

using Cells = std::set<std::pair<int, int>>;  // (row, column)

Cells MarkedCells(QTableWidget* grid) {
    Cells cells;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (const QTableWidgetItem* item = grid->item(r, c);
                item && item->data(workspace::kCostLevelRole).isValid())
                cells.insert({r, c});
    return cells;
}

QString CostTip(QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->data(workspace::kCostTipRole).toString() : QString();
}

// The cells of a week view that the engine's breakdown charges, as the oracle for the marks.
Cells ExpectedWeekCells(const WorkingSet& ws, const ScheduleSettings& settings, int klass, int teacher) {
    Cells cells;
    for (const CostMark& m : MeasureQualityCells(ws, settings).marks)
        if ((klass > 0 && m.klass == klass) || (teacher > 0 && m.teacher == teacher))
            cells.insert({m.period, m.day});
    return cells;
}

}  // namespace

class CostMarksWindowTest : public QObject {
    Q_OBJECT

private slots:
    void optionSitsWithTheDisplayOptionsAndIsStored() {
        School s;
        QVERIFY(s.ok);
        QAction* item = s.Form().Action(u"SCostItem"_s);
        QVERIFY(item);
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        const QList<QAction*> menu = s.Form().findChild<QMenu*>(u"KBMenu"_s)->actions();
        QCOMPARE(menu.indexOf(item), menu.indexOf(s.Form().Action(u"SCDItem"_s)) + 1);

        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Form().RunCommand(u"PSCostItem"_s));  // the pop-up twin works the same
        QVERIFY(item->isChecked());
        QVERIFY(s.Form().Action(u"PSCostItem"_s)->isChecked());
        // Databases made before the option have no row: the first switch adds it.
        QCOMPARE(store::ReadSetting(s.Db(), QString::fromUtf16(app::kMarkCostsSetting)),
                 std::optional<int>(1));
        QVERIFY(s.Form().LoadProject(s.Data().kbid));
        QVERIFY(s.Form().Action(u"SCostItem"_s)->isChecked());
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(!MarkedCells(s.Grid()).empty());

        QVERIFY(s.Form().RunCommand(u"SCostItem"_s));
        QVERIFY(MarkedCells(s.Grid()).empty());
        QCOMPARE(store::ReadSetting(s.Db(), QString::fromUtf16(app::kMarkCostsSetting)),
                 std::optional<int>(0));
    }

    void marksSitOnTheCostlyCellsAndFollowAMove() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(MarkedCells(s.Grid()).empty());
        QVERIFY(s.Form().RunCommand(u"SCostItem"_s));
        const int c1 = s.Data().ClassRowOfName(kClass1.toStdString());
        const ScheduleSettings& settings = s.Form().Settings();
        const Cells before = MarkedCells(s.Grid());
        QCOMPARE(before, ExpectedWeekCells(s.Data(), settings, c1, 0));
        QVERIFY(before.count({2, School::kTue}));
        QVERIFY(!before.count({4, School::kMon}));
        QVERIFY2(CostTip(s.Grid(), 2, School::kTue).contains(u"不同学科课"_s),
                 qPrintable(CostTip(s.Grid(), 2, School::kTue)));
        QVERIFY(CostTip(s.Grid(), 2, School::kTue).contains(u"王老师"_s));

        // 物理 / 化学 of 王老师 to Monday period 4: he now waits a period after 二班's 数学 (p2).
        s.Ws().AdvStringGridDragDrop(QPoint(School::kTue, 2), QPoint(School::kMon, 4));
        QVERIFY2(s.Text(4, School::kMon).contains(u"物理"_s), qPrintable(messages.recorder.LastText()));
        const Cells after = MarkedCells(s.Grid());
        QCOMPARE(after, ExpectedWeekCells(s.Data(), settings, c1, 0));
        QVERIFY(!after.count({2, School::kTue}));
        QVERIFY(after.count({4, School::kMon}));
        QVERIFY2(CostTip(s.Grid(), 4, School::kMon).contains(u"教师日课时"_s),
                 qPrintable(CostTip(s.Grid(), 4, School::kMon)));
        // The grid draws the mark: the top-right corner of the cell takes its level's colour, the
        // top-left corner (where the lesson map draws) does not.
        s.Form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.Form()));
        const QImage shot = s.Grid()->viewport()->grab().toImage();
        const QRect cell = s.Grid()->visualRect(s.Grid()->model()->index(4, School::kMon));
        const int level = s.Grid()->item(4, School::kMon)->data(workspace::kCostLevelRole).toInt();
        const qreal scale = shot.devicePixelRatio();
        auto pixel = [&](QPoint p) { return shot.pixelColor((QPointF(p) * scale).toPoint()); };
        const QColor corner = pixel(cell.topRight() + QPoint(-3, 2));
        QVERIFY2(qAbs(corner.red() - workspace::CostColour(level).red()) < 16 &&
                     qAbs(corner.green() - workspace::CostColour(level).green()) < 16,
                 qPrintable(corner.name()));
        QVERIFY(pixel(cell.topLeft() + QPoint(3, 2)) != corner);

        // The teacher's view marks the free period itself.
        QVERIFY(s.SelectTeacher(u"王老师"_s));
        const int wang = s.Data().TeacherRowOfName("王老师");
        QCOMPARE(MarkedCells(s.Grid()), ExpectedWeekCells(s.Data(), settings, 0, wang));
        QVERIFY2(CostTip(s.Grid(), 3, School::kMon).contains(u"教师空堂"_s),
                 qPrintable(CostTip(s.Grid(), 3, School::kMon)));

        // Undo brings the marks of before back.
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Form().RunCommand(u"UndoPKItem"_s));
        QCOMPARE(MarkedCells(s.Grid()), before);
    }

    void overviewsMarkTheirRows() {
        School s;
        QVERIFY(s.ok);
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Form().RunCommand(u"SCostItem"_s));
        QVERIFY(s.SelectBranch(u"班级课表"_s));
        const WorkingSet& ws = s.Data();
        const auto& view = s.Ws().View();
        Cells expected;
        for (const CostMark& m : MeasureQualityCells(ws, s.Form().Settings()).marks)
            if (m.klass > 0)
                expected.insert(
                    workspace::GridCellOf(view.kind, view.RowOfItem(m.klass), {m.day, m.period}, ws.format));
        QVERIFY(!expected.empty());
        QCOMPARE(MarkedCells(s.Grid()), expected);
        // Venue views carry no marks.
        QVERIFY(s.SelectBranch(u"场地课表"_s));
        QVERIFY(MarkedCells(s.Grid()).empty());
    }
};

QTEST_MAIN(CostMarksWindowTest)
#include "cost_marks_window_test.moc"
