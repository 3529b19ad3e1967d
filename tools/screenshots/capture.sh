#!/bin/bash
# Pixel-exact screenshots of Quarnel's windows, to compare two builds:
#   bash tools/screenshots/capture.sh <folder with quarnel and NoImage.png> <output folder> [cache folder]
# Each run gets an X server of its own with a fixed screen size; the cache
# folder (made on first use) keeps the lists both builds must see alike.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 <folder with quarnel and NoImage.png> <output folder> [cache folder]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool import convert python3; do
    command -v "$tool" >/dev/null || { echo "capture: $tool is needed" >&2; exit 2; }
done
# -noreset: otherwise the server resets whenever its last client leaves, and
# the next program started is turned away.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" python3 "$here/capture.py" "$@"
