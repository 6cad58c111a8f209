// Plain-text files keep their form: encoding, line ends and byte-order mark found on reading, and
// the same bytes written back from the text read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/settings.h"
#include "base/text.h"
#include "files/text_file_form.h"
#include "print/text_file_format.h"

namespace scrivan {
namespace {

TEST(TextFileForm, ReadsTheFormAndWritesTheSameBytesBack) {
    struct Case { std::string bytes; std::string text; TextFileForm form; } cases[] = {
        {"a\r\nb\r\n", "a\nb\n", {TextEncoding::Utf8, LineEnd::CrLf, false}},
        {"a\nb", "a\nb", {TextEncoding::Utf8, LineEnd::Lf, false}},
        {"no line end", "no line end", {TextEncoding::Utf8, LineEnd::Lf, false}},
        {"caf\xC3\xA9\n", "caf\xC3\xA9\n", {TextEncoding::Utf8, LineEnd::Lf, false}},
        {"\xEF\xBB\xBFx\r\n", "x\n", {TextEncoding::Utf8, LineEnd::CrLf, true}},
        {"caf\xE9 \x96 \x80\r\n", "caf\xC3\xA9 \xE2\x80\x93 \xE2\x82\xAC\n", {TextEncoding::Windows1252, LineEnd::CrLf, false}},
        {"\x81\x8D\x8F\x90\x9D\xA0\xFF\n", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC2\xA0\xC3\xBF\n",
         {TextEncoding::Windows1252, LineEnd::Lf, false}},
        {"", "", {TextEncoding::Utf8, LineEnd::Lf, false}},
        {"a\rb\r", "a\nb\n", {TextEncoding::Utf8, LineEnd::Cr, false}},
        {std::string("\xFF\xFE" "c\0\xE9\0\r\0\n\0=\xD8\0\xDE", 14), "c\xC3\xA9\n\xF0\x9F\x98\x80",
         {TextEncoding::Utf16Le, LineEnd::CrLf, true}},
        {std::string("\xFE\xFF\0c\0\xE9\0\n\0z", 10), "c\xC3\xA9\nz", {TextEncoding::Utf16Be, LineEnd::Lf, true}},
    };
    for (const Case& c : cases) {
        DecodedTextFile decoded = decodeTextFileForm(c.bytes);
        EXPECT_EQ(decoded.text, c.text) << c.bytes;
        EXPECT_EQ(decoded.form, c.form) << c.bytes;
        EXPECT_EQ(encodeTextFileForm(decoded.text, decoded.form), c.bytes) << c.bytes;
    }
    // UTF-16 that is no whole text: a unit without its pair and a last odd byte read as U+FFFD.
    EXPECT_EQ(decodeTextFileForm(std::string("\xFF\xFE" "a\0\x00\xD8" "b\0" "c", 9)).text,
              "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// A UTF-16 file as a text window edits it: a letter typed at the start of its second line comes back
// in UTF-16, the rest byte for byte.
TEST(TextFileForm, EditedUtf16KeepsItsEncoding) {
    auto utf16 = [](std::string_view ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii)
            out += std::string{c, '\0'};
        return out;
    };
    std::string bytes = utf16("Line one\r\nLine two\r\n");
    DecodedTextFile decoded = decodeTextFileForm(bytes);
    ASSERT_EQ(decoded.text, "Line one\nLine two\n");
    EXPECT_EQ(encodeEditedTextFile("Line one\nXLine two\n", decoded.form, decoded, bytes),
              utf16("Line one\r\nXLine two\r\n"));
}

// UTF-16 of a UTF-8 text, in either byte order, with or without a byte-order mark.
std::string utf16Of(std::string_view text, bool bigEndian, bool mark) {
    std::string out;
    auto unit = [&](char32_t value) {
        char high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    if (mark)
        unit(0xFEFF);
    for (size_t at = 0; at < text.size();) {
        Utf8Char ch = decodeUtf8(text, at);
        at += ch.length;
        if (ch.code > 0xFFFF) {
            unit(0xD800 + ((ch.code - 0x10000) >> 10));
            unit(0xDC00 + ((ch.code - 0x10000) & 0x3FF));
        } else {
            unit(ch.code);
        }
    }
    return out;
}

// Text another program wrote: UTF-16 without a byte-order mark, UTF-8 with a stray byte, separator
// characters, a UTF-16 unit without its pair. Each reads as what it holds, and an edit elsewhere
// (or in the same line) leaves every byte the user did not touch as it was.
TEST(TextFileForm, EditsKeepEveryByteTheUserDidNotTouch) {
    const std::string lines = "Linia: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xCE\xB1\xCE\xB8\r\n"
                              "\xD0\x9F\xD1\x80\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\r\nend\r\n";
    const std::string typed = "Linia: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xCE\xB1\xCE\xB8\r\n"
                              "X\xD0\x9F\xD1\x80\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\r\nend\r\n";
    std::string ideographs;
    for (int i = 0; i < 2; ++i)
        ideographs += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3\x81\x99"
                      "\xE3\x80\x82\xE4\xB8\x8A\xE3\x81\xAE\xE8\xA1\x8C\xE3\x81\xAF\xE9\x95\xB7\xE3\x81\x84\xE3\x80\x82\r\n";
    auto lf = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    };
    const std::string stray = "Line one: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\nLine two: caf\xE9\n"
                              "Line three: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n";
    const std::string lone = std::string("\xFF\xFE" "a\0\r\0\n\0" "=\xD8" "b\0\r\0\n\0" "c\0", 18);
    struct Case {
        const char* what;
        std::string bytes;
        TextFileForm form;
        std::string shown;  // the text as the editor holds it
        std::string edited;
        std::string saved;
    } cases[] = {
        {"UTF-16 LE without a mark", utf16Of(lines, false, false), {TextEncoding::Utf16Le, LineEnd::CrLf, false},
         lf(lines), lf(typed), utf16Of(typed, false, false)},
        {"UTF-16 BE without a mark", utf16Of(lf(lines), true, false), {TextEncoding::Utf16Be, LineEnd::Lf, false},
         lf(lines), lf(typed), utf16Of(lf(typed), true, false)},
        {"a stray byte, a letter the code page lacks typed in its line", stray, {TextEncoding::Utf8, LineEnd::Lf, false},
         "Line one: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\nLine two: caf\xC3\xA9\nLine three: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n",
         "Line one: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\n\xC5\x81Line two: caf\xC3\xA9\nLine three: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n",
         "Line one: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\n\xC5\x81Line two: caf\xE9\nLine three: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"},
        {"a stray byte, its line joined to the next", stray, {TextEncoding::Utf8, LineEnd::Lf, false}, "",
         "Line one: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\nLine two: caf\xC3\xA9 + Line three: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n",
         "Line one: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\nLine two: caf\xE9 + Line three: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"},
        {"separators", "one\nA\xE2\x80\xA8" "B\xE2\x80\xA9" "C\x0B\xC2\x85" "D\nend\n", {TextEncoding::Utf8, LineEnd::Lf, false},
         "one\nA\nB\nC\x0B\xC2\x85" "D\nend\n", "one\nXA\nB\nC\x0B\xC2\x85" "D\nend\n\n",
         "one\nXA\xE2\x80\xA8" "B\xE2\x80\xA9" "C\x0B\xC2\x85" "D\nend\n\n"},
        {"a unit without its pair", lone, {TextEncoding::Utf16Le, LineEnd::CrLf, true}, "a\n\xEF\xBF\xBD" "b\nc",
         "a\nX\xEF\xBF\xBD" "b\nXc", std::string("\xFF\xFE" "a\0\r\0\n\0" "X\0=\xD8" "b\0\r\0\n\0" "X\0c\0", 22)},
        // Ideographs in UTF-16 without a mark: the line ends are the only NULs.
        {"UTF-16 LE ideographs", utf16Of(ideographs, false, false), {TextEncoding::Utf16Le, LineEnd::CrLf, false},
         lf(ideographs), "", ""},
        // Not UTF-16: NULs at both kinds of position, or few and no line end among them; more stray
        // bytes than UTF-8 characters.
        {"NULs inside lines", std::string("Line one:\0 has a NUL\nLine two\n", 30), {TextEncoding::Utf8, LineEnd::Lf, false},
         "", "", ""},
        {"NULs at both kinds of place", std::string("a\0b\0\0c\r\n", 8), {TextEncoding::Utf8, LineEnd::CrLf, false},
         "", "", ""},
        {"Windows-1252 with one UTF-8 look-alike", "caf\xE9 \xC3\xA9t\xE9\n", {TextEncoding::Windows1252, LineEnd::Lf, false},
         "caf\xC3\xA9 \xC3\x83\xC2\xA9t\xC3\xA9\n", "caf\xC3\xA9 \xC3\x83\xC2\xA9t\xC3\xA9\n\xC3\xA9",
         "caf\xE9 \xC3\xA9t\xE9\n\xE9"},
    };
    for (const Case& c : cases) {
        DecodedTextFile decoded = decodeTextFileForm(c.bytes);
        EXPECT_EQ(decoded.form, c.form) << c.what;
        if (!c.shown.empty())
            EXPECT_EQ(editorText(decoded), c.shown) << c.what;
        if (!c.edited.empty())
            EXPECT_EQ(encodeEditedTextFile(c.edited, decoded.form, decoded, c.bytes), c.saved) << c.what;
        // Saved unchanged, every file comes back as it was.
        EXPECT_EQ(encodeEditedTextFile(editorText(decoded), decoded.form, decoded, c.bytes), c.bytes) << c.what;
    }
}

std::string textFile(const char* name) {
    std::ifstream in(std::filesystem::path(SCRIVAN_FIXTURES) / "text_files" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The Windows-1252 reading of bytes, in UTF-8.
std::string fromWindows1252(std::string_view bytes) {
    std::string text;
    for (char c : bytes)
        appendUtf8(text, windows1252Code(static_cast<unsigned char>(c)));
    return text;
}

// Files other programs wrote that hold no mark of their form: UTF-16 without a NUL byte, UTF-8
// joined with a Latin-1 file, Windows-1252 words, 8-bit and double-byte code pages. Each reads as
// what it holds where its bytes tell, and an "X" typed at its start goes in as that form has it;
// where the bytes tell neither way, the reading is a guess the window asks about, and the edit is
// written whole in UTF-8, no single byte put among units it would shift.
TEST(TextFileForm, FilesWithoutAMarkReadAsWhatTheyHold) {
    const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
                            "\xE3\x83\x88\xE4\xB8\xAD\xE6\x96\x87\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";
    const std::string thaiShort = "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2";
    const std::string thai = "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2\xE0\xB9"
                             "\x80\xE0\xB8\x9B\xE0\xB9\x87\xE0\xB8\x99\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0"
                             "\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xA2\xE0\xB8\x87\xE0\xB8\xB2"
                             "\xE0\xB8\xA1";
    const std::string myanmar = "\xE1\x80\x99\xE1\x80\xBC\xE1\x80\x94\xE1\x80\xBA\xE1\x80\x99\xE1\x80\xAC\xE1\x80\x85"
                                "\xE1\x80\xAC";
    const std::string khmer = "\xE1\x9E\x97\xE1\x9E\xB6\xE1\x9E\x9F\xE1\x9E\xB6\xE1\x9E\x81\xE1\x9F\x92\xE1\x9E\x98\xE1"
                              "\x9F\x82\xE1\x9E\x9A";
    const std::string emoji = "\xF0\x9F\x8E\xB2\xF0\x9F\x90\x89\xF0\x9F\x8E\x92";
    const std::string gujarati = "\xE0\xAA\x97\xE0\xAB\x81\xE0\xAA\x9C\xE0\xAA\xB0\xE0\xAA\xBE\xE0\xAA\xA4\xE0\xAB\x80";
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD"
                                 "\xE3\x82\xB9\xE3\x83\x88\xE3\x80\x82";
    const std::string hiragana = "\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA\xE3\x81\xAE\xE3\x81\xBF\xE3\x81\xA7"
                                 "\xE3\x81\x99";
    const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\xEB\xAC\xB8\xEC\x9E\xA5\xEC\x9E\x85\xEB\x8B\x88"
                               "\xEB\x8B\xA4";
    const std::string chinese = "\xE8\xA7\x92\xE8\x89\xB2\xE5\x8D\xA1\xE7\x89\x87\xE6\xB5\x8B\xE8\xAF\x95\xE6\x95\xB0"
                                "\xE6\x8D\xAE";
    const std::string japaneseKorean = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";
    const std::string bengali = "\xE0\xA6\xA8\xE0\xA6\xAE\xE0\xA6\xB8\xE0\xA7\x8D\xE0\xA6\x95\xE0\xA6\xBE\xE0\xA6\xB0"
                                "\xE0\xA5\xA4\xE0\xA6\x8F\xE0\xA6\x9F\xE0\xA6\xBF\xE0\xA6\x8F\xE0\xA6\x95\xE0\xA6\x9F"
                                "\xE0\xA6\xBF\xE0\xA6\xAA\xE0\xA6\xB0\xE0\xA7\x80\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7"
                                "\xE0\xA6\xBE\xE0\xA5\xA4\xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE";
    const std::string russian = "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB0\xD1\x8F \xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xBA\xD0"
                                "\xB0: \xD1\x81\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91 \xD1"
                                "\x8D\xD1\x82\xD0\xB8\xD1\x85 \xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 \xD0\xB1\xD1\x83"
                                "\xD0\xBB\xD0\xBE\xD0\xBA.\n";
    const std::string greek = "\xCE\xA0\xCF\x81\xCF\x8E\xCF\x84\xCE\xB7 \xCE\xB3\xCF\x81\xCE\xB1\xCE\xBC\xCE\xBC\xCE\xAE: "
                              "\xCE\xBE\xCE\xB5\xCF\x83\xCE\xBA\xCE\xB5\xCF\x80\xCE\xAC\xCE\xB6\xCF\x89 \xCF\x84\xCE\xB7\xCE"
                              "\xBD \xCF\x88\xCF\x85\xCF\x87\xCE\xBF\xCF\x86\xCE\xB8\xCF\x8C\xCF\x81\xCE\xB1 \xCE\xB2\xCE\xB4"
                              "\xCE\xB5\xCE\xBB\xCF\x85\xCE\xB3\xCE\xBC\xCE\xAF\xCE\xB1.\n";
    const TextEncoding le = TextEncoding::Utf16Le, be = TextEncoding::Utf16Be, cp = TextEncoding::Windows1252,
                       utf8 = TextEncoding::Utf8;
    enum class Saved { Bytes, Utf16, Utf8OfShown };  // "X" and the bytes read; UTF-16 of the text; UTF-8 of it
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding encoding;
        bool guessed;
        Saved saved;
        std::string shown = {};  // the text as the editor holds it, where it matters
    } cases[] = {
        {"UTF-16 LE ideographs, Hangul and Thai without a NUL", textFile("utf16le_cjk_thai_no_nul.txt"), le, false,
         Saved::Utf16, cjk + thaiShort},
        {"UTF-16 LE Japanese", utf16Of(japanese, false, false), le, false, Saved::Utf16, japanese},
        {"UTF-16 LE hiragana", utf16Of(hiragana, false, false), le, false, Saved::Utf16, hiragana},
        {"UTF-16 BE Korean", utf16Of(korean, true, false), be, false, Saved::Utf16, korean},
        {"UTF-16 BE of many scripts", utf16Of(cjk + thaiShort, true, false), be, false, Saved::Utf16, cjk + thaiShort},
        {"UTF-16 LE Chinese", utf16Of(chinese, false, false), le, false, Saved::Utf16, chinese},
        // Scripts whose high bytes lie below 20, every other byte, the file ASCII or no UTF-8 at all.
        {"UTF-16 LE Thai", utf16Of(thai, false, false), le, false, Saved::Utf16, thai},
        {"UTF-16 BE Thai", utf16Of(thai, true, false), be, false, Saved::Utf16, thai},
        {"UTF-16 LE Myanmar", utf16Of(myanmar, false, false), le, false, Saved::Utf16, myanmar},
        {"UTF-16 LE Khmer", utf16Of(khmer, false, false), le, false, Saved::Utf16, khmer},
        {"UTF-16 LE Gujarati", utf16Of(gujarati, false, false), le, false, Saved::Utf16, gujarati},
        {"UTF-16 LE pictographs", utf16Of(emoji, false, false), le, false, Saved::Utf16, emoji},
        // Bengali whose only bytes below 80 beside the high bytes 09 are its dandas.
        {"UTF-16 LE Bengali", utf16Of(bengali, false, false), le, false, Saved::Utf16, bengali},
        {"UTF-16 BE Bengali", utf16Of(bengali, true, false), be, false, Saved::Utf16, bengali},
        // Two or three characters of one script, or a pictograph, that read as 8-bit text too (no
        // word of letters alone): too few to tell.
        {"UTF-16 LE \xE6\x97\xA5\xE6\x9C\xAC", "\xE5\x65\x2C\x67", cp, true, Saved::Utf8OfShown},
        {"UTF-16 LE \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE5\x65\x2C\x67\x9E\x8A", cp, true, Saved::Utf8OfShown},
        {"UTF-16 LE \xED\x95\x9C\xEA\xB5\xAD", "\x5C\xD5\x6D\xAD", cp, true, Saved::Utf8OfShown},
        {"UTF-16 LE \xF0\x9F\x90\x89", "\x3D\xD8\x09\xDC", cp, true, Saved::Utf8OfShown},
        {"UTF-16 LE \xE0\xA4\xA8\xE0\xA4\xAE", "\x28\x09\x2E\x09", utf8, true, Saved::Utf8OfShown},
        {"two ASCII letters", "ab", utf8, false, Saved::Bytes},
        {"two empty lines", "\r\n\r\n", utf8, false, Saved::Bytes},
        {"blanks", "\t\t\t\t", utf8, false, Saved::Bytes},
        // Ideographs beside Hangul without a control byte: no text tells which it is.
        {"ideographs, kana and Hangul", utf16Of(cjk, false, false), cp, true, Saved::Utf8OfShown},
        {"ideographs and Hangul", utf16Of(japaneseKorean, false, false), cp, true, Saved::Utf8OfShown},
        // Double-byte code pages stay bytes, read as Windows-1252 as a guess: they are no words of it.
        {"GBK", "\xBD\xC7\xC9\xAB\xBF\xA8\xC6\xAC\xB2\xE2\xCA\xD4\xCA\xFD\xBE\xDD", cp, true, Saved::Bytes},
        {"EUC-KR", "\xC4\xB3\xB8\xAF\xC5\xCD\xBD\xC3\xC6\xAE\xC0\xD4\xB4\xCF\xB4\xD9", cp, true, Saved::Bytes},
        {"Big5", "\xA8\xA4\xA6\xE2\xA5\x64\xA4\xF9\xB4\xFA\xB8\xD5\xB8\xEA\xAE\xC6", cp, true, Saved::Bytes},
        {"Shift-JIS", "\x83\x4C\x83\x83\x83\x89\x83\x4E\x83\x5E\x81\x5B\x83\x56\x81\x5B\x83\x67", cp, true, Saved::Bytes},
        {"UTF-8 joined with Latin-1", textFile("utf8_joined_latin1.txt"), utf8, false, Saved::Bytes,
         "Zeile eins: Gr\xC3\xBC\xC3\x9F" "e\nLigne deux: caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e "
         "na\xC3\xAFve \xC3\xA0 la fa\xC3\xA7on\nLine three: end\n"},
        // Czech in Windows-1250 holds bytes Windows-1252 leaves unassigned: a guess, of an 8-bit form.
        {"Windows-1250", textFile("czech_1250.txt"), cp, true, Saved::Bytes},
        // The letters of Cyrillic or Greek in one code page, words as words are: read in it.
        {"KOI8-R", textFile("russian_koi8r.txt"), TextEncoding::Koi8R, false, Saved::Bytes},
        {"Windows-1251",
         "\xCF\xE5\xF0\xE2\xE0\xFF\x20\xF1\xF2\xF0\xEE\xEA\xE0\x3A\x20\xF1\xFA\xE5\xF8\xFC\x20\xE6\xE5\x20\xE5"
         "\xF9\xB8\x20\xFD\xF2\xE8\xF5\x20\xEC\xFF\xE3\xEA\xE8\xF5\x20\xE1\xF3\xEB\xEE\xEA\x2E\x0D\x0A",
         TextEncoding::Windows1251, false, Saved::Bytes, russian},
        {"ISO-8859-5",
         "\xBF\xD5\xE0\xD2\xD0\xEF\x20\xE1\xE2\xE0\xDE\xDA\xD0\x3A\x20\xE1\xEA\xD5\xE8\xEC\x20\xD6\xD5\x20\xD5"
         "\xE9\xF1\x20\xED\xE2\xD8\xE5\x20\xDC\xEF\xD3\xDA\xD8\xE5\x20\xD1\xE3\xDB\xDE\xDA\x2E\x0D\x0A",
         TextEncoding::Iso8859_5, false, Saved::Bytes, russian},
        {"Windows-1253",
         "\xD0\xF1\xFE\xF4\xE7\x20\xE3\xF1\xE1\xEC\xEC\xDE\x3A\x20\xEE\xE5\xF3\xEA\xE5\xF0\xDC\xE6\xF9\x20\xF4"
         "\xE7\xED\x20\xF8\xF5\xF7\xEF\xF6\xE8\xFC\xF1\xE1\x20\xE2\xE4\xE5\xEB\xF5\xE3\xEC\xDF\xE1\x2E\x0A",
         TextEncoding::Windows1253, false, Saved::Bytes, greek},
        // Other 8-bit text that is no Windows-1252 words (Hebrew, Czech): a guess, kept as bytes.
        {"Windows-1255", "\xF9\xE5\xF8\xE4\x20\xF8\xE0\xF9\xE5\xF0\xE4\x3A\x20\xE3\xE2\x20\xF1\xF7\xF8\xEF\x20"
         "\xF9\xE8\x20\xE1\xE9\xED\x2E\x0A", cp, true, Saved::Bytes},
        {"ISO-8859-2", "\x50\xF8\xED\x6C\x69\xB9\x20\xBE\x6C\x75\xBB\x6F\x75\xE8\x6B\xFD\x20\x6B\xF9\xF2\x20\xFA"
         "\x70\xEC\x6C\x20\xEF\xE1\x62\x65\x6C\x73\x6B\xE9\x20\xF3\x64\x79\x2E\x0A", cp, true, Saved::Bytes},
        {"Windows-1252 signs", "Line one: \x80uro \x89 \x8Cuvre \x9E" "al \x9F \x93quoted\x94 \x96 dash\r\n", cp, false,
         Saved::Bytes},
        {"Windows-1252 control bytes", std::string("caf\xE9\x01\x02\0x\n", 9), cp, true, Saved::Bytes},
        // A NUL among lines of ASCII: UTF-16 of it would hold the line ends inside other units (and no
        // line end of its own); as UTF-16 either way, an edit is written as UTF-8 of the text shown.
        {"a NUL among lines of ASCII", std::string("ab\0cd\r\nxy\n", 10), utf8, true, Saved::Utf8OfShown},
        {"a NUL at an odd place among lines of ASCII", std::string("abc\0d\nxy\rz\n", 12), utf8, true,
         Saved::Utf8OfShown},
        // Windows-1252 words, even-sized, that read as ideographs two bytes at a time.
        {"a word after a blank", "der \xC4rger.", cp, false, Saved::Bytes},
        {"K\xC3\xB6ln", "K\xF6ln", cp, false, Saved::Bytes},
        {"Stra\xC3\x9F" "e", "Stra\xDF" "e", cp, false, Saved::Bytes},
        {"D\xC3\xBCsseldorf", "D\xFCsseldorf", cp, false, Saved::Bytes},
        {"Gen\xC3\xA8ve", "Gen\xE8ve", cp, false, Saved::Bytes},
        {"the caf\xC3\xA9", "the caf\xE9", cp, false, Saved::Bytes},
        {"el a\xC3\xB1o", "el a\xF1o", cp, false, Saved::Bytes},
        {"curly quotes and a dash", "It\x92s a \x93test\x94 \x96 really.", cp, false, Saved::Bytes},
        {"words written together", "Jo\xE3oStra\xDF" "ebr\xFBl\xE9" "ena\xEFv", cp, false, Saved::Bytes},
        {"one long word", "Lebensgef\xFChlsstra\xDF" "en", cp, false, Saved::Bytes},
        {"Windows-1252 with blanks", "Stra\xDF" "e \xFC" "ber Gr\xFC\xDF" "en", cp, false, Saved::Bytes},
    };
    for (const Case& c : cases) {
        DecodedTextFile decoded = decodeTextFileForm(c.bytes);
        EXPECT_EQ(decoded.form.encoding, c.encoding) << c.what;
        EXPECT_FALSE(decoded.form.byteOrderMark) << c.what;
        EXPECT_EQ(decoded.guessed, c.guessed) << c.what;
        EXPECT_EQ(decoded.mayBeUtf16, c.saved == Saved::Utf8OfShown) << c.what;
        std::string shown = editorText(decoded);
        if (!c.shown.empty())
            EXPECT_EQ(shown, c.shown) << c.what;
        // Saved unchanged, every file comes back as it was.
        EXPECT_EQ(encodeEditedTextFile(shown, decoded.form, decoded, c.bytes), c.bytes) << c.what;
        std::string expected = c.saved == Saved::Bytes   ? "X" + c.bytes
                               : c.saved == Saved::Utf16 ? utf16Of("X" + shown, c.encoding == be, false)
                                                         : "X" + fromWindows1252(c.bytes);
        EXPECT_EQ(encodeEditedTextFile("X" + shown, agreedForm(decoded), decoded, c.bytes), expected) << c.what;
    }
    // A letter of another script typed into UTF-16 goes in as UTF-16 too.
    const std::string fixture = textFile("utf16le_cjk_thai_no_nul.txt");
    DecodedTextFile wide = decodeTextFileForm(fixture);
    EXPECT_EQ(encodeEditedTextFile("\xC5\x98" + editorText(wide), wide.form, wide, fixture),
              utf16Of("\xC5\x98" + cjk + thaiShort, false, false));
}

// An edit in a line of any length writes the characters it did not touch as the bytes they were
// read from: a stray byte half a million characters away, a UTF-16 unit without its pair.
TEST(TextFileForm, EditsInAVeryLongLineKeepTheBytesNotEdited) {
    const std::string xs(350000, 'x'), ys(350000, 'y');
    const std::string stray = "Czech: P\xC5\x99\xC3\xADli\xC5\xA1 " + xs + " caf\xE9 " + ys + "\nline 2\n";
    const std::string strayTyped = "XCzech: P\xC5\x99\xC3\xADli\xC5\xA1 " + xs + " caf\xE9 " + ys + "\nline 2\n";
    const std::string strayJoined = "Czech: P\xC5\x99\xC3\xADli\xC5\xA1 " + xs + " caf\xE9 " + ys + "line 2\n";
    std::string lone = "\xFF\xFE";
    for (int i = 0; i < 600000; ++i)
        lone += std::string("a\0", 2);
    const std::string loneTail = std::string("=\xD8 \0e\0n\0d\0\r\0\n\0l\0i\0n\0e\0 \0" "2\0", 26);
    struct Case { const char* what; std::string bytes; std::string saved; } cases[] = {
        {"a stray byte", stray, strayTyped},
        {"a unit without its pair", lone + loneTail, "\xFF\xFE" + std::string("X\0", 2) + lone.substr(2) + loneTail},
    };
    for (const Case& c : cases) {
        DecodedTextFile decoded = decodeTextFileForm(c.bytes);
        std::string text = editorText(decoded);
        EXPECT_EQ(encodeEditedTextFile("X" + text, decoded.form, decoded, c.bytes), c.saved) << c.what;
    }
    // Two lines joined: the stray byte in the long line stays too.
    DecodedTextFile decoded = decodeTextFileForm(stray);
    std::string joined = editorText(decoded);
    joined.erase(joined.find('\n'), 1);
    EXPECT_EQ(encodeEditedTextFile(joined, decoded.form, decoded, stray), strayJoined);
}

TEST(TextFileForm, EditedTextTakesTheFormsLineEndsAndRefusesWhatTheCodePageLacks) {
    TextFileForm crlf1252{TextEncoding::Windows1252, LineEnd::CrLf, false};
    EXPECT_EQ(encodeTextFileForm("one\ntwo \xE2\x80\x94\n", crlf1252), "one\r\ntwo \x97\r\n");
    EXPECT_EQ(encodeTextFileForm("\xCE\xB1", crlf1252), std::nullopt);  // alpha: not in the code page
    // The other code pages write their own bytes, and lack what they lack: "\xC3\xA9" is no KOI8-R letter.
    struct Case { TextEncoding encoding; const char* text; std::optional<std::string> bytes; } cases[] = {
        {TextEncoding::Koi8R, "\xD0\x96", "\xF6"},         {TextEncoding::Koi8R, "\xC3\xA9", std::nullopt},
        {TextEncoding::Koi8R, "\xE2\x82\xAC", std::nullopt}, {TextEncoding::Windows1251, "\xE2\x82\xAC", "\x88"},
        {TextEncoding::Windows1251, "\xD0\x96", "\xC6"},    {TextEncoding::Iso8859_5, "\xD0\x96", "\xB6"},
        {TextEncoding::Windows1253, "\xCE\xB1", "\xE1"},    {TextEncoding::Windows1253, "\xD0\x96", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeTextFileForm(c.text, {c.encoding, LineEnd::Lf, false}), c.bytes) << c.text;
    EXPECT_EQ(encodeTextFileForm("\xCE\xB1\n", TextFileForm{}), "\xCE\xB1\n");
    // A file whose first line ends in LF stays LF, whatever follows.
    DecodedTextFile mixed = decodeTextFileForm("a\nb\r\n");
    EXPECT_EQ(mixed.form.lineEnd, LineEnd::Lf);
    EXPECT_EQ(mixed.text, "a\nb\r\n");
}

// Edited, a file of mixed line ends keeps the line end of every line left as it was and of each
// line changed in its place; new lines take the form's, the last line none.
TEST(TextFileForm, LinesLeftAsTheyWereKeepTheirOwnLineEnds) {
    struct Case { std::string bytes; std::string edited; std::string saved; } cases[] = {
        {"one\r\ntwo\rthree\nfour\r\n", "one\ntwo\nthree\nfour\nfive", "one\r\ntwo\rthree\nfour\r\nfive"},
        {"a\rb\nc\r\nd\n", "a\nB\nc\nd\n", "a\rB\nc\r\nd\n"},
        {"x\r\ny\rz\r\n", "x\nnew\nz\n", "x\r\nnew\rz\r\n"},  // a changed line keeps its own end
        {"x\r\ny\rz\r\n", "x\nnew\nnewer\nz\n", "x\r\nnew\rnewer\r\nz\r\n"},  // one more takes the form's
        {"Line one\r\nLine two\nLine three\rLast line\r\n", "Line one\nXLine two\nLine three\nLast line\n",
         "Line one\r\nXLine two\nLine three\rLast line\r\n"},
        {"one\rtwo\r", "one\nXtwo\nthree\n", "one\rXtwo\rthree\r"},  // a file of CR ends keeps CR
        {"caf\xE9\rb\r\n", "caf\xC3\xA9\nb2\n", "caf\xE9\rb2\r\n"},
        {"top\nm1\rm2\r\nm3\rend\n", "TOP\nm1\nm2\nm3\nEND\n", "TOP\nm1\rm2\r\nm3\rEND\n"},
        {"last\r", "first\nlast\n", "first\rlast\r"},
        {"", "a", "a"},
    };
    for (const Case& c : cases) {
        DecodedTextFile decoded = decodeTextFileForm(c.bytes);
        EXPECT_EQ(encodeEditedTextFile(c.edited, decoded.form, decoded, c.bytes), c.saved) << c.bytes;
    }
    // Past the comparison's limit of differences the lines between the first and the last
    // difference take the form's line end; the text itself is kept.
    std::string bytes = "first\n", edited = "first\n";
    for (int i = 0; i < 5000; ++i) {
        bytes += "line\r";
        edited += i % 2 ? "changed\n" : "line\n";
    }
    DecodedTextFile many = decodeTextFileForm(bytes);
    std::string saved = encodeEditedTextFile(edited, many.form, many, bytes).value_or("");
    std::replace(saved.begin(), saved.end(), '\r', '\n');
    EXPECT_EQ(saved, edited);
}

// The text page setup: its defaults, and the five values written back and read again.
TEST(TextFileFormat, MarginsAndFootersInTheSettings) {
    MemorySettingsStore store;
    SettingsStore* previous = setSettingsStore(&store);
    PageSetup setup;
    setup.tabWidth = 7;
    readTextFileFormat(setup);
    EXPECT_EQ(setup.marginLeft, 1080);
    EXPECT_EQ(setup.marginRight, 1080);
    EXPECT_EQ(setup.marginTop, 1080);
    EXPECT_EQ(setup.marginBottom, 1440);
    EXPECT_EQ(setup.showFooters, 1);
    EXPECT_EQ(setup.tabWidth, 7);  // no other field is touched
    setup.marginLeft = 720;
    setup.marginBottom = 360;
    setup.showFooters = 0;
    writeTextFileFormat(setup);
    PageSetup again;
    readTextFileFormat(again);
    EXPECT_EQ(again.marginLeft, 720);
    EXPECT_EQ(again.marginBottom, 360);
    EXPECT_EQ(again.showFooters, 0);
    setSettingsStore(previous);
}

}  // namespace
}  // namespace scrivan
