/*
 * Sums every teacher's planned lessons per segment over the plan rows and writes the sums as a
 * one-sheet spreadsheet. TeacherLessonHours builds the entries, and FillTeacherHoursSheet writes
 * them in the given order, either into a caller's writer or through ExportTeacherHours into a
 * saved file.
 */
#include "services/plan/teacher_hours.h"

#include "services/spreadsheet/spreadsheet.h"
#include "services/views/name_order.h"

namespace kelvora::plan {
using namespace Qt::StringLiterals;

std::vector<TeacherHours> TeacherLessonHours(const WorkingSet& ws) {
    std::vector<TeacherHours> out;
    if (ws.classes.empty() || ws.subjects.empty() || ws.teachers.empty() || ws.plan.empty()) return out;
    // Indexed by teacher row number, which starts at 1, so slot 0 stays unused and the vector
    // needs one extra entry.
    std::vector<SegmentCounts> sums(ws.teachers.size() + 1, SegmentCounts{});
    // Plan rows whose teacher is 0 or beyond the teacher list are skipped rather than indexing
    // past the sums.
    for (const PlanRow& p : ws.plan)
        if (p.teacher >= 1 && p.teacher <= static_cast<int>(ws.teachers.size()))
            for (int s = 0; s < 3; ++s) sums[static_cast<size_t>(p.teacher)][static_cast<size_t>(s)] += p.planned[static_cast<size_t>(s)];
    // A teacher with no plan rows still gets an entry, with all three sums zero.
    for (int t : app::TeacherRowsByName(ws))
        out.push_back({t, QString::fromStdString(ws.Teacher(t).name), sums[static_cast<size_t>(t)]});
    return out;
}

void FillTeacherHoursSheet(const std::vector<TeacherHours>& hours, basedata::SpreadsheetWriter& writer,
                           const std::function<void()>& onRow) {
    writer.AddSheet(kHoursExportName);
    writer.SetColumnWidth(1, 8.38);
    for (int c = 2; c <= 4; ++c) writer.SetColumnWidth(c, 10);
    const QStringList headers = {u"教师姓名"_s, u"早自习课时"_s, u"上下午课时"_s, u"晚自习课时"_s};
    for (int c = 0; c < 4; ++c) writer.SetCell(1, c + 1, headers[c]);
    // Row 1 holds the headers, so data starts at row 2; column 1 is the name and columns 2 to 4
    // the three segment sums.
    int row = 2;
    for (const TeacherHours& h : hours) {
        writer.SetCell(row, 1, h.name);
        for (int s = 0; s < 3; ++s) writer.SetNumber(row, s + 2, h.planned[static_cast<size_t>(s)]);
        ++row;
        if (onRow) onRow();
    }
}

QString ExportTeacherHours(const std::vector<TeacherHours>& hours, const QString& path,
                           const std::function<void()>& onRow) {
    basedata::SpreadsheetWriter writer;
    FillTeacherHoursSheet(hours, writer, onRow);
    // Whatever Save reports is handed back unchanged.
    return writer.Save(path);
}

}  // namespace kelvora::plan
