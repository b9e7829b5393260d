#include "services/term/term.h"

#include <QRegularExpression>

#include "store/projects_table.h"
#include "store/term_table.h"

namespace kelvora::term {
using namespace Qt::StringLiterals;

QDate Term::FirstMonday() const { return start.addDays(1 - start.dayOfWeek()); }

QDate Term::LastDay() const { return FirstMonday().addDays(7 * qint64(weeks) - 1); }

int Term::WeekOf(const QDate& date) const {
    if (!date.isValid() || date < start || date > LastDay()) return 0;
    return int(FirstMonday().daysTo(date) / 7) + 1;
}

QDate Term::DateIn(int week, int dayOfWeek) const {
    return FirstMonday().addDays(7 * qint64(week - 1) + (dayOfWeek - 1));
}

QDate Term::FirstOccurrence(int dayOfWeek, int weekValidity) const {
    if (!start.isValid() || dayOfWeek < 1 || dayOfWeek > 7) return {};
    for (int week = 1; week <= weeks; ++week) {
        if (weekValidity == 1 && week % 2 == 0) continue;
        if (weekValidity == 2 && week % 2 == 1) continue;
        const QDate date = DateIn(week, dayOfWeek);
        if (date >= start) return date;
    }
    return {};
}

int DayOfWeekOfColumn(int day, bool saturdayTaught) {
    if (day >= 2 && day <= 6) return day - 1;
    if (day == 7) return saturdayTaught ? 6 : 7;
    if (day == 8) return 7;
    return 0;
}

QString CheckTerm(const QDate& start, int weeks) {
    if (!start.isValid()) return u"学期开始日期不是有效的日期，请按“年-月-日”输入（例如 2025-09-01）！"_s;
    if (start.year() < 1970 || start.year() > 9000) return u"学期开始日期的年份不在 1970 到 9000 之间！"_s;
    if (weeks < kMinWeeks || weeks > kMaxWeeks)
        return u"学期周数必须在 %1 到 %2 之间！"_s.arg(kMinWeeks).arg(kMaxWeeks);
    return {};
}

QDate ParseDate(const QString& text) {
    static const QRegularExpression kDate(u"^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})\\s*$"_s);
    const QRegularExpressionMatch m = kDate.match(text);
    if (!m.hasMatch()) return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString DateText(const QDate& date) { return date.toString(u"yyyy-MM-dd"_s); }

std::optional<Term> LoadTerm(const QSqlDatabase& db, int kbid, QString* error) {
    QString err;
    const auto stored = store::ReadTerm(db, kbid, &err);
    if (error) *error = err;
    if (!stored) return std::nullopt;
    const Term term{ParseDate(stored->start), stored->weeks};
    if (QString bad = CheckTerm(term.start, term.weeks); !bad.isEmpty()) {
        if (error)
            *error = u"保存的学期设置无效（%1，%2 周）：%3"_s.arg(stored->start).arg(stored->weeks).arg(bad);
        return std::nullopt;
    }
    return term;
}

QString SaveTerm(const QSqlDatabase& db, int kbid, const Term& term) {
    if (QString bad = CheckTerm(term.start, term.weeks); !bad.isEmpty()) return bad;
    if (!store::FindProject(db, kbid)) return u"课表不存在。"_s;
    if (QString err = store::WriteTerm(db, kbid, {DateText(term.start), term.weeks}); !err.isEmpty())
        return u"保存学期设置失败，数据库没有改变。\n"_s + err;
    return {};
}

QString NoTermMessage() { return u"当前课表还没有设置学期，请先在“课表属性”中填写学期开始日期和周数！"_s; }

}  // namespace kelvora::term
