#!/usr/bin/env python3
"""Draws the sample picture library (data/sample/Pictures/Library) and writes its description file.

One picture of each kind the program reads: a PNG (zlib, as make_pictures.py writes them), a BMP
(24-bit, bottom-up rows), a GIF (8-bit codes with a clear code before the table grows, so no
compression is needed) and a JPEG (the baseline encoder of make_dice.py). The description file
data/sample/Pictures/library.pdsc names them and the Dravik portraits, in the form the program
writes. The output is deterministic.
"""
import math
import os
import struct

from make_dice import jpeg_bytes
from make_pictures import png_bytes, mix, NIGHT, FOG, FLAME, BRASS, REED

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.join(HERE, "..", "sample", "Pictures")
OUT = os.path.join(PICTURES, "Library")
SIZE = 48
WATER = (60, 90, 130)
SKY = (170, 190, 210)


def bmp_bytes(width, height, pixel):
    row_bytes = (width * 3 + 3) // 4 * 4
    bits = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        bits += row + b"\0" * (row_bytes - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(bits), 0, 0, 14 + len(info)) + info + bits


def gif_bytes(width, height, pixel):
    palette = []
    indexes = []
    for y in range(height):
        for x in range(width):
            colour = pixel(x, y)
            if colour not in palette:
                palette.append(colour)
            indexes.append(palette.index(colour))
    assert len(palette) <= 256
    table = b"".join(bytes(c) for c in palette) + b"\0" * 3 * (256 - len(palette))
    codes = []
    for start in range(0, len(indexes), 254):
        codes.append(256)  # clear: the codes stay 9 bits wide
        codes.extend(indexes[start:start + 254])
    codes.append(257)
    data, buffer, used = bytearray(), 0, 0
    for code in codes:
        buffer |= code << used
        used += 9
        while used >= 8:
            data.append(buffer & 0xFF)
            buffer >>= 8
            used -= 8
    if used:
        data.append(buffer)
    blocks = b"".join(bytes((len(data[i:i + 255]),)) + data[i:i + 255] for i in range(0, len(data), 255))
    screen = struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    return b"GIF89a" + screen + table + image + b"\x08" + blocks + b"\0;"


def heron(x, y):
    colour = mix(SKY, WATER, (y - 30) / 18.0) if y > 30 else SKY
    if math.hypot(x - 24, y - 20) < 7 or (abs(x - 24) < 2 and 26 <= y <= 40):
        colour = (235, 235, 240)
    if 10 <= x < 24 and abs(y - 14 - (24 - x) * 0.3) < 1:
        colour = BRASS  # the bill
    return colour


def skiff(x, y):
    colour = SKY if y < 28 else WATER
    if 28 <= y <= 33 and 8 + (y - 28) <= x <= 40 - (y - 28):
        colour = (110, 70, 40)
    if 23 <= x <= 24 and 10 <= y < 28:
        colour = (90, 60, 30)  # the pole
    if (x * 5) % 9 == 0 and y > 36:
        colour = REED
    return colour


def lantern(x, y):
    colour = mix(FLAME, NIGHT, math.hypot(x - 24, y - 26) / 20.0)
    if 17 <= x <= 31 and 16 <= y <= 36 and not (19 <= x <= 29 and 19 <= y <= 33):
        colour = BRASS
    return tuple(v // 16 * 16 for v in colour)  # few colours, as GIF keeps them


def marsh_moon(x, y):
    colour = mix(NIGHT, FOG, y / 48.0)
    if math.hypot(x - 32, y - 14) < 7:
        colour = (240, 236, 210)
    if y > 36:
        colour = mix(WATER, NIGHT, (y - 36) / 12.0)
    return colour


DESCRIPTION = [
    "[Synonyms]",
    "# List of words that are treated the same.",
    "boat: skiff punt",
    "bird: heron",
    "lamp: lantern",
    "",
    "[Ignore]",
    "# List of words that should just be ignored when they occur in a query.",
    "and or with the a of",
    "",
    "[Files]",
    "Library/heron.png: heron marsh water",
    "Library/skiff.bmp: skiff river reeds",
    "Library/lantern.gif: lantern night",
    "Library/marsh_moon.jpg: moon marsh night water",
    "Dravik/portrait_osric.png: portrait osric",
    "Dravik/portrait_tamsin.png: portrait tamsin",
    "Dravik/portrait_wenna.png: portrait wenna",
    "Dravik/dravik_logo.png: logo lantern reeds night",
]


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "heron.png": png_bytes(SIZE, SIZE, heron),
        "skiff.bmp": bmp_bytes(SIZE, SIZE, skiff),
        "lantern.gif": gif_bytes(SIZE, SIZE, lantern),
        "marsh_moon.jpg": jpeg_bytes(SIZE, SIZE, marsh_moon),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    with open(os.path.join(PICTURES, "library.pdsc"), "wb") as f:
        f.write(("\r\n".join(DESCRIPTION) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
