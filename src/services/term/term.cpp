/*
 * Does the date arithmetic of a term and converts its special days between a date-keyed map,
 * editable text lines and stored rows. Every week calculation is anchored at FirstMonday, the
 * Monday on or before the first day of teaching, so week boundaries are always Monday to Sunday.
 * Holiday and make-up lines are parsed through AddHolidays and AddMakeupDay, which share AddDay's
 * duplicate check. TermDayLines writes lines that ParseTermDayLines reads back. SaveTerm writes
 * only the start date and week count; SaveTermDays stores the special days separately.
 */
#include "services/term/term.h"

#include <QRegularExpression>

#include "store/projects_table.h"
#include "store/term_table.h"

namespace kelvora::term {
using namespace Qt::StringLiterals;

// Shifts back by the weekday's distance from Monday: a Wednesday start (dayOfWeek 3) moves back 2
// days.
QDate Term::FirstMonday() const { return start.addDays(1 - start.dayOfWeek()); }

// The last Sunday is 7*weeks-1 days after FirstMonday: 18 weeks from Monday 2025-09-01 gives
// Sunday 2026-01-04.
QDate Term::LastDay() const { return FirstMonday().addDays(7 * qint64(weeks) - 1); }

int Term::WeekOf(const QDate& date) const {
    if (!date.isValid() || date < start || date > LastDay()) return 0;
    // Counts from FirstMonday, not from `start`, so a mid-week start still makes its whole week
    // week 1: with start Wednesday 2025-09-03, 2025-09-08 is 7 days after Monday 09-01, giving
    // week 2.
    return int(FirstMonday().daysTo(date) / 7) + 1;
}

QDate Term::DateIn(int week, int dayOfWeek) const {
    // Nothing is range-checked, so a week beyond `weeks` or a weekday outside 1..7 still yields a
    // date.
    return FirstMonday().addDays(7 * qint64(week - 1) + (dayOfWeek - 1));
}

QDate Term::FirstOccurrence(int dayOfWeek, int weekValidity) const {
    if (!start.isValid() || dayOfWeek < 1 || dayOfWeek > 7) return {};
    for (int week = 1; week <= weeks; ++week) {
        // Any weekValidity other than 1 or 2 matches every week.
        if (weekValidity == 1 && week % 2 == 0) continue;
        if (weekValidity == 2 && week % 2 == 1) continue;
        const QDate date = DateIn(week, dayOfWeek);
        // Only week 1 can hold days before `start`; skipping them moves an odd-week Monday lesson
        // with a Wednesday start to week 3.
        if (date >= start) return date;
    }
    return {};
}

int Term::TaughtAs(const QDate& date) const {
    const auto it = days.find(date);
    // A holiday is stored as 0 and returned as is; dates outside the map fall back to their
    // calendar weekday.
    return it == days.end() ? date.dayOfWeek() : it->second;
}

int DayOfWeekOfColumn(int day, bool saturdayTaught) {
    if (day >= 2 && day <= 6) return day - 1;
    if (day == 7) return saturdayTaught ? 6 : 7;
    if (day == 8) return 7;
    return 0;
}

int ColumnOfDayOfWeek(int dayOfWeek, bool saturdayTaught, bool sundayTaught) {
    if (dayOfWeek >= 1 && dayOfWeek <= 5) return dayOfWeek + 1;
    if (dayOfWeek == 6) return saturdayTaught ? 7 : 0;
    // Sunday takes column 8 only when Saturday holds column 7; otherwise it moves up to 7.
    if (dayOfWeek == 7) return sundayTaught ? (saturdayTaught ? 8 : 7) : 0;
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
    // The two separators may differ, so "2025-9/1" also matches; out-of-range fields such as month
    // 13 give an invalid QDate.
    static const QRegularExpression kDate(u"^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})\\s*$"_s);
    const QRegularExpressionMatch m = kDate.match(text);
    if (!m.hasMatch()) return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString DateText(const QDate& date) { return date.toString(u"yyyy-MM-dd"_s); }

std::optional<Term> LoadTerm(const QSqlDatabase& db, int kbid, QString* error) {
    QString err;
    const auto stored = store::ReadTerm(db, kbid, &err);
    // `error` receives the read result even on success, so a caller's earlier text is overwritten.
    if (error) *error = err;
    if (!stored) return std::nullopt;
    Term term{ParseDate(stored->start), stored->weeks, {}};
    if (QString bad = CheckTerm(term.start, term.weeks); !bad.isEmpty()) {
        if (error)
            *error = u"保存的学期设置无效（%1，%2 周）：%3"_s.arg(stored->start).arg(stored->weeks).arg(bad);
        return std::nullopt;
    }
    // A stored day that is not a date or names no weekday is left out rather than guessed.
    for (const auto& [text, weekday] : stored->days) {
        const QDate date = ParseDate(text);
        if (date.isValid() && weekday >= 0 && weekday <= 7) term.days[date] = weekday;
    }
    return term;
}

QString SaveTerm(const QSqlDatabase& db, int kbid, const Term& term) {
    if (QString bad = CheckTerm(term.start, term.weeks); !bad.isEmpty()) return bad;
    if (!store::FindProject(db, kbid)) return u"课表不存在。"_s;
    // Only the start and week count are written here; the special days in `term.days` are ignored.
    if (QString err = store::WriteTerm(db, kbid, {DateText(term.start), term.weeks}); !err.isEmpty())
        return u"保存学期设置失败，数据库没有改变。\n"_s + err;
    return {};
}

QString NoTermMessage() { return u"当前课表还没有设置学期，请先在“课表属性”中填写学期开始日期和周数！"_s; }

namespace {

QString AddDay(TermDays& days, const QDate& date, int weekday) {
    // The refusal names the kind already stored on that date, so a second entry is always refused,
    // whatever its kind.
    if (days.count(date))
        return u"日期 %1 已经设为%2，不能重复设置！"_s.arg(DateText(date), days.at(date) == 0 ? u"节假日"_s : u"调休"_s);
    days[date] = weekday;
    return {};
}

const char16_t* const kWeekdayNames[] = {u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六", u"星期日"};

}  // namespace

QString AddHolidays(TermDays& days, const QString& text) {
    const QStringList parts = text.split(u".."_s);
    const QDate from = ParseDate(parts.value(0));
    // Without "..", the range is the single day `from`.
    const QDate to = parts.size() == 2 ? ParseDate(parts.value(1)) : from;
    if (parts.size() > 2 || !from.isValid() || !to.isValid())
        return u"节假日“%1”不是日期或日期范围（例如 2025-10-01..2025-10-07）！"_s.arg(text);
    if (to < from) return u"节假日“%1”的结束日期早于开始日期！"_s.arg(text);
    // A difference of 365 days is allowed, so a range covers at most 366 dates inclusive.
    if (from.daysTo(to) > 365) return u"节假日“%1”超过一年！"_s.arg(text);
    for (QDate d = from; d <= to; d = d.addDays(1))
        if (QString e = AddDay(days, d, 0); !e.isEmpty()) return e;
    return {};
}

QString AddMakeupDay(TermDays& days, const QString& text) {
    const QStringList parts = text.split(u'=');
    const QDate date = ParseDate(parts.value(0));
    bool ok = false;
    // With no '=' part, value(1) is empty, toInt fails and the line is refused.
    const int weekday = parts.value(1).trimmed().toInt(&ok);
    if (parts.size() != 2 || !date.isValid() || !ok || weekday < 1 || weekday > 7)
        return u"调休“%1”应写成“日期=星期”，星期为 1（星期一）到 7（星期日），例如 2025-09-28=1！"_s.arg(text);
    if (weekday == date.dayOfWeek())
        return u"调休日 %1 本来就是%2！"_s.arg(DateText(date), QString::fromUtf16(kWeekdayNames[weekday - 1]));
    return AddDay(days, date, weekday);
}

QString SaveTermDays(const QSqlDatabase& db, int kbid, const TermDays& days) {
    std::vector<std::pair<QString, int>> rows;
    for (const auto& [date, weekday] : days) {
        // Every entry is checked before the database is touched, so an invalid day writes nothing.
        if (!date.isValid() || weekday < 0 || weekday > 7) return u"节假日或调休的日期无效！"_s;
        rows.emplace_back(DateText(date), weekday);
    }
    if (!store::FindProject(db, kbid)) return u"课表不存在。"_s;
    if (QString err = store::WriteTermDays(db, kbid, rows); !err.isEmpty())
        return u"保存节假日和调休失败，数据库没有改变。\n"_s + err;
    return {};
}

QStringList TermDayLines(const TermDays& days) {
    QStringList lines;
    for (auto it = days.begin(); it != days.end();) {
        if (it->second != 0) {
            lines << DateText(it->first) + u'=' + QString::number(it->second);
            ++it;
            continue;
        }
        auto last = it;
        // Extends the run while the next entry is also a holiday exactly one day later; a make-up
        // day or a gap ends it. Holidays 10-01, 10-02, 10-03 and 10-05 give
        // "2025-10-01..2025-10-03" and "2025-10-05".
        for (auto next = std::next(it); next != days.end() && next->second == 0 && last->first.daysTo(next->first) == 1;
             ++next)
            last = next;
        lines << (last == it ? DateText(it->first) : DateText(it->first) + u".."_s + DateText(last->first));
        it = std::next(last);
    }
    return lines;
}

QString ParseTermDayLines(const QString& text, TermDays& days) {
    TermDays parsed;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        // Any '=' makes a line a make-up day, matching TermDayLines' output.
        const QString e = line.contains(u'=') ? AddMakeupDay(parsed, line) : AddHolidays(parsed, line);
        if (!e.isEmpty()) return e;
    }
    // Lines are collected in a scratch map, so on any refused line `days` is left unchanged.
    days = std::move(parsed);
    return {};
}

QStringList DescribeTermDays(const TermDays& days) {
    QStringList lines;
    for (auto it = days.begin(); it != days.end();) {
        if (it->second != 0) {
            // A non-zero value is used as a 1-based index into kWeekdayNames.
            lines << u"%1 调休，上%2的课"_s.arg(DateText(it->first), QString::fromUtf16(kWeekdayNames[it->second - 1]));
            ++it;
            continue;
        }
        auto last = it;
        for (auto next = std::next(it); next != days.end() && next->second == 0 && last->first.daysTo(next->first) == 1;
             ++next)
            last = next;
        lines << (last == it ? DateText(it->first) : DateText(it->first) + u".."_s + DateText(last->first)) +
                     u" 节假日"_s;
        it = std::next(last);
    }
    return lines;
}

}  // namespace kelvora::term
