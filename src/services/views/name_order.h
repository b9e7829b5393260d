#pragma once
// Orders in which lists show people and things by name.

#include <QString>
#include <vector>

#include "engine/model/working_set.h"

namespace kelvora::app {

// Compares names the way a Chinese reader expects (pinyin order for Chinese, then Latin letters
// ignoring case); equal names keep their order.
bool NameLess(const QString& a, const QString& b);

// Teacher row numbers ascending by TeacherXM (tree, teacher overview, progress rows).
std::vector<int> TeacherRowsByName(const WorkingSet& ws);

}  // namespace kelvora::app
