#!/usr/bin/env bash
# Builds the program against musl (Debian's musl-tools: musl-gcc) and runs it: its listings, dump
# and messages must be those of the native build named by $1 (default build/ci-werror/kvr_dmp),
# and the locale's glyphs what the locale's name says, though musl calls every locale but C and
# POSIX UTF-8. There is no C++ library for musl here: the program needs none of its run-time
# (no exceptions, no RTTI), so the C++ headers of the host's g++ are used over musl's C headers,
# and musl-gcc links it statically. There is no ncurses for musl either: the build leaves the
# terminal database out, so draws no screen, and every run here is headless.
# Needs: musl-tools.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/ci-werror/kvr_dmp}
build=build/ci-musl
rm -rf "$build"
mkdir -p "$build"

# The g++ search path's C++ directories and its own, then musl's C headers in place of glibc's.
includes=(-nostdinc)
while IFS= read -r dir; do
  case "$dir" in
    *c++* | */gcc/*) includes+=(-isystem "$dir") ;;
  esac
done < <(echo | g++ -xc++ -E -v - 2>&1 | sed -n '/search starts here:/,/End of search list/p' | sed 's/^ //')
includes+=(-isystem /usr/include/x86_64-linux-musl -isystem "/usr/include/$(gcc -dumpmachine | sed 's/-gnu$/-musl/')")
# libstdc++'s configuration asks glibc's version, which musl does not give.
flags=(-std=c++20 -O2 -Wall -Wextra -Werror -fno-exceptions -fno-rtti "-D__GLIBC_PREREQ(a,b)=0"
  "${includes[@]}" -Isrc -DKVR_VERSION='"1.0.0"' -DKVR_REPORT_ADDRESS='"x"'
  -DKVR_NO_TERMINAL_DATABASE -DKVR_HAVE_MEMRCHR -DKVR_HAVE_POLL_ON_TERMINAL)
objects=()
for source in $(git ls-files 'src/*.cc' | grep -v '_test\.cc$'); do
  object=$build/$(echo "$source" | tr / _).o
  g++ "${flags[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
g++ "${flags[@]}" -c tools/musl_glyphs.cc -o "$build/musl_glyphs.o"
musl-gcc -static -o "$build/kvr_dmp" "${objects[@]}"
glyph_objects=()
for object in "${objects[@]}"; do
  case "$object" in */src_console_glyph_* | */src_console_locale_* | */src_console_cp437*) glyph_objects+=("$object") ;; esac
done
musl-gcc -static -o "$build/musl_glyphs" "$build/musl_glyphs.o" "${glyph_objects[@]}"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for args in "1 40 3" "1 40 A" "40 0 D" "1 40 Q"; do
  name=${args// /_}
  for which in musl native; do
    binary=$build/kvr_dmp
    [ "$which" = musl ] || binary=$native
    # shellcheck disable=SC2086
    setsid -w "$binary" sample $args "$out/$which-$name" </dev/null \
      >"$out/$which-$name.stdout" 2>"$out/$which-$name.stderr" || true
  done
  for part in .stdout .stderr; do cmp "$out/musl-$name$part" "$out/native-$name$part"; done
  if [ -e "$out/native-$name" ]; then cmp "$out/musl-$name" "$out/native-$name"; fi
done

# é, ─ and ß in each locale: the name's own set where musl calls it UTF-8, and none (C) without
# a variable. KOI8-R has no é or ß, and its ─ (0x80) is a C1 control's byte, as CP437's é (0x82):
# their fallbacks.
while IFS='|' read -r locale expected; do
  got=$(if [ -n "$locale" ]; then env -i LC_ALL="$locale" "$build/musl_glyphs"; else env -i "$build/musl_glyphs"; fi)
  if [ "$got" != "$expected" ]; then
    echo "musl check: ${locale:-no locale variable} gives '$got', not '$expected'" >&2
    exit 1
  fi
done <<'TABLE'
|82: 65;C4: 71 acs;E1: 42;
C|82: 65;C4: 71 acs;E1: 42;
POSIX|82: 65;C4: 71 acs;E1: 42;
C.UTF-8|82: c3 a9;C4: e2 94 80;E1: c3 9f;
en_US.UTF-8|82: c3 a9;C4: e2 94 80;E1: c3 9f;
en_US|82: c3 a9;C4: e2 94 80;E1: c3 9f;
en_US.ISO-8859-1|82: e9;C4: 71 acs;E1: df;
de_DE.ISO-8859-15@euro|82: e9;C4: 71 acs;E1: df;
ru_RU.KOI8-R|82: 65;C4: 71 acs;E1: 42;
en_US.CP437|82: 65;C4: c4;E1: e1;
TABLE
echo "musl check: the musl build gives the native build's listings, dump and messages, and each locale's glyphs"
