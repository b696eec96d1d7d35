#!/usr/bin/env python3
"""Checks the dialog pictures scripts/screenshots takes.

    check_screenshots.py FOLDER [--report]

FOLDER holds a folder per DPI. 96, 144 and 192 each hold setup, contextitems
and done, each as -zh.png and -en.png; 96 also holds
reference/setup-zh-boxes.png: the options dialog drawn on purpose with a font
that has no Chinese glyphs. 480, a DPI no layout was made for, holds
setup-zh.png only, checked reduced to a fifth (96 DPI's size), since it is
too large to check pixel by pixel. Sizes and shapes are measured at 96 DPI
and scaled to the picture's DPI. Each picture must exist and have a dialog's size;
it must not be blank (enough pixels off the background, several colours);
its caption bar must be drawn; the areas where the dialog has text must hold
enough dark text pixels; the Chinese and English pictures must differ; and
the Chinese text must not be boxes: few shapes may be hollow rectangles (a
missing glyph is drawn as one), and the options dialog must differ clearly
from the deliberately broken one. --report prints the measures.

PNG files are read through pngtopnm (netpbm), so that no module beyond the
standard library is needed. Ends with 0 when every check holds, 1 when one
fails, 2 on a wrong command line.
"""

import os
import subprocess
import sys

# Per dialog: the size in pixels (least and most width, least and most
# height); the text areas, as fractions of the picture (left, top, right,
# bottom), each with the least share of dark pixels it must hold (about 40 %
# of what a good picture holds in the weaker language); and the areas that
# hold text only, where the shapes are looked at (a check box's empty square
# looks like a box).
DIALOGS = {
    "setup": {
        "size": (450, 800, 330, 560),
        "areas": {
            "association boxes": ((0.04, 0.12, 0.40, 0.50), 0.008),
            "interface boxes": ((0.44, 0.12, 0.96, 0.28), 0.013),
            "explanation": ((0.04, 0.62, 0.96, 0.86), 0.015),
            "buttons": ((0.30, 0.90, 0.70, 0.99), 0.005),
        },
        "plain text": ("explanation",),
    },
    "contextitems": {
        "size": (320, 600, 260, 460),
        "areas": {
            "group title": ((0.03, 0.08, 0.80, 0.15), 0.015),
            "item boxes": ((0.06, 0.16, 0.80, 0.80), 0.009),
            "buttons": ((0.10, 0.86, 0.90, 0.98), 0.001),
        },
        "plain text": ("group title",),
    },
    "done": {
        "size": (450, 800, 320, 560),
        "areas": {
            "installed note": ((0.04, 0.08, 0.96, 0.55), 0.007),
            "buttons": ((0.03, 0.58, 0.97, 0.68), 0.004),
            "thanks": ((0.20, 0.74, 0.80, 0.82), 0.016),
        },
        "plain text": ("installed note", "thanks"),
    },
}
LANGUAGES = ("zh", "en")
# Per DPI: the dialogs, the languages, and by how much the picture is reduced
# before it is looked at.
SETS = (
    (96, tuple(DIALOGS), LANGUAGES, 1),
    (144, tuple(DIALOGS), LANGUAGES, 1),
    (192, tuple(DIALOGS), LANGUAGES, 1),
    (480, ("setup",), ("zh",), 5),
)
REFERENCE = os.path.join("96", "reference", "setup-zh-boxes.png")
DARK = 100  # luminance below this counts as text
INK = 200  # below this a pixel belongs to a shape (a box's sides are grey)
MIN_FOREIGN_SHARE = 0.05  # pixels off the background colour
MIN_COLOURS = 8
MIN_CAPTION_SHARE = 0.6  # of the caption bar off the dialog's face colour
MAX_BOXES = 2  # hollow rectangles tolerated in a Chinese picture...
MAX_BOX_SHARE = 0.05  # ...or this share of the text-sized shapes
MIN_REFERENCE_CHANGE = 0.3  # of the explanation's ink pixels changed vs boxes


def read_picture(path, reduce=1):
    """(width, height, rows of (r, g, b)) of a PNG file, each side divided by `reduce`."""
    ppm = subprocess.run(["pngtopnm", path], check=True, capture_output=True).stdout
    if reduce > 1:
        ppm = subprocess.run(["pamscale", "-reduce", str(reduce)], input=ppm, check=True,
                             capture_output=True).stdout
    fields = []
    pos = 0
    # Header: magic, width, height, maxval, each after blanks or comments.
    while len(fields) < 4:
        while ppm[pos:pos + 1].isspace():
            pos += 1
        if ppm[pos:pos + 1] == b"#":
            pos = ppm.index(b"\n", pos) + 1
            continue
        end = pos
        while end < len(ppm) and not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    pos += 1
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if maxval != 255:
        raise ValueError("maxval %d" % maxval)
    data = ppm[pos:]
    if magic == b"P6" and len(data) >= 3 * width * height:
        pixels = [tuple(data[i:i + 3]) for i in range(0, 3 * width * height, 3)]
    elif magic == b"P5" and len(data) >= width * height:
        pixels = [(v, v, v) for v in data[:width * height]]
    else:
        raise ValueError("not a whole binary PPM or PGM")
    return width, height, [pixels[y * width:(y + 1) * width] for y in range(height)]


def luminance(pixel):
    r, g, b = pixel
    return (299 * r + 587 * g + 114 * b) // 1000


def area_box(width, height, fractions):
    left, top, right, bottom = fractions
    return int(left * width), int(top * height), int(right * width), int(bottom * height)


def share_below(rows, box, limit):
    x0, y0, x1, y1 = box
    total = max(1, (x1 - x0) * (y1 - y0))
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if luminance(rows[y][x]) < limit) / total


def shapes(rows, box):
    """Connected inked shapes (8-neighbourhood) in the box: lists of (x, y)."""
    x0, y0, x1, y1 = box
    seen = set()
    found = []
    for y in range(y0, y1):
        for x in range(x0, x1):
            if (x, y) in seen or luminance(rows[y][x]) >= INK:
                continue
            stack = [(x, y)]
            seen.add((x, y))
            points = []
            while stack:
                px, py = stack.pop()
                points.append((px, py))
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        nx, ny = px + dx, py + dy
                        if (x0 <= nx < x1 and y0 <= ny < y1 and (nx, ny) not in seen
                                and luminance(rows[ny][nx]) < INK):
                            seen.add((nx, ny))
                            stack.append((nx, ny))
            found.append(points)
    return found


def text_sized(points, scale):
    """As tall as a line of text; as wide as a glyph or a run of touching boxes
    (at 96 DPI, times `scale`)."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (max(xs) - min(xs) + 1 >= 5 * scale
            and 7 * scale <= max(ys) - min(ys) + 1 <= 20 * scale)


def is_box(points):
    """Drawn like a missing glyph: the whole outline of its bounding box inked,
    the inside nearly empty (boxes side by side share their inner sides)."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
    inked = set(points)
    edge = [(x, y) for x in range(left, right + 1) for y in (top, bottom)]
    edge += [(x, y) for y in range(top + 1, bottom) for x in (left, right)]
    inside = (right - left - 1) * (bottom - top - 1)
    inked_edge = sum(1 for p in edge if p in inked)
    return (inked_edge >= 0.9 * len(edge)
            and len(inked) - inked_edge <= 0.25 * max(1, inside))


def changed_ink(rows, other, box):
    """Share of the ink pixels in the box that differ clearly in `other`."""
    x0, y0, x1, y1 = box
    ink = changed = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            a, b = luminance(rows[y][x]), luminance(other[y][x])
            if a < INK or b < INK:
                ink += 1
                changed += abs(a - b) > 60
    return changed / max(1, ink)


def check_picture(name, dialog, language, scale, reduce, rows, report, problems):
    """`scale`: the picture's DPI over 96; `rows` reduced by `reduce`."""
    layout = DIALOGS[dialog]
    min_w, max_w, min_h, max_h = (round(side * scale) for side in layout["size"])
    height, width = len(rows), len(rows[0])
    if not (min_w <= width * reduce <= max_w and min_h <= height * reduce <= max_h):
        problems.append("%s: %dx%d is no dialog's size" % (name, width * reduce, height * reduce))
        return
    scale /= reduce
    counts = {}
    for row in rows:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    background, most = max(counts.items(), key=lambda item: item[1])
    foreign = 1 - most / (width * height)
    if report:
        print("%s: %dx%d, background %s, %.1f%% off it, %d colours"
              % (name, width, height, background, 100 * foreign, len(counts)))
    if foreign < MIN_FOREIGN_SHARE or len(counts) < MIN_COLOURS:
        problems.append("%s: blank (%.1f%% off the background, %d colours)"
                        % (name, 100 * foreign, len(counts)))
        return

    # Without a window manager Wine draws the caption itself, in the title colour.
    bar = [rows[y][x] for y in range(round(4 * scale), round(16 * scale))
           for x in range(round(30 * scale), width - round(30 * scale))]
    caption = sum(1 for p in bar if p != background) / len(bar)
    if report:
        print("  caption bar: %.0f%% off the face colour" % (100 * caption))
    if caption < MIN_CAPTION_SHARE:
        problems.append("%s: no caption bar" % name)

    boxes = sized = 0
    for area, (fractions, least) in layout["areas"].items():
        box = area_box(width, height, fractions)
        share = share_below(rows, box, DARK)
        if report:
            print("  %s: %.1f%% dark" % (area, 100 * share))
        if share < least:
            problems.append("%s: too little text in the %s (%.1f%% dark, at least %.1f%%)"
                            % (name, area, 100 * share, 100 * least))
        if language == "zh" and area in layout["plain text"]:
            for points in shapes(rows, box):
                if text_sized(points, scale):
                    sized += 1
                    boxes += is_box(points)
    if language == "zh":
        if report:
            print("  %d text-sized shapes, %d of them hollow boxes" % (sized, boxes))
        if sized == 0:
            problems.append("%s: no text-sized shapes in the text areas" % name)
        elif boxes > MAX_BOXES and boxes > MAX_BOX_SHARE * sized:
            problems.append("%s: the text is drawn as boxes (%d of %d shapes)"
                            % (name, boxes, sized))


def check(folder, report):
    problems = []
    pictures = {}
    for dpi, dialogs, languages, reduce in SETS:
        for dialog in dialogs:
            for language in languages:
                name = os.path.join(str(dpi), "%s-%s.png" % (dialog, language))
                path = os.path.join(folder, name)
                if not os.path.isfile(path):
                    problems.append("%s: missing" % name)
                    continue
                try:
                    _, _, rows = read_picture(path, reduce)
                except (subprocess.CalledProcessError, ValueError) as error:
                    problems.append("%s: unreadable (%s)" % (name, error))
                    continue
                pictures[name] = rows
                check_picture(name, dialog, language, dpi / 96, reduce, rows, report, problems)
            zh = pictures.get(os.path.join(str(dpi), "%s-zh.png" % dialog))
            en = pictures.get(os.path.join(str(dpi), "%s-en.png" % dialog))
            if zh is not None and zh == en:
                problems.append("%s at %d DPI: the Chinese and English pictures are the same"
                                % (dialog, dpi))

    setup = pictures.get(os.path.join("96", "setup-zh.png"))
    reference = os.path.join(folder, REFERENCE)
    if setup is not None:
        if not os.path.isfile(reference):
            problems.append("%s: missing" % REFERENCE)
        else:
            width, height, boxes = read_picture(reference)
            if (width, height) == (len(setup[0]), len(setup)):
                area = area_box(width, height, DIALOGS["setup"]["areas"]["explanation"][0])
                change = changed_ink(setup, boxes, area)
                if report:
                    print("96/setup-zh.png against %s: %.0f%% of the explanation's ink changed"
                          % (REFERENCE, 100 * change))
                if change < MIN_REFERENCE_CHANGE:
                    problems.append("96/setup-zh.png: its text looks like the render without "
                                    "Chinese glyphs (%.0f%% changed)" % (100 * change))

    for problem in problems:
        print("check_screenshots: " + problem, file=sys.stderr)
    if not problems:
        print("check_screenshots: %d pictures in %s look right" % (len(pictures), folder))
    return 1 if problems else 0


def main(argv):
    if len(argv) < 2 or argv[1].startswith("-") or any(a != "--report" for a in argv[2:]):
        print(__doc__, file=sys.stderr)
        return 2
    return check(argv[1], "--report" in argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
