/*
 * Reads and stores the display switches as settings rows through store::ReadSetting and
 * store::WriteSetting.
 */
#include "services/views/display_options.h"

#include <array>
#include <utility>

#include "store/settings.h"
#include "store/sql.h"

namespace kelvora::app {

void ReadDisplayOptions(const QSqlDatabase& db, DisplayOptions& options) {
    const std::array<std::pair<const char16_t*, bool*>, 7> rows = {{
        {store::kShowTeacherPanel, &options.showTeacherPanel},
        {store::kShowManualPanel, &options.showManualPanel},
        {store::kShowClassName, &options.showClassName},
        {store::kShowSubjectName, &options.showSubjectName},
        {store::kShowTeacherName, &options.showTeacherName},
        {store::kShowVenueName, &options.showVenueName},
        {kMarkCostsSetting, &options.markCosts},
    }};
    // A stored value turns a switch on only when it is exactly 1; any other value turns it off,
    // and a missing row leaves the current value.
    for (const auto& [name, value] : rows)
        if (auto v = store::ReadSetting(db, QString::fromUtf16(name))) *value = (*v == 1);
}

QString StoreDisplaySwitch(const QSqlDatabase& db, const QString& setName, bool on) {
    // appendWhenMissing false leaves a missing row missing, so databases without the row are not
    // changed.
    return store::WriteSetting(db, setName, on ? 1 : 0, /*appendWhenMissing=*/false);
}

QString StoreMarkCosts(const QSqlDatabase& db, bool on) {
    return store::WriteSetting(db, QString::fromUtf16(kMarkCostsSetting), on ? 1 : 0,
                               /*appendWhenMissing=*/true);
}

}  // namespace kelvora::app
