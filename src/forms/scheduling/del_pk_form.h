#pragma once
// TDelPKForm "清除排课": empties the chosen classes' timetable in a range, hand-made lessons
// included, and resets their plan counters. No undo record; undo and restore are disabled.

#include "forms/scheduling/class_pick_form.h"

namespace kelvora::autopk {

class TDelPKForm : public TClassPickForm {
    Q_OBJECT

public:
    explicit TDelPKForm(app::TMainForm& form, QWidget* parent = nullptr);
    void OKBtnClick();
};

}  // namespace kelvora::autopk
