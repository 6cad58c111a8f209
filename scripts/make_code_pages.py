#!/usr/bin/env python3
"""Writes src/core/base/code_page_tables.cpp: the characters of the code pages that rich text
names with "\\ansicpg", "\\cpg" and "\\fcharset", and those a plain-text file is read in, made from
Python's own codecs.
    python3 scripts/make_code_pages.py [output file]

Single-byte pages: the characters of the bytes 0x80-0xFF. A byte a page leaves undefined is its C1
control (0x80-0x9F, as Windows reads them) or U+FFFD. In the double-byte pages a lead byte has 0 in
that table, and the pairs table holds the character of each lead and trail byte in the page's ranges
(0 where the pair stands for none)."""
import os
import sys

SINGLE = [(437, "cp437"), (850, "cp850"), (874, "cp874"), (1250, "cp1250"), (1251, "cp1251"),
          (1253, "cp1253"), (1254, "cp1254"), (1255, "cp1255"), (1256, "cp1256"), (1257, "cp1257"),
          (1258, "cp1258"), (10000, "mac_roman"), (20866, "koi8_r"), (28595, "iso8859_5")]
DOUBLE = [(932, "cp932"), (936, "gbk"), (949, "cp949"), (950, "cp950")]


def single_char(codec, byte, number):
    if number == 936 and byte == 0x80:
        return 0x20AC  # the euro sign of the Windows page, which the GBK codec lacks
    try:
        text = bytes([byte]).decode(codec)
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def high_table(codec, number, leads=()):
    values = []
    for byte in range(0x80, 0x100):
        if byte in leads:
            values.append(0)
            continue
        code = single_char(codec, byte, number)
        values.append(code if code is not None else (byte if byte < 0xA0 else 0xFFFD))
    return values


def pairs(codec):
    found = {}
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            try:
                text = bytes([lead, trail]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(text) == 1 and ord(text) <= 0xFFFF:
                found[(lead, trail)] = ord(text)
    return found


def rows(values, indent="    "):
    out = []
    for i in range(0, len(values), 12):
        out.append(indent + ", ".join("0x%04X" % v for v in values[i:i + 12]) + ",")
    return "\n".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src", "core", "base",
                                                              "code_page_tables.cpp")
    parts = ["// The characters of the code pages of rich text and text files. Written by scripts/make_code_pages.py;",
             "// change the script, not this file.",
             '#include "base/code_pages.h"', "", "namespace scrivan {", "namespace {", ""]
    entries = []
    for number, codec in SINGLE:
        parts.append("constexpr char16_t High%d[128] = {\n%s\n};\n" % (number, rows(high_table(codec, number))))
        entries.append("    {%d, High%d, nullptr, 0, 0, 0, 0}," % (number, number))
    for number, codec in DOUBLE:
        found = pairs(codec)
        leads = sorted({lead for lead, _ in found})
        trails = sorted({trail for _, trail in found})
        lead_lo, lead_hi, trail_lo, trail_hi = leads[0], leads[-1], trails[0], trails[-1]
        width = trail_hi - trail_lo + 1
        table = [0] * ((lead_hi - lead_lo + 1) * width)
        for (lead, trail), code in found.items():
            table[(lead - lead_lo) * width + trail - trail_lo] = code
        parts.append("constexpr char16_t High%d[128] = {\n%s\n};\n" % (number, rows(high_table(codec, number, set(leads)))))
        parts.append("constexpr char16_t Pairs%d[%d] = {\n%s\n};\n" % (number, len(table), rows(table)))
        entries.append("    {%d, High%d, Pairs%d, 0x%02X, 0x%02X, 0x%02X, 0x%02X}," %
                       (number, number, number, lead_lo, lead_hi, trail_lo, trail_hi))
    parts.append("constexpr CodePage Pages[] = {\n%s\n};\n" % "\n".join(entries))
    parts.append("}  // namespace\n")
    parts.append("std::span<const CodePage> codePages() { return Pages; }\n")
    parts.append("}  // namespace scrivan")
    with open(target, "w", newline="\n") as out:
        out.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()
