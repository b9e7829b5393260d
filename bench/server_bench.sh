#!/usr/bin/env bash
# Load, save and the command-line schedule of the large sample school on an SQLite file and on a
# private PostgreSQL server over the loopback address (default durability: fsync on).
#     bench/server_bench.sh [build-dir]      (needs bench_store and kelvora-cli built)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build}/bin
export KELVORA_SERVER_DURABLE=1
source scripts/test-server.sh
kelvora_server_start
server=$KELVORA_TEST_PG
work=$(mktemp -d)
trap 'kelvora_server_stop; rm -rf "$work"' EXIT
echo "== load and save (bench_store)"
"$BIN/bench_store" --repeat 15
"$BIN/bench_store" --repeat 15 --db "$server"
schedule() {
  local db=$1
  "$BIN/kelvora-cli" --db "$db" demo --size large --seed 1 >/dev/null
  local start end
  start=$(date +%s%N)
  "$BIN/kelvora-cli" --db "$db" schedule --project '示例学校（大）' --seed 1 | tail -n 1
  end=$(date +%s%N)
  echo "kelvora-cli schedule (whole program, load + search + save): $(((end - start) / 1000000)) ms on $2"
}
echo "== kelvora-cli schedule of the large school"
schedule "$work/school.db" "an SQLite file"
schedule "$server" "the server"
