#pragma once
// The audit's rule groups (see audit.h for the rules in words).

#include <vector>

#include "engine/audit/audit.h"
#include "engine/audit/audit_index.h"

namespace kelvora::audit {

// Rules of one time: sharing a cell, teachers, exclusions, venue capacity, "×" marks.
void TimeRules(const Index& index, std::vector<Finding>& out);
// Rules of a class's lessons in sequence: blocks, side by side, venue numbering, groups and
// partners, progress, the strict day rules of teachers.
void SequenceRules(const Index& index, const AuditOptions& options, std::vector<Finding>& out);
// The plan's counters and completeness.
void PlanRules(const Index& index, const AuditOptions& options, std::vector<Finding>& out);

// A finding about one lesson.
Finding About(Breach breach, const Entry& e, int otherClass = 0);
// A finding about a lesson that breaks a rule together with `other`: by hand when both are.
Finding About(Breach breach, const Entry& e, const Entry& other, int otherClass);
// Week validities that may share a time: one odd-week and one even-week lesson.
inline bool OppositeWeeks(int a, int b) { return (a == 1 && b == 2) || (a == 2 && b == 1); }

}  // namespace kelvora::audit
