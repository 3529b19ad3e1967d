#!/usr/bin/env bash
# Builds Quarnel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
echo
echo "No emulator at hand? A demo one was built in: $PWD/build/demo-emu"
echo "Pick that folder as the emulator folder (the '...' beside 'Choose Location of Mame.exe File'),"
echo "press 'Update Game List', then 'OK'. Snapshots for the demo are in $PWD/build/demo-emu/snap."
echo
exec build/bin/quarnel
