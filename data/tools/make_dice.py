#!/usr/bin/env python3
"""Draws the die faces and makes the roll sounds of the sample's "dice" folder.

Run from anywhere; writes into data/sample/dice. The die roller looks there for a face picture
named after each die ("d6~3.jpg" for a six-sided 3, "dF~+.jpg" for a fudge plus, "d2-1~0.jpg" for
the 0 side of a coin) and for the sound of a roll ("1die.wav", "2dice.wav", "3dice.wav",
"severaldice.wav", "manyDice.wav", "coin.wav", "cards.wav"). Every face is drawn here from simple
shapes and written as a baseline JPEG by the small encoder below; every sound is synthesised from
clicks, rings and noise and written as an 8-bit mono WAV. Nothing comes from outside, and the
output is deterministic: running it again gives the same bytes.
"""
import math
import os
import random
import struct
import wave

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sample", "dice")

# ---- Baseline JPEG (8-bit, 4:4:4 YCbCr, the standard tables) ----

LUMA_QUANT = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_QUANT = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32

ZIGZAG = sorted(range(64), key=lambda i: (i // 8 + i % 8, (i % 8) if (i // 8 + i % 8) % 2 == 0 else (i // 8)))

# (code lengths 1..16, symbols) of the standard Huffman tables.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a"
    "3435363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a9293"
    "9495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6"
    "e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a2627"
    "28292a35363738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a"
    "92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6"
    "e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length, count in enumerate(counts, 1):
        for _ in range(count):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def scaled_quant(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * scale + 50) // 100)) for q in table]


COSINES = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                cy = COSINES[v][y]
                row = block[y * 8:y * 8 + 8]
                cu = COSINES[u]
                s += cy * (row[0] * cu[0] + row[1] * cu[1] + row[2] * cu[2] + row[3] * cu[3] +
                           row[4] * cu[4] + row[5] * cu[5] + row[6] * cu[6] + row[7] * cu[7])
            cu_ = math.sqrt(0.5) if u == 0 else 1.0
            cv_ = math.sqrt(0.5) if v == 0 else 1.0
            out[v * 8 + u] = 0.25 * cu_ * cv_ * s
    return out


class BitWriter:
    def __init__(self):
        self.data = bytearray()
        self.bits = 0
        self.count = 0

    def write(self, value, length):
        for i in range(length - 1, -1, -1):
            self.bits = (self.bits << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.data.append(self.bits)
                if self.bits == 0xFF:
                    self.data.append(0)
                self.bits = 0
                self.count = 0

    def flush(self):
        while self.count:
            self.write(1, 1)


def magnitude(value):
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


def encode_block(writer, coefficients, previous_dc, dc_codes, ac_codes):
    dc = coefficients[0]
    size, bits = magnitude(dc - previous_dc)
    writer.write(*dc_codes[size])
    writer.write(bits, size)
    run = 0
    for k in range(1, 64):
        value = coefficients[k]
        if value == 0:
            run += 1
            continue
        while run > 15:
            writer.write(*ac_codes[0xF0])
            run -= 16
        size, bits = magnitude(value)
        writer.write(*ac_codes[(run << 4) | size])
        writer.write(bits, size)
        run = 0
    if run:
        writer.write(*ac_codes[0x00])
    return dc


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def jpeg_bytes(width, height, pixel, quality=92):
    assert width % 8 == 0 and height % 8 == 0
    quants = [scaled_quant(LUMA_QUANT, quality), scaled_quant(CHROMA_QUANT, quality)]
    planes = [[], [], []]
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
    tables = [(huffman_codes(DC_LUMA), huffman_codes(AC_LUMA)), (huffman_codes(DC_CHROMA), huffman_codes(AC_CHROMA))]
    writer = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                block = [planes[c][(by + y) * width + bx + x] for y in range(8) for x in range(8)]
                dct = fdct(block)
                quant = quants[0 if c == 0 else 1]
                zz = [int(round(dct[ZIGZAG[k]] / quant[ZIGZAG[k]])) for k in range(64)]
                dc_codes, ac_codes = tables[0 if c == 0 else 1]
                previous[c] = encode_block(writer, zz, previous[c], dc_codes, ac_codes)
    writer.flush()

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 0, 1, 1, 0, 0))
    for index, quant in enumerate(quants):
        out += segment(0xDB, bytes([index]) + bytes(quant[ZIGZAG[k]] for k in range(64)))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) +
                   bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls_id, table in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA), (0x11, AC_CHROMA)):
        out += segment(0xC4, bytes([cls_id]) + bytes(table[0]) + bytes(table[1]))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += writer.data + b"\xFF\xD9"
    return bytes(out)


# ---- Faces ----

SIZE = 40
SAMPLES = 4  # per pixel and axis, for smooth edges
PAPER = (255, 255, 255)
INK = (24, 24, 28)
OUTLINE = (150, 150, 156)
IVORY = (250, 246, 232)
BRASS = (196, 152, 70)
BRASS_DARK = (120, 86, 34)
SLATE = (214, 222, 236)


def inside_rounded_square(x, y, margin, radius):
    lo, hi = margin, SIZE - margin
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return lo <= x <= hi and lo <= y <= hi and math.hypot(x - cx, y - cy) <= radius


def smooth(shade):
    """A pixel function averaging the shade of SAMPLES x SAMPLES points inside each pixel."""
    def pixel(px, py):
        total = [0, 0, 0]
        for sy in range(SAMPLES):
            for sx in range(SAMPLES):
                colour = shade(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                for i in range(3):
                    total[i] += colour[i]
        return tuple(t / (SAMPLES * SAMPLES) for t in total)
    return pixel


PIPS = {
    1: [(1, 1)], 2: [(0, 2), (2, 0)], 3: [(0, 0), (1, 1), (2, 2)], 4: [(0, 0), (2, 0), (0, 2), (2, 2)],
    5: [(0, 0), (2, 0), (1, 1), (0, 2), (2, 2)], 6: [(0, 0), (0, 1), (0, 2), (2, 0), (2, 1), (2, 2)],
}


def square_die(body, mark):
    """A rounded die on the white pane: the outline, the body colour, and whatever mark draws."""
    def shade(x, y):
        if not inside_rounded_square(x, y, 1.5, 7):
            return PAPER
        if not inside_rounded_square(x, y, 3, 5.5):
            return OUTLINE
        return INK if mark(x, y) else body
    return shade


def d6_face(value):
    def mark(x, y):
        for col, row in PIPS[value]:
            cx, cy = 10 + col * 10, 10 + row * 10
            radius = 4.6 if value == 1 else 3.4
            if math.hypot(x - cx, y - cy) <= radius:
                return True
        return False
    return square_die(IVORY, mark)


def fudge_face(sign):
    def mark(x, y):
        bar = 8 <= x <= 32 and 17.5 <= y <= 22.5
        upright = 17.5 <= x <= 22.5 and 8 <= y <= 32
        return {"+": bar or upright, "-": bar, "0": False}[sign]
    return square_die(SLATE, mark)


def coin_face(value):
    """A brass coin: a lantern on the 1 side, three reeds on the 0 side."""
    def shade(x, y):
        d = math.hypot(x - 20, y - 20)
        if d > 18.5:
            return PAPER
        if d > 16.5 or 13.5 < d < 14.5:
            return BRASS_DARK
        if value == 1:
            lantern = (15 <= x <= 25 and 14 <= y <= 27) and not (17 <= x <= 23 and 16 <= y <= 25)
            top = 18 <= x <= 22 and 10 <= y <= 14
            flame = math.hypot((x - 20) * 1.6, y - 21) <= 3
            return BRASS_DARK if lantern or top or flame else BRASS
        reeds = any(abs(x - (14 + 6 * k) - (y - 20) * 0.15 * (k - 1)) <= 1 and 9 <= y <= 31 for k in range(3))
        heads = any(math.hypot(x - (14 + 6 * k) + 11 * 0.15 * (k - 1), (y - 10) / 2.2) <= 1.6 for k in range(3))
        return BRASS_DARK if reeds or heads else BRASS
    return shade


FACES = {f"d6~{v}": d6_face(v) for v in range(1, 7)}
FACES.update({f"dF~{s}": fudge_face(s) for s in "-0+"})
FACES.update({"d2-1~0": coin_face(0), "d2-1~1": coin_face(1)})


# ---- Sounds ----

RATE = 22050


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def add(track, sound, start):
    at = int(start * RATE)
    if len(track) < at + len(sound):
        track.extend([0.0] * (at + len(sound) - len(track)))
    for i, s in enumerate(sound):
        track[at + i] += s


def click(rng, loudness, pitch):
    """One knock of a die on a table: a short ringing burst of filtered noise."""
    n = int(0.03 * RATE)
    out, low = [], 0.0
    for i in range(n):
        low += 0.35 * (rng.uniform(-1, 1) - low)
        ring = math.sin(2 * math.pi * pitch * i / RATE)
        out.append(loudness * math.exp(-i / (0.006 * RATE)) * (0.6 * low + 0.4 * ring))
    return out


def tumble(track, rng, start, loudness=0.8):
    """A die thrown: a few bounces, each softer and sooner than the last."""
    t, gap = start, rng.uniform(0.07, 0.11)
    for _ in range(rng.randint(3, 5)):
        add(track, click(rng, loudness, rng.uniform(900, 1800)), t)
        t += gap
        gap *= rng.uniform(0.55, 0.75)
        loudness *= 0.6


def dice_sound(count, seed):
    rng = random.Random(seed)
    track = silence(0.05)
    for k in range(count):
        tumble(track, rng, rng.uniform(0.0, 0.06 + 0.015 * count), 0.85 / math.sqrt(1 + 0.35 * k))
    return track


def coin_sound():
    rng = random.Random(7)
    track = silence(0.6)
    t, loudness = 0.0, 0.7
    for _ in range(6):
        n = int(0.25 * RATE)
        ring = [loudness * math.exp(-i / (0.05 * RATE)) *
                (math.sin(2 * math.pi * 3100 * i / RATE) + 0.6 * math.sin(2 * math.pi * 4630 * i / RATE))
                for i in range(n)]
        add(track, ring, t)
        t += rng.uniform(0.05, 0.09)
        loudness *= 0.55
    return track


def cards_sound():
    """A card dealt: a swish of soft noise, then a snap."""
    rng = random.Random(11)
    n = int(0.18 * RATE)
    track, low = [], 0.0
    for i in range(n):
        low += 0.2 * (rng.uniform(-1, 1) - low)
        envelope = math.sin(math.pi * i / n) ** 2
        track.append(0.5 * envelope * low)
    add(track, click(rng, 0.7, 2400), 0.16)
    return track


SOUNDS = {
    "1die.wav": dice_sound(1, 1), "2dice.wav": dice_sound(2, 2), "3dice.wav": dice_sound(3, 3),
    "severaldice.wav": dice_sound(5, 4), "manyDice.wav": dice_sound(10, 5),
    "coin.wav": coin_sound(), "cards.wav": cards_sound(),
}


def write_wave(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = min(1.0, 0.9 / peak)
    frames = bytes(max(0, min(255, int(round(128 + 127 * s * gain)))) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(1)
        out.setframerate(RATE)
        out.writeframes(frames)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shade in FACES.items():
        with open(os.path.join(OUT, name + ".jpg"), "wb") as f:
            f.write(jpeg_bytes(SIZE, SIZE, smooth(shade)))
    for name, samples in SOUNDS.items():
        write_wave(os.path.join(OUT, name), samples)


if __name__ == "__main__":
    main()
