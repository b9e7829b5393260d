#pragma once
// A small scheduled school for the print tests, built in code: two grades, three classes, three
// teachers (one teaching only in the second grade), three subjects, two venues (one named by a
// venue rule of the first grade). Also the runner the tests read their outputs back with.

#include <QProcess>
#include <QString>
#include <QStringList>

#include "engine/model/working_set.h"

namespace kelvora::test {

// Runs a program to its end and returns its standard output (empty when it does not end within
// two minutes), with its exit code and standard error where asked.
inline QString Run(const QString& program, const QStringList& args, int* exitCode = nullptr,
                   QString* err = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) return {};
    if (exitCode) *exitCode = p.exitCode();
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF as pdftotext lays it out.
inline QString PdfText(const QString& path) {
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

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

// A school larger than the samples, built in code: `classes` classes in grades of ten, `teachers`
// teachers (surnames that fonts draw like radicals among them: 黄, 龙, 马, 韦), long subject
// names, every period of the week taught, odd- and even-week pairs and venue lessons. No teacher
// is in two classes at one time.
inline WorkingSet GeneratedSchool(int classes, int teachers) {
    WorkingSet ws;
    ws.kbid = 1;
    ws.kbmc = "黄龙马韦联合中学";
    ws.format = ProjectFormat{};
    static const char* const kGrades[] = {"初一", "初二", "初三", "高一", "高二", "高三", "高四", "高五", "高六"};
    const int grades = (classes + 9) / 10;
    for (int g = 0; g < grades; ++g) ws.grades.push_back(GradeRow{std::to_string(g + 1), kGrades[g % 9], ""});
    static const char* const kSurnames[] = {"黄", "龙", "马", "韦", "王", "李", "张", "刘", "陈", "杨", "赵", "周",
                                            "吴", "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "罗", "欧阳"};
    static const char* const kGiven[] = {"慧", "强", "敏", "娟", "伟", "芳", "军", "静", "磊", "洋",
                                         "艳", "勇", "杰", "娜", "涛", "明", "超", "霞", "平", "刚"};
    for (int t = 0; t < teachers; ++t) {
        TeacherRow row;
        row.id = t + 1;
        row.name = std::string(kSurnames[t % 23]) + kGiven[(t / 23) % 20] + (t >= 460 ? std::to_string(t) : "");
        ws.teachers.push_back(row);
    }
    for (const char* s : {"语文", "数学", "英语", "物理", "化学", "生物", "政治", "历史", "地理", "信息技术",
                          "通用技术", "体育与健康", "音乐", "美术", "心理健康", "综合实践活动"}) {
        SubjectRow row;
        row.id = static_cast<int>(ws.subjects.size()) + 1;
        row.name = s;
        ws.subjects.push_back(row);
    }
    for (const char* v : {"体育馆", "田径场", "微机室一", "微机室二", "物理实验室"}) {
        VenueRow row;
        row.id = static_cast<int>(ws.venues.size()) + 1;
        row.name = v;
        ws.venues.push_back(row);
    }
    for (int c = 0; c < classes; ++c) {
        ClassRow row;
        row.id = c + 1;
        row.name = std::string(kGrades[(c / 10) % 9]) + "(" + std::to_string(c % 10 + 1) + ")班";
        row.grade = c / 10 + 1;
        ws.classes.push_back(row);
    }
    const int days = ws.format.DayCount();
    const int periods = ws.format.PeriodCount();
    ws.periodTimes.assign(static_cast<size_t>(periods), std::string());
    ws.grid.Reset(days, periods, classes);
    const int subjects = static_cast<int>(ws.subjects.size());
    for (int c = 1; c <= classes; ++c)
        for (int d = 2; d <= days + 1; ++d)
            for (int p = 1; p <= periods; ++p) {
                const int slot = (d - 2) * periods + p;
                // Distinct classes get distinct teachers at one time while classes <= teachers.
                const int teacher = 1 + (c - 1 + slot * 37) % teachers;
                const int subject = 1 + (c * 7 + slot * 3) % subjects;
                const int venue = subject == 10 ? 3 + c % 2 : subject == 12 ? 1 + c % 2 : 0;
                if ((c + slot) % 13 == 0) {
                    ws.grid.Append(d, p, c, LessonEntry{13, teacher, 0, kOddWeeks});
                    ws.grid.Append(d, p, c, LessonEntry{14, teacher, 0, kEvenWeeks});
                } else {
                    ws.grid.Append(d, p, c, LessonEntry{subject, teacher, venue});
                }
                PlanRow plan;
                plan.grade = (c - 1) / 10 + 1;
                plan.klass = c;
                plan.subject = subject;
                plan.teacher = teacher;
                plan.planned = {0, 1, 0};
                ws.plan.push_back(plan);
            }
    return ws;
}

}  // namespace kelvora::test
