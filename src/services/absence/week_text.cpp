/*
 * Turns a dated week's lesson into text for the class and teacher views. WeekEntryText names the
 * lesson from the viewer's side and appends the bracketed mark that WeekEntryMark derives from the
 * change kind and the teacher involved.
 */
#include "services/absence/week_text.h"

namespace kelvora::absence {

using namespace Qt::StringLiterals;

QString WeekEntryMark(const AbsenceService& s, const WeekEntry& e, int viewer) {
    if (e.change == ChangeKind::None) return {};
    QString mark = ChangeMark(e.change);
    // Both teachers must be set and differ. The original teacher is shown his replacement, and
    // every other viewer sees whom the teacher replaced.
    const bool substituted = e.teacher > 0 && e.teacher != e.originalTeacher && e.originalTeacher > 0;
    if (substituted && viewer == e.originalTeacher)
        mark += u' ' + s.TeacherName(e.teacher);
    else if (substituted)
        mark += u"←"_s + s.TeacherName(e.originalTeacher);
    return mark;
}

QString WeekEntryText(const AbsenceService& s, const WeekEntry& e, int viewer) {
    QString text = viewer > 0 ? s.ClassName(e.klass) + u' ' + s.SubjectName(e.subject)
                              : s.SubjectName(e.subject) + u' ' + s.TeacherName(e.teacher);
    text = text.trimmed();
    const QString mark = WeekEntryMark(s, e, viewer);
    return mark.isEmpty() ? text : text + u'[' + mark + u']';
}

}  // namespace kelvora::absence
