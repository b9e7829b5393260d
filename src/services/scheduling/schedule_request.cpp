/*
 * Helpers that the scheduling windows and the headless command share: they list class names grade
 * by grade, map those names back to class rows, parse range words and build the progress label of
 * a search.
 */
#include "services/scheduling/schedule_request.h"

namespace kelvora::autopk {

using namespace Qt::StringLiterals;

QStringList ClassNamesByGrade(const WorkingSet& ws) {
    QStringList names;
    // Grades are taken as numbered 1 to grades.size(), so a class whose grade lies outside that
    // span is never listed.
    for (int g = 1; g <= static_cast<int>(ws.grades.size()); ++g)
        for (const ClassRow& c : ws.classes)
            if (c.grade == g) names << QString::fromStdString(c.name);
    return names;
}

std::optional<std::vector<int>> ClassRows(const WorkingSet& ws, const QStringList& names, QString* unknown) {
    std::vector<int> rows;
    for (const QString& name : names) {
        const int row = ws.ClassRowOfName(name.trimmed().toStdString());
        // A row of 0 means no class has the name, and the whole lookup fails at the first such
        // name.
        if (row == 0) {
            if (unknown) *unknown = name.trimmed();
            return std::nullopt;
        }
        rows.push_back(row);
    }
    return rows;
}

std::optional<ScheduleRange> ParseRange(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == "all"_L1) return ScheduleRange::All;
    if (t == "early"_L1) return ScheduleRange::Early;
    if (t == "main"_L1) return ScheduleRange::Main;
    if (t == "evening"_L1) return ScheduleRange::Evening;
    return std::nullopt;
}

QString SearchStateText(const QString& className, int segment) {
    return u"正在排'"_s + className + QString::fromStdString(SegmentSearchText(segment));
}

}  // namespace kelvora::autopk
