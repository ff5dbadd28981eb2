#!/usr/bin/env bash
# Sets up and builds, then runs every test: unit tests, GUI tests (Qt offscreen) and end-to-end
# tests of the real program under Xvfb; then the sanitizer pass (scripts/sanitize.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

status=0
# End-to-end tests take a resource lock, so they never share a display or the processors.
(cd "$build" && ctest --output-on-failure -j "${JOBS:-2}" --timeout 900) || status=1
# Then the same tests built with the sanitizers, and each fuzz target for a minute. SANITIZE=0
# skips this pass.
if [ "${SANITIZE:-1}" != 0 ]; then
  bash "$root/scripts/sanitize.sh" || status=1
fi
exit $status
