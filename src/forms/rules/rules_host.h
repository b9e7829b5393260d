#pragma once
// What the rule windows need of the main window: redrawing the current view and the user guide.
// The program fills both from the main window; tests leave them empty (nothing happens).

#include <functional>

class QWidget;

namespace kelvora::rules {

struct RulesHost {
    std::function<void()> refreshView;         // the selected tree node's view (TreeViewMainChange)
    std::function<void(QWidget*)> showHelp;    // "帮助(&H)"

    void RefreshView() const {
        if (refreshView) refreshView();
    }
    void ShowHelp(QWidget* parent) const {
        if (showHelp) showHelp(parent);
    }
};

}  // namespace kelvora::rules
