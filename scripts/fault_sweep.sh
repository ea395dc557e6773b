#!/usr/bin/env bash
# Runs vq_snipta on the example plan once for every call of every kind of host
# operation that a run makes (open, clone, append, split, explode, boolean,
# the user-break check, the answer to a prompt), with that one call made to
# fail, and checks every run as the test suite does (tests/e2e/test_fault_sweep.cpp,
# which by default runs only a sample). Prints, per kind: the calls a run
# makes, the runs made and how many of them lost or changed data.
#   scripts/fault_sweep.sh [KIND ...]     (all kinds when none is named)
# Uses the test build in build/ (or $BUILD_DIR), building what it needs
# unless SWEEP_NO_BUILD=1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${BUILD_DIR:-$root/build}")"
if [ "${SWEEP_NO_BUILD:-0}" != 1 ]; then
  BUILD_DIR="$build" "$root/scripts/build.sh" -DVQ_TESTS=ON >/dev/null
fi
filter='Kinds/FaultSweep.*'
if [ $# -gt 0 ]; then
  filter=""
  for kind in "$@"; do filter="${filter:+$filter:}Kinds/FaultSweep.*/$kind"; done
fi
status=0
VQ_FAULT_STRIDE=1 "$build/bin/test_e2e" --gtest_filter="$filter" >"$build/fault_sweep.log" 2>&1 || status=$?
grep -E '^\[ faults   \]|^[a-z]+:[0-9]+: ' "$build/fault_sweep.log" || true
grep -E '^\[  (PASSED|FAILED)  \]' "$build/fault_sweep.log" | head -1
echo "full log: $build/fault_sweep.log"
exit "$status"
