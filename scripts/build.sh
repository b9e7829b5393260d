#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info). The arguments name the targets to
# build, all of them when there is none: ./run.sh builds just the two programs it may start, so a
# newcomer sees the window without waiting for every test and benchmark; ./test.sh builds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j"$(nproc)" --target "$@"
else
  cmake --build build -j"$(nproc)"
fi
