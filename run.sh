#!/usr/bin/env bash
# Builds the programs (kelvora, kelvora-cli and kelvora-cli-full, not the tests: ./test.sh builds those) and
# starts Kelvora on the embedded SQLite database (CourseTable.db here, or $KELVORA_DB).
# Without a display it says so and shows the headless tool instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh kelvora kelvora-cli kelvora-cli-full
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY is not set): the window cannot be shown here."
  echo "Use xvfb-run -a ./build/bin/kelvora, or the headless tool:"
  echo
  ./build/bin/kelvora-cli --help
  exit 0
fi
exec ./build/bin/kelvora "$@"
