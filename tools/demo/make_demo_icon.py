#!/usr/bin/env python3
"""Draws the demo Kelvox.exe's second icon, the recovery volume, and writes it
as tools/demo/kvxrev.ico: the product's archive box with a green band and a
white plus. Same form as the program's own icons (tools/make_icons.py):
16x16 and 32x32, 16 colours with an AND mask.

    tools/demo/make_demo_icon.py [FOLDER]    (default tools/demo)
"""
import os
import sys

# No __pycache__ left in tools/.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import make_icons  # noqa: E402


def draw_recovery(size):
    # The archive box of the product icon; its blue band and K are painted over.
    px = make_icons.draw(size, "kvx")
    s = size / 32.0

    def rect(x0, y0, x1, y1, color):
        for y in range(int(y0 * s), int(y1 * s)):
            for x in range(int(x0 * s), int(x1 * s)):
                px[y][x] = color

    rect(4, 14, 28, 22, (30, 140, 60, 255))
    white = (255, 255, 255, 255)
    rect(15, 15, 17, 21, white)
    rect(12, 17, 20, 19, white)
    return px


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    make_icons.write_ico(os.path.join(folder, "kvxrev.ico"), "rev", draw_recovery)
