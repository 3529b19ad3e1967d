#!/usr/bin/env bash
# Builds Quarnel and runs every test (widget tests offscreen, the end-to-end
# test under a real X server started by xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure --timeout 600
