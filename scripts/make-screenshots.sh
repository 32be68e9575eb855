#!/usr/bin/env bash
# Makes the pictures the README shows, from the sample pictures, with the programs
# themselves (the headless display and pxrender), so they always show what the
# programs really draw. Run from anywhere after a build:
#   scripts/make-screenshots.sh [BUILD]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/samples/*.PXM "$work/"
cd "$work"

# The editor with HAUS loaded, as the window shows it at twice the size.
printf 'x haus{Enter}xxx{snap pxedit-haus}' | PXM_DISPLAY=headless "$build/editor/pxedit" >/dev/null 2>&1 || true
convert pxedit-haus.png -filter point -resize 200% -colors 16 "PNG8:$root/docs/pxedit-haus.png"

# How HAUS was drawn, record by record.
"$build/tools/pxrender" HAUS.PXM "$root/docs/haus-timelapse.gif" --timelapse --seconds 6
echo "docs/pxedit-haus.png and docs/haus-timelapse.gif written"
