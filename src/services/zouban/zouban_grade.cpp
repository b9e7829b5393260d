/*
 * Loads one grade from the project store, turns its walking settings and students into the
 * index-based FormingInput the former works on, and maps the former's index-based result back to
 * database ids for storing. BuildFormingInput and StoreFormed must agree on order: courses follow
 * the settings' subjects with repeats dropped, teachers follow their first appearance, rooms
 * follow the settings' rows, and student indices follow `g.students`. ChangeWalkSettings parses
 * the colon, comma and semicolon lists of SettingsChange into ids, and ListsOf and SettingsText
 * write them back as text. MoveStudent checks a single move against the stored classes before it
 * touches the database, and every failure comes back as a Chinese message.
 */
#include "services/zouban/zouban_grade.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace kelvora::zouban {

using namespace Qt::StringLiterals;

namespace {

// Linear search by id; an id not in the list gives an empty string, so any name built from it
// comes out blank rather than failing.
QString NameIn(const std::vector<store::NamedRow>& rows, int id) {
    for (const store::NamedRow& r : rows)
        if (r.id == id) return r.name;
    return {};
}

std::string Std(const QString& s) { return s.toStdString(); }

}  // namespace

// Every level other than kLevelTested reads as 选考.
QString LevelName(int level) { return level == store::kLevelTested ? u"学考"_s : u"选考"_s; }
QString CourseName(const QString& subject, int level) { return subject + LevelName(level); }

QString GradeData::SubjectName(int id) const { return NameIn(things.subjects, id); }
QString GradeData::TeacherName(int id) const { return NameIn(things.teachers, id); }
QString GradeData::VenueName(int id) const { return NameIn(things.venues, id); }
QString GradeData::ClassName(int id) const { return NameIn(things.classes, id); }

// Reads in a fixed order: the project things come first because the grade is resolved by name from
// them, and each later read uses the gradeId found. The first failure stops the load and returns
// its message; on success `error` is cleared.
std::optional<GradeData> LoadGrade(const QSqlDatabase& db, int kbid, const QString& gradeName,
                                   QString* error) {
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return std::nullopt;
    };
    QString err;
    GradeData g;
    g.kbid = kbid;
    g.things = store::ReadProjectThings(db, kbid, &err);
    if (!err.isEmpty()) return fail(u"读取课表失败：%1"_s.arg(err));
    const QString wanted = gradeName.trimmed();
    // Matches the trimmed name without regard to case; if several grades match, the last one wins,
    // and a gradeId still 0 after the loop counts as not found.
    for (const store::NamedRow& r : g.things.grades)
        if (r.name.compare(wanted, Qt::CaseInsensitive) == 0) {
            g.gradeId = r.id;
            g.gradeName = r.name;
        }
    if (g.gradeId == 0) return fail(u"年级'%1'不存在"_s.arg(wanted));
    g.settings = store::ReadWalkSettings(db, kbid, g.gradeId, &g.hasSettings, &err);
    if (!err.isEmpty()) return fail(u"读取走班设置失败：%1"_s.arg(err));
    g.students = store::ReadStudents(db, kbid, g.gradeId, &err);
    if (!err.isEmpty()) return fail(u"读取学生失败：%1"_s.arg(err));
    g.forming = store::ReadForming(db, kbid, g.gradeId, &err);
    if (!err.isEmpty()) return fail(u"读取教学班失败：%1"_s.arg(err));
    if (error) error->clear();
    return g;
}

FormingInput BuildFormingInput(const GradeData& g, std::vector<store::StoredChoice>* courseKeys) {
    FormingInput in;
    // Repeated (subject, level) pairs in the settings are skipped, so each pair yields one course,
    // and `keys` holds the pair at the same index as the course.
    std::map<std::pair<int, int>, int> courseOf;  // (subject, level) -> course
    std::vector<store::StoredChoice> keys;
    for (const store::StoredWalkSubject& s : g.settings.subjects) {
        if (courseOf.count({s.subjectId, s.level})) continue;
        courseOf[{s.subjectId, s.level}] = int(in.courses.size());
        keys.push_back({s.subjectId, s.level});
        const QString subject = g.SubjectName(s.subjectId);
        // The third field differs by level: a 学考 course gets the full course name and a 选考 course
        // only the subject, e.g. 技术学考 gives "技术学考" while 物理选考 gives "物理".
        in.courses.push_back({Std(CourseName(subject, s.level)), Std(subject),
                              Std(s.level == store::kLevelTested ? CourseName(subject, s.level) : subject),
                              s.hours});
    }
    QHash<int, int> teacherIndex;
    // A teacher listed under several subjects becomes one former teacher; the weekly limit keeps
    // the smallest positive limit seen and skips 0, so limits 0, 8 and 6 give 6.
    for (const store::StoredWalkTeacher& t : g.settings.teachers) {
        auto it = teacherIndex.find(t.teacherId);
        if (it == teacherIndex.end()) {
            it = teacherIndex.insert(t.teacherId, int(in.teachers.size()));
            in.teachers.push_back({Std(g.TeacherName(t.teacherId)), 0, {}});
        }
        FormingTeacher& teacher = in.teachers[size_t(*it)];
        if (t.limit > 0)
            teacher.weeklyLimit = teacher.weeklyLimit > 0 ? std::min(teacher.weeklyLimit, t.limit) : t.limit;
        // The teacher is offered every course of the subject at both levels, e.g. a 物理 teacher can
        // take both 物理选考 and 物理学考.
        for (const auto& [key, course] : courseOf)
            if (key.first == t.subjectId) teacher.courses.push_back(course);
    }
    for (const store::StoredWalkRoom& r : g.settings.rooms)
        in.rooms.push_back({Std(g.VenueName(r.venueId)), r.seats});
    QHash<int, int> adminIndex;
    // Only the 行政班 of this grade are indexed, in the project's order.
    for (const store::NamedRow& c : g.things.classes)
        if (c.gradeId == g.gradeId) {
            adminIndex.insert(c.id, int(in.adminClasses.size()));
            in.adminClasses.push_back(Std(c.name));
        }
    for (const store::StoredStudent& s : g.students) {
        FormingStudent st;
        // A student whose classId is not among the grade's classes falls to index 0, the first
        // class.
        st.adminClass = adminIndex.value(s.classId, 0);
        for (const store::StoredChoice& c : s.choices) {
            // Choices that are not walking courses are dropped, so a student may end up with no
            // courses at all.
            const auto it = courseOf.find({c.subjectId, c.level});
            if (it != courseOf.end()) st.courses.push_back(it->second);
        }
        in.students.push_back(std::move(st));
    }
    // The settings' block count and sizes are copied here; PrepareForming may override them.
    in.blocks = g.settings.blocks;
    in.minSize = g.settings.minSize;
    in.maxSize = g.settings.maxSize;
    if (courseKeys) *courseKeys = std::move(keys);
    return in;
}

// Any negative option keeps the settings' value. The checks run after the overrides, so an
// out-of-range override is refused; a block count of 0 means as few blocks as possible.
std::optional<FormingInput> PrepareForming(const GradeData& g, const FormOptions& options,
                                           std::vector<store::StoredChoice>& keys, QString* error) {
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return std::nullopt;
    };
    if (!g.hasSettings || g.settings.subjects.empty())
        return fail(u"年级'%1'还没有走班设置（走班科目、人数、教师和教室）"_s.arg(g.gradeName));
    FormingInput input = BuildFormingInput(g, &keys);
    if (options.blocks >= 0) input.blocks = options.blocks;
    if (options.minSize >= 0) input.minSize = options.minSize;
    if (options.maxSize >= 0) input.maxSize = options.maxSize;
    if (input.minSize < 1 || input.maxSize < input.minSize)
        return fail(u"每班人数应为1以上，且最多人数不少于最少人数（现为%1至%2人）"_s.arg(input.minSize)
                        .arg(input.maxSize));
    if (input.blocks < 0 || input.blocks > 12) return fail(u"走班时段数应为0（尽量少）至12"_s);
    input.seed = options.seed;
    input.cancel = options.cancel;
    input.progress = options.progress;
    if (error) error->clear();
    return input;
}

// Runs all three steps on the caller's thread; the keys filled by PrepareForming are what
// StoreFormed uses to turn course indices back into subjects and levels.
FormOutcome FormGrade(const QSqlDatabase& db, const GradeData& g, const FormOptions& options) {
    std::vector<store::StoredChoice> keys;
    QString error;
    std::optional<FormingInput> input = PrepareForming(g, options, keys, &error);
    if (!input) {
        FormOutcome out;
        out.error = error;
        return out;
    }
    FormingResult result = FormTeachingClasses(*input);
    return StoreFormed(db, g, keys, std::move(*input), std::move(result));
}

FormOutcome StoreFormed(const QSqlDatabase& db, const GradeData& g,
                        const std::vector<store::StoredChoice>& keys, FormingInput input,
                        FormingResult result) {
    FormOutcome out;
    out.input = std::move(input);
    // The returned input keeps neither the caller's cancel flag nor its progress callback.
    out.input.cancel = nullptr;
    out.input.progress = nullptr;
    out.result = std::move(result);
    out.status = out.result.status;
    for (const std::string& c : out.result.causes) out.causes << QString::fromStdString(c);
    // Only a Formed result is stored; any other status comes back with its causes and nothing
    // written.
    if (out.status != FormingStatus::Formed) return out;

    // Teachers and rooms back to their keys, in the order BuildFormingInput made them.
    std::vector<int> teacherIds, venueIds;
    // Rebuilds the teacher ids in first-appearance order, the same order teacherIndex used in
    // BuildFormingInput, so `k.teacher` names the same teacher. Rooms are not deduplicated on
    // either side, so they give one index per settings row.
    for (const store::StoredWalkTeacher& t : g.settings.teachers)
        if (std::find(teacherIds.begin(), teacherIds.end(), t.teacherId) == teacherIds.end())
            teacherIds.push_back(t.teacherId);
    for (const store::StoredWalkRoom& r : g.settings.rooms) venueIds.push_back(r.venueId);
    // A block's hours are the largest weekly hours among the courses placed in it, e.g. a block
    // holding 物理选考 (5) and 技术学考 (2) gets 5. Stored blocks get id 0 and the names 走班时段1, 走班时段2 and
    // so on.
    for (int b = 0; b < out.result.blocks; ++b) {
        int hours = 0;
        for (const FormedClass& k : out.result.classes)
            if (k.block == b) hours = std::max(hours, out.input.courses[size_t(k.course)].hours);
        out.stored.blocks.push_back({0, u"走班时段%1"_s.arg(b + 1), hours});
    }
    for (const FormedClass& k : out.result.classes) {
        store::StoredTeachingClass c;
        const store::StoredChoice key = keys[size_t(k.course)];
        // For example, course 物理选考 with number 2 becomes "物理选考2班".
        c.name = CourseName(g.SubjectName(key.subjectId), key.level) + u"%1班"_s.arg(k.number);
        c.subjectId = key.subjectId;
        c.level = key.level;
        c.teacherId = teacherIds[size_t(k.teacher)];
        c.venueId = venueIds[size_t(k.room)];
        c.block = k.block;
        // Student indices map to `g.students` by position, which is valid only when `g` is the
        // same GradeData that built the input.
        for (int s : k.students) c.students.push_back(g.students[size_t(s)].id);
        out.stored.classes.push_back(std::move(c));
    }
    if (QString err = store::WriteForming(db, g.kbid, g.gradeId, out.stored); !err.isEmpty()) {
        out.error = u"保存分班结果失败，数据库没有改变：%1"_s.arg(err);
        // On a failed write the status drops to NotFound, so the outcome is not taken as formed,
        // while the result stays in the outcome.
        out.status = FormingStatus::NotFound;
    }
    return out;
}

namespace {

// Only the query is trimmed, not the row names; matching ignores case and the first match is
// returned.
const store::NamedRow* Named(const std::vector<store::NamedRow>& rows, const QString& name) {
    for (const store::NamedRow& r : rows)
        if (r.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

// Splits, trims and drops empty items, e.g. "物理,,化学 " gives 物理 and 化学.
QStringList Items(const QString& list, QChar separator) {
    QStringList out;
    for (const QString& item : list.split(separator))
        if (!item.trimmed().isEmpty()) out << item.trimmed();
    return out;
}

}  // namespace

QString ChangeWalkSettings(const QSqlDatabase& db, GradeData& g, const SettingsChange& c) {
    // Works on a copy, and `g` is updated only after the store succeeds, so a refusal leaves both
    // `g` and the database unchanged. A grade without settings starts from 3+1+2 with 35 to 50
    // students.
    store::StoredWalkSettings s = g.settings;
    s.gradeId = g.gradeId;
    if (!g.hasSettings) {
        s.mode = u"3+1+2"_s;
        s.minSize = 35;
        s.maxSize = 50;
    }
    if (c.mode) {
        if (*c.mode != u"3+1+2"_s && *c.mode != u"3+3"_s) return u"选科模式应为3+1+2或3+3"_s;
        s.mode = *c.mode;
    }
    if (c.minSize) s.minSize = *c.minSize;
    if (c.maxSize) s.maxSize = *c.maxSize;
    if (c.blocks) s.blocks = *c.blocks;
    // Checks the merged values, so giving only a maximum below the stored minimum is refused.
    if (s.minSize < 1 || s.maxSize < s.minSize) return u"每班人数应为1以上，且最多人数不少于最少人数"_s;
    if (s.blocks < 0 || s.blocks > 12) return u"走班时段数应为0（尽量少）至12"_s;
    // A list that is given replaces the old list whole; an empty string empties it.
    if (c.subjects) {
        s.subjects.clear();
        for (const QString& item : Items(*c.subjects, u',')) {
            QString name = item.section(u':', 0, 0).trimmed();
            const QString hoursText = item.section(u':', 1).trimmed();
            int level = store::kLevelSelected;
            // The suffix is stripped only when the full name is not itself a subject: "技术学考"
            // becomes 技术 at the 学考 level unless a subject called 技术学考 exists. A stripped 选考 keeps
            // the default level.
            if (name.endsWith(u"学考"_s) && !Named(g.things.subjects, name)) {
                level = store::kLevelTested;
                name.chop(2);
            } else if (name.endsWith(u"选考"_s) && !Named(g.things.subjects, name)) {
                name.chop(2);
            }
            const store::NamedRow* subject = Named(g.things.subjects, name);
            if (!subject) return u"课程'%1'不存在"_s.arg(name);
            bool ok = true;
            // The hours come after ":" or else from `c.hours`, e.g. "化学:4" gives 4 and "物理" gives
            // 5 with the default; text that is not a number fails toInt and is refused.
            const int hours = hoursText.isEmpty() ? c.hours : hoursText.toInt(&ok);
            if (!ok || hours < 1 || hours > 20) return u"'%1'的周课时应为1至20"_s.arg(item);
            s.subjects.push_back({subject->id, level, hours});
        }
    }
    if (c.teachers) {
        s.teachers.clear();
        // Groups are split on ";", with the subject before the first ":" and the names after it.
        // Each teacher gets `c.limit`, and a teacher named under two subjects gets two rows.
        for (const QString& group : Items(*c.teachers, u';')) {
            const store::NamedRow* subject = Named(g.things.subjects, group.section(u':', 0, 0));
            if (!subject) return u"课程'%1'不存在"_s.arg(group.section(u':', 0, 0).trimmed());
            for (const QString& name : Items(group.section(u':', 1), u',')) {
                const store::NamedRow* teacher = Named(g.things.teachers, name);
                if (!teacher) return u"教师'%1'不存在"_s.arg(name);
                s.teachers.push_back({subject->id, teacher->id, c.limit});
            }
        }
    }
    if (c.rooms) {
        s.rooms.clear();
        for (const QString& name : Items(*c.rooms, u',')) {
            const store::NamedRow* venue = Named(g.things.venues, name);
            if (!venue) return u"场地'%1'不存在"_s.arg(name);
            // Seats default to the merged largest class size, e.g. 50 seats for each room when
            // maxSize is 50.
            s.rooms.push_back({venue->id, c.seats > 0 ? c.seats : s.maxSize});
        }
    }
    if (QString err = store::WriteWalkSettings(db, g.kbid, s); !err.isEmpty())
        return u"保存走班设置失败，数据库没有改变：%1"_s.arg(err);
    g.settings = std::move(s);
    g.hasSettings = true;
    return {};
}

// Reads the teaching classes fresh from the database rather than using `g.forming`. The 学号 must
// match exactly after the input is trimmed; the class name is matched without regard to case, and
// the last match wins.
QString MoveStudent(const QSqlDatabase& db, const GradeData& g, const QString& number,
                    const QString& target) {
    const store::StoredStudent* student = nullptr;
    for (const auto& s : g.students)
        if (s.number == number.trimmed()) student = &s;
    if (!student) return u"本年级没有学号为'%1'的学生"_s.arg(number.trimmed());
    QString err;
    const store::StoredForming f = store::ReadForming(db, g.kbid, g.gradeId, &err);
    if (!err.isEmpty()) return u"读取教学班失败：%1"_s.arg(err);
    const store::StoredTeachingClass* to = nullptr;
    for (const auto& c : f.classes)
        if (c.name.compare(target.trimmed(), Qt::CaseInsensitive) == 0) to = &c;
    if (!to) return u"本年级没有教学班'%1'"_s.arg(target.trimmed());
    // The source is the class of the same subject and level that holds the student.
    const store::StoredTeachingClass* from = nullptr;
    for (const auto& c : f.classes)
        if (c.subjectId == to->subjectId && c.level == to->level &&
            std::find(c.students.begin(), c.students.end(), student->id) != c.students.end())
            from = &c;
    if (!from)
        return u"%1（%2）不在任何%3教学班中"_s.arg(student->name, student->number,
                                                   CourseName(g.SubjectName(to->subjectId), to->level));
    if (from == to) return u"%1已在%2中"_s.arg(student->name, to->name);
    // Block names are looked up only for placed classes; an unplaced class (block below 0) shows a
    // blank name.
    if (from->block != to->block)
        return u"%1在%2，%3在%4：只能移到同一时段的教学班，否则会与该生其他走班课冲突"_s.arg(
            from->name, from->block >= 0 ? f.blocks[size_t(from->block)].name : QString(), to->name,
            to->block >= 0 ? f.blocks[size_t(to->block)].name : QString());
    // A maximum of 0 or less is treated as 1000.
    const int maxSize = g.settings.maxSize > 0 ? g.settings.maxSize : 1000;
    if (int(to->students.size()) + 1 > maxSize)
        return u"%1已有%2人，每班最多%3人"_s.arg(to->name).arg(to->students.size()).arg(maxSize);
    // The room's seats are read from the settings row whose venue is the target's.
    for (const auto& r : g.settings.rooms)
        if (r.venueId == to->venueId && int(to->students.size()) + 1 > r.seats)
            return u"%1的教室%2只有%3个座位"_s.arg(to->name, g.VenueName(r.venueId)).arg(r.seats);
    // For example, with a minimum of 35, a source class of 35 would keep 34 and the move is
    // refused.
    if (int(from->students.size()) - 1 < g.settings.minSize)
        return u"%1只剩%2人，每班至少%3人"_s.arg(from->name)
            .arg(from->students.size() - 1)
            .arg(g.settings.minSize);
    if (QString e = store::MoveMember(db, g.kbid, from->id, to->id, student->id); !e.isEmpty())
        return u"调整失败，数据库没有改变：%1"_s.arg(e);
    return {};
}

// The inverse of the SettingsChange syntax: 学考 subjects carry the suffix and 选考 subjects the plain
// name, so feeding the text back keeps each level. Teachers are grouped by subject in
// first-appearance order. Because the syntax holds one limit and one seat count for all, the
// largest of each is reported.
SettingsLists ListsOf(const GradeData& g) {
    SettingsLists out;
    QStringList subjects;
    for (const auto& x : g.settings.subjects)
        subjects << u"%1:%2"_s
                        .arg(x.level == store::kLevelTested ? CourseName(g.SubjectName(x.subjectId), x.level)
                                                            : g.SubjectName(x.subjectId))
                        .arg(x.hours);
    out.subjects = subjects.join(u',');
    std::vector<std::pair<int, QStringList>> teachers;
    for (const auto& t : g.settings.teachers) {
        auto it = std::find_if(teachers.begin(), teachers.end(),
                               [&](const auto& e) { return e.first == t.subjectId; });
        if (it == teachers.end()) it = teachers.insert(teachers.end(), {t.subjectId, {}});
        it->second << g.TeacherName(t.teacherId);
        out.limit = std::max(out.limit, t.limit);
    }
    QStringList groups;
    for (const auto& [subject, names] : teachers) groups << g.SubjectName(subject) + u':' + names.join(u',');
    out.teachers = groups.join(u';');
    QStringList rooms;
    for (const auto& r : g.settings.rooms) {
        rooms << g.VenueName(r.venueId);
        out.seats = std::max(out.seats, r.seats);
    }
    out.rooms = rooms.join(u',');
    return out;
}

// Teachers are grouped through a std::map, so subjects come in id order here, unlike ListsOf. A
// block count of 0 is shown as 尽量少.
QStringList SettingsText(const GradeData& g) {
    QStringList lines;
    if (!g.hasSettings) return {u"%1：还没有走班设置"_s.arg(g.gradeName)};
    const auto& s = g.settings;
    lines << u"%1：%2，每班%3至%4人，走班时段%5"_s.arg(g.gradeName, s.mode)
                 .arg(s.minSize)
                 .arg(s.maxSize)
                 .arg(s.blocks > 0 ? QString::number(s.blocks) : u"尽量少"_s);
    QStringList subjects;
    for (const auto& x : s.subjects)
        subjects << u"%1（每周%2节）"_s.arg(CourseName(g.SubjectName(x.subjectId), x.level)).arg(x.hours);
    lines << u"走班科目：%1"_s.arg(subjects.join(u"、"_s));
    std::map<int, QStringList> teachers;
    for (const auto& t : s.teachers)
        teachers[t.subjectId] << (t.limit > 0
                                      ? u"%1（每周至多%2节）"_s.arg(g.TeacherName(t.teacherId)).arg(t.limit)
                                      : g.TeacherName(t.teacherId));
    for (const auto& [subject, names] : teachers)
        lines << u"可任%1的教师：%2"_s.arg(g.SubjectName(subject), names.join(u"、"_s));
    QStringList rooms;
    for (const auto& r : s.rooms) rooms << u"%1（%2座）"_s.arg(g.VenueName(r.venueId)).arg(r.seats);
    lines << u"走班教室：%1"_s.arg(rooms.join(u"、"_s));
    return lines;
}

}  // namespace kelvora::zouban
