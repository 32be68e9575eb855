#!/usr/bin/env bash
# Writes the PNG references of tests/png-reference anew from the programs of a
# build: png_reference_test, run with PXM_WRITE_PNG_REFERENCES=1, copies each
# output it would compare over its reference, so the pictures and key scripts
# live in one place, the test. Run it after a change meant to alter what the
# programs draw, look at the new pictures, and commit them with that change.
#   scripts/make-png-references.sh [BUILD FOLDER, default build]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" -j "$(nproc)" --target pixmora_tests
PXM_WRITE_PNG_REFERENCES=1 "$build/tests/pixmora_tests" --gtest_filter='PngReferenceTest.*DecodeToTheReferencePixels'
rm -f "$root"/tests/png-reference/*-ACTUAL.png
# Without writing, every reference must now match.
"$build/tests/pixmora_tests" --gtest_filter='PngReferenceTest.*'
