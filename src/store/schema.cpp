#include "store/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "store/account_state.h"
#include "store/accounts.h"
#include "store/sql.h"

namespace kelvora::store {
namespace {

struct Field {
    const char* name;
    const char* type;  // "key", "int" or "text"
};
struct Table {
    const char* name;
    std::vector<Field> fields;
};

// The term of a project: first day of teaching (XQKSRQ, "YYYY-MM-DD") and number of weeks (XQZS).
// At most one row per project; a project without a row has no term yet.
const Table kTermTable = {
    "KBTerm", {{"KBTermID", "key"}, {"KBID", "int"}, {"XQKSRQ", "text"}, {"XQZS", "int"}}};

// The special days of a term: RQ ("YYYY-MM-DD") is a holiday with no lessons (XQ 0), or a
// make-up day taught with the timetable of weekday XQ (1 Monday .. 7 Sunday), as 调休 makes a
// Sunday a working day. One row per date.
const Table kTermDayTable = {
    "KBTermDay", {{"KBTermDayID", "key"}, {"KBID", "int"}, {"RQ", "text"}, {"XQ", "int"}}};

// A teacher's absence (KSRQ..JSRQ, whole days or the periods QJJC "3,4") with its reason QJYY, and
// the dated changes made for single lessons (TKLX 1 代课, 2 调课, 3 停课, 4 自习): the lesson at RQ/JS
// of ClassID (SubjectID, TeacherID), the substitute or supervisor DKTeacherID, and for a swap the
// other lesson DHRQ/DHJS (DHSubjectID, DHTeacherID). The permanent timetable stays as it is.
const Table kAbsenceTable = {"KBAbsence",
                             {{"KBAbsenceID", "key"},
                              {"KBID", "int"},
                              {"TeacherID", "int"},
                              {"KSRQ", "text"},
                              {"JSRQ", "text"},
                              {"QJJC", "text"},
                              {"QJYY", "text"}}};
const Table kChangeTable = {"KBChange",
                            {{"KBChangeID", "key"},
                             {"KBID", "int"},
                             {"TKLX", "int"},
                             {"RQ", "text"},
                             {"JS", "int"},
                             {"ClassID", "int"},
                             {"SubjectID", "int"},
                             {"TeacherID", "int"},
                             {"DKTeacherID", "int"},
                             {"DHRQ", "text"},
                             {"DHJS", "int"},
                             {"DHSubjectID", "int"},
                             {"DHTeacherID", "int"},
                             {"BZ", "text"}}};

// Elective teaching classes (选科走班): students and their choices, a grade's walking settings, and
// the teaching classes and blocks formed from them. See schema.h for the fields.
const std::vector<Table>& ZoubanTables() {
    static const std::vector<Table> kTables = {
        {"XSSet",
         {{"XSID", "key"}, {"KBID", "int"}, {"XH", "text"}, {"XSXM", "text"}, {"XB", "text"}, {"ClassID", "int"}}},
        {"XSXK", {{"XSXKID", "key"}, {"KBID", "int"}, {"XSID", "int"}, {"SubjectID", "int"}, {"XKJB", "int"}}},
        {"ZBSet",
         {{"ZBSetID", "key"}, {"KBID", "int"}, {"GradeID", "int"}, {"ZBMS", "text"}, {"ZXRS", "int"},
          {"ZDRS", "int"}, {"SDS", "int"}}},
        {"ZBKC",
         {{"ZBKCID", "key"}, {"KBID", "int"}, {"GradeID", "int"}, {"SubjectID", "int"}, {"XKJB", "int"},
          {"ZKS", "int"}}},
        {"ZBJS",
         {{"ZBJSID", "key"}, {"KBID", "int"}, {"GradeID", "int"}, {"SubjectID", "int"}, {"TeacherID", "int"},
          {"ZDKS", "int"}}},
        {"ZBCD", {{"ZBCDID", "key"}, {"KBID", "int"}, {"GradeID", "int"}, {"CDID", "int"}, {"ZWS", "int"}}},
        {"ZBSD", {{"ZBSDID", "key"}, {"KBID", "int"}, {"GradeID", "int"}, {"SDMC", "text"}, {"ZKS", "int"}}},
        {"JXBSet",
         {{"JXBID", "key"}, {"KBID", "int"}, {"GradeID", "int"}, {"JXBMC", "text"}, {"SubjectID", "int"},
          {"XKJB", "int"}, {"TeacherID", "int"}, {"CDID", "int"}, {"ZBSDID", "int"}, {"SDBZ", "int"},
          {"ClassID", "int"}}},
        {"JXBXS", {{"JXBXSID", "key"}, {"KBID", "int"}, {"JXBID", "int"}, {"XSID", "int"}}},
    };
    return kTables;
}

const std::vector<Table>& Tables() {
    static const std::vector<Table> kTables = {
        {"ManageZH", {{"ZHID", "key"}, {"ZHM", "text"}, {"ZHMM", "text"}, {"ZHLX", "text"}}},
        {"KBSet",
         {{"KBID", "key"}, {"KBMC", "text"}, {"ZAOSHANG", "int"}, {"SHANGWU", "int"}, {"XIAWU", "int"},
          {"WANSHANG", "int"}, {"XING6", "int"}, {"XING7", "int"}, {"ColW", "int"}, {"RowH", "int"},
          {"OpenFlag", "int"}}},
        {"SJSet", {{"SJID", "key"}, {"KBID", "int"}, {"JS", "int"}, {"SJ", "text"}}},
        {"TeacherSet",
         {{"TeacherID", "key"}, {"KBID", "int"}, {"TeacherXM", "text"}, {"TeacherZKS", "int"},
          {"TeacherBZ", "text"}}},
        {"SubjectSet", {{"SubjectID", "key"}, {"KBID", "int"}, {"SubjectMC", "text"}, {"SubjectJB", "int"}}},
        {"CDSet",
         {{"CDID", "key"}, {"KBID", "int"}, {"CDMC", "text"}, {"CDBS", "int"}, {"CDGLY", "text"}}},
        {"GradeSet", {{"GradeID", "key"}, {"KBID", "int"}, {"GradeMC", "text"}, {"GradeBZ", "text"}}},
        {"ClassSet",
         {{"ClassID", "key"}, {"KBID", "int"}, {"ClassMC", "text"}, {"GradeID", "int"}, {"ClassBZR", "text"},
          {"ClassZKS", "int"}}},
        {"ClassPlan",
         {{"ClassPlanID", "key"}, {"KBID", "int"}, {"GradeID", "int"}, {"ClassID", "int"},
          {"SubjectID", "int"}, {"TeacherID", "int"}, {"SubjectJB", "int"}, {"ZZXKS", "int"},
          {"SXWKS", "int"}, {"WZXKS", "int"}, {"YXSD", "int"}, {"TBSubjectID", "int"},
          {"ZZXZXJS", "int"}, {"SXWZXJS", "int"}, {"WZXZXJS", "int"}, {"MZZXZXJS", "int"},
          {"MSXWZXJS", "int"}, {"MWZXZXJS", "int"}}},
        {"KBSX",
         {{"KBSXID", "key"}, {"KBID", "int"}, {"SXLX", "text"}, {"SXID", "int"}, {"ZS", "int"},
          {"JS", "int"}, {"PKYN", "int"}}},
        {"TeacherHC", {{"TeacherHCID", "key"}, {"KBID", "int"}, {"TeacherID", "int"}, {"HCTeacherID", "int"}}},
        {"LTKE",
         {{"LTKEID", "key"}, {"KBID", "int"}, {"ClassID", "int"}, {"SubjectID", "int"}, {"LTJS", "int"},
          {"LTCS", "int"}, {"APSD", "text"}}},
        {"CDKE",
         {{"CDKEID", "key"}, {"KBID", "int"}, {"ClassID", "int"}, {"SubjectID", "int"}, {"CDID", "int"},
          {"SYCDFS", "int"}}},
        {"HBKE",
         {{"HBKEID", "key"}, {"KBID", "int"}, {"GroupMC", "text"}, {"ClassID", "int"}, {"SubjectID", "int"},
          {"TeacherID", "int"}}},
        {"ClassKB",
         {{"ClassKBID", "key"}, {"KBID", "int"}, {"GradeID", "int"}, {"ClassID", "int"}, {"ZS", "int"},
          {"JS", "int"}, {"SubjectID", "int"}, {"TeacherID", "int"}, {"CDID", "int"}, {"YXSD", "int"},
          {"ManualKE", "int"}, {"LTJS", "int"}, {"ZXKS", "int"}}},
        {"SYSPKSet", {{"SetID", "key"}, {"SETNAME", "text"}, {"SETVALUE", "int"}}},
        {"PrintSet",
         {{"SetID", "key"}, {"SETNAME", "text"}, {"SETVALUE1", "text"}, {"SETVALUE2", "text"},
          {"SETVALUE3", "text"}}},
        // Extension: the term of a project (see TermTableStep below).
        kTermTable,
        // Extension: absences and dated changes (see AbsenceTablesStep below).
        kAbsenceTable,
        kChangeTable,
        // Extension: holidays and make-up days of the term (see TermDayTableStep below).
        kTermDayTable,
    };
    static const std::vector<Table> kAll = [] {
        std::vector<Table> all = kTables;
        // Extension: elective teaching classes (see ZoubanTablesStep below).
        all.insert(all.end(), ZoubanTables().begin(), ZoubanTables().end());
        return all;
    }();
    return kAll;
}

// Indexes on the fields every project-scoped read filters by.
const std::vector<std::pair<const char*, const char*>>& Indexes() {
    static const std::vector<std::pair<const char*, const char*>> kIndexes = {
        {"ClassKB", "KBID, ClassID"}, {"ClassPlan", "KBID, ClassID"}, {"KBSX", "KBID, SXLX, SXID"},
        {"TeacherSet", "KBID"},       {"SubjectSet", "KBID"},         {"CDSet", "KBID"},
        {"GradeSet", "KBID"},         {"ClassSet", "KBID"},           {"SJSet", "KBID, JS"},
        {"TeacherHC", "KBID"},        {"LTKE", "KBID"},               {"CDKE", "KBID"},
        {"HBKE", "KBID"},
        {"KBTerm", "KBID"},
        {"KBAbsence", "KBID"},
        {"KBChange", "KBID, RQ"},
        {"XSSet", "KBID, ClassID"},
        {"XSXK", "KBID, XSID"},
        {"ZBSet", "KBID, GradeID"},
        {"ZBKC", "KBID, GradeID"},
        {"ZBJS", "KBID, GradeID"},
        {"ZBCD", "KBID, GradeID"},
        {"ZBSD", "KBID, GradeID"},
        {"JXBSet", "KBID, GradeID"},
        {"JXBXS", "KBID, JXBID"},
        {"KBTermDay", "KBID"},
    };
    return kIndexes;
}

QString CreateTableSql(const Table& t, bool postgres) {
    QStringList cols;
    for (const Field& f : t.fields) {
        const QString type = QLatin1StringView(f.type);
        QString decl;
        if (type == "key"_L1)
            decl = postgres ? u"SERIAL PRIMARY KEY"_s : u"INTEGER PRIMARY KEY AUTOINCREMENT"_s;
        else if (type == "int"_L1)
            decl = u"INTEGER NOT NULL DEFAULT 0"_s;
        else if (postgres)
            // Code-point order and A-Z-only case folding, as SQLite compares text.
            decl = u"TEXT COLLATE \"C\" NOT NULL DEFAULT ''"_s;
        else
            decl = u"TEXT NOT NULL DEFAULT ''"_s;
        cols << QLatin1StringView(f.name) + u' ' + decl;
    }
    return u"CREATE TABLE "_s + QLatin1StringView(t.name) + u" ("_s + cols.join(u", "_s) + u')';
}

QString CreateIndexSql(const char* table, const char* fields, int n) {
    return u"CREATE INDEX idx_%1_%2 ON %3 (%4)"_s.arg(QLatin1StringView(table))
        .arg(n)
        .arg(QLatin1StringView(table), QLatin1StringView(fields));
}

bool HasTable(const QSqlDatabase& db, const QString& table) {
    if (DialectOf(db) == Dialect::PostgreSQL)
        return QueryInt(db, u"SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END"_s, {table.toLower()}) == 1;
    return db.tables().contains(table, Qt::CaseInsensitive);
}

// Schema extension step "term": databases made before projects had a term get the KBTerm table.
// Its index is named apart from the numbered ones CreateSchema makes.
QString TermTableStep(const QSqlDatabase& db, bool postgres) {
    if (HasTable(db, QLatin1StringView(kTermTable.name))) return {};
    QSqlQuery q(db);
    if (!q.exec(CreateTableSql(kTermTable, postgres))) return q.lastError().text();
    if (!q.exec(u"CREATE INDEX idx_KBTerm_kbid ON KBTerm (KBID)"_s)) return q.lastError().text();
    return {};
}

// Schema extension step "absences": databases made before dated changes get KBAbsence and KBChange.
QString AbsenceTablesStep(const QSqlDatabase& db, bool postgres) {
    QSqlQuery q(db);
    if (!HasTable(db, QLatin1StringView(kAbsenceTable.name))) {
        if (!q.exec(CreateTableSql(kAbsenceTable, postgres))) return q.lastError().text();
        if (!q.exec(u"CREATE INDEX idx_KBAbsence_kbid ON KBAbsence (KBID)"_s)) return q.lastError().text();
    }
    if (!HasTable(db, QLatin1StringView(kChangeTable.name))) {
        if (!q.exec(CreateTableSql(kChangeTable, postgres))) return q.lastError().text();
        if (!q.exec(u"CREATE INDEX idx_KBChange_kbid ON KBChange (KBID, RQ)"_s)) return q.lastError().text();
    }
    return {};
}

// Schema extension step "elective classes": databases made before students and teaching classes
// get their tables (each with an index on the fields its reads filter by).
QString ZoubanTablesStep(const QSqlDatabase& db, bool postgres) {
    QSqlQuery q(db);
    for (const Table& t : ZoubanTables()) {
        if (HasTable(db, QLatin1StringView(t.name))) continue;
        if (!q.exec(CreateTableSql(t, postgres))) return q.lastError().text();
        for (const auto& [table, fields] : Indexes()) {
            if (qstrcmp(table, t.name) != 0) continue;
            const QString sql = u"CREATE INDEX idx_%1_kbid ON %1 (%2)"_s.arg(QLatin1StringView(table),
                                                                           QLatin1StringView(fields));
            if (!q.exec(sql)) return q.lastError().text();
        }
    }
    return {};
}

// The tables the upgrade steps below add, in step order.
// Schema extension step "term days": databases made before holidays get the KBTermDay table.
QString TermDayTableStep(const QSqlDatabase& db, bool postgres) {
    if (HasTable(db, QLatin1StringView(kTermDayTable.name))) return {};
    QSqlQuery q(db);
    if (!q.exec(CreateTableSql(kTermDayTable, postgres))) return q.lastError().text();
    if (!q.exec(u"CREATE INDEX idx_KBTermDay_kbid ON KBTermDay (KBID)"_s)) return q.lastError().text();
    return {};
}

const char* const kUpgradeTables[] = {"ZHState", kTermTable.name, kAbsenceTable.name, kChangeTable.name,
                                      "XSSet",   "XSXK",          "ZBSet",            "ZBKC",
                                      "ZBJS",    "ZBCD",          "ZBSD",             "JXBSet",
                                      "JXBXS",   kTermDayTable.name};

}  // namespace

QStringList TableNames() {
    QStringList names;
    for (const Table& t : Tables()) names << QLatin1StringView(t.name);
    return names;
}

QStringList FieldNames(const QString& table) {
    QStringList names;
    for (const Table& t : Tables())
        if (table == QLatin1StringView(t.name))
            for (const Field& f : t.fields) names << QLatin1StringView(f.name);
    return names;
}

QString KeyField(const QString& table) {
    const QStringList fields = FieldNames(table);
    return fields.isEmpty() ? QString() : fields.first();
}

bool IsIntegerField(const QString& table, const QString& field) {
    for (const Table& t : Tables())
        if (table == QLatin1StringView(t.name))
            for (const Field& f : t.fields)
                if (field == QLatin1StringView(f.name)) return qstrcmp(f.type, "text") != 0;
    return false;
}

QStringList ProjectTables() {
    QStringList names;
    for (const Table& t : Tables())
        for (const Field& f : t.fields)
            if (qstrcmp(f.name, "KBID") == 0 && qstrcmp(f.type, "int") == 0) names << QLatin1StringView(t.name);
    return names;
}

bool HasSchema(const QSqlDatabase& db) {
    if (DialectOf(db) == Dialect::PostgreSQL)
        // The table as the connection's search path finds it, not one in another schema.
        return QueryInt(db, u"SELECT CASE WHEN to_regclass('kbset') IS NULL THEN 0 ELSE 1 END"_s) == 1;
    const QStringList tables = db.tables();
    return tables.contains(u"KBSet"_s, Qt::CaseInsensitive);
}

QString CreateSchema(QSqlDatabase& db) {
    const bool postgres = DialectOf(db) == Dialect::PostgreSQL;
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    QSqlQuery q(db);
    if (postgres) {
        // Two programs starting on one empty server database: the second waits here and then
        // finds the schema the first created.
        if (!q.exec(u"SELECT pg_advisory_xact_lock(4805397)"_s)) return q.lastError().text();
        if (HasSchema(db)) {
            const QString err = tx.Commit();
            return err.isEmpty() ? UpgradeSchema(db) : err;
        }
    }
    for (const Table& t : Tables()) {
        if (!q.exec(CreateTableSql(t, postgres))) return q.lastError().text();
    }
    int n = 0;
    for (const auto& [table, fields] : Indexes()) {
        if (!q.exec(CreateIndexSql(table, fields, ++n))) return q.lastError().text();
    }
    if (QString err = Exec(db, u"INSERT INTO ManageZH (ZHM, ZHMM, ZHLX) VALUES (?, ?, ?)"_s,
                           {QString::fromUtf16(kAdminAccount), PasswordDigest(QString::fromUtf16(kAdminInitialPassword)),
                            QString::fromUtf16(kAdminType)});
        !err.isEmpty())
        return err;
    const std::pair<const char16_t*, int> kDisplayRows[] = {
        {u"显示教师课表", 1}, {u"显示手动排课", 1}, {u"显示班级名称", 0},
        {u"显示课程名称", 1}, {u"显示教师姓名", 0}, {u"显示场地名称", 0},
    };
    for (const auto& [name, value] : kDisplayRows) {
        if (QString err = Exec(db, u"INSERT INTO SYSPKSet (SETNAME, SETVALUE) VALUES (?, ?)"_s,
                               {QString::fromUtf16(name), value});
            !err.isEmpty())
            return err;
    }
    if (QString err = tx.Commit(); !err.isEmpty()) return err;
    return UpgradeSchema(db);
}

// ---- Later additions to the schema ------------------------------------------------------------
// Each step creates what it adds when it is missing, and alters nothing that exists, so a
// database of an older version is brought up to date in place when it is opened.

QString UpgradeSchema(QSqlDatabase& db) {
    if (!HasSchema(db)) return u"数据库中没有排课系统的表，不能升级"_s;
    // A file that has every step's tables is opened without the steps' transactions (most opens).
    if (DialectOf(db) == Dialect::SQLite) {
        const QStringList tables = db.tables();
        const bool upgraded = std::all_of(
            std::begin(kUpgradeTables), std::end(kUpgradeTables),
            [&](const char* t) { return tables.contains(QLatin1StringView(t), Qt::CaseInsensitive); });
        if (upgraded) return {};
    }
    // Step 1: ZHState, the per-account state (the project an account works on, failed sign-ins);
    // it takes its own transaction and lock.
    if (QString err = EnsureAccountStateTable(db); !err.isEmpty()) return err;
    // Step 2: KBTerm.
    const bool postgres = DialectOf(db) == Dialect::PostgreSQL;
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    if (postgres) {
        // Two programs opening one older server database: the second waits and finds the step done.
        if (QString err = Exec(db, u"SELECT pg_advisory_xact_lock(4805398)"_s); !err.isEmpty()) return err;
    }
    if (QString err = TermTableStep(db, postgres); !err.isEmpty()) return u"数据库升级失败（学期表）：%1"_s.arg(err);
    if (QString err = tx.Commit(); !err.isEmpty()) return err;
    // Step 3: KBAbsence and KBChange.
    Transaction absenceTx(db);
    if (!absenceTx.Started()) return absenceTx.Error();
    if (postgres) {
        if (QString err = Exec(db, u"SELECT pg_advisory_xact_lock(4805399)"_s); !err.isEmpty()) return err;
    }
    if (QString err = AbsenceTablesStep(db, postgres); !err.isEmpty())
        return u"数据库升级失败（请假与调代课表）：%1"_s.arg(err);
    if (QString err = absenceTx.Commit(); !err.isEmpty()) return err;
    // Step 4: students, choices, walking settings, teaching classes and blocks.
    Transaction zoubanTx(db);
    if (!zoubanTx.Started()) return zoubanTx.Error();
    if (postgres) {
        if (QString err = Exec(db, u"SELECT pg_advisory_xact_lock(4805400)"_s); !err.isEmpty()) return err;
    }
    if (QString err = ZoubanTablesStep(db, postgres); !err.isEmpty())
        return u"数据库升级失败（学生选科与走班表）：%1"_s.arg(err);
    if (QString err = zoubanTx.Commit(); !err.isEmpty()) return err;
    // Step 5: KBTermDay.
    Transaction dayTx(db);
    if (!dayTx.Started()) return dayTx.Error();
    if (postgres) {
        if (QString err = Exec(db, u"SELECT pg_advisory_xact_lock(4805401)"_s); !err.isEmpty()) return err;
    }
    if (QString err = TermDayTableStep(db, postgres); !err.isEmpty())
        return u"数据库升级失败（节假日表）：%1"_s.arg(err);
    return dayTx.Commit();
}

}  // namespace kelvora::store
