#!/usr/bin/env bash
# Makes the working folder for the programs and copies the sample pictures into
# it on first use; pictures already there are never overwritten.
set -euo pipefail
dir="$1"
mkdir -p "$dir"
for f in "$(dirname "$0")"/../samples/*.PXM; do
  [ -e "$f" ] || continue
  [ -e "$dir/$(basename "$f")" ] || cp "$f" "$dir/"
done
