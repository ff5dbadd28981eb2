#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing), then configures
# and builds everything into build/ (or $BUILD_DIR).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

packages=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-translations-l10n libfontconfig-dev libpng-dev libstb-dev libxcb1-dev pkg-config
  libgtest-dev libbenchmark-dev
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
  xvfb xdotool xclip x11-utils imagemagick openbox fonts-liberation fonts-crosextra-carlito fonts-crosextra-caladea fonts-wqy-microhei fonts-droid-fallback fonts-stix fonts-symbola python3 desktop-file-utils
  dpkg-dev lintian man-db
  debhelper appstream xdg-user-dirs
  tumbler dbus-daemon dbus-bin libglib2.0-bin python3-gi gir1.2-gnomedesktop-4.0 bubblewrap
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" </dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "${JOBS:-2}"
