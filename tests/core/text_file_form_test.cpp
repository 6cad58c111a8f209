// Plain-text files keep their form: encoding, line ends and byte-order mark found on reading, and
// the same bytes written back from the text read.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(TextFileForm, EditedTextTakesTheFormsLineEndsAndRefusesWhatTheCodePageLacks) {
    TextFileForm crlf1252{TextEncoding::Windows1252, LineEnd::CrLf, false};
    EXPECT_EQ(encodeTextFileForm("one\ntwo \xE2\x80\x94\n", crlf1252), "one\r\ntwo \x97\r\n");
    EXPECT_EQ(encodeTextFileForm("\xCE\xB1", crlf1252), std::nullopt);  // alpha: not in the code page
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
