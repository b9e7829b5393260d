/*
 * Counts one grade for the 组合统计 report and renders it. CountGrade builds the forming input once
 * and groups students by their deduplicated walking courses. Only when a largest size and a block
 * count are known does it build the forming model, to compare each course's least class count with
 * what its teachers can take. It then checks any stored teaching classes against the current
 * choices. StatisticsText and WriteStatisticsWorkbook only read the resulting GradeStatistics, so
 * CountGrade runs first; both give the same capacity line and causes, as text lines or as three
 * sheets.
 */
#include "services/zouban/zouban_stats.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/zouban/forming_model.h"
#include "services/spreadsheet/spreadsheet.h"

namespace kelvora::zouban {

using namespace Qt::StringLiterals;

GradeStatistics CountGrade(const GradeData& grade) {
    GradeStatistics s;
    s.gradeName = grade.gradeName;
    s.mode = grade.settings.mode;
    s.minSize = grade.settings.minSize;
    s.maxSize = grade.settings.maxSize;
    const FormingInput in = BuildFormingInput(grade);
    for (const std::string& a : in.adminClasses) s.adminClasses << QString::fromStdString(a);
    s.students = int(in.students.size());
    // Largest number of distinct walking courses any one student has; it becomes the block count
    // when the settings give none.
    int most = 0;
    // Keyed by the sorted, deduplicated course list, so the same choices in any order fall into
    // one row: courses {3,1,3} and {1,3} share the key {1,3}.
    std::map<std::vector<int>, CombinationRow> byCourses;
    for (const FormingStudent& st : in.students) {
        std::vector<int> courses = st.courses;
        std::sort(courses.begin(), courses.end());
        courses.erase(std::unique(courses.begin(), courses.end()), courses.end());
        most = std::max(most, int(courses.size()));
        // A student with no walking course is counted apart and gets no combination row, so the
        // combination totals add up to students minus withoutWalking.
        if (courses.empty()) {
            ++s.withoutWalking;
            continue;
        }
        CombinationRow& row = byCourses[courses];
        // An empty perClass marks a row that operator[] has just created. It is sized to the 行政班
        // count, with at least one slot, so a grade with no 行政班 still gets a usable vector.
        if (row.perClass.empty()) {
            row.name = QString::fromStdString(CombinationName(in, courses));
            row.perClass.assign(size_t(std::max<qsizetype>(1, s.adminClasses.size())), 0);
        }
        ++row.students;
        // An admin class index outside the list, such as a negative one, adds to the row total
        // only.
        if (st.adminClass >= 0 && size_t(st.adminClass) < row.perClass.size())
            ++row.perClass[size_t(st.adminClass)];
    }
    for (auto& [courses, row] : byCourses) s.combinations.push_back(std::move(row));
    // stable_sort keeps the map's key order among combinations with equal counts, so ties always
    // come out in the same order.
    std::stable_sort(
        s.combinations.begin(), s.combinations.end(),
        [](const CombinationRow& a, const CombinationRow& b) { return a.students > b.students; });
    // With settings blocks 0 and a student who has three walking courses, the grade gets 3 blocks.
    s.blocks = grade.settings.blocks > 0 ? grade.settings.blocks : most;
    // Without a largest size or any block, the course and capacity figures cannot be derived. The
    // result then holds combinations only, and courses, causes and the forming check keep their
    // defaults.
    if (s.maxSize <= 0 || s.blocks <= 0) return s;
    const FormingModel model = BuildFormingModel(in, s.blocks);
    s.rooms = model.rooms;
    for (size_t c = 0; c < in.courses.size(); ++c) {
        CourseRow row;
        row.name = QString::fromStdString(in.courses[c].name);
        row.students = model.demand[c];
        // Uses the model's own maxSize. For example, demand 95 with a largest size of 40 gives 3
        // classes.
        row.leastClasses = CeilDiv(model.demand[c], model.maxSize);
        row.teachers = int(model.teachersOf[c].size());
        for (int t : model.teachersOf[c]) {
            const FormingTeacher& teacher = in.teachers[size_t(t)];
            const int h = in.courses[c].hours;
            // Each teacher adds at most one class per block, and fewer when the weekly limit runs
            // out. A limit of 10, 3 hours per class and 4 blocks give min(4, 10/3) = 3. A zero
            // limit or zero hours gives every block.
            row.teacherClasses +=
                teacher.weeklyLimit > 0 && h > 0 ? std::min(s.blocks, teacher.weeklyLimit / h) : s.blocks;
        }
        row.enough = row.teacherClasses >= row.leastClasses;
        s.leastClasses += row.leastClasses;
        s.courses.push_back(row);
    }
    for (const std::string& cause : CountCauses(model)) s.causes << QString::fromStdString(cause);
    // Students added after forming have no classes yet.
    s.formedClasses = int(grade.forming.classes.size());
    if (s.formedClasses > 0) {
        // keys maps each course index of the keyed input to its stored subject and level, so a
        // course can be matched against the stored classes.
        std::vector<store::StoredChoice> keys;
        const FormingInput keyed = BuildFormingInput(grade, &keys);
        // operator[] below creates an empty set for a student who sits in no class, so every one
        // of that student's courses counts as unplaced.
        std::map<int, std::set<std::pair<int, int>>> seated;  // student -> (subject, level)
        for (const auto& c : grade.forming.classes)
            for (int id : c.students) seated[id].insert({c.subjectId, c.level});
        // A student counts once, at the first walking course whose subject and level has no stored
        // class holding that student.
        for (size_t i = 0; i < grade.students.size(); ++i)
            for (int course : keyed.students[i].courses)
                if (!seated[grade.students[i].id].count(
                        {keys[size_t(course)].subjectId, keys[size_t(course)].level})) {
                    ++s.unplacedStudents;
                    break;
                }
    }
    return s;
}

// Lines come in a fixed order: the summary, students without walking courses, one line per
// combination, one per course, the capacity line, each cause, and, once classes are stored,
// whether every student is placed.
QStringList StatisticsText(const GradeStatistics& s) {
    QStringList lines;
    lines << u"%1：%2名学生（%3），%4个行政班；每班%5至%6人，%7个走班时段，%8间走班教室"_s.arg(s.gradeName)
                 .arg(s.students)
                 .arg(s.mode.isEmpty() ? u"未设选科模式"_s : s.mode)
                 .arg(s.adminClasses.size())
                 .arg(s.minSize)
                 .arg(s.maxSize)
                 .arg(s.blocks)
                 .arg(s.rooms);
    if (s.withoutWalking > 0) lines << u"没有走班科目的学生：%1名"_s.arg(s.withoutWalking);
    lines << u"组合统计（%1种组合）："_s.arg(s.combinations.size());
    for (const CombinationRow& c : s.combinations) {
        QStringList perClass;
        // Bounded by both lists so a short perClass is never read past its end; 行政班 with a zero
        // count are left out of the line.
        for (qsizetype a = 0; a < s.adminClasses.size() && size_t(a) < c.perClass.size(); ++a)
            if (c.perClass[size_t(a)] > 0)
                perClass << u"%1 %2"_s.arg(s.adminClasses[a]).arg(c.perClass[size_t(a)]);
        lines << u"  %1\t%2人\t%3"_s.arg(c.name).arg(c.students).arg(perClass.join(u"，"_s));
    }
    lines << u"科目统计（至少需要的教学班 = 人数 ÷ 每班最多人数，向上取整）："_s;
    for (const CourseRow& c : s.courses)
        lines << u"  %1\t%2人\t至少%3个班\t可任教师%4位，最多上%5个班%6"_s.arg(c.name)
                     .arg(c.students)
                     .arg(c.leastClasses)
                     .arg(c.teachers)
                     .arg(c.teacherClasses)
                     .arg(c.enough ? QString() : u"\t教师不足"_s);
    // Capacity is blocks × rooms: 4 blocks and 6 rooms give at most 24 teaching classes.
    lines << u"走班至少需要%1个教学班；%2个时段×%3间教室最多可开%4个"_s.arg(s.leastClasses)
                 .arg(s.blocks)
                 .arg(s.rooms)
                 .arg(s.blocks * s.rooms);
    for (const QString& cause : s.causes) lines << u"无法分班：%1"_s.arg(cause);
    if (s.formedClasses > 0)
        lines << (s.unplacedStudents > 0
                      ? u"已分成%1个教学班，但有%2名学生尚未分入（分班后加入或改了选科）：请重新分班"_s
                            .arg(s.formedClasses)
                            .arg(s.unplacedStudents)
                      : u"已分成%1个教学班，每名学生都已分入"_s.arg(s.formedClasses));
    return lines;
}

// Rows and columns are 1-based: row 1 holds the headers and data starts at row 2 on every sheet.
QString WriteStatisticsWorkbook(const GradeStatistics& s, const QString& path) {
    using basedata::CellStyle;
    const CellStyle head{.bold = true, .centered = true, .border = true};
    const CellStyle cell{.border = true};
    basedata::SpreadsheetWriter w;
    w.AddSheet(u"组合统计"_s);
    w.SetColumnWidth(1, 22);
    w.SetColumnWidth(2, 10);
    w.SetColumnWidth(3, 10);
    w.SetCell(1, 1, u"组合"_s, head);
    w.SetCell(1, 2, u"人数"_s, head);
    w.SetCell(1, 3, u"占比"_s, head);
    int row = 2;
    for (const CombinationRow& c : s.combinations) {
        w.SetCell(row, 1, c.name, cell);
        w.SetNumber(row, 2, c.students, cell);
        // Share of all the grade's students, with one decimal: 30 of 240 gives 12.5%. The cell is
        // blank when the grade has no students, which avoids a division by zero.
        w.SetCell(row, 3,
                  s.students > 0 ? u"%1%"_s.arg(100.0 * c.students / s.students, 0, 'f', 1) : QString(),
                  cell);
        ++row;
    }
    w.SetCell(row, 1, u"合计"_s, head);
    // The total leaves out students without walking courses, so it matches the sum of the rows
    // above.
    w.SetNumber(row, 2, s.students - s.withoutWalking, cell);

    w.AddSheet(u"行政班"_s);
    w.SetColumnWidth(1, 22);
    w.SetCell(1, 1, u"组合"_s, head);
    for (qsizetype a = 0; a < s.adminClasses.size(); ++a) {
        w.SetColumnWidth(int(a) + 2, 11);
        w.SetCell(1, int(a) + 2, s.adminClasses[a], head);
    }
    row = 2;
    for (const CombinationRow& c : s.combinations) {
        w.SetCell(row, 1, c.name, cell);
        // Writes every count, zeros included, unlike the text form, which skips empty classes.
        for (qsizetype a = 0; a < s.adminClasses.size() && size_t(a) < c.perClass.size(); ++a)
            w.SetNumber(row, int(a) + 2, c.perClass[size_t(a)], cell);
        ++row;
    }

    w.AddSheet(u"科目"_s);
    const QStringList headers = {
        u"科目"_s, u"人数"_s, u"至少教学班"_s, u"可任教师"_s, u"教师最多可上班数"_s, u"是否足够"_s};
    for (qsizetype c = 0; c < headers.size(); ++c) {
        w.SetColumnWidth(int(c) + 1, c == 0 ? 12 : 14);
        w.SetCell(1, int(c) + 1, headers[c], head);
    }
    row = 2;
    for (const CourseRow& c : s.courses) {
        w.SetCell(row, 1, c.name, cell);
        w.SetNumber(row, 2, c.students, cell);
        w.SetNumber(row, 3, c.leastClasses, cell);
        w.SetNumber(row, 4, c.teachers, cell);
        w.SetNumber(row, 5, c.teacherClasses, cell);
        w.SetCell(row, 6, c.enough ? u"足够"_s : u"教师不足"_s, cell);
        ++row;
    }
    // Leaves one blank row between the course table and the capacity line; each cause then takes
    // its own row below it.
    ++row;
    w.SetCell(row, 1,
              u"走班至少需要%1个教学班；%2个时段×%3间教室最多可开%4个"_s.arg(s.leastClasses)
                  .arg(s.blocks)
                  .arg(s.rooms)
                  .arg(s.blocks * s.rooms));
    for (const QString& cause : s.causes) w.SetCell(++row, 1, u"无法分班：%1"_s.arg(cause));
    // Returns the writer's error text from saving to the export form of path.
    return w.Save(basedata::ExportPath(path));
}

}  // namespace kelvora::zouban
