#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need, and only
# those that are missing: on a machine that has them all it touches no network.
# With --bench also what the side-by-side benchmark compares against; with
# --packaging also what `make package` needs beyond the build; with
# --package-check what `make package-check` needs beyond that; with --web the
# compiler of the web page and the browser its tests run in.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  console-setup-linux unifont
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils x11-xkb-utils imagemagick python3 openbox
  groff-base
  desktop-file-utils xdg-utils shared-mime-info libglib2.0-bin file appstream
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(python3-pil hyperfine imagemagick time)
fi
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten chromium nodejs)
  # npm installs the page tests' packages from web/package-lock.json; a Node.js
  # of another source may bring its own (and conflict with Debian's).
  command -v npm > /dev/null || packages+=(npm)
fi
if [ "${1:-}" = "--packaging" ]; then
  # dpkg-shlibdeps finds the package's dependencies; CPack asks file which
  # installed files are programs; lintian checks the package against
  # Debian's rules.
  packages+=(dpkg-dev file lintian)
fi
if [ "${1:-}" = "--package-check" ]; then
  # debootstrap makes the clean machine that scripts/check-package.sh
  # installs the package on, bubblewrap enters it.
  packages+=(debootstrap bubblewrap)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
