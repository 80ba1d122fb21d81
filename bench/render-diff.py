#!/usr/bin/env python3
"""The largest sample difference between two folders of renders, per file and overall, in dBFS.

    bench/render-diff.py BEFORE AFTER
Reads 16/24/32-bit PCM or 32-bit float WAV files (the standard library only)."""
import math
import os
import struct
import sys


def samples(path):
    with open(path, "rb") as f:
        data = f.read()
    pos, fmt, bits, body = 12, None, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        chunk = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt, bits = struct.unpack("<H", chunk[:2])[0], struct.unpack("<H", chunk[14:16])[0]
            if fmt == 0xFFFE:
                fmt = struct.unpack("<H", chunk[24:26])[0]
        elif tag == b"data":
            body = chunk
        pos += 8 + size + (size & 1)
    if fmt == 3 and bits == 32:
        return struct.unpack("<%df" % (len(body) // 4), body)
    if fmt == 1 and bits == 16:
        return [v / 32768.0 for v in struct.unpack("<%dh" % (len(body) // 2), body)]
    if fmt == 1 and bits == 32:
        return [v / 2147483648.0 for v in struct.unpack("<%di" % (len(body) // 4), body)]
    if fmt == 1 and bits == 24:
        return [int.from_bytes(body[i:i + 3], "little", signed=True) / 8388608.0
                for i in range(0, len(body) - 2, 3)]
    raise ValueError("%s: unsupported format %s/%s" % (path, fmt, bits))


def db(x):
    return -math.inf if x == 0 else 20.0 * math.log10(x)


before, after = sys.argv[1], sys.argv[2]
worst, worstName = 0.0, ""
for name in sorted(os.listdir(before)):
    a, b = samples(os.path.join(before, name)), samples(os.path.join(after, name))
    if len(a) != len(b):
        print("%s: lengths differ" % name)
        worst = math.inf
        continue
    d = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
    if d > 0:
        print("%-40s %8.1f dBFS" % (name, db(d)))
    if d > worst:
        worst, worstName = d, name
print("largest difference: %.1f dBFS (%s)" % (db(worst), worstName or "none"))
