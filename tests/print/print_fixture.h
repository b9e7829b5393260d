#pragma once
// A small scheduled school for the print tests, built in code: two grades, three classes, three
// teachers (one teaching only in the second grade), three subjects, two venues (one named by a
// venue rule of the first grade).

#include "engine/model/working_set.h"

namespace kelvora::test {

inline WorkingSet PrintSchool(ProjectFormat format = {}) {
    WorkingSet ws;
    ws.kbid = 1;
    ws.kbmc = "实验中学";
    ws.format = format;
    ws.grades = {GradeRow{"1", "高一", ""}, GradeRow{"2", "高二", ""}};
    auto teacher = [&](int id, const char* name) {
        TeacherRow t;
        t.id = id;
        t.name = name;
        ws.teachers.push_back(t);
    };
    teacher(1, "王芳");
    teacher(2, "李强");
    teacher(3, "赵敏");  // teaches only in 高二
    for (const char* s : {"语文", "数学", "英语"}) {
        SubjectRow row;
        row.id = static_cast<int>(ws.subjects.size()) + 1;
        row.name = s;
        ws.subjects.push_back(row);
    }
    VenueRow lab;
    lab.id = 1;
    lab.name = "物理实验室";
    lab.keeper = "周老师";
    VenueRow gym;
    gym.id = 2;
    gym.name = "体育馆";
    ws.venues = {lab, gym};
    auto klass = [&](int id, const char* name, int grade, const char* head) {
        ClassRow c;
        c.id = id;
        c.name = name;
        c.grade = grade;
        c.headTeacher = head;
        ws.classes.push_back(c);
    };
    klass(1, "高一(1)班", 1, "王芳");
    klass(2, "高一(2)班", 1, "李强");
    klass(3, "高二(1)班", 2, "赵敏");
    auto plan = [&](int grade, int c, int s, int t, int week = kEveryWeek) {
        PlanRow p;
        p.grade = grade;
        p.klass = c;
        p.subject = s;
        p.teacher = t;
        p.weekValidity = week;
        p.planned = {0, 4, 0};
        ws.plan.push_back(p);
    };
    plan(1, 1, 2, 1);  // 王芳: 数学 and 语文 in 高一
    plan(1, 1, 1, 1);
    plan(1, 2, 3, 2, kOddWeeks);  // 李强: 英语 odd weeks
    plan(1, 2, 1, 2, kEvenWeeks);
    plan(2, 3, 1, 3);
    ws.venueRules.push_back(VenueRule{1, 2, 1, kVenueEveryLesson});
    ws.periodTimes.assign(static_cast<size_t>(format.PeriodCount()), std::string());
    if (!ws.periodTimes.empty()) ws.periodTimes[1] = "08:00-08:45";
    ws.grid.Reset(format.DayCount(), format.PeriodCount(), 3);
    // Monday period 2: 高一(1)班 数学 with 王芳 in the lab; 高一(2)班 英语 odd / 语文 even with 李强.
    ws.grid.Append(2, 2, 1, LessonEntry{2, 1, 1});
    ws.grid.Append(2, 2, 2, LessonEntry{3, 2, 0, kOddWeeks});
    ws.grid.Append(2, 2, 2, LessonEntry{1, 2, 0, kEvenWeeks});
    ws.grid.Append(3, 3, 3, LessonEntry{1, 3, 0});
    return ws;
}

inline ProjectFormat Format(int early, int morning, int afternoon, int evening, bool saturday = false,
                            bool sunday = false) {
    ProjectFormat f;
    f.early = early;
    f.morning = morning;
    f.afternoon = afternoon;
    f.evening = evening;
    f.saturday = saturday;
    f.sunday = sunday;
    return f;
}

}  // namespace kelvora::test
