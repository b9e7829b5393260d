/*
 * Checks an automatic run's timetable with the audit and takes out the run's own lessons behind
 * each breach. PassAuditGate repeats the audit and asks a Gate which of the run's lessons each
 * finding points to. Gate::TakeOut removes that lesson's whole block, with its plan counters and
 * alternating venue numbering. The lesson is then recorded in the result as unplaced, with the
 * rule RuleOfBreach gives. The working set and the result change in place; RunAuditedSchedule is
 * the run followed by this gate.
 */
#include "services/scheduling/audit_gate.h"

#include <QDebug>
#include <QString>
#include <algorithm>
#include <optional>

#include "engine/rules/judgement_rule.h"
#include "engine/rules/primitives.h"

namespace kelvora::autopk {

namespace {

// One placed lesson entry and its cell; the defaulted equality lets a pass take out each lesson
// once even when several findings point to it.
struct Victim {
    int klass = 0;
    int day = 0;
    int period = 0;
    LessonEntry lesson;
    bool operator==(const Victim&) const = default;
};

class Gate {
public:
    Gate(WorkingSet& ws, const AutoScheduleOptions& options)
        : m_ws(ws), m_options(options), m_span(PeriodsOfRange(ws.format, options.range)) {}

    // A lesson this run placed: automatic, of a chosen class, in the run's part of the day.
    bool Placed(int klass, int period, const LessonEntry& e) const {
        // Only automatic entries of a selected class inside the run's periods count as the run's,
        // so lessons set by hand or outside the run are never taken out.
        return e.manual == 0 && m_span.Contains(period) &&
               std::find(m_options.classes.begin(), m_options.classes.end(), klass) !=
                   m_options.classes.end();
    }

    // Returns the first entry of the cell that belongs to the run and satisfies `match`, or none
    // when the grid has no such cell.
    std::optional<Victim> Find(int klass, int day, int period, auto match) const {
        if (!m_ws.grid.Contains(day, period, klass)) return std::nullopt;
        for (const LessonEntry& e : m_ws.grid.Cell(day, period, klass))
            if (Placed(klass, period, e) && match(e)) return Victim{klass, day, period, e};
        return std::nullopt;
    }

    // The lesson of the run behind a finding: the one it names, else the run's lesson on the other
    // side of a pair (the other class, the venue's other users); none when the run placed neither.
    std::optional<Victim> VictimOf(const Finding& f) const {
        // A finding with no day names no cell, so no lesson of the run can be blamed for it.
        if (f.day == 0) return std::nullopt;
        const auto named = [&](const LessonEntry& e) {
            return e.subject == f.subject && e.teacher == f.teacher;
        };
        if (auto v = Find(f.klass, f.day, f.period, named)) return v;
        // An over-full venue names no single lesson: the first selected class, in options order,
        // with a run lesson in that venue at the slot is taken.
        if (f.breach == Breach::VenueOverCapacity)
            for (const int c : m_options.classes)
                if (auto v =
                        Find(c, f.day, f.period, [&](const LessonEntry& e) { return e.venue == f.venue; }))
                    return v;
        // For a breach between two classes, the run's lesson that has a teacher in the other class
        // is taken; progress and group breaches are left out of this fallback.
        if (f.otherClass != 0 && f.breach != Breach::ProgressBehind && f.breach != Breach::GroupApart)
            if (auto v =
                    Find(f.otherClass, f.day, f.period, [&](const LessonEntry& e) { return e.teacher != 0; }))
                return v;
        return std::nullopt;
    }

    // Takes out the lesson (its whole block) and keeps the counters and odd/even venues in step.
    int TakeOut(const Victim& v) {
        const LessonEntry& l = v.lesson;
        // The block's first period follows from the entry's position in it. For example, period 5
        // with blockPos 2 and blockLength 3 gives periods 4 to 6. Entries without block data count
        // as one-period blocks.
        const int first = v.period - std::max(l.blockPos, 1) + 1;
        const int length = std::max(l.blockLength, 1);
        int removed = 0;
        for (int p = first; p < first + length; ++p) {
            if (!m_ws.grid.Contains(v.day, p, v.klass)) continue;
            KBCell cell = m_ws.grid.Cell(v.day, p, v.klass);
            // At the finding's period the given entry matches whatever its blockPos; in the other
            // periods the position must fit, so only this block's entries are picked.
            const auto it = std::find_if(cell.begin(), cell.end(), [&](const LessonEntry& e) {
                return e.subject == l.subject && e.teacher == l.teacher && e.manual == 0 &&
                       e.blockLength == l.blockLength && (p == v.period || e.blockPos == p - first + 1);
            });
            if (it == cell.end()) continue;
            const LessonEntry gone = *it;
            cell.erase(it);
            m_ws.grid.SetCell(v.day, p, v.klass, std::move(cell));
            m_ws.Class(v.klass).changed = true;
            const int row = PlanRowOfLesson(m_ws, v.klass, gone);
            // Each removed period takes one lesson off its plan row's count in the segment of that
            // period.
            AddToCounts(m_ws, row, SegmentOfPeriod(m_ws, p).segment, -1, false);
            ++removed;
        }
        // Under an odd/even venue rule, the subject's remaining lessons are numbered again over
        // the part of the day of the finding's period, so the alternation stays in step.
        const VenueLookup rule = FindVenueRule(m_ws, v.klass, l.subject);
        if (rule.Alternating())
            RenumberVenueUse(m_ws, v.klass, l.subject, rule.use, SegmentOfPeriod(m_ws, v.period).range,
                             rule.venue);
        return removed;
    }

private:
    WorkingSet& m_ws;
    const AutoScheduleOptions& m_options;
    PeriodSpan m_span;
};

// Gives the placement rule shown as the unplaced lesson's reason; count breaches give Ok, which
// adds no reason.
Rule RuleOfBreach(Breach b) {
    switch (b) {
        case Breach::ClassSharing:
            return Rule::ClassBusy;
        case Breach::TeacherDoubleBooked:
            return Rule::TeacherBusy;
        case Breach::TeacherExcluded:
            return Rule::TeacherExcluded;
        case Breach::VenueOverCapacity:
            return Rule::VenueFull;
        case Breach::ClassRestricted:
            return Rule::ClassRestricted;
        case Breach::SubjectRestricted:
            return Rule::SubjectRestricted;
        case Breach::TeacherRestricted:
            return Rule::TeacherRestricted;
        case Breach::VenueRestricted:
            return Rule::VenueRestricted;
        case Breach::BrokenBlock:
            return Rule::BlockCrossesPart;
        case Breach::VenueNumbering:
            return Rule::VenueAdjustConflict;
        case Breach::OutsideConsecutiveRange:
            return Rule::OutsideConsecutiveRange;
        case Breach::NextToSameLesson:
            return Rule::NextToSameLesson;
        case Breach::GroupApart:
            return Rule::GroupWindow;
        case Breach::PartnerApart:
            return Rule::PartnerWindow;
        case Breach::ProgressBehind:
            return Rule::ProgressWindow;
        case Breach::CrossGradeDay:
            return Rule::CrossGrade;
        case Breach::OtherSubjectDay:
            return Rule::OtherSubject;
        case Breach::CountMismatch:
        case Breach::OverPlan:
        case Breach::Incomplete:
            return Rule::Ok;
    }
    return Rule::Ok;
}

}  // namespace

GateReport PassAuditGate(WorkingSet& ws, const AutoScheduleOptions& options, AutoScheduleResult& result) {
    GateReport report;
    if (ws.grid.IsNull() || result.stop == AutoStop::EmptyTable) return report;
    AuditOptions checks;
    checks.sideBySide = true;  // the run never sets two lessons of one subject and teacher side by side
    Gate gate(ws, options);
    // Each pass takes out the run's lessons behind the breaches found; taking out can change the
    // numbering that other lessons' rules depend on, so the audit runs again until it is clean.
    for (int pass = 0; pass < 1000; ++pass) {
        const std::vector<Finding> findings = AuditTimetable(ws, options.settings, checks);
        std::vector<std::pair<Finding, Victim>> mend;
        for (const Finding& f : findings) {
            const auto v = gate.VictimOf(f);
            if (!v) {
                // Findings that lead to no lesson of the run are kept only from the first pass, so
                // later passes do not list them again.
                if (pass == 0) report.untouched.push_back(f);
                continue;
            }
            // Only the first finding per lesson is kept in a pass; any that remain after it is
            // taken out are found again by the next audit.
            if (std::none_of(mend.begin(), mend.end(), [&](const auto& m) { return m.second == *v; }))
                mend.emplace_back(f, *v);
        }
        // Passes end when no finding leads to a lesson of the run, or after 1000 passes.
        if (mend.empty()) break;
        for (const auto& [f, v] : mend) {
            const std::string text = FindingText(ws, f);
            qWarning().noquote() << "audit gate: the automatic run broke a rule:"
                                 << QString::fromStdString(f.Describe()) << "-"
                                 << QString::fromStdString(text);
            // A breach is recorded and logged even when nothing could be taken out; only removals
            // produce unplaced lessons and lower the segment counts.
            report.breaches.push_back(f);
            report.texts.push_back(text);
            const int removed = gate.TakeOut(v);
            if (removed == 0) continue;
            report.lessonsTakenOut += removed;
            const int segment = SegmentOfPeriod(ws, v.period).segment;
            UnplacedLesson u;
            u.segment = segment;
            u.planRow = PlanRowOfLesson(ws, v.klass, v.lesson);
            u.length = std::max(v.lesson.blockLength, 1);
            if (const Rule rule = RuleOfBreach(f.breach); rule != Rule::Ok)
                u.reasons.push_back({rule, 1, {}});
            // A lesson whose plan row is not found (0 or less) is removed but not listed as
            // unplaced.
            if (u.planRow > 0) result.unplaced.push_back(u);
            // A segment counted as fully placed becomes partial, and its placed count drops by one
            // per removed block, never below zero.
            if (segment >= 0) {
                auto& outcome = result.segments[static_cast<std::size_t>(segment)];
                if (outcome == SegmentOutcome::Placed) outcome = SegmentOutcome::Partial;
                if (result.placedItems[static_cast<std::size_t>(segment)] > 0)
                    --result.placedItems[static_cast<std::size_t>(segment)];
            }
        }
    }
    for (const Finding& f : report.untouched)
        qWarning().noquote() << "audit gate: a rule broken by lessons the run did not place:"
                             << QString::fromStdString(f.Describe());
    // Any breach caused by the run makes the whole run unsuccessful; the warning gives the number
    // of entries taken out, counted per period.
    if (!report.breaches.empty()) {
        result.success = false;
        result.messages.push_back({true, "自动排课结果未通过规则审核，已撤下" +
                                             std::to_string(report.lessonsTakenOut) +
                                             "节违反规则的课程，请查看未排课程。"});
    }
    return report;
}

AutoScheduleResult RunAuditedSchedule(WorkingSet& ws, const AutoScheduleOptions& options,
                                      GateReport* report) {
    AutoScheduleResult result = RunAutoSchedule(ws, options);
    GateReport gate = PassAuditGate(ws, options, result);
    // The report is filled only when the caller passes one; the result is returned either way.
    if (report) *report = std::move(gate);
    return result;
}

}  // namespace kelvora::autopk
