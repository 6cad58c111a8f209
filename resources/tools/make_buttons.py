#!/usr/bin/env python3
"""Draws the button images of the bars and the shortcuts panel as PNGs, at 1x and 2x (@2x).

Each image is a small set of shapes (polygons, rectangles, lines, circles) in its own unit grid
(16 x 15 for the bar buttons), sampled 4 x 4 per pixel; the output is deterministic. Writes
resources/buttons/btnbar-NN.png (NN: the image index of the main bar's table), smallclosebox.png,
plusbox.png, minusbox.png and epbtnbar-NN.png (the print-template editor's bar).
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "buttons")
SAMPLES = 4

INK = (40, 44, 52)
PAPER = (250, 250, 244)
BLUE = (52, 101, 164)
SKY = (114, 159, 207)
GREEN = (78, 154, 6)
RED = (204, 0, 0)
GOLD = (237, 180, 40)
BROWN = (143, 89, 2)
GREY = (136, 138, 133)


def png_bytes(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def inside_polygon(x, y, points):
    hit = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def near_segment(x, y, a, b, half):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half


# Shapes: ("poly", colour, points), ("rect", colour, x0, y0, x1, y1), ("line", colour, width, points),
# ("disc", colour, cx, cy, r), ("ring", colour, cx, cy, r, width). Later shapes paint over earlier ones.
def covers(shape, x, y):
    kind = shape[0]
    if kind == "poly":
        return inside_polygon(x, y, shape[2])
    if kind == "rect":
        _, _, x0, y0, x1, y1 = shape
        return x0 <= x <= x1 and y0 <= y <= y1
    if kind == "line":
        _, _, width, points = shape
        return any(near_segment(x, y, points[i], points[i + 1], width / 2) for i in range(len(points) - 1))
    if kind == "disc":
        _, _, cx, cy, r = shape
        return math.hypot(x - cx, y - cy) <= r
    if kind == "ring":
        _, _, cx, cy, r, width = shape
        return abs(math.hypot(x - cx, y - cy) - r) <= width / 2
    raise ValueError(kind)


def render(shapes, width, height, scale):
    w, h = width * scale, height * scale
    rows = bytearray()
    for py in range(h):
        rows.append(0)
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / scale
                    y = (py + (sy + 0.5) / SAMPLES) / scale
                    colour = None
                    for shape in shapes:
                        if covers(shape, x, y):
                            colour = shape[1]
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3]:
                rows += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                               round(255 * acc[3] / n)])
            else:
                rows += bytes([0, 0, 0, 0])
    return png_bytes(w, h, rows)


def page(x0=3.5, y0=1.5, x1=12.5, y1=13.5, fold=3):
    return [("poly", INK, [(x0 - .8, y0 - .8), (x1 - fold + .4, y0 - .8), (x1 + .8, y0 + fold - .4),
                           (x1 + .8, y1 + .8), (x0 - .8, y1 + .8)]),
            ("poly", PAPER, [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]),
            ("poly", GREY, [(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)])]


def text_lines(x0, x1, ys, colour=GREY):
    return [("line", colour, 1.0, [(x0, y), (x1, y)]) for y in ys]


def folder():
    return [("poly", BROWN, [(1, 4), (5, 4), (6.5, 5.5), (14.5, 5.5), (14.5, 13), (1, 13)]),
            ("poly", GOLD, [(1.8, 6.5), (15.5, 6.5), (14, 12.3), (1.8, 12.3)])]


def arrow(points, colour):
    return ("poly", colour, points)


IMAGES = {
    0: page() + [("disc", GOLD, 12, 3.5, 2.6), ("line", BROWN, .8, [(12, 1.2), (12, 5.8)]),
                 ("line", BROWN, .8, [(9.7, 3.5), (14.3, 3.5)])],                     # New File
    1: folder() + [arrow([(9, 1), (13, 4), (9, 4), (9, 3), (6, 3), (6, 2), (9, 2)], GREEN)],  # Open File
    2: [("rect", INK, 1.5, 1.5, 14.5, 13.5), ("rect", BLUE, 2.3, 2.3, 13.7, 12.7),
        ("rect", PAPER, 4, 2.3, 12, 7), ("rect", SKY, 4.5, 9.3, 11.5, 12.7),
        ("rect", INK, 9.5, 9.8, 10.8, 12.2)],                                            # Save File
    3: [("line", INK, 1.2, [(5, 1), (10.5, 10)]), ("line", INK, 1.2, [(11, 1), (5.5, 10)]),
        ("ring", RED, 4.5, 11.5, 2.2, 1.3), ("ring", RED, 11.5, 11.5, 2.2, 1.3)],       # Cut
    4: page(1.5, 1.5, 9.5, 10.5, 2) + page(6.5, 4.5, 14, 13.5, 2)
       + text_lines(8, 12.5, [8.5, 10.5, 12]),                                           # Copy
    5: [("rect", BROWN, 2, 2.5, 11, 14), ("rect", INK, 4.5, 1, 8.5, 3.8),
        ("rect", GREY, 5, 1.5, 8, 3.3)] + page(7, 5.5, 14.5, 14, 2)
       + text_lines(8.5, 13, [9.5, 11.5]),                                               # Paste
    6: [("rect", INK, 1, 6, 15, 12), ("rect", GREY, 1.8, 6.8, 14.2, 11.2),
        ("rect", PAPER, 4, 1, 12, 6.5), ("rect", PAPER, 4, 9.5, 12, 14),
        ("rect", GREEN, 12.2, 7.8, 13.4, 8.8)] + text_lines(5, 11, [11.5, 12.8], INK),  # Print
    7: [("disc", BLUE, 8, 7.5, 6.8), ("disc", PAPER, 8, 7.5, 5.6),
        ("line", BLUE, 1.8, [(5.8, 5.6), (6.4, 4.2), (8, 3.6), (9.8, 4.3), (10.2, 5.8), (8, 7.6), (8, 9)]),
        ("disc", BLUE, 8, 11.4, 1.1)],                                                   # Help
    9: [("poly", INK, [(1, 4), (8, 1), (15, 4), (15, 11), (8, 14), (1, 11)]),
        ("poly", PAPER, [(2, 4.6), (8, 2.1), (14, 4.6), (8, 7.2)]),
        ("poly", (220, 220, 210), [(2, 5.4), (7.5, 7.9), (7.5, 12.8), (2, 10.4)]),
        ("poly", (200, 200, 190), [(8.5, 7.9), (14, 5.4), (14, 10.4), (8.5, 12.8)]),
        ("disc", INK, 8, 4.6, 0.9), ("disc", INK, 4.8, 9.2, 0.9), ("disc", INK, 11.2, 8, 0.9),
        ("disc", INK, 12.2, 10.2, 0.9)],                                                 # Die Roller
    10: [("rect", INK, 2, 2, 14, 14), ("rect", PAPER, 2.8, 2.8, 13.2, 13.2),
         ("line", GREEN, 2.2, [(4.5, 8), (7, 10.8), (11.8, 4.5)])],                      # Check Requirements
    11: page(2.5, 1.5, 11, 13.5) + text_lines(4.5, 8.5, [5, 7, 9]) +
        [("ring", INK, 10.5, 9, 3.2, 1.4), ("disc", (200, 225, 250), 10.5, 9, 2.5),
         ("line", INK, 2, [(12.8, 11.4), (15, 13.8)])],                                  # Print Preview
    12: [("rect", INK, 1.5, 2, 14.5, 13), ("rect", PAPER, 2.3, 2.8, 13.7, 12.2)]
        + text_lines(6, 12.5, [5, 7.5, 10]) +
        [("disc", BLUE, 4, 5, .9), ("disc", BLUE, 4, 7.5, .9), ("disc", GREEN, 4, 10, 1.2),
         ("line", GREEN, 1.2, [(4, 8.6), (4, 11.4)]), ("line", GREEN, 1.2, [(2.6, 10), (5.4, 10)])],  # Select Item
    13: [("line", RED, 2.2, [(3, 3), (13, 12)]), ("line", RED, 2.2, [(13, 3), (3, 12)])],  # Clear
    14: [("disc", GREEN, 8, 7.5, 6.2), ("rect", PAPER, 4, 6.5, 12, 8.5), ("rect", PAPER, 7, 3.5, 9, 11.5)],  # Add 1
    15: [("disc", RED, 8, 7.5, 6.2), ("rect", PAPER, 4, 6.5, 12, 8.5)],                  # Subtract 1
    16: folder() + [("disc", BLUE, 12, 10, 3.6), ("disc", PAPER, 12, 10, 2.6),
                    ("line", BLUE, 1, [(12, 10), (12, 8)]), ("line", BLUE, 1, [(12, 10), (13.4, 10.8)])],  # Recent Files
    18: [arrow([(8, 1.5), (14, 8), (10.5, 8), (10.5, 13.5), (5.5, 13.5), (5.5, 8), (2, 8)], BLUE)],  # Move Up
    19: [arrow([(8, 13.5), (14, 7), (10.5, 7), (10.5, 1.5), (5.5, 1.5), (5.5, 7), (2, 7)], BLUE)],   # Move Down
}

SMALL = {
    # The panel's close box (8 x 7), its plus and minus boxes (9 x 9).
    "smallclosebox": (8, 7, [("line", INK, 1.4, [(1, 1), (7, 6)]), ("line", INK, 1.4, [(7, 1), (1, 6)])]),
    "plusbox": (9, 9, [("rect", GREY, 0, 0, 9, 9), ("rect", PAPER, 1, 1, 8, 8),
                       ("rect", INK, 2, 4, 7, 5), ("rect", INK, 4, 2, 5, 7)]),
    "minusbox": (9, 9, [("rect", GREY, 0, 0, 9, 9), ("rect", PAPER, 1, 1, 8, 8), ("rect", INK, 2, 4, 7, 5)]),
}

# The print-template editor's bar ("epbtnbar"): the drawing tools, then alignment and sizing.
def glyph_a(x0, y0, x1, y1, colour=INK):
    mid = (x0 + x1) / 2
    return [("line", colour, 1.4, [(x0, y1), (mid, y0), (x1, y1)]),
            ("line", colour, 1.2, [(x0 + (mid - x0) * .45, y0 + (y1 - y0) * .6), (x1 - (x1 - mid) * .45, y0 + (y1 - y0) * .6)])]


def mountains(x0, y0, x1, y1):
    return [("rect", SKY, x0, y0, x1, y1), ("disc", GOLD, x1 - 3, y0 + 2.5, 1.6),
            ("poly", GREEN, [(x0, y1), (x0 + (x1 - x0) * .35, y0 + (y1 - y0) * .45), (x0 + (x1 - x0) * .6, y1)]),
            ("poly", (60, 120, 6), [(x0 + (x1 - x0) * .4, y1), (x0 + (x1 - x0) * .7, y0 + (y1 - y0) * .3), (x1, y1)])]


def align_bars(edge):
    # Two bars flush against a blue edge line: left, right, top or bottom.
    if edge in ("left", "right"):
        x = 2 if edge == "left" else 14
        bars = [("rect", GREY, 3, 3, 12, 6), ("rect", GREY, 3, 9, 9, 12)] if edge == "left" else \
               [("rect", GREY, 4, 3, 13, 6), ("rect", GREY, 7, 9, 13, 12)]
        return bars + [("line", BLUE, 1.4, [(x, 1), (x, 14)])]
    y = 2 if edge == "top" else 13
    bars = [("rect", GREY, 3, 3, 6, 12), ("rect", GREY, 9, 3, 12, 8)] if edge == "top" else \
           [("rect", GREY, 3, 3, 6, 12), ("rect", GREY, 9, 7, 12, 12)]
    return bars + [("line", BLUE, 1.4, [(1, y), (15, y)])]


def size_arrows(vertical, larger):
    box = ("rect", GREY, 5, 4, 11, 11) if larger else ("rect", GREY, 6, 5.5, 10, 9.5)
    if vertical:
        heads = [arrow([(8, 0.5), (11, 3.5), (5, 3.5)], BLUE), arrow([(8, 14.5), (11, 11.5), (5, 11.5)], BLUE)]
        shaft = ("line", BLUE, 1.2, [(8, 2), (8, 13)])
    else:
        heads = [arrow([(0.5, 7.5), (3.5, 4.5), (3.5, 10.5)], BLUE), arrow([(15.5, 7.5), (12.5, 4.5), (12.5, 10.5)], BLUE)]
        shaft = ("line", BLUE, 1.2, [(2, 7.5), (14, 7.5)])
    return [box, shaft] + heads


EDITOR_IMAGES = {
    0: [arrow([(4, 1), (4, 13), (7, 10), (9.5, 14.5), (11.2, 13.6), (8.8, 9.2), (12.5, 9.2)], INK),
        arrow([(4.9, 3.2), (4.9, 11), (7.2, 8.6), (9.9, 13.1), (10, 13), (7.6, 8.3), (10.4, 8.3)], PAPER)],  # Cursor
    1: [("rect", INK, 2, 3, 14, 12), ("rect", PAPER, 3.2, 4.2, 12.8, 10.8)],                    # Rectangle
    2: [("poly", INK, [(4, 3), (12, 3), (14, 5), (14, 10), (12, 12), (4, 12), (2, 10), (2, 5)]),
        ("poly", PAPER, [(4.5, 4.2), (11.5, 4.2), (12.8, 5.5), (12.8, 9.5), (11.5, 10.8), (4.5, 10.8),
                         (3.2, 9.5), (3.2, 5.5)])],                                               # Rounded Rectangle
    3: [("ring", INK, 8, 7.5, 5.6, 1.3)],                                                        # Ellipse
    4: [("line", INK, 1.4, [(2, 13), (14, 2)])],                                                 # Line
    5: [("line", INK, 1.4, [(1.5, 7.5), (14.5, 7.5)])],                                          # Horizontal Line
    6: [("line", INK, 1.4, [(8, 1), (8, 14)])],                                                  # Vertical Line
    7: glyph_a(3, 2, 13, 13),                                                                    # Text (Label)
    8: [("rect", INK, 1, 1, 15, 14), ("rect", PAPER, 2, 2, 14, 13)] + glyph_a(4.5, 3.5, 11.5, 11.5, BLUE),  # Text (Expanded)
    9: [("rect", INK, 1, 2, 15, 13), ("rect", PAPER, 1.8, 2.8, 14.2, 12.2)] + mountains(2.6, 3.6, 13.4, 11.4),  # Picture
    10: page(2.5, 1, 13.5, 14) + mountains(4, 5.5, 12, 12),                                      # Bitmap File
    11: align_bars("left"), 12: align_bars("right"), 13: align_bars("top"), 14: align_bars("bottom"),
    15: size_arrows(True, False), 16: size_arrows(True, True),
    17: size_arrows(False, False), 18: size_arrows(False, True),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    jobs = [("btnbar-%02d" % index, 16, 15, shapes) for index, shapes in IMAGES.items()]
    jobs += [(name, w, h, shapes) for name, (w, h, shapes) in SMALL.items()]
    jobs += [("epbtnbar-%02d" % index, 16, 15, shapes) for index, shapes in EDITOR_IMAGES.items()]
    for name, w, h, shapes in jobs:
        for scale, suffix in ((1, ""), (2, "@2x")):
            with open(os.path.join(OUT, name + suffix + ".png"), "wb") as out:
                out.write(render(shapes, w, h, scale))


if __name__ == "__main__":
    main()
