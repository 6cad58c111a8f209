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

// Files other programs wrote that hold no mark of their form: UTF-16 without a NUL byte (a line of
// ideographs, Hangul and Thai), UTF-8 joined with a Latin-1 file, and 8-bit code pages other than
// Windows-1252. Each reads as what it holds where its bytes tell; where they do not, the reading is
// a guess the window asks about before it writes.
TEST(TextFileForm, FilesWithoutAMarkReadAsWhatTheyHold) {
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD"
                                 "\xE3\x82\xB9\xE3\x83\x88\xE3\x80\x82";
    const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\xEB\xAC\xB8\xEC\x9E\xA5\xEC\x9E\x85\xEB\x8B\x88"
                               "\xEB\x8B\xA4";
    const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
                            "\xE3\x83\x88\xE4\xB8\xAD\xE6\x96\x87\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";
    const std::string thai = "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2";
    const std::string rcaron = "\xC5\x98";
    struct Case {
        const char* what;
        std::string bytes;
        TextFileForm form;
        bool guessed;
        std::string shown;
        std::string edited;  // the text with a letter typed
        std::string saved;
    } cases[] = {
        {"UTF-16 LE ideographs, Hangul and Thai without a NUL", textFile("utf16le_cjk_thai_no_nul.txt"),
         {TextEncoding::Utf16Le, LineEnd::Lf, false}, false, cjk + thai, "X" + cjk + thai,
         utf16Of("X" + cjk + thai, false, false)},
        {"the same, a letter of another script typed", textFile("utf16le_cjk_thai_no_nul.txt"),
         {TextEncoding::Utf16Le, LineEnd::Lf, false}, false, cjk + thai, rcaron + cjk + thai,
         utf16Of(rcaron + cjk + thai, false, false)},
        {"UTF-16 LE Japanese", utf16Of(japanese, false, false), {TextEncoding::Utf16Le, LineEnd::Lf, false}, false,
         japanese, japanese + "X", utf16Of(japanese + "X", false, false)},
        {"UTF-16 LE hiragana", utf16Of("\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA\xE3\x81\xAE\xE3\x81\xBF"
                                       "\xE3\x81\xA7\xE3\x81\x99", false, false),
         {TextEncoding::Utf16Le, LineEnd::Lf, false}, false, "", "", ""},
        {"UTF-16 BE Korean", utf16Of(korean, true, false), {TextEncoding::Utf16Be, LineEnd::Lf, false}, false, korean,
         "", ""},
        {"UTF-16 BE of many scripts", utf16Of(cjk + thai, true, false), {TextEncoding::Utf16Be, LineEnd::Lf, false},
         false, cjk + thai, "", ""},
        // Ideographs and Hangul mixed without a control byte: no text tells which it is.
        {"ideographs, kana and Hangul", utf16Of(cjk, false, false), {TextEncoding::Windows1252, LineEnd::Lf, false},
         true, "", "", ""},
        {"UTF-8 joined with Latin-1", textFile("utf8_joined_latin1.txt"), {TextEncoding::Utf8, LineEnd::Lf, false}, false,
         "Zeile eins: Gr\xC3\xBC\xC3\x9F" "e\nLigne deux: caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e "
         "na\xC3\xAFve \xC3\xA0 la fa\xC3\xA7on\nLine three: end\n",
         "Zeile eins: Gr\xC3\xBC\xC3\x9F" "e\n\xC5\x99Ligne deux: caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e "
         "na\xC3\xAFve \xC3\xA0 la fa\xC3\xA7on\nLine three: end\n",
         "Zeile eins: Gr\xC3\xBC\xC3\x9F" "e\n\xC5\x99Ligne deux: caf\xE9 cr\xE8me br\xFBl\xE9" "e "
         "na\xEFve \xE0 la fa\xE7on\nLine three: end\n"},
        // Czech in Windows-1250 holds bytes Windows-1252 leaves unassigned: a guess.
        {"Windows-1250", textFile("czech_1250.txt"), {TextEncoding::Windows1252, LineEnd::CrLf, false}, true, "", "", ""},
        {"KOI8-R", textFile("russian_koi8r.txt"), {TextEncoding::Windows1252, LineEnd::Lf, false}, false, "", "", ""},
        {"Windows-1252 control bytes", std::string("caf\xE9\x01\x02\0x\n", 9), {TextEncoding::Windows1252, LineEnd::Lf, false},
         true, "", "", ""},
        // Windows-1252 words that read as ideographs two bytes at a time stay Windows-1252, a guess.
        {"Windows-1252 without a blank", "Lebensgef\xFChlsstra\xDF" "en", {TextEncoding::Windows1252, LineEnd::Lf, false},
         true, "", "", ""},
        {"Windows-1252 ideograph look-alikes", "ma\xEFs\xE9taits", {TextEncoding::Windows1252, LineEnd::Lf, false},
         true, "", "", ""},
        {"Windows-1252 words written together", "Jo\xE3oStra\xDF" "ebr\xFBl\xE9" "ena\xEFv",
         {TextEncoding::Windows1252, LineEnd::Lf, false}, true, "", "", ""},
        {"Windows-1252 with blanks", "Stra\xDF" "e \xFC" "ber Gr\xFC\xDF" "en", {TextEncoding::Windows1252, LineEnd::Lf, false},
         false, "", "", ""},
        {"Windows-1252 capitals", "\xC7" "AF\xC9\xAB\xCA" "TRE\xBB", {TextEncoding::Windows1252, LineEnd::Lf, false},
         true, "", "", ""},
    };
    for (const Case& c : cases) {
        DecodedTextFile decoded = decodeTextFileForm(c.bytes);
        EXPECT_EQ(decoded.form, c.form) << c.what;
        EXPECT_EQ(decoded.guessed, c.guessed) << c.what;
        if (!c.shown.empty())
            EXPECT_EQ(editorText(decoded), c.shown) << c.what;
        if (!c.edited.empty())
            EXPECT_EQ(encodeEditedTextFile(c.edited, decoded.form, decoded, c.bytes), c.saved) << c.what;
        EXPECT_EQ(encodeEditedTextFile(editorText(decoded), decoded.form, decoded, c.bytes), c.bytes) << c.what;
    }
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
