#!/usr/bin/env bash
# Sets up and builds, then runs every test: unit tests, GUI tests (Qt offscreen) and end-to-end
# tests of the real program under Xvfb. Ends with ctest's summary.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

cd "$build"
# End-to-end tests take a resource lock, so they never share a display or the processors.
exec ctest --output-on-failure -j "${JOBS:-2}" --timeout 900
