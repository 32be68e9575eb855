#!/usr/bin/env bash
# Runs one fuzz target for a fixed time on a copy of its seed corpus, so the
# repository's corpus is never changed. The target's name picks its corpus and
# dictionary: fuzz_picture uses tests/fuzz/corpus/picture (plus the sample
# pictures) and tests/fuzz/picture.dict, fuzz_keys uses tests/fuzz/corpus/keys.
# Any crash, sanitizer report, leak, timeout or memory blow-up fails the run; its
# reproducer is copied into tests/fixtures/fuzz-crashes/<corpus name>/, where
# fuzz_fixtures_test replays it, and the run names it. Prints one summary line.
#   scripts/run-fuzz.sh BUILD/tests/fuzz/fuzz_picture [SECONDS] [EXTRA LIBFUZZER FLAGS...]
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 FUZZER [SECONDS] [LIBFUZZER FLAGS...]" >&2
  exit 2
fi
fuzzer="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
seconds="${2:-30}"
shift $(($# >= 2 ? 2 : 1))
root="$(cd "$(dirname "$0")/.." && pwd)"
name="$(basename "$fuzzer")"
kind="${name#fuzz_}"
corpus="$root/tests/fuzz/corpus/$kind"
fixtures="$root/tests/fixtures/fuzz-crashes/$kind"
artifacts="$(dirname "$fuzzer")/artifacts-$kind"
if [ ! -d "$corpus" ]; then
  echo "$0: no seed corpus $corpus for $name" >&2
  exit 2
fi

# In memory where possible: the targets rewrite their files for every run.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  work="$(mktemp -d -p /dev/shm)"
else
  work="$(mktemp -d)"
fi
export PXM_FUZZ_TMP="$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$artifacts"
cp "$corpus"/* "$work/corpus/"
if [ "$kind" = picture ]; then
  cp "$root"/samples/*.PXM "$work/corpus/" 2>/dev/null || true
fi
flags=(-max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=4096
  -artifact_prefix="$artifacts/" -print_final_stats=1)
if [ -f "$root/tests/fuzz/$kind.dict" ]; then
  flags+=(-dict="$root/tests/fuzz/$kind.dict")
fi

status=0
"$fuzzer" "$work/corpus" "${flags[@]}" "$@" >"$work/log" 2>&1 || status=$?

runs="$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$work/log" | tail -n1)"
coverage="$(grep -o 'cov: [0-9]*' "$work/log" | tail -n1 || true)"
corpusSize="$(ls "$work/corpus" | wc -l)"

if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log" >&2
  reproducer="$(grep -o "Test unit written to .*" "$work/log" | tail -n1 | sed 's/Test unit written to //')"
  fault="$(grep -o -m1 'ERROR: [A-Za-z]*Sanitizer: [a-z-]*\|ERROR: libFuzzer: [a-z-]*\|runtime error\|disagree' "$work/log" | head -n1)"
  # The build folder is thrown away and rarely looked at; the fixtures folder is
  # where the find must end up, next to the test that replays it.
  if [ -n "$reproducer" ] && [ -f "$reproducer" ]; then
    mkdir -p "$fixtures"
    cp "$reproducer" "$fixtures/"
    reproducer="$fixtures/$(basename "$reproducer") (replay: $fuzzer FILE)"
  fi
  echo "$name: FAILED (${fault:-exit status $status}); reproducer: ${reproducer:-none}"
  exit 1
fi
echo "$name: ${runs:-no runs}, ${coverage:-cov: ?}, ${corpusSize} inputs in the corpus: nothing found"
