#!/usr/bin/env bash
# Many offices on one server: 16 kelvora-cli clients schedule and save 8 projects (two clients per
# project) over and over for a while, on a private PostgreSQL server (default durability).
# Reports errors (anything but the designed "saved by another program or user" refusal, which only
# a client whose project-mate saved first may get), refusals, and the medians of load, save and
# whole-run times under that contention.
#     bench/server_load_bench.sh [build-dir] [seconds] [size]    (needs kelvora-cli; 60 s, small)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build}/bin
SECONDS_TO_RUN=${2:-60}
SIZE=${3:-small}
CLIENTS=16
PROJECTS=8
export KELVORA_SERVER_DURABLE=1
source scripts/test-server.sh
kelvora_server_start
server=$KELVORA_TEST_PG
work=$(mktemp -d)
trap 'kelvora_server_stop; rm -rf "$work"' EXIT

for p in $(seq 1 $PROJECTS); do
  "$BIN/kelvora-cli" --db "$server" demo --size "$SIZE" --seed "$p" --name "学校$p" >/dev/null
done

client() {
  local c=$1 end=$2 project=$(( (c % PROJECTS) + 1 )) n=0
  while [ "$(date +%s)" -lt "$end" ]; do
    n=$((n + 1))
    local out="$work/c$c.$n"
    local start stop rc=0
    start=$(date +%s%N)
    "$BIN/kelvora-cli" --db "$server" schedule --project "学校$project" --seed "$n" --time-limit 20 \
      >"$out.out" 2>"$out.err" || rc=$?
    stop=$(date +%s%N)
    echo "$c $project $rc $(((stop - start) / 1000000))" >>"$work/runs.$c"
  done
}

end=$(( $(date +%s) + SECONDS_TO_RUN ))
for c in $(seq 0 $((CLIENTS - 1))); do client "$c" "$end" & done
wait

cat "$work"/runs.* >"$work/runs"
runs=$(wc -l <"$work/runs")
refused=$(grep -l "saved by another program or user" "$work"/*.err 2>/dev/null | wc -l)
# Exit 1 without a refusal is an incomplete timetable (a result, not an error); exit 2 or a
# message on stderr other than the refusal is an error.
errors=0
for err in "$work"/c*.err; do
  if [ -s "$err" ] && ! grep -q "saved by another program or user" "$err"; then
    errors=$((errors + 1))
    echo "--- error in ${err##*/}:" >&2
    head -n 3 "$err" >&2
  fi
done
errors=$((errors + $(awk '$3 >= 2' "$work/runs" | wc -l)))
median() { sort -n | awk '{a[NR]=$1} END {if (NR) print (NR % 2 ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)); else print "-"}'; }
loads=$(cat "$work"/*.out | sed -n 's/.*, load \([0-9]*\) ms, search \([0-9]*\) ms, total \([0-9]*\) ms.*/\1/p' | median)
saves=$(cat "$work"/*.out | sed -n 's/.*, load \([0-9]*\) ms, search \([0-9]*\) ms, total \([0-9]*\) ms.*/\1 \2 \3/p' \
  | awk '{print $3 - $1 - $2}' | median)
whole=$(awk '{print $4}' "$work/runs" | median)
echo "server load: $CLIENTS clients, $PROJECTS projects ($SIZE), ${SECONDS_TO_RUN} s: $runs runs," \
  "errors $errors, refused as saved elsewhere $refused"
echo "medians under contention: load $loads ms, save $saves ms, whole command $whole ms"
[ "$errors" -eq 0 ]
