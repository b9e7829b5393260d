#pragma once
// A small scheduled school for the calendar and web page tests, built in code. It holds what the
// exports must get right: odd-week and even-week lessons in one cell, a consecutive block, a lesson
// without teacher or venue, a teacher taking two combined classes at once, a Saturday lesson, a
// Sunday lesson, an evening lesson, and names with the characters that calendar text and HTML
// must escape.

#include <string>

#include "engine/model/working_set.h"

namespace kelvora::test {

inline WorkingSet ExportSchool() {
    WorkingSet ws;
    ws.kbid = 7;
    ws.kbmc = "实验中学 2025-2026 第一学期";
    ws.format.early = 1;
    ws.format.morning = 4;
    ws.format.afternoon = 3;
    ws.format.evening = 1;
    ws.format.saturday = true;
    ws.format.sunday = true;
    ws.periodTimes = {"07:20-08:00", "08:10-08:55", "09:05-09:50", "10:10-10:55", "11:05-11:50",
                      "14:00-14:45", "14:55-15:40", "15:50-16:35", "19:00-19:45"};
    ws.grades = {GradeRow{"11", "高一", ""}, GradeRow{"12", "高二", ""}};
    auto teacher = [&](int id, const char* name) {
        TeacherRow t;
        t.id = id;
        t.name = name;
        ws.teachers.push_back(t);
    };
    teacher(31, "王芳");
    teacher(32, "李强");
    teacher(33, "赵敏");
    int subjectId = 40;
    for (const char* s : {"语文", "数学", "英语", "体育"}) {
        SubjectRow row;
        row.id = ++subjectId;
        row.name = s;
        ws.subjects.push_back(row);
    }
    VenueRow lab;
    lab.id = 51;
    lab.name = "物理实验室; A栋, 2楼";
    lab.capacity = 2;
    ws.venues = {lab};
    auto klass = [&](int id, const char* name, int grade) {
        ClassRow c;
        c.id = id;
        c.name = name;
        c.grade = grade;
        ws.classes.push_back(c);
    };
    klass(21, "高一(1)班", 1);
    klass(22, "<b>&\"'\\班", 1);
    klass(23, "高二(1)班", 2);
    ws.grid.Reset(ws.format.DayCount(), ws.format.PeriodCount(), 3);
    // Monday period 2: class 1 数学 (王芳, lab); class 2 英语 odd weeks / 语文 even weeks (李强).
    ws.grid.Append(2, 2, 1, LessonEntry{2, 1, 1});
    ws.grid.Append(2, 2, 2, LessonEntry{3, 2, 0, 1});
    ws.grid.Append(2, 2, 2, LessonEntry{1, 2, 0, 2});
    // Tuesday periods 3-4: a consecutive block of 语文 for class 3 (赵敏).
    ws.grid.Append(3, 3, 3, LessonEntry{1, 3, 0, 0, 0, 2, 1});
    ws.grid.Append(3, 4, 3, LessonEntry{1, 3, 0, 0, 0, 2, 2});
    // Wednesday period 6: 王芳 teaches classes 1 and 2 together in the lab.
    ws.grid.Append(4, 6, 1, LessonEntry{2, 1, 1});
    ws.grid.Append(4, 6, 2, LessonEntry{2, 1, 1});
    // Thursday early self-study: 体育 without teacher or venue, even weeks.
    ws.grid.Append(5, 1, 1, LessonEntry{4, 0, 0, 2});
    // Saturday (column 7) period 5 and Sunday (column 8) evening.
    ws.grid.Append(7, 5, 3, LessonEntry{3, 2, 0});
    ws.grid.Append(8, 9, 1, LessonEntry{1, 3, 0, 1});
    return ws;
}

}  // namespace kelvora::test
