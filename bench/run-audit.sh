#!/usr/bin/env bash
# The ROM audit against the emulator's own check, side by side in one run, on
# sets forged by bench/forge_sets.py in the split, merged and non-merged
# layouts (every machine whose files, with its parent's, BIOS's and devices',
# take at most MAX bytes). For each layout: the verdict lines of both, which
# must be the same; a full audit by each; an audit with nothing changed (the
# kept verdicts); one after a single zip was touched (every set judged again).
# With --full, every machine of the list is forged (its disks as CHD headers)
# and every line both print is compared, the files' lines as well as the
# sets'; the first differing lines are shown.
#   bash bench/run-audit.sh [--full] [build/bin/quarnel] [/usr/games/mame] [MAX]
set -euo pipefail
full=
if [ "${1:-}" = --full ]; then
    full=--full
    shift
fi
quarnel=${1:-build/bin/quarnel}
emulator=${2:-/usr/games/mame}
most=${3:-262144}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config HOME=$work
mkdir -p -m 700 "$XDG_CONFIG_HOME/quarnel"
emudir=$(dirname "$emulator")
# The stored catalogue and needs, as Update Game List makes them.
printf '"%s","","",""\r\n""\r\n' "$emudir" > "$XDG_CONFIG_HOME/quarnel/qnini.txt"
bench_refresh=$(dirname "$quarnel")/bench_refresh
"$bench_refresh" refresh "$emulator" > /dev/null
"$emulator" -listxml > "$work/list.xml" 2>/dev/null
# In bash's own arithmetic: awk's printf %d stops at 2^31 in some awks.
ms() { local ns; ns=$(date +%s%N); echo $((ns / 1000000)); }
for layout in split merged nonmerged; do
    roms=$work/roms-$layout
    python3 "$(dirname "$0")/forge_sets.py" $full "$work/list.xml" "$roms" "$layout" "$most"
    printf '"%s","%s","",""\r\n""\r\n' "$emudir" "$roms" > "$XDG_CONFIG_HOME/quarnel/qnini.txt"
    rm -f "$XDG_CACHE_HOME/quarnel/rom-archives.bin" "$XDG_CACHE_HOME/quarnel/rom-archives-verdicts.bin"
    t0=$(ms); "$quarnel" --verify-roms > "$work/ours.txt" 2> /dev/null || true; t1=$(ms)
    "$quarnel" --verify-roms > "$work/again.txt" 2>&1 || true; t2=$(ms)
    "$emulator" -rompath "$roms" -verifyroms > "$work/theirs.txt" 2> /dev/null || true; t3=$(ms)
    # One set changed (a zip touched): every set is judged again, the archives from the cache.
    touch "$(find "$roms" -name '*.zip' | head -n 1)"
    t4=$(ms); "$quarnel" --verify-roms > "$work/changed.txt" 2>&1 || true; t5=$(ms)
    cmp -s <(grep '^romset' "$work/ours.txt") <(grep '^romset' "$work/again.txt") || echo "$layout: the audit with nothing changed said otherwise"
    cmp -s <(grep '^romset' "$work/ours.txt") <(grep '^romset' "$work/changed.txt") || echo "$layout: the audit after a touch said otherwise"
    ours=$(grep -c '^romset' "$work/ours.txt" || true)
    differ=$(diff <(grep '^romset' "$work/ours.txt" | sort) <(grep '^romset' "$work/theirs.txt" | sort) | grep -c '^[<>]' || true)
    if [ -n "$full" ]; then
        # Every line, a file's as well as a set's; each side sorted, as the two list sets in other orders.
        diff <(sort "$work/ours.txt") <(sort "$work/theirs.txt") | grep '^[<>]' > "$work/differ.txt" || true
        printf '%-9s every line: %s lines, differing: %s (quarnel <, mame >)\n' "$layout" "$(wc -l < "$work/theirs.txt")" "$(wc -l < "$work/differ.txt")"
        head -n 20 "$work/differ.txt"
    fi
    printf '%-9s sets reported: %s, differing verdict lines: %s | quarnel full %d ms, unchanged %d ms, one set touched %d ms | mame %d ms (%.1fx)\n' \
        "$layout" "$ours" "$differ" $((t1 - t0)) $((t2 - t1)) $((t5 - t4)) $((t3 - t2)) "$(echo "($t3 - $t2) / ($t1 - $t0)" | bc -l)"
done
