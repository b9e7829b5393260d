/*
 * Turns quality cost marks into per-cell marks for class and teacher views. CostMarksOfView builds
 * a QualityScope from the view: its single node for a week grid, all listed items for an overview.
 * It then asks CostMarksOf for the marks, maps each mark to a grid cell through GridCellOf, and
 * merges the marks of one cell that read alike. Each cell's lines are sorted heaviest first and
 * summed into a weighted cost, a level from CostLevel and a tooltip of CostMarkLine lines built on
 * Reason's per-measure wording.
 */
#include "services/views/cost_marks.h"

#include <algorithm>
#include <map>

namespace kelvora::workspace {

using namespace Qt::StringLiterals;

namespace {

// Converts with an explicit length, so the string_view need not end in a null.
QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A row outside 1..teachers falls back to a generic word for teacher, so the reason still reads as
// a sentence.
QString TeacherName(const WorkingSet& ws, int teacher) {
    return teacher > 0 && teacher <= static_cast<int>(ws.teachers.size()) ? Utf8(ws.Teacher(teacher).name)
                                                                          : u"教师"_s;
}

// The subject comes through the mark's plan row; an invalid plan row or subject gives a generic
// phrase for this lesson instead.
QString SubjectOfMark(const WorkingSet& ws, const CostMark& m) {
    if (m.planRow > 0 && m.planRow <= static_cast<int>(ws.plan.size())) {
        const int subject = ws.plan[static_cast<std::size_t>(m.planRow - 1)].subject;
        if (subject > 0 && subject <= static_cast<int>(ws.subjects.size()))
            return Utf8(ws.Subject(subject).name);
    }
    return u"这节课"_s;
}

// What the unit means at this cell.
QString Reason(const WorkingSet& ws, const ScheduleSettings& settings, const CostMark& m) {
    // A charged teacher, when set, is named in place of the teacher the mark belongs to.
    const QString teacher = TeacherName(ws, m.chargedTeacher > 0 ? m.chargedTeacher : m.teacher);
    const QString subject = SubjectOfMark(ws, m);
    // For spread, teacher-week and teacher-day, the setting's value 0 picks one wording and any
    // other value the other, since the setting decides what the measure asks for.
    switch (m.measure) {
        case QualityMeasure::Spread:
            return settings.subjectSpread == 0 ? u"%1与前一天的%1相邻，分布不均匀"_s.arg(subject)
                                               : u"%1单独排在这一天，不够集中"_s.arg(subject);
        case QualityMeasure::Progress:
            return u"%1与平行班的进度不一致"_s.arg(subject);
        case QualityMeasure::TeacherWeek:
            return settings.teacherWeek == 0 ? u"%1这一天的课可并入别的日子"_s.arg(teacher)
                                             : u"%1这一天的课时多于均匀分配"_s.arg(teacher);
        case QualityMeasure::TeacherDay:
            return settings.teacherDay == 0 ? u"%1半天内的课不连续"_s.arg(teacher)
                                            : u"%1连着上课，不够分散"_s.arg(teacher);
        case QualityMeasure::CrossGrade:
            return u"%1同一天教了不同年级"_s.arg(teacher);
        case QualityMeasure::CrossSubject:
            return u"%1同一天教了不同学科"_s.arg(teacher);
        case QualityMeasure::Preferred:
            return u"%1不在标“√”的位置"_s.arg(subject);
        case QualityMeasure::Sync:
            return u"%1没有和同步课程排在一起"_s.arg(subject);
        case QualityMeasure::Pair:
            return u"单双周课没有配成一对"_s;
        case QualityMeasure::Gaps:
            return u"%1在此空堂"_s.arg(teacher);
        case QualityMeasure::Stacked:
            return u"%1当天的节数超过均匀分布"_s.arg(subject);
        case QualityMeasure::Afternoon:
            return u"主课%1排在下午"_s.arg(subject);
    }
    // Reached only for a measure value outside the listed cases, giving an empty reason.
    return {};
}

}  // namespace

// Venue views and every other kind get no marks.
bool ViewHasCostMarks(ViewKind kind) {
    switch (kind) {
        case ViewKind::ClassOverview:
        case ViewKind::GradeOverview:
        case ViewKind::TeacherOverview:
        case ViewKind::ClassWeek:
        case ViewKind::TeacherWeek:
            return true;
        default:
            return false;
    }
}

// 1–2 gives level 1, 3–5 level 2, 6 and more level 3; e.g. 4 gives 2. Zero or less would also give
// 1, but CostMarksOfView drops such cells first.
int CostLevel(int weighted) { return weighted >= 6 ? 3 : weighted >= 3 ? 2 : 1; }

QString CostMarkLine(const WorkingSet& ws, const ScheduleSettings& settings, const CostMark& mark,
                     int weight) {
    QString line = u"%1：%2"_s.arg(Utf8(InfoOf(mark.measure).name), Reason(ws, settings, mark));
    // The multiplier shows only for more than one unit, and the deduction is weight times units;
    // e.g. weight 3 and 2 units read " ×2" and 6.
    if (mark.units > 1) line += u" ×%1"_s.arg(mark.units);
    return line + u"（扣 %1 分）"_s.arg(weight * mark.units);
}

std::vector<CellCost> CostMarksOfView(const WorkingSet& ws, const ViewModel& view,
                                      const ScheduleSettings& settings, const QualityOptions& options) {
    // A null grid means no timetable to measure.
    if (!ViewHasCostMarks(view.kind) || ws.grid.IsNull()) return {};
    const bool teacherView = view.kind == ViewKind::TeacherWeek || view.kind == ViewKind::TeacherOverview;
    QualityScope scope;
    switch (view.kind) {
        case ViewKind::ClassWeek:
        case ViewKind::TeacherWeek:
            // A week grid with no selected node (row below 1) has nothing to measure.
            if (view.nodeRow < 1) return {};
            (teacherView ? scope.teachers : scope.classes).push_back(view.nodeRow);
            break;
        default:
            (teacherView ? scope.teachers : scope.classes) = view.items;
            break;
    }
    // The marks may cover more than this view shows; the loops below keep only those that land on
    // its cells.
    std::vector<CostMark> marks = CostMarksOf(ws, settings, scope, options);
    // Per grid cell: its marks, the heaviest first.
    std::map<std::pair<int, int>, std::vector<const CostMark*>> byCell;
    const ProjectFormat& f = ws.format;
    std::vector<int> rowOfItem;  // [class or teacher row] -> overview grid row, 0 when not shown
    // Overview item i is drawn on grid row i + 2, below the two header rows; items below 1 are
    // skipped. E.g. items {5, 3} give rowOfItem[5] = 2 and rowOfItem[3] = 3.
    for (std::size_t i = 0; i < view.items.size(); ++i) {
        const int item = view.items[i];
        if (item < 1) continue;
        if (static_cast<std::size_t>(item) >= rowOfItem.size())
            rowOfItem.resize(static_cast<std::size_t>(item) + 1, 0);
        rowOfItem[static_cast<std::size_t>(item)] = static_cast<int>(i) + 2;
    }
    for (const CostMark& m : marks) {
        // Teacher views place marks by their teacher, class views by their class; a mark without
        // that owner is skipped.
        const int owner = teacherView ? m.teacher : m.klass;
        if (owner < 1) continue;
        int overviewRow = 0;
        // In an overview an owner with no row is dropped; in a week grid only the node's own marks
        // stay, though its scope may measure what shares cells with it.
        if (IsOverview(view.kind)) {
            overviewRow = static_cast<std::size_t>(owner) < rowOfItem.size()
                              ? rowOfItem[static_cast<std::size_t>(owner)]
                              : 0;
            if (overviewRow == 0) continue;
        } else if (owner != view.nodeRow) {
            continue;
        }
        const auto cell = GridCellOf(view.kind, overviewRow, DayPeriod{m.day, m.period}, f);
        // Cells outside the layout's rows or columns are dropped.
        if (cell.first >= view.layout.rows || cell.second >= view.layout.cols) continue;
        // std::map keeps the cells in (row, col) order, which gives the row-major output.
        byCell[cell].push_back(&m);
    }
    std::vector<CellCost> out;
    out.reserve(byCell.size());
    for (const auto& [cell, list] : byCell) {
        // Marks that say the same (two parallel classes ahead of a lesson) make one line.
        struct Line {
            CostMark mark;
            QString text;
        };
        std::vector<Line> lines;
        // Marks of one measure with the same text merge by adding units, so two parallel classes
        // ahead of a lesson become one line with ×2.
        for (const CostMark* m : list) {
            const QString text = Reason(ws, settings, *m);
            auto same = std::find_if(lines.begin(), lines.end(), [&](const Line& l) {
                return l.mark.measure == m->measure && l.text == text;
            });
            if (same == lines.end())
                lines.push_back({*m, text});
            else
                same->mark.units += m->units;
        }
        // A mark's cost is its measure's weight, indexed by the enum value, times its units.
        auto weightOf = [&](const CostMark& m) {
            return options.weights[static_cast<std::size_t>(m.measure)] * m.units;
        };
        // stable_sort keeps marks of equal weight in the order CostMarksOf gave them.
        std::stable_sort(lines.begin(), lines.end(),
                         [&](const Line& a, const Line& b) { return weightOf(a.mark) > weightOf(b.mark); });
        CellCost c;
        c.row = cell.first;
        c.col = cell.second;
        QStringList texts;
        for (const Line& l : lines) {
            // The cell's total is the sum of weight × units over its merged lines.
            c.weighted += weightOf(l.mark);
            texts << CostMarkLine(ws, settings, l.mark,
                                  options.weights[static_cast<std::size_t>(l.mark.measure)]);
        }
        if (c.weighted <= 0) continue;  // measures weighted 0 cost nothing
        c.level = CostLevel(c.weighted);
        // The tip starts with the total, then one line per merged mark, heaviest first.
        c.tip = u"质量扣分 %1（越小越好）：\n"_s.arg(c.weighted) + texts.join(u'\n');
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace kelvora::workspace
