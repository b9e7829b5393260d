/*
 * Implements the row lookups of WorkingSet, the text normalisation that name lookups use, and the
 * removal and appending of base-data rows. Every lookup scans its table from the front and returns
 * a 1-based row number, or 0 when nothing matches. Each Remove call first erases the vector
 * element at row - 1. It then passes every reference column that names that table through
 * Renumber, so that later references slide down by one and references to the removed row become 0.
 */
#include "engine/model/working_set.h"

#include <algorithm>
#include <cstdlib>

namespace kelvora {

// std::atoi reads leading digits and yields 0 for text that does not start with a number, so "12a"
// gives 12 and "" gives 0.
int GradeRow::Key() const { return std::atoi(id.c_str()); }

int ProjectFormat::SegmentOf(int period) const {
    // With the defaults (early 1, morning 4, afternoon 4, evening 2), period 1 is early, periods
    // 2..9 are main and 10..11 are evening. Period 0 or 12 gives -1. When early is 0, this first
    // test never holds.
    if (period >= 1 && period <= early) return kSegEarly;
    if (period > early && period <= early + morning + afternoon) return kSegMain;
    if (period > early + morning + afternoon && period <= PeriodCount()) return kSegEvening;
    return -1;
}

std::string FoldLatinCase(const std::string& text) {
    std::string out = text;
    // Only the bytes 'A'..'Z' change. The bytes of multi-byte UTF-8 characters are all 0x80 or
    // above, so they pass through untouched.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string TrimText(const std::string& text) {
    static const std::string kIdeographicSpace = "\xE3\x80\x80";
    size_t b = 0, e = text.size();
    // Each pass removes one blank of either kind, so mixed runs such as space, ideographic space,
    // tab are all stripped.
    for (;;) {
        if (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n'))
            ++b;
        else if (e - b >= 3 && text.compare(b, 3, kIdeographicSpace) == 0)
            b += 3;
        else
            break;
    }
    for (;;) {
        // The e - b >= 3 guard keeps the three-byte match from reaching back before b.
        if (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n'))
            --e;
        else if (e - b >= 3 && text.compare(e - 3, 3, kIdeographicSpace) == 0)
            e -= 3;
        else
            break;
    }
    // Text that is all blanks comes back empty.
    return text.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
    // Two names that are both blank after trimming compare equal.
    return FoldLatinCase(TrimText(a)) == FoldLatinCase(TrimText(b));
}

namespace {

template <typename Rows, typename Pred>
int FindRow(const Rows& rows, Pred pred) {
    // The first match wins, so duplicate keys or names resolve to the lowest row number.
    for (size_t i = 0; i < rows.size(); ++i)
        if (pred(rows[i])) return static_cast<int>(i) + 1;
    return 0;
}

// A reference equal to the removed row becomes 0; later rows move down by one.
void Renumber(int& ref, int removed) {
    // Removing row 3 maps 3 to 0, 5 to 4 and leaves 2 unchanged. A reference of 0 stays 0, because
    // removed is at least 1.
    if (ref == removed)
        ref = 0;
    else if (ref > removed)
        --ref;
}

}  // namespace

int WorkingSet::TeacherRowOfKey(int id) const {
    return FindRow(teachers, [&](const TeacherRow& r) { return r.id == id; });
}
int WorkingSet::SubjectRowOfKey(int id) const {
    return FindRow(subjects, [&](const SubjectRow& r) { return r.id == id; });
}
int WorkingSet::VenueRowOfKey(int id) const {
    return FindRow(venues, [&](const VenueRow& r) { return r.id == id; });
}
int WorkingSet::GradeRowOfKey(const std::string& id) const {
    return FindRow(grades, [&](const GradeRow& r) { return r.id == id; });
}
int WorkingSet::ClassRowOfKey(int id) const {
    return FindRow(classes, [&](const ClassRow& r) { return r.id == id; });
}
int WorkingSet::TeacherRowOfName(const std::string& name) const {
    return FindRow(teachers, [&](const TeacherRow& r) { return SameName(r.name, name); });
}
int WorkingSet::SubjectRowOfName(const std::string& name) const {
    return FindRow(subjects, [&](const SubjectRow& r) { return SameName(r.name, name); });
}
int WorkingSet::VenueRowOfName(const std::string& name) const {
    return FindRow(venues, [&](const VenueRow& r) { return SameName(r.name, name); });
}
int WorkingSet::GradeRowOfName(const std::string& name) const {
    return FindRow(grades, [&](const GradeRow& r) { return SameName(r.name, name); });
}
int WorkingSet::ClassRowOfName(const std::string& name) const {
    return FindRow(classes, [&](const ClassRow& r) { return SameName(r.name, name); });
}

void WorkingSet::RemoveTeacherRow(int row) {
    // row must lie in 1..teachers.size(); the erase does not check it.
    teachers.erase(teachers.begin() + (row - 1));
    // A plan row that named the removed teacher stays, with teacher 0 meaning no teacher.
    for (PlanRow& p : plan) Renumber(p.teacher, row);
    for (ExclusionRow& x : exclusions) {
        Renumber(x.teacher, row);
        Renumber(x.excludedTeacher, row);
    }
    // A pair with a 0 side no longer names two teachers, so it goes, including any pair that
    // already had one.
    std::erase_if(exclusions, [](const ExclusionRow& x) { return x.teacher == 0 || x.excludedTeacher == 0; });
    for (CombinedRow& c : combined) Renumber(c.teacher, row);
    grid.RenumberAfterRemoval(KBGrid::Field::Teacher, row);
}

void WorkingSet::RemoveSubjectRow(int row) {
    subjects.erase(subjects.begin() + (row - 1));
    for (PlanRow& p : plan) {
        Renumber(p.subject, row);
        // The synchronised-subject reference is a subject row number too, so it shifts in the same
        // way.
        Renumber(p.syncSubject, row);
    }
    for (ConsecutiveRule& r : consecutive) Renumber(r.subject, row);
    for (VenueRule& r : venueRules) Renumber(r.subject, row);
    for (CombinedRow& c : combined) Renumber(c.subject, row);
    grid.RenumberAfterRemoval(KBGrid::Field::Subject, row);
}

void WorkingSet::RemoveVenueRow(int row) {
    venues.erase(venues.begin() + (row - 1));
    for (VenueRule& r : venueRules) Renumber(r.venue, row);
    grid.RenumberAfterRemoval(KBGrid::Field::Venue, row);
}

void WorkingSet::RemoveGradeRow(int row) {
    grades.erase(grades.begin() + (row - 1));
    // Grades have no grid field, so only the class and plan references are renumbered.
    for (ClassRow& c : classes) Renumber(c.grade, row);
    for (PlanRow& p : plan) Renumber(p.grade, row);
}

void WorkingSet::RemoveClassRow(int row) {
    classes.erase(classes.begin() + (row - 1));
    // The class's rows must be erased before renumbering. Otherwise the rows of class row + 1
    // would already carry the number row and would be erased instead.
    std::erase_if(plan, [row](const PlanRow& p) { return p.klass == row; });
    std::erase_if(consecutive, [row](const ConsecutiveRule& r) { return r.klass == row; });
    std::erase_if(venueRules, [row](const VenueRule& r) { return r.klass == row; });
    std::erase_if(combined, [row](const CombinedRow& r) { return r.klass == row; });
    for (PlanRow& p : plan) Renumber(p.klass, row);
    for (ConsecutiveRule& r : consecutive) Renumber(r.klass, row);
    for (VenueRule& r : venueRules) Renumber(r.klass, row);
    for (CombinedRow& r : combined) Renumber(r.klass, row);
    if (!grid.IsNull()) grid.RemoveClass(row);
    // Removing the last class leaves a grid without cells, matching the empty class table.
    if (classes.empty()) grid = KBGrid{};
}

int WorkingSet::AppendClassRow(ClassRow row) {
    classes.push_back(std::move(row));
    // The first class sizes the grid from the project format; each later class only adds a slice.
    if (grid.IsNull())
        grid.Reset(format.DayCount(), format.PeriodCount(), static_cast<int>(classes.size()));
    else
        grid.AppendClass();
    return static_cast<int>(classes.size());
}

// Assigning a default WorkingSet sets kbid to 0, so IsOpen() turns false, and it restores the
// format defaults.
void WorkingSet::Clear() { *this = WorkingSet{}; }

}  // namespace kelvora
