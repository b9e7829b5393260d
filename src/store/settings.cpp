/*
 * Reads and writes global settings kept as SYSPKSet name/value rows; the six scheduling settings
 * are handled as a group by pairing ScheduleSettingNames() with the pointers of
 * ScheduleSettings::Values() by index. Writing the group happens inside one Transaction.
 */
#include "store/settings.h"

#include "store/sql.h"

namespace kelvora::store {

QStringList ScheduleSettingNames() {
    return {u"课程分布"_s, u"课程进度"_s, u"教师周课时"_s, u"教师日课时"_s, u"跨年级课程"_s, u"不同学科课"_s};
}

std::optional<int> ReadSetting(const QSqlDatabase& db, const QString& name) {
    // When several rows share a name, the one with the smallest SetID is read; no row gives
    // nullopt.
    return QueryInt(db, u"SELECT SETVALUE FROM SYSPKSet WHERE SETNAME = ? ORDER BY SetID"_s, {name});
}

QString WriteSetting(const QSqlDatabase& db, const QString& name, int value, bool appendWhenMissing) {
    const auto id = QueryInt(db, u"SELECT SetID FROM SYSPKSet WHERE SETNAME = ? ORDER BY SetID"_s, {name});
    // With duplicate names only the first row is updated.
    if (id) return Exec(db, u"UPDATE SYSPKSet SET SETVALUE = ? WHERE SetID = ?"_s, {value, *id});
    // A missing row without appending counts as success: nothing is written and the empty text is
    // returned.
    if (!appendWhenMissing) return {};
    return Exec(db, u"INSERT INTO SYSPKSet (SETNAME, SETVALUE) VALUES (?, ?)"_s, {name, value});
}

void ReadScheduleSettings(const QSqlDatabase& db, ScheduleSettings& settings) {
    const QStringList names = ScheduleSettingNames();
    const auto values = settings.Values();
    for (int i = 0; i < names.size(); ++i)
        if (auto v = ReadSetting(db, names[i])) *values[static_cast<size_t>(i)] = *v;
}

QString WriteScheduleSettings(const QSqlDatabase& db, ScheduleSettings settings) {
    Transaction tx(db);
    if (!tx.Started()) return tx.Error();
    const QStringList names = ScheduleSettingNames();
    const auto values = settings.Values();
    // An error returns early, and the Transaction's destructor then rolls back the rows already
    // written.
    for (int i = 0; i < names.size(); ++i)
        if (QString err = WriteSetting(db, names[i], *values[static_cast<size_t>(i)], true); !err.isEmpty())
            return err;
    return tx.Commit();
}

}  // namespace kelvora::store
