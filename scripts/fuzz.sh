#!/usr/bin/env bash
# Fuzzes the spreadsheet readers with libFuzzer (clang, address and undefined-behaviour sanitizers).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     SECONDS per target (default 600); targets
#                                             xlsx_reader_fuzz and xls_reader_fuzz (default both)
# Targets run one after the other, one worker each. The corpus grows in build-fuzz/corpus/<target>
# (seeded from the test fixtures); crashes, hangs and memory blow-ups are written to
# build-fuzz/findings/<target>/. Copy each finding into tests/basedata/fixtures/fuzz/ so that the
# normal tests read it. Not part of ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(xlsx_reader_fuzz xls_reader_fuzz)

CXX=${CXX:-clang++-14}
command -v "$CXX" >/dev/null || { echo "fuzz.sh: $CXX not found (apt-get install clang-14 libclang-rt-14-dev)" >&2; exit 2; }
CXX=$CXX cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2

fixtures=tests/basedata/fixtures
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    findings=build-fuzz/findings/$target
    mkdir -p "$corpus" "$findings"
    case $target in
        xlsx_reader_fuzz) seeds=$(ls "$fixtures"/*.xlsx "$fixtures"/hostile/far_values.xlsx "$fixtures"/fuzz/*xlsx* 2>/dev/null || true) ;;
        xls_reader_fuzz) seeds=$(ls "$fixtures"/*.xls "$fixtures"/hostile/*.xls "$fixtures"/fuzz/*xls-* 2>/dev/null || true) ;;
        *) echo "fuzz.sh: unknown target $target" >&2; exit 2 ;;
    esac
    for s in $seeds; do cp -n "$s" "$corpus/" 2>/dev/null || true; done
    echo "== $target: ${seconds}s"
    # -rss_limit_mb: the readers bound their memory far below this (the sanitizer's quarantine of
    # freed memory accounts for a few hundred MB); anything above is a finding.
    # The .xls reader runs FreeXL in a child process; the child's sanitizer reports of FreeXL's own
    # faults (contained: the parent reports a damaged file) are silenced and left unsymbolised.
    extra=()
    [ "$target" = xls_reader_fuzz ] && extra=(-close_fd_mask=2) && export ASAN_OPTIONS=${ASAN_OPTIONS:-symbolize=0}
    (cd build-fuzz && ./bin/"$target" "corpus/$target" "${extra[@]}" -max_total_time="$seconds" -jobs=1 -workers=1 \
        -timeout=10 -rss_limit_mb=1024 -max_len=262144 -print_final_stats=1 \
        -artifact_prefix="findings/$target/" >/dev/null 2>&1 || true)
    mv build-fuzz/fuzz-0.log "build-fuzz/$target.log"
    grep -E 'ERROR|SUMMARY|stat::|Done' "build-fuzz/$target.log" | tail -12 || true
    ls "$findings"
done
