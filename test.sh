#!/usr/bin/env bash
# Builds Kelvora and runs every test through ctest: on SQLite, and the store, project, base-data
# and command-line schedule tests once more on a private PostgreSQL server started for this run
# (stopped at the end, also on failure). The server must start: if it cannot, the run fails.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
source scripts/test-server.sh
if ! kelvora_server_start; then
  echo "!!! FAILED: no PostgreSQL server could be started for the server tests" >&2
  exit 1
fi
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
