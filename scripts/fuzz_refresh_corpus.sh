#!/usr/bin/env bash
# After a long fuzz run, merges what it found back into the committed corpora: for each target,
# fuzz/corpus/<target>/ becomes the smallest set of inputs (libFuzzer -merge=1, smaller files
# first) that reaches all the coverage of the committed corpus, the seeds and the run's corpus
# (BUILD/fuzz-corpus/<target>/, and DIR/<target>/ of every --from DIR: another machine's or
# build's fuzz-corpus folder). Commit the result.
#
#   FUZZ_SECONDS=3600 scripts/fuzz.sh emf_fuzz && scripts/fuzz_refresh_corpus.sh emf_fuzz
#   scripts/fuzz_refresh_corpus.sh --from /elsewhere/fuzz-corpus           every target
#
# The targets are built as scripts/fuzz.sh builds them ($FUZZ_BUILD_DIR, default build-fuzz).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=()
from=()
while [ $# -gt 0 ]; do
    if [ "$1" = --from ]; then from+=("$2"); shift 2; else targets+=("$1"); shift; fi
done
[ ${#targets[@]} -gt 0 ] || targets=(bmp_fuzz icon_fuzz wmf_fuzz emf_fuzz draw_script_fuzz)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGRAPHEDITOR_SANITIZE=ON -DGRAPHEDITOR_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "${FUZZ_BUILD_JOBS:-2}"
# Seeds are added to the run's folder; what it found there stays.
"$root/scripts/fuzz_seed.sh" "$build" >/dev/null

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$build/logs"
merge() {  # merge TARGET [FLAG...] OUT IN...: what IN adds to OUT, under the runs' limits
    local t="$1"; shift
    "$build/fuzz/$t" -merge=1 -timeout=30 -rss_limit_mb="${FUZZ_RSS_MB:-1024}" \
        -malloc_limit_mb="${FUZZ_RSS_MB:-1024}" "$@" >>"$build/logs/merge-$t.log" 2>&1 ||
        { echo "$t: merge failed, see $build/logs/merge-$t.log" >&2; exit 1; }
}

for t in "${targets[@]}"; do
    work="$(mktemp -d "$build/merge-$t.XXXXXX")"
    mkdir "$work/merged" "$work/small" "$work/large"
    inputs=("$build/fuzz-corpus/$t")
    for dir in "${from[@]}"; do [ -d "$dir/$t" ] && inputs+=("$dir/$t"); done
    for dir in "${inputs[@]}"; do
        find "$dir" -type f -size -65k -exec cp -t "$work/small" {} +
        find "$dir" -type f -size +64k -exec cp -t "$work/large" {} +
    done
    : >"$build/logs/merge-$t.log"
    # Files up to 64 KiB first, kept for any new feature (hit counts too); a larger file is kept
    # only where it reaches code none of those reach.
    merge "$t" "$work/merged" "$work/small"
    merge "$t" -use_counters=0 "$work/merged" "$work/large"
    rm -rf "$root/fuzz/corpus/$t"
    mkdir -p "$root/fuzz/corpus"
    mv "$work/merged" "$root/fuzz/corpus/$t"
    rm -rf "$work"
    echo "$t: $(find "$root/fuzz/corpus/$t" -type f | wc -l) files," \
         "$(du -sk "$root/fuzz/corpus/$t" | cut -f1) KiB," \
         "$(find "$root/fuzz/corpus/$t" -type f -size +64k | wc -l) over 64 KiB"
done
