#!/usr/bin/env python3
# Compares freshly generated assets with the committed ones by content (decoded samples and pixels).
#
# Usage: python3 tools/compare_assets.py FRESH_DIR COMMITTED_DIR
# Content is compared rather than bytes because deflate output may differ between zlib builds; one step
# of rounding (1 in 255 or 1 in 32767) is allowed for floating-point differences between platforms.
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import png_io  # noqa: E402

TOLERANCE = 1


def read_wav(path):
    with wave.open(path, "rb") as w:
        params = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        frames = w.readframes(w.getnframes())
    if params[1] != 2:
        raise ValueError(f"{path}: sample width {params[1]} bytes, expected 2")
    return params, struct.unpack(f"<{len(frames) // 2}h", frames)


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if abs(x - y) > TOLERANCE:
            return i, x, y
    return None


def compare(fresh, committed):
    name = os.path.basename(fresh)
    if name.endswith(".wav"):
        pa, sa = read_wav(fresh)
        pb, sb = read_wav(committed)
        if pa != pb or len(sa) != len(sb):
            return f"format {pb} with {len(sb)} samples, generator gives {pa} with {len(sa)}"
        diff = first_difference(sa, sb)
        if diff:
            return f"sample {diff[0]} is {diff[2]}, generator gives {diff[1]}"
    elif name.endswith(".png"):
        wa, ha, pa = png_io.read_png(fresh)
        wb, hb, pb = png_io.read_png(committed)
        if (wa, ha) != (wb, hb):
            return f"size {wb}x{hb}, generator gives {wa}x{ha}"
        diff = first_difference(pa, pb)
        if diff:
            px = diff[0] // 4
            return (f"pixel ({px % wa}, {px // wa}) channel {diff[0] % 4} is {diff[2]}, "
                    f"generator gives {diff[1]}")
    else:
        with open(fresh, "rb") as f, open(committed, "rb") as g:
            if f.read() != g.read():
                return "bytes differ"
    return None


def main(argv):
    if len(argv) != 3:
        print("usage: compare_assets.py FRESH_DIR COMMITTED_DIR", file=sys.stderr)
        return 2
    fresh_dir, committed_dir = argv[1], argv[2]
    fresh = set(os.listdir(fresh_dir))
    committed = set(os.listdir(committed_dir)) if os.path.isdir(committed_dir) else set()
    problems = []
    for name in sorted(fresh - committed):
        problems.append(f"{os.path.join(committed_dir, name)}: missing (the generator makes it)")
    for name in sorted(committed - fresh):
        problems.append(f"{os.path.join(committed_dir, name)}: no generator makes this file")
    for name in sorted(fresh & committed):
        problem = compare(os.path.join(fresh_dir, name), os.path.join(committed_dir, name))
        if problem:
            problems.append(f"{os.path.join(committed_dir, name)}: {problem}")
    for p in problems:
        print(p, file=sys.stderr)
    if not problems:
        print(f"{committed_dir}: {len(fresh)} files match their generator")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
