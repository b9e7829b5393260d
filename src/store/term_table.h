#pragma once
// The stored term of a project (table KBTerm, a schema extension: see schema.h). The values are
// stored as given; what makes a term valid is the term service's business.

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kelvora::store {

struct StoredTerm {
    QString start;  // XQKSRQ: first day of teaching, "YYYY-MM-DD"
    int weeks = 0;  // XQZS
    // KBTermDay rows in date order: RQ "YYYY-MM-DD" and XQ (0 holiday, 1..7 taught as that weekday).
    std::vector<std::pair<QString, int>> days = {};
};

// The project's term; std::nullopt when it has none (or on a read error, then `error` is set).
std::optional<StoredTerm> ReadTerm(const QSqlDatabase& db, int kbid, QString* error = nullptr);
// Replaces the project's term (one row per project); its special days stay. Returns the error
// text, empty on success.
QString WriteTerm(const QSqlDatabase& db, int kbid, const StoredTerm& term);
// Replaces the project's special days (KBTermDay) with `days`. Returns the error text, empty on
// success.
QString WriteTermDays(const QSqlDatabase& db, int kbid, const std::vector<std::pair<QString, int>>& days);

}  // namespace kelvora::store
