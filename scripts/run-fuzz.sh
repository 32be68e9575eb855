#!/usr/bin/env bash
# Runs the picture fuzz target for a fixed time on a copy of the seed corpus (and
# the sample pictures), so the repository is never changed. Any crash, sanitizer
# report, leak, timeout or memory blow-up fails the run; its reproducer is kept in
# artifacts/ beside the fuzzer. Prints one summary line.
#   scripts/run-fuzz.sh BUILD/tests/fuzz/fuzz_picture SECONDS
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 FUZZER [SECONDS]" >&2
  exit 2
fi
fuzzer="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
seconds="${2:-30}"
root="$(cd "$(dirname "$0")/.." && pwd)"
artifacts="$(dirname "$fuzzer")/artifacts"

# In memory where possible: the fuzz target rewrites its input file for every run.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  work="$(mktemp -d -p /dev/shm)"
else
  work="$(mktemp -d)"
fi
export PXM_FUZZ_TMP="$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$artifacts"
cp "$root"/tests/fuzz/corpus/* "$work/corpus/"
cp "$root"/samples/*.PXM "$work/corpus/" 2>/dev/null || true

status=0
"$fuzzer" "$work/corpus" \
  -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=4096 \
  -dict="$root/tests/fuzz/picture.dict" \
  -artifact_prefix="$artifacts/" -print_final_stats=1 \
  >"$work/log" 2>&1 || status=$?

runs="$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$work/log" | tail -n1)"
coverage="$(grep -o 'cov: [0-9]*' "$work/log" | tail -n1 || true)"
corpusSize="$(ls "$work/corpus" | wc -l)"

if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log" >&2
  reproducer="$(grep -o "Test unit written to .*" "$work/log" | tail -n1 | sed 's/Test unit written to //')"
  kind="$(grep -o -m1 'ERROR: [A-Za-z]*Sanitizer: [a-z-]*\|ERROR: libFuzzer: [a-z-]*\|runtime error' "$work/log" | head -n1)"
  echo "fuzz_picture: FAILED (${kind:-exit status $status}); reproducer: ${reproducer:-none}"
  exit 1
fi
echo "fuzz_picture: ${runs:-no runs}, ${coverage:-cov: ?}, ${corpusSize} inputs in the corpus: nothing found"
