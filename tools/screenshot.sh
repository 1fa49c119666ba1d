#!/usr/bin/env bash
# Makes docs/screenshot.png: the sample listing in a real xterm under Xvfb.
# Needs: xvfb xterm x11-utils imagemagick fonts-dejavu-core (apt-get install them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary="$root/build/program/kvr_dmp"
[ -x "$binary" ] || { echo "build first: cmake -S . -B build/program -DKVR_TESTS=OFF && cmake --build build/program" >&2; exit 1; }
mkdir -p "$root/docs"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp &
sleep 1
export DISPLAY=$display
xterm -u8 -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 12 -bg black -fg grey -title kvr_dmp \
  -e sh -c "cd '$work' && '$binary' '$root/sample' 1 40 A listing.txt; sleep 30" &
sleep 3
window=$(xwininfo -root -tree | awk '/"kvr_dmp"/ {print $1; exit}')
import -window "$window" "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png"
