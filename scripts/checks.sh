# Sourced by the check scripts: a scratch folder removed at the end, and
# failures counted so that one run reports every one of them.
#   finish NAME MESSAGE   ends the script: 1 with the count, or 0 with MESSAGE
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures failed"
    exit 1
  fi
  echo "$1: $2"
}
