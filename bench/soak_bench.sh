#!/usr/bin/env bash
# The window's store code and kelvora-cli writing one SQLite file in turn for a while, with the
# program's file dialogs opened in between: zero lost rows and a whole file expected.
#     bench/soak_bench.sh [build-dir] [seconds]     (needs bench_soak and kelvora-cli; 60 s)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build}/bin
QT_QPA_PLATFORM=offscreen "$BIN/bench_soak" --seconds "${2:-60}"
