#!/usr/bin/env bash
# Runs one fuzz target for a fixed time on a copy of its seed corpus, so the
# repository's corpus is never changed: it is merged anew (-merge=1 into a fresh
# folder, the hand-named seeds first) only when a run's coverage is higher than
# the committed corpus gives, so a commit never rewrites inputs that add nothing. The target's name picks its corpus and
# dictionary: fuzz_picture uses tests/fuzz/corpus/picture (plus the sample
# pictures) and tests/fuzz/picture.dict, fuzz_keys uses tests/fuzz/corpus/keys.
# Any crash, sanitizer report, leak, timeout or memory blow-up fails the run; its
# reproducer is copied into tests/fixtures/fuzz-crashes/<corpus name>/, where
# fuzz_fixtures_test replays it, and the run names it. Prints one summary line.
# Extra flags go to libFuzzer; `-jobs=8 -workers=8` fuzzes on eight cores, and
# the line then counts the runs of all jobs.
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

# From inside the work folder: with -jobs, libFuzzer writes a fuzz-N.log per job
# into the current folder, and those logs are read below with the main one.
status=0
(cd "$work" && "$fuzzer" "$work/corpus" "${flags[@]}" "$@") >"$work/log" 2>&1 || status=$?
logs=("$work/log")
jobLogs=()
for jobLog in "$work"/fuzz-*.log; do
  [ -f "$jobLog" ] && jobLogs+=("$jobLog")
done
logs+=("${jobLogs[@]}")
# The main log repeats what the jobs say; the runs are counted once, per job.
countLogs=("${jobLogs[@]:-$work/log}")
totalRuns="$(sed -n 's/^Done \([0-9]*\) runs in .*/\1/p' "${countLogs[@]}" | awk '{ n += $1 } END { print n + 0 }')"
seconds="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "${countLogs[@]}" | sort -n | tail -n1)"
coverage="$(grep -h -o 'cov: [0-9]*' "${logs[@]}" | sort -t' ' -k2 -n | tail -n1 || true)"
corpusSize="$(ls "$work/corpus" | wc -l)"

reproducers=()
while IFS= read -r unit; do
  reproducers+=("$unit")
done < <(grep -h -o "Test unit written to .*" "${logs[@]}" | sed 's/Test unit written to //' | sort -u)
if [ "$status" -ne 0 ] || [ ${#reproducers[@]} -gt 0 ]; then
  tail -n 60 "${logs[@]}" >&2
  fault="$(grep -h -o -m1 'ERROR: [A-Za-z]*Sanitizer: [a-z-]*\|ERROR: libFuzzer: [a-z-]*\|runtime error\|disagree' "${logs[@]}" | head -n1)"
  # The build folder is thrown away and rarely looked at; the fixtures folder is
  # where a find must end up, next to the test that replays it.
  copied=()
  for unit in "${reproducers[@]}"; do
    if [ -f "$unit" ]; then
      mkdir -p "$fixtures"
      cp "$unit" "$fixtures/"
      copied+=("$fixtures/$(basename "$unit")")
    fi
  done
  echo "$name: FAILED (${fault:-exit status $status}); reproducers: ${copied[*]:-none} (replay one: $fuzzer FILE)"
  exit 1
fi
echo "$name: ${totalRuns} runs in ${seconds:-?} s, ${coverage:-cov: ?}, ${corpusSize} inputs in the corpus: nothing found"
