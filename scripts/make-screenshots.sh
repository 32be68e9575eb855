#!/usr/bin/env bash
# Makes the pictures the README shows, from the sample pictures, with the programs
# themselves (the headless display and pxrender), so they always show what the
# programs really draw. Each screen is enlarged to 1280 x 960 the way the window
# shows it: whole pixels, every mode at 4:3. Run after a build:
#   scripts/make-screenshots.sh [BUILD]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
docs="$root/docs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/samples/*.PXM "$work/"
cd "$work"

# Runs pxedit on a key script; the script ends the program (status 3).
edit() { printf '%s' "$1" | PXM_DISPLAY=headless "$build/editor/pxedit" >/dev/null 2>&1 || true; }
# A snapshot as the window shows it, with its own palette kept.
enlarge() { convert "$1.png" -filter point -resize '1280x960!' "PNG8:$docs/$2"; }

# HAUS in mode 12 with a moon drawn and filled, redrawn; the help screen.
edit 'x haus{Enter}xxx{Right 260}{Down 60}+++++++++++++e{Up 24}ee{Right 6}{Down 4}p{F2}{snap haus}{F1}{snap help}x'
enlarge haus pxedit-haus.png
enlarge help pxedit-help.png
# REGENBOG in mode 13; the settings menu.
edit 'x regenbog{Enter}xxx{snap regenbog}{F3}{snap menu}{Esc}'
enlarge regenbog pxedit-regenbog.png
enlarge menu pxedit-menu.png

# How HAUS was drawn, record by record.
"$build/exporter/pxrender" HAUS.PXM "$docs/haus-timelapse.gif" --timelapse --seconds 6
echo "written: docs/pxedit-haus.png pxedit-help.png pxedit-regenbog.png pxedit-menu.png haus-timelapse.gif"
