// RTF written by filters reads right in word processors: every character outside ASCII goes as an
// RTF escape in the document's code page or as "\u", whatever the sheet's text; the sample's export
// of a sheet full of accents, quotes, Greek, Japanese and an emoji read back by the program's own
// RTF reader, as a file, as multiple filtering writes it, and on the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "filters/filter_clipboard.h"
#include "filters/filter_record.h"
#include "filters/rtf_output.h"
#include "richtext/rtf_escapes.h"
#include "richtext/sheet_details.h"
#include "filter_test_support.h"
#include "support/tool_run.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

bool sevenBit(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(RtfEscapes, CharactersOutsideAsciiGoInTheCodePageOrAsUnicode) {
    struct Case {
        std::string rtf, expected;
    } cases[] = {
        // é, the em dash and curly quotes are in Windows-1252; Greek, Japanese and an emoji are not.
        {"{\\rtf1\\ansi Caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9C" "a\xE2\x80\x9D}", "{\\rtf1\\ansi Caf\\'E9 \\'97 \\'93a\\'94}"},
        {"{\\rtf1\\ansi \xCE\xB1\xE6\x97\xA5\xF0\x9F\x98\x80}", "{\\rtf1\\ansi \\u945?\\u26085?\\u-10179?\\u-8704?}"},
        // A document in another code page gets "\u" for every character.
        {"{\\rtf1\\ansi\\ansicpg1251\\deff0 \xC3\xA9}", "{\\rtf1\\ansi\\ansicpg1251\\deff0 \\u233?}"},
        {"{\\rtf1\\mac \xC3\xA9}", "{\\rtf1\\mac \\u233?}"},
        {"{\\rtf1\\ansi\\ansicpg1252 \xC3\xA9}", "{\\rtf1\\ansi\\ansicpg1252 \\'E9}"},
        // A byte that is not UTF-8 is a Windows-1252 character.
        {"{\\rtf1 caf\xE9}", "{\\rtf1 caf\\'E9}"},
        // In another code page, a byte of that page (a Polish letter), which the reader reads so.
        {"{\\rtf1\\ansi\\ansicpg1250 \xB9\xC3\xA9}", "{\\rtf1\\ansi\\ansicpg1250 \\'B9\\u233?}"},
        // Escapes, control symbols and binary data stay as they are.
        {"{\\rtf1 \\'e9\\\\\\{x\\}}", "{\\rtf1 \\'e9\\\\\\{x\\}}"},
        {std::string("{\\rtf1{\\pict\\bin3 \xFF\xC3\xA9}\xC3\xA9}"), "{\\rtf1{\\pict\\bin3 \xFF\xC3\xA9}\\'E9}"},
        {"{\\rtf1\\bin999 \xC3\xA9", "{\\rtf1\\bin999 \xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeRtfCharacters(c.rtf), c.expected) << c.rtf;
}

TEST(RtfEscapes, FilterOutputIsRtfByItsFileOrItsFilter) {
    const std::string rtf = "{\\rtf1\\ansi Caf\xC3\xA9}";
    const std::string escaped = "{\\rtf1\\ansi Caf\\'E9}";
    Filter plain;
    Filter byExtension;
    byExtension.extension = ".RTF";
    Filter byClipFormat;
    byClipFormat.clipFormat = "rich text format";
    EXPECT_EQ(filterOutputAsWritten(plain, "out.rtf", rtf), escaped);
    EXPECT_EQ(filterOutputAsWritten(plain, "out.txt", rtf), rtf);
    EXPECT_EQ(filterOutputAsWritten(byExtension, "", rtf), escaped);
    EXPECT_EQ(filterOutputAsWritten(byClipFormat, "", "\xEF\xBB\xBF\r\n " + rtf), "\r\n " + escaped);
    // Text that is not RTF is left alone whatever its name.
    EXPECT_EQ(filterOutputAsWritten(byExtension, "out.rtf", "Caf\xC3\xA9"), "Caf\xC3\xA9");

    // On the clipboard the RTF goes 7-bit and its plain text reads the characters.
    std::vector<ClipboardPart> parts = filterClipboardParts(byClipFormat, rtf);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].kind, ClipboardPart::Text);
    EXPECT_EQ(parts[0].data, "Caf\xC3\xA9");
    EXPECT_EQ(parts[1].kind, ClipboardPart::Rtf);
    EXPECT_EQ(parts[1].data, escaped);
}

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
const fs::path kSample = SCRIVAN_SAMPLE_DIR;

// A name and notes of characters that a word processor showed wrong when they went into RTF as
// UTF-8: accents, a curly apostrophe and quotes, an em dash, ½, Greek, Japanese and an emoji.
const std::string HardName = "\xC3\x89lodie O\xE2\x80\x99" "Brien \xE2\x80\x94 Caf\xC3\xA9 \xE2\x80\x9C" "Fine\xE2\x80\x9D";
const std::string HardNotes = "na\xC3\xAFve \xC2\xBD groat, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, "
                              "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x8F\xAE";

class SampleRtfExport : public ::testing::Test {
protected:
    int tool(const std::string& arguments) {
        std::string command = scrivan::test::toolPrefix() + " " + arguments + " 2>\"" + folder.at("stderr.txt") + "\"";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string quoted(const fs::path& path) const { return "\"" + path.string() + "\""; }

    // Wenna Ash's sheet with the hard name and notes, unpacked from the sample and packed again.
    std::string hardSheet() {
        EXPECT_EQ(tool("unpack " + quoted(kSample / "Examples" / "Dravik" / "wenna_ash.chr") + " " +
                       quoted(folder.at("wenna.txt"))),
                  0);
        std::string text = fileBytes(folder.at("wenna.txt"));
        auto replace = [&text](const std::string& from, const std::string& to) {
            size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                text.replace(at, from.size(), to);
        };
        replace("edittext \"Wenna Ash\"", "edittext \"" + HardName + "\"");
        replace("notes \"Fares: the Narrows to Saltgate, two groats; a lamplighter rides free.\"",
                "notes \"" + HardNotes + "\"");
        std::string source = folder.write("hard.txt", text);
        EXPECT_EQ(tool("pack " + quoted(source) + " " + quoted(folder.at("hard.chr"))), 0) << fileBytes(folder.at("stderr.txt"));
        return folder.at("hard.chr");
    }

    TempFolder folder{"scrivan-rtf-output"};
};

TEST_F(SampleRtfExport, ReadsBackWithEveryCharacterAsAFileAndFromMultipleFiltering) {
    std::string sheet = hardSheet();
    std::string filter = quoted(kSample / "dravik_export.flt");
    std::string source = "--source " + quoted(kSample);
    ASSERT_EQ(tool("filter " + source + " --out " + quoted(folder.at("hard.rtf")) + " " + filter + " " + quoted(sheet)), 0)
        << fileBytes(folder.at("stderr.txt"));
    // Two sheets go as multiple filtering goes, into one file.
    ASSERT_EQ(tool("filter " + source + " --out " + quoted(folder.at("both.rtf")) + " " + filter + " " + quoted(sheet) +
                   " " + quoted(kSample / "Examples" / "Dravik" / "osric_fenmoor.chr")),
              0)
        << fileBytes(folder.at("stderr.txt"));
    for (const char* name : {"hard.rtf", "both.rtf"}) {
        std::string rtf = fileBytes(folder.at(name));
        EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi")) << name;
        EXPECT_TRUE(sevenBit(rtf)) << name;
        std::optional<std::string> text = rtfToPlainText(rtf);
        ASSERT_TRUE(text) << name;
        EXPECT_NE(text->find(HardName), std::string::npos) << name << ":\n" << *text;
        EXPECT_NE(text->find(HardNotes), std::string::npos) << name << ":\n" << *text;
    }
}
#endif

}  // namespace
}  // namespace scrivan::test
