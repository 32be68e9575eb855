#!/usr/bin/env bash
# Installs the page tests' npm packages (playwright-core, which drives the
# system's Chromium and never downloads a browser, and axe-core, the
# accessibility checker) into web/node_modules, from the committed lock file,
# unless they are there already; with --lighthouse, Lighthouse for the page's
# figures into web/lighthouse/node_modules.
set -euo pipefail
cd "$(dirname "$0")/../web"
[ "${1:-}" = --lighthouse ] && cd lighthouse
if [ -f node_modules/.package-lock.json ] && node -e '
  const fs = require("fs");
  const wanted = JSON.parse(fs.readFileSync("package-lock.json")).packages;
  const there = JSON.parse(fs.readFileSync("node_modules/.package-lock.json")).packages;
  for (const [name, entry] of Object.entries(wanted)) {
    if (name !== "" && (!there[name] || there[name].version !== entry.version)) process.exit(1);
  }' 2> /dev/null; then
  exit 0
fi
if ! command -v npm > /dev/null; then
  echo "npm is missing: apt-get install npm" >&2
  exit 1
fi
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
