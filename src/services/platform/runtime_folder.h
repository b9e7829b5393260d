#pragma once

namespace kelvora::platform {

// Qt's GUI platform asks for the user's runtime folder, which is not set when a program runs from
// cron, as root from su or in a service; Qt then warns on every start and falls back to a folder
// of a fixed name in /tmp. Such a run gets a private folder of its own instead (mkdtemp, mode
// 0700), removed when the process ends. Call before the application object is made.
void EnsureRuntimeFolder();

}  // namespace kelvora::platform
