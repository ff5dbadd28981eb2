#!/usr/bin/env python3
"""pictool thumbnail, as a file manager runs it:

- every metafile of the picture-file corpus either gives a PNG of the size the picture's own size scales
  to, or fails as `pictool info` fails on it, with its message; where the picture is small enough
  to be played whole, the thumbnail is exactly what `pictool render` shows, scaled down; a metafile
  claiming four times its size, too large to be played whole, gives nearly the same thumbnail;
- bitmaps are averaged exactly, never enlarged, and keep their aspect;
- every hostile file of the hardening tests gives a PNG within the size asked for or fails with a
  message, without a crash; a file cut short or of the wrong kind fails with the editor's message
  and leaves no PNG; a wrong call is a usage error;
- the PNG goes into the output file that is there (a thumbnail service makes it and reads it back
  through the descriptor it holds), and nothing else is left in TMPDIR or the output's folder by a
  metafile with text, with XDG_RUNTIME_DIR unset, naming a missing folder, or naming a usable one.
"""
import argparse
import csv
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e  # noqa: E402

SIZE = 128
WAIT = 120
# A metafile of at most this many pixels is played whole for its thumbnail, exactly as `render`
# plays it; a larger one is played at a smaller scale.
PLAYED_WHOLE = 1 << 22
# Mean difference, per channel of 255, allowed between the thumbnail of a metafile played at a
# smaller scale and the one played whole: thin lines and small text come out a little bolder or
# fainter. (For the picture used, a thumbnail shifted by one pixel differs by 11, a white one by 21.)
SCALED_DIFFERENCE = 6.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def read_png_rgb(path):
    """An 8-bit RGB PNG, not interlaced, as rows of (r, g, b)."""
    with open(path, "rb") as f:
        blob = f.read()
    check(blob[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        check(zlib.crc32(kind + body) == struct.unpack(">I", blob[pos + 8 + length:pos + 12 + length])[0],
              f"{path}: bad checksum of {kind}")
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check((depth, colour_type, interlace) == (8, 2, 0), f"{path}: not 8-bit RGB without interlace")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    raw = zlib.decompress(idat)
    check(len(raw) == height * (width * 3 + 1), f"{path}: pixel data of the wrong length")
    return window_e2e.unfiltered_rows(raw, width, height, 3)


def bmp24(rows):
    """A 24-bit bottom-up BMP file of rows of (r, g, b)."""
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) & ~3
    pixels = b"".join(bytes(c for r, g, b in row for c in (b, g, r)).ljust(stride, b"\0") for row in reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) + info + pixels


def expected_size(width, height, size):
    longer = max(width, height)
    if longer <= size:
        return width, height
    return tuple(max(1, (side * size + longer // 2) // longer) for side in (width, height))


class Pictool:
    def __init__(self, path, folder):
        self.path, self.folder, self.count = path, folder, 0

    def run(self, *args, env=None):
        result = subprocess.run([self.path, *map(str, args)], capture_output=True, text=True, timeout=WAIT, env=env)
        check(result.returncode in (0, 1, 2), f"pictool {' '.join(map(str, args))} ended with {result.returncode}: "
                                              f"{result.stderr}")
        return result

    def thumbnail(self, picture, size=SIZE):
        """(exit status, stderr, rows of the PNG or None)."""
        self.count += 1
        out = os.path.join(self.folder, f"thumbnail-{self.count}.png")
        result = self.run("thumbnail", picture, out, size)
        if result.returncode == 0:
            check(result.stderr == "", f"{picture}: a thumbnail and a message: {result.stderr}")
            return 0, "", read_png_rgb(out)
        check(not os.path.exists(out), f"{picture}: a PNG although the thumbnail failed")
        return result.returncode, result.stderr.strip(), None

    def shown_size(self, picture):
        result = self.run("info", picture)
        if result.returncode != 0:
            return None, result.stderr.strip()
        fields = result.stdout.split()
        return (int(fields[1]), int(fields[2])), ""


def mean_difference(a, b):
    total = sum(abs(p - q) for row_a, row_b in zip(a, b) for pa, pb in zip(row_a, row_b) for p, q in zip(pa, pb))
    return total / (3 * len(a) * len(a[0]))


def check_corpus(pictool, corpus):
    with open(os.path.join(corpus, "expect.tsv"), newline="") as f:
        entries = [row for row in csv.DictReader(f, delimiter="\t") if row["path"].split("/")[0] in ("wmf", "emf")]
    check(entries, "no metafiles in the corpus")
    compared = 0
    for entry in entries:
        path = os.path.join(corpus, entry["path"])
        size, message = pictool.shown_size(path)
        status, error, rows = pictool.thumbnail(path)
        if size is None or size[0] * size[1] == 0:
            check(status == 1 and error == (message or "Picture is empty"),
                  f"{entry['path']}: info fails with {message!r}, the thumbnail with {status} {error!r}")
            continue
        check(status == 0, f"{entry['path']}: no thumbnail: {error}")
        got = (len(rows[0]), len(rows))
        check(got == expected_size(*size, SIZE), f"{entry['path']}: {size[0]} x {size[1]} gave a thumbnail of {got}")
        if size[0] * size[1] <= PLAYED_WHOLE:
            whole = os.path.join(pictool.folder, "whole.bmp")
            check(pictool.run("render", path, whole).returncode == 0, f"{entry['path']}: render failed")
            status, error, reference = pictool.thumbnail(whole)
            check(status == 0, f"{entry['path']}: no thumbnail of its rendering: {error}")
            check(rows == reference, f"{entry['path']}: the thumbnail is not the rendering scaled down")
            compared += 1
    print(f"corpus: {len(entries)} metafiles, {compared} compared with their renderings")


def check_scaled_metafile(pictool, folder, corpus):
    """A placeable metafile with a quarter of its units per inch claims four times its size, too
    large to be played whole."""
    original = os.path.join(corpus, "wmf", "libwmf", "examples", "fulltest.wmf")
    with open(original, "rb") as f:
        data = bytearray(f.read())
    units_per_inch = struct.unpack_from("<H", data, 14)[0]
    struct.pack_into("<H", data, 14, units_per_inch // 4)
    checksum = 0
    for offset in range(0, 20, 2):
        checksum ^= struct.unpack_from("<H", data, offset)[0]
    struct.pack_into("<H", data, 20, checksum)
    larger = os.path.join(folder, "larger.wmf")
    with open(larger, "wb") as f:
        f.write(data)
    (width, height), _ = pictool.shown_size(larger)
    check(width * height > PLAYED_WHOLE, f"the larger metafile is only {width} x {height}")
    _, error, scaled = pictool.thumbnail(larger)
    _, _, whole = pictool.thumbnail(original)
    check(scaled and len(scaled) == len(whole) and len(scaled[0]) == len(whole[0]),
          f"the larger metafile's thumbnail is not of the same size: {error}")
    difference = mean_difference(scaled, whole)
    check(difference <= SCALED_DIFFERENCE, f"played at a smaller scale, the thumbnail differs by {difference:.1f}")


def check_bitmaps(pictool, folder, fon):
    red, blue, white = (255, 0, 0), (0, 0, 255), (255, 255, 255)
    # Four columns of 3 x 2 pixels: red, blue, red and blue mixed, white.
    rows = [[red] * 3 + [blue] * 3 + [red, blue, red] + [white] * 3,
            [red] * 3 + [blue] * 3 + [blue, red, blue] + [white] * 3]
    blocks = os.path.join(folder, "blocks.bmp")
    with open(blocks, "wb") as f:
        f.write(bmp24(rows))
    cases = [
        # picture, size, expected size, expected pixels (None: not checked)
        (blocks, 4, (4, 1), [[red, blue, (128, 0, 128), white]]),
        (blocks, 12, (12, 2), rows),    # already small enough: unchanged
        (blocks, 1000, (12, 2), rows),  # never enlarged
        (fon, 64, (64, 64), [[white] * 64] * 64),
    ]
    for picture, size, dimensions, pixels in cases:
        status, error, got = pictool.thumbnail(picture, size)
        check(status == 0, f"{picture} at {size}: {error}")
        check((len(got[0]), len(got)) == dimensions, f"{picture} at {size}: {len(got[0])} x {len(got)}, not {dimensions}")
        check(got == pixels, f"{picture} at {size}: the pixels are not the mean of the picture's")


def check_failures(pictool, folder, hostile, icon):
    cut = os.path.join(folder, "cut.emf")
    with open(cut, "wb") as f:
        f.write(b"\1\0\0\0")
    text = os.path.join(folder, "text.wmf")
    with open(text, "w") as f:
        f.write("Some text that is no metafile at all.")
    empty = os.path.join(folder, "empty.bmp")
    open(empty, "wb").close()
    for picture, message in [(cut, "Stream read error"), (text, "Metafile is not valid"),
                             (empty, "Picture is empty"), (os.path.join(folder, "notes.txt"),
                                                           "Unknown picture file extension (.txt)")]:
        status, error, _ = pictool.thumbnail(picture)
        check((status, error) == (1, message), f"{picture}: {status} {error!r}, not 1 {message!r}")
    (width, height), _ = pictool.shown_size(icon)
    status, error, rows = pictool.thumbnail(icon, 16)
    check(status == 0 and (len(rows[0]), len(rows)) == expected_size(width, height, 16), f"{icon}: {status} {error}")
    for size in ("0", "-5", "12x", "1025", ""):
        result = pictool.run("thumbnail", icon, os.path.join(folder, "never.png"), size)
        check(result.returncode == 2 and "usage" in result.stderr, f"size {size!r} was not refused as a usage error")
    result = pictool.run("thumbnail", icon, os.path.join(folder, "never.png"))
    check(result.returncode == 2, "a missing size was not refused")

    names = sorted(name for name in os.listdir(hostile) if not name.endswith(".py"))
    check(names, "no hostile files")
    made = 0
    for name in names:
        status, error, rows = pictool.thumbnail(os.path.join(hostile, name))
        if status == 0:
            check(0 < len(rows) <= SIZE and 0 < len(rows[0]) <= SIZE, f"{name}: a thumbnail of {len(rows[0])} x {len(rows)}")
            made += 1
        else:
            check(status == 1 and error, f"{name}: failed without a message")
    print(f"hostile: {len(names)} files, {made} thumbnails, the rest refused with a message")


def check_written_in_place(pictool, folder, corpus):
    # A metafile with text: laying it out makes Qt's application object.
    picture = os.path.join(corpus, "wmf", "libwmf", "examples", "formula1.wmf")
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    cases = [("unset", None), ("missing", os.path.join(folder, "no-such-runtime")), ("usable", runtime)]
    for name, runtime_dir in cases:
        temporary, output = (os.path.join(folder, f"{part}-{name}") for part in ("tmp", "out"))
        os.mkdir(temporary)
        os.mkdir(output)
        out = os.path.join(output, "thumbnail.png")
        open(out, "wb").close()
        env = {key: value for key, value in os.environ.items() if key != "XDG_RUNTIME_DIR"}
        env["TMPDIR"] = temporary
        if runtime_dir:
            env["XDG_RUNTIME_DIR"] = runtime_dir
        with open(out, "rb") as held:
            before = os.fstat(held.fileno()).st_ino
            result = pictool.run("thumbnail", picture, out, SIZE, env=env)
            check(result.returncode == 0, f"XDG_RUNTIME_DIR {name}: {result.stderr}")
            check(held.read(8) == b"\x89PNG\r\n\x1a\n",
                  f"XDG_RUNTIME_DIR {name}: the file held open does not hold the PNG (it was replaced)")
        check(os.stat(out).st_ino == before, f"XDG_RUNTIME_DIR {name}: the output file is another file")
        read_png_rgb(out)
        check(os.listdir(temporary) == [], f"XDG_RUNTIME_DIR {name}: left {os.listdir(temporary)} in TMPDIR")
        check(os.listdir(output) == ["thumbnail.png"], f"XDG_RUNTIME_DIR {name}: left {os.listdir(output)} beside the PNG")
        check(os.listdir(runtime) == [], f"XDG_RUNTIME_DIR {name}: left {os.listdir(runtime)} in the runtime folder")
        check(not os.path.exists(cases[1][1]), "the missing runtime folder was made")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pictool", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--hostile", required=True)
    parser.add_argument("--fon", required=True)
    parser.add_argument("--icon", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        pictool = Pictool(args.pictool, folder)
        try:
            check_bitmaps(pictool, folder, args.fon)
            check_failures(pictool, folder, args.hostile, args.icon)
            check_corpus(pictool, args.corpus)
            check_scaled_metafile(pictool, folder, args.corpus)
            check_written_in_place(pictool, folder, args.corpus)
        except Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print("thumbnail: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
