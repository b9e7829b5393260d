// Layout arithmetic of the timetable views: headers, spans, period numbering and the mapping
// between grid cells and (day, period).

#include <QTest>

#include "services/views/view_layout.h"

using namespace Qt::StringLiterals;
using namespace kelvora;
using namespace kelvora::workspace;

namespace {

// The four counts go into early, morning, afternoon and evening in that order, and the two flags
// switch Saturday and Sunday on; both days stay off unless asked for, so the week ends on Friday.
ProjectFormat Format(int z, int s, int x, int w, bool sat = false, bool sun = false) {
    ProjectFormat f;
    f.early = z;
    f.morning = s;
    f.afternoon = x;
    f.evening = w;
    f.saturday = sat;
    f.sunday = sun;
    return f;
}

// Finds a label only by its top-left cell; a cell covered by another label's span gives null.
// weekGridSegmentsAndDays checks that with QVERIFY2 before reading a segment label.
const GridLabel* LabelAt(const GridLayout& layout, int row, int col) {
    for (const GridLabel& l : layout.labels)
        if (l.row == row && l.col == col) return &l;
    return nullptr;
}

}  // namespace

// Each slot builds its own ProjectFormat and calls the free layout functions directly, so no
// window or working set is needed.
class ViewLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void cellMapping_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("early");
        QTest::addColumn<bool>("saturday");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        // A zero day marks a header, label or out-of-range cell, for which CellDayPeriod must
        // return nothing; the period column is then ignored.
        QTest::addColumn<int>("day");  // 0: the cell stands for no time
        QTest::addColumn<int>("period");
        const int overview = static_cast<int>(ViewKind::ClassOverview);
        const int teachers = static_cast<int>(ViewKind::TeacherOverview);
        const int grade = static_cast<int>(ViewKind::GradeOverview);
        const int week = static_cast<int>(ViewKind::ClassWeek);
        // P = early + 4 + 4 + 2.
        QTest::newRow("overview first column is Monday period 1")
            << overview << 1 << false << 2 << 1 << 2 << 1;
        // With early 1 the day has P = 11 periods, and overview column (day - 2) * 11 + period, so
        // Monday (day 2) runs from column 1 to 11.
        QTest::newRow("overview last column of Monday is period P")
            << overview << 1 << false << 2 << 11 << 2 << 11;
        QTest::newRow("overview column P+1 is Tuesday period 1")
            << overview << 1 << false << 3 << 12 << 3 << 1;
        // Friday is day 6: (6 - 2) * 11 + 11 = 55, the last column when Saturday is off.
        QTest::newRow("overview Friday last period") << overview << 1 << false << 5 << 55 << 6 << 11;
        QTest::newRow("overview beyond Friday without Saturday")
            << overview << 1 << false << 2 << 56 << 0 << 0;
        // Column 56 is 5 * 11 + 1, Saturday (day 7) period 1, but only when the format teaches
        // Saturday.
        QTest::newRow("overview Saturday when taught") << overview << 1 << true << 2 << 56 << 7 << 1;
        // Without early periods P is 10, so column 23 is 2 * 10 + 3: Wednesday (day 4), period 3.
        QTest::newRow("overview without early periods") << teachers << 0 << false << 4 << 23 << 4 << 3;
        // Early 2 makes P = 12, so column 14 is 12 + 2: Tuesday, period 2.
        QTest::newRow("grade overview uses the same columns") << grade << 2 << false << 2 << 14 << 3 << 2;
        QTest::newRow("overview name column") << overview << 1 << false << 3 << 0 << 0 << 0;
        QTest::newRow("overview period-number row") << overview << 1 << false << 1 << 5 << 0 << 0;
        // In the week grid the column is the day number itself and the row the period, behind one
        // header row and two label columns.
        QTest::newRow("week grid column is the day, row the period")
            << week << 1 << false << 7 << 4 << 4 << 7;
        QTest::newRow("week grid Friday") << week << 1 << false << 1 << 6 << 6 << 1;
        QTest::newRow("week grid label columns") << week << 1 << false << 3 << 1 << 0 << 0;
        QTest::newRow("week grid header row") << week << 1 << false << 0 << 3 << 0 << 0;
        QTest::newRow("week grid beyond Friday") << week << 1 << false << 2 << 7 << 0 << 0;
        // Row 12 is one past period 11, the last period here.
        QTest::newRow("week grid beyond the last period") << week << 1 << false << 12 << 3 << 0 << 0;
    }
    void cellMapping() {
        QFETCH(int, kind);
        QFETCH(int, early);
        QFETCH(bool, saturday);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(int, day);
        QFETCH(int, period);
        const ProjectFormat f = Format(early, 4, 4, 2, saturday);
        // CellDayPeriod returns an optional, so the test can tell "no time" apart from any real
        // day and period.
        const auto at = CellDayPeriod(static_cast<ViewKind>(kind), row, col, f);
        if (day == 0) {
            QVERIFY(!at.has_value());
            return;
        }
        QVERIFY(at.has_value());
        QCOMPARE(at->day, day);
        QCOMPARE(at->period, period);
        // And back to the same grid cell.
        const auto [r, c] = GridCellOf(static_cast<ViewKind>(kind), row, *at, f);
        QCOMPARE(r, row);
        QCOMPARE(c, col);
    }

    void overviewColumnsCoverEveryDayAndPeriodOnce() {
        // Both weekend days on give 7 days of 11 periods, 77 columns; slot 0 of seen stays unused
        // as the name column.
        const ProjectFormat f = Format(2, 5, 3, 1, true, true);
        const int periods = f.PeriodCount();
        std::vector<int> seen(static_cast<size_t>(f.DayCount() * periods + 1), 0);
        for (int d = 2; d <= f.LastDay(); ++d)
            for (int p = 1; p <= periods; ++p) {
                const int col = OverviewColumn(d, p, periods);
                QVERIFY(col >= 1 && col < static_cast<int>(seen.size()));
                ++seen[static_cast<size_t>(col)];
                // Besides each column being hit once, the reverse mapping must give back the exact
                // day and period.
                QCOMPARE(*OverviewDayPeriod(col, periods), (DayPeriod{d, p}));
            }
        for (size_t c = 1; c < seen.size(); ++c) QCOMPARE(seen[c], 1);
    }

    void periodNumbers_data() {
        QTest::addColumn<int>("early");
        QTest::addColumn<int>("morning");
        QTest::addColumn<int>("afternoon");
        QTest::addColumn<int>("evening");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("afternoon continues the morning")
            << 0 << 4 << 3 << 0 << QList<int>{1, 2, 3, 4, 5, 6, 7};
        // Morning and afternoon share one count, while early and evening each start again at 1.
        QTest::newRow("early and evening count on their own")
            << 2 << 1 << 1 << 2 << QList<int>{1, 2, 1, 2, 1, 2};
    }
    void periodNumbers() {
        QFETCH(int, early);
        QFETCH(int, morning);
        QFETCH(int, afternoon);
        QFETCH(int, evening);
        QFETCH(QList<int>, numbers);
        const ProjectFormat f = Format(early, morning, afternoon, evening);
        const std::vector<int> got = PeriodNumbers(f);
        QCOMPARE(QList<int>(got.begin(), got.end()), numbers);
        // The week grid writes the same numbers into column 1, the overview into row 1 of each day.
        const GridLayout week = WeekGridLayout(f);
        const GridLayout overview = OverviewLayout(f, u"班级名称"_s, {u"一班"_s});
        for (int p = 1; p <= f.PeriodCount(); ++p) {
            QCOMPARE(LabelAt(week, p, 1)->text, QString::number(numbers[p - 1]));
            // Tuesday is used as a sample day; every day's block in row 1 should repeat the same
            // numbers.
            QCOMPARE(LabelAt(overview, 1, OverviewColumn(3, p, f.PeriodCount()))->text,
                     QString::number(numbers[p - 1]));
        }
    }

    void weekGridSegmentsAndDays() {
        const ProjectFormat f = Format(1, 4, 3, 2, false, true);
        const GridLayout g = WeekGridLayout(f);
        // One header row plus 1 + 4 + 3 + 2 = 10 periods.
        QCOMPARE(g.rows, 11);
        QCOMPARE(g.cols, 8);  // two label columns, Monday to Friday, Sunday
        QCOMPARE(g.fixedRows, 1);
        QCOMPARE(g.fixedCols, 2);
        QCOMPARE(LabelAt(g, 0, 0)->colSpan, 2);
        QCOMPARE(LabelAt(g, 0, 0)->text, u"节次"_s);
        // Sunday takes column 7 directly after Friday because Saturday is off and gets no column.
        QCOMPARE(LabelAt(g, 0, 7)->text, u"星期日"_s);
        struct Seg {
            int row, span;
            QString text;
        };
        for (const Seg& s :
             {Seg{1, 1, u"早自习"_s}, Seg{2, 4, u"上午"_s}, Seg{6, 3, u"下午"_s}, Seg{9, 2, u"晚自习"_s}}) {
            const GridLabel* l = LabelAt(g, s.row, 0);
            QVERIFY2(l, qPrintable(s.text));
            QCOMPARE(l->text, s.text);
            QCOMPARE(l->rowSpan, s.span);
        }
        const GridLayout panel = WeekGridLayout(f, true);
        // With its second argument set, only row 0 gets a height, three less than the format's row
        // height.
        QCOMPARE(panel.rowHeights, (std::vector<std::pair<int, int>>{{0, f.rowH - 3}}));
    }

    void overviewHeadersAndEmptyList() {
        const ProjectFormat f = Format(1, 4, 4, 2, true);
        const GridLayout g = OverviewLayout(f, u"教师姓名"_s, {u"甲"_s, u"乙"_s});
        // Six days (Saturday on) of 11 periods each, plus the name column.
        QCOMPARE(g.cols, 6 * 11 + 1);
        // Two header rows (day names, then period numbers) followed by one row per name, so 乙 is
        // on row 3.
        QCOMPARE(g.rows, 4);
        QCOMPARE(g.fixedCols, 1);
        QCOMPARE(LabelAt(g, 0, 0)->rowSpan, 2);
        QCOMPARE(LabelAt(g, 0, 0)->text, u"教师姓名"_s);
        QCOMPARE(LabelAt(g, 0, 5 * 11 + 1)->text, u"星期六"_s);
        QCOMPARE(LabelAt(g, 0, 5 * 11 + 1)->colSpan, 11);
        QCOMPARE(LabelAt(g, 3, 0)->text, u"乙"_s);
        const GridLayout empty = OverviewLayout(f, u"场地名称"_s, {});
        // With no names the layout still has three rows, but no fixed column and no grid lines.
        QCOMPARE(empty.rows, 3);
        QCOMPARE(empty.fixedCols, 0);
        QVERIFY(!empty.gridLines);
    }
};

QTEST_GUILESS_MAIN(ViewLayoutTest)
#include "view_layout_test.moc"
