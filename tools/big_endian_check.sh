#!/usr/bin/env bash
# Builds the program for s390x (big-endian) with Debian's cross compiler and runs it under
# qemu-user on the sample pair: its listings and dump must be byte for byte those of the native
# build named by $1 (default build/ci-werror/kvr_dmp) and the sample's expected listing. The cross
# build leaves the terminal database out (the target's libtinfo is not installed with the cross
# compiler); every run here is headless, where the database is never read.
# Needs: g++-s390x-linux-gnu qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/ci-werror/kvr_dmp}
build=build/ci-s390x

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake \
  -DKVR_TERMINAL_DATABASE=OFF -DKVR_TESTS=OFF -DKVR_WERROR=ON
cmake --build "$build"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Every listing type, every conference, and the dump: setsid keeps them off any terminal.
for args in "1 40 0" "1 40 1" "1 40 2" "1 40 3" "1 40 4" "1 40 5" "1 40 A" "40 0 D" "1 32767 A"; do
  name=${args// /_}
  # shellcheck disable=SC2086
  setsid -w qemu-s390x -L /usr/s390x-linux-gnu "$build/kvr_dmp" sample $args "$out/s390x-$name" \
    </dev/null >"$out/s390x-$name.stdout" 2>"$out/s390x-$name.stderr"
  # shellcheck disable=SC2086
  setsid -w "$native" sample $args "$out/native-$name" \
    </dev/null >"$out/native-$name.stdout" 2>"$out/native-$name.stderr"
  for part in "" .stdout .stderr; do
    cmp "$out/s390x-$name$part" "$out/native-$name$part"
  done
done
cmp "$out/s390x-1_40_A" sample/expected-listing.txt

# The screen, in the C locale on an 80x25 tmux pane: the cells and colours tmux holds at the end
# are the same, though only the native build reads the terminal database.
if command -v tmux >/dev/null 2>&1; then
  trap 'tmux -S "$out/tmux.socket" kill-server 2>/dev/null; rm -rf "$out"' EXIT
  for which in native s390x; do
    run=("$native")
    [ "$which" = native ] || run=(qemu-s390x -L /usr/s390x-linux-gnu "$build/kvr_dmp")
    # The pane stays as the program left it: its shell only notes the end, and sleeps.
    tmux -S "$out/tmux.socket" -f /dev/null new-session -d -s "$which" -x 80 -y 25 \
      sh -c '"$@"; echo $? >"$0.ended"; exec sleep 600' "$out/screen-$which" \
      env LC_ALL=C TERM=screen "${run[@]}" sample 1 40 A "$out/screen-$which"
  done
  for which in native s390x; do
    # Until the program has ended: at most a minute.
    for _ in $(seq 600); do
      [ -s "$out/screen-$which.ended" ] && break
      sleep 0.1
    done
    [ "$(cat "$out/screen-$which.ended")" = 0 ]
    tmux -S "$out/tmux.socket" capture-pane -p -e -t "$which" >"$out/screen-$which.cells"
  done
  cmp "$out/screen-native.cells" "$out/screen-s390x.cells"
  tmux -S "$out/tmux.socket" kill-server
else
  echo "SKIPPED: the big-endian screen: tmux is not installed" >&2
fi
echo "big-endian check: s390x under qemu gives the native build's listings, dump, messages and screen"
