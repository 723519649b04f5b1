#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan, and
# runs each for a bounded time on a copy of its seed corpus (the seeds in
# the tree stay as they are). Fails on the first target that finds a crash,
# a leak, undefined behaviour or a timeout; the input is left in the
# target's folder under build-fuzz/findings/.
#
#   tests/fuzz/run.sh [SECONDS_PER_TARGET]     (default 20)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
build=build-fuzz

command -v clang++ >/dev/null || { echo "clang++ is not installed" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPETALYX_FUZZ=ON >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target \
    fuzz_text_to_number fuzz_masks fuzz_item_reader fuzz_line_input \
    fuzz_key_decoder fuzz_records fuzz_config fuzz_install_settings >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
total_runs=0
for seeds in tests/fuzz/corpus/*/; do
    target=$(basename "$seeds")
    work="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$work" "$findings"
    log="$findings/log.txt"
    if ! "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1; then
        echo "FAIL: $target found a problem; see $log" >&2
        tail -40 "$log" >&2
        exit 1
    fi
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
    total_runs=$((total_runs + ${runs:-0}))
    printf '%-24s %10s runs in %ss, no crash\n' "$target" "${runs:-?}" "$seconds"
done
echo "fuzzing: $total_runs runs in all, no crash"
