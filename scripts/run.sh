#!/usr/bin/env bash
# Sets up and builds, then starts the editor in build/run/, a working directory holding fon.bmp.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

workdir="$build/run"
mkdir -p "$workdir"
# A fon.bmp already there is the user's own background: keep it.
[ -e "$workdir/fon.bmp" ] || cp "$root/resources/fon.bmp" "$workdir/fon.bmp"
cd "$workdir"
exec "$build/grapheditor"
