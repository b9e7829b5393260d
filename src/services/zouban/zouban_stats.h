#pragma once
// 组合统计: a grade's students per combination of walking subjects, per 行政班 and per subject and
// level, and, before forming, the least number of teaching classes each subject and level needs
// (students ÷ largest size, rounded up) against the classes its teachers and the rooms can take.

#include <QString>
#include <QStringList>
#include <vector>

#include "services/zouban/zouban_grade.h"

namespace kelvora::zouban {

struct CombinationRow {
    QString name;  // "物理+化学+生物"
    int students = 0;
    std::vector<int> perClass;  // students in each 行政班 (GradeStatistics::adminClasses order)
};

struct CourseRow {
    QString name;  // "物理选考"
    int students = 0;
    int leastClasses = 0;    // students ÷ largest size, rounded up
    int teachers = 0;        // teachers who may take it
    int teacherClasses = 0;  // classes they can take in the blocks (one per block, weekly limit)
    bool enough = true;      // teachers can take the least classes
};

struct GradeStatistics {
    QString gradeName;
    QString mode;
    int students = 0;
    int withoutWalking = 0;  // students with no walking subject
    int minSize = 0, maxSize = 0;
    int blocks = 0;  // the settings' blocks, or the most walking subjects of a student
    int rooms = 0;
    int leastClasses = 0;  // all courses
    QStringList adminClasses;
    std::vector<CombinationRow> combinations;  // most students first
    std::vector<CourseRow> courses;            // in the settings' order
    QStringList causes;                        // what the counts already say cannot be formed
    int formedClasses = 0;                     // teaching classes stored
    int unplacedStudents = 0;  // with classes stored: students missing a class of a walking subject
};

GradeStatistics CountGrade(const GradeData& grade);

// The statistics as lines of text (the command line prints them).
QStringList StatisticsText(const GradeStatistics& s);

// Writes the statistics to an .xlsx workbook: sheets 组合统计, 行政班, 科目. Empty on success.
QString WriteStatisticsWorkbook(const GradeStatistics& s, const QString& path);

}  // namespace kelvora::zouban
