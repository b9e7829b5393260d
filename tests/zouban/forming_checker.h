#pragma once
// An independent statement of what a formed grade must satisfy, read from the request and the
// result only (none of the former's model, counts or search): each line is one broken rule.

#include <string>
#include <vector>

#include "engine/zouban/forming.h"

namespace kelvora::testing {

std::vector<std::string> FormingViolations(const zouban::FormingInput& in,
                                           const zouban::FormingResult& result);

}  // namespace kelvora::testing
