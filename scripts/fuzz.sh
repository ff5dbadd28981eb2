#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan + UBSan + libFuzzer) in build-fuzz and runs each for a
# bounded time, one after the other, each starting from its committed corpus (fuzz/corpus/<target>/,
# see scripts/fuzz_seed.sh). Findings land in build-fuzz/artifacts/<target>/, logs in
# build-fuzz/logs/, new inputs in build-fuzz/fuzz-corpus/<target>/ (after a long run,
# scripts/fuzz_refresh_corpus.sh merges them into the committed corpus). A finding's input, once
# fixed, belongs in tests/data/fuzz-regressions/<target>/.
#
#   scripts/fuzz.sh                       every target for 60 s
#   FUZZ_SECONDS=3600 scripts/fuzz.sh     every target for an hour
#   scripts/fuzz.sh bmp_fuzz emf_fuzz     only these targets
#
# Targets: bmp_fuzz icon_fuzz wmf_fuzz emf_fuzz draw_script_fuzz. Exits 1 when a target found
# something.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_BUILD_JOBS:-2}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bmp_fuzz icon_fuzz wmf_fuzz emf_fuzz draw_script_fuzz)

# Only the targets are built, so the folder may be the sanitizer pass's (scripts/sanitize.sh).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGRAPHEDITOR_SANITIZE=ON -DGRAPHEDITOR_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$jobs"
"$root/scripts/fuzz_seed.sh" "$build"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
mkdir -p "$build/logs"
found=0
for t in "${targets[@]}"; do
    mkdir -p "$build/artifacts/$t"
    echo "== $t for ${seconds}s (log: $build/logs/$t.log)"
    # -fork=1 keeps fuzzing after a finding, so that one run reports all it finds. Memory past the
    # editor's budget for one picture (1 GiB), in all or in one allocation, is a finding: a file
    # must fail cleanly long before it takes that much. So is an input taking over 10 s (the work
    # budget stops any picture within a few seconds, and the sanitizers cost two to three times
    # that); one over a second is reported as slow (grep the log for "Slowest unit").
    "$build/fuzz/$t" -fork=1 -ignore_crashes=1 -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" \
        -report_slow_units=1 \
        -rss_limit_mb="${FUZZ_RSS_MB:-1024}" -malloc_limit_mb="${FUZZ_RSS_MB:-1024}" \
        -artifact_prefix="$build/artifacts/$t/" "$build/fuzz-corpus/$t" >"$build/logs/$t.log" 2>&1 || true
    grep -E '^#[0-9]+' "$build/logs/$t.log" | tail -n 1 || true
    if find "$build/artifacts/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' \
        -o -name 'timeout-*' \) | grep -q .; then
        echo "   findings:"; ls "$build/artifacts/$t"
        tail -n 80 "$build/logs/$t.log"
        found=1
    fi
    if ls "$build/artifacts/$t"/slow-unit-* >/dev/null 2>&1; then
        echo "   inputs over a second:"; ls "$build/artifacts/$t"/slow-unit-*
    fi
done
exit $found
