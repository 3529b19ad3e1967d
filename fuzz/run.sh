#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
#   bash fuzz/run.sh [seconds per target]   (default 60)
# Crashes are written to build-fuzz/crashes/; keep each as a regression test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/crashes
for target in settings catalogue listxml store; do
    corpus=build-fuzz/corpus-$target
    mkdir -p "$corpus"
    [ -d tests/fixtures/$target ] && cp -n tests/fixtures/$target/* "$corpus"/
    build-fuzz/fuzz_$target "$corpus" -max_total_time="$seconds" -max_len=4096 \
        -artifact_prefix=build-fuzz/crashes/$target- -print_final_stats=1 2>&1 | grep -E "^(#|Done|stat::number_of_executed_units|==.*ERROR|SUMMARY)" | tail -4
done
