/*
 * Turns a quality report into a named summary, text lines and a spreadsheet workbook. Summarise
 * walks every measure in index order, copying its count and weight and naming its worst classes,
 * teachers and plan rows from the WorkingSet's tables. SummaryLines and ExportQualityWorkbook only
 * render that summary. The workbook's two breakdown sheets read the per-class and per-teacher
 * counts straight from the report. SubjectRowsOfNames parses a separated list of subject names
 * into subject rows and collects the names it cannot find.
 */
#include "services/quality/quality_summary.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::quality {

using namespace Qt::StringLiterals;

namespace {

// Uses the view's explicit length, so the text need not end in a NUL.
QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString Text(const std::string& s) { return QString::fromStdString(s); }

// Lines a wrapped cell of `width` (Excel's character units) needs for `text`: a Chinese character
// takes two units.
int WrappedLines(const QString& text, double width) {
    int units = 0;
    // Any code point above 0xFF counts as two units, not only Chinese ones. For example, "高一 3" is
    // 2+2+1+1 = 6 units.
    for (const QChar ch : text) units += ch.unicode() > 0xFF ? 2 : 1;
    // The usable width is width−1, never below 1. At width 40, 6 units give ceil(6/39) = 1 line
    // and 80 units give ceil(80/39) = 3. Empty text still gives 1.
    return std::max(1, static_cast<int>(std::ceil(units / std::max(1.0, width - 1))));
}

QString PlanRowName(const WorkingSet& ws, int row) {
    // Plan rows are 1-based, so row must be at least 1 and at most the plan's size. Each id is
    // then range-checked, and a 0 or out-of-range id is left out of the name, so a row with none
    // of the three gives an empty string.
    const PlanRow& r = ws.plan[static_cast<std::size_t>(row - 1)];
    QStringList parts;
    if (r.klass > 0 && r.klass <= static_cast<int>(ws.classes.size())) parts << Text(ws.Class(r.klass).name);
    if (r.subject > 0 && r.subject <= static_cast<int>(ws.subjects.size()))
        parts << Text(ws.Subject(r.subject).name);
    if (r.teacher > 0 && r.teacher <= static_cast<int>(ws.teachers.size()))
        parts << Text(ws.Teacher(r.teacher).name);
    return parts.join(u' ');
}

template <typename NameOf>
std::vector<NamedCount> Named(const std::vector<int>& counts, int limit, NameOf nameOf) {
    std::vector<NamedCount> out;
    // Pairs each (row, count) from WorstRows, which receives limit unchanged, with the name nameOf
    // gives that row.
    for (const auto& [row, count] : WorstRows(counts, limit)) out.push_back({nameOf(row), count});
    return out;
}

}  // namespace

QualitySummary Summarise(const WorkingSet& ws, const QualityReport& report, int limit) {
    QualitySummary s;
    s.project = Text(ws.kbmc);
    s.weightedTotal = report.weightedTotal;
    for (int i = 0; i < kQualityMeasureCount; ++i) {
        const QualityMeasure m = MeasureAt(i);
        const MeasureCount& c = report.Of(m);
        MeasureSummary ms;
        ms.measure = m;
        ms.name = Text(InfoOf(m).name);
        ms.active = c.active;
        ms.count = c.total;
        ms.weight = report.weights[static_cast<std::size_t>(i)];
        // The weighted value is recomputed here from the report's weight and total for this
        // measure.
        ms.weighted = ms.weight * c.total;
        // These lambdas capture ws by reference and are only called inside Named, before Summarise
        // returns.
        ms.worstClasses = Named(c.byClass, limit, [&](int r) { return Text(ws.Class(r).name); });
        ms.worstTeachers = Named(c.byTeacher, limit, [&](int r) { return Text(ws.Teacher(r).name); });
        ms.worstPlanRows = Named(c.byPlanRow, limit, [&](int r) { return PlanRowName(ws, r); });
        s.measures.push_back(std::move(ms));
    }
    return s;
}

QString JoinCounts(const std::vector<NamedCount>& rows) {
    // An empty list renders as a dash rather than as an empty string.
    if (rows.empty()) return u"—"_s;
    QStringList parts;
    for (const NamedCount& r : rows) parts << u"%1 %2"_s.arg(r.name).arg(r.count);
    return parts.join(u"、"_s);
}

QStringList SummaryLines(const QualitySummary& summary) {
    QStringList lines;
    lines << u"课表“%1”的质量（计数越小越好）："_s.arg(summary.project);
    for (const MeasureSummary& m : summary.measures) {
        // An inactive measure is a hard rule, so it gets one line and no count, weight or worst
        // lists.
        if (!m.active) {
            lines << u"%1：已设为硬性规则，不计"_s.arg(m.name);
            continue;
        }
        lines << u"%1：%2 处 × 权重 %3 = %4"_s.arg(m.name).arg(m.count).arg(m.weight).arg(m.weighted);
        // With a zero count the worst lists are skipped even when they hold entries.
        if (m.count == 0) continue;
        if (!m.worstClasses.empty()) lines << u"  最多的班级：%1"_s.arg(JoinCounts(m.worstClasses));
        if (!m.worstTeachers.empty()) lines << u"  最多的教师：%1"_s.arg(JoinCounts(m.worstTeachers));
        if (!m.worstPlanRows.empty()) lines << u"  最多的教学计划：%1"_s.arg(JoinCounts(m.worstPlanRows));
    }
    lines << u"加权总分：%1"_s.arg(summary.weightedTotal);
    return lines;
}

QString ExportQualityWorkbook(const QString& path, const WorkingSet& ws, const QualityReport& report,
                              const QualitySummary& summary) {
    using basedata::CellStyle;
    const CellStyle title{true, false, false, false, 14};
    const CellStyle header{true, true, true, true, 0};
    const CellStyle body{false, false, true, true, 0};
    basedata::SpreadsheetWriter w;

    w.AddSheet(u"质量汇总"_s);
    w.SetCell(1, 1, u"课表“%1”的质量"_s.arg(summary.project), title);
    const QStringList heads{u"指标"_s,       u"计数"_s,       u"权重"_s,          u"加权"_s,
                            u"最多的班级"_s, u"最多的教师"_s, u"最多的教学计划"_s};
    // Each entry must stay aligned with heads. Entries 4 to 6 are also used at the wrapping
    // estimate below, so a changed column width changes the computed row height too.
    const double widths[] = {14, 8, 8, 8, 40, 40, 50};
    for (int c = 0; c < heads.size(); ++c) {
        w.SetCell(2, c + 1, heads[c], header);
        w.SetColumnWidth(c + 1, widths[c]);
    }
    int row = 3;
    for (const MeasureSummary& m : summary.measures) {
        w.SetCell(row, 1, m.name, body);
        if (m.active) {
            w.SetNumber(row, 2, static_cast<double>(m.count), body);
            w.SetNumber(row, 3, m.weight, body);
            w.SetNumber(row, 4, static_cast<double>(m.weighted), body);
        } else {
            w.SetCell(row, 2, u"硬性规则"_s, body);
            w.SetCell(row, 3, QString(), body);
            w.SetCell(row, 4, QString(), body);
        }
        // The lists stay empty when the count is zero, matching what SummaryLines prints.
        const QString lists[] = {m.count ? JoinCounts(m.worstClasses) : QString(),
                                 m.count ? JoinCounts(m.worstTeachers) : QString(),
                                 m.count ? JoinCounts(m.worstPlanRows) : QString()};
        // The writer cannot fit a row to wrapped text, and a spreadsheet opened from the file
        // keeps the stored height: the row is given the lines its longest list needs.
        int lines = 1;
        for (int i = 0; i < 3; ++i) {
            w.SetCell(row, 5 + i, lists[i], body);
            lines = std::max(lines, WrappedLines(lists[i], widths[4 + i]));
        }
        // Allows 15 points per line: a longest list needing 3 lines gives a height of 45. A
        // one-line row keeps the default height.
        if (lines > 1) w.SetRowHeight(row, 15.0 * lines);
        ++row;
    }
    // The total row sits directly under the last measure, with the number in the weighted column
    // 4.
    w.SetCell(row, 1, u"加权总分"_s, header);
    w.SetNumber(row, 4, static_cast<double>(summary.weightedTotal), header);
    basedata::SheetPageSetup page;
    page.landscape = true;
    page.fitToWidth = true;
    // Repeats only header row 2 on each printed page, not the title in row 1.
    page.repeatFirstRow = page.repeatLastRow = 2;
    w.SetPageSetup(page);

    // One row per class / teacher and one column per measure, for sorting and filtering.
    auto breakdown = [&](const QString& sheet, const QString& first, int rows, auto nameOf, auto countsOf) {
        w.AddSheet(sheet);
        w.SetCell(1, 1, first, header);
        w.SetColumnWidth(1, 16);
        for (int i = 0; i < kQualityMeasureCount; ++i) {
            w.SetCell(1, i + 2, Text(InfoOf(MeasureAt(i)).name), header);
            w.SetColumnWidth(i + 2, 12);
        }
        basedata::SheetPageSetup page;
        page.landscape = true;
        page.fitToWidth = true;
        page.repeatFirstRow = page.repeatLastRow = 1;
        w.SetPageSetup(page);
        for (int r = 1; r <= rows; ++r) {
            w.SetCell(r + 1, 1, nameOf(r), body);
            for (int i = 0; i < kQualityMeasureCount; ++i)
                w.SetNumber(r + 1, i + 2, countsOf(report.Of(MeasureAt(i)))[static_cast<std::size_t>(r - 1)],
                            body);
        }
    };
    breakdown(
        u"班级明细"_s, u"班级"_s, static_cast<int>(ws.classes.size()),
        [&](int r) { return Text(ws.Class(r).name); },
        [](const MeasureCount& c) -> const auto& { return c.byClass; });
    breakdown(
        u"教师明细"_s, u"教师"_s, static_cast<int>(ws.teachers.size()),
        [&](int r) { return Text(ws.Teacher(r).name); },
        [](const MeasureCount& c) -> const auto& { return c.byTeacher; });
    return w.Save(path);
}

std::vector<int> SubjectRowsOfNames(const WorkingSet& ws, const QString& names, QStringList& unknown) {
    std::vector<int> rows;
    // Splits on the ASCII comma, the full-width comma and the enumeration comma. The expression is
    // built once and shared by all calls.
    static const QRegularExpression kSeparators(u"[,，、]"_s);
    for (const QString& part : names.split(kSeparators, Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty()) continue;
        // A row of 0 means no subject has that name. Such names are appended to unknown, which is
        // never cleared here, and repeated names yield repeated rows.
        const int row = ws.SubjectRowOfName(name.toStdString());
        if (row == 0)
            unknown << name;
        else
            rows.push_back(row);
    }
    return rows;
}

}  // namespace kelvora::quality
