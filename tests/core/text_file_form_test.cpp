// Plain-text files keep their form: encoding, line ends and byte-order mark found on reading, and
// the same bytes written back from the text read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/settings.h"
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
    DecodedTextFile decoded = decodeTextFileForm(utf16("Line one\r\nLine two\r\n"));
    ASSERT_EQ(decoded.text, "Line one\nLine two\n");
    EXPECT_EQ(encodeTextFileKeepingLineEnds("Line one\nXLine two\n", decoded.form, decoded.lines),
              utf16("Line one\r\nXLine two\r\n"));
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
        EXPECT_EQ(encodeTextFileKeepingLineEnds(c.edited, decoded.form, decoded.lines), c.saved) << c.bytes;
    }
    // Past the comparison's limit of differences the lines between the first and the last
    // difference take the form's line end; the text itself is kept.
    std::string bytes = "first\n", edited = "first\n";
    for (int i = 0; i < 5000; ++i) {
        bytes += "line\r";
        edited += i % 2 ? "changed\n" : "line\n";
    }
    DecodedTextFile many = decodeTextFileForm(bytes);
    std::string saved = encodeTextFileKeepingLineEnds(edited, many.form, many.lines).value_or("");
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
