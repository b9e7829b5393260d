/*
 * Turns lessons into the multi-line text of timetable cells. NameTable converts the WorkingSet's
 * class, subject, teacher and venue names to QString once, and the Append functions look names up
 * by 1-based row. Each shown name becomes one line through AddLine, which puts kCellLineBreak
 * between lines and appends the lesson's week marker. A dated mark is cleared after its first
 * line, while odd/even markers stay on every line. CellText builds a whole class cell, and the
 * combined and panel variants serve the other views.
 */
#include "services/views/cell_text.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace kelvora::workspace {

// Copies the four name switches in field order (class, subject, teacher, venue); the panel and
// cost-mark switches play no part in cell text.
CellTextOptions CellOptionsOf(const app::DisplayOptions& display) {
    return {display.showClassName, display.showSubjectName, display.showTeacherName, display.showVenueName};
}

// Each vector keeps the WorkingSet's order, so position row - 1 holds the name of row `row`.
NameTable::NameTable(const WorkingSet& ws) {
    m_classes.reserve(ws.classes.size());
    for (const ClassRow& r : ws.classes) m_classes.push_back(QString::fromStdString(r.name));
    m_subjects.reserve(ws.subjects.size());
    for (const SubjectRow& r : ws.subjects) m_subjects.push_back(QString::fromStdString(r.name));
    m_teachers.reserve(ws.teachers.size());
    for (const TeacherRow& r : ws.teachers) m_teachers.push_back(QString::fromStdString(r.name));
    m_venues.reserve(ws.venues.size());
    for (const VenueRow& r : ws.venues) m_venues.push_back(QString::fromStdString(r.name));
}

// Any row outside 1..size, including 0 or a negative for a missing teacher or venue, yields a
// reference to one static empty string, so the caller can keep the reference. E.g. with three
// subjects, row 3 reads index 2 and row 4 gives the empty string.
const QString& NameTable::At(const std::vector<QString>& names, int row) {
    static const QString kNone;
    if (row < 1 || row > static_cast<int>(names.size())) return kNone;
    return names[static_cast<size_t>(row - 1)];
}

// Any value not listed, including 0 for every week, gives an empty marker, so an unmarked lesson
// adds nothing to its lines.
QString WeekMarker(int weekValidity) {
    switch (weekValidity) {
        case kOddWeeks:
            return u"[单周]"_s;
        case kEvenWeeks:
            return u"[双周]"_s;
        case kCoveredLesson:
            return u"[代]"_s;
        case kSwappedLesson:
            return u"[调]"_s;
        default:
            return {};
    }
}

bool IsDatedMark(int weekValidity) {
    return weekValidity == kCoveredLesson || weekValidity == kSwappedLesson;
}

namespace {

// Adds a line; a dated mark is spent on the first line of its lesson.
void AddLine(QString& text, const QString& name, QString& marker, int weekValidity) {
    // The break goes only between lines, so a cell never starts with one; appending to a cell that
    // already has text adds a break first.
    if (!text.isEmpty()) text += kCellLineBreak;
    text += name;
    text += marker;
    // Clearing the caller's copy means the later AddLine calls of the same lesson add no marker.
    if (IsDatedMark(weekValidity)) marker.clear();
}

}  // namespace

void AppendLessonLines(QString& text, const NameTable& names, int klass, const LessonEntry& entry,
                       const CellTextOptions& options) {
    // Entries with subject 0 or below are empty slots and add no lines, not even a break.
    if (entry.subject <= 0) return;
    // The marker is a fresh copy per lesson, so a dated mark spent on one lesson still marks the
    // next lesson of the cell.
    QString marker = WeekMarker(entry.weekValidity);
    if (options.className) AddLine(text, names.Class(klass), marker, entry.weekValidity);
    if (options.subjectName) AddLine(text, names.Subject(entry.subject), marker, entry.weekValidity);
    // A teacher or venue row of 0 means none, and the line is skipped instead of adding an empty
    // name.
    if (options.teacherName && entry.teacher > 0)
        AddLine(text, names.Teacher(entry.teacher), marker, entry.weekValidity);
    if (options.venueName && entry.venue > 0)
        AddLine(text, names.Venue(entry.venue), marker, entry.weekValidity);
}

// The cell's lessons follow one another in the cell's own order, separated by line breaks.
QString CellText(const NameTable& names, int klass, const KBCell& cell, const CellTextOptions& options) {
    QString text;
    for (const LessonEntry& e : cell) AppendLessonLines(text, names, klass, e, options);
    return text;
}

int LineUnits(const QString& line) {
    int units = 0;
    // Code points below 0x100 count one unit and all others two; QString is walked by UTF-16 unit,
    // so a surrogate pair counts 4. E.g. "1班" is 1 + 2 = 3 units.
    for (const QChar c : line) units += c.unicode() < 0x100 ? 1 : 2;
    return units;
}

void AppendCombinedLessonLines(QString& text, const NameTable& names, const CombinedLesson& lesson,
                               const CellTextOptions& options, int lineUnits) {
    const LessonEntry& entry = lesson.entry;
    if (entry.subject <= 0) return;
    QString marker = WeekMarker(entry.weekValidity);
    // A lineUnits of 0 or less turns the width check off, so every candidate line fits.
    auto fits = [lineUnits](const QString& line) { return lineUnits <= 0 || LineUnits(line) <= lineUnits; };
    QStringList classNames;
    for (int c : lesson.classes) classNames << names.Class(c);
    // Class names in lesson.classes order joined with '+', e.g. "1班+2班".
    QString who = classNames.join(u'+');
    // When the joined list plus marker is too wide and a group name exists, the group's name
    // replaces the list; without a group the over-wide list is kept.
    if (!fits(who + marker) && !lesson.group.isEmpty()) who = lesson.group;
    const QString subject = names.Subject(entry.subject);
    // Classes and subject share a line only when the whole line with its marker fits. E.g. with
    // lineUnits 12 and no marker, "1班+2班 体育" is 3 + 1 + 3 + 1 + 4 = 12 units and fits.
    if (options.subjectName && fits(who + u' ' + subject + marker)) {
        AddLine(text, who + u' ' + subject, marker, entry.weekValidity);
    } else {
        // Otherwise the classes take a line of their own, so a dated marker lands on that line and
        // the subject line below it stays unmarked.
        AddLine(text, who, marker, entry.weekValidity);
        if (options.subjectName) AddLine(text, subject, marker, entry.weekValidity);
    }
    if (options.teacherName && entry.teacher > 0)
        AddLine(text, names.Teacher(entry.teacher), marker, entry.weekValidity);
    if (options.venueName && entry.venue > 0)
        AddLine(text, names.Venue(entry.venue), marker, entry.weekValidity);
}

// Always class and subject, whatever the display options; an entry without a subject adds nothing.
void AppendPanelLines(QString& text, const NameTable& names, int klass, const LessonEntry& entry) {
    if (entry.subject <= 0) return;
    QString marker = WeekMarker(entry.weekValidity);
    AddLine(text, names.Class(klass), marker, entry.weekValidity);
    AddLine(text, names.Subject(entry.subject), marker, entry.weekValidity);
}

}  // namespace kelvora::workspace
