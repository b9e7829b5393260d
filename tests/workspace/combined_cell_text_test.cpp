// A combined-class lesson in the teacher and venue views (and so on their printed pages): once, with
// its classes ("1班+2班 体育"), on two lines or under the group's name when the column is narrow,
// and the full list of classes in the cell's tool tip.

#include <QTest>

#include "services/views/view_texts.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::workspace;

namespace {

// Classes 1班, 2班 and 3班 of one grade; 体育 (subject 1) from 张老师 (teacher 1) in the venue 操场.
// On Monday period 2 the first `together` classes take 体育 together; they form the combined group
// 合班一 when `grouped`.
WorkingSet School(int together, bool grouped, int columnWidth) {
    WorkingSet ws;
    ws.kbid = 1;
    ws.format.early = 0;
    ws.format.morning = 4;
    ws.format.afternoon = 3;
    ws.format.evening = 0;
    ws.format.colW = columnWidth;
    ws.grades.push_back(GradeRow{"1", "一年级", ""});
    for (const char* name : {"1班", "2班", "3班"}) {
        ClassRow c;
        c.id = static_cast<int>(ws.classes.size()) + 1;
        c.name = name;
        c.grade = 1;
        ws.classes.push_back(c);
    }
    SubjectRow s;
    s.id = 1;
    s.name = "体育";
    ws.subjects.push_back(s);
    TeacherRow t;
    t.id = 1;
    t.name = "张老师";
    ws.teachers.push_back(t);
    VenueRow v;
    v.id = 1;
    v.name = "操场";
    v.capacity = 3;
    ws.venues.push_back(v);
    ws.grid.Reset(ws.format.DayCount(), ws.format.PeriodCount(), 3);
    for (int c = 1; c <= together; ++c) {
        ws.grid.Append(2, 2, c, LessonEntry{1, 1, 1, kEveryWeek, 0, 1, 1});
        if (grouped) ws.combined.push_back(CombinedRow{"合班一", c, 1, 1});
    }
    return ws;
}

QString WeekCell(const WorkingSet& ws, ViewKind kind, const CellTextOptions& options) {
    const ViewModel view = BuildViewModel(ws, kind, 1);
    return FillViewTexts(ws, view, options)[static_cast<size_t>(2 * view.layout.cols + 2)];
}

}  // namespace

class CombinedCellTextTest : public QObject {
    Q_OBJECT

private slots:
    void teacherWeekCell_data() {
        QTest::addColumn<int>("together");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<bool>("className");
        QTest::addColumn<bool>("teacherName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wideColumnOneLine") << 2 << true << 100 << false << false << u"1班+2班 体育"_s;
        QTest::newRow("classNameOptionDoesNotRepeatTheClasses")
            << 2 << true << 100 << true << false << u"1班+2班 体育"_s;
        QTest::newRow("teacherNameOnItsOwnLine")
            << 2 << true << 100 << false << true << u"1班+2班 体育\n张老师"_s;
        QTest::newRow("defaultColumnTwoLines") << 2 << true << 66 << false << false << u"1班+2班\n体育"_s;
        QTest::newRow("threeClassesTakeTheGroupName")
            << 3 << true << 66 << false << false << u"合班一\n体育"_s;
        QTest::newRow("threeClassesFitAWideColumn")
            << 3 << true << 120 << false << false << u"1班+2班+3班 体育"_s;
        QTest::newRow("oneClassAsBefore") << 1 << true << 100 << false << false << u"体育"_s;
        QTest::newRow("withoutAGroupEachClassAsBefore")
            << 2 << false << 100 << true << false << u"1班\n体育\n2班\n体育"_s;
    }

    void teacherWeekCell() {
        QFETCH(int, together);
        QFETCH(bool, grouped);
        QFETCH(int, columnWidth);
        QFETCH(bool, className);
        QFETCH(bool, teacherName);
        QFETCH(QString, expected);
        const WorkingSet ws = School(together, grouped, columnWidth);
        CellTextOptions options;
        options.className = className;
        options.teacherName = teacherName;
        QCOMPARE(WeekCell(ws, ViewKind::TeacherWeek, options), expected);
        // The venue view shows the lesson the same way.
        QCOMPARE(WeekCell(ws, ViewKind::VenueWeek, options), expected);
    }

    void overviewCellUsesTheGroupNameInItsNarrowColumn() {
        const WorkingSet ws = School(2, true, 66);
        const ViewModel view = BuildViewModel(ws, ViewKind::TeacherOverview, 0);
        const std::vector<QString> texts = FillViewTexts(ws, view, CellOptionsOf(app::DisplayOptions{}));
        const int col = OverviewColumn(2, 2, ws.format.PeriodCount());
        QCOMPARE(texts[static_cast<size_t>(2 * view.layout.cols + col)], u"合班一\n体育"_s);
    }

    void toolTipListsEveryClassOfTheGroup() {
        const WorkingSet ws = School(3, true, 66);
        const ViewModel view = BuildViewModel(ws, ViewKind::TeacherWeek, 1);
        const std::vector<QString> tips = FillViewToolTips(ws, view, CellTextOptions{});
        QCOMPARE(tips[static_cast<size_t>(2 * view.layout.cols + 2)],
                 u"合班一：1班、2班、3班 体育（张老师）"_s);
        // Cells without a combined lesson keep their own text as tip.
        QCOMPARE(tips[static_cast<size_t>(3 * view.layout.cols + 2)], QString());
        const WorkingSet single = School(1, true, 66);
        const std::vector<QString> none =
            FillViewToolTips(single, BuildViewModel(single, ViewKind::TeacherWeek, 1), CellTextOptions{});
        QVERIFY(std::all_of(none.begin(), none.end(), [](const QString& t) { return t.isEmpty(); }));
    }

    // The marker counts in the width: "1班+2班[单周]" is too wide for the default column.
    void oddWeekMarkerStaysOnEveryLine() {
        WorkingSet ws = School(2, true, 66);
        for (int c = 1; c <= 2; ++c) {
            KBCell cell = ws.grid.Cell(2, 2, c);
            cell[0].weekValidity = kOddWeeks;
            ws.grid.SetCell(2, 2, c, cell);
        }
        QCOMPARE(WeekCell(ws, ViewKind::TeacherWeek, CellTextOptions{}), u"合班一[单周]\n体育[单周]"_s);
    }
};

QTEST_GUILESS_MAIN(CombinedCellTextTest)
#include "combined_cell_text_test.moc"
