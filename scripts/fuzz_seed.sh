#!/usr/bin/env bash
# Fills the corpus each fuzz run starts from, BUILD/fuzz-corpus/<target>/: the target's committed
# corpus (fuzz/corpus/<target>/, the coverage earlier runs reached), its regression inputs
# (tests/data/fuzz-regressions/<target>/) and the project's test files of its kind. Test files over
# 1 MiB are left out (they slow every mutation). A folder that already holds a run's finds keeps
# them. Usage: scripts/fuzz_seed.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"
out="$build/fuzz-corpus"

copy_named_by_content() {  # reads file names (NUL-separated), copies each into folder $1
    while IFS= read -r -d '' f; do
        cp "$f" "$1/$(sha1sum "$f" | cut -c1-40)"
    done
}

seed() {  # seed TARGET PATTERN... : the test files whose name matches one of the patterns
    local target="$1"; shift
    mkdir -p "$out/$target"
    local args=()
    for p in "$@"; do args+=(-o -iname "$p"); done
    for dir in "$root/fuzz/corpus/$target" "$root/tests/data/fuzz-regressions/$target"; do
        [ -d "$dir" ] && find "$dir" -type f -print0 | copy_named_by_content "$out/$target"
    done
    find "$root/tests/data" -path '*/ref' -prune -o -type f -size -1025k \( -false "${args[@]}" \) -print0 |
        copy_named_by_content "$out/$target"
    echo "$target: $(find "$out/$target" -type f | wc -l) seeds"
}

seed bmp_fuzz '*.bmp' '*.dib'
seed icon_fuzz '*.ico' '*.cur'
seed wmf_fuzz '*.wmf'
seed emf_fuzz '*.emf'
seed draw_script_fuzz '*.txt'
