#!/usr/bin/env python3
"""Draws the small pictures of the Dravik sample (logo, portraits, aura and button images, a skin).

Run from anywhere; writes into data/sample/Pictures/Dravik. Every picture is drawn here from
simple shapes and written as an 8-bit RGB PNG with zlib, so the sample carries no outside image.
The output is deterministic: running it again gives the same bytes.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sample", "Pictures", "Dravik")


def png_bytes(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def write(name, width, height, pixel):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png_bytes(width, height, pixel))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


NIGHT = (18, 26, 48)
FOG = (70, 86, 110)
FLAME = (250, 200, 80)
BRASS = (176, 132, 60)
REED = (60, 96, 52)


def logo(x, y):
    # Night sky fading into fog, a lantern on the left, reeds along the bottom.
    base = mix(NIGHT, FOG, y / 60.0)
    cx, cy = 30, 28
    d = math.hypot(x - cx, y - cy)
    if d < 22:
        base = mix(FLAME, base, d / 22.0)
    if 24 <= x <= 36 and 18 <= y <= 38:
        base = FLAME if 26 <= x <= 34 and 21 <= y <= 35 else BRASS
    if 28 <= x <= 32 and 12 <= y < 18:
        base = BRASS
    reed = (x * 7) % 11 == 0 and y > 44 - (x % 5)
    if reed or y >= 55:
        base = REED
    # Three thin bands standing for the word mark.
    if 60 <= x <= 190 and y in (22, 23, 30, 31, 38, 39) and (x // 6) % 4 != 3:
        base = (220, 214, 190)
    return base


def portrait(face, cloth):
    def pixel(x, y):
        bg = mix((200, 196, 180), (150, 150, 140), y / 48.0)
        if math.hypot(x - 20, y - 17) < 9:
            return face
        if y > 28 and abs(x - 20) < 6 + (y - 28) * 0.7:
            return cloth
        return bg
    return pixel


def aura(bright):
    def pixel(x, y):
        d = math.hypot(x - 11.5, y - 11.5)
        inner = FLAME if bright else (120, 120, 140)
        return mix(inner, NIGHT, d / (11.0 if bright else 7.0))
    return pixel


def lantern_button(pressed):
    def pixel(x, y):
        bg = (90, 80, 70) if pressed else (150, 140, 120)
        if 7 <= x <= 12 and 5 <= y <= 15:
            return FLAME if pressed and 8 <= x <= 11 and 7 <= y <= 13 else BRASS
        if 9 <= x <= 10 and 2 <= y < 5:
            return BRASS
        return bg
    return pixel


def reeds_skin(x, y):
    return REED if (x + 2 * y) % 8 == 0 else (210, 214, 196)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("dravik_logo.png", 200, 60, logo)
    write("portrait_blank.png", 40, 48, portrait((190, 190, 190), (120, 120, 120)))
    write("portrait_tamsin.png", 40, 48, portrait((232, 196, 160), (150, 60, 40)))
    write("portrait_osric.png", 40, 48, portrait((200, 170, 140), (60, 90, 60)))
    write("portrait_wenna.png", 40, 48, portrait((170, 120, 90), (50, 70, 120)))
    write("aura_dim.png", 24, 24, aura(False))
    write("aura_bright.png", 24, 24, aura(True))
    write("lantern_up.png", 20, 20, lantern_button(False))
    write("lantern_down.png", 20, 20, lantern_button(True))
    write("reeds_skin.png", 16, 16, reeds_skin)


if __name__ == "__main__":
    main()
