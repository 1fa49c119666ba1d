#!/usr/bin/env python3
"""Writes a CNAMES file pair (cnames.@@@ and cnames.ADD) from a readable description.

The description is a text file:

    record-size 548          NameRecordSize written in the header (default 548)
    records 100              records in each file (default: one past the highest number)
    name-pad space           pad names with blanks instead of NUL
    # number | type | name | text
    1 | 0 | GENERAL | Local chat and announcements

Names are cut to 13 bytes and texts to 48, both padded with NUL; \\xHH stands for any byte.
Bytes that no report reads are filled with non-NUL filler.

Usage: make_cnames.py DESCRIPTION OUTPUT_DIR
       make_cnames.py --generate COUNT --every K OUTPUT_DIR   (COUNT conferences, every K-th
                                                               non-empty, mixed types)
"""
import argparse
import os
import re
import sys

NAME_SIZE, TYPE_OFFSET, TEXT_OFFSET, TEXT_SIZE, ADD_SIZE = 13, 127, 208, 48, 256


def unescape(field):
    return re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]),
                  field.encode("latin-1"))


def parse(text):
    record_size, records, conferences, pad = 548, None, {}, b"\0"
    for lineno, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        if stripped.startswith("record-size"):
            record_size = int(stripped.split()[1])
        elif stripped.startswith("records"):
            records = int(stripped.split()[1])
        elif stripped.startswith("name-pad"):
            pad = b" " if stripped.split()[1] == "space" else b"\0"
        else:
            parts = [p.strip() for p in line.split("|")]
            if len(parts) != 4:
                sys.exit(f"line {lineno}: expected 'number | type | name | text'")
            name = unescape(parts[2])[:NAME_SIZE].ljust(NAME_SIZE, pad)
            conferences[int(parts[0])] = (int(parts[1]), name, unescape(parts[3]))
    if records is None:
        records = max(conferences, default=-1) + 1
    return record_size, records, conferences


def encode(record_size, records, conferences):
    names = bytearray(b"\xEE" * (2 + record_size * records))
    names[0:2] = record_size.to_bytes(2, "little")
    adds = bytearray(b"\xDD" * (ADD_SIZE * records))
    for n in range(records):
        conf_type, name, text = conferences.get(n, (0, b"", b""))
        at = 2 + n * record_size
        width = min(NAME_SIZE, record_size)
        names[at:at + width] = name[:width].ljust(width, b"\0")
        at = n * ADD_SIZE
        adds[at + TYPE_OFFSET] = conf_type & 0xFF
        adds[at + TEXT_OFFSET:at + TEXT_OFFSET + TEXT_SIZE] = text[:TEXT_SIZE].ljust(TEXT_SIZE, b"\0")
    return bytes(names), bytes(adds)


def generated(count, every):
    kinds = ["LOCAL", "MAIL", "JUNK", "MODNEWS", "NEWS", "ECHO"]
    conferences = {}
    for n in range(1, count + 1):
        if n % every == 0:
            t = n % 6
            conferences[n] = (t, f"{kinds[t]}{n}".encode(), f"Conference number {n} of type {t}".encode())
    return 548, count + 1, conferences


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("description", nargs="?")
    parser.add_argument("output_dir")
    parser.add_argument("--generate", type=int)
    parser.add_argument("--every", type=int, default=1)
    args = parser.parse_args()
    if args.generate is not None:
        description = generated(args.generate, args.every)
    else:
        with open(args.description, encoding="utf-8") as f:
            description = parse(f.read())
    names, adds = encode(*description)
    os.makedirs(args.output_dir, exist_ok=True)
    with open(os.path.join(args.output_dir, "cnames.@@@"), "wb") as f:
        f.write(names)
    with open(os.path.join(args.output_dir, "cnames.ADD"), "wb") as f:
        f.write(adds)


if __name__ == "__main__":
    main()
