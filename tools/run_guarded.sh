#!/usr/bin/env bash
# Runs a test command as a careless parent would: SIGHUP, SIGINT and SIGQUIT ignored (as nohup and
# a script's background job leave them), within a time bound, with a temporary directory of its
# own. Fails when the command fails; when it outlives the bound, naming the test it was in (the
# last one the test binary said it started); and when it leaves anything in that directory.
# Usage: tools/run_guarded.sh SECONDS COMMAND [ARGUMENT...]
set -uo pipefail
seconds=$1
shift
tmp=$(mktemp -d)
# Reachable by the other user some tests run the program as, as /tmp is.
chmod 755 "$tmp"
log=$(mktemp)
(
  trap '' HUP INT QUIT
  TMPDIR=$tmp exec timeout --kill-after=10 "$seconds" "$@"
) 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  running=$(grep -a '^\[ RUN      \] ' "$log" | tail -n 1 | cut -c 14-)
  echo "run_guarded: $* outlived ${seconds} s in ${running:-no test}" >&2
fi
left=$(find "$tmp" -mindepth 1 | sed "s|^$tmp/||")
if [ -n "$left" ]; then
  echo "run_guarded: $* left behind in its temporary directory:" >&2
  echo "$left" >&2
  # A tmux server whose socket is still there is ended with it.
  find "$tmp" -type s -exec tmux -S {} kill-server \; 2>/dev/null
  [ "$status" -ne 0 ] || status=1
fi
rm -rf "$tmp" "$log"
exit "$status"
