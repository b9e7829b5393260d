#pragma once
// The rules that close a position to a lesson of the automatic run (see judgement.h).

#include <cstdint>
#include <string>

namespace kelvora {

enum class Rule : std::uint8_t {
    Ok,
    BlockCrossesPart,         // the block would cross from one part of the day into the next
    ClassRestricted,          // "×" of the class
    SubjectRestricted,        // "×" of the subject
    TeacherRestricted,        // "×" of the teacher
    VenueRestricted,          // "×" of the venue
    OutsideConsecutiveRange,  // a block outside the morning / afternoon its rule asks for
    GroupWindow,              // not where the combined class's lesson is
    PartnerWindow,            // not where the other teacher of the class teaches the subject
    ProgressWindow,           // out of step with a parallel class ("课程进度" strict)
    NextToSameLesson,         // a lesson of the same subject and teacher right before or after
    ClassBusy,
    TeacherBusy,
    TeacherExcluded,
    VenueFull,
    VenueAdjustConflict,      // odd/even venue use would overfill the venue
    CrossGrade,               // the teacher teaches another grade that day ("跨年级课程" strict)
    OtherSubject,             // the teacher teaches another subject that day ("不同学科课" strict)
};
inline constexpr int kRuleCount = 18;

// The rule in words (UTF-8), as the explanations show it.
std::string RuleText(Rule rule);
// Whether no removal of placed lessons can open a position closed by the rule.
bool RuleIsFixed(Rule rule);

}  // namespace kelvora
