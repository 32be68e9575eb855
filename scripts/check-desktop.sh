#!/usr/bin/env bash
# Checks what a desktop gets from an install: staged into a scratch folder with
# the prefix /usr, the file type must name a picture by its extension (either
# case) and, without one, by its first line; the thumbnailer's Exec line, run
# as a file manager runs it, must write a PNG of the size asked for; the menu
# entries must pass desktop-file-validate; the icons must be square PNGs of
# their folders' sizes; the AppStream metadata must pass appstreamcli (where it
# is installed); and every image the installed README shows must be installed
# beside it.
#   scripts/check-desktop.sh BUILD_FOLDER SOURCE_FOLDER
# With INSTALLED=1 it checks the system's own /usr instead (the package, on a
# clean machine).
set -euo pipefail

build="$1"
source="$2"
# shellcheck source=scripts/checks.sh
. "$(dirname "$0")/checks.sh"

if [ "${INSTALLED:-0}" = 1 ]; then
  root=""
  share=/usr/share
else
  root="$scratch/root"
  DESTDIR="$root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; exit 1; }
  share="$root/usr/share"
  # What the shared-mime-info package's trigger runs after an install.
  update-mime-database "$share/mime" 2>"$scratch/mime.log" || { cat "$scratch/mime.log"; exit 1; }
fi

# The file type, through the desktop's own lookup (GIO, as GNOME Files asks).
mkdir "$scratch/pictures"
cp "$source/samples/HAUS.PXM" "$scratch/pictures/HAUS.PXM"
cp "$source/samples/HAUS.PXM" "$scratch/pictures/haus.pxm"
cp "$source/samples/HAUS.PXM" "$scratch/pictures/Haus ohne Endung"
printf 'Nur ein Text\r\n' >"$scratch/pictures/notiz"
filetype() {
  XDG_DATA_DIRS="$share" XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$1"
}
for picture in HAUS.PXM haus.pxm "Haus ohne Endung"; do
  type="$(filetype "$scratch/pictures/$picture")"
  [ "$type" = application/x-pixmora-picture ] || fail "file type of '$picture': '$type'"
done
type="$(filetype "$scratch/pictures/notiz")"
[ "$type" = text/plain ] || fail "a text without a picture's first line is '$type'"
# A plain text too, so that text editors are offered for a picture.
grep -qx 'application/x-pixmora-picture text/plain' "$share/mime/subclasses" ||
  fail "the file type is no kind of text/plain"
grep -q '<comment xml:lang="de">Pixmora-Bild</comment>' "$share/mime/application/x-pixmora-picture.xml" ||
  fail "the file type has no German name"

# The thumbnailer, as a file manager runs it: %s the size, %i the picture, %o a
# temporary output name of the file manager's own, without an extension.
thumbnailer="$share/thumbnailers/pixmora.thumbnailer"
exec_line="$(sed -n 's/^Exec=//p' "$thumbnailer")"
grep -qx 'MimeType=application/x-pixmora-picture;' "$thumbnailer" || fail "the thumbnailer names no file type"
for size in 128 256; do
  output="$scratch/.thumbnail-$size-XXXXXX"
  command="${exec_line//%s/$size}"
  command="${command//%i/\'$scratch/pictures/Haus ohne Endung\'}"
  command="${command//%o/\'$output\'}"
  if ! (cd "$scratch" && PATH="${root:+$root/usr/bin:}$PATH" eval "$command"); then
    fail "the thumbnailer failed: $command"
    continue
  fi
  height=$((size * 3 / 4))
  file -b "$output" | grep -q "^PNG image data, $size x $height," ||
    fail "thumbnail of $size: $(file -b "$output")"
done

for entry in pxedit pxnew; do
  desktop-file-validate "$share/applications/$entry.desktop" || fail "$entry.desktop does not validate"
done
grep -qx 'Exec=pxedit %f' "$share/applications/pxedit.desktop" || fail "pxedit.desktop does not hand over the file"
grep -qx 'MimeType=application/x-pixmora-picture;' "$share/applications/pxedit.desktop" ||
  fail "pxedit.desktop does not open pictures"

for size in 16 22 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x$size/apps/pixmora.png"
  file -b "$icon" 2>/dev/null | grep -q "^PNG image data, $size x $size," || fail "icon $icon"
done

# What software centres read: validated with the menu entry it names, as a
# distribution's tools validate it (without the network, which the check may
# not have: the screenshots' addresses are not fetched).
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net --pedantic "${root:-/}" >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log"; fail "the AppStream metadata does not validate"; }
  grep -q '<mediatype>application/x-pixmora-picture</mediatype>' "$share/metainfo/org.pixmora.pixmora.metainfo.xml" ||
    fail "the AppStream metadata names no file type"
else
  echo "check-desktop: appstreamcli is not installed, the AppStream metadata is not validated"
fi

# Every image the installed README shows must stand beside it (its links to the
# developers' texts name the source tree, which is not installed).
readme="$share/doc/pixmora/README.md"
images="$(grep -o '!\[[^]]*\](docs/[^)]*)' "$readme" | sed 's/^.*](//; s/)$//' | sort -u)"
[ -n "$images" ] || fail "the README shows no images"
for image in $images; do
  [ -s "$share/doc/pixmora/$image" ] || fail "the README shows $image, which is not installed"
done

finish check-desktop "file type, thumbnailer, menu entries, icons and the README's images are right"
