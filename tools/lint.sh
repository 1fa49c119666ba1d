#!/usr/bin/env bash
# Checks the layout's rules: each folder of src/ includes only itself and the folders below it
# (runtime, then console and cnames side by side, then reports, then driver); host headers (the C
# library's locale and iconv among them) only in files named *_posix.cc (tests may use the host
# freely); every C++ file as clang-format leaves it.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    runtime) echo 0 ;;
    console | cnames) echo 1 ;;
    reports) echo 2 ;;
    driver) echo 3 ;;
    *) echo -1 ;;
  esac
}

failed=0
complain() {
  echo "lint: $*" >&2
  failed=1
}

host_headers='^#include <(unistd|fcntl|termios|signal|poll|iconv|langinfo|locale)\.h>|^#include <(sys/|clocale>)'

for file in $(git ls-files 'src/*.cc' 'src/*.h'); do
  folder=$(echo "$file" | cut -d/ -f2)
  own=$(rank "$folder")
  [ "$own" -ge 0 ] || complain "$file: src/$folder is not one of the known folders"
  while IFS= read -r line; do
    used=$(echo "$line" | sed -E 's/^#include "([^/"]+)\/.*/\1/')
    [ "$used" = "$folder" ] && continue
    if [ "$used" = testing ]; then
      [[ "$file" == *_test.cc ]] || complain "$file: only tests use testing/"
      continue
    fi
    theirs=$(rank "$used")
    if [ "$theirs" -lt 0 ] || [ "$theirs" -ge "$own" ]; then
      complain "$file: src/$folder may not use src/$used ($line)"
    fi
  done < <(grep -E '^#include "[^/"]+/' "$file" || true)
  case "$file" in
    *_test.cc | *_posix.cc) ;;
    *) if grep -qE "$host_headers" "$file"; then
         complain "$file: host headers belong in a *_posix.cc file: $(grep -E "$host_headers" "$file" | tr '\n' ' ')"
       fi ;;
  esac
done

# Tests signal processes only through the harness's one helper, which refuses a pid that could
# reach processes a test did not start.
while IFS= read -r hit; do
  complain "$hit: signal through testing/signal_process.h, not kill directly"
done < <(git ls-files 'src/*.cc' 'tests/*.cc' 'testing/*.cc' 'bench/*.cc' |
  grep -v '^testing/signal_process_posix\.cc$' |
  xargs grep -nE '(^|[^A-Za-z_0-9>.:]|[^A-Za-z_0-9]::)(kill|killpg|tgkill|sigqueue)[[:space:]]*\(' ||
  true)

# System calls are named by what they do (testing/program_run.h's HostCall), never by the host's
# numbers, which differ between architectures: only the one reader of /proc/pid/syscall maps them.
while IFS= read -r hit; do
  complain "$hit: name the call by testing::HostCall, not by its number"
done < <(git ls-files 'src/*.cc' 'src/*.h' 'tests/*.cc' 'testing/*.cc' 'testing/*.h' 'bench/*.cc' |
  grep -v '^testing/program_run_posix\.cc$' |
  xargs grep -nE '\bSYS_[a-z_0-9]+|<sys/syscall\.h>|(^|[^A-Za-z_])syscall[[:space:]]*\(' || true)

if command -v clang-format >/dev/null 2>&1; then
  for file in $(git ls-files '*.cc' '*.h'); do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || complain "$file: clang-format would change it"
  done
else
  complain "clang-format is not installed"
fi

[ "$failed" -eq 0 ] && echo "lint: layout, host headers and format hold"
exit "$failed"
