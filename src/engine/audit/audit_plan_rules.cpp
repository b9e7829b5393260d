/*
 * Checks the plan's counters against the placed lessons, per class, subject and teacher and per
 * segment. One pass counts each triple's placed and by-hand entries by segment. A second sums the
 * plan rows into the same map and reports OverPlan for any single row whose executed count exceeds
 * its planned count. A third reports CountMismatch, plus Incomplete when completeness is enabled.
 */
#include <map>
#include <tuple>

#include "engine/audit/audit_rules.h"

namespace kelvora::audit {

void PlanRules(const Index& ix, const AuditOptions& options, std::vector<Finding>& out) {
    using Key = std::tuple<int, int, int>;  // class, subject, teacher
    struct Counts {
        std::array<int, 3> placed{}, byHand{}, planned{}, executed{}, manual{};
        // The row number stays 0 when the triple has no plan row, since plan rows are numbered
        // from 1.
        int firstRow = 0;
    };
    std::map<Key, Counts> counts;
    for (const Entry& e : ix.entries) {
        const int s = ix.SegmentOf(e.period);
        if (s < 0) continue;
        Counts& c = counts[Key{e.klass, e.subject, e.teacher}];
        ++c.placed[static_cast<std::size_t>(s)];
        if (!e.automatic) ++c.byHand[static_cast<std::size_t>(s)];
    }
    int rowNumber = 0;
    for (const PlanRow& r : ix.snap.plan) {
        ++rowNumber;
        Counts& c = counts[Key{r.klass, r.subject, r.teacher}];
        if (c.firstRow == 0) c.firstRow = rowNumber;
        for (std::size_t s = 0; s < 3; ++s) {
            c.planned[s] += r.planned[s];
            c.executed[s] += r.executed[s];
            c.manual[s] += r.manual[s];
            // Tested per row, not on the sums. Two rows of one triple can each stay within plan
            // while their totals differ.
            if (r.executed[s] > r.planned[s]) {
                Finding f;
                f.breach = Breach::OverPlan;
                f.klass = r.klass;
                f.subject = r.subject;
                f.teacher = r.teacher;
                f.planRow = rowNumber;
                f.segment = static_cast<int>(s);
                out.push_back(f);
            }
        }
    }
    // The map is ordered by (class, subject, teacher), so findings come out in that order, segment
    // by segment.
    for (const auto& [key, c] : counts) {
        if (c.firstRow == 0) continue;  // lessons without a plan row are no counter's business
        for (int s = 0; s < 3; ++s) {
            const auto i = static_cast<std::size_t>(s);
            Finding f;
            f.klass = std::get<0>(key);
            f.subject = std::get<1>(key);
            f.teacher = std::get<2>(key);
            f.planRow = c.firstRow;
            f.segment = s;
            // For example, 3 placed lessons against an executed total of 2 is a mismatch, as is
            // any difference between the by-hand count and the manual counter.
            if (c.placed[i] != c.executed[i] || c.byHand[i] != c.manual[i]) {
                f.breach = Breach::CountMismatch;
                out.push_back(f);
            }
            // The same Finding is reused with its breach replaced. For example, 2 placed against 3
            // planned gives Incomplete, while placing more than planned never does.
            if (options.completeness && c.placed[i] < c.planned[i]) {
                f.breach = Breach::Incomplete;
                out.push_back(f);
            }
        }
    }
}

}  // namespace kelvora::audit
