#!/usr/bin/env bash
# Measures which code the tests and the fuzz corpora reach: one clang-14 build with source-based
# coverage (build-coverage/, or $COVERAGE_BUILD_DIR) runs the unit and corpus tests, then replays
# every fuzz corpus once (fuzz/corpus/<target>/ and tests/data/fuzz-regressions/<target>/), and
# prints line and branch coverage of platform/graphics, platform/metafile_playback and
# picture_files: once for the tests alone, once with the fuzz corpora added.
#
#   scripts/coverage.sh                 build, test, replay, report
#   scripts/coverage.sh --replay-only   after changing a corpus: replay again, keep the tests' run
#
# The figures are for finding what is never exercised. A folder line by line:
#   llvm-cov-14 show $(cat build-coverage/objects) -instr-profile=build-coverage/all.profdata \
#       platform/graphics -show-branches=count -format=html -output-dir=build-coverage/html
# Exits non-zero when a test fails or a fuzz target fails on its own corpus.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${COVERAGE_BUILD_DIR:-$root/build-coverage}"
targets=(bmp_fuzz icon_fuzz wmf_fuzz emf_fuzz draw_script_fuzz)
folders=(platform/graphics platform/metafile_playback picture_files)
replay_only=0
[ "${1:-}" = --replay-only ] && replay_only=1

for tool in clang++-14 llvm-profdata-14 llvm-cov-14; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 2; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGRAPHEDITOR_COVERAGE=ON -DGRAPHEDITOR_FUZZ=ON -DGRAPHEDITOR_TESTS=ON -DGRAPHEDITOR_BENCH=OFF >/dev/null
programs=(corpus_check metafile_compare)
for source in "$root"/tests/unit/*_test.cpp; do programs+=("$(basename "$source" .cpp)"); done
cmake --build "$build" -j "${JOBS:-2}" --target "${programs[@]}" "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
status=0
if [ $replay_only = 0 ]; then
    rm -rf "$build/profiles/tests"
    mkdir -p "$build/profiles/tests"
    (cd "$build" && LLVM_PROFILE_FILE="$build/profiles/tests/%p-%m.profraw" \
        ctest --output-on-failure -j "${JOBS:-2}" --timeout 1800 -L '^(unit|conformance)$') || status=1
fi
rm -rf "$build/profiles/fuzz"
mkdir -p "$build/profiles/fuzz"
for t in "${targets[@]}"; do
    inputs=()
    for dir in "$root/fuzz/corpus/$t" "$root/tests/data/fuzz-regressions/$t"; do
        [ -d "$dir" ] && inputs+=("$dir")
    done
    [ ${#inputs[@]} -gt 0 ] || continue
    echo "== replaying $t: $(find "${inputs[@]}" -type f | wc -l) inputs"
    # -runs=0: every input once, then stop.
    LLVM_PROFILE_FILE="$build/profiles/fuzz/%p-%m.profraw" \
        "$build/fuzz/$t" -runs=0 -timeout=120 "${inputs[@]}" >"$build/replay-$t.log" 2>&1 ||
        { echo "   $t failed on its own corpus: $build/replay-$t.log"; status=1; }
done

llvm-profdata-14 merge -sparse "$build"/profiles/tests/*.profraw -o "$build/tests.profdata"
llvm-profdata-14 merge -sparse "$build"/profiles/{tests,fuzz}/*.profraw -o "$build/all.profdata"
find "$build" -type f -executable \( -name '*_test' -o -name corpus_check -o -name metafile_compare \
    -o -name '*_fuzz' \) | sort | awk 'NR > 1 { printf "-object " } { printf "%s ", $0 }' >"$build/objects"

table() {  # table PROFDATA: the TOTAL row of each folder's per-file report
    printf '%-28s %8s %8s %8s %10s %10s %8s\n' folder lines missed cover branches missed cover
    for folder in "${folders[@]}"; do
        # shellcheck disable=SC2046
        llvm-cov-14 report $(cat "$build/objects") -instr-profile="$1" "$root/$folder" |
            awk -v f="$folder" '$1 == "TOTAL" {
                printf "%-28s %8s %8s %8s %10s %10s %8s\n", f, $8, $9, $10, $11, $12, $13 }'
    done
}
echo
echo "Unit and corpus tests:"
table "$build/tests.profdata"
echo
echo "Unit and corpus tests and the fuzz corpora:"
table "$build/all.profdata"
exit $status
