#!/usr/bin/env python3
"""Writes small placeable Windows metafiles, each using a record family that neither the tests
nor the corpus reach, into fuzz/corpus/wmf_fuzz/ (seed-*.wmf): regions (created, selected, used
as the clip, painted, inverted, framed), a monochrome pattern brush, SETDIBTODEV, blits without a
bitmap, and viewport origins, extents, offsets and scalings. Run it again after changing a seed;
scripts/fuzz_refresh_corpus.sh keeps what adds coverage (named by its SHA-1).
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "wmf_fuzz")


def record(function, *words, tail=b""):
    params = struct.pack(f"<{len(words)}H", *(w & 0xFFFF for w in words)) + tail
    params += b"\0" * (len(params) % 2)
    return struct.pack("<IH", 3 + len(params) // 2, function) + params


def metafile(records, objects=4):
    body = b"".join(records) + record(0x0000)  # META_EOF
    words = 9 + len(body) // 2
    largest = max(struct.unpack_from("<I", r)[0] for r in records + [record(0)])
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, objects, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 100, 100, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    return placeable + struct.pack("<H", checksum) + header + body


def region(scans):
    """META_CREATEREGION: scans of (top, bottom, [(left, right), ...])."""
    data = b""
    for top, bottom, spans in scans:
        count = 2 * len(spans)
        data += struct.pack("<HHH", count, top, bottom)
        data += b"".join(struct.pack("<hh", l, r) for l, r in spans) + struct.pack("<H", count)
    head = struct.pack("<HhIhhhhhhh", 0, 6, 0, 22 + len(data), len(scans), 2, 0, 0, 100, 100)
    return record(0x06FF, tail=head + data)


def solid_brush(colour):
    return record(0x02FC, 0, colour & 0xFFFF, colour >> 16, 0)  # style, COLORREF, hatch


def packed_dib():
    info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0)
    return info + bytes([0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0])


def pattern_brush():
    rows = bytes([0b10101010, 0, 0b01010101, 0] * 4)  # 8 x 8, rows two bytes apart
    head = struct.pack("<hhhhBB", 0, 8, 8, 2, 1, 1) + b"\0" * 18
    return record(0x01F9, tail=head + rows)


REGION_SCANS = [(10, 30, [(10, 40), (50, 90)]), (30, 60, [(20, 80)]), (60, 60, [(0, 5)])]

SEEDS = {
    "seed-regions.wmf": [
        solid_brush(0x0000FF), region(REGION_SCANS),            # objects 0 and 1
        record(0x012B, 1),                                       # META_PAINTREGION
        record(0x012A, 1),                                       # META_INVERTREGION
        record(0x0429, 1, 0, 3, 2),                              # META_FRAMEREGION: region, brush, height, width
        record(0x012C, 1),                                       # META_SELECTCLIPREGION
        record(0x041B, 90, 90, 5, 5),                            # META_RECTANGLE, clipped
        record(0x012D, 1),                                       # META_SELECTOBJECT of the region
        record(0x0418, 80, 80, 20, 20)],
    "seed-pattern-brush.wmf": [pattern_brush(), record(0x012D, 0), record(0x041B, 90, 90, 10, 10)],
    "seed-setdibtodev.wmf": [record(0x0D33, 0, 2, 0, 0, 0, 2, 2, 20, 20, tail=packed_dib())],
    "seed-blits-without-bitmap.wmf": [
        solid_brush(0x00FF00), record(0x012D, 0),
        record(0x0B41, 0x0021, 0x00F0, 0, 0, 0, 0, 0, 30, 40, 10, 10),  # DIBSTRETCHBLT, PATCOPY
        record(0x0940, 0x0009, 0x005A, 0, 0, 0, 20, 20, 60, 60),        # DIBBITBLT, PATINVERT
        record(0x0B23, 0x0009, 0x005A, 0, 0, 0, 0, 0, 20, 20, 70, 5),   # STRETCHBLT, PATINVERT
        record(0x0922, 0x0009, 0x005A, 0, 0, 0, 10, 10, 5, 70)],        # BITBLT, PATINVERT
    "seed-viewport.wmf": [
        record(0x0103, 8),                                       # META_SETMAPMODE: MM_ANISOTROPIC
        record(0x020C, 200, 200), record(0x020B, 10, 10),        # window extent and origin (y, x)
        record(0x020E, 100, 100), record(0x020D, 5, 5),          # viewport extent and origin
        record(0x020F, 5, -5), record(0x0211, 2, 3),             # offsets
        record(0x0410, 2, 3, 1, 2), record(0x0412, 3, 4, 1, 1),  # scalings (yDenom, yNum, xDenom, xNum)
        record(0x0410, 0, 1, 0, 1),                              # a zero denominator is ignored
        record(0x041B, 150, 150, 20, 20)],
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, records in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(metafile(records))
    print(f"{len(SEEDS)} seeds in {os.path.normpath(OUT)}")
