#!/usr/bin/env bash
# Asks the file managers' own thumbnail services for a picture's thumbnail, as
# they ask when a folder is shown: tumbler (Thunar's), over a D-Bus session
# bus of this check's own, and GNOME's thumbnail factory (GNOME Files'; Nemo
# and Caja use the same thumbnailer files), which runs the thumbnailer inside
# bubblewrap. Each must put a PNG of the picture into the thumbnail cache
# under the name the freedesktop.org rules give it (the MD5 of its URI).
#   scripts/check-thumbnailers.sh PICTURE
# Run by scripts/check-package.sh on the clean Debian root, with the package,
# tumbler, dbus, bubblewrap and GNOME's introspection data installed.
set -euo pipefail

picture="$(realpath "$1")"
# shellcheck source=scripts/checks.sh
. "$(dirname "$0")/checks.sh"

export HOME="$scratch/home" XDG_CACHE_HOME="$scratch/home/.cache"
mkdir -p "$HOME"
uri="file://$picture"
cached="$XDG_CACHE_HOME/thumbnails/normal/$(printf '%s' "$uri" | md5sum | cut -d' ' -f1).png"

# Thunar's tumbler, started by the bus when asked, as a desktop session does.
rm -f "$cached"
if dbus-run-session -- bash -euo pipefail -c '
  gdbus call --session --dest org.freedesktop.thumbnails.Thumbnailer1 \
    --object-path /org/freedesktop/thumbnails/Thumbnailer1 \
    --method org.freedesktop.thumbnails.Thumbnailer1.Queue \
    "[\"$1\"]" "[\"application/x-pixmora-picture\"]" normal default 0 >/dev/null
  for _ in $(seq 100); do [ -s "$2" ] && exit 0; sleep 0.1; done
  exit 1
' tumbler "$uri" "$cached" >"$scratch/tumbler.log" 2>&1; then
  file -b "$cached" | grep -q '^PNG image data, 128 x 96,' || fail "tumbler's thumbnail: $(file -b "$cached")"
else
  cat "$scratch/tumbler.log"
  fail "tumbler made no thumbnail of $picture"
fi

# GNOME's factory, through its introspection data as GNOME Files calls it.
rm -f "$cached"
if /usr/bin/python3 - "$picture" >"$scratch/gnome.log" 2>&1 <<'EOF'; then
import os
import sys

import gi

gi.require_version("GnomeDesktop", "3.0")
from gi.repository import GnomeDesktop  # noqa: E402

path = sys.argv[1]
uri = "file://" + path
factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
mtime = int(os.stat(path).st_mtime)
if not factory.can_thumbnail(uri, "application/x-pixmora-picture", mtime):
    sys.exit("GNOME's factory has no thumbnailer for the picture")
pixbuf = factory.generate_thumbnail(uri, "application/x-pixmora-picture")
factory.save_thumbnail(pixbuf, uri, mtime)
EOF
  file -b "$cached" | grep -q '^PNG image data, 128 x 96,' || fail "GNOME's thumbnail: $(file -b "$cached")"
else
  cat "$scratch/gnome.log"
  fail "GNOME's thumbnail factory made no thumbnail of $picture"
fi

finish check-thumbnailers "tumbler and GNOME's thumbnail factory make thumbnails of pictures"
