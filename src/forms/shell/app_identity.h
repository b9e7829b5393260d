#pragma once
// The program's title and version text, shown by the main window, the sign-in and the About box.

namespace kelvora::app {

inline constexpr char16_t kAppTitle[] = u"Kelvora智能排课系统";
inline constexpr char16_t kVersionText[] = u"V5.6";

}  // namespace kelvora::app
