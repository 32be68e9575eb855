#!/usr/bin/env bash
# Installs the Debian package on a clean machine and runs the programs there: a
# minimal Debian 12 root made by debootstrap, in which `apt install ./DEB`
# must bring in every library the programs need (so the package's dependencies
# are complete), pxnew and pxedit must run headless and pxrender must render an
# installed sample; then, with a desktop's own tools added (shared-mime-info,
# GIO, xdg-utils, desktop-file-utils, appstream), scripts/check-desktop.sh
# checks the installed file type, thumbnailer, menu entries, icons, AppStream
# metadata and the README's images; last, with tumbler and GNOME's thumbnail
# factory installed, scripts/check-thumbnailers.sh has both make a thumbnail
# of a picture. Needs root and Debian's package servers; takes a few minutes,
# so it is run by hand (`make package-check`), not by `make test`.
#   scripts/check-package.sh pixmora_VERSION_ARCH.deb
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 PACKAGE.deb" >&2
  exit 2
fi
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
root="$(mktemp -d)"
cleanup() {
  # debootstrap mounts /proc in the root while it works; a run stopped then
  # leaves it mounted.
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

echo "check-package: making a clean Debian root in $root"
debootstrap --variant=minbase bookworm "$root" >"$root.log" 2>&1 || { cat "$root.log"; exit 1; }
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/"
cp "$deb" "$root/tmp/"
mkdir "$root/root/checks"
cp "$(dirname "$0")/check-desktop.sh" "$(dirname "$0")/check-thumbnailers.sh" "$(dirname "$0")/checks.sh" \
  "$root/root/checks/"
# The clean root is entered with bubblewrap rather than chroot: inside a
# chroot the kernel refuses the namespaces that GNOME's thumbnail factory
# runs its thumbnailers in (bubblewrap again). The machine's own /proc, whole,
# lets that inner bubblewrap mount a /proc of its own.
bwrap --bind "$root" / --bind /proc /proc --dev /dev --unshare-ipc --unshare-uts --die-with-parent \
  --cap-add ALL --setenv HOME /root /bin/bash -euo pipefail -c '
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q "/tmp/'"$(basename "$deb")"'" >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
  for program in pxedit pxnew pxrender; do "$program" --version; done
  mkdir /tmp/work && cd /tmp/work
  printf "x haus{Enter}Mein Haus{Enter}Ein Test{Enter}" | PXM_DISPLAY=headless pxnew >/dev/null
  head -n 1 HAUS.PXM | grep -q PXM10
  printf "x haus{Enter}xxx{Right 10} " | PXM_DISPLAY=headless pxedit >/dev/null || [ $? -eq 3 ]
  grep -q set NEWLINE.DAT
  # A double-click: the picture opens at once and is saved where it is.
  mkdir /tmp/work/bild && cp /usr/share/doc/pixmora/samples/HAUS.PXM /tmp/work/bild/mein.pxm
  printf "{Right 10} {F5}{Esc}x" | PXM_DISPLAY=headless pxedit /tmp/work/bild/mein.pxm >/dev/null
  [ -f /tmp/work/bild/NEWLINE.DAT ] && ! cmp -s /tmp/work/bild/mein.pxm /usr/share/doc/pixmora/samples/HAUS.PXM
  # The window module loads, with SDL from the dependencies of the package: without a
  # display it is the module that says there is none.
  { env -u DISPLAY -u WAYLAND_DISPLAY PXM_DISPLAY=window pxedit </dev/null 2>&1 || true; } | grep -q "Kein Bildschirm gefunden"
  pxrender /usr/share/doc/pixmora/samples/HAUS.PXM haus.png
  [ -s haus.png ]
  [ -f /usr/share/man/man1/pxedit.1.gz ]
  # The desktop tools come after the package, so their triggers take in its
  # file type and icons as they would on a desktop.
  apt-get install -y -q --no-install-recommends shared-mime-info libglib2.0-bin xdg-utils desktop-file-utils file \
    appstream \
    >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
  INSTALLED=1 /root/checks/check-desktop.sh - /usr/share/doc/pixmora
  # The thumbnail services of the file managers, each asked for a thumbnail
  # as a file manager asks: tumbler, and the GNOME factory with bubblewrap.
  # (No apostrophe in here: this script is one quoted word.)
  apt-get install -y -q --no-install-recommends tumbler dbus bubblewrap python3-gi gir1.2-gnomedesktop-3.0 \
    >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
  /root/checks/check-thumbnailers.sh /tmp/work/bild/mein.pxm
'
echo "check-package: $(basename "$deb") installs and runs on a clean Debian 12"
