#!/usr/bin/env bash
# Builds the program for s390x (big-endian) with Debian's cross compiler and runs it under
# qemu-user on the sample pair: its listings and dump must be byte for byte those of the native
# build named by $1 (default build/ci-werror/kvr_dmp) and the sample's expected listing. The cross
# build leaves the terminal database out (the target's libtinfo is not installed with the cross
# compiler), so it draws no screen, as on a type without an entry: its screen is not compared.
# Every run here is headless, as such a build's every run is.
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

echo "big-endian check: s390x under qemu gives the native build's listings, dump and messages"
