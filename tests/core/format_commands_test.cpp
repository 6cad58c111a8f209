// The formatting commands of filter text: the table, measurements, the filter escapes, and each
// command's effect on text properties, with the messages of refused lines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "richtext/format_commands.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// The strict comparison refuses duplicate names as well as a wrong order. Each name must also be
// found in upper case, and must not be found with a letter in front of it.
TEST(FormatCommands, TableIsSortedAndHoldsEachIdOnce) {
    std::set<int> ids;
    // An empty view sorts before every non-empty name, so the first entry passes the comparison
    // without a special case.
    std::string_view previous;
    for (const FormatCommand& command : formatCommands()) {
        EXPECT_LT(previous, command.name);
        previous = command.name;
        ids.insert(command.id);
        // The conversion below subtracts letter codes, so it works only for names made of
        // lower-case letters. A digit or a hyphen in a name would become some other character and
        // the look-up would fail.
        std::string upper(command.name);
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        EXPECT_EQ(lookupFormatCommand(command.name), command.id);
        EXPECT_EQ(lookupFormatCommand(upper), command.id);
        EXPECT_EQ(lookupFormatCommand("x" + upper), 0);
    }
    // 32 different ids with a lowest of 1 and a highest of 32 leave no gaps. Adding a command
    // means changing both numbers here.
    EXPECT_EQ(ids.size(), 32u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 32);
}

TEST(FormatCommands, FormattingLinesNeedAnAtSignAndACommand) {
    // Blanks before the at sign are skipped and case is ignored, but the command must follow the
    // sign directly and match as a whole word, so "@ bold" and "@boldly" give 0.
    struct Case { const char* line; int id; } cases[] = {
        {"@bold\r\n", CmdBold}, {" \t@Font 'x' 10pt", CmdFont}, {"@tabs", CmdTabs}, {"xbold", 0},
        {"@ bold", 0},          {"@unknown", 0},                {"", 0},            {"@boldly", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isFormattingLine(c.line), c.id) << c.line;
    EXPECT_EQ(filterCommandOfLine("xbold"), CmdBold);  // the first character is dropped, whatever it is
    EXPECT_EQ(filterCommandOfLine("\xC3\xA9" "bold"), CmdBold);  // a whole character
    EXPECT_EQ(filterCommandOfLine("  @Trans x y\r\n"), CmdTrans);
    // Directives such as "@foreach" and "@if" are not in the command table, so they give 0 just as
    // plain text does.
    for (const char* other : {"@foreach(Skills)", "@if x", "@", "plain text", ""})
        EXPECT_EQ(filterCommandOfLine(other), 0) << other;
    EXPECT_TRUE(isFilterOnlyCommand(CmdTrans));
    EXPECT_FALSE(isFilterOnlyCommand(CmdFont));
}

TEST(FormatCommands, Measurements) {
    // Results are in twips: 1440 to the inch, 20 to the point and 567 to the centimetre. Line
    // counts come back negated, so "3ln" is -3 and "-2l" is 2. Halves round away from zero:
    // 0.125pt is 2.5 twips and gives 3. Only the unit itself is consumed, so "0.5inch" leaves
    // "ch".
    struct Case { const char* text; int16_t twips; const char* rest; } cases[] = {
        {"1.5in", 2160, ""}, {"2.54cm", 1440, ""}, {"12pt", 240, ""}, {"3ln", -3, ""}, {"300", 300, ""},
        {"abc", 0, "abc"},   {"1i", 1440, ""},     {"2\" x", 2880, " x"}, {"1c", 567, ""}, {"1p", 20, ""},
        {"2l", -2, ""},      {"  1in rest", 1440, " rest"}, {"-1in", -1440, ""}, {"32767", 32767, ""},
        {"1i 2", 1440, " 2"}, {"10p", 200, ""},    {"  -2l", 2, ""},     {"0.5inch", 720, "ch"},
        {"-1.5in", -2160, ""}, {"-0.3pt", -6, ""}, {"0.125pt", 3, ""},   {"-0.125pt", -3, ""},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a call that succeeds without writing its result is noticed.
        int16_t twips = 99;
        std::optional<std::string_view> rest = parseMeasure(c.text, twips);
        // The rest is dereferenced below, so a refusal has to end the test here.
        ASSERT_TRUE(rest) << c.text;
        EXPECT_EQ(twips, c.twips) << c.text;
        EXPECT_EQ(*rest, c.rest) << c.text;
    }
    // Refused are texts without a number and results outside 16 bits: 23 * 1440 = 33120 is above
    // 32767. The output keeps its old value.
    for (const char* refused : {"", "   ", "  \t", "32768", "99999", "23in", "-23in"}) {
        int16_t twips = 99;
        EXPECT_FALSE(parseMeasure(refused, twips)) << refused;
        EXPECT_EQ(twips, 99);
    }
}

TEST(FormatCommands, FilterEscapesDecodeAndEncodeBack) {
    // A backslash before a character without a meaning of its own gives that character, as in
    // "\<". A raw carriage return ends the decoding, and a lone backslash at the end is dropped.
    struct Case { std::string_view text; std::string_view decoded; } cases[] = {
        {"a\\\\b", "a\\b"}, {"\\t\\n\\r\\b", "\t\n\r\b"}, {"\\<\\ x", "< x"},
        {"cut\rhere", "cut"},    {"end\\", "end"},              {"\xC3\xA9", "\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeFilterEscapes(c.text), c.decoded) << c.text;
    std::string every;
    // Covers every ASCII character except zero. The carriage return among them must be written as
    // an escape, or decoding would stop at it and lose the rest.
    for (int c = 1; c < 128; ++c)
        every.push_back(static_cast<char>(c));
    EXPECT_EQ(decodeFilterEscapes(encodeFilterEscapes(every)), every);
    EXPECT_EQ(encodeFilterEscapes("a\tb\\"), "a\\tb\\\\");
}

TEST(FormatCommands, CommandsSetTextProperties) {
    // One set of properties runs through the whole test, so later checks depend on what earlier
    // lines left behind. Lines inserted in the middle can change the results further down.
    TextProperties tp;
    EXPECT_EQ(parseFormatCommand("@bold", tp), CmdBold);
    EXPECT_EQ(parseFormatCommand("@italic\r\n", tp), CmdItalic);
    EXPECT_EQ(tp.style, TextBold | TextItalic);
    EXPECT_EQ(parseFormatCommand("@plain", tp), CmdPlain);
    EXPECT_EQ(tp.style, 0);
    EXPECT_EQ(parseFormatCommand("@bolditalic", tp), CmdBoldItalic);
    EXPECT_EQ(tp.style, TextBold | TextItalic);

    EXPECT_EQ(parseFormatCommand("@font 'Arial' 10pt bi", tp), CmdFont);
    EXPECT_EQ(tp.face, "Arial");
    EXPECT_EQ(tp.size, 200);
    EXPECT_EQ(tp.style, TextBold | TextItalic);
    // Double quotes work like single ones and blanks may separate the style letters. The letters
    // replace the style, so the bold and italic of the line before are gone.
    parseFormatCommand("@font \"Times New Roman\" 12pt u s", tp);
    EXPECT_EQ(tp.face, "Times New Roman");
    EXPECT_EQ(tp.style, TextUnderline | TextStrikeout);
    parseFormatCommand("@face " + std::string(40, 'x'), tp);
    // The face is cut to 31 characters, here from 40.
    EXPECT_EQ(tp.face.size(), 31u);

    parseFormatCommand("@tabs 0 1in 1 2in 3 -1in", tp);
    ASSERT_EQ(tp.tabs.size(), 3u);
    EXPECT_EQ(tp.tabs[1].position, 2880);
    EXPECT_EQ(tp.tabs[1].kind, 1);
    // A negative tab position is kept at this level; it is the text reader that drops such stops.
    EXPECT_EQ(tp.tabs[2].position, -1440);
    parseFormatCommand("@tabs 2 720 1", tp);  // the pair without a position ends the list
    ASSERT_EQ(tp.tabs.size(), 1u);
    // Each pair is a width followed by a position, the reverse of "@tabs", where the position also
    // comes second but a kind leads.
    parseFormatCommand("@vline 10 1in 20 -2in", tp);
    ASSERT_EQ(tp.vlines.size(), 2u);
    EXPECT_EQ(tp.vlines[1].width, 20);
    EXPECT_EQ(tp.vlines[1].position, -2880);
    parseFormatCommand("@vline 20 1in > x", tp);  // a pair that reads no character ends the list
    ASSERT_EQ(tp.vlines.size(), 1u);

    parseFormatCommand("@textcolor 255 128 1", tp);
    // Red goes into the lowest byte: 255, 128 and 1 become FF, 80 and 01, read from the right.
    EXPECT_EQ(tp.textColor, 0x0180FFu);
    // An incomplete text colour leaves the old colour in force, whereas an incomplete background
    // colour further down switches the background off.
    parseFormatCommand("@textcolor 1 2", tp);
    EXPECT_EQ(tp.textColor, 0x0180FFu);
    parseFormatCommand("@bgcolor 1 2 3", tp);
    EXPECT_EQ(tp.bgColorSet, 1);
    EXPECT_EQ(tp.bgColor, 0x030201u);
    parseFormatCommand("@bgcolor 1 2", tp);
    EXPECT_EQ(tp.bgColorSet, 0);

    parseFormatCommand("@parinfo 0.5in 2", tp);
    EXPECT_EQ(tp.firstIndent, 720);
    EXPECT_EQ(tp.alignment, 2);
    parseFormatCommand("@leftindent 1cm", tp);
    EXPECT_EQ(tp.leftIndent, 567);
    parseFormatCommand("@firstindent 2ln", tp);
    // A negative value stands for a number of lines instead of twips, as it does for "@need"
    // below.
    EXPECT_EQ(tp.firstIndent, -2);
    parseFormatCommand("@deftab 360", tp);
    EXPECT_EQ(tp.defTab, 360);
    parseFormatCommand("@need 3ln", tp);
    EXPECT_EQ(tp.need, -3);
    parseFormatCommand("@columns 2 360", tp);
    EXPECT_EQ(tp.columns, 2);
    EXPECT_EQ(tp.columnSpacing, 360);
    parseFormatCommand("@wraptab 3", tp);
    EXPECT_EQ(tp.flags, TextWrapTabs);
    parseFormatCommand("@hline 1 10 2in", tp);
    EXPECT_EQ(tp.hlineMode, 1);
    EXPECT_EQ(tp.hlineWidth, 10);
    EXPECT_EQ(tp.hlineLength, 2880);
    // The last two numbers are read as hexadecimal, so "22" gives 0x22 and "ff" gives 0xFF.
    parseFormatCommand("@fontinfo 10pt 3 22 ff", tp);
    EXPECT_EQ(tp.size, 200);
    EXPECT_EQ(tp.style, 3);
    EXPECT_EQ(tp.pitchAndFamily, 0x22);
    EXPECT_EQ(tp.charset, 0xFF);

    // These commands are recognised and return their ids, yet leave the face and the style as they
    // were. An unknown command returns 0, which differs from the -1 of a refused line.
    TextProperties untouched = tp;
    EXPECT_EQ(parseFormatCommand("@clipformat Rich Text Format", tp), CmdClipFormat);
    EXPECT_EQ(parseFormatCommand("@margins 1in 1in 1in 1in", tp), CmdMargins);
    EXPECT_EQ(parseFormatCommand("@keepnext", tp), CmdKeepNext);
    EXPECT_EQ(parseFormatCommand("@xbold", tp), 0);
    EXPECT_EQ(tp.face, untouched.face);
    EXPECT_EQ(tp.style, untouched.style);
}

TEST(FormatCommands, RefusedFontLinesReportTheirMessage) {
    test::ScriptedHost host;
    TextProperties tp;
    // Both refusals happen before the face is stored, so it is still empty after them.
    EXPECT_EQ(parseFormatCommand("@font Arial 10pt", tp), -1);
    EXPECT_EQ(parseFormatCommand("@font 'Arial 10pt", tp), -1);
    EXPECT_EQ(tp.face, "");
    EXPECT_EQ(parseFormatCommand("@font 'Arial' 10pt bx", tp), CmdFont);  // accepted up to the bad letter
    EXPECT_EQ(tp.style, TextBold);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text, "Unknown quoting character in @font: A");
    EXPECT_EQ(host.messages[0].caption, "Filter Error");
    EXPECT_EQ(host.messages[1].text, "Missing end quote in @font");
    EXPECT_EQ(host.messages[2].text, "Unknown font style: x");
}

// The reporter lambda captures nothing, so the messages go to a variable outside the test.
std::vector<std::string> reported;

TEST(FormatCommands, AnInstalledReporterTakesTheMessages) {
    test::ScriptedHost host;
    FormatErrorReporter previous = setFormatErrorReporter([](const std::string& m) { reported.push_back(m); });
    TextProperties tp;
    EXPECT_EQ(parseFormatCommand("@font \xC3\xA9t\xC3\xA9'", tp), -1);
    // The previous reporter goes back before the first ASSERT, because a failing ASSERT leaves the
    // test at once and the lambda would stay installed for the tests after it.
    setFormatErrorReporter(previous);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Unknown quoting character in @font: \xC3\xA9");  // the whole character
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace scrivan
