#!/usr/bin/env python3
"""The Debian package, as a user gets it: built by CPack from the install rules, checked by lintian,
installed with apt-get on this machine, then the installed editor started under Xvfb and openbox
(its window must appear) and the installed pictool run on a picture, and at last the package
removed, leaving nothing of it behind.

Installing needs root, or sudo without a password; without either, the package is built and
checked and the rest is skipped (exit status 77). So is everything when a package of the same
name is already installed: this test does not replace a user's own installation.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e  # noqa: E402
from window_e2e import Editor, Failure, check, run_on_display  # noqa: E402

PACKAGE = "grapheditor"
SKIPPED = 77
WAIT = 600
# Every file the package must install, below /.
INSTALLED = [
    "usr/bin/grapheditor",
    "usr/bin/pictool",
    "usr/share/applications/grapheditor.desktop",
    "usr/share/icons/hicolor/48x48/apps/grapheditor.png",
    "usr/share/icons/hicolor/scalable/apps/grapheditor.svg",
    "usr/share/grapheditor/fon.bmp",
    "usr/share/man/man1/grapheditor.1.gz",
    "usr/share/man/man1/pictool.1.gz",
    "usr/share/thumbnailers/grapheditor.thumbnailer",
    "usr/share/doc/grapheditor/copyright",
    "usr/share/doc/grapheditor/changelog.gz",
]


def run(command, check_ok=True, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=WAIT, stdin=subprocess.DEVNULL, **kwargs)
    if check_ok and result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result


def as_root():
    """The prefix that runs a command as root, or None when this user cannot."""
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and run(["sudo", "-n", "true"], check_ok=False).returncode == 0:
        return ["sudo", "-n"]
    return None


def installed():
    result = run(["dpkg-query", "-W", "-f", "${db:Status-Status}", PACKAGE], check_ok=False)
    return result.returncode == 0 and result.stdout.strip() not in ("", "not-installed")


def build_package(cpack, config, folder):
    run([cpack, "-G", "DEB", "--config", config, "-B", folder])
    found = glob.glob(os.path.join(folder, f"{PACKAGE}_*_amd64.deb"))
    check(len(found) == 1, f"cpack made {os.listdir(folder)}, not one {PACKAGE}_<version>_amd64.deb")
    return found[0]


def check_package(deb):
    fields = {key: run(["dpkg-deb", "-f", deb, key]).stdout.strip() for key in ("Package", "Version", "Depends")}
    check(fields["Package"] == PACKAGE, f"the package is named {fields['Package']!r}")
    check(os.path.basename(deb) == f"{PACKAGE}_{fields['Version']}_amd64.deb", f"{deb} is not named after its version")
    for library in ("libqt6widgets6", "libpng16-16", "libc6"):
        check(library in fields["Depends"], f"the dependencies, {fields['Depends']!r}, do not name {library}")
    contents = run(["dpkg-deb", "-c", deb]).stdout
    for path in INSTALLED:
        check(f" ./{path}\n" in contents, f"the package does not install /{path}")
    lintian = run(["lintian", "--tag-display-limit", "0", "--display-info", deb], check_ok=False)
    report = lintian.stdout.strip()
    errors = [line for line in report.splitlines() if line.startswith("E:")]
    check(not errors, "lintian finds errors:\n" + "\n".join(errors))
    print(f"{os.path.basename(deb)}: {os.path.getsize(deb)} bytes")
    print(f"Depends: {fields['Depends']}")
    print("lintian: " + (report or "nothing to report"))
    return contents


def check_installed_files(contents):
    for line in contents.splitlines():
        path = line.split(" ./", 1)[1]
        if path and not line.startswith("d"):
            check(os.path.exists("/" + path), f"/{path} is not on the machine after installing")
    with open("/usr/share/thumbnailers/grapheditor.thumbnailer") as f:
        check("Exec=/usr/bin/pictool thumbnail %i %o %s\n" in f.read(), "the thumbnailer does not run /usr/bin/pictool")
    with open("/usr/share/applications/grapheditor.desktop") as f:
        check("Path=/usr/share/grapheditor\n" in f.read(), "the menu entry does not start the editor beside fon.bmp")


def check_installed_programs(artefacts, picture):
    result = run(["/usr/bin/pictool", "info", "/usr/share/grapheditor/fon.bmp"])
    check(result.stdout == "bitmap 361 361 8\n", f"the installed pictool read fon.bmp as {result.stdout!r}")
    with tempfile.TemporaryDirectory() as folder:
        thumbnail = os.path.join(folder, "thumbnail.png")
        run(["/usr/bin/pictool", "thumbnail", picture, thumbnail, "128"])
        with open(thumbnail, "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the installed pictool wrote no PNG thumbnail")

    def session(display, workdir):
        # Where the menu entry starts it: beside the installed fon.bmp.
        editor = Editor(display, "/usr/bin/grapheditor", "/usr/share/grapheditor")
        display.screenshot("installed_editor")
        display.xdotool("windowactivate", "--sync", editor.window)
        display.xdotool("key", "--clearmodifiers", "alt+F4")
        check(editor.wait_for_end() == 0, "the installed editor did not end with code 0")

    check(run_on_display(artefacts, "/usr/share/grapheditor/fon.bmp", session, "installed editor") == 0,
          "the installed editor's window did not appear")


def check_nothing_left(contents):
    check(not installed(), f"dpkg still knows {PACKAGE} after a purge")
    for line in contents.splitlines():
        path = "/" + line.split(" ./", 1)[1].rstrip("/")
        owned_folder = line.startswith("d") and PACKAGE in os.path.basename(path)
        if (not line.startswith("d") or owned_folder) and path != "/":
            check(not os.path.lexists(path), f"{path} is left after removing the package")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True, help="CPackConfig.cmake of the build")
    parser.add_argument("--picture", required=True, help="a metafile for the installed thumbnailer")
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    root = as_root()
    with tempfile.TemporaryDirectory() as folder:
        try:
            deb = build_package(args.cpack, args.config, folder)
            contents = check_package(deb)
            if root is None:
                print("SKIPPED installing the package: that needs root or sudo without a password")
                return SKIPPED
            if installed():
                print(f"SKIPPED installing the package: a {PACKAGE} package is installed already "
                      f"(remove it with apt-get purge {PACKAGE} to run this test)")
                return SKIPPED
            apt = root + ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-o", "DPkg::Lock::Timeout=300", "-y", "-q"]
            try:
                os.chmod(folder, 0o755)  # apt's sandbox user reads the package from here
                run(apt + ["install", "--no-install-recommends", deb])
                check_installed_files(contents)
                check_installed_programs(args.artefacts, args.picture)
            finally:
                if installed():
                    run(apt + ["purge", PACKAGE])
            check_nothing_left(contents)
        except Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print("package: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
