#!/usr/bin/env python3
"""Draws the application icon: a sheet with a filled rectangle, a filled circle and a line, the
three shapes the editor draws. Writes resources/icons/hicolor/<N>x<N>/apps/grapheditor.png for each
size and the same drawing as scalable/apps/grapheditor.svg.

Run once when the drawing changes; the files are kept in the repository.
"""
import math
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons", "hicolor")
SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # samples per pixel along each axis, for smooth edges

# The drawing on a 256-unit square, back to front. Each shape: kind, geometry, fill, outline,
# outline width. Colours are (r, g, b) or None.
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
SHAPES = [
    ("round_rect", (14, 14, 242, 242, 22), WHITE, (0x50, 0x50, 0x50), 8),
    ("rect", (40, 44, 148, 132), (0xFF, 0x00, 0x00), BLACK, 8),
    ("circle", (162, 160, 58), (0x00, 0x00, 0xFF), BLACK, 8),
    ("line", (44, 212, 200, 50), None, BLACK, 12),
]


def distance(kind, geometry, x, y):
    """Signed distance from the shape's edge, negative inside."""
    if kind in ("rect", "round_rect"):
        left, top, right, bottom = geometry[:4]
        radius = geometry[4] if kind == "round_rect" else 0
        cx, cy = (left + right) / 2, (top + bottom) / 2
        qx = abs(x - cx) - ((right - left) / 2 - radius)
        qy = abs(y - cy) - ((bottom - top) / 2 - radius)
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    if kind == "circle":
        cx, cy, r = geometry
        return math.hypot(x - cx, y - cy) - r
    x1, y1, x2, y2 = geometry  # a line: distance from the segment, no inside
    dx, dy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - x1 - t * dx, y - y1 - t * dy)


def colour_at(x, y):
    colour = None
    for kind, geometry, fill, outline, width in SHAPES:
        d = distance(kind, geometry, x, y)
        if abs(d) <= width / 2:
            colour = outline
        elif d < 0 and fill is not None:
            colour = fill
    return colour


def render(size):
    rows = []
    scale = 256 / size
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) * scale, (py + (sy + 0.5) / SAMPLES) * scale)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row.extend((round(r / a), round(g / a), round(b / a), round(255 * a / SAMPLES ** 2)))
            else:
                row.extend((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                  + chunk(b"IEND", b""))


def hex_colour(colour):
    return "none" if colour is None else "#%02x%02x%02x" % colour


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for kind, geometry, fill, outline, width in SHAPES:
        paint = f'fill="{hex_colour(fill)}" stroke="{hex_colour(outline)}" stroke-width="{width}"'
        if kind in ("rect", "round_rect"):
            left, top, right, bottom = geometry[:4]
            radius = geometry[4] if kind == "round_rect" else 0
            parts.append(f'  <rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}" '
                         f'rx="{radius}" {paint}/>')
        elif kind == "circle":
            cx, cy, r = geometry
            parts.append(f'  <circle cx="{cx}" cy="{cy}" r="{r}" {paint}/>')
        else:
            x1, y1, x2, y2 = geometry
            parts.append(f'  <line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" {paint} stroke-linecap="round"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    for size in SIZES:
        folder = os.path.join(HERE, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "grapheditor.png"), size, render(size))
        print(f"{size}x{size}")
    folder = os.path.join(HERE, "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "grapheditor.svg"), "w") as out:
        out.write(svg())
    print("scalable")


if __name__ == "__main__":
    main()
