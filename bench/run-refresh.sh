#!/usr/bin/env bash
# The refresh against today's emulator, side by side with the emulator writing
# its list XML to /dev/null, alternating, then the load of the stored catalogue
# into the list; medians.
#   bash bench/run-refresh.sh [build-rel/bin/bench_refresh] [/usr/games/mame] [runs]
set -euo pipefail
bench=${1:-build-rel/bin/bench_refresh}
emulator=${2:-/usr/games/mame}
runs=${3:-5}
export XDG_CACHE_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CACHE_HOME"' EXIT
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
plain=(); refresh=(); peak=()
for i in $(seq "$runs"); do
    plain+=("$("$bench" plain "$emulator" | sed -E 's/.*ms=([0-9.]+).*/\1/')")
    line=$("$bench" refresh "$emulator")
    refresh+=("$(sed -E 's/.*ms=([0-9.]+).*/\1/' <<<"$line")")
    peak+=("$(sed -E 's/.*peak_kib=([0-9]+).*/\1/' <<<"$line")")
    machines=$(sed -E 's/.*machines=([0-9]+).*/\1/' <<<"$line")
done
p=$(printf '%s\n' "${plain[@]}" | median)
r=$(printf '%s\n' "${refresh[@]}" | median)
m=$(printf '%s\n' "${peak[@]}" | median)
loads=()
for i in $(seq 9); do
    loads+=("$("$bench" load "$emulator" | sed -E 's/.*ms=([0-9.]+).*/\1/')")
done
l=$(printf '%s\n' "${loads[@]}" | median)
printf 'mame -listxml > /dev/null   median %8.1f ms\n' "$p"
printf 'refresh (%s machines)    median %8.1f ms   ratio %.2f   peak %.1f MiB\n' "$machines" "$r" "$(echo "$r / $p" | bc -l)" "$(echo "$m / 1024" | bc -l)"
printf 'stored catalogue to a filled list   median %.1f ms\n' "$l"
