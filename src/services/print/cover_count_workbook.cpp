/*
 * Builds one month's cover-count table and writes it as a one-sheet workbook. CoverCountsOf takes
 * each teacher's count and the order of rows from CoveredLessonsInMonth, and the detail text from
 * the month's dated changes, matched by substitute teacher number. ExportCoverCounts lays the
 * table out under a merged title with a heading row, a numbered row per teacher and a total row.
 */
#include "services/print/cover_count_workbook.h"

#include <QDate>
#include <algorithm>
#include <map>
#include <set>

#include "services/absence/absence_service.h"
#include "services/print/change_slip_pages.h"
#include "services/spreadsheet/spreadsheet.h"
#include "services/views/cell_text.h"

using namespace Qt::StringLiterals;

namespace kelvora::print {

CoverCountTable CoverCountsOf(const absence::AbsenceService& service, const QString& projectName, int year,
                              int month) {
    CoverCountTable table;
    table.title = u"%1 %2年%3月 代课统计"_s.arg(projectName).arg(year).arg(month);
    const QDate first(year, month, 1);
    // An invalid year or month gives a table with only its title.
    if (!first.isValid()) return table;
    // The month's last day: for 2026-02, March 1 minus one day is February 28.
    const QDate last = first.addMonths(1).addDays(-1);
    // The lessons behind each count: a combined-class lesson is one row per class in the store,
    // so it is listed (and counted) once per date and period.
    std::map<int, std::vector<const absence::DatedChange*>> byTeacher;
    std::set<std::tuple<int, QDate, int>> seen;
    const std::vector<absence::DatedChange> changes = service.ChangesIn(first, last);
    for (const absence::DatedChange& c : changes) {
        // Only covers with a named substitute are listed.
        if (c.kind != absence::ChangeKind::Cover || c.substitute <= 0) continue;
        // A change whose substitute, date and period were already seen is skipped, so a
        // combined-class lesson is listed once.
        if (!seen.insert({c.substitute, c.date, c.period}).second) continue;
        // Points into `changes`, which lives until the function returns.
        byTeacher[c.substitute].push_back(&c);
    }
    const ProjectFormat& format = service.Ws().format;
    for (const absence::CoverCount& count : service.CoveredLessonsInMonth(year, month)) {
        CoverCountRow row;
        row.teacher = service.TeacherName(count.teacher);
        // The count is the service's own, not the number of listed details.
        row.lessons = count.lessons;
        QStringList parts;
        for (const absence::DatedChange* c : byTeacher[count.teacher])
            parts << u"%1月%2日%3 %4 %5（%6）"_s.arg(c->date.month())
                         .arg(c->date.day())
                         .arg(PeriodLabel(format, c->period), service.ClassName(c->klass),
                              service.SubjectName(c->subject), service.TeacherName(c->teacher));
        row.details = parts.join(u"；"_s);
        // The total sums the service's counts over all rows.
        table.total += row.lessons;
        table.rows.push_back(row);
    }
    return table;
}

QString ExportCoverCounts(const QString& path, const CoverCountTable& table) {
    basedata::SpreadsheetWriter writer;
    writer.AddSheet(u"代课统计"_s);
    basedata::CellStyle title{true, true, false, false, 14, {}};
    basedata::CellStyle head{true, true, true, true, 0, {}};
    basedata::CellStyle cell{false, false, true, true, 0, {}};
    basedata::CellStyle number{false, true, false, true, 0, {}};
    // Rows and columns of the writer count from 1.
    writer.Merge(1, 1, 1, 4, table.title, title);
    writer.SetRowHeight(1, 24);
    const QStringList heads{u"序号"_s, u"教师"_s, u"代课节数"_s, u"明细"_s};
    for (int c = 0; c < heads.size(); ++c) writer.SetCell(2, c + 1, heads[c], head);
    writer.SetColumnWidth(1, 6);
    writer.SetColumnWidth(2, 14);
    writer.SetColumnWidth(3, 10);
    writer.SetColumnWidth(4, 80);
    int r = 3;
    for (std::size_t i = 0; i < table.rows.size(); ++i, ++r) {
        const CoverCountRow& row = table.rows[i];
        writer.SetNumber(r, 1, static_cast<double>(i + 1), number);
        writer.SetCell(r, 2, row.teacher, cell);
        writer.SetNumber(r, 3, row.lessons, number);
        writer.SetCell(r, 4, row.details, cell);
        // A line of the details column holds about 40 Chinese characters.
        const int lines = std::max(1, (workspace::LineUnits(row.details) + 79) / 80);
        writer.SetRowHeight(r, 15.0 * lines + 3);
    }
    // The total row follows the last data row; with no rows it lands on row 3.
    writer.SetCell(r, 2, u"合计"_s, head);
    writer.SetNumber(r, 3, table.total, number);
    basedata::SheetPageSetup setup;
    setup.paper = 9;
    setup.fitToWidth = true;
    // Rows 1 and 2, the title and the headings, are the repeated rows.
    setup.repeatFirstRow = 1;
    setup.repeatLastRow = 2;
    writer.SetPageSetup(setup);
    return writer.Save(path);
}

}  // namespace kelvora::print
