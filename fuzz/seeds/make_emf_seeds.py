#!/usr/bin/env python3
"""Writes small enhanced metafiles, each using a record family that neither the tests nor the
corpus reach, into fuzz/corpus/emf_fuzz/ (seed-*.emf): blits of device-independent bitmaps
(SETDIBITSTODEVICE, ALPHABLEND, TRANSPARENTBLT), POLYDRAW and POLYDRAW16, ANGLEARC, flattened and
widened paths, FRAMERGN, a right-multiplied world transform, a scaled window and character
extra. Run it again after changing a seed; scripts/fuzz_refresh_corpus.sh keeps what adds coverage
(named by its SHA-1).
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "emf_fuzz")


def record(kind, body=b""):
    return struct.pack("<II", kind, 8 + len(body)) + body


def bounds(l=0, t=0, r=99, b=99):
    return struct.pack("<iiii", l, t, r, b)


def metafile(records):
    body = b"".join(records) + record(14, struct.pack("<III", 0, 16, 20))  # EMR_EOF
    header_body = (bounds() + struct.pack("<iiii", 0, 0, 2645, 2645)      # frame: 100 px at 96 dpi
                   + struct.pack("<IIIIHHIIII", 0x464D4520, 0x10000, 0, 0, 4, 0, 0, 0, 0, 0)
                   + struct.pack("<iiii", 1024, 768, 270, 203))
    header = record(1, header_body)
    count = 2 + len(records)
    data = bytearray(header + body)
    struct.pack_into("<II", data, 48, len(data), count)
    return bytes(data)


def dib(width=2, height=2):
    """A 32-bit bottom-up bitmap: its BITMAPINFOHEADER and its pixels."""
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, width * height * 4, 0, 0, 0, 0)
    bits = b"".join(struct.pack("<I", 0x80FF0000 if (x + y) % 2 else 0xFF00FF00)
                    for y in range(height) for x in range(width))
    return info, bits


def set_dibits_to_device():
    info, bits = dib()
    fixed = 76
    body = bounds() + struct.pack("<iiiiiiIIIIIII", 10, 10, 0, 0, 2, 2, fixed, len(info), fixed + len(info),
                                  len(bits), 0, 0, 2)
    return record(80, body + info + bits)


def blend_like(kind, colour_or_blend):
    info, bits = dib()
    fixed = 108
    body = (bounds() + struct.pack("<iiiiIii", 5, 5, 40, 30, colour_or_blend, 0, 0)
            + struct.pack("<6f", 1, 0, 0, 1, 0, 0)
            + struct.pack("<IIIIIIii", 0xFFFFFF, 0, fixed, len(info), fixed + len(info), len(bits), 2, 2))
    return record(kind, body + info + bits)


def poly_draw(kind, small):
    points = [(10, 10), (50, 10), (60, 40), (20, 60), (30, 80), (80, 80), (90, 20)]
    types = bytes([0x06, 0x02, 0x04, 0x04, 0x04, 0x03, 0x02])  # moveto, lineto, bezier x3, lineto+close
    fmt = "<hh" if small else "<ii"
    body = bounds() + struct.pack("<I", len(points)) + b"".join(struct.pack(fmt, *p) for p in points) + types
    body += b"\0" * (-len(body) % 4)
    return record(kind, body)


def brush(index, colour):
    return record(39, struct.pack("<IIII", index, 0, colour, 0))  # EMR_CREATEBRUSHINDIRECT, solid


def region_data(rects):
    header = struct.pack("<IIII", 32, 1, len(rects), 16 * len(rects)) + struct.pack("<iiii", 0, 0, 100, 100)
    return header + b"".join(struct.pack("<iiii", *r) for r in rects)


SEEDS = {
    "seed-setdibitstodevice.emf": [set_dibits_to_device()],
    "seed-alphablend.emf": [blend_like(114, 0x01 << 24 | 0x80 << 16),  # AC_SRC_ALPHA, half constant alpha
                            blend_like(114, 0xFF << 16)],
    "seed-transparentblt.emf": [blend_like(116, 0x0000FF00)],
    "seed-polydraw.emf": [poly_draw(56, False), poly_draw(92, True)],
    "seed-anglearc.emf": [record(27, struct.pack("<ii", 10, 50)),  # MOVETOEX
                          record(41, struct.pack("<iiIff", 50, 50, 30, 45.0, 270.0))],
    "seed-flatten-widen-path.emf": [
        record(38, struct.pack("<IIiiI", 1, 0, 6, 0, 0x000000FF)), record(37, struct.pack("<I", 1)),
        record(59), record(27, struct.pack("<ii", 10, 10)),
        record(5, bounds() + struct.pack("<I", 3) + struct.pack("<6i", 40, 90, 60, -20, 90, 50)),
        record(60), record(65), record(64, bounds()),
        record(59), record(42, struct.pack("<iiii", 20, 20, 80, 70)), record(60), record(66), record(62, bounds())],
    "seed-framergn.emf": [brush(1, 0x00FF0000),
                          record(72, bounds() + struct.pack("<IIii", 32 + 32, 1, 3, 2)
                                 + region_data([(10, 10, 40, 40), (50, 50, 90, 70)]))],
    "seed-world-transform-multiply.emf": [
        record(36, struct.pack("<6fI", 1, 0.2, 0, 1, 5, 5, 2)),   # MWT_LEFTMULTIPLY
        record(36, struct.pack("<6fI", 0.8, 0, 0, 1.2, 3, 0, 3)),  # MWT_RIGHTMULTIPLY
        record(36, struct.pack("<6fI", 1, 0, 0, 1, 0, 0, 9)),      # not a mode
        record(43, struct.pack("<iiii", 10, 10, 60, 50))],
    "seed-scaled-window.emf": [
        record(17, struct.pack("<I", 8)),                           # MM_ANISOTROPIC
        record(9, struct.pack("<ii", 200, 200)), record(11, struct.pack("<ii", 100, 100)),
        record(32, struct.pack("<iiii", 3, 2, 1, 2)), record(31, struct.pack("<iiii", 1, 1, 4, 3)),
        record(32, struct.pack("<iiii", 1, 0, 1, 1)),              # a zero denominator is ignored
        record(43, struct.pack("<iiii", 10, 10, 150, 120))],
    "seed-text-char-extra.emf": [record(104, struct.pack("<i", 5))],
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, records in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(metafile(records))
    print(f"{len(SEEDS)} seeds in {os.path.normpath(OUT)}")
