#!/usr/bin/env python3
"""Writes the small files in this folder that claim huge pictures, tables or counts.

Each must fail with one of the program's messages or load within bounded time and memory.
Run from anywhere: python3 make_hostile.py [FOLDER]
"""
import struct
import sys
import zlib
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)


def bmp(width, height, bpp, compression=0, colors_used=0, pixel_offset=None, data=b""):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, len(data), 2835, 2835,
                       colors_used, 0)
    offset = 14 + len(info) if pixel_offset is None else pixel_offset
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(data), 0, 0, offset) + info + data


def ico(entries, images=b""):
    head = struct.pack("<HHH", 0, 1, len(entries))
    return head + b"".join(struct.pack("<BBBBHHII", *e) for e in entries) + images


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def emf(frame, records=b"", handles=1, bounds=(0, 0, 100, 100)):
    eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
    body = records + eof
    n_bytes = 88 + len(body)
    head = struct.pack("<II4i4iIIIIHHIIIii ii".replace(" ", ""), 1, 88, *bounds, *frame, 0x464D4520,
                       0x10000, n_bytes, 0, handles, 0, 0, 0, 0, 1920, 1080, 508, 285)
    return head + body


def emr(kind, *words, tail=b""):
    body = struct.pack(f"<{len(words)}i", *words) + tail
    return struct.pack("<II", kind, 8 + len(body)) + body


def placeable_wmf(box, units_per_inch, records=b"", objects=0):
    key = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *box, units_per_inch, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack_from("<H", key, i)[0]
    eof = struct.pack("<IH", 3, 0)
    body = records + eof
    max_record = max([3] + [struct.unpack_from("<I", body, 0)[0]])
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, objects, max_record, 0)
    return key + struct.pack("<H", checksum) + header + body


def wmr(function, *words, tail=b""):
    body = struct.pack(f"<{len(words)}h", *words) + tail
    return struct.pack("<IH", 3 + len(body) // 2, function) + body


files = {
    # 2^31-1 pixels a side, 24 bits, no pixel bytes at all.
    "bmp-2g-by-2g.bmp": bmp(0x7FFFFFFF, 0x7FFFFFFF, 24),
    # Top-down with the most negative height: its size cannot be negated in 32 bits.
    "bmp-height-int-min.bmp": bmp(16, -0x80000000, 24),
    # Run-length data of two bytes (end of bitmap) standing for 2^20 x 2^20 pixels.
    "bmp-rle8-1m-by-1m.bmp": bmp(1 << 20, 1 << 20, 8, compression=1, data=b"\x00\x01"),
    # A colour table of 2^32-1 entries announced.
    "bmp-colors-used-max.bmp": bmp(4, 4, 8, colors_used=0xFFFFFFFF, data=bytes(16)),
    # The pixel rows said to start 4 GiB into the file.
    "bmp-pixel-offset-max.bmp": bmp(4, 4, 24, pixel_offset=0xFFFFFFFF, data=bytes(48)),
    # 65535 directory entries announced, none present.
    "ico-65535-entries.ico": struct.pack("<HHH", 0, 1, 0xFFFF),
    # One entry whose image is 4 GiB long at an offset past the end.
    "ico-entry-4g.ico": ico([(0, 0, 0, 0, 1, 32, 0xFFFFFFFF, 0xFFFFFFF0)]),
    # A bitmap image claiming 2^31-1 x 2^31-1 pixels.
    "ico-dib-2g.ico": ico([(0, 0, 0, 0, 1, 32, 40, 22)],
                          struct.pack("<IiiHHIIiiII", 40, 0x7FFFFFFF, 0x7FFFFFFE, 1, 32, 0, 0, 0, 0, 0, 0)),
    # A PNG image claiming 2^31-1 x 2^31-1 pixels.
    "ico-png-2g.ico": ico([(0, 0, 0, 0, 1, 32, 33 + 8, 22)],
                          b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 0x7FFFFFFF,
                                                                                  0x7FFFFFFF, 8, 6, 0, 0, 0))),
    # A frame of 2^31-1 hundredths of a millimetre a side: 81 million pixels a side as shown.
    "emf-frame-2g.emf": emf((0, 0, 0x7FFFFFFF, 0x7FFFFFFF)),
    # A frame of 40000 x 40000 pixels as shown (6.4 GB of pixels if made whole).
    "emf-frame-40k.emf": emf((0, 0, 40000 * 2540 // 96, 40000 * 2540 // 96),
                             emr(42, 0, 0, 1000000, 1000000)),  # EMR_ELLIPSE over all of it
    # 65535 object slots; a pen made in the last one and one 2^31 slots away.
    "emf-object-table.emf": emf((0, 0, 2540, 2540),
                                emr(38, 65534, 0, 5, 0, 0) + emr(38, 0x7FFFFFF0, 0, 5, 0, 0) +
                                emr(37, 65534) + emr(37, 0x7FFFFFF0) + emr(27, 0, 0) + emr(54, 50, 50),
                                handles=0xFFFF),
    # A bitmap record claiming a 2^20 x 2^20 32-bit picture stretched over 2^30 units.
    "emf-stretchdibits-huge.emf": emf((0, 0, 2540, 2540),
                                      emr(81, 0, 0, 100, 100, 0, 0, 0, 0, 1 << 20, 1 << 20, 80, 40, 120, 0,
                                          0, 0xCC0020, 1 << 30, 1 << 30,
                                          tail=struct.pack("<IiiHHIIiiII", 40, 1 << 20, 1 << 20, 1, 32, 0, 0,
                                                           0, 0, 0, 0))),
    # A pen 2^31-1 units wide drawing a line and an ellipse across 2^31 units.
    "emf-pen-huge.emf": emf((0, 0, 2540, 2540),
                            emr(38, 1, 0, 0x7FFFFFFF, 0, 0xFF) + emr(37, 1) +
                            emr(27, -0x7FFFFFFF, -0x7FFFFFFF) + emr(54, 0x7FFFFFFF, 0x7FFFFFFF) +
                            emr(42, -0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), handles=2),
    # The largest bounding box at one unit an inch: 6.3 million pixels a side as shown.
    "wmf-bbox-max.wmf": placeable_wmf((-32768, -32768, 32767, 32767), 1),
    # 65535 object slots announced and an object deleted in the last.
    "wmf-object-table.wmf": placeable_wmf((0, 0, 100, 100), 96,
                                          wmr(0x02FA, 0, 1, 0, 0, 0) + wmr(0x01F0, -1) + wmr(0x012D, -1),
                                          objects=0xFFFF),
    # A bitmap record claiming a 2^20 x 2^20 32-bit picture.
    "wmf-stretchdib-huge.wmf": placeable_wmf((0, 0, 100, 100), 96,
                                             wmr(0x0F43, 0x20, 0xCC, 0, 0, 0x7FFF, 0x7FFF, 0, 0, 100, 100,
                                                 tail=struct.pack("<IiiHHIIiiII", 40, 1 << 20, 1 << 20, 1,
                                                                  32, 0, 0, 0, 0, 0, 0))),
}


# Pictures of 16384 x 16383 pixels as shown (frames in hundredths of a millimetre at 96 dpi), on
# which the records below cost as much work as a file of their size can ask for.
BIG_FRAME = (0, 0, 16384 * 2540 // 96, 16383 * 2540 // 96)
BIG_BOUNDS = (0, 0, 16383, 16382)


def points16(points):
    return b"".join(struct.pack("<hh", x, y) for x, y in points)


def zigzag(count, width, height):
    """Points back and forth across the whole picture, each edge crossing every row."""
    return [((i * width) // count, 0 if i % 2 == 0 else height - 1) for i in range(count)]


def gradient_rects(count):
    """EMR_GRADIENTFILL records, each one rectangle far larger than the picture."""
    records = b""
    for i in range(count):
        vertices = struct.pack("<iiHHHH", -1000000, -1000000, 0xFF00, (i * 97 % 256) << 8, 0, 0)
        vertices += struct.pack("<iiHHHH", 1000000, 1000000, 0, 0xFF00, (i * 31 % 256) << 8, 0)
        records += emr(118, *BIG_BOUNDS, 2, 1, i % 2, tail=vertices + struct.pack("<II", 0, 1))
    return records


def polyline_alternate(count):
    """One polyline drawn, then filled as a path and as a polygon in the alternate mode."""
    pts = points16(zigzag(count, 16384, 16383))
    line = emr(87, *BIG_BOUNDS, count, tail=pts)
    return (emr(19, 1) + line + emr(59) + line + emr(60) + emr(62, *BIG_BOUNDS) +
            emr(86, *BIG_BOUNDS, count, tail=pts))


def save_restore_storm(holes, saves, rounds):
    """A clip of many rectangles (a grid of one-pixel holes), saved deeper than any DC keeps, then
    restored and saved again around a pixel drawn each time."""
    records = b""
    side = int(holes ** 0.5)
    for i in range(holes):
        x, y = 16 + (i % side) * 32 + (i // side) % 2, 16 + (i // side) * 32
        records += emr(29, x, y, x + 1, y + 1)
    records += emr(33) * saves
    for i in range(rounds):
        records += emr(34, -1) + emr(15, i % 16384, (i * 7) % 16383, 0xFF) + emr(33)
    return records


def huge_ellipses_wmf(count):
    """META_ELLIPSE records whose box is 60000 units square on a 361-unit picture."""
    return placeable_wmf((0, 0, 361, 361), 96, wmr(0x0418, 30000, 30000, -30000, -30000) * count)


def huge_ellipses_emf(count):
    """EMR_ELLIPSE records whose box is 2^30 units square on a picture of 16384 pixels a side."""
    return emf(BIG_FRAME, emr(42, -(1 << 29), -(1 << 29), 1 << 29, 1 << 29) * count, bounds=BIG_BOUNDS)


files.update({
    "emf-gradient-rects.emf": emf(BIG_FRAME, gradient_rects(3000), bounds=BIG_BOUNDS),
    "emf-polyline-alternate.emf": emf(BIG_FRAME, polyline_alternate(20000), bounds=BIG_BOUNDS),
    "emf-savedc-storm.emf": emf(BIG_FRAME, save_restore_storm(4096, 5000, 5000), bounds=BIG_BOUNDS),
    "wmf-ellipse-huge.wmf": huge_ellipses_wmf(20000),
    "emf-ellipse-huge.emf": huge_ellipses_emf(10000),
})

for name, data in files.items():
    (out / name).write_bytes(data)
