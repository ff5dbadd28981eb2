#!/usr/bin/env python3
"""Installs the build into a temporary prefix, as a user or a packager would, and checks what lands
there: both programs runnable from the prefix, the background picture, a valid desktop entry that
names the editor in English and Russian, opens the picture kinds and runs the menu start, the menu
start itself (the pictures folder, a copy of fon.bmp that never replaces one), valid AppStream
metainfo, the icon at every size it claims, the manual pages (every pictool command and exit status
in pictool's), and a thumbnailer entry whose command makes a PNG of a metafile.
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
NAME = "Graphics Editor"
MEDIA_TYPES = {"image/bmp", "image/x-bmp", "image/x-ms-bmp", "image/vnd.microsoft.icon", "image/x-icon",
               "image/wmf", "image/x-wmf", "image/emf", "image/x-emf"}
APPSTREAM_ID = "org.example.grapheditor"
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


def check_desktop_entry(path, prefix):
    check(os.path.isfile(path), "share/applications/grapheditor.desktop is missing")
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        entry.read_file(f)
    section = entry["Desktop Entry"]
    check(section.get("Type") == "Application", "the desktop entry is not an application")
    check(section.get("Name") == NAME and section.get("Name[ru]") == CAPTION,
          f"the desktop entry is named {section.get('Name')!r}, in Russian {section.get('Name[ru]')!r}")
    for key in ("GenericName", "Comment", "Keywords"):
        check(section.get(key) and section.get(key + "[ru]"), f"the desktop entry has no {key} in both languages")
    menu_start = os.path.join(prefix, "libexec", "grapheditor", "start-in-pictures")
    check(section.get("Exec") == menu_start + " %f", f"the desktop entry runs {section.get('Exec')!r}")
    check("Path" not in section, "the desktop entry sets a working folder of its own")
    check(set(filter(None, section.get("MimeType", "").split(";"))) == MEDIA_TYPES,
          f"the desktop entry opens {section.get('MimeType')!r}")
    check(section.get("Icon") == "grapheditor", f"the desktop entry shows the icon {section.get('Icon')!r}")
    check("Graphics" in section.get("Categories", "").split(";"), "the desktop entry is not under Graphics")
    validator = shutil.which("desktop-file-validate")
    if validator:
        result = subprocess.run([validator, path], capture_output=True, text=True, timeout=WAIT)
        check(result.returncode == 0 and not result.stdout.strip(),
              f"desktop-file-validate: {result.stdout}{result.stderr}")
    else:
        print("desktop-file-validate not found: the entry's syntax was checked by this test only")
    return menu_start


def check_menu_start(menu_start, fon):
    """The menu start works in the pictures folder that xdg-user-dir names, or else the home folder;
    it copies fon.bmp there only when none is there, and hands its arguments on to the editor."""
    check(os.access(menu_start, os.X_OK), "libexec/grapheditor/start-in-pictures is missing or not executable")
    with open(fon, "rb") as f:
        white = f.read()
    own = b"BM the user's own background"
    cases = [
        # pictures folder named in user-dirs.dirs, fon.bmp there before, where it must end up, its bytes
        ("Картинки", None, "Картинки", white),
        ("Картинки", own, "Картинки", own),
        (None, None, "", white),            # no pictures folder named: the home folder
        ("Missing", None, "", white),       # named but not there: the home folder
    ]
    for pictures, before, where, after in cases:
        with tempfile.TemporaryDirectory() as home:
            config = os.path.join(home, ".config")
            os.makedirs(config)
            if pictures:
                with open(os.path.join(config, "user-dirs.dirs"), "w", encoding="utf-8") as f:
                    f.write(f'XDG_PICTURES_DIR="$HOME/{pictures}"\n')
                if pictures != "Missing":
                    os.makedirs(os.path.join(home, pictures))
            folder = os.path.join(home, where)
            if before is not None:
                with open(os.path.join(folder, "fon.bmp"), "wb") as f:
                    f.write(before)
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config)
            result = subprocess.run([menu_start, "--version"], capture_output=True, text=True, timeout=WAIT,
                                    env=env, cwd="/")
            check(result.returncode == 0 and result.stdout.startswith("grapheditor "),
                  f"the menu start did not run the editor with its arguments: {result.stdout!r} {result.stderr!r}")
            copied = os.path.join(folder, "fon.bmp")
            check(os.path.isfile(copied), f"pictures folder {pictures!r}: no fon.bmp in {folder}")
            with open(copied, "rb") as f:
                check(f.read() == after, f"pictures folder {pictures!r}: fon.bmp in {folder} holds the wrong picture")
            strays = [name for name in os.listdir(home) if name not in (".config", pictures, "fon.bmp")]
            check(not strays, f"the menu start left {strays} in the home folder")
    result = subprocess.run([menu_start, "--no-such-option"], capture_output=True, text=True, timeout=WAIT,
                            env=dict(os.environ, HOME=tempfile.gettempdir()), cwd="/")
    check(result.returncode == 2 and "Usage:" in result.stderr, "the menu start does not pass on the editor's exit status")


def check_metainfo(share):
    path = os.path.join(share, "metainfo", APPSTREAM_ID + ".metainfo.xml")
    check(os.path.isfile(path), f"share/metainfo/{APPSTREAM_ID}.metainfo.xml is missing")
    root = ElementTree.parse(path).getroot()
    check(root.findtext("id") == APPSTREAM_ID, f"the metainfo names the program {root.findtext('id')!r}")
    check(root.findtext("launchable") == "grapheditor.desktop", "the metainfo does not launch the desktop entry")
    provided = {element.text for element in root.iter("mediatype")}
    check({"image/bmp", "image/vnd.microsoft.icon", "image/wmf", "image/emf"} <= provided,
          f"the metainfo provides {provided}")
    validator = shutil.which("appstreamcli")
    if validator:
        result = subprocess.run([validator, "validate", "--no-net", "--pedantic", path], capture_output=True,
                                text=True, timeout=WAIT)
        check(result.returncode == 0 and "✔" in result.stdout and ":" not in result.stdout.split("✔")[0],
              f"appstreamcli validate: {result.stdout}{result.stderr}")
    else:
        print("appstreamcli not found: the metainfo's contents were checked by this test only")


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
            menu_start = check_desktop_entry(os.path.join(share, "applications", "grapheditor.desktop"), prefix)
            check_menu_start(menu_start, fon)
            check_metainfo(share)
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
