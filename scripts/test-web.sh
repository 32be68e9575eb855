#!/usr/bin/env bash
# The web page's tests: builds the page (make web) and runs the session in a
# headless Chromium against the native build's headless display. Skips, saying
# why, where Emscripten or Chromium cannot be installed.
# scripts/test-web.sh NATIVE_BUILD WEB_BUILD
set -uo pipefail
native=${1:-build}
web=${2:-build-web}
cd "$(dirname "$0")/.."
if ! scripts/install-deps.sh --web > /tmp/pixmora-web-deps.$$ 2>&1 || ! command -v emcmake > /dev/null || [ ! -x /usr/bin/chromium ]; then
  echo "SKIPPED the web page's tests: Emscripten or Chromium cannot be installed here:"
  tail -n 3 /tmp/pixmora-web-deps.$$
  rm -f /tmp/pixmora-web-deps.$$
  exit 0
fi
rm -f /tmp/pixmora-web-deps.$$
set -e
[ -x "$native/editor/pxedit" ] && [ -x "$native/creator/pxnew" ] && [ -x "$native/exporter/pxrender" ] || cmake --build "$native" -j "$(nproc)" --target pxedit pxnew pxrender
make --no-print-directory web BUILD="$native" WEB_BUILD="$web"
node web/tests/page_test.mjs "$native" "$web"
node web/tests/page_device_test.mjs "$native" "$web"
node web/tests/page_files_test.mjs "$native" "$web"
