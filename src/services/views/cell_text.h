#pragma once
// The text of a timetable cell: one line per shown name of each lesson, each line followed by the
// lesson's week marker ("[单周]" odd weeks, "[双周]" even weeks). Lines are joined with kCellLineBreak,
// which the grids draw as separate lines.

#include <QString>
#include <vector>

#include "services/views/display_options.h"
#include "engine/model/working_set.h"

namespace kelvora::workspace {

inline constexpr QChar kCellLineBreak = u'\n';

// Which names a cell shows (the four display options).
struct CellTextOptions {
    bool className = false;
    bool subjectName = true;
    bool teacherName = false;
    bool venueName = false;
    bool operator==(const CellTextOptions&) const = default;
};
CellTextOptions CellOptionsOf(const app::DisplayOptions& display);

// The names of the WorkingSet converted once per fill, index row - 1.
class NameTable {
public:
    explicit NameTable(const WorkingSet& ws);
    const QString& Class(int row) const { return At(m_classes, row); }
    const QString& Subject(int row) const { return At(m_subjects, row); }
    const QString& Teacher(int row) const { return At(m_teachers, row); }
    const QString& Venue(int row) const { return At(m_venues, row); }

private:
    static const QString& At(const std::vector<QString>& names, int row);
    std::vector<QString> m_classes, m_subjects, m_teachers, m_venues;
};

// A dated week's timetable (DatedWeek) holds only the lessons of that week, so its entries need no
// week validity; the field carries the day's change instead, and the marker says it: "[代]" for a
// lesson another teacher covers, "[调]" for a lesson swapped to this time. Only the first line of
// such a lesson is marked, which keeps crowded cells readable.
inline constexpr int kCoveredLesson = 3;
inline constexpr int kSwappedLesson = 4;
bool IsDatedMark(int weekValidity);

// "" every week, "[单周]" odd weeks, "[双周]" even weeks, "[代]" covered, "[调]" swapped.
QString WeekMarker(int weekValidity);

// Adds the lines of one lesson of class `klass` to `text` (nothing for an entry without subject).
void AppendLessonLines(QString& text, const NameTable& names, int klass, const LessonEntry& entry,
                       const CellTextOptions& options);
// The text of all lessons of a class cell.
QString CellText(const NameTable& names, int klass, const KBCell& cell, const CellTextOptions& options);
// A lesson that several classes of a combined-class group (HBKE) take together, as a teacher or
// venue view shows it once: the classes in class order and the group's name.
struct CombinedLesson {
    LessonEntry entry;
    std::vector<int> classes;
    QString group;
};

// Width of a line in half-width units: a character outside Latin-1 (a Chinese character) counts 2.
int LineUnits(const QString& line);

// Adds the lines of a combined lesson: its classes joined by "+" and the subject on one line
// ("1班+2班 体育") when that fits `lineUnits` (0 = no limit), else the classes on a line of their
// own, else the group's name ("合班一 体育" or two lines); then the teacher and venue lines as the
// options say. The class list is shown whatever the class-name option, since it tells what the
// lesson is. Week markers as AppendLessonLines.
void AppendCombinedLessonLines(QString& text, const NameTable& names, const CombinedLesson& lesson,
                               const CellTextOptions& options, int lineUnits);

// The current-teacher panel's two lines of a lesson: class name and subject name, both marked.
void AppendPanelLines(QString& text, const NameTable& names, int klass, const LessonEntry& entry);

}  // namespace kelvora::workspace
