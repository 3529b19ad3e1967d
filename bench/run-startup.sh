#!/usr/bin/env bash
# Start-up to a filled list against two reference windows started the same
# way (offscreen, ended after the first turn of the event loop, in which each
# window is first drawn): a bare MDI window, and the same with Quarnel's menu
# bar. Quarnel starts once with the old lists (3098 games) and once with today's
# emulator's stored catalogue. The runs are interleaved so that other load on
# the machine spreads over all of them; the figures are medians, the peaks
# medians of each run's peak.
#   bash bench/run-startup.sh [build-rel/bin/bench_startup] [runs]
# Another build's bench_startup (with its own bench_refresh beside it) is run
# side by side, interleaved with this one, when named:
#   QUARNEL_BENCH_AGAINST=<other build-rel>/bin/bench_startup bash bench/run-startup.sh ...
# and reported as "other build" rows with the same two settings.
# The catalogue is made once with bench_refresh beside bench_startup from
# /usr/games/mame; set QUARNEL_BENCH_CACHE to a cache folder that already holds
# it to skip that (10-25 s).
set -euo pipefail
bench=${1:-build-rel/bin/bench_startup}
runs=${2:-9}
refresh=$(dirname "$bench")/bench_refresh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/old/quarnel" "$work/current/quarnel" "$work/emu"
# 3098 generated games in the emulator's column format.
awk 'BEGIN {
    print "Name:     Description:" > "'"$work"'/emu/games.txt"
    for (i = 1; i <= 3098; i++) {
        printf "g%07d  \"Generated Game Number %d\"\r\n", i, i >> "'"$work"'/emu/games.txt"
        printf "%-5d%-36s Generated Game Number %d\r\n", 1975 + i % 25, "Maker", i >> "'"$work"'/emu/gamedet.txt"
    }
}'
printf '"%s","","","",\r\n""\r\n' "$work/emu" > "$work/old/quarnel/qnini.txt"
printf '"%s","","","",\r\n""\r\n' /usr/games > "$work/current/quarnel/qnini.txt"

cache=${QUARNEL_BENCH_CACHE:-}
if [ -z "$cache" ]; then
    cache="$work/cache"
    mkdir -p "$cache"
    echo "making today's emulator's catalogue once (bench_refresh refresh /usr/games/mame) ..."
    XDG_CACHE_HOME="$cache" "$refresh" refresh /usr/games/mame >/dev/null
fi
against=${QUARNEL_BENCH_AGAINST:-}
if [ -n "$against" ]; then
    # The other build keeps its catalogue in a format of its own.
    against_cache="$work/against-cache"
    mkdir -p "$against_cache"
    echo "making the other build's catalogue once ..."
    XDG_CACHE_HOME="$against_cache" "$(dirname "$against")/bench_refresh" refresh /usr/games/mame >/dev/null
fi
empty_cache="$work/nocache"
mkdir -p "$empty_cache"

export QT_QPA_PLATFORM=offscreen
: > "$work/results"
for i in $(seq "$runs"); do
    XDG_CACHE_HOME="$empty_cache" "$bench" empty >> "$work/results" 2>/dev/null
    XDG_CACHE_HOME="$empty_cache" "$bench" menu >> "$work/results" 2>/dev/null
    XDG_CACHE_HOME="$empty_cache" "$bench" quarnel "$work/old" 2>/dev/null | sed 's/^quarnel/old/' >> "$work/results"
    XDG_CACHE_HOME="$cache" "$bench" quarnel "$work/current" 2>/dev/null | sed 's/^quarnel/current/' >> "$work/results"
    if [ -n "$against" ]; then
        XDG_CACHE_HOME="$empty_cache" "$against" quarnel "$work/old" 2>/dev/null | sed 's/^quarnel/other_old/' >> "$work/results"
        XDG_CACHE_HOME="$against_cache" "$against" quarnel "$work/current" 2>/dev/null | sed 's/^quarnel/other_current/' >> "$work/results"
    fi
done

report() {
    sed 's/[a-z_]*=//g' "$1" | awk -v title="$2" '
    function median(list,   n, v, i, j, t) {
        n = split(list, v, " ")
        for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { ms[$1] = ms[$1] " " $2; kib[$1] = kib[$1] " " $3; rows[$1] = $4; n[$1]++ }
    END {
        e = median(ms["empty"]); m = median(ms["menu"])
        ek = median(kib["empty"]); mk = median(kib["menu"])
        print title
        printf "%-34s %6s %10s %8s %14s %14s\n", "window (" n["empty"] " runs each, medians)", "ms", "peak MiB", "rows", "x menu window", "peak - menu"
        printf "%-34s %6.1f %10.1f %8s\n", "empty MDI window", e, ek / 1024, "-"
        printf "%-34s %6.1f %10.1f %8s %14.2f %+13.1fM\n", "MDI window with the menu bar", m, mk / 1024, "-", 1, 0
        split("old current other_old other_current", which, " ")
        label["old"] = "Quarnel, old lists"
        label["current"] = "Quarnel, stored catalogue"
        label["other_old"] = "other build, old lists"
        label["other_current"] = "other build, stored catalogue"
        for (k = 1; k <= 4; k++) {
            w = which[k]
            if (!(w in n)) continue
            q = median(ms[w]); qk = median(kib[w])
            printf "%-34s %6.1f %10.1f %8s %14.2f %+13.1fM\n", label[w], q, qk / 1024, rows[w], q / m, (qk - mk) / 1024
        }
    }'
}
report "$work/results" "To the end of the first turn of the event loop, the window drawn:"
