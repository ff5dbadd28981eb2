#!/usr/bin/env bash
# Whole-process figures of the streamed paths beside their limits, alternating runs, medians:
#  - pictool render of the corpus's largest metafile (12047 x 15591) beside a copy of the file it
#    writes (time), and its peak memory beside that file's size;
#  - pictool convert of a 16384 x 16384 8-bit bitmap beside a copy of the same bytes (time), and
#    its peak memory beside the bitmap's pixel bytes.
# pictool saves as the editor does: the file is on the disk (fsync) before it replaces the old one.
# So each copy is timed twice: cp (into the page cache only) and dd with conv=fsync (the same bytes
# written and on the disk), the like-for-like yardstick. Every timed command writes a new file: the
# old one is removed first, untimed, so that none of them pays for freeing a replaced file.
# Usage: bench/whole_file_work.sh [BUILD_DIR] [RUNS]   (CORPUS_DIR: the picture-file corpus)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
corpus="${CORPUS_DIR:-$root/tests/data/corpus}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

big_emf="$corpus/emf/libemf2svg/emf/test-156.emf"
python3 - "$work/big8.bmp" <<'PY'
import struct, sys
w = h = 16384
palette = b"".join(struct.pack("<BBBB", i, i, i, 0) for i in range(256))
offset = 14 + 40 + len(palette)
head = b"BM" + struct.pack("<IHHI", offset + w * h, 0, 0, offset)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, w * h, 2835, 2835, 0, 0)
row = bytes(range(256)) * (w // 256)
with open(sys.argv[1], "wb") as f:
    f.write(head + info + palette)
    for _ in range(h):
        f.write(row)
PY

# measure NAME COMMAND...: appends "seconds kilobytes" of one run to $work/NAME
measure() {
    local name="$1"; shift
    /usr/bin/time -f "%e %M" -o "$work/one" "$@" >/dev/null
    cat "$work/one" >> "$work/$name"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

"$build/pictool" render "$big_emf" "$work/render.bmp"
for _ in $(seq "$runs"); do
    rm -f "$work/out.bmp"
    measure render "$build/pictool" render "$big_emf" "$work/out.bmp"
    rm -f "$work/copy.bmp"
    measure render_copy cp "$work/render.bmp" "$work/copy.bmp"
    rm -f "$work/copy.bmp"
    measure render_synced_copy dd if="$work/render.bmp" of="$work/copy.bmp" bs=4M conv=fsync status=none
    rm -f "$work/out.bmp"
    measure convert "$build/pictool" convert "$work/big8.bmp" "$work/out.bmp"
    rm -f "$work/copy.bmp"
    measure convert_copy cp "$work/big8.bmp" "$work/copy.bmp"
    rm -f "$work/copy.bmp"
    measure convert_synced_copy dd if="$work/big8.bmp" of="$work/copy.bmp" bs=4M conv=fsync status=none
done
render_bytes=$(stat -c %s "$work/render.bmp")
pixel_bytes=$((16384 * 16384))
t_render=$(cut -d' ' -f1 "$work/render" | median); m_render=$(cut -d' ' -f2 "$work/render" | median)
t_rcopy=$(cut -d' ' -f1 "$work/render_copy" | median)
t_rsync=$(cut -d' ' -f1 "$work/render_synced_copy" | median)
t_convert=$(cut -d' ' -f1 "$work/convert" | median); m_convert=$(cut -d' ' -f2 "$work/convert" | median)
t_ccopy=$(cut -d' ' -f1 "$work/convert_copy" | median)
t_csync=$(cut -d' ' -f1 "$work/convert_synced_copy" | median)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v t="$t_render" -v c="$t_rcopy" -v s="$t_rsync" -v m="$m_render" -v b="$render_bytes" 'BEGIN {
    printf "render test-156: %.2f s, copy of its output %.2f s: %.2f times (limit 2)\n", t, c, t / c
    printf "render test-156: %.2f s, synced copy of its output %.2f s: %.2f times (limit 2)\n", t, s, t / s
    printf "render test-156: peak %.0f MB, output %.0f MB: %.2f times (limit 1.2)\n", m / 1024, b / 1048576, m * 1024 / b }'
awk -v t="$t_convert" -v c="$t_ccopy" -v s="$t_csync" -v m="$m_convert" -v b="$pixel_bytes" 'BEGIN {
    printf "convert 16384x16384x8: %.2f s, copy %.2f s: %.2f times (limit 1.5)\n", t, c, t / c
    printf "convert 16384x16384x8: %.2f s, synced copy %.2f s: %.2f times (limit 1.5)\n", t, s, t / s
    printf "convert 16384x16384x8: peak %.0f MB, pixels %.0f MB: %.2f times (limit 1.1)\n", m / 1024, b / 1048576, m * 1024 / b }'
