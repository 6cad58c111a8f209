#!/usr/bin/env python3
"""Draws the program's icon: a cream quill laid over a grey river stone on a slate tile.

Writes resources/icons/scrivan-<size>.png for each size (RGBA, zlib). Every shape is computed
here, sampled 4 x 4 per pixel for smooth edges; the output is deterministic.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icons")
# The sizes of the hicolor icon theme's apps folders, 48 being the one every theme must have.
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
SAMPLES = 4

TILE_TOP = (58, 92, 112)
TILE_BOTTOM = (28, 48, 62)
STONE = (118, 132, 141)
STONE_LIGHT = (172, 184, 191)
FEATHER = (245, 237, 218)
FEATHER_SHADE = (214, 200, 170)
SHAFT = (168, 136, 80)
NIB = (34, 34, 40)


def png_bytes(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def in_tile(x, y):
    # A rounded square of the unit box, corner radius 0.19.
    r = 0.19
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x <= 1 and 0 <= y <= 1


# The quill's axis runs from the nib (lower left) to the tip (upper right).
NIB_AT = (0.23, 0.80)
TIP_AT = (0.80, 0.17)
AXIS = (TIP_AT[0] - NIB_AT[0], TIP_AT[1] - NIB_AT[1])
LENGTH = math.hypot(*AXIS)
UNIT = (AXIS[0] / LENGTH, AXIS[1] / LENGTH)


def quill(x, y):
    """The colour of the quill at a point, or None."""
    dx, dy = x - NIB_AT[0], y - NIB_AT[1]
    u = (dx * UNIT[0] + dy * UNIT[1]) / LENGTH       # 0 at the nib, 1 at the tip
    v = (-dx * UNIT[1] + dy * UNIT[0])               # across, in tile units
    if u < 0 or u > 1:
        return None
    if u < 0.2:
        if abs(v) < 0.028 * (u / 0.2):
            return NIB
        return None
    if abs(v) < 0.006 + 0.004 * (1 - u):
        return SHAFT
    t = (u - 0.22) / 0.78
    if t <= 0:
        return None
    bulge = math.sin(math.pi * t) ** 0.7
    left, right = 0.105 * bulge, 0.075 * bulge
    if -left <= v <= right:
        barb = (u * 46 + abs(v) * 30) % 1.0
        edge = abs(v) / (left if v < 0 else right)
        colour = mix(FEATHER, FEATHER_SHADE, 0.25 + 0.6 * edge * edge)
        return mix(colour, FEATHER_SHADE, 0.5) if barb < 0.12 else colour
    return None


def stone(x, y):
    ex, ey = (x - 0.58) / 0.33, (y - 0.78) / 0.12
    d = ex * ex + ey * ey
    if d > 1:
        return None
    return mix(STONE_LIGHT, STONE, (ey + 1) / 1.6)


def colour_at(x, y):
    if not in_tile(x, y):
        return None
    found = quill(x, y)
    if found:
        return found
    found = stone(x, y)
    if found:
        return found
    shadow = stone(x - 0.02, y - 0.03)
    base = mix(TILE_TOP, TILE_BOTTOM, y)
    return mix(base, (14, 24, 32), 0.35) if shadow else base


def draw(size):
    rows = bytearray()
    for py in range(size):
        rows.append(0)
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = SAMPLES * SAMPLES
            if a:
                rows.extend((int(round(r / a)), int(round(g / a)), int(round(b / a)), int(round(255 * a / n))))
            else:
                rows.extend((0, 0, 0, 0))
    return png_bytes(size, rows)


def main():
    os.makedirs(OUT, exist_ok=True)
    for size in SIZES:
        with open(os.path.join(OUT, "scrivan-%d.png" % size), "wb") as f:
            f.write(draw(size))


if __name__ == "__main__":
    main()
