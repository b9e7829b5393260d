#pragma once
// What a printed cell holds: the lessons of one day and period, each as its own block of lines
// (class, subject, teacher, venue names as chosen, week markers kept), so that a crowded cell can
// be stacked lesson by lesson instead of as one run of unrelated lines.

#include <QStringList>
#include <vector>

#include "engine/model/working_set.h"
#include "services/views/cell_text.h"
#include "services/views/view_texts.h"

namespace kelvora::print {

// One cell: a block of lines per lesson (an empty list for an empty cell).
using CellLessons = std::vector<QStringList>;

// The lessons of every body cell of `view` (a lesson's week mark once, after its subject), laid out like FillViewTexts (rows x cols, row-major).
std::vector<CellLessons> FillViewLessons(const WorkingSet& ws, const workspace::ViewModel& view,
                                         const workspace::CellTextOptions& options);

// Which line of each lesson FillViewLessons makes from `options` names the subject (without the
// subject, the first): the line a cut cell keeps before the others.
int KeyLine(const workspace::CellTextOptions& options);

// All lines of a cell, lessons one after another, joined by the cells' line break.
QString JoinLessons(const CellLessons& lessons);

// What a printout shows in the cells of a kind when the printout's own choice is left to it:
// class pages subjects and teachers, teacher pages classes and subjects, venue pages classes and
// teachers; the class overview subjects, the teacher and venue overviews classes.
workspace::CellTextOptions PrintCellDefaults(workspace::ViewKind kind);

// Lessons a teacher has placed in a week (an odd- or even-week lesson counts one half) and the
// classes they are in, in class row order.
struct TeacherWeekLoad {
    double lessons = 0;
    std::vector<int> classes;
};
TeacherWeekLoad TeacherLoad(const WorkingSet& ws, int teacherRow);

}  // namespace kelvora::print
