#!/usr/bin/env bash
# Sets up, builds and runs the whole suite, then the unit tests again under
# AddressSanitizer and UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

# The demo shares build/ without the tests: turn them back on, and let an empty
# run fail rather than pass.
BUILD_DIR="$root/build" "$root/scripts/build.sh" -DVQ_TESTS=ON
(cd "$root/build" && ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600)

# The sanitizer pass runs the unit and end-to-end tests (the corpus pass above
# already read every corpus file once).
BUILD_DIR="$root/build-asan" "$root/scripts/build.sh" -DVQ_SANITIZE=ON -DVQ_BENCH=OFF -DVQ_TESTS=ON
# The font and drawing libraries keep process-wide caches until exit; those are
# the only leaks suppressed.
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
  ctest --output-on-failure --no-tests=error -j "$(nproc)" -L 'unit|e2e' --timeout 600)
