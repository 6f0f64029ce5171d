#!/usr/bin/env python3
# Draws the application icon (a delivery box on a motorbike wheel over an orange tile) at the sizes
# the desktop's icon theme and the window use.
#
# Usage: python3 tools/make_icons.py [--out DIR]
# Writes assets/icons/tarvo-<N>.png for N in 48, 64, 128, 256. Deterministic: no seeds, no clock.
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import png_io  # noqa: E402
from canvas import Canvas, circle, hex_color as C, linear, rounded_rect, segment, with_alpha  # noqa: E402

SIZES = (48, 64, 128, 256)
DESIGN = 256.0  # the drawing's own width in units
INK = C("#2b2233")


def draw(c):
    # Tile: a rounded square with a warm gradient and a soft shadow.
    c.fill(rounded_rect(14, 20, 242, 248, 48), with_alpha(INK, 0.35), blur=10)
    c.fill(rounded_rect(12, 10, 244, 242, 48),
           linear(0, 10, 0, 242, [(0.0, C("#ffb347")), (1.0, C("#f06a24"))]))
    # Road under the wheels.
    c.fill(rounded_rect(36, 196, 220, 208, 6), with_alpha(INK, 0.55))
    # Two wheels.
    for cx in (78, 182):
        c.fill(circle(cx, 170, 30), INK)
        c.fill(circle(cx, 170, 14), C("#f7f1e3"))
        c.fill(circle(cx, 170, 6), INK)
    # Frame and seat.
    c.fill(segment(78, 170, 128, 134, 9), INK)
    c.fill(segment(128, 134, 182, 170, 9), INK)
    c.fill(segment(166, 108, 182, 170, 8), INK)
    c.fill(segment(156, 104, 184, 100, 7), INK)
    # The delivery box on the back, with its tape.
    c.fill(rounded_rect(52, 64, 132, 134, 10), INK)
    c.fill(rounded_rect(58, 70, 126, 128, 7), C("#ffe08a"))
    c.fill(rounded_rect(88, 70, 96, 128, 2), C("#e0a93a"))
    # A coin above the box.
    c.fill(circle(176, 58, 24), INK)
    c.fill(circle(176, 58, 18), C("#ffd23f"))
    c.fill(circle(176, 58, 9), C("#f5b400"))


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Draws the application icon as PNG files.")
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "icons"))
    args = parser.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    for size in SIZES:
        c = Canvas(size, size, size / DESIGN)
        draw(c)
        path = os.path.join(args.out, "tarvo-%d.png" % size)
        png_io.write_png(path, size, size, c.to_rgba8())
        print(path)


if __name__ == "__main__":
    main()
