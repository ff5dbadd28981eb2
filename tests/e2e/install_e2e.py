#!/usr/bin/env python3
"""Installs the build into a temporary prefix, as a user or a packager would, and checks what lands
there: both programs runnable from the prefix, the background picture, a valid desktop entry that
names the editor and its icon and starts it beside the installed fon.bmp, the icon at every size it
claims, the manual pages (every pictool command and exit status in pictool's), and a thumbnailer
entry whose command makes a PNG of a metafile.
"""
import argparse
import configparser
import filecmp
import gzip
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

CAPTION = "Графический редактор"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
WAIT = 120.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is not a PNG picture")
    return struct.unpack(">II", head[16:24])


def check_programs(prefix, fon):
    for name in ("grapheditor", "pictool"):
        path = os.path.join(prefix, "bin", name)
        check(os.path.isfile(path) and os.access(path, os.X_OK), f"bin/{name} is missing or not executable")
        libraries = subprocess.run(["ldd", path], capture_output=True, text=True, timeout=WAIT).stdout
        check("not found" not in libraries, f"bin/{name} needs libraries that are not there:\n{libraries}")
    result = subprocess.run([os.path.join(prefix, "bin", "pictool"), "info", fon],
                            capture_output=True, text=True, timeout=WAIT)
    check(result.returncode == 0 and result.stdout.strip() == "bitmap 361 361 8",
          f"the installed pictool read the installed fon.bmp as {result.stdout!r} {result.stderr!r}")


def check_desktop_entry(path, fon):
    check(os.path.isfile(path), "share/applications/grapheditor.desktop is missing")
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        entry.read_file(f)
    section = entry["Desktop Entry"]
    check(section.get("Type") == "Application", "the desktop entry is not an application")
    check(section.get("Name") == CAPTION, f"the desktop entry is named {section.get('Name')!r}")
    check(section.get("Exec") == "grapheditor", f"the desktop entry runs {section.get('Exec')!r}")
    check(section.get("Icon") == "grapheditor", f"the desktop entry shows the icon {section.get('Icon')!r}")
    check("Graphics" in section.get("Categories", "").split(";"), "the desktop entry is not under Graphics")
    check(section.get("Path") == os.path.dirname(fon),
          f"the desktop entry starts the editor in {section.get('Path')!r}, not beside the installed fon.bmp")
    validator = shutil.which("desktop-file-validate")
    if validator:
        result = subprocess.run([validator, path], capture_output=True, text=True, timeout=WAIT)
        check(result.returncode == 0 and not result.stdout.strip(),
              f"desktop-file-validate: {result.stdout}{result.stderr}")
    else:
        print("desktop-file-validate not found: the entry's syntax was checked by this test only")


def check_icons(icons):
    for size in ICON_SIZES:
        path = os.path.join(icons, f"{size}x{size}", "apps", "grapheditor.png")
        check(os.path.isfile(path), f"no {size}x{size} icon")
        check(png_size(path) == (size, size), f"the {size}x{size} icon is {png_size(path)}")
    path = os.path.join(icons, "scalable", "apps", "grapheditor.svg")
    check(os.path.isfile(path), "no scalable icon")
    root = ElementTree.parse(path).getroot()
    check(root.tag == "{http://www.w3.org/2000/svg}svg", "the scalable icon is not an SVG picture")


def check_manual_pages(man1, pictool):
    pages = {}
    for name in ("grapheditor", "pictool"):
        path = os.path.join(man1, name + ".1.gz")
        check(os.path.isfile(path), f"share/man/man1/{name}.1.gz is missing")
        with gzip.open(path, "rt", encoding="utf-8") as f:
            pages[name] = f.read()
        check(pages[name].startswith(f".TH {name.upper()} 1 "), f"{name}.1 is not a section 1 manual page")
        if shutil.which("man"):
            result = subprocess.run(["man", "--warnings", "-l", path], capture_output=True, text=True, timeout=WAIT,
                                    env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
            check(result.returncode == 0 and not result.stderr, f"man {name}.1: {result.stderr}")
    for word in ("fon.bmp", "Unknown picture file extension", "Cannot open file", "Cannot create file",
                 "Bitmap image is not valid", "Icon image is not valid", "Metafile is not valid",
                 "Stream read error", "Can only modify an image if it contains a bitmap"):
        check(word in pages["grapheditor"], f"grapheditor.1 does not speak of {word!r}")
    # Every call pictool offers, as its usage line lists them, has its paragraph.
    usage = subprocess.run([pictool], capture_output=True, text=True, timeout=WAIT).stderr
    calls = re.findall(r"(?:pictool|\|) (\w+) ", usage)
    check(len(calls) >= 5, f"pictool's usage line lists {calls}")
    for call in calls:
        check(f'.BI "{call} ' in pages["pictool"], f"pictool.1 does not describe {call}")
    exit_status = pages["pictool"].split(".SH EXIT STATUS", 1)[-1].split(".SH ", 1)[0]
    for status in ("0", "1", "2"):
        check(f".B {status}\n" in exit_status, f"pictool.1 does not give exit status {status}")


def check_thumbnailer(path, prefix, picture):
    check(os.path.isfile(path), "share/thumbnailers/grapheditor.thumbnailer is missing")
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str
    with open(path, encoding="utf-8") as f:
        entry.read_file(f)
    section = entry["Thumbnailer Entry"]
    check(set(filter(None, section.get("MimeType", "").split(";"))) ==
          {"image/wmf", "image/x-wmf", "image/emf", "image/x-emf"},
          f"the thumbnailer is for {section.get('MimeType')!r}")
    pictool = os.path.join(prefix, "bin", "pictool")
    check(section.get("TryExec") == pictool, f"the thumbnailer tries {section.get('TryExec')!r}")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "thumbnail.png")
        # As a file manager fills the fields in: input file, output file, size.
        fields = {"%i": picture, "%o": out, "%s": "64"}
        command = [fields.get(word, word) for word in shlex.split(section.get("Exec", ""))]
        check(command[:2] == [pictool, "thumbnail"], f"the thumbnailer runs {section.get('Exec')!r}")
        result = subprocess.run(command, capture_output=True, text=True, timeout=WAIT)
        check(result.returncode == 0, f"the thumbnailer's command failed: {result.stderr}")
        check(png_size(out)[0] <= 64 and png_size(out)[1] <= 64, f"the thumbnail is {png_size(out)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--fon", required=True)
    parser.add_argument("--picture", required=True, help="a metafile for the thumbnailer")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as prefix:
        try:
            result = subprocess.run(["cmake", "--install", args.build, "--prefix", prefix],
                                    capture_output=True, text=True, timeout=WAIT)
            check(result.returncode == 0, f"cmake --install failed:\n{result.stdout}{result.stderr}")
            share = os.path.join(prefix, "share")
            fon = os.path.join(share, "grapheditor", "fon.bmp")
            check(os.path.isfile(fon) and filecmp.cmp(fon, args.fon, shallow=False),
                  "share/grapheditor/fon.bmp is missing or not the background picture")
            check_programs(prefix, fon)
            check_desktop_entry(os.path.join(share, "applications", "grapheditor.desktop"), fon)
            check_icons(os.path.join(share, "icons", "hicolor"))
            check_manual_pages(os.path.join(share, "man", "man1"), os.path.join(prefix, "bin", "pictool"))
            check_thumbnailer(os.path.join(share, "thumbnailers", "grapheditor.thumbnailer"), prefix, args.picture)
            check(os.path.isfile(os.path.join(share, "doc", "grapheditor", "copyright")),
                  "share/doc/grapheditor/copyright is missing")
        except Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print("install: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
