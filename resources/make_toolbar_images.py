#!/usr/bin/env python3
"""Draws the six 16 x 16 tool bar images into resources/toolbar/ as PNG files with transparency.

Run once when an image changes; the PNG files are kept in the repository.
"""
import math
import os
import struct
import zlib

SIZE = 16
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "toolbar")

COLOURS = {
    ".": None,
    "K": (0, 0, 0),
    "G": (0xC0, 0xDC, 0xC0),   # pale grey-green
    "g": (0x90, 0xB0, 0x90),   # its shaded band
    "Y": (0xC8, 0xA0, 0x00),   # folder back
    "y": (0xFF, 0xE0, 0x40),   # folder front
    "A": (0x00, 0xA0, 0x00),   # arrow
    "B": (0x80, 0xC0, 0xFF),   # floppy body, light blue
    "W": (0xFF, 0xFF, 0xFF),
    "S": (0xC0, 0xC0, 0xC0),
}

FOLDER = [
    "..........A.....",
    ".........AAA....",
    "........AAAAA...",
    ".......AAAAAAA..",
    "..........A.....",
    ".KKK......A.....",
    "KYYYK.....A.....",
    "KYYYYKKKKKAKK...",
    "KYYYYYYYYYYYK...",
    "KYYYKKKKKKKKKKKK",
    "KYYKyyyyyyyyyyK.",
    "KYKyyyyyyyyyyK..",
    "KYKyyyyyyyyyK...",
    "KKyyyyyyyyyK....",
    "KKKKKKKKKKKK....",
    "................",
]

FLOPPY = [
    "................",
    ".KKKKKKKKKKKKKK.",
    ".KBKWWWWWWWWKBK.",
    ".KBKWWWWWWWWKBK.",
    ".KBKWWWWWWWWKBK.",
    ".KBKWWWWWWWWKBK.",
    ".KBBKKKKKKKKBBK.",
    ".KBBBBBBBBBBBBK.",
    ".KBBBBBBBBBBBBK.",
    ".KBBKKKKKKKKBBK.",
    ".KBBKSSSKSSKBBK.",
    ".KBBKSSSKSSKBBK.",
    ".KBBKSSSKSSKBBK.",
    ".KBBKSSSSSSKBBK.",
    ".KKKKKKKKKKKKKK.",
    "................",
]


def grid(pixel):
    return ["".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE)]


def line(x, y):
    return "K" if x - y in (0, 1) and 1 <= y <= 14 else "."


def square(x, y):
    return "K" if 2 <= x <= 13 and 2 <= y <= 13 else "."


def disc(x, y):
    return "K" if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 6.6 ** 2 else "."


def eraser(x, y):
    # A rounded block lying from bottom left to top right.
    angle = math.radians(40)
    dx, dy = x - 7.5, y - 7.5
    u = dx * math.cos(angle) - dy * math.sin(angle)
    v = dx * math.sin(angle) + dy * math.cos(angle)
    half_u, half_v, radius = 7.2, 3.6, 1.8
    qu, qv = abs(u) - (half_u - radius), abs(v) - (half_v - radius)
    outside = math.hypot(max(qu, 0), max(qv, 0)) + min(max(qu, qv), 0) - radius
    if outside > 0:
        return "."
    if outside > -1.0:
        return "K"
    return "g" if 2.0 <= u <= 3.2 else "G"


def write_png(path, rows):
    raw = bytearray()
    for row in rows:
        assert len(row) == SIZE, (path, row)
        raw.append(0)  # no filter
        for ch in row:
            colour = COLOURS[ch]
            raw.extend((0, 0, 0, 0) if colour is None else (*colour, 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


def main():
    os.makedirs(HERE, exist_ok=True)
    images = [("line", grid(line)), ("square", grid(square)), ("disc", grid(disc)),
              ("eraser", grid(eraser)), ("open", FOLDER), ("save", FLOPPY)]
    for index, (name, rows) in enumerate(images):
        write_png(os.path.join(HERE, f"{index}_{name}.png"), rows)
        print(f"{index}_{name}.png")
        print("\n".join(rows))


if __name__ == "__main__":
    main()
