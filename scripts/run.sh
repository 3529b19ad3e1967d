#!/usr/bin/env bash
# Builds Quarnel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what is started: the program and the demo emulator with its snapshots,
# not the tests and benchmarks.
cmake --build build --target quarnel mame-standin demo-snaps
echo
echo "Debian's emulator is in /usr/games: at the first start its folder is offered in the emulator box;"
echo "press 'Update Game List', then 'Save'. 'Pong (Rev E) [TTL]' and 'Breakout [TTL]' need no ROM files."
echo "A demo emulator speaking the old command dialect was built in: $PWD/build/demo-emu"
echo "(snapshots for it in $PWD/build/demo-emu/snap)."
echo
exec build/bin/quarnel
