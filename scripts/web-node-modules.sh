#!/usr/bin/env bash
# Installs the page tests' one npm package (playwright-core, which drives the
# system's Chromium and never downloads a browser) into web/node_modules, from
# the committed lock file, unless it is there already.
set -euo pipefail
cd "$(dirname "$0")/../web"
if [ -f node_modules/.package-lock.json ] && cmp -s <(sed -n '/"node_modules\/playwright-core"/,/}/p' package-lock.json) \
    <(sed -n '/"node_modules\/playwright-core"/,/}/p' node_modules/.package-lock.json); then
  exit 0
fi
if ! command -v npm > /dev/null; then
  echo "npm is missing: apt-get install npm" >&2
  exit 1
fi
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
