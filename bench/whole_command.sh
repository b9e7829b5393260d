#!/usr/bin/env bash
# Whole-command timings of kelvora-cli, so that a regression anywhere in a run shows: start-up,
# loading, the search, the improvement and the save, each as the median and the spread (fastest and
# slowest run) over several seeds.
#
#     bench/whole_command.sh [--build DIR] [--seeds N] [--repeat N] [--schools "small medium ..."]
#                            [--improve off|SECONDS]
#
# For each sample school (small, medium, large and large --tight) a fresh SQLite file is made with
# `kelvora-cli demo`; every run copies it and schedules the copy twice: "first" (an empty
# timetable: every lesson is inserted) and "again" with the next seed (a full reschedule of a
# scheduled project). The phases come from the program itself (KELVORA_TIMINGS=1): "start" from
# main() to the command's first step (Qt, opening the database); "exit" is the rest of the wall
# time: loading the program before main(), printing, closing the database (SQLite copies its
# write-ahead log into the file and flushes it to disk there) and ending the process. Then
# `kelvora-cli projects` (a small file) and `kelvora-cli --help` show the bare start-up ("whole").
# The improvement phase is off unless --improve gives it seconds (the command's own default is 2 s,
# which would hide everything else).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
seeds=5
repeat=1
schools="small medium large large-tight"
improve=off
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --schools) schools=$2; shift 2 ;;
    --improve) improve=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
cli=$build/bin/kelvora-cli
[ -x "$cli" ] || { echo "$cli not built (cmake --build $build --target kelvora-cli)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_us() { local t=${EPOCHREALTIME/[.,]/}; echo "${t#0}"; }

# Appends "phase value" lines for one run of "$@" to $work/samples.$label.
measure() {
  local label=$1; shift
  local t0 t1 line
  t0=$(now_us)
  if ! KELVORA_TIMINGS=1 "$cli" "$@" >"$work/out" 2>"$work/err"; then
    # A run that places everything exits 0; an incomplete timetable is still a timed run.
    grep -q '^timings:' "$work/err" || { echo "!!! $label failed:" >&2; cat "$work/err" >&2; exit 1; }
  fi
  t1=$(now_us)
  line=$(grep '^timings:' "$work/err" | tail -n 1 || true)
  awk -v wall="$(((t1 - t0)))" -v line="$line" 'BEGIN {
      n = split(line, f, " "); total = 0
      for (i = 2; i <= n; ++i) { split(f[i], kv, "="); v[kv[1]] = kv[2]; total += kv[2] }
      printf "start %.3f\nload %.3f\nsearch %.3f\nimprove %.3f\nsave %.3f\nexit %.3f\nwhole %.3f\n",
             v["start"] + 0, v["load"] + 0, v["search"] + 0, v["improve"] + 0, v["save"] + 0,
             wall / 1000 - total + v["other"], wall / 1000
  }' >>"$work/samples.$label"
}

# Median and spread per phase of one label's samples.
report() {
  local label=$1
  awk -v label="$label" '
    { vals[$1] = vals[$1] " " $2; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END {
      line = sprintf("%-16s", label)
      for (k = 1; k <= n; ++k) {
        p = order[k]; m = split(substr(vals[p], 2), a, " ")
        for (i = 2; i <= m; ++i) { x = a[i]; j = i - 1; while (j > 0 && a[j] + 0 > x + 0) { a[j + 1] = a[j]; --j } a[j + 1] = x }
        med = (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
        line = line sprintf("  %s %7.1f [%.1f-%.1f]", p, med, a[1], a[m])
      }
      print line "  (ms, median [min-max], " m " runs)"
    }' "$work/samples.$label"
}

for school in $schools; do
  size=${school%-tight}
  tight=()
  [ "$school" != "$size" ] && tight=(--tight)
  base=$work/$school.db
  "$cli" --db "$base" demo --size "$size" "${tight[@]}" --name bench >/dev/null
  for ((s = 1; s <= seeds; ++s)); do
    for ((r = 1; r <= repeat; ++r)); do
      cp "$base" "$work/run.db"
      measure "$school first" --db "$work/run.db" schedule --project bench --seed "$s" --improve "$improve"
      measure "$school again" --db "$work/run.db" schedule --project bench --seed "$((s + 1000))" --improve "$improve"
    done
  done
  report "$school first"
  report "$school again"
done

small=$work/small-only.db
"$cli" --db "$small" demo --size small --name bench >/dev/null
for ((r = 1; r <= seeds * repeat * 2; ++r)); do
  measure "projects" --db "$small" projects
  t0=$(now_us)
  "$cli" --help >/dev/null
  t1=$(now_us)
  awk -v us="$((t1 - t0))" 'BEGIN { printf "whole %.3f\n", us / 1000 }' >>"$work/samples.--help"
done
report "projects"
report "--help"
