// The 8-bit code pages a plain-text file is read in besides Windows-1252 (those whose letters a
// file's bytes can show: Russian and the other Cyrillic languages, Greek), read through the shared
// code-page tables (base/code_pages.h), and the names the program shows for every form it reads.
#pragma once

#include "files/text_file_form.h"

namespace scrivan {

// Whether the encoding keeps one character in one byte (Windows-1252 and the code pages here).
bool isSingleByteEncoding(TextEncoding encoding);
// The character of a byte in a single-byte encoding: ASCII for a byte below 80; 0 for a byte the
// code page leaves unassigned (Windows-1252 keeps the C1 codes of its five).
char32_t codePageChar(TextEncoding encoding, unsigned char byte);
// The byte of a character in a single-byte encoding, or -1 when the code page lacks it.
int codePageByte(TextEncoding encoding, char32_t code);
// "UTF-8", "Windows-1252", "UTF-16 LE", "KOI8-R"...
const char* encodingName(TextEncoding encoding);

}  // namespace scrivan
