#!/usr/bin/env bash
# What the improvement phase buys and costs on the large sample schools, whole command:
#
#     bench/improve.sh [--build DIR] [--seeds "1 2 3"] [--budget SECONDS]
#
# For `demo --size large` and `demo --size large --tight` a fresh SQLite file is made; each seed
# schedules a copy twice, with `--improve off` (the first complete timetable as before, its search
# time) and with `--improve BUDGET` (default 2). The second run prints the quality of its first
# complete timetable and of the improved one; the script reads teacher gaps (教师空堂), stacked
# lessons (课程堆积) and afternoon main subjects (主课下午) before and after, their ratio (target:
# at most 0.75 on large, 0.6 on large --tight), the weighted total, the improvement's own time
# (KELVORA_TIMINGS), and checks the saved timetable with `kelvora-cli audit --side-by-side`.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
seeds="1 2 3"
budget=2
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --budget) budget=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
cli=$build/bin/kelvora-cli
[ -x "$cli" ] || { echo "$cli not built (cmake --build $build --target kelvora-cli)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

phase() { grep '^timings:' "$1" | tail -n 1 | tr ' ' '\n' | awk -F= -v k="$2" '$1 == k { print $2 }'; }

printf '%-12s %4s  %8s %8s  %-26s %-26s %6s  %9s %9s  %s\n' school seed "off(ms)" "imp(ms)" \
  "gaps/stacked/afternoon" "after" ratio "total" "after" audit
for school in large large-tight; do
  flags=(--size large)
  [ "$school" = large-tight ] && flags+=(--tight)
  "$cli" --db "$work/$school.db" demo "${flags[@]}" --name bench >/dev/null
  for seed in $seeds; do
    cp "$work/$school.db" "$work/off.db"
    KELVORA_TIMINGS=1 "$cli" --db "$work/off.db" schedule --project bench --seed "$seed" --improve off \
      >"$work/off.out" 2>"$work/off.err" || true
    cp "$work/$school.db" "$work/on.db"
    KELVORA_TIMINGS=1 "$cli" --db "$work/on.db" schedule --project bench --seed "$seed" --improve "$budget" \
      >"$work/on.out" 2>"$work/on.err" || true
    line=$(grep '课表质量总分' "$work/on.out" || true)
    if [ -z "$line" ]; then
      echo "$school seed $seed: no improvement line (run incomplete?)"; sed -n '1,5p' "$work/on.out"; continue
    fi
    if "$cli" --db "$work/on.db" audit --project bench --side-by-side >/dev/null 2>&1; then audit=clean; else audit=BREACHES; fi
    total=$(echo "$line" | grep -oE '优化前 [0-9]+' | grep -oE '[0-9]+')
    after=$(echo "$line" | grep -oE '优化后 [0-9]+' | grep -oE '[0-9]+')
    # 教师空堂 g→g2，课程堆积 s→s2，主课下午 a→a2
    pairs=($(echo "$line" | grep -oE '[0-9]+→[0-9]+' | tr '→' ' '))
    awk -v school="$school" -v seed="$seed" -v off="$(phase "$work/off.err" search)" \
        -v imp="$(phase "$work/on.err" improve)" -v audit="$audit" -v total="$total" -v after="$after" \
        -v g="${pairs[0]}" -v g2="${pairs[1]}" -v st="${pairs[2]}" -v st2="${pairs[3]}" \
        -v af="${pairs[4]}" -v af2="${pairs[5]}" 'BEGIN {
      b = g + st + af; a = g2 + st2 + af2
      printf "%-12s %4s  %8.0f %8.0f  %-26s %-26s %6.2f  %9s %9s  %s\n", school, seed, off, imp,
             g "/" st "/" af, g2 "/" st2 "/" af2, (b > 0 ? a / b : 0), total, after, audit
    }'
  done
done
