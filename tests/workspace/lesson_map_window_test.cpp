// The map of where a picked lesson may go, in a real main window on the small school: tints and
// marks on the class week, Esc, the double-click that moves the lessons in the way (one undo step),
// the unplaced-lessons window and the load charts.

#include <QDockWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "engine/audit/audit.h"
#include "forms/shell/messenger.h"
#include "forms/workspace/lesson_map_view.h"
#include "forms/workspace/load_form.h"
#include "forms/workspace/manual_pk_form.h"
#include "forms/workspace/unplaced_form.h"
#include "workspace_fixture.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::testing;
using School = SmallSchool;

namespace {

QColor Background(QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item && item->background().style() != Qt::NoBrush ? item->background().color() : QColor();
}

QString Mark(QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->data(workspace::kMapMarkRole).toString() : QString();
}

QString Tip(QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->data(workspace::kMapTipRole).toString() : QString();
}

// Cell contents without their order (undo appends lessons back at the end of a cell).
std::vector<KBCell> SortedCells(const WorkingSet& ws) {
    std::vector<KBCell> cells;
    for (int c = 1; c <= static_cast<int>(ws.classes.size()); ++c)
        for (int d = 2; d <= ws.format.LastDay(); ++d)
            for (int p = 1; p <= ws.format.PeriodCount(); ++p) {
                KBCell cell = ws.grid.Cell(d, p, c);
                std::sort(cell.begin(), cell.end(), [](const LessonEntry& a, const LessonEntry& b) {
                    return std::tie(a.subject, a.teacher, a.weekValidity) <
                           std::tie(b.subject, b.teacher, b.weekValidity);
                });
                cells.push_back(std::move(cell));
            }
    return cells;
}

std::vector<std::string> AuditTexts(const WorkingSet& ws) {
    std::vector<std::string> texts;
    for (const Finding& f : AuditTimetable(ws)) texts.push_back(f.Describe());
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace

class LessonMapWindowTest : public QObject {
    Q_OBJECT

private slots:
    // 语文 of 一班 (张老师): what each cell of the week says while it is picked in the list.
    void listPickTintsEveryCell_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("tipHas");
        QTest::newRow("free") << int(School::kThu) << 3 << int(MapState::Free) << u"○"_s << u"可以排"_s;
        // The class's 数学 and, right before it, a 语文 of 张老师 (no two single 语文 side by side).
        QTest::newRow("数学 of 李老师 and the 语文 before it in the way")
            << int(School::kMon) << 3 << int(MapState::AfterMoving) << u"△2"_s
            << u"数学（李老师） 周一第3节"_s;
        QTest::newRow("right after the 数学: free")
            << int(School::kMon) << 4 << int(MapState::Free) << u"○"_s << u"可以排"_s;
        QTest::newRow("class restricted")
            << int(School::kFri) << 2 << int(MapState::Closed) << u"×"_s << u"班级受限"_s;
        QTest::newRow("no early lesson planned")
            << int(School::kTue) << 1 << int(MapState::Closed) << u"满"_s << u"没有待排的课时"_s;
    }
    void listPickTintsEveryCell() {
        QFETCH(int, day);
        QFETCH(int, period);
        QFETCH(int, state);
        QFETCH(QString, mark);
        QFETCH(QString, tipHas);
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Ws().ManualPanel()->SelectRow(u"语文"_s));
        const LessonMap* map = s.Ws().Map();
        QVERIFY(map);
        QCOMPARE(s.Ws().MapPlanRow(), s.PlanRowOf(kClass1, u"语文"_s));
        const MapCell& cell = map->At(day, period);
        QCOMPARE(int(cell.state), state);
        QCOMPARE(Background(s.Grid(), period, day), workspace::MapColour(cell));
        QCOMPARE(Mark(s.Grid(), period, day), mark);
        QVERIFY2(Tip(s.Grid(), period, day).contains(tipHas), qPrintable(Tip(s.Grid(), period, day)));
        // The lesson texts stay readable under the tint.
        QCOMPARE(s.Text(3, School::kMon), u"数学"_s);
        QVERIFY(messages.recorder.records.isEmpty());
    }

    // Free, amber and closed differ in lightness, not in hue alone.
    void statesDifferInLightness() {
        MapCell free, one, three, closed;
        free.state = MapState::Free;
        one.state = three.state = MapState::AfterMoving;
        one.blockers.resize(1);
        three.blockers.resize(3);
        closed.state = MapState::Closed;
        const int lFree = workspace::MapColour(free).lightness(),
                  lOne = workspace::MapColour(one).lightness(),
                  lThree = workspace::MapColour(three).lightness(),
                  lClosed = workspace::MapColour(closed).lightness();
        QVERIFY(lFree - lOne >= 10);
        QVERIFY(lOne - lThree >= 10);
        QVERIFY(lThree - lClosed >= 10);
    }

    void escapeAndADropClearTheMap() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Ws().ManualPanel()->SelectRow(u"语文"_s));
        QVERIFY(s.Ws().Map());
        QTest::keyClick(s.Grid(), Qt::Key_Escape);
        QVERIFY(!s.Ws().Map());
        QCOMPARE(Background(s.Grid(), 3, School::kThu), QColor());
        QCOMPARE(Mark(s.Grid(), 3, School::kThu), QString());

        // Pressing a lesson picks it: its own cell is free for it; a drop elsewhere clears.
        s.Ws().AdvStringGridMouseDown(3, School::kMon);
        QVERIFY(s.Ws().Map());
        QCOMPARE(s.Ws().MapPlanRow(), 0);
        QCOMPARE(s.Ws().Map()->At(School::kMon, 3).state, MapState::Free);
        s.Ws().AdvStringGridMouseUp(6, School::kMon);
        QVERIFY(!s.Ws().Map());
        QCOMPARE(Mark(s.Grid(), 4, School::kThu), QString());
    }

    // A subject dragged from the list: the cell under the mouse says its verdict in the status bar;
    // the drop places the lesson and takes the map away.
    void theMapFollowsADragFromTheList() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        s.Form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.Form()));
        QVERIFY(s.SelectClass(kClass1));
        QTableWidget* grid = s.Grid();
        QTreeWidget* tree = s.Ws().ManualPanel()->ListView();
        QWidget* list = tree->viewport();
        QTreeWidgetItem* chinese = tree->findItems(u"语文"_s, Qt::MatchExactly, 1).value(0);
        QVERIFY(chinese);
        QTest::mousePress(list, Qt::LeftButton, {}, tree->visualItemRect(chinese).center());
        QVERIFY(s.Ws().Map());
        auto over = [&](int row, int col) {
            const QPoint target = grid->visualRect(grid->model()->index(row, col)).center();
            return list->mapFromGlobal(grid->viewport()->mapToGlobal(target));
        };
        // A move with the button held (QTest's own moves carry no buttons).
        auto dragTo = [&](const QPoint& local) {
            QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(list->mapToGlobal(local)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &move);
        };
        QVERIFY(s.Form().Drag().listDragging);
        dragTo(over(1, School::kTue));
        QVERIFY(s.Ws().Map());
        QCOMPARE(grid->currentRow(), 1);  // the cell under the mouse is shown selected
        QCOMPARE(grid->currentColumn(), int(School::kTue));
        QVERIFY2(s.Form().statusBar()->currentMessage().contains(u"没有待排的课时"_s),
                 qPrintable(s.Form().statusBar()->currentMessage()));
        dragTo(over(3, School::kMon));
        QVERIFY2(s.Form().statusBar()->currentMessage().contains(u"移走2节课后可排"_s),
                 qPrintable(s.Form().statusBar()->currentMessage()));
        QTest::mouseRelease(list, Qt::LeftButton, {}, over(4, School::kMon));
        QVERIFY2(messages.recorder.records.isEmpty(), qPrintable(messages.recorder.Texts().join(u'|')));
        QVERIFY(!s.Ws().Map());
        QCOMPARE(Mark(grid, 3, School::kTue), QString());
        QCOMPARE(s.Text(4, School::kMon), u"语文"_s);
    }

    void doubleClickOnAmberMovesTheBlockersInOneUndoStep_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("enterKey");  // Enter on the current cell instead of a double click
        QTest::newRow("confirmed") << true << false;
        QTest::newRow("declined") << false << false;
        QTest::newRow("confirmed with Enter") << true << true;
    }
    void doubleClickOnAmberMovesTheBlockersInOneUndoStep() {
        QFETCH(bool, yes);
        QFETCH(bool, enterKey);
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        messages.recorder.answers << (yes ? QMessageBox::Yes : QMessageBox::No);
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Ws().ManualPanel()->SelectRow(u"语文"_s));
        QCOMPARE(s.Ws().Map()->At(School::kMon, 3).state, MapState::AfterMoving);
        const auto before = SortedCells(s.Data());
        const auto auditBefore = AuditTexts(s.Data());
        const PlanRow chineseBefore = s.Plan(kClass1, u"语文"_s);
        const PlanRow mathsBefore = s.Plan(kClass1, u"数学"_s);

        if (enterKey) {
            s.Grid()->setCurrentCell(3, School::kMon);
            QTest::keyClick(s.Grid(), Qt::Key_Return);
        } else {
            s.Ws().AdvStringGridDblClickCell(3, School::kMon);
        }

        QCOMPARE(messages.recorder.records.size(), 1);
        QCOMPARE(messages.recorder.records.first().kind, app::Messenger::Kind::Question);
        QVERIFY(messages.recorder.records.first().text.contains(u"数学"_s));
        if (!yes) {
            QVERIFY(SortedCells(s.Data()) == before);
            QCOMPARE(s.Ws().Undo().Size(), std::size_t{0});
            return;
        }
        QCOMPARE(s.Text(3, School::kMon), u"语文"_s);
        QCOMPARE(s.Plan(kClass1, u"语文"_s).executed[kSegMain], chineseBefore.executed[kSegMain] + 1);
        QCOMPARE(s.Plan(kClass1, u"数学"_s).executed[kSegMain], mathsBefore.executed[kSegMain]);
        QVERIFY(AuditTexts(s.Data()) == auditBefore);  // nothing broken that was not broken before
        QCOMPARE(s.Ws().Undo().Size(), std::size_t{1});
        QVERIFY(s.Ws().Map());  // the map is drawn again for the next lesson of the row

        s.Form().RunCommand(u"UndoPKItem"_s);
        QVERIFY(SortedCells(s.Data()) == before);
        QCOMPARE(s.Plan(kClass1, u"语文"_s).executed, chineseBefore.executed);
        QCOMPARE(s.Plan(kClass1, u"数学"_s).executed, mathsBefore.executed);
        QCOMPARE(s.Text(3, School::kMon), u"数学"_s);
    }

    void doubleClickOnAClosedCellSaysWhy() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        QVERIFY(s.SelectClass(kClass1));
        QVERIFY(s.Ws().ManualPanel()->SelectRow(u"语文"_s));
        const auto before = SortedCells(s.Data());
        s.Ws().AdvStringGridDblClickCell(2, School::kFri);
        QCOMPARE(messages.recorder.records.size(), 1);
        QVERIFY(messages.recorder.records.first().text.contains(u"班级受限"_s));
        QVERIFY(SortedCells(s.Data()) == before);
    }

    // The fixture's plan is far from placed: the list comes up with the project and follows changes.
    void unplacedListFollowsTheTimetable() {
        School s;
        QVERIFY(s.ok);
        app::ScopedRecordingMessenger messages;
        workspace::TUnplacedForm* list = s.Ws().UnplacedPanel();
        QVERIFY(!s.Ws().UnplacedDock()->isHidden());
        const int row = s.PlanRowOf(kClass2, u"语文"_s);
        auto gapOf = [&](int planRow) -> const PlanGap* {
            for (const PlanGap& g : list->Gaps())
                if (g.planRow == planRow && g.segment == kSegMain) return &g;
            return nullptr;
        };
        QVERIFY(gapOf(row));
        QCOMPARE(gapOf(row)->missing, 5);
        QVERIFY(gapOf(row)->free > 0);
        QVERIFY(list->List()->topLevelItem(0)->text(1).size() > 0);

        // Choosing the row opens 二班 with 语文 picked.
        int index = -1;
        for (std::size_t i = 0; i < list->Gaps().size(); ++i)
            if (list->Gaps()[i].planRow == row) index = static_cast<int>(i);
        list->ChooseRow(index);
        QCOMPARE(s.Form().SelectedNode().text, kClass2);
        QCOMPARE(s.Ws().MapPlanRow(), row);
        QCOMPARE(s.Ws().ManualPanel()->SelectedName(), u"语文"_s);

        // Placing one takes it off the count; undo puts it back.
        s.Ws().ListDropOnGrid(3, School::kThu);
        QVERIFY(messages.recorder.records.isEmpty());
        QCOMPARE(gapOf(row)->missing, 4);
        s.Form().RunCommand(u"UndoPKItem"_s);
        QCOMPARE(gapOf(row)->missing, 5);
    }

    void loadChartsMarkDaysOverTheMaximum() {
        School s;
        QVERIFY(s.ok);
        s.Ws().LoadDock()->show();
        s.Ws().RefreshSideWindows();
        workspace::TLoadForm* load = s.Ws().LoadPanel();
        load->TeacherMax()->setValue(1);
        load->SubjectMax()->setValue(1);
        auto lineOf = [](const workspace::LoadChart* chart,
                         const QString& name) -> const workspace::LoadLine* {
            for (const workspace::LoadLine& l : chart->Lines())
                if (l.name == name) return &l;
            return nullptr;
        };
        // 张老师: 一班 Mon 1 and Mon 2. 王老师: the combined 体育 on Wed 4 counts once.
        const workspace::LoadLine* zhang = lineOf(load->TeacherChart(), u"张老师"_s);
        QVERIFY(zhang);
        QCOMPARE(zhang->perDay, (std::vector<int>{2, 0, 0, 0, 0}));
        QCOMPARE(zhang->over, (std::vector<bool>{true, false, false, false, false}));
        const workspace::LoadLine* wang = lineOf(load->TeacherChart(), u"王老师"_s);
        QVERIFY(wang);
        QCOMPARE(wang->perDay, (std::vector<int>{1, 1, 1, 1, 0}));
        // 一班 on Monday: 语文 twice (early and morning), 数学 once.
        const workspace::LoadLine* one = lineOf(load->ClassChart(), kClass1);
        QVERIFY(one);
        QCOMPARE(one->perDay[0], 3);
        QVERIFY(one->over[0]);
        QVERIFY(!one->over[1]);  // 物理 and 化学 share Tuesday 2: different subjects
        QVERIFY(one->tip.contains(u"语文×2"_s));
        load->SubjectMax()->setValue(2);
        QVERIFY(!lineOf(load->ClassChart(), kClass1)->over[0]);

        // The chart paints into an image (what a print would use as well).
        QImage image(load->TeacherChart()->sizeHint(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        load->TeacherChart()->Draw(painter);
        painter.end();
        int reddish = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                reddish += c.red() > 150 && c.green() < 80 && c.blue() < 80;
            }
        QVERIFY(reddish > 0);  // 张老师's Monday drawn as over the maximum
    }

    // A long chart goes onto as many pages as it needs, every line once.
    void loadChartPrintsOnPages_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << 1;
        QTest::newRow("three hundred lines") << 300;
    }
    void loadChartPrintsOnPages() {
        QFETCH(int, lines);
        workspace::LoadChart chart;
        std::vector<workspace::LoadLine> data;
        for (int i = 0; i < lines; ++i)
            data.push_back(
                {u"教师%1"_s.arg(i), {i % 7, 1, 2, 3, 4}, {i % 7 > 4, false, false, false, false}, {}});
        chart.SetLines(data, {u"周一"_s, u"周二"_s, u"周三"_s, u"周四"_s, u"周五"_s}, 9);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"load.pdf"_s);
        int pages = 0;
        {
            QPdfWriter pdf(path);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setResolution(300);
            pages = workspace::PaintLoadPages(pdf, u"教师每天课时"_s, chart);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const int written = static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                                             bytes.count("/Type /Page>") + bytes.count("/Type /Page "));
        QCOMPARE(written, pages);
        const int perPage = (lines + pages - 1) / pages;
        QVERIFY(pages >= 1);
        if (lines > 100) QVERIFY(pages > 1);
        QVERIFY(perPage * pages >= lines);
    }
};

QTEST_MAIN(LessonMapWindowTest)
#include "lesson_map_window_test.moc"
