#!/usr/bin/env bash
# quarnel --verify-roms with many names against the emulator's -verifyroms with
# the same names, on the whole catalogue and an empty ROM folder: COUNT names
# of the list (every tenth machine) and one that matches nothing, then the
# same with a wildcard among them. Each reports its exit status; both must
# name the unknown name and exit 5.
#   bash bench/run-verify-names.sh [build/bin/quarnel] [/usr/games/mame] [COUNT]
set -euo pipefail
quarnel=${1:-build/bin/quarnel} emulator=${2:-/usr/games/mame} count=${3:-4000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
mkdir -p -m 700 "$XDG_CONFIG_HOME/quarnel" "$work/roms"
emudir=$(dirname "$emulator")
printf '"%s","","",""\r\n""\r\n' "$emudir" > "$XDG_CONFIG_HOME/quarnel/qnini.txt"
"$(dirname "$quarnel")/bench_refresh" refresh "$emulator" > /dev/null
printf '"%s","%s","",""\r\n""\r\n' "$emudir" "$work/roms" > "$XDG_CONFIG_HOME/quarnel/qnini.txt"
"$emulator" -listfull 2>/dev/null | awk 'NR > 1 && NR % 10 == 0 { print $1 }' | head -n "$count" > "$work/names"
echo nosuchgame >> "$work/names"
mapfile -t names < "$work/names"
ms() { local ns; ns=$(date +%s%N); echo $((ns / 1000000)); }
for extra in "" "pa*an"; do
    set +e
    t0=$(ms); "$quarnel" --verify-roms "${names[@]}" $extra > /dev/null 2> "$work/ours.err"; ours=$?; t1=$(ms)
    "$emulator" -rompath "$work/roms" -verifyroms "${names[@]}" $extra > /dev/null 2> "$work/theirs.err"; theirs=$?; t2=$(ms)
    set -e
    printf '%s names%s: quarnel %d ms (exit %d), mame %d ms (exit %d); quarnel said: %s\n' "${#names[@]}" \
        "${extra:+ and $extra}" $((t1 - t0)) "$ours" $((t2 - t1)) "$theirs" "$(tr '\n' ' ' < "$work/ours.err")"
done
