#!/usr/bin/env bash
# The sanitizer pass of the test command: one clang-14 build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/, or $SANITIZE_BUILD_DIR) that runs the unit, GUI and
# corpus tests, then every fuzz target for a short bounded time ($FUZZ_SECONDS, default 60).
# Exits non-zero when a test fails or a fuzz target finds something.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGRAPHEDITOR_SANITIZE=ON -DGRAPHEDITOR_FUZZ=ON -DGRAPHEDITOR_TESTS=ON -DGRAPHEDITOR_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}"

export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
# The end-to-end tests drive the same code through a display; they run in the plain build.
(cd "$build" && ctest --output-on-failure -j "${JOBS:-2}" --timeout 1800 -LE e2e) || status=1
FUZZ_BUILD_DIR="$build" FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash "$root/scripts/fuzz.sh" || status=1
exit $status
