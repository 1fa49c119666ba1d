#!/usr/bin/env python3
"""Measures kvr_dmp: headless time and memory against a plain-loop floor, system calls and
instructions per conference, the cost of drawing in a real terminal against cat, and the bytes a
terminal is sent and runs on slow lines (960 bytes and 50 KB a second) against the same run
headless, on a terminal type that declares background colour erase (xterm) and one that does not
(screen).

Usage: bench/bench.py [--runs N] [--markdown FILE] [--quick] [--against LABEL=BINARY]...

--against adds the same terminal rows for another build of the program (say an older commit's),
run by turns with this one.

Builds a Release binary in build-release/, generates the data sets in build-release/bench-data/,
and prints one table. Needs strace, valgrind and tmux for their columns (skipped without them).
"""
import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-release")
DATA = os.path.join(BUILD, "bench-data")
BIN = os.path.join(BUILD, "kvr_dmp")
FLOOR = os.path.join(BUILD, "bench-floor")
MEASURE = os.path.join(BUILD, "bench-measure")
SLOW_LINE = os.path.join(BUILD, "bench-slow-line")
COUNT = 32767


def sh(*args, **kw):
    return subprocess.run(args, check=True, **kw)


def build():
    sh("cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DKVR_TESTS=OFF",
       stdout=subprocess.DEVNULL)
    sh("cmake", "--build", BUILD, stdout=subprocess.DEVNULL)
    sh("c++", "-O2", "-std=c++20", "-o", FLOOR, os.path.join(ROOT, "bench", "floor.cc"))
    sh("c++", "-O2", "-std=c++20", "-o", MEASURE, os.path.join(ROOT, "bench", "measure.cc"))
    sh("c++", "-O2", "-std=c++20", "-I", os.path.join(ROOT, "src"), "-I", ROOT, "-o", SLOW_LINE,
       os.path.join(ROOT, "bench", "slow_line.cc"), os.path.join(ROOT, "testing", "slow_terminal_posix.cc"),
       # The tests' one program starter, which the slow terminal runs the program with.
       os.path.join(ROOT, "testing", "program_run_posix.cc"), os.path.join(ROOT, "testing", "temp_dir_posix.cc"),
       # What the starter signals and resets the signal state with.
       os.path.join(ROOT, "testing", "signal_process_posix.cc"),
       os.path.join(ROOT, "testing", "signal_state_posix.cc"),
       '-DKVR_BINARY=""',
       os.path.join(ROOT, "testing", "terminal_emulator.cc"),
       *(os.path.join(ROOT, "src", "console", f) for f in ("cp437.cc", "terminal_draw.cc", "screen.cc",
                                                          "glyph_encoding.cc", "terminfo_posix.cc",
                                                          "terminal_traits.cc")),
       "-ltinfo", "-lgtest", "-lpthread")


def make_data():
    sets = {"full": 1, "sparse": 50, "empty": COUNT + 1}
    for name, every in sets.items():
        d = os.path.join(DATA, name)
        if not os.path.exists(os.path.join(d, "cnames.ADD")):
            sh(sys.executable, os.path.join(ROOT, "tools", "make_cnames.py"), "--generate", str(COUNT),
               "--every", str(every), d)


def measure_once(argv):
    out = subprocess.run([MEASURE] + argv, capture_output=True, text=True, check=True).stdout.split()
    return int(out[0]) / 1e9, int(out[1]) / 1e6, int(out[2]) / 1e6, int(out[3])


def summarize(samples):
    walls = [s[0] for s in samples]
    return {"wall": statistics.median(walls), "spread": (min(walls), max(walls)),
            "user": statistics.median(s[1] for s in samples), "sys": statistics.median(s[2] for s in samples),
            "rss": max(s[3] for s in samples)}


def measure(argv, runs):
    """Median wall, user and system seconds and peak RSS (KiB), with the wall spread."""
    return summarize([measure_once(argv) for _ in range(runs)])


def measure_pair(argv, floor, runs):
    """The program and its floor, run by turns so that a drifting machine weighs on both alike."""
    ours, base = [], []
    for _ in range(runs):
        ours.append(measure_once(argv))
        base.append(measure_once(floor))
    return summarize(ours), summarize(base)


def syscalls(argv):
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile(mode="r") as out:
        subprocess.run(["strace", "-c", "-f", "-o", out.name] + argv, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        for line in out.read().splitlines():
            if line.strip().endswith("total"):
                return int(line.split()[3])  # % time, seconds, usecs/call, calls, errors, total
    return None


def instructions(argv):
    if not shutil.which("valgrind"):
        return None
    proc = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True, start_new_session=True)
    m = re.search(r"Collected : (\d+)", proc.stderr)
    return int(m.group(1)) if m else None


def heap_allocations(argv):
    if not shutil.which("valgrind"):
        return None
    proc = subprocess.run(["valgrind"] + argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, start_new_session=True)
    m = re.search(r"total heap usage: ([\d,]+) allocs", proc.stderr)
    return int(m.group(1).replace(",", "")) if m else None


class Pane:
    """A tmux pane of 80x25 on a server of its own."""

    def __init__(self):
        self.sock = f"kvr_bench_{os.getpid()}"
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "b", "-x", "80", "-y", "25", "sleep 100000")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.sock] + list(args), capture_output=True, text=True).stdout

    def run(self, command, workdir):
        """Runs command in a fresh window of the pane's size; returns its wall seconds, start to exit."""
        done = os.path.join(workdir, "done")
        if os.path.exists(done):
            os.unlink(done)
        script = (f"cd {workdir}; s=$(date +%s%N); {command}; e=$(date +%s%N); "
                  f"echo $((e-s)) > {done}.new; mv {done}.new {done}; exec sleep 100000")
        self.tmux("kill-window", "-t", "b:1")
        self.tmux("new-window", "-d", "-t", "b:1", script)
        while not os.path.exists(done):
            time.sleep(0.01)
        with open(done) as f:
            return int(f.read()) / 1e9

    def close(self):
        self.tmux("kill-server")


def colour_stream(kind, path, data_dir):
    """The text stream the screen shows for a run, with its colour changes, for cat to send."""
    adds = open(os.path.join(data_dir, "cnames.ADD"), "rb").read()
    names = open(os.path.join(data_dir, "cnames.@@@"), "rb").read()
    size = names[0] | names[1] << 8
    fg = [34, 32, 36, 31, 35, 33, 37, 30, 90, 94, 92, 96, 91, 95, 93, 97]
    out = bytearray()
    for n in range(1, COUNT + 1):
        name = names[2 + n * size:2 + n * size + 13]
        text = adds[n * 256 + 208:n * 256 + 256]
        conf_type = adds[n * 256 + 127]
        line = (name + text).replace(b"\0", b"")
        field = f"{n:6d}".encode()
        if not line:
            out += b"\r\x1b[96m" + field + b"\r"
        elif kind == "dump":
            out += field + b" " + line + b"\r\n"
        else:
            out += b"\x1b[97m" + field + b" \x1b[" + str(fg[(conf_type + 9) % 16]).encode() + b"m" + line + b"\r\n"
    with open(path, "wb") as f:
        f.write(out)
    return len(out)


def terminal_bytes(pane, command, workdir):
    """Bytes the program sent to its terminal: script(1) in the pane records every chunk."""
    timing = os.path.join(workdir, "timing")
    pane.run(f"script -q -O /dev/null -T {timing} -c '{command}'", workdir)
    total = 0
    with open(timing) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2:
                total += int(parts[1])
    return total


def slow_line(term, rate, argv, size="80x25"):
    """One run on a pseudo-terminal of type term and size (COLSxROWS) read at rate bytes a second
    (0: at once): seconds to the program's exit, seconds until the reader had everything, seconds
    until its screen was the final one, bytes sent, digest of the final screen, the floor of that
    screen (bytes of one drawing of it onto a blank terminal) and whether the give-back came last."""
    out = subprocess.run([SLOW_LINE, term, str(rate), size] + argv, capture_output=True, text=True,
                         check=True).stdout.split()
    return {"end": float(out[0]), "taken": float(out[1]), "complete": float(out[2]), "bytes": int(out[3]),
            "digest": out[4], "floor": int(out[6]), "given_back": out[7] == "1"}


# The readers: how the slow line's far end takes the bytes. Each read takes what the rate allows
# since the reader began, at most 4096 bytes; between reads that take nothing it sleeps 1 ms.
READERS = {0: "at once (every read takes what is there, up to 4096 bytes)",
           50000: "50 KB/s (at most 50,000 bytes a second since it began; reads about every 1 ms, ~50 bytes each)",
           960: "960 B/s (9600 baud; reads about every 1 ms, ~1 byte each)"}
TERMS = [("xterm", "bce"), ("screen", "no bce")]


def spread(values, fmt):
    return f"{fmt(statistics.median(values))} ({fmt(min(values))}-{fmt(max(values))})"


def terminal_rows(binaries, sample, full, out, runs):
    """Every terminal configuration of every binary, one round after another, each round with the
    same commands headless: bytes at once, the 50 KB/s ends against headless, the 960 B/s final
    screen. The final screen of every run is held against the one the same binary leaves on a
    terminal that declares background colour erase (what every build so far draws right), read
    at once."""
    commands = {"sample listing": [sample, "1", "40", "A", out],
                "listing of 32767": [full, "1", str(COUNT), "A", out],
                "dump of 32767": [full, str(COUNT), "0", "D", out]}
    plan = [(0, c) for c in commands] + [(50000, "listing of 32767"), (50000, "dump of 32767"),
                                         (960, "sample listing")]
    reference = {(label, c): slow_line(TERMS[0][0], 0, [path] + commands[c])["digest"]
                 for label, path in binaries for c in commands}
    samples = {}
    headless = {c: [] for c in commands}
    for _ in range(runs):
        for c in commands:
            headless[c].append(measure_once([BIN] + commands[c])[0])
        for rate, c in plan:
            for label, path in binaries:
                for term, _ in TERMS:
                    r = slow_line(term, rate, [path] + commands[c])
                    r["exact"] = r["digest"] == reference[(label, c)]
                    samples.setdefault((rate, c, label, term), []).append(r)
    tables = []
    for rate, title, header in [
            (0, "bytes sent", "| run | terminal | build | bytes sent | final screen exact |"),
            (50000, "program end against headless",
             "| run | terminal | build | program ends | headless | ratio | terminal complete | bytes sent | final screen exact |"),
            (960, "final screen complete",
             "| run | terminal | build | final screen complete | bytes sent | final screen exact |")]:
        rows = [f"Reader {READERS[rate]}: {title}.", "", header, "|" + "---|" * (header.count("|") - 1)]
        for r, c in plan:
            if r != rate:
                continue
            for term, kind in TERMS:
                for label, _ in binaries:
                    got = samples[(rate, c, label, term)]
                    exact = sum(x["exact"] for x in got)
                    cells = [c, f"{term} ({kind})", label]
                    sent = spread([x["bytes"] for x in got], lambda v: f"{v:,.0f}")
                    if rate == 50000:
                        ratios = [x["end"] / h for x, h in zip(got, headless[c])]
                        cells += [spread([x["end"] * 1000 for x in got], lambda v: f"{v:.0f}") + " ms",
                                  spread([h * 1000 for h in headless[c]], lambda v: f"{v:.0f}") + " ms",
                                  spread(ratios, lambda v: f"{v:.2f}"),
                                  spread([x["complete"] for x in got], lambda v: f"{v:.2f}") + " s", sent]
                    elif rate == 960:
                        cells += [spread([x["complete"] for x in got], lambda v: f"{v:.2f}") + " s", sent]
                    else:
                        cells += [sent]
                    cells.append(f"{exact} of {len(got)}")
                    rows.append("| " + " | ".join(cells) + " |")
        tables.append(rows)
    return tables


# The slow lines: 9600 and 2400 baud, on a small and a large terminal.
SLOW_RATES = [960, 240]
SLOW_SIZES = ["80x25", "200x60"]
# What the reading side of a pseudo-terminal may hold before the line shows its speed.
READING_SIDE = 4096


def slow_line_rows(binaries, full, out, runs, jobs, terms):
    """The 32,767 listing and dump at 960 and 240 B/s on 80x25 and 200x60 for every binary: program
    end against the headless run of the same round, terminal complete against floor / rate, bytes
    sent against 1.5 floors and the reading side, final screens exact (against the same binary read
    at once) and the give-back last. The runs of a round go jobs at a time: a slow line's run is
    mostly its reader sleeping."""
    from concurrent.futures import ThreadPoolExecutor
    commands = {"listing of 32767": [full, "1", str(COUNT), "A", out],
                "dump of 32767": [full, str(COUNT), "0", "D", out]}
    plan = [(term, size, rate, c) for term in terms for size in SLOW_SIZES for rate in SLOW_RATES
            for c in commands]
    reference = {}
    for label, path in binaries:
        for term in terms:
            for size in SLOW_SIZES:
                for c in commands:
                    argv = [path] + commands[c][:-1] + [out + f".{label}.ref"]
                    reference[(label, term, size, c)] = slow_line(term, 0, argv, size)["digest"]
    samples, headless = {}, {c: [] for c in commands}
    for _ in range(runs):
        for c in commands:
            headless[c].append(measure_once([BIN] + commands[c])[0])
        work = [(key, label, path) for key in plan for label, path in binaries]

        def one(item):
            (term, size, rate, c), label, path = item
            # Each run its own output file: they run side by side.
            argv = [path] + commands[c][:-1] + [f"{out}.{label}.{term}.{size}.{rate}.{c[:4]}"]
            return item, slow_line(term, rate, argv, size)

        with ThreadPoolExecutor(max_workers=jobs) as pool:
            for ((term, size, rate, c), label, _), r in pool.map(one, work):
                r["exact"] = r["digest"] == reference[(label, term, size, c)]
                r["headless"] = headless[c][-1]
                samples.setdefault((term, size, rate, c, label), []).append(r)
    header = ("| run | terminal | size | rate | build | program end / headless | terminal complete | "
              "complete / (floor / rate) | bytes sent | floor | bytes / (1.5 floor + 4 KB) | "
              "complete / (bytes / rate) | final screen exact | given back last |")
    rows = [header, "|" + "---|" * (header.count("|") - 1)]
    for term, size, rate, c in plan:
        for label, _ in binaries:
            got = samples[(term, size, rate, c, label)]
            floor = statistics.median(x["floor"] for x in got)
            cells = [c, term, size, f"{rate} B/s", label,
                     spread([x["end"] / x["headless"] for x in got], lambda v: f"{v:.2f}"),
                     spread([x["complete"] for x in got], lambda v: f"{v:.1f}") + " s",
                     spread([x["complete"] / (x["floor"] / rate) for x in got], lambda v: f"{v:.2f}"),
                     spread([x["bytes"] for x in got], lambda v: f"{v:,.0f}"), f"{floor:,.0f}",
                     spread([x["bytes"] / (1.5 * x["floor"] + READING_SIDE) for x in got], lambda v: f"{v:.2f}"),
                     spread([x["complete"] / (x["bytes"] / rate) for x in got], lambda v: f"{v:.2f}"),
                     f"{sum(x['exact'] for x in got)} of {len(got)}",
                     f"{sum(x['given_back'] for x in got)} of {len(got)}"]
            rows.append("| " + " | ".join(cells) + " |")
    return rows


def fmt_time(m):
    lo, hi = m["spread"]
    return f"{m['wall'] * 1000:.0f} ms ({lo * 1000:.0f}-{hi * 1000:.0f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--markdown")
    parser.add_argument("--quick", action="store_true", help="fewer runs, no callgrind")
    parser.add_argument("--against", action="append", default=[], metavar="LABEL=BINARY")
    parser.add_argument("--slow-lines-only", action="store_true",
                        help="only the 960 and 240 B/s table (a run at 240 B/s lasts a minute)")
    parser.add_argument("--slow-runs", type=int, help="rounds of the slow lines (default: --runs)")
    parser.add_argument("--slow-terms", default="xterm", help="comma-separated terminal types for them")
    parser.add_argument("--jobs", type=int, default=8, help="slow-line runs side by side")
    args = parser.parse_args()
    runs = 3 if args.quick else args.runs
    load_at_start = os.getloadavg()[0]
    build()
    make_data()
    full, sparse, empty = (os.path.join(DATA, s) for s in ("full", "sparse", "empty"))
    work = tempfile.mkdtemp(prefix="kvr_bench.")
    out = os.path.join(work, "out.txt")
    rows = []
    binaries = [("this", BIN)] + [tuple(a.split("=", 1)) for a in args.against]
    slow_runs = args.slow_runs or runs
    terms = args.slow_terms.split(",")
    slow_rows = slow_line_rows(binaries, full, out, slow_runs, args.jobs, terms)
    slow_lines = ["", f"The 32,767 listing and dump on a pseudo-terminal read at 9600 and 2400 baud (960 and 240 "
                  f"B/s), medians of {slow_runs} rounds, spread in brackets. The floor is the bytes of one drawing "
                  "of the final screen onto a blank terminal (on a type with bce its rows' blank ends on black "
                  "left to the terminal or erased in their colour, on one without every cell written); floor / "
                  "rate the least time any program needs to show it. Program end is over the headless run of the same round; a screen is exact when it is "
                  "the one the same build leaves read at once. Runs of a round went "
                  f"{args.jobs} side by side.", ""] + slow_rows
    if args.slow_lines_only:
        shutil.rmtree(work, ignore_errors=True)
        command = "python3 bench/bench.py " + " ".join(sys.argv[1:])
        machine = f"this machine: {os.cpu_count()} cores, {platform.processor() or platform.machine()}, Linux {platform.release()}"
        text = "\n".join([f"Measured {time.strftime('%Y-%m-%d')} on {machine}, on {len(os.sched_getaffinity(0))} of them "
                          f"(load {load_at_start:.1f} at the start, {os.getloadavg()[0]:.1f} at the end).", "",
                          f"Made by `{command}`."] + slow_lines)
        print(text)
        if args.markdown:
            with open(args.markdown, "w") as f:
                f.write(text + "\n")
        return

    # 1. Headless, against the plain loop.
    cases = [
        ("listing A 1-32767, all non-empty", [BIN, full, "1", str(COUNT), "A", out], [FLOOR, full, "1", str(COUNT), out, "A"]),
        ("dump D 32767, all non-empty", [BIN, full, str(COUNT), "0", "D", out], [FLOOR, full, "1", str(COUNT), out, "D"]),
        ("listing A 1-32767, every 50th", [BIN, sparse, "1", str(COUNT), "A", out], [FLOOR, sparse, "1", str(COUNT), out, "A"]),
        ("listing A 1-10", [BIN, full, "1", "10", "A", out], [FLOOR, full, "1", "10", out, "A"]),
        ("dump D 10", [BIN, full, "10", "0", "D", out], [FLOOR, full, "1", "10", out, "D"]),
    ]
    empty_calls = syscalls([BIN, full, "0", "0", "D", out])
    for label, argv, floor in cases:
        ours, base = measure_pair(argv, floor, runs)
        count = int(argv[3]) if argv[4] == "A" else int(argv[2])
        calls = syscalls(argv)
        per_conf = f"{(calls - empty_calls) / count:.2f}" if calls is not None else "-"
        rows.append(["headless " + label, fmt_time(ours), f"{ours['user'] * 1000:.0f} / {ours['sys'] * 1000:.0f} ms",
                     f"{ours['rss']} KiB", fmt_time(base), f"{ours['wall'] / base['wall']:.3f}", per_conf])

    allocs_small = heap_allocations([BIN, full, "1", "10", "A", out])
    allocs_large = heap_allocations([BIN, full, "1", str(COUNT), "A", out])

    insn = None
    if not args.quick:
        base = instructions([BIN, full, "0", "0", "D", out])
        whole = instructions([BIN, full, "1", "5000", "A", out])
        dump = instructions([BIN, full, "5000", "0", "D", out])
        if base is not None and whole is not None:
            insn = ((whole - base) / 5000, (dump - base) / 5000)

    # 2. On a real terminal, against cat of the same stream.
    term_rows = []
    if shutil.which("tmux"):
        pane = Pane()
        try:
            for label, data_dir, argv, kind in [
                ("dump of 32767 lines", full, f"{BIN} {full} {COUNT} 0 D {out}", "dump"),
                ("listing of 32767 lines", full, f"{BIN} {full} 1 {COUNT} A {out}", "listing"),
                ("counter over 32767 numbers", empty, f"{BIN} {empty} 1 {COUNT} A {out}", "listing"),
            ]:
                stream = os.path.join(work, "stream")
                stream_bytes = colour_stream(kind, stream, data_dir)
                # By turns, so that a drifting machine weighs on all three alike.
                tmux_times, headless_times, cat_times = [], [], []
                for _ in range(runs):
                    tmux_times.append(pane.run(argv + " >/dev/null", work))
                    # Headless in the same pane and timed the same way: setsid leaves it no terminal.
                    headless_times.append(pane.run(f"setsid -w {argv} </dev/null >/dev/null 2>&1", work))
                    cat_times.append(pane.run(f"cat {stream}", work))
                sent = terminal_bytes(pane, argv, work)
                headless = statistics.median(headless_times)
                # Each tmux run against the headless run beside it: the machine drifts between rounds
                # by more than the terminal adds.
                added = statistics.median(t - h for t, h in zip(tmux_times, headless_times))
                cat = statistics.median(cat_times)
                term_rows.append([label, f"{statistics.median(tmux_times) * 1000:.0f} ms", f"{headless * 1000:.0f} ms",
                                  f"{added * 1000:.0f} ms", f"{cat * 1000:.0f} ms", f"{added / cat:.2f}",
                                  f"{sent:,}", f"{stream_bytes:,}", f"{sent / stream_bytes:.4f}"])
        finally:
            pane.close()
    slow_tables = terminal_rows(binaries, os.path.join(ROOT, "sample"), full, out, runs)
    shutil.rmtree(work, ignore_errors=True)

    machine = f"{platform.node() and 'this machine'}: {os.cpu_count()} cores, {platform.processor() or platform.machine()}, Linux {platform.release()}"
    load = os.getloadavg()[0]
    command = "python3 bench/bench.py " + " ".join(sys.argv[1:])
    affinity = len(os.sched_getaffinity(0))
    lines = [f"Measured {time.strftime('%Y-%m-%d')} on {machine}, on {affinity} of them "
             f"(load {load_at_start:.1f} at the start, {load:.1f} at the end); medians of {runs} runs, spread in brackets.",
             "", f"Made by `{command}`.", ""]
    lines += ["| run | wall | user / sys | peak RSS | floor wall | ratio to floor | syscalls per conference |",
              "|---|---|---|---|---|---|---|"]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    lines += ["", f"Heap allocations in a whole run: {allocs_small} for 10 conferences, {allocs_large} for 32767."]
    if insn:
        lines += [f"Instructions per conference (callgrind): {insn[0]:.0f} listing, {insn[1]:.0f} dump."]
    if term_rows:
        lines += ["", "In an 80x25 tmux pane:", "",
                  "| run | in tmux | headless | terminal adds | cat of the stream | added / cat | bytes sent | stream bytes | sent / stream |",
                  "|---|---|---|---|---|---|---|---|---|"]
        lines += ["| " + " | ".join(r) + " |" for r in term_rows]
    lines += ["", "On an 80x25 pseudo-terminal of each type, its far end read by a reader of the rate given "
              "(medians, spread in brackets; the ratio is each round's end over the headless run beside it):"]
    for table in slow_tables:
        lines += [""] + table
    lines += slow_lines
    text = "\n".join(lines)
    print(text)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
