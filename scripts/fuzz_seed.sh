#!/usr/bin/env bash
# Copies the project's test data and the shared picture-file corpus into one seed corpus a fuzz
# target: BUILD/fuzz-corpus/<target>/. Files over 1 MiB are left out (they slow every mutation).
# Usage: scripts/fuzz_seed.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"
shared="${SHARED_DIR:-$root/../shared}"
out="$build/fuzz-corpus"

seed() {  # seed TARGET PATTERN... : every file under the data folders whose name matches
    local target="$1"; shift
    mkdir -p "$out/$target"
    local args=()
    for p in "$@"; do args+=(-o -iname "$p"); done
    find "$root/tests/data" "$shared/corpus" "$shared/fixtures" -path '*/ref' -prune -o -type f \
        -size -1025k \( -false "${args[@]}" \) -print0 2>/dev/null |
        while IFS= read -r -d '' f; do
            cp "$f" "$out/$target/$(sha1sum "$f" | cut -c1-16)"
        done
    echo "$target: $(ls "$out/$target" | wc -l) seeds"
}

seed bmp_fuzz '*.bmp' '*.dib'
seed icon_fuzz '*.ico' '*.cur'
seed wmf_fuzz '*.wmf'
seed emf_fuzz '*.emf'
seed draw_script_fuzz '*.txt'
# Regression inputs kept in the tree seed their target too.
for dir in "$root"/tests/data/fuzz-regressions/*/; do
    [ -d "$dir" ] || continue
    t="$(basename "$dir")"
    mkdir -p "$out/$t"
    cp "$dir"* "$out/$t/" 2>/dev/null || true
done
