// The filter-output reader: text lines and formatting lines into the model, the starting formats
// from a page setup, and the RTF that results; and the converter around it.
#include <gtest/gtest.h>

#include <string>

#include "richtext/filter_text_reader.h"
#include "richtext/rtf_converter.h"
#include "richtext/rtf_reader.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Reads into a fresh model, so no format or font carries over from one call to the next. A null
// setup leaves the reader to its own starting formats. EXPECT rather than ASSERT is used because
// the function returns a value.
RichTextModel readText(std::string_view text, const PageSetup* setup = nullptr) {
    RichTextModel model;
    EXPECT_EQ(readFilterText(text, setup, model), 0);
    return model;
}

// Sizes in the model count half-points, so the starting 24 is 12 points. The font table already
// holds the starting font at index 0, although no line names one.
TEST(FilterTextReader, FormattingLinesBecomeRunsAndLeaveTheText) {
    RichTextModel m = readText("@bold\r\nName\r\n");
    EXPECT_EQ(m.text, "Name\r\n");
    ASSERT_EQ(m.runs.size(), 1u);
    EXPECT_EQ(m.runs[0].start, 0);
    EXPECT_EQ(m.runs[0].format.bold, 1);
    EXPECT_EQ(m.runs[0].format.size, 24);
    EXPECT_TRUE(m.formatted);
    ASSERT_EQ(m.fonts.size(), 1u);
    EXPECT_EQ(m.fonts[0].face, "Courier New");

    // The second line has a command name after its first character, but that character is not an
    // at sign. The line therefore stays in the text with its leading spaces, and the model is not
    // marked as formatted.
    RichTextModel plain = readText("Just text\r\n  xbold is text too\r\n");
    EXPECT_FALSE(plain.formatted);
    EXPECT_EQ(plain.text, "Just text\r\n  xbold is text too\r\n");
}

TEST(FilterTextReader, CommandsChangeTheFormatsInForce) {
    // The host has to exist before the read, because it collects the message of the refused font
    // line at the end of the text.
    test::ScriptedHost host;
    RichTextModel m = readText(
        "@bolditalic\r\na\r\n@plain\r\n@italic\r\nb\r\n@font 'Arial' 10pt bu\r\nc\r\n@face ARIAL\r\n@face Georgia\r\n"
        "d\r\n@font 'Serif'\r\ne\r\n@leftindent 1in\r\n@firstindent 0.5in\r\nf\r\n@parinfo 2in 2\r\n@keepnext\r\ng\r\n"
        "@parinfo 0 7\r\n@need 2ln\r\n@columns 2 100\r\n@hline 1 10 1in\r\nh\r\ni\r\n@font Arial\r\n");
    EXPECT_EQ(m.text, "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\n");
    // Courier New is the starting font at index 0. "@face ARIAL" finds the Arial entry despite the
    // different case, so only Arial, Georgia and Serif are added.
    ASSERT_EQ(m.fonts.size(), 4u);
    EXPECT_EQ(m.fonts[1].face, "Arial");
    EXPECT_EQ(m.fonts[2].face, "Georgia");
    EXPECT_EQ(m.fonts[3].face, "Serif");
    // Starts are offsets in the cleaned text, where a letter with its CR LF takes 3, hence 0, 3,
    // 6, 9 and 12. "@face Georgia" changes the font alone and keeps 10 points, bold and underline.
    // "@font 'Serif'" has no style letters and so clears bold and underline.
    struct Run { int32_t start; int font; int size; int bold; int italic; int underline; } runs[] = {
        {0, 0, 24, 1, 1, 0}, {3, 0, 24, 0, 1, 0}, {6, 1, 20, 1, 0, 1}, {9, 2, 20, 1, 0, 1}, {12, 3, 20, 0, 0, 0}};
    ASSERT_EQ(m.runs.size(), std::size(runs));
    for (size_t i = 0; i < std::size(runs); ++i) {
        const CharFormat& f = m.runs[i].format;
        EXPECT_EQ(m.runs[i].start, runs[i].start) << i;
        EXPECT_EQ(f.font, runs[i].font) << i;
        EXPECT_EQ(f.size, runs[i].size) << i;  // a font line without a size keeps the size
        EXPECT_EQ(f.bold, runs[i].bold) << i;
        EXPECT_EQ(f.italic, runs[i].italic) << i;
        EXPECT_EQ(f.underline, runs[i].underline) << i;
    }
    // The lines "a" to "e" share the first paragraph entry; "f", "g", "h" and "i" each open a new
    // one because a paragraph setting changed before them.
    ASSERT_EQ(m.paragraphs.size(), 5u);
    EXPECT_EQ(m.paragraphs[1].start, 15);  // "f": left indent 1440, first line 720 from the left edge
    EXPECT_EQ(m.paragraphs[1].format.leftIndent, 1440);
    // The model holds the first line relative to the left indent, while the commands measure it
    // from the edge: 720 - 1440 = -720.
    EXPECT_EQ(m.paragraphs[1].format.firstIndent, -720);
    EXPECT_EQ(m.paragraphs[2].start, 18);  // "g": centred, kept with the next line
    // "@parinfo 2in" gives 2880 from the edge, and 2880 - 1440 = 1440. The left indent set before
    // "f" is still in force.
    EXPECT_EQ(m.paragraphs[2].format.firstIndent, 1440);
    EXPECT_EQ(m.paragraphs[2].format.alignment, ParagraphCentred);
    EXPECT_EQ(m.paragraphs[2].format.keepNext, 1);
    EXPECT_EQ(m.paragraphs[3].start, 21);  // "h": alignment 7 ignored, "need" keeps it with the next
    // "@parinfo 0" puts the first line at the edge: 0 - 1440 = -1440. The measurement is taken
    // even though the alignment on the same line is not.
    EXPECT_EQ(m.paragraphs[3].format.firstIndent, -1440);
    EXPECT_EQ(m.paragraphs[3].format.alignment, ParagraphCentred);
    EXPECT_EQ(m.paragraphs[3].format.keepNext, 1);
    EXPECT_EQ(m.paragraphs[4].start, 24);  // "i": keep with next lasts one line
    EXPECT_EQ(m.paragraphs[4].format.keepNext, 0);
    ASSERT_EQ(host.messages.size(), 1u);  // the refused font line changes nothing
    EXPECT_EQ(host.messages[0].text, "Unknown quoting character in @font: A");
}

TEST(FilterTextReader, TabStopsTakeTheFirst32FromTheLeft) {
    std::string tabs = "@tabs";
    // Builds 40 pairs of kind and position. The kinds cycle through 1, 2, 3, 0, and the positions
    // rise from 100 to 4000.
    for (int i = 1; i <= 40; ++i)
        tabs += " " + std::to_string(i % 4) + " " + std::to_string(i * 100);
    // The second "@tabs" line replaces the whole list, so none of the 32 stops before it reach the
    // paragraph of "y".
    RichTextModel m = readText(tabs + "\r\nx\r\n@tabs 0 -1in 1 1in 2 2in 3 3in 0 -5\r\ny\r\n");
    ASSERT_EQ(m.paragraphs.size(), 2u);
    const ParagraphFormat& many = m.paragraphs[0].format;
    EXPECT_EQ(many.tabCount, 32);
    // The last stop kept is the one with i = 32, at 32 * 100 = 3200; those from 3300 to 4000 no
    // longer fit.
    EXPECT_EQ(tabPosition(many.tabs[31]), 3200);
    const ParagraphFormat& mixed = m.paragraphs[1].format;  // stops counted from the right edge are dropped
    ASSERT_EQ(mixed.tabCount, 3);
    EXPECT_EQ(mixed.tabs[0], makeTabStop(1440, TabRight));
    EXPECT_EQ(mixed.tabs[1], makeTabStop(2880, TabCentred));
    EXPECT_EQ(mixed.tabs[2], makeTabStop(4320, TabDecimal));
}

// The text has no formatting lines, so the formats checked here come from the setup alone.
TEST(FilterTextReader, PageSetupGivesTheStartingFormats) {
    PageSetup setup;
    TextProperties& tp = setup.textProperties;
    tp.face = "Arial";
    // Text properties measure the size in twips and the model in half-points: 200 twips are 10
    // points, which become 20.
    tp.size = 200;
    tp.style = TextBold | TextUnderline;
    tp.leftIndent = 720;
    // Measured from the edge here as well, so the model gets 360 - 720 = -360.
    tp.firstIndent = 360;
    tp.tabs = {{1440, 2}};
    RichTextModel m = readText("x", &setup);
    // The face of the setup takes index 0 itself; Courier New is not added beside it.
    ASSERT_EQ(m.fonts.size(), 1u);
    EXPECT_EQ(m.fonts[0].face, "Arial");
    EXPECT_EQ(m.runs[0].format.size, 20);
    EXPECT_EQ(m.runs[0].format.bold, 1);
    EXPECT_EQ(m.runs[0].format.italic, 0);
    EXPECT_EQ(m.runs[0].format.underline, 1);
    ASSERT_EQ(m.paragraphs.size(), 1u);
    EXPECT_EQ(m.paragraphs[0].format.leftIndent, 720);
    EXPECT_EQ(m.paragraphs[0].format.firstIndent, -360);
    EXPECT_EQ(m.paragraphs[0].format.tabs[0], makeTabStop(1440, TabCentred));

    tp.size = 0;  // a page setup without a size gives 12 points, not a size of 0
    EXPECT_EQ(readText("x", &setup).runs[0].format.size, 24);
}

TEST(FilterTextReader, LineEndsAndCodePage) {
    // A lone carriage return stays inside its line, while a lone line feed is turned into CR LF.
    // Bytes that are valid UTF-8 pass unchanged, and empty input gives empty text without an
    // error.
    struct Case { const char* text; const char* model; } cases[] = {
        {"@bold\nName\nNext", "Name\r\nNext"},  // a line feed alone ends a line as CR LF does
        {"a\rb", "a\rb"},
        {"caf\xE9\r\n", "caf\xC3\xA9\r\n"},  // a byte that is no UTF-8 is read as Windows-1252
        {"\xCE\xB1\r\n", "\xCE\xB1\r\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readText(c.text).text, c.model) << c.text;
}

TEST(FilterTextReader, FilterOutputAsRtf) {
    RtfConverter converter;
    converter.readFilterText("@font 'Arial' 10pt b\r\nName\r\n@plain\r\n@leftindent 1in\r\nText\r\n", nullptr);
    EXPECT_TRUE(converter.formatted());
    // The starting font is listed although no text uses it, because the font numbers are indexes
    // into the model's table. The second line writes only what changed: the indent and the end of
    // bold.
    EXPECT_EQ(converter.writeRtf(),
              "{\\rtf\\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl\r\n{\\f0\\fnil\\fcharset0 Courier New;}"
              "{\\f1\\fnil\\fcharset0 Arial;}}\r\n\\plain\\pard\\f1\\fs20\\b Name\\par\r\n\\pard\\li1440\\b0 Text\\par\r\n\r\n}");
    EXPECT_EQ(converter.takePlainText(), "Name\r\nText\r\n");
}

TEST(RtfConverter, PlainTextIsTakenOut) {
    RtfConverter converter;
    // A \line becomes a lone CR and a \par becomes CR LF, which is how the plain text keeps the
    // two kinds of break apart.
    ASSERT_EQ(converter.readRtf("{\\rtf1 One\\line two\\tab three\\par}"), RtfOk);
    EXPECT_TRUE(converter.formatted());
    EXPECT_EQ(converter.plainText(), "One\rtwo\tthree\r\n");
    // The tab is written as a space, and the text after the closing \par counts as one more,
    // empty, paragraph.
    EXPECT_EQ(converter.writeHtml(), "<p>One<br>\r\ntwo three</p>\r\n<p></p>\r\n");
    // Taking the text empties the converter, so the HTML has to be written before this call.
    EXPECT_EQ(converter.takePlainText(), "One\rtwo\tthree\r\n");
    EXPECT_EQ(converter.plainText(), "");
}

}  // namespace
}  // namespace scrivan
