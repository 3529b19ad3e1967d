#!/usr/bin/env bash
# The tests again, built with -fsanitize=address,undefined. Leak reports are
# off: Qt and fontconfig keep process-lifetime caches that they never free.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=ON -DQUARNEL_BENCH=OFF >/dev/null
cmake --build build-sanitize
# The real emulator's 39,000-machine list is read in the plain test run; here
# the end-to-end test keeps to the stand-in.
QUARNEL_E2E_REAL_EMULATOR=0 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure --timeout 900
