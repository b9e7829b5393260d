/*
 * Adds, edits, deletes, imports and exports the base records of the open project: teachers,
 * subjects, venues, grades and classes. Each operation parses a Record of texts into Parsed and
 * checks the name against those already in m_ws. It then writes through InsertRow, UpdateRow or
 * DeleteRow, each of which runs one SQL statement in its own transaction and updates m_ws only
 * after the commit succeeds. Rows are 1-based positions in m_ws lists, and the database keys come
 * from each row's id or Key(). Deletion is refused while InUse finds a reference.
 */
#include "services/basedata/base_data_service.h"

#include <QSqlQuery>

#include "services/spreadsheet/spreadsheet.h"
#include "store/sql.h"
#include "store/working_set_store.h"

namespace kelvora::basedata {
using namespace Qt::StringLiterals;

namespace {

// Trimming follows TrimText on the std::string form, not QString::trimmed.
QString Trimmed(const QString& text) { return QString::fromStdString(TrimText(text.toStdString())); }
std::string Std(const QString& text) { return text.toStdString(); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

QString DatabaseFailure(const QString& error) { return u"数据库写入失败：%1"_s.arg(error); }

// The database table of a kind: table, key field and the fields a record maps to.
struct Table {
    QString table;
    QString key;
};

// Class and any value the switch does not match fall through to ClassSet.
Table TableOf(BaseKind kind) {
    switch (kind) {
        case BaseKind::Teacher:
            return {u"TeacherSet"_s, u"TeacherID"_s};
        case BaseKind::Subject:
            return {u"SubjectSet"_s, u"SubjectID"_s};
        case BaseKind::Venue:
            return {u"CDSet"_s, u"CDID"_s};
        case BaseKind::Grade:
            return {u"GradeSet"_s, u"GradeID"_s};
        case BaseKind::Class:
            break;
    }
    return {u"ClassSet"_s, u"ClassID"_s};
}

// One "in use" lookup: a row of `table` in the project whose `field` is the thing's key (and, for
// restrictions, whose SXLX is `restrictionKind`).
struct UseLookup {
    const char* table;
    const char* field;
    // Null means the lookup has no SXLX condition.
    const char16_t* restrictionKind = nullptr;
};

// The lookups of each kind, in the order they run.
std::vector<UseLookup> UseLookups(BaseKind kind) {
    // Teachers are looked up in both TeacherHC columns, so a teacher on either side of a pairing
    // is in use.
    switch (kind) {
        case BaseKind::Teacher:
            return {{"TeacherHC", "TeacherID"}, {"TeacherHC", "HCTeacherID"},
                    {"HBKE", "TeacherID"},      {"KBSX", "SXID", store::kTeacherRestriction},
                    {"ClassPlan", "TeacherID"}, {"ClassKB", "TeacherID"}};
        case BaseKind::Subject:
            return {{"LTKE", "SubjectID"},      {"CDKE", "SubjectID"},
                    {"HBKE", "SubjectID"},      {"KBSX", "SXID", store::kSubjectRestriction},
                    {"ClassPlan", "SubjectID"}, {"ClassPlan", "TBSubjectID"},
                    {"ClassKB", "SubjectID"}};
        case BaseKind::Venue:
            return {{"CDKE", "CDID"}, {"KBSX", "SXID", store::kVenueRestriction}, {"ClassKB", "CDID"}};
        case BaseKind::Grade:
            return {{"ClassSet", "GradeID"}, {"ClassPlan", "GradeID"}, {"ClassKB", "GradeID"}};
        case BaseKind::Class:
            break;
    }
    return {{"ClassPlan", "ClassID"}, {"KBSX", "SXID", store::kClassRestriction},
            {"LTKE", "ClassID"},      {"CDKE", "ClassID"},
            {"HBKE", "ClassID"},      {"ClassKB", "ClassID"}};
}

}  // namespace

// A record checked and converted to stored values.
struct BaseDataService::Parsed {
    QString name;
    QString text2;     // teacher/grade note, venue keeper... see the kind
    QString text3;     // class head teacher
    int level = 0;     // subject
    int capacity = 0;  // venue
    int gradeRow = 0;  // class

    // The record as Values() would show it.
    Record Shown(BaseKind kind, const WorkingSet& ws) const {
        switch (kind) {
            case BaseKind::Teacher:
            case BaseKind::Grade:
                return {name, text2};
            case BaseKind::Subject:
                return {name, LevelText(level)};
            case BaseKind::Venue:
                return {name, QString::number(capacity), text2};
            case BaseKind::Class:
                break;
        }
        // A class with gradeRow 0 shows an empty grade, as Values does for a missing grade.
        return {name, gradeRow ? Q(ws.Grade(gradeRow).name) : QString(), text3};
    }
};

// Rows of a kind are valid from 1 to this count.
int BaseDataService::Count(BaseKind kind) const {
    switch (kind) {
        case BaseKind::Teacher:
            return static_cast<int>(m_ws.teachers.size());
        case BaseKind::Subject:
            return static_cast<int>(m_ws.subjects.size());
        case BaseKind::Venue:
            return static_cast<int>(m_ws.venues.size());
        case BaseKind::Grade:
            return static_cast<int>(m_ws.grades.size());
        case BaseKind::Class:
            break;
    }
    return static_cast<int>(m_ws.classes.size());
}

// The record's fields as texts in column order; a row out of range gives an empty Record.
Record BaseDataService::Values(BaseKind kind, int row) const {
    if (row < 1 || row > Count(kind)) return {};
    switch (kind) {
        case BaseKind::Teacher: {
            const TeacherRow& t = m_ws.Teacher(row);
            return {Q(t.name), Q(t.note)};
        }
        case BaseKind::Subject: {
            const SubjectRow& s = m_ws.Subject(row);
            return {Q(s.name), LevelText(s.level)};
        }
        case BaseKind::Venue: {
            const VenueRow& v = m_ws.Venue(row);
            return {Q(v.name), QString::number(v.capacity), Q(v.keeper)};
        }
        case BaseKind::Grade: {
            const GradeRow& g = m_ws.Grade(row);
            return {Q(g.name), Q(g.note)};
        }
        case BaseKind::Class:
            break;
    }
    const ClassRow& c = m_ws.Class(row);
    // A class whose grade row is out of range shows an empty grade text.
    const bool hasGrade = c.grade >= 1 && c.grade <= static_cast<int>(m_ws.grades.size());
    return {Q(c.name), hasGrade ? Q(m_ws.Grade(c.grade).name) : QString(), Q(c.headTeacher)};
}

// Returns 0 when no row of that kind has the name.
int BaseDataService::RowOfName(BaseKind kind, const QString& name) const {
    const std::string n = Std(name);
    switch (kind) {
        case BaseKind::Teacher:
            return m_ws.TeacherRowOfName(n);
        case BaseKind::Subject:
            return m_ws.SubjectRowOfName(n);
        case BaseKind::Venue:
            return m_ws.VenueRowOfName(n);
        case BaseKind::Grade:
            return m_ws.GradeRowOfName(n);
        case BaseKind::Class:
            break;
    }
    return m_ws.ClassRowOfName(n);
}

// Resets `out`, trims every value and reads missing columns as empty. Checks run in order and the
// first problem sets `message` and returns false: a class's grade, then an empty name,
// NameProblem, then the kind's own fields. Import and the dialog get different grade messages.
bool BaseDataService::Parse(BaseKind kind, const Record& values, bool forImport, Parsed& out,
                            QString& message) const {
    auto at = [&](int i) { return i < values.size() ? Trimmed(values[i]) : QString(); };
    const KindTexts& texts = TextsOf(kind);
    out = Parsed{};
    out.name = at(0);
    if (kind == BaseKind::Class) {
        // The grade is checked before the name, as the dialog has it.
        const QString grade = at(1);
        if (grade.isEmpty()) {
            message = forImport ? kNoGrade : kClassGradeRequired;
            return false;
        }
        out.gradeRow = m_ws.GradeRowOfName(Std(grade));
        if (out.gradeRow == 0) {
            message = forImport ? kUnknownGrade : kClassGradeRequired;
            return false;
        }
        out.text3 = at(2);
    }
    if (out.name.isEmpty()) {
        message = texts.emptyName;
        return false;
    }
    if (QString problem = NameProblem(out.name); !problem.isEmpty()) {
        message = problem;
        return false;
    }
    switch (kind) {
        case BaseKind::Teacher:
        case BaseKind::Grade:
            out.text2 = at(1);
            break;
        case BaseKind::Subject:
            // LevelOfText gives 0 for text that is not a level.
            out.level = LevelOfText(at(1));
            if (out.level == 0) {
                message = kBadLevel;
                return false;
            }
            break;
        case BaseKind::Venue: {
            bool ok = false;
            // Capacity must parse as an integer of at least 1; "abc" and "0" are both refused.
            out.capacity = at(1).toInt(&ok);
            if (!ok || out.capacity < 1) {
                message = kBadCapacity;
                return false;
            }
            out.text2 = at(2);
            break;
        }
        case BaseKind::Class:
            break;
    }
    return true;
}

// Runs one INSERT in a transaction and, after the commit, appends the new row to m_ws. newRow is
// set only on success. TeacherZKS and ClassZKS are written as 0.
QString BaseDataService::InsertRow(BaseKind kind, const Parsed& p, int& newRow) {
    store::Transaction tx(m_db);
    if (!tx.Started()) return tx.Error();
    QString error;
    std::optional<int> id;
    switch (kind) {
        case BaseKind::Teacher:
            id = store::Insert(
                m_db,
                u"INSERT INTO TeacherSet (KBID, TeacherXM, TeacherZKS, TeacherBZ) VALUES (?, ?, 0, ?)"_s,
                {m_ws.kbid, p.name, p.text2}, &error);
            break;
        case BaseKind::Subject:
            id =
                store::Insert(m_db, u"INSERT INTO SubjectSet (KBID, SubjectMC, SubjectJB) VALUES (?, ?, ?)"_s,
                              {m_ws.kbid, p.name, p.level}, &error);
            break;
        case BaseKind::Venue:
            id = store::Insert(m_db, u"INSERT INTO CDSet (KBID, CDMC, CDBS, CDGLY) VALUES (?, ?, ?, ?)"_s,
                               {m_ws.kbid, p.name, p.capacity, p.text2}, &error);
            break;
        case BaseKind::Grade:
            id = store::Insert(m_db, u"INSERT INTO GradeSet (KBID, GradeMC, GradeBZ) VALUES (?, ?, ?)"_s,
                               {m_ws.kbid, p.name, p.text2}, &error);
            break;
        case BaseKind::Class:
            id = store::Insert(
                m_db,
                u"INSERT INTO ClassSet (KBID, ClassMC, GradeID, ClassBZR, ClassZKS) VALUES (?, ?, ?, ?, 0)"_s,
                {m_ws.kbid, p.name, m_ws.Grade(p.gradeRow).Key(), p.text3}, &error);
            break;
    }
    // On failure the function returns before the commit, and m_ws is left untouched.
    if (!id) return error;
    if (QString err = tx.Commit(); !err.isEmpty()) return err;

    // The database gave the new row the largest key, so it takes the next row number.
    switch (kind) {
        case BaseKind::Teacher: {
            TeacherRow r;
            r.id = *id;
            r.name = Std(p.name);
            r.note = Std(p.text2);
            m_ws.teachers.push_back(std::move(r));
            newRow = static_cast<int>(m_ws.teachers.size());
            break;
        }
        case BaseKind::Subject: {
            SubjectRow r;
            r.id = *id;
            r.name = Std(p.name);
            r.level = p.level;
            m_ws.subjects.push_back(std::move(r));
            newRow = static_cast<int>(m_ws.subjects.size());
            break;
        }
        case BaseKind::Venue: {
            VenueRow r;
            r.id = *id;
            r.name = Std(p.name);
            r.capacity = p.capacity;
            r.keeper = Std(p.text2);
            m_ws.venues.push_back(std::move(r));
            newRow = static_cast<int>(m_ws.venues.size());
            break;
        }
        case BaseKind::Grade: {
            GradeRow r;
            // Grades keep their key as a string; SQL calls elsewhere use Key().
            r.id = std::to_string(*id);
            r.name = Std(p.name);
            r.note = Std(p.text2);
            m_ws.grades.push_back(std::move(r));
            newRow = static_cast<int>(m_ws.grades.size());
            break;
        }
        case BaseKind::Class: {
            ClassRow r;
            r.id = *id;
            r.name = Std(p.name);
            r.grade = p.gradeRow;
            r.headTeacher = Std(p.text3);
            // The class's row number comes from AppendClassRow instead of the list size.
            newRow = m_ws.AppendClassRow(std::move(r));
            break;
        }
    }
    return {};
}

// Updates the row by project and key, commits, then copies the values into the m_ws row. Callers
// check the row first.
QString BaseDataService::UpdateRow(BaseKind kind, int row, const Parsed& p) {
    store::Transaction tx(m_db);
    if (!tx.Started()) return tx.Error();
    QString error;
    switch (kind) {
        case BaseKind::Teacher:
            error = store::Exec(
                m_db,
                u"UPDATE TeacherSet SET TeacherXM = ?, TeacherBZ = ? WHERE KBID = ? AND TeacherID = ?"_s,
                {p.name, p.text2, m_ws.kbid, m_ws.Teacher(row).id});
            break;
        case BaseKind::Subject:
            error = store::Exec(
                m_db,
                u"UPDATE SubjectSet SET SubjectMC = ?, SubjectJB = ? WHERE KBID = ? AND SubjectID = ?"_s,
                {p.name, p.level, m_ws.kbid, m_ws.Subject(row).id});
            break;
        case BaseKind::Venue:
            error = store::Exec(
                m_db, u"UPDATE CDSet SET CDMC = ?, CDBS = ?, CDGLY = ? WHERE KBID = ? AND CDID = ?"_s,
                {p.name, p.capacity, p.text2, m_ws.kbid, m_ws.Venue(row).id});
            break;
        case BaseKind::Grade:
            error = store::Exec(
                m_db, u"UPDATE GradeSet SET GradeMC = ?, GradeBZ = ? WHERE KBID = ? AND GradeID = ?"_s,
                {p.name, p.text2, m_ws.kbid, m_ws.Grade(row).Key()});
            break;
        case BaseKind::Class:
            // The class's plan rows and placed lessons keep the GradeID they were stored with.
            error = store::Exec(
                m_db,
                u"UPDATE ClassSet SET ClassMC = ?, GradeID = ?, ClassBZR = ? WHERE KBID = ? AND ClassID = ?"_s,
                {p.name, m_ws.Grade(p.gradeRow).Key(), p.text3, m_ws.kbid, m_ws.Class(row).id});
            break;
    }
    if (!error.isEmpty()) return error;
    if (QString err = tx.Commit(); !err.isEmpty()) return err;

    switch (kind) {
        case BaseKind::Teacher:
            m_ws.Teacher(row).name = Std(p.name);
            m_ws.Teacher(row).note = Std(p.text2);
            break;
        case BaseKind::Subject:
            m_ws.Subject(row).name = Std(p.name);
            m_ws.Subject(row).level = p.level;
            break;
        case BaseKind::Venue:
            m_ws.Venue(row).name = Std(p.name);
            m_ws.Venue(row).capacity = p.capacity;
            m_ws.Venue(row).keeper = Std(p.text2);
            break;
        case BaseKind::Grade:
            m_ws.Grade(row).name = Std(p.name);
            m_ws.Grade(row).note = Std(p.text2);
            break;
        case BaseKind::Class:
            m_ws.Class(row).name = Std(p.name);
            // The class's grade changes in memory as well as in ClassSet.
            m_ws.Class(row).grade = p.gradeRow;
            m_ws.Class(row).headTeacher = Std(p.text3);
            break;
    }
    return {};
}

// The key is read before the row is removed. The table and key column come from TableOf, and the
// m_ws row is removed only after the commit.
QString BaseDataService::DeleteRow(BaseKind kind, int row) {
    const Table t = TableOf(kind);
    int key = 0;
    switch (kind) {
        case BaseKind::Teacher:
            key = m_ws.Teacher(row).id;
            break;
        case BaseKind::Subject:
            key = m_ws.Subject(row).id;
            break;
        case BaseKind::Venue:
            key = m_ws.Venue(row).id;
            break;
        case BaseKind::Grade:
            key = m_ws.Grade(row).Key();
            break;
        case BaseKind::Class:
            key = m_ws.Class(row).id;
            break;
    }
    store::Transaction tx(m_db);
    if (!tx.Started()) return tx.Error();
    if (QString err = store::Exec(m_db, u"DELETE FROM %1 WHERE KBID = ? AND %2 = ?"_s.arg(t.table, t.key),
                                  {m_ws.kbid, key});
        !err.isEmpty())
        return err;
    if (QString err = tx.Commit(); !err.isEmpty()) return err;

    switch (kind) {
        case BaseKind::Teacher:
            m_ws.RemoveTeacherRow(row);
            break;
        case BaseKind::Subject:
            m_ws.RemoveSubjectRow(row);
            break;
        case BaseKind::Venue:
            m_ws.RemoveVenueRow(row);
            break;
        case BaseKind::Grade:
            m_ws.RemoveGradeRow(row);
            break;
        case BaseKind::Class:
            m_ws.RemoveClassRow(row);
            break;
    }
    return {};
}

// Failed when no project is open or the database write fails; Refused for a parse error or a
// duplicate name. Otherwise the result carries the new row.
ChangeResult BaseDataService::Add(BaseKind kind, const Record& values) {
    ChangeResult result;
    if (!m_ws.IsOpen()) return {ChangeResult::Status::Failed, u"没有打开的课表！"_s, 0, {}};
    Parsed p;
    if (!Parse(kind, values, false, p, result.message)) {
        result.status = ChangeResult::Status::Refused;
        return result;
    }
    // Duplicates are found among the names in m_ws, not by querying the database.
    if (RowOfName(kind, p.name) != 0)
        return {ChangeResult::Status::Refused, TextsOf(kind).duplicateName, 0, {}};
    if (QString err = InsertRow(kind, p, result.row); !err.isEmpty())
        return {ChangeResult::Status::Failed, DatabaseFailure(err), 0, {}};
    return result;
}

// The row is checked before parsing. `before` holds the current values, and a parsed record that
// shows the same as them returns Unchanged without any write.
ChangeResult BaseDataService::Edit(BaseKind kind, int row, const Record& values) {
    ChangeResult result;
    result.row = row;
    if (row < 1 || row > Count(kind)) return {ChangeResult::Status::Refused, kNoSelection, row, {}};
    Parsed p;
    if (!Parse(kind, values, false, p, result.message)) {
        result.status = ChangeResult::Status::Refused;
        return result;
    }
    // Finding the row itself is no conflict, so a row may change the case of its own name.
    if (const int other = RowOfName(kind, p.name); other != 0 && other != row)
        return {ChangeResult::Status::Refused, TextsOf(kind).duplicateName, row, {}};
    result.before = Values(kind, row);
    if (p.Shown(kind, m_ws) == result.before) {
        result.status = ChangeResult::Status::Unchanged;
        return result;
    }
    if (QString err = UpdateRow(kind, row, p); !err.isEmpty())
        return {ChangeResult::Status::Failed, DatabaseFailure(err), row, result.before};
    return result;
}

// False for rows out of range. The unsaved grid is scanned first, except for grades, which grid
// entries do not carry. Then each lookup runs a SELECT 1 ... LIMIT 1 query.
bool BaseDataService::InUse(BaseKind kind, int row) const {
    if (row < 1 || row > Count(kind)) return false;
    // Lessons placed since the last save are only in KBGrid.
    const KBGrid& grid = m_ws.grid;
    if (!grid.IsNull() && kind != BaseKind::Grade) {
        for (int c = 1; c <= grid.Classes(); ++c)
            for (int d = 2; d <= grid.Days() + 1; ++d)
                for (int p = 1; p <= grid.Periods(); ++p)
                    for (const LessonEntry& e : grid.Cell(d, p, c)) {
                        // A class is in use when any cell in its column holds an entry.
                        if ((kind == BaseKind::Class && c == row) ||
                            (kind == BaseKind::Teacher && e.teacher == row) ||
                            (kind == BaseKind::Subject && e.subject == row) ||
                            (kind == BaseKind::Venue && e.venue == row))
                            return true;
                    }
    }
    int key = 0;
    switch (kind) {
        case BaseKind::Teacher:
            key = m_ws.Teacher(row).id;
            break;
        case BaseKind::Subject:
            key = m_ws.Subject(row).id;
            break;
        case BaseKind::Venue:
            key = m_ws.Venue(row).id;
            break;
        case BaseKind::Grade:
            key = m_ws.Grade(row).Key();
            break;
        case BaseKind::Class:
            key = m_ws.Class(row).id;
            break;
    }
    for (const UseLookup& l : UseLookups(kind)) {
        // Table and field names are fixed strings from UseLookups placed in the SQL text; the
        // project and key are bound as values.
        QString sql = u"SELECT 1 FROM %1 WHERE KBID = ? AND %2 = ?"_s.arg(QLatin1StringView(l.table),
                                                                          QLatin1StringView(l.field));
        QVariantList values{m_ws.kbid, key};
        if (l.restrictionKind) {
            sql += u" AND SXLX = ?"_s;
            values << QString::fromUtf16(l.restrictionKind);
        }
        QSqlQuery q(m_db);
        // A lookup that cannot run counts as a use: deleting must never orphan references.
        if (!store::Exec(q, sql + u" LIMIT 1"_s, values).isEmpty() || q.next()) return true;
    }
    return false;
}

// Rows that are invalid or in use are refused before anything is written. `before` returns the
// deleted values to the caller.
ChangeResult BaseDataService::Delete(BaseKind kind, int row) {
    if (row < 1 || row > Count(kind)) return {ChangeResult::Status::Refused, kNoSelection, row, {}};
    if (InUse(kind, row)) return {ChangeResult::Status::Refused, TextsOf(kind).inUse, row, {}};
    ChangeResult result;
    result.row = row;
    result.before = Values(kind, row);
    if (QString err = DeleteRow(kind, row); !err.isEmpty())
        return {ChangeResult::Status::Failed, DatabaseFailure(err), row, result.before};
    return result;
}

// A name that already exists updates that row and returns Updated. A parse failure returns
// Rejected with its message, and otherwise a new row is inserted.
ImportRowResult BaseDataService::ImportRow(BaseKind kind, const Record& cells) {
    ImportRowResult result;
    if (!m_ws.IsOpen()) return {ImportRowResult::Status::Failed, u"没有打开的课表！"_s, 0, {}};
    Parsed p;
    if (!Parse(kind, cells, true, p, result.message)) {
        result.status = ImportRowResult::Status::Rejected;
        return result;
    }
    if (const int existing = RowOfName(kind, p.name); existing != 0) {
        // An existing name updates the row's other fields; the stored name stays as it is.
        result.status = ImportRowResult::Status::Updated;
        result.row = existing;
        result.before = Values(kind, existing);
        // The stored spelling of the name is kept even when the sheet writes it differently but
        // RowOfName still matches.
        p.name = result.before.value(0);
        if (QString err = UpdateRow(kind, existing, p); !err.isEmpty())
            return {ImportRowResult::Status::Failed, DatabaseFailure(err), existing, result.before};
        return result;
    }
    if (QString err = InsertRow(kind, p, result.row); !err.isEmpty())
        return {ImportRowResult::Status::Failed, DatabaseFailure(err), 0, {}};
    return result;
}

// Row 1 of the sheet is the header and data rows run from 2 to dataRows+1, with as many columns as
// the kind has headings. Each row commits on its own, so a failed row does not undo earlier ones.
// onRow receives the sheet row number.
ImportSummary BaseDataService::ImportSheet(BaseKind kind, const SpreadsheetReader& sheet,
                                           const RowCallback& onRow) {
    ImportSummary summary;
    summary.dataRows = sheet.DataRowCount();
    const int columns = static_cast<int>(TextsOf(kind).columns.size());
    for (int r = 2; r < 2 + summary.dataRows; ++r) {
        Record cells;
        for (int c = 1; c <= columns; ++c) cells << sheet.Cell(r, c);
        const ImportRowResult result = ImportRow(kind, cells);
        switch (result.status) {
            case ImportRowResult::Status::Inserted:
                ++summary.inserted;
                break;
            case ImportRowResult::Status::Updated:
                ++summary.updated;
                break;
            case ImportRowResult::Status::Rejected:
                ++summary.rejected;
                break;
            case ImportRowResult::Status::Failed:
                ++summary.failed;
                break;
        }
        if (onRow) onRow(r, result);
    }
    return summary;
}

// Writes the headings to row 1 and record n to row n+1. Venue capacity goes in as a number, and
// every other field as text.
void BaseDataService::FillExport(BaseKind kind, SpreadsheetWriter& writer,
                                 const std::function<void()>& onRow) const {
    const KindTexts& texts = TextsOf(kind);
    writer.AddSheet(texts.exportName);
    for (int c = 0; c < texts.widths.size(); ++c) writer.SetColumnWidth(c + 1, texts.widths[c]);
    for (int c = 0; c < texts.columns.size(); ++c) writer.SetCell(1, c + 1, texts.columns[c]);
    const int count = Count(kind);
    for (int row = 1; row <= count; ++row) {
        const Record values = Values(kind, row);
        for (int c = 0; c < values.size(); ++c) {
            if (kind == BaseKind::Venue && c == 1)
                writer.SetNumber(row + 1, c + 1, m_ws.Venue(row).capacity);
            else
                writer.SetCell(row + 1, c + 1, values[c]);
        }
        if (onRow) onRow();
    }
}

// Fills a new sheet and returns whatever writer.Save returns for the path.
QString BaseDataService::Export(BaseKind kind, const QString& path,
                                const std::function<void()>& onRow) const {
    SpreadsheetWriter writer;
    FillExport(kind, writer, onRow);
    return writer.Save(path);
}

}  // namespace kelvora::basedata
