/*
 * Sorts names with one shared Chinese collator and orders teacher rows by their names with it.
 */
#include "services/views/name_order.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

namespace kelvora::app {
namespace {

const QCollator& Collator() {
    // Built once on first use; numeric mode sorts "2班" before "10班", and case is ignored.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

}  // namespace

bool NameLess(const QString& a, const QString& b) { return Collator().compare(a, b) < 0; }

std::vector<int> TeacherRowsByName(const WorkingSet& ws) {
    std::vector<int> rows(ws.teachers.size());
    // Rows 1..n in table order; names are converted once so the comparator doesn't convert on
    // every call, and stable_sort keeps equal names in row order.
    std::iota(rows.begin(), rows.end(), 1);
    std::vector<QString> names;
    names.reserve(ws.teachers.size());
    for (const TeacherRow& t : ws.teachers) names.push_back(QString::fromStdString(t.name));
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return NameLess(names[static_cast<size_t>(a - 1)], names[static_cast<size_t>(b - 1)]);
    });
    return rows;
}

}  // namespace kelvora::app
