#!/usr/bin/env bash
# Median start-up time and peak memory of Quarnel (3098 games) against an empty
# MDI window, and an empty one with a menu bar (which loads the fonts), over 21
# runs each, offscreen.
#   bash bench/run-startup.sh [build/bin/bench_startup]
set -euo pipefail
bench=${1:-build/bin/bench_startup}
standin=$(dirname "$bench")/../demo-emu/mame
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/quarnel" "$work/emu"
# 3098 generated games in the emulator's column format.
awk 'BEGIN {
    print "Name:     Description:" > "'"$work"'/emu/games.txt"
    for (i = 1; i <= 3098; i++) {
        printf "g%07d  \"Generated Game Number %d\"\r\n", i, i >> "'"$work"'/emu/games.txt"
        printf "%-5d%-36s Generated Game Number %d\r\n", 1975 + i % 25, "Maker", i >> "'"$work"'/emu/gamedet.txt"
    }
}'
printf '"%s","","","",\r\n""\r\n' "$work/emu" > "$work/config/quarnel/qnini.txt"
export QT_QPA_PLATFORM=offscreen
for mode in empty menu quarnel; do
    for i in $(seq 21); do
        "$bench" "$mode" "$work/config" 2>/dev/null
    done | sed 's/[a-z_]*=//g' | sort -k2,2n | awk -v mode="$mode" '
        { ms[NR] = $2; if ($3 > peak) peak = $3; rows = $4 }
        END { printf "%-8s median %.1f ms  peak %d KiB  rows %s\n", mode, ms[(NR + 1) / 2], peak, rows }'
done
