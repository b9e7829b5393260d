/*
 * Reads a student sheet (CSV, or a spreadsheet file), checks each row against the project's
 * classes, subjects, walking settings and existing student numbers, and stores the students. It
 * can also export them in the same column layout. ReadTableFile turns the file into rows of text,
 * ParseStudentRows validates them, and ImportStudents combines the two with the database. An
 * import is all or nothing: one problem row means no student is written. ExportStudents writes the
 * 学号、姓名、性别、行政班、选科 header and 、-joined subject names, a layout ParseStudentRows reads back.
 */
#include "services/zouban/student_sheet.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <set>

#include "services/spreadsheet/spreadsheet.h"
#include "services/zouban/zouban_grade.h"
#include "store/file_identity.h"

namespace kelvora::zouban {

using namespace Qt::StringLiterals;

namespace {

// The 32 MiB limit is checked against the file size before anything is read.
constexpr qint64 kMaxCsvBytes = 32 << 20;

// Strips leading and trailing blanks, with U+3000 (the ideographic space) counted as a blank.
QString Trimmed(const QString& text) {
    qsizetype b = 0, e = text.size();
    auto blank = [](QChar c) { return c.isSpace() || c == QChar(0x3000); };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.mid(b, e - b);
}

// CSV text as UTF-8 (a BOM, or bytes that are valid UTF-8) or else GB18030.
QString DecodeCsv(const QByteArray& bytes, QString* error) {
    // With a BOM, only the bytes after it are decoded as UTF-8. Without a BOM, the whole text must
    // be valid UTF-8 or the GB18030 attempt follows.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(bytes.mid(3));
        if (!utf8.hasError()) return text;
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(bytes);
        if (!utf8.hasError()) return text;
    }
    // If this build has no GB18030 codec, the file is reported as undecodable. `error` must not be
    // null.
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        QString text = gb(bytes);
        if (!gb.hasError()) return text;
    }
    *error = u"无法识别文件的编码：应为UTF-8或GB18030"_s;
    return {};
}

// Rows of comma-separated values; quoted fields may hold commas, quotes ("") and line breaks.
QList<QStringList> SplitCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << Trimmed(field);
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            row << Trimmed(field);
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    // A last line without a line break is still kept, and text that ends in a line break adds no
    // empty row. A blank line in the middle becomes a row with one empty field, which
    // ParseStudentRows skips.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << Trimmed(field);
        rows << row;
    }
    return rows;
}

bool IsCsv(const QString& path) { return path.endsWith(u".csv"_s, Qt::CaseInsensitive); }

// A field is quoted only if it holds a comma, a quote or a line break, and inner quotes are
// doubled. Example: a"b is written as "a""b".
QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

// Names are compared case-insensitively and the first matching row wins.
const store::NamedRow* FindByName(const std::vector<store::NamedRow>& rows, const QString& name) {
    for (const store::NamedRow& r : rows)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

// Separators between full subject names in a 选科 cell.
bool IsSeparator(QChar c) {
    return c.isSpace() || c == QChar(0x3000) || QStringView(u",，、;；/+＋|").contains(c);
}

// subjects are the matched subject ids in cell order. problem is the first error, after which
// parsing stops.
struct ChoiceParse {
    std::vector<int> subjects;
    QString problem;
};

// A 选科 cell: full names, or abbreviations run together, among `candidates`.
ChoiceParse ParseChoices(const QString& cell, const std::vector<const store::NamedRow*>& candidates,
                         const QString& column, bool walkingOnly) {
    ChoiceParse out;
    QStringList tokens;
    QString token;
    for (QChar c : cell) {
        if (IsSeparator(c)) {
            if (!token.isEmpty()) tokens << token;
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.isEmpty()) tokens << token;
    // A subject named twice sets the problem and ends the parse. The subjects matched so far stay
    // in the result.
    auto add = [&](const store::NamedRow* s) {
        if (std::find(out.subjects.begin(), out.subjects.end(), s->id) != out.subjects.end()) {
            out.problem = u"%1中的'%2'重复"_s.arg(column, s->name);
            return false;
        }
        out.subjects.push_back(s->id);
        return true;
    };
    for (const QString& t : tokens) {
        // Full names, possibly run together ("物理化学生物"), longest first.
        std::vector<const store::NamedRow*> whole;
        qsizetype at = 0;
        // This is greedy: at each position it takes the longest matching name and never
        // backtracks.
        while (at < t.size()) {
            const store::NamedRow* best = nullptr;
            for (const store::NamedRow* s : candidates)
                if (t.mid(at, s->name.size()).compare(s->name, Qt::CaseInsensitive) == 0 &&
                    (!best || s->name.size() > best->name.size()))
                    best = s;
            if (!best) break;
            whole.push_back(best);
            at += best->name.size();
        }
        // Full names are used only if they cover the whole token. Otherwise the partial match is
        // dropped and the token is read again from its start, one character per subject. Example:
        // "物理化" fails as full names. Then 理 matches nothing by its first character, but both 物理
        // and 地理 contain it, so the token is reported as ambiguous.
        if (at == t.size()) {
            for (const store::NamedRow* s : whole)
                if (!add(s)) return out;
            continue;
        }
        // One character per subject: the subjects whose name starts with it, else those whose
        // name holds it ("史" for 历史).
        for (QChar c : t) {
            std::vector<const store::NamedRow*> match;
            for (const store::NamedRow* s : candidates)
                if (s->name.startsWith(c)) match.push_back(s);
            if (match.empty())
                for (const store::NamedRow* s : candidates)
                    if (s->name.contains(c)) match.push_back(s);
            if (match.empty()) {
                out.problem = walkingOnly ? u"%1中的'%2'不是本年级的走班科目"_s.arg(column, t)
                                          : u"%1中的'%2'不是课程"_s.arg(column, t);
                return out;
            }
            if (match.size() > 1) {
                QStringList names;
                for (const store::NamedRow* s : match) names << s->name;
                out.problem = u"%1中的'%2'不能确定是哪门课程（可能是%3）"_s.arg(column, QString(c),
                                                                                names.join(u"、"_s));
                return out;
            }
            if (!add(match.front())) return out;
        }
    }
    return out;
}

// A mark in a subject's own column: 1 选考, 2 学考, 0 none, -1 not understood.
int Mark(const QString& cell) {
    static const QStringList kYes = {u"√"_s,  u"✓"_s,    u"✔"_s, u"1"_s, u"是"_s,
                                     u"选"_s, u"选考"_s, u"Y"_s, u"y"_s};
    static const QStringList kNo = {QString(), u"0"_s, u"×"_s, u"否"_s, u"-"_s};
    if (kYes.contains(cell)) return store::kLevelSelected;
    if (cell == u"学考"_s) return store::kLevelTested;
    if (kNo.contains(cell)) return 0;
    return -1;
}

}  // namespace

// Returns an empty string on success. `rows` is cleared first, so it is empty after any failure.
// Any file not ending in .csv goes to the spreadsheet reader, whose rows and columns are 1-based.
// Every row there is read across to LastColumn.
QString ReadTableFile(const QString& path, QList<QStringList>& rows) {
    rows.clear();
    if (store::IsOpenDatabaseFile(path)) return store::DatabaseFileChosenMessage(path);
    if (!IsCsv(path)) {
        basedata::SpreadsheetReader reader;
        if (QString err = reader.Open(path); !err.isEmpty()) return err;
        for (int r = 1; r <= reader.LastRow(); ++r) {
            QStringList row;
            for (int c = 1; c <= reader.LastColumn(); ++c) row << reader.Cell(r, c);
            rows << row;
        }
        return {};
    }
    QFile f(path);
    // Checking isFile first keeps a missing path or a folder from reaching the size check and the
    // open call.
    if (!QFileInfo(path).isFile()) return u"文件“%1”不存在！"_s.arg(path);
    if (QFileInfo(path).size() > kMaxCsvBytes) return u"文件“%1”太大，不是学生名单"_s.arg(path);
    if (!f.open(QIODevice::ReadOnly)) return u"无法读取文件“%1”"_s.arg(path);
    QString err;
    const QString text = DecodeCsv(f.readAll(), &err);
    if (!err.isEmpty()) return err;
    rows = SplitCsv(text);
    return {};
}

// Row 0 is the header. Each named column is the leftmost header cell that exactly equals one of
// its names. Any header cell that matches a subject name case-insensitively becomes a mark column.
// Problem lines are 1-based sheet lines (r + 1).
ParsedStudents ParseStudentRows(const QList<QStringList>& rows, const store::ProjectThings& things,
                                const std::map<int, store::StoredWalkSettings>& settingsOfGrade,
                                const std::map<QString, QString>& takenNumbers) {
    ParsedStudents out;
    if (rows.isEmpty()) {
        out.fileError = u"表格是空的：第1行应为表头（学号、姓名、性别、行政班、选科）"_s;
        return out;
    }
    const QStringList& header = rows.front();
    auto column = [&](std::initializer_list<const char16_t*> names) {
        for (qsizetype i = 0; i < header.size(); ++i)
            for (const char16_t* n : names)
                if (header[i] == QStringView(n)) return int(i);
        return -1;
    };
    const int cNumber = column({u"学号"}), cName = column({u"姓名"}), cGender = column({u"性别"});
    const int cClass = column({u"行政班", u"班级"}), cChoices = column({u"选科", u"选考科目", u"选考"});
    const int cTested = column({u"学考", u"学考科目"});
    std::vector<std::pair<int, const store::NamedRow*>> subjectColumns;
    for (qsizetype i = 0; i < header.size(); ++i)
        if (const store::NamedRow* s = FindByName(things.subjects, header[i]); s && !header[i].isEmpty())
            subjectColumns.push_back({int(i), s});
    QStringList missing;
    if (cNumber < 0) missing << u"学号"_s;
    if (cName < 0) missing << u"姓名"_s;
    if (cClass < 0) missing << u"行政班"_s;
    // A 选科 column is needed only when the sheet has no subject columns.
    if (cChoices < 0 && subjectColumns.empty()) missing << u"选科"_s;
    if (!missing.isEmpty()) {
        out.fileError = u"表头缺少列：%1（第1行应为 学号、姓名、性别、行政班、选科，或每门科目一列）"_s.arg(
            missing.join(u"、"_s));
        return out;
    }
    std::map<QString, int> seen;  // 学号 -> line
    std::set<int> grades;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        const int line = int(r) + 1;
        // Rows whose cells are all empty are skipped without a problem.
        if (std::all_of(row.begin(), row.end(), [](const QString& c) { return c.isEmpty(); })) continue;
        // Missing columns and short rows read as empty cells.
        auto cell = [&](int c) { return c >= 0 && c < row.size() ? row[c] : QString(); };
        QStringList reasons;
        store::StoredStudent s;
        s.number = cell(cNumber);
        s.name = cell(cName);
        s.gender = cell(cGender);
        if (s.number.isEmpty()) reasons << u"学号为空"_s;
        if (s.name.isEmpty()) reasons << u"姓名为空"_s;
        if (!s.gender.isEmpty() && s.gender != u"男"_s && s.gender != u"女"_s) reasons << u"性别应为男或女"_s;
        if (!s.number.isEmpty()) {
            // A repeated number is reported against the line of its first appearance. emplace
            // never overwrites, so every later repeat points to that same first line. A number is
            // checked against takenNumbers only when it has not been seen earlier in the sheet.
            if (const auto it = seen.find(s.number); it != seen.end())
                reasons << u"学号'%1'与第%2行重复"_s.arg(s.number).arg(it->second);
            else if (const auto t = takenNumbers.find(s.number); t != takenNumbers.end())
                reasons << u"学号'%1'已有学生（%2）"_s.arg(s.number, t->second);
            seen.emplace(s.number, line);
        }
        const QString className = cell(cClass);
        const store::NamedRow* klass = className.isEmpty() ? nullptr : FindByName(things.classes, className);
        if (className.isEmpty())
            reasons << u"行政班为空"_s;
        else if (!klass)
            reasons << u"行政班'%1'不存在"_s.arg(className);
        const store::StoredWalkSettings* settings = nullptr;
        if (klass) {
            s.classId = klass->id;
            // The grade is recorded even when the row has problems, so `grades` covers every class
            // the sheet names.
            grades.insert(klass->gradeId);
            if (const auto it = settingsOfGrade.find(klass->gradeId); it != settingsOfGrade.end())
                settings = &it->second;
        }
        // The subjects a choice may name: the grade's walking subjects when it has settings.
        std::vector<const store::NamedRow*> candidates;
        // When the class's grade has walking subjects, only those can be chosen. Otherwise every
        // subject of the project is a candidate.
        const bool walkingOnly = settings && !settings->subjects.empty();
        for (const store::NamedRow& subject : things.subjects) {
            bool walks = !walkingOnly;
            if (walkingOnly)
                for (const auto& w : settings->subjects) walks = walks || w.subjectId == subject.id;
            if (walks) candidates.push_back(&subject);
        }
        auto subjectName = [&](int id) {
            for (const auto& x : things.subjects)
                if (x.id == id) return x.name;
            return QString();
        };
        // A subject already chosen, at either level, is reported and not added again. This check
        // covers the 选科 cell, then the 学考 cell, then the mark columns, in that order.
        auto addLevel = [&](const std::vector<int>& subjects, int level) {
            for (int id : subjects) {
                if (std::any_of(s.choices.begin(), s.choices.end(),
                                [&](const auto& c) { return c.subjectId == id; })) {
                    reasons << u"'%1'既是选考又是学考"_s.arg(subjectName(id));
                    continue;
                }
                s.choices.push_back({id, level});
            }
        };
        if (cChoices >= 0) {
            const ChoiceParse p = ParseChoices(cell(cChoices), candidates, u"选科"_s, walkingOnly);
            if (!p.problem.isEmpty()) reasons << p.problem;
            addLevel(p.subjects, store::kLevelSelected);
        }
        if (cTested >= 0) {
            const ChoiceParse p = ParseChoices(cell(cTested), candidates, u"学考"_s, walkingOnly);
            if (!p.problem.isEmpty()) reasons << p.problem;
            addLevel(p.subjects, store::kLevelTested);
        }
        for (const auto& [c, subject] : subjectColumns) {
            const int mark = Mark(cell(c));
            if (mark < 0) {
                reasons << u"'%1'列的'%2'应为√、1或学考"_s.arg(subject->name, cell(c));
            } else if (mark > 0) {
                if (std::find(candidates.begin(), candidates.end(), subject) == candidates.end())
                    reasons << u"'%1'不是本年级的走班科目"_s.arg(subject->name);
                else
                    addLevel({subject->id}, mark);
            }
        }
        // The grade's mode: how many 选考 subjects, and 3+1+2's first choice.
        if (settings && klass) {
            int selected = 0, first = 0;
            for (const auto& c : s.choices) {
                if (c.level != store::kLevelSelected) continue;
                ++selected;
                for (const auto& x : things.subjects)
                    if (x.id == c.subjectId && (x.name == u"物理"_s || x.name == u"历史"_s)) ++first;
            }
            if (settings->mode == u"3+1+2"_s) {
                if (selected != 3) reasons << u"3+1+2应选3门选考科目，此行是%1门"_s.arg(selected);
                if (first != 1) reasons << u"3+1+2须在物理、历史中选且只选一门"_s;
            } else if (settings->mode == u"3+3"_s && selected != 3) {
                reasons << u"3+3应选3门选考科目，此行是%1门"_s.arg(selected);
            }
        }
        // A row's reasons are joined into a single problem for that line.
        if (!reasons.isEmpty()) {
            out.problems.push_back({line, reasons.join(u"；"_s)});
            continue;
        }
        out.students.push_back(std::move(s));
    }
    // Any problem row empties `students`, so a caller can never store part of a sheet. `grades`
    // comes from a std::set and is therefore sorted, which the binary_search calls in
    // ImportStudents need.
    if (out.problems.empty() && out.students.empty()) out.fileError = u"表格中没有学生（第2行起为学生）"_s;
    if (!out.problems.empty()) out.students.clear();
    out.grades.assign(grades.begin(), grades.end());
    return out;
}

// Reads the project's classes, subjects, the walking settings of each grade that has them, and the
// students read for grade 0. out.error is set only for file or database failures. Row problems go
// to out.problems, and nothing is written then.
ImportOutcome ImportStudents(const QSqlDatabase& db, int kbid, const QString& path, bool replace) {
    ImportOutcome out;
    QList<QStringList> rows;
    if (out.error = ReadTableFile(path, rows); !out.error.isEmpty()) return out;
    QString err;
    const store::ProjectThings things = store::ReadProjectThings(db, kbid, &err);
    if (!err.isEmpty()) {
        out.error = u"读取课表失败：%1"_s.arg(err);
        return out;
    }
    std::map<int, store::StoredWalkSettings> settings;
    for (const store::NamedRow& g : things.grades) {
        bool found = false;
        store::StoredWalkSettings s = store::ReadWalkSettings(db, kbid, g.id, &found, &err);
        if (!err.isEmpty()) {
            out.error = u"读取走班设置失败：%1"_s.arg(err);
            return out;
        }
        if (found) settings.emplace(g.id, std::move(s));
    }
    const std::vector<store::StoredStudent> existing = store::ReadStudents(db, kbid, 0, &err);
    if (!err.isEmpty()) {
        out.error = u"读取学生失败：%1"_s.arg(err);
        return out;
    }
    // Which grades the sheet replaces is known after parsing; a first pass finds them.
    std::map<QString, QString> taken;
    for (const auto& s : existing) taken.emplace(s.number, s.name);
    ParsedStudents parsed =
        ParseStudentRows(rows, things, settings, replace ? std::map<QString, QString>{} : taken);
    if (replace && parsed.fileError.isEmpty()) {
        std::map<int, int> gradeOfClass;
        for (const auto& c : things.classes) gradeOfClass[c.id] = c.gradeId;
        std::map<QString, QString> staying;
        for (const auto& s : existing)
            if (!std::binary_search(parsed.grades.begin(), parsed.grades.end(), gradeOfClass[s.classId]))
                staying.emplace(s.number, s.name);
        parsed = ParseStudentRows(rows, things, settings, staying);
    }
    if (!parsed.fileError.isEmpty()) {
        out.error = parsed.fileError;
        return out;
    }
    out.problems = parsed.problems;
    // Grade names are filled in even when there are problems, so the caller can show which grades
    // the sheet covers.
    for (int g : parsed.grades)
        for (const auto& x : things.grades)
            if (x.id == g) out.grades << x.name;
    if (!out.problems.empty()) return out;
    // The count of replaced students is the number of existing students whose class lies in a
    // grade the sheet covers.
    if (replace) {
        std::map<int, int> gradeOfClass;
        for (const auto& c : things.classes) gradeOfClass[c.id] = c.gradeId;
        for (const auto& s : existing)
            out.replaced +=
                std::binary_search(parsed.grades.begin(), parsed.grades.end(), gradeOfClass[s.classId]);
    }
    // With `replace`, the covered grades are passed to WriteStudents. Without it, an empty list is
    // passed.
    if (err = store::WriteStudents(db, kbid, parsed.students, replace ? parsed.grades : std::vector<int>{});
        !err.isEmpty()) {
        out.error = u"保存学生失败，数据库没有改变：%1"_s.arg(err);
        out.replaced = 0;
        return out;
    }
    out.stored = int(parsed.students.size());
    return out;
}

// Names follow the order of `choices` and are joined with 、. ParseChoices treats 、 as a separator,
// so the text reads back unchanged.
QString ChoicesText(const store::ProjectThings& things, const std::vector<store::StoredChoice>& choices,
                    int level) {
    QStringList names;
    for (const auto& c : choices)
        if (c.level == level)
            for (const auto& s : things.subjects)
                if (s.id == c.subjectId) names << s.name;
    return names.join(u"、"_s);
}

// Returns the number of students exported, or -1 with *error set when error is non-null.
int ExportStudents(const QSqlDatabase& db, int kbid, int gradeId, const QString& path, QString* error) {
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return -1;
    };
    QString err;
    const store::ProjectThings things = store::ReadProjectThings(db, kbid, &err);
    if (!err.isEmpty()) return fail(err);
    const std::vector<store::StoredStudent> students = store::ReadStudents(db, kbid, gradeId, &err);
    if (!err.isEmpty()) return fail(err);
    // The 学考 column is written only when at least one student has a 学考 choice.
    bool anyTested = false;
    for (const auto& s : students)
        for (const auto& c : s.choices) anyTested = anyTested || c.level == store::kLevelTested;
    QStringList header = {u"学号"_s, u"姓名"_s, u"性别"_s, u"行政班"_s, u"选科"_s};
    if (anyTested) header << u"学考"_s;
    QList<QStringList> rows{header};
    for (const auto& s : students) {
        QString className;
        // A student whose class is not found gets an empty class name.
        for (const auto& c : things.classes)
            if (c.id == s.classId) className = c.name;
        QStringList row = {s.number, s.name, s.gender, className,
                           ChoicesText(things, s.choices, store::kLevelSelected)};
        if (anyTested) row << ChoicesText(things, s.choices, store::kLevelTested);
        rows << row;
    }
    // Rows are built before the path is checked, so an open database file is refused only at this
    // point.
    if (store::IsOpenDatabaseFile(path)) return fail(store::DatabaseFileChosenMessage(path));
    if (IsCsv(path)) {
        // QSaveFile replaces the target only on commit, so a failed write leaves any existing file
        // as it was. The UTF-8 BOM and CRLF line ends are written here, and DecodeCsv and SplitCsv
        // accept both on reading.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return fail(u"无法写入文件“%1”"_s.arg(path));
        QByteArray bytes("\xEF\xBB\xBF");
        for (const QStringList& row : rows) {
            QStringList fields;
            for (const QString& x : row) fields << CsvField(x);
            bytes += fields.join(u',').toUtf8() + "\r\n";
        }
        if (f.write(bytes) != bytes.size() || !f.commit()) return fail(u"无法写入文件“%1”"_s.arg(path));
        return int(students.size());
    }
    basedata::SpreadsheetWriter w;
    w.AddSheet(u"学生选科"_s);
    // There are six widths, enough for the widest header: five columns plus 学考.
    const double widths[] = {12, 10, 6, 12, 20, 20};
    for (qsizetype c = 0; c < header.size(); ++c) w.SetColumnWidth(int(c) + 1, widths[c]);
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            w.SetCell(int(r) + 1, int(c) + 1, rows[r][c], basedata::CellStyle{.bold = r == 0});
    if (err = w.Save(basedata::ExportPath(path)); !err.isEmpty()) return fail(err);
    return int(students.size());
}

}  // namespace kelvora::zouban
