#!/usr/bin/env bash
# Compiles every test source for another Linux architecture (arm64 by default) without linking,
# with the flags and definitions this host's build gives them and this host's GoogleTest headers:
# test code that names what one architecture alone has (a system call number, say) fails here.
# Usage: tools/cross_check.sh BUILD_DIR [COMPILER]  (BUILD_DIR: a configured build of this tree)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
compiler=${2:-aarch64-linux-gnu-g++}
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
python3 - "$build/compile_commands.json" "$compiler" "$(nproc)" <<'PY'
import concurrent.futures, json, os, shlex, subprocess, sys
commands, compiler, jobs = json.load(open(sys.argv[1])), sys.argv[2], int(sys.argv[3])
root = os.getcwd() + "/"
def is_test(path):
    path = path[len(root):] if path.startswith(root) else path
    return path.startswith(("tests/", "testing/")) or path.endswith("_test.cc")
def check(entry):
    words = shlex.split(entry["command"])
    kept, skip = [compiler, "-fsyntax-only"], False
    for word in words[1:]:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT"):
            skip = True
        elif word not in ("-MD", "-c"):
            kept.append(word)
    # The host's headers after the cross compiler's own: only GoogleTest is taken from them.
    kept += ["-idirafter", "/usr/include"]
    done = subprocess.run(kept, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], done.returncode, done.stderr
entries = [e for e in commands if is_test(e["file"])]
failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for path, status, errors in pool.map(check, entries):
        if status != 0:
            failed += 1
            print(errors, file=sys.stderr)
print(f"cross_check: {len(entries) - failed} of {len(entries)} test sources compile with {compiler}")
sys.exit(1 if failed else 0)
PY
