/*
 * Manages whole projects in the database: checking names, creating, renaming, copying ("save as")
 * and deleting them. Copying and deleting both walk the table list of CopiedTables, either copying
 * one project's rows under a new KBSet row or deleting them by KBID. While copying, KeyMaps
 * collects the old and new keys of each grade, class, subject, teacher, venue, student, block and
 * teaching class, so later tables' references point at the copy's own rows.
 * SaveLessonsAsNewProject builds on CopyProject: it copies the stored project, writes an in-memory
 * timetable into the copy, and deletes the copy again if that fails.
 */
#include "services/projects/project_service.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>
#include <array>
#include <vector>

#include "store/projects_table.h"
#include "store/sql.h"
#include "store/working_set_store.h"

namespace kelvora::projects {
namespace {

using namespace Qt::StringLiterals;

// What a field refers to; a copied project gets its own keys for each kind.
enum class Ref { None, Grade, Class, Subject, Teacher, Venue, ByRestrictionKind, Student, Block, TeachingClass };
// Size of KeyMaps: one slot per Ref enumerator, ten in all, because maps are indexed by
// size_t(ref). Adding a Ref requires raising this number.
constexpr int kRefKinds = 10;

// One copied column: its name, and the kind of key it holds, which decides whether its value is
// copied as is or translated.
struct FieldSpec {
    const char* name;
    Ref ref;
};

// The key column is read to record each row's old-to-new key but is never inserted, so the
// database assigns the copy's keys.
struct TableSpec {
    const char* table;
    const char* key;
    std::vector<FieldSpec> fields;
    Ref produces;     // the kind of thing the table's rows are (None for the others)
    bool stepPerRow;  // the progress bar advances once per row of this table
};

// Per-project tables in copy order: things before the tables that refer to them.
const std::vector<TableSpec>& CopiedTables() {
    // The order matters twice. CopyTable can translate a reference only when the kind's producing
    // table came earlier (GradeSet before ClassSet, XSSet and ZBSD before JXBSet, JXBSet before
    // JXBXS). DeleteProject also deletes in this order before removing the KBSet row. There are 26
    // tables, eight of which advance the progress bar per row.
    static const std::vector<TableSpec> kTables = {
        {"SJSet", "SJID", {{"JS", Ref::None}, {"SJ", Ref::None}}, Ref::None, false},
        {"TeacherSet",
         "TeacherID",
         {{"TeacherXM", Ref::None}, {"TeacherZKS", Ref::None}, {"TeacherBZ", Ref::None}},
         Ref::Teacher,
         false},
        {"SubjectSet",
         "SubjectID",
         {{"SubjectMC", Ref::None}, {"SubjectJB", Ref::None}},
         Ref::Subject,
         false},
        {"CDSet",
         "CDID",
         {{"CDMC", Ref::None}, {"CDBS", Ref::None}, {"CDGLY", Ref::None}},
         Ref::Venue,
         false},
        {"GradeSet", "GradeID", {{"GradeMC", Ref::None}, {"GradeBZ", Ref::None}}, Ref::Grade, false},
        {"ClassSet",
         "ClassID",
         {{"ClassMC", Ref::None}, {"GradeID", Ref::Grade}, {"ClassBZR", Ref::None}, {"ClassZKS", Ref::None}},
         Ref::Class,
         true},
        {"ClassPlan",
         "ClassPlanID",
         {{"GradeID", Ref::Grade},
          {"ClassID", Ref::Class},
          {"SubjectID", Ref::Subject},
          {"TeacherID", Ref::Teacher},
          {"SubjectJB", Ref::None},
          {"ZZXKS", Ref::None},
          {"SXWKS", Ref::None},
          {"WZXKS", Ref::None},
          {"YXSD", Ref::None},
          {"TBSubjectID", Ref::Subject},
          {"ZZXZXJS", Ref::None},
          {"SXWZXJS", Ref::None},
          {"WZXZXJS", Ref::None},
          // The manual counts travel with the lessons' ManualKE marks, so the copy's counters
          // agree with its lessons.
          {"MZZXZXJS", Ref::None},
          {"MSXWZXJS", Ref::None},
          {"MWZXZXJS", Ref::None}},
         Ref::None,
         true},
        {"TeacherHC",
         "TeacherHCID",
         {{"TeacherID", Ref::Teacher}, {"HCTeacherID", Ref::Teacher}},
         Ref::None,
         true},
        {"KBSX",
         "KBSXID",
         {{"SXLX", Ref::None},
          {"SXID", Ref::ByRestrictionKind},
          {"PKYN", Ref::None},
          {"ZS", Ref::None},
          {"JS", Ref::None}},
         Ref::None,
         true},
        {"LTKE",
         "LTKEID",
         {{"ClassID", Ref::Class},
          {"SubjectID", Ref::Subject},
          {"LTJS", Ref::None},
          {"LTCS", Ref::None},
          {"APSD", Ref::None}},
         Ref::None,
         true},
        {"CDKE",
         "CDKEID",
         {{"ClassID", Ref::Class}, {"SubjectID", Ref::Subject}, {"CDID", Ref::Venue}, {"SYCDFS", Ref::None}},
         Ref::None,
         true},
        {"HBKE",
         "HBKEID",
         {{"GroupMC", Ref::None},
          {"ClassID", Ref::Class},
          {"SubjectID", Ref::Subject},
          {"TeacherID", Ref::Teacher}},
         Ref::None,
         true},
        {"ClassKB",
         "ClassKBID",
         {{"GradeID", Ref::Grade},
          {"ClassID", Ref::Class},
          {"ZS", Ref::None},
          {"JS", Ref::None},
          {"SubjectID", Ref::Subject},
          {"TeacherID", Ref::Teacher},
          {"CDID", Ref::Venue},
          {"YXSD", Ref::None},
          {"ManualKE", Ref::None},
          {"LTJS", Ref::None},
          {"ZXKS", Ref::None}},
         Ref::None,
         true},
        // The term (a schema extension) travels with its project.
        {"KBTerm", "KBTermID", {{"XQKSRQ", Ref::None}, {"XQZS", Ref::None}}, Ref::None, false},
        {"KBTermDay", "KBTermDayID", {{"RQ", Ref::None}, {"XQ", Ref::None}}, Ref::None, false},
        // Absences and dated changes (schema extensions) travel with their project too.
        {"KBAbsence",
         "KBAbsenceID",
         {{"TeacherID", Ref::Teacher}, {"KSRQ", Ref::None}, {"JSRQ", Ref::None}, {"QJJC", Ref::None},
          {"QJYY", Ref::None}},
         Ref::None,
         false},
        {"KBChange",
         "KBChangeID",
         {{"TKLX", Ref::None},
          {"RQ", Ref::None},
          {"JS", Ref::None},
          {"ClassID", Ref::Class},
          {"SubjectID", Ref::Subject},
          {"TeacherID", Ref::Teacher},
          {"DKTeacherID", Ref::Teacher},
          {"DHRQ", Ref::None},
          {"DHJS", Ref::None},
          {"DHSubjectID", Ref::Subject},
          {"DHTeacherID", Ref::Teacher},
          {"BZ", Ref::None}},
         Ref::None,
         false},
        // Students, their choices, walking settings, blocks and teaching classes (schema extensions).
        {"XSSet",
         "XSID",
         {{"XH", Ref::None}, {"XSXM", Ref::None}, {"XB", Ref::None}, {"ClassID", Ref::Class}},
         Ref::Student,
         false},
        {"XSXK", "XSXKID", {{"XSID", Ref::Student}, {"SubjectID", Ref::Subject}, {"XKJB", Ref::None}}, Ref::None, false},
        {"ZBSet",
         "ZBSetID",
         {{"GradeID", Ref::Grade}, {"ZBMS", Ref::None}, {"ZXRS", Ref::None}, {"ZDRS", Ref::None}, {"SDS", Ref::None}},
         Ref::None,
         false},
        {"ZBKC",
         "ZBKCID",
         {{"GradeID", Ref::Grade}, {"SubjectID", Ref::Subject}, {"XKJB", Ref::None}, {"ZKS", Ref::None}},
         Ref::None,
         false},
        {"ZBJS",
         "ZBJSID",
         {{"GradeID", Ref::Grade}, {"SubjectID", Ref::Subject}, {"TeacherID", Ref::Teacher}, {"ZDKS", Ref::None}},
         Ref::None,
         false},
        {"ZBCD", "ZBCDID", {{"GradeID", Ref::Grade}, {"CDID", Ref::Venue}, {"ZWS", Ref::None}}, Ref::None, false},
        {"ZBSD", "ZBSDID", {{"GradeID", Ref::Grade}, {"SDMC", Ref::None}, {"ZKS", Ref::None}}, Ref::Block, false},
        {"JXBSet",
         "JXBID",
         {{"GradeID", Ref::Grade},
          {"JXBMC", Ref::None},
          {"SubjectID", Ref::Subject},
          {"XKJB", Ref::None},
          {"TeacherID", Ref::Teacher},
          {"CDID", Ref::Venue},
          {"ZBSDID", Ref::Block},
          {"SDBZ", Ref::None},
          {"ClassID", Ref::Class}},
         Ref::TeachingClass,
         false},
        {"JXBXS", "JXBXSID", {{"JXBID", Ref::TeachingClass}, {"XSID", Ref::Student}}, Ref::None, false},
    };
    return kTables;
}

// Maps a restriction's SXLX kind to the kind of thing its SXID names. Any other kind gives None,
// and that SXID is then copied as 0.
Ref RestrictionTarget(const QString& kind) {
    if (kind == QStringView(store::kTeacherRestriction)) return Ref::Teacher;
    if (kind == QStringView(store::kSubjectRestriction)) return Ref::Subject;
    if (kind == QStringView(store::kClassRestriction)) return Ref::Class;
    if (kind == QStringView(store::kVenueRestriction)) return Ref::Venue;
    return Ref::None;
}

using KeyMaps = std::array<QHash<int, int>, kRefKinds>;

// Copies the rows of one table from `source` to `target`, re-pointing references through `maps`
// (a key with no counterpart becomes 0) and recording the new keys of the table's own things.
QString CopyTable(const QSqlDatabase& db, const TableSpec& t, int source, int target, KeyMaps& maps,
                  const std::function<void()>& rowStep) {
    // The column list is shared by the SELECT and the INSERT, so read values and bound values line
    // up by index.
    QStringList names;
    for (const FieldSpec& f : t.fields) names << QLatin1StringView(f.name);
    const QString table = QLatin1StringView(t.table);
    const QString key = QLatin1StringView(t.key);

    // Read first, then write: the copy never reads its own new rows.
    std::vector<std::pair<int, QVariantList>> rows;
    {
        QSqlQuery select(db);
        select.setForwardOnly(true);
        // Rows are read in key order; the key is column 0 and field i is column i + 1.
        const QString sql =
            u"SELECT %1, %2 FROM %3 WHERE KBID = ? ORDER BY %1"_s.arg(key, names.join(u", "_s), table);
        if (QString err = store::Exec(select, sql, {source}); !err.isEmpty()) return err;
        while (select.next()) {
            QVariantList values;
            for (int i = 0; i < names.size(); ++i) values << select.value(i + 1);
            rows.emplace_back(select.value(0).toInt(), std::move(values));
        }
    }
    QSqlQuery insert(db);
    // One placeholder for KBID plus one per field; the statement is prepared once and reused for
    // every row.
    QStringList marks(names.size() + 1, u"?"_s);
    const QString sql =
        u"INSERT INTO %1 (KBID, %2) VALUES (%3)"_s.arg(table, names.join(u", "_s), marks.join(u", "_s));
    if (!insert.prepare(sql)) return insert.lastError().text() + u" ["_s + sql + u']';
    for (auto& [oldKey, values] : rows) {
        insert.addBindValue(target);
        for (size_t i = 0; i < t.fields.size(); ++i) {
            Ref ref = t.fields[i].ref;
            // A restriction's SXID takes its kind from the row's SXLX. This works only because
            // SXLX is the first field of KBSX.
            if (ref == Ref::ByRestrictionKind)
                ref = RestrictionTarget(values[0].toString());  // SXLX comes first
            // The test uses the declared ref, so an SXID whose kind is unknown goes to the else
            // branch and binds 0 instead of its old value.
            if (t.fields[i].ref == Ref::None) {
                const QVariant& v = values[qsizetype(i)];
                // Text columns hold no NULL: an empty text read back may come as a null string.
                insert.addBindValue(
                    v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(u""_s) : v);
            } else {
                // Example: if TeacherSet rows 5 and 9 became 31 and 32, a TeacherID of 9 is
                // written as 32, while 0 or an uncopied key such as 7 is written as 0.
                insert.addBindValue(
                    ref == Ref::None ? 0 : maps[size_t(ref)].value(values[qsizetype(i)].toInt(), 0));
            }
        }
        if (!insert.exec()) return insert.lastError().text() + u" ["_s + sql + u']';
        // The new key is recorded from the insert so that later tables can translate references to
        // this row.
        if (t.produces != Ref::None) maps[size_t(t.produces)].insert(oldKey, insert.lastInsertId().toInt());
        if (t.stepPerRow && rowStep) rowStep();
    }
    return {};
}

// Puts the operation's heading on the line above the database's error text.
QString WithContext(const QString& what, const QString& err) { return what + u"\n"_s + err; }

// The refusal when the name clash cannot be checked: storing without the check could duplicate a name.
QString NameCheckFailed(const QString& err) { return WithContext(u"无法检查课表名称是否重复，未作任何修改。"_s, err); }

// Length is counted in UTF-16 units of the trimmed name, and the same count appears in the
// message.
QString NameTooLong(const QString& trimmed) {
    return u"课表名称太长（%1个字），最多%2个字，请重新输入！"_s.arg(trimmed.size())
        .arg(kProjectNameMaxLength);
}

// Empty when no other project has the name; else the message to show.
QString NameClash(const QSqlDatabase& db, const QString& trimmed) {
    // A lookup error takes precedence over the lookup result, so a failed check never lets the
    // name through.
    QString err;
    const bool exists = store::FindProjectByName(db, trimmed, &err).has_value();
    if (!err.isEmpty()) return NameCheckFailed(err);
    return exists ? QString::fromUtf16(kNameExistsMessage) : QString();
}

}  // namespace

// With years a and b and a term text T, the result is "a-b学年度T课程表"; only the term is trimmed.
QString GeneratedProjectName(int firstYear, int secondYear, const QString& term) {
    return u"%1-%2学年度%3课程表"_s.arg(firstYear).arg(secondYear).arg(term.trimmed());
}

// The name is trimmed once, and each check sees the trimmed text: empty, then too long, then
// already used by another project.
QString CheckNewName(const QSqlDatabase& db, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QString::fromUtf16(kNameEmptyMessage);
    if (trimmed.size() > kProjectNameMaxLength) return NameTooLong(trimmed);
    return NameClash(db, trimmed);
}

// Unlike CheckNewName, this check excludes the project's own row, so keeping the current name, or
// a form NameEquals treats as equal, passes.
QString CheckRename(const QSqlDatabase& db, int kbid, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QString::fromUtf16(kNameEmptyMessage);
    if (trimmed.size() > kProjectNameMaxLength) return NameTooLong(trimmed);
    QSqlQuery q(db);
    const QString err =
        store::Exec(q, u"SELECT KBID FROM KBSet WHERE KBID <> ? AND "_s + store::NameEquals(u"KBMC"_s),
                    {kbid, store::FoldName(trimmed)});
    if (!err.isEmpty()) return NameCheckFailed(err);
    // An empty result can also mean the query failed while stepping, so the error is checked
    // before the name is reported free.
    if (q.next()) return QString::fromUtf16(kNameExistsMessage);
    if (q.lastError().isValid()) return NameCheckFailed(q.lastError().text());
    return {};
}

// The source name is compared exactly and untrimmed, before the length check, so resubmitting the
// same name gets its own message even when it is too long.
QString CheckSaveAsName(const QSqlDatabase& db, const QString& sourceName, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QString::fromUtf16(kSaveAsEmptyMessage);
    if (trimmed == sourceName) return QString::fromUtf16(kSaveAsSameMessage);
    if (trimmed.size() > kProjectNameMaxLength) return NameTooLong(trimmed);
    return NameClash(db, trimmed);
}

ProjectOutcome CreateProject(const QSqlDatabase& db, const QString& name) {
    // The name is checked before the transaction starts. The new row stores the trimmed name with
    // the FormatInput defaults: periods 1, 4, 4, 2, no weekend days, cells 66 by 30.
    if (QString refusal = CheckNewName(db, name); !refusal.isEmpty()) return {0, refusal};
    store::Transaction tx(db);
    if (!tx.Started()) return {0, WithContext(u"新建课表失败。"_s, tx.Error())};
    QString err;
    const auto kbid =
        store::Insert(db,
                      u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, "
                      "ColW, RowH, OpenFlag) VALUES (?, 1, 4, 4, 2, 0, 0, 66, 30, 0)"_s,
                      {name.trimmed()}, &err);
    if (!kbid) return {0, WithContext(u"新建课表失败。"_s, err)};
    // Marking the new project open happens before Commit, in the same transaction as the insert.
    if (err = store::MarkProjectOpen(db, *kbid); !err.isEmpty())
        return {0, WithContext(u"新建课表失败。"_s, err)};
    if (err = tx.Commit(); !err.isEmpty()) return {0, WithContext(u"新建课表失败。"_s, err)};
    return {*kbid, {}};
}

QString RenameProject(const QSqlDatabase& db, int kbid, const QString& name) {
    if (QString refusal = CheckRename(db, kbid, name); !refusal.isEmpty()) return refusal;
    // A single UPDATE with no transaction of its own, so the name check and the write are separate
    // statements.
    if (QString err = store::Exec(db, u"UPDATE KBSet SET KBMC = ? WHERE KBID = ?"_s, {name.trimmed(), kbid});
        !err.isEmpty())
        return WithContext(u"课表重命名失败。"_s, err);
    return {};
}

// Counts the progress steps CopyProject takes: every source row of the stepPerRow tables, plus one
// step per table. The fixed 27 is one step after the KBSet insert plus one after each of the 26
// listed tables. A failing count adds 0.
int CopySteps(const QSqlDatabase& db, int sourceKbid) {
    int rows = 0;
    for (const TableSpec& t : CopiedTables())
        if (t.stepPerRow)
            rows += store::QueryInt(
                        db, u"SELECT COUNT(*) FROM %1 WHERE KBID = ?"_s.arg(QLatin1StringView(t.table)),
                        {sourceKbid})
                        .value_or(0);
    // One step after each table copied (KBSet and the thirteen others), one per row re-pointed.
    return rows + 16 + 2 + 9;  // + KBAbsence, KBChange and the nine elective-class tables
}

ProjectOutcome CopyProject(const QSqlDatabase& db, int sourceKbid, const QString& newName,
                           const CopyOptions& options) {
    const auto source = store::FindProject(db, sourceKbid);
    if (!source) return {0, u"课表不存在。"_s};
    if (QString refusal = CheckSaveAsName(db, source->name, newName); !refusal.isEmpty()) return {0, refusal};

    // The total is counted before copying, and step() never reports more than it.
    const int total = CopySteps(db, sourceKbid);
    int done = 0;
    auto step = [&] {
        ++done;
        if (options.progress) options.progress(std::min(done, total), total);
    };
    const QString failed = u"课表另存失败，数据库没有改变。"_s;

    store::Transaction tx(db);
    if (!tx.Started()) return {0, WithContext(failed, tx.Error())};
    QString err;
    // The KBSet row takes the source's format and cell size, under the trimmed new name and not
    // marked open.
    const auto target = store::Insert(
        db,
        u"INSERT INTO KBSet (KBMC, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, RowH, "
        "OpenFlag) SELECT ?, ZAOSHANG, SHANGWU, XIAWU, WANSHANG, XING6, XING7, ColW, RowH, 0 "
        "FROM KBSet WHERE KBID = ?"_s,
        {newName.trimmed(), sourceKbid}, &err);
    if (!target) return {0, WithContext(failed, err)};
    step();
    // The key maps start empty and fill table by table, in CopiedTables order.
    KeyMaps maps;
    for (const TableSpec& t : CopiedTables()) {
        if (err = CopyTable(db, t, sourceKbid, *target, maps, step); !err.isEmpty())
            return {0, WithContext(failed, err)};
        step();
    }
    if (options.markOpen) {
        if (err = store::MarkProjectOpen(db, *target); !err.isEmpty()) return {0, WithContext(failed, err)};
    }
    if (err = tx.Commit(); !err.isEmpty()) return {0, WithContext(failed, err)};
    // Completion is reported only after the commit has succeeded.
    if (options.progress) options.progress(total, total);
    return {*target, {}};
}

// Removes the project's rows from every listed table, then its KBSet row, in one transaction.
// Returns the key of the project to show next.
ProjectOutcome DeleteProject(const QSqlDatabase& db, int kbid) {
    const auto project = store::FindProject(db, kbid);
    if (!project) return {0, u"课表不存在。"_s};
    const QString failed = u"删除课表失败，数据库没有改变。"_s;
    store::Transaction tx(db);
    if (!tx.Started()) return {0, WithContext(failed, tx.Error())};
    for (const TableSpec& t : CopiedTables()) {
        const QString sql = u"DELETE FROM %1 WHERE KBID = ?"_s.arg(QLatin1StringView(t.table));
        if (QString err = store::Exec(db, sql, {kbid}); !err.isEmpty()) return {0, WithContext(failed, err)};
    }
    if (QString err = store::Exec(db, u"DELETE FROM KBSet WHERE KBID = ?"_s, {kbid}); !err.isEmpty())
        return {0, WithContext(failed, err)};
    // The next project in key order, or the one before when the last one went.
    int next = store::QueryInt(db, u"SELECT MIN(KBID) FROM KBSet WHERE KBID > ?"_s, {kbid}).value_or(0);
    // Example: with projects 2, 5 and 8, deleting 5 picks 8 and deleting 8 picks 5. Deleting the
    // only project gives 0, and nothing is marked open.
    if (next == 0)
        next = store::QueryInt(db, u"SELECT MAX(KBID) FROM KBSet WHERE KBID < ?"_s, {kbid}).value_or(0);
    // The open mark moves only when the deleted project held it.
    if (project->openFlag && next != 0) {
        if (QString err = store::MarkProjectOpen(db, next); !err.isEmpty())
            return {0, WithContext(failed, err)};
    }
    if (QString err = tx.Commit(); !err.isEmpty()) return {0, WithContext(failed, err)};
    return {next, {}};
}

namespace {

// True when `a` and `b` hold the same things in the same row order, so that row numbers (the
// lessons' references) mean the same in both.
bool SameRows(const WorkingSet& a, const WorkingSet& b) {
    // Two lists match when they have the same length and the same name at each index.
    auto names = [](const auto& x, const auto& y) {
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].name != y[i].name) return false;
        return true;
    };
    if (!names(a.teachers, b.teachers) || !names(a.subjects, b.subjects) || !names(a.venues, b.venues) ||
        !names(a.grades, b.grades) || !names(a.classes, b.classes) || a.plan.size() != b.plan.size())
        return false;
    // Plan rows must agree in class, subject and teacher at each index. The format comparison does
    // not include the cell size.
    for (size_t i = 0; i < a.plan.size(); ++i)
        if (a.plan[i].klass != b.plan[i].klass || a.plan[i].subject != b.plan[i].subject ||
            a.plan[i].teacher != b.plan[i].teacher)
            return false;
    const ProjectFormat &f = a.format, &g = b.format;
    return f.early == g.early && f.morning == g.morning && f.afternoon == g.afternoon && f.evening == g.evening &&
           f.saturday == g.saturday && f.sunday == g.sunday;
}

}  // namespace

// The copy is made from the stored project, not from `ws`. It is therefore loaded again and
// compared before the in-memory lessons are written into it.
ProjectOutcome SaveLessonsAsNewProject(const QSqlDatabase& db, const WorkingSet& ws, const QString& newName) {
    if (QString refusal = CheckSaveAsName(db, QString::fromStdString(ws.kbmc), newName); !refusal.isEmpty())
        return {0, refusal};
    // CopyProject commits its own transaction, so any later failure must be undone by deleting the
    // copy.
    const ProjectOutcome copy = CopyProject(db, ws.kbid, newName);
    if (!copy.Ok()) return copy;
    WorkingSet target;
    QString error = store::LoadWorkingSet(db, copy.kbid, target);
    if (error.isEmpty() && !SameRows(ws, target))
        error = u"课表的基础数据、教学计划或格式在打开之后也已改变，排课结果无法对应。"_s;
    if (error.isEmpty()) {
        // Only the grid and the plan's executed and manual counters come from `ws`; everything
        // else stays as copied. SameRows has ensured equal plan sizes, so each index is valid in
        // both.
        target.grid = ws.grid;
        for (size_t i = 0; i < target.plan.size(); ++i) {
            target.plan[i].executed = ws.plan[i].executed;
            target.plan[i].manual = ws.plan[i].manual;
        }
        error = store::SaveWorkingSet(db, target);
    }
    if (!error.isEmpty()) {
        // The undo's own errors are ignored. Deleting the copy passes the open mark to a
        // neighbouring project when the copy held it, so the source is marked open again.
        DeleteProject(db, copy.kbid);
        store::MarkProjectOpen(db, ws.kbid);
        return {0, WithContext(u"另存为新课表失败，没有保存。"_s, error)};
    }
    return copy;
}

}  // namespace kelvora::projects
