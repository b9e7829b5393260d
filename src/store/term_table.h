#pragma once
// The stored term of a project (table KBTerm, a schema extension: see schema.h). The values are
// stored as given; what makes a term valid is the term service's business.

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kelvora::store {

struct StoredTerm {
    QString start;  // XQKSRQ: first day of teaching, "YYYY-MM-DD"
    int weeks = 0;  // XQZS
};

// The project's term; std::nullopt when it has none (or on a read error, then `error` is set).
std::optional<StoredTerm> ReadTerm(const QSqlDatabase& db, int kbid, QString* error = nullptr);
// Replaces the project's term (one row per project). Returns the error text, empty on success.
QString WriteTerm(const QSqlDatabase& db, int kbid, const StoredTerm& term);

}  // namespace kelvora::store
