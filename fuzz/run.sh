#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time or a
# bounded number of inputs.
#   bash fuzz/run.sh [SECONDS]        seconds per target (default 60)
#   bash fuzz/run.sh --runs COUNT     inputs per target, e.g. --runs 10000000
# Crashes are written to build-fuzz/crashes/; keep each as a regression test.
# The inputs follow a fixed seed (FUZZ_SEED, 1 unless set), so that a check
# gives the same verdict on every machine; FUZZ_SEED=0 explores anew each run.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=(-max_total_time=60)
case "${1:-}" in
    --runs)
        [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS | --runs COUNT]" >&2; exit 2; }
        limit=(-runs="$2") ;;
    "") ;;
    *)
        [[ "$1" =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS | --runs COUNT]" >&2; exit 2; }
        limit=(-max_total_time="$1") ;;
esac
bash scripts/setup.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/crashes
# libarchive asks malloc for whatever size a damaged 7z header names and
# copes when it is refused, as glibc refuses it: the sanitizer must refuse
# too, not end the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1
# target:seed folder under tests/fixtures (the launch target starts from one
# plain line, the store target from nothing: it writes its own header).
for entry in settings:settings catalogue:catalogue settings_save:settings launch: listxml:listxml store: \
             archive:extras-pack texts:extras softlist:softlist romneeds: archivecache: keptverdicts: machineoptions: \
             launch_options:; do
    target=${entry%%:*}
    seeds=${entry#*:}
    corpus=build-fuzz/corpus-$target
    mkdir -p "$corpus"
    if [ -d fuzz/seeds/$target ]; then
        cp -n fuzz/seeds/$target/* "$corpus"/ # the hostile shapes found by hand
    fi
    if [ -n "$seeds" ]; then
        cp -n tests/fixtures/$seeds/* "$corpus"/
    elif [ "$target" = launch ]; then
        printf '/usr/games\0pacman\0/roms\0/samples' > "$corpus/plain"
    elif [ "$target" = machineoptions ]; then
        printf '# Quarnel machine options 1\r\nkof98\tbios\tunibios40\r\nc64\trecent\t%%2Fg%%2Fa.prg\r\n' > "$corpus/plain"
        printf 'br3\x1fKernal rev. 3\x1f1\nr64K\x1f1\nsiec8\nominus\x1fc1541\x1f1\ndquickload\x1fquik\x1f\x1fprg\n' > "$corpus/setup"
    elif [ "$target" = launch_options ]; then
        printf 'usr/games/mame\0c64\0/my games/a.prg\0bios\0r1\0slot:iec8\0\0screen\0window' > "$corpus/plain"
    fi
    if [ "$target" = texts ]; then
        # The hostile shapes too large to keep as seeds, made here and each
        # read once whole: an $info= line naming two million machines, and
        # entries of one line of 4 MiB.
        hostile=build-fuzz/hostile-texts
        mkdir -p "$hostile"
        python3 - "$hostile" <<'PY'
import sys
out = sys.argv[1]
with open(out + "/millions-of-names.dat", "w") as f:
    f.write("$info=" + ",".join("m%d" % i for i in range(2000000)) + ",\n$bio\nText.\n$end\n")
with open(out + "/one-enormous-line.xml", "w") as f:
    f.write('<history><entry><systems><system name="pacman"/></systems><text>' + "x" * (4 << 20) + "</text></entry></history>")
with open(out + "/one-enormous-line.dat", "w") as f:
    f.write("$info=pacman\n$bio\n" + "y" * (4 << 20) + "\n$end\n")
PY
        echo "fuzz_texts on the hostile shapes:"
        build-fuzz/fuzz_texts "$hostile"/* 2>&1 | grep -E "^(Executed|==.*ERROR|SUMMARY)" | tail -4
    fi
    echo "fuzz_$target:"
    log=build-fuzz/fuzz_$target.log
    if ! build-fuzz/fuzz_$target "$corpus" "${limit[@]}" -seed="${FUZZ_SEED:-1}" -max_len=4096 \
        -artifact_prefix=build-fuzz/crashes/$target- -print_final_stats=1 >"$log" 2>&1; then
        # The whole report: the signal, its stack and the input's file.
        grep -E "^INFO: Seed" "$log" || true
        tail -80 "$log"
        ls -l build-fuzz/crashes/
        exit 1
    fi
    grep -E "^(#|Done|stat::number_of_executed_units|==.*ERROR|SUMMARY)" "$log" | tail -4
done
