#!/usr/bin/env bash
# Sets up, builds once with clang under AddressSanitizer and UBSan (with the
# fuzzers' coverage, so the fuzz targets share the objects), runs the whole
# suite there, then runs each fuzz target for a minute.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
started=$SECONDS
stage() { echo "test.sh: $1 ($((SECONDS - started)) s)"; }

# A tree of its own: the demo's build/ is an optimised one without the tests,
# and a tree's compiler is fixed when it is first configured.
build="$root/build-check"
stage "building"
CC=clang CXX=clang++ BUILD_DIR="$build" "$root/scripts/build.sh" -DVQ_FUZZ=ON -DVQ_TESTS=ON

# The font and drawing libraries keep process-wide caches until exit; those are
# the only leaks suppressed. An empty run fails rather than passes.
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
stage "testing"
(cd "$build" && ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600)

# Two targets at a time, one per core; a slow input on a busy machine is not a
# finding (-timeout), a failing one stops the run and is
# left under build-check/work for a regression test.
stage "fuzzing"
fuzz() { FUZZ_NO_BUILD=1 FUZZ_BUILD_DIR="$build" "$root/scripts/fuzz.sh" "$1" 60 -timeout=120 >"$build/fuzz-$1.log" 2>&1 ||
           { tail -n 40 "$build/fuzz-$1.log"; echo "fuzz target $1 failed" >&2; return 1; }; }
for pair in "dxf sat" "ini script"; do
  set -- $pair
  fuzz "$1" & first=$!
  fuzz "$2" & second=$!
  failed=0
  wait "$first" || failed=1
  wait "$second" || failed=1
  [ "$failed" = 0 ] || exit 1
done
stage "done"
