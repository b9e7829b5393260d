#pragma once

namespace kelvora::app {
// Starts the GUI: sign-in, then the main window. Returns the process exit code.
int RunApplication(int argc, char* argv[]);
}  // namespace kelvora::app
