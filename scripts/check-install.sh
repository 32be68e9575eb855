#!/usr/bin/env bash
# Checks `make install`: installed into scratch folders through DESTDIR, once
# with the default prefix and once with PREFIX, every file must stand where it
# belongs and nothing else be there; the installed programs must run from
# there, and the installed manual pages must format without a warning. An
# install without DESTDIR must leave the desktop's caches made.
#   scripts/check-install.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail

build="$1"
source="$2"
# shellcheck source=scripts/checks.sh
. "$(dirname "$0")/checks.sh"

# The window module, in the library folder the build chose for it.
window_module="$(cd "$build" && find lib* -name pixmora-window.so | head -n 1)"

expected_files() {
  local prefix="$1"
  printf '%s\n' \
    "$prefix/bin/pxedit" "$prefix/bin/pxnew" "$prefix/bin/pxrender" "$prefix/$window_module" \
    "$prefix/share/doc/pixmora/README.md" "$prefix/share/doc/pixmora/copyright" \
    "$prefix/share/doc/pixmora/docs/haus-timelapse.gif" \
    "$prefix/share/doc/pixmora/docs/pxedit-haus.png" "$prefix/share/doc/pixmora/docs/pxedit-help.png" \
    "$prefix/share/doc/pixmora/docs/pxedit-menu.png" "$prefix/share/doc/pixmora/docs/pxedit-regenbog.png" \
    "$prefix/share/doc/pixmora/docs/web-page.png" "$prefix/share/doc/pixmora/docs/web-phone.png" \
    "$prefix/share/doc/pixmora/samples/FARBEN.PXM" "$prefix/share/doc/pixmora/samples/HAUS.PXM" \
    "$prefix/share/doc/pixmora/samples/REGENBOG.PXM" \
    "$prefix/share/man/man1/pxedit.1" "$prefix/share/man/man1/pxnew.1" "$prefix/share/man/man1/pxrender.1" \
    "$prefix/share/mime/packages/pixmora.xml" "$prefix/share/thumbnailers/pixmora.thumbnailer" \
    "$prefix/share/metainfo/org.pixmora.pixmora.metainfo.xml" \
    "$prefix/share/applications/pxedit.desktop" "$prefix/share/applications/pxnew.desktop"
  for size in 16 22 24 32 48 64 128 256; do
    echo "$prefix/share/icons/hicolor/${size}x$size/apps/pixmora.png"
  done
}

sorted_expected_files() {
  expected_files "$1" | sort
}

check_tree() {
  local label="$1" root="$2" prefix="$3"
  local installed
  installed="$(cd "$root" && find . -type f -o -type l | sed 's|^\.||' | sort)"
  if [ "$installed" != "$(sorted_expected_files "$prefix")" ]; then
    fail "$label: installed files differ from the expected ones:"
    diff <(sorted_expected_files "$prefix") <(echo "$installed") || true
    return
  fi
  for program in pxedit pxnew pxrender; do
    [ -x "$root$prefix/bin/$program" ] || fail "$label: $program is not executable"
    local version
    version="$("$root$prefix/bin/$program" --version 2>&1)" || fail "$label: $program --version failed"
    [[ "$version" =~ ^$program\ \(Pixmora\)\ [0-9.]+$ ]] || fail "$label: $program --version said: $version"
  done
  # The installed editor finds its window module: without a display it is the
  # module that says there is none.
  local window
  window="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER PXM_DISPLAY=window "$root$prefix/bin/pxedit" 2>&1 </dev/null)" || true
  [[ "$window" == *"Kein Bildschirm gefunden"* ]] || fail "$label: the installed pxedit cannot load its window: $window"
  for sample in FARBEN HAUS REGENBOG; do
    cmp -s "$root$prefix/share/doc/pixmora/samples/$sample.PXM" "$source/samples/$sample.PXM" ||
      fail "$label: $sample.PXM differs from the repository's"
  done
  (cd "$scratch" && "$root$prefix/bin/pxrender" "$root$prefix/share/doc/pixmora/samples/HAUS.PXM" haus.png) ||
    fail "$label: the installed pxrender cannot render the installed HAUS.PXM"
  for page in "$root$prefix"/share/man/man1/*.1; do
    local warnings
    warnings="$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
    [ -z "$warnings" ] || fail "$label: $(basename "$page"): $warnings"
  done
}

# make install is what a user runs; it installs through cmake --install. The
# make that runs the tests hands its own variables down in MAKEFLAGS (a PREFIX
# given to `make test` would move the first install), so they are dropped.
install_with() {
  local label="$1"
  shift
  if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source" install BUILD="$build" "$@" \
    >"$scratch/$label.log" 2>&1; then
    cat "$scratch/$label.log"
    fail "$label: make install $* failed"
    return 1
  fi
}

if install_with default DESTDIR="$scratch/default"; then
  check_tree "default prefix" "$scratch/default" /usr/local
fi
if install_with prefix DESTDIR="$scratch/prefix" PREFIX=/opt/pixmora; then
  check_tree "PREFIX=/opt/pixmora" "$scratch/prefix" /opt/pixmora
fi

# Installed without DESTDIR, as a user installs, the desktop learns of the
# new files at once: each cache that a tool on this machine keeps is made.
if install_with plain PREFIX="$scratch/plain"; then
  plain="$scratch/plain/share"
  if command -v update-mime-database >/dev/null; then
    type="$(XDG_DATA_DIRS="$plain" XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$source/samples/HAUS.PXM" 2>&1)"
    [ "$type" = application/x-pixmora-picture ] || fail "plain install: the desktop's file type is '$type'"
  fi
  if command -v update-desktop-database >/dev/null; then
    grep -qx 'application/x-pixmora-picture=pxedit.desktop;' "$plain/applications/mimeinfo.cache" ||
      fail "plain install: a double-click does not open pxedit"
  fi
  if command -v gtk-update-icon-cache >/dev/null; then
    [ -s "$plain/icons/hicolor/icon-theme.cache" ] || fail "plain install: no icon cache"
  fi
fi

finish check-install "every file where it belongs, for both prefixes, and the desktop told"
