#!/usr/bin/env python3
"""Writes a seed corpus for fetch_fuzzer from conference sets made with tools/make_cnames.py.

Usage: make_seeds.py OUTPUT_DIR
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import make_cnames  # noqa: E402


def seed(start, count, record_size, conferences, records=None):
    if records is None:
        records = max(conferences, default=-1) + 1
    names, adds = make_cnames.encode(record_size, records, conferences)
    names = names[:65535]
    return struct.pack("<hBH", start, count, len(names)) + names + adds


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    mixed = {n: (n % 6, f"CONF{n}".encode(), f"text of {n}".encode()) for n in range(0, 12)}
    seeds = {
        "mixed_548": seed(0, 12, 548, mixed),
        "short_records": seed(0, 12, 13, mixed),
        "tiny_records": seed(-2, 8, 5, mixed),
        "long_records": seed(1, 5, 600, {n: mixed[n] for n in range(0, 6)}),
        "zero_records": seed(0, 4, 0, {n: mixed[n] for n in range(0, 4)}),
        "negative_start": seed(-5, 10, 548, mixed),
        "sparse": seed(0, 40, 100, {3: mixed[3], 17: mixed[7], 30: mixed[1]}),
        "control_bytes": seed(0, 2, 548, {0: (7, b"\r\n\b\a", b"\x00\xff\x80"), 1: (255, b"A\x00B", b"C")}),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
