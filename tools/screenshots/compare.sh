#!/bin/bash
# Compares the screenshots of two capture runs pixel by pixel:
#   bash tools/screenshots/compare.sh <folder A> <folder B>
# Prints the number of differing pixels of each picture (ImageMagick's AE
# metric) and exits 1 when any picture differs or is missing on one side.
set -uo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 <folder A> <folder B>" >&2
    exit 2
fi
a=$1 b=$2
status=0
shopt -s nullglob
names=$(for f in "$a"/*.png "$b"/*.png; do basename "$f"; done | sort -u)
if [ -z "$names" ]; then
    echo "no pictures in $a or $b" >&2
    exit 2
fi
for name in $names; do
    [ "$name" = failure.png ] && continue
    if [ ! -f "$a/$name" ] || [ ! -f "$b/$name" ]; then
        printf '%-24s missing in %s\n' "$name" "$([ -f "$a/$name" ] && echo "$b" || echo "$a")"
        status=1
        continue
    fi
    # compare prints the count on its error output; its exit code is 1 when
    # the pictures differ and 2 when it could not compare them.
    count=$(compare -precision 12 -metric AE "$a/$name" "$b/$name" null: 2>&1)
    rc=$?
    printf '%-24s %s\n' "$name" "$count"
    if [ $rc -ne 0 ] || [ "$count" != 0 ]; then
        status=1
    fi
done
exit $status
