// The formatted text layout on the recording canvas: 96 pixels per inch, and a font of 12 points
// (size 240) is 16 pixels: 8 pixels a character, lines 20 pixels high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "print/recording_canvas.h"
#include "print/text_format.h"
#include "print/text_layout.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Sets just the face and the size, so each test changes only the properties it is about. Sizes and
// distances are in twentieths of a point, which at 96 pixels per inch makes 15 units a pixel: 240
// gives 16.
TextProperties mono(int16_t size = 240) {
    TextProperties format;
    format.face = "Mono";
    format.size = size;
    return format;
}

// What one call of layoutText left behind, copied out of the canvas so that tests can compare
// plain values after the canvas is gone.
struct Laid {
    std::string placed;  // "x,y text" of every run, joined by " | "
    std::string rest;    // the text not laid out
    std::vector<std::string> commands;
    std::vector<CanvasText> runs;
    DevicePoint end;
};

// Lays the text out once on a fresh canvas, so nothing recorded by an earlier call shows up in the
// result. State passes between calls only through "working", and only when "resume" is set as
// well.
Laid lay(const std::string& text, const TextProperties& format, DeviceRect rect, bool draw = true,
         bool midParagraph = false, TextProperties* working = nullptr, bool resume = false) {
    RecordingCanvas canvas;
    LayoutRequest request;
    request.text = text.c_str();
    request.base = &format;
    request.working = working;
    request.resume = resume;
    request.midParagraph = midParagraph;
    request.draw = draw;
    request.rect = rect;
    Laid laid;
    request.position = &laid.end;
    // The position is read as the starting point and overwritten with the end point, so it must be
    // set before the call. The start is the top of the box, whatever its left edge.
    laid.end = {0, rect.top};
    const char* rest = layoutText(canvas, request);
    EXPECT_NE(rest, nullptr);
    // The result points into the caller's text, so it is copied here while that text still lives.
    // The fallback keeps a null result from crashing the string after the check above has reported
    // it.
    laid.rest = rest ? rest : "(null)";
    laid.commands = canvas.loose.commands;
    laid.runs = canvas.loose.texts;
    for (const CanvasText& run : canvas.loose.texts) {
        if (!laid.placed.empty())
            laid.placed += " | ";
        laid.placed += formatText("%d,%d %s", run.origin.x, run.origin.y, run.text.c_str());
    }
    return laid;
}

// A box 100 pixels wide holds 12 characters: "aaa bbb ccc" takes 88 and a fourth word would pass
// the edge. A box 39 high holds one line of 20, not two. A box too short for any line still takes
// the first, so that a caller who loops over the rest gets on; after formatting lines that
// exception does not apply, since consuming them was progress already.
TEST(TextLayout, WordsWrapAndWhatDoesNotFitIsReturned) {
    struct Case {
        const char* what;
        std::string text;
        DeviceRect rect;
        const char* placed;
        const char* rest;
    } cases[] = {
        {"wrapped at blanks", "aaa bbb ccc dddd", {0, 0, 100, 100}, "0,0 aaa bbb ccc | 0,20 dddd", ""},
        {"the box ends", "aaa bbb ccc dddd eee", {0, 0, 100, 39}, "0,0 aaa bbb ccc", "dddd eee"},
        {"shorter than a line: the first line goes in", "aaa bbb ccc dddd", {0, 0, 100, 10}, "0,0 aaa bbb ccc",
         "dddd"},
        {"formatting lines before a box too short", "@bold\r\nHello", {0, 0, 100, 10}, "", "Hello"},
        {"the last line of a full box", "a\rb\rc", {0, 0, 100, 40}, "0,0 a | 0,20 b", "c"},
        {"a word wider than the column is cut", "abcdefghijkl", {10, 5, 50, 200}, "10,5 abcde | 10,25 fghij | 10,45 kl",
         ""},
        {"a column narrower than a character", "abc", {0, 0, 4, 200}, "0,0 a | 0,20 b | 0,40 c", ""},
        {"line ends: CR LF, CR, and LF as a character", "one\r\ntwo\rthree\nfour", {0, 0, 200, 200},
         "0,0 one | 0,20 two | 0,40 three\nfour", ""},
        {"blanks at a line end are dropped", "aaaa bbbb      cccc", {0, 0, 80, 200}, "0,0 aaaa bbbb | 0,20 cccc", ""},
        {"empty paragraphs take their lines", "a\r\n\r\nb", {0, 0, 80, 200}, "0,0 a | 0,40 b", ""},
    };
    for (const Case& c : cases) {
        Laid drawn = lay(c.text, mono(), c.rect);
        EXPECT_EQ(drawn.placed, c.placed) << c.what;
        EXPECT_EQ(drawn.rest, c.rest) << c.what;
        // Measuring must break the text exactly where drawing does and end at the same point, yet
        // put nothing on the canvas; otherwise a caller who measures first would draw something
        // else.
        Laid measured = lay(c.text, mono(), c.rect, false);
        EXPECT_EQ(measured.rest, c.rest) << c.what << " (measured)";
        EXPECT_TRUE(measured.commands.empty()) << c.what;
        EXPECT_EQ(measured.end, drawn.end) << c.what;
    }
}

// Alignment 1 is right, 2 centred and 3 justified. The blank at which a line wraps is not counted
// among its breaks: "aa bb cc dd" has three, although a fourth blank follows it in the text.
TEST(TextLayout, AlignmentAndJustification) {
    TextProperties format = mono();
    format.alignment = 3;
    Laid justified = lay("aa bb cc dd ee ff\r\nx y", format, {0, 0, 100, 200});
    EXPECT_EQ(justified.placed, "0,0 aa bb cc dd | 0,20 ee ff | 0,40 x y");
    ASSERT_EQ(justified.runs.size(), 3u);
    EXPECT_EQ(justified.runs[0].justifyExtra, 12);  // 100 - 88 over the three blanks left in the line
    EXPECT_EQ(justified.runs[0].justifyBreaks, 3);
    EXPECT_EQ(justified.runs[1].justifyBreaks, 0);  // the last line of its paragraph
    EXPECT_EQ(justified.runs[2].justifyBreaks, 0);

    // Five characters fit in 40 pixels, so the word is cut into "abcde", "fghij" and "klmn". With
    // no blank to widen, there is nothing to share the spare pixels among.
    Laid unbroken = lay("abcdefghijklmn", format, {0, 0, 40, 200});
    for (const CanvasText& run : unbroken.runs)
        EXPECT_EQ(run.justifyBreaks, 0);  // lines without blanks stay left-aligned

    format.alignment = 1;
    // Right-aligned, a run starts at the right edge less its width: 110 - 16 = 94 and 110 - 32 =
    // 78. Centred, it starts at 10 + (100 - 16) / 2 = 52 and 10 + (100 - 24) / 2 = 48.
    EXPECT_EQ(lay("ab\r\nabcd", format, {10, 0, 110, 200}).placed, "94,0 ab | 78,20 abcd");
    format.alignment = 2;
    EXPECT_EQ(lay("ab\r\nabc", format, {10, 0, 110, 200}).placed, "52,0 ab | 48,20 abc");
}

// The first indent is measured from the column's edge and is not added to the left indent: the
// first line starts at 16, not at 24.
TEST(TextLayout, IndentsAndParagraphs) {
    TextProperties format = mono();
    format.firstIndent = 240;  // 16 pixels
    format.leftIndent = 120;   // 8 pixels
    EXPECT_EQ(lay("aaa bbb ccc\r\nddd", format, {0, 0, 80, 200}).placed,
              "16,0 aaa bbb | 8,20 ccc | 16,40 ddd");
    // Text that goes on in the middle of a paragraph gets the left indent on its first line too,
    // as a continuation in a new box must not look like a new paragraph.
    EXPECT_EQ(lay("aaa bbb ccc", format, {0, 0, 80, 200}, true, true).placed, "8,0 aaa bbb | 8,20 ccc");
}

TEST(TextLayout, ColumnsFillOneAfterTheOther) {
    TextProperties format = mono();
    format.columns = 2;
    // The division leaves one pixel over, and it goes into the gap: the second column starts at
    // 211 - 100 = 111, not at 110.
    format.columnSpacing = 150;  // 10 pixels: columns of (211 - 10) / 2 = 100
    Laid laid = lay("a\rb\rc\rd\re", format, {0, 0, 211, 40});
    EXPECT_EQ(laid.placed, "0,0 a | 0,20 b | 111,0 c | 111,20 d");  // the last column against the right edge
    EXPECT_EQ(laid.rest, "e");

    // A gap wider than the box leaves the columns no width. The whole text comes back and the user
    // is told, whereas a box without width is passed over silently; the count of one message at
    // the end checks that.
    format.columnSpacing = 4500;  // 300 pixels
    test::ScriptedHost host;
    Laid zero = lay("abc", format, {0, 0, 211, 40});
    EXPECT_EQ(zero.rest, "abc");
    EXPECT_EQ(host.lastText(), "Zero column width");
    EXPECT_EQ(lay("abc", mono(), {50, 0, 50, 40}).rest, "abc");  // no width: nothing laid out, no message
    EXPECT_EQ(host.messages.size(), 1u);
}

// The box holds four lines of 20 pixels. A need that is met exactly still fits: after "a" there
// are 60 pixels left for three lines. The formatting line is consumed even when it moves the text
// on, so the rest starts at "c" and the same need is not asked again in the next box.
TEST(TextLayout, NeedAndKeepNextMoveTheRestOn) {
    TextProperties format = mono();
    // Room for four lines; after two, a need of three lines does not fit.
    Laid need = lay("a\rb\r@need 3ln\rc\rd", format, {0, 0, 100, 80});
    EXPECT_EQ(need.placed, "0,0 a | 0,20 b");
    EXPECT_EQ(need.rest, "c\rd");
    Laid fits = lay("a\r@need 3ln\rc\rd", format, {0, 0, 100, 80});
    EXPECT_EQ(fits.placed, "0,0 a | 0,20 c | 0,40 d");
    // keepnext needs two lines: after three lines of four, only one is left.
    Laid keep = lay("a\rb\rc\r@keepnext\rd\re", format, {0, 0, 100, 80});
    EXPECT_EQ(keep.placed, "0,0 a | 0,20 b | 0,40 c");
    EXPECT_EQ(keep.rest, "d\re");
    // In columns the rest goes to the next column.
    format.columns = 2;
    EXPECT_EQ(lay("a\rb\r@need 3ln\rc", format, {0, 0, 200, 80}).placed, "0,0 a | 0,20 b | 100,0 c");
}

TEST(TextLayout, DefaultTabsAndTabStops) {
    TextProperties format = mono();
    // The default interval of 720 twips is 48 pixels, at least two pixels on.
    format.firstIndent = 90;  // 6 pixels: "aaaaa" ends at 46
    EXPECT_EQ(lay("aaaaa\tb", format, {0, 0, 300, 100}).placed, "6,0 aaaaa | 48,0 b");
    // From 47 the stop at 48 is only one pixel away, so the tab goes on to the next one, at 96.
    format.firstIndent = 105;  // 7 pixels: ends at 47
    EXPECT_EQ(lay("aaaaa\tb", format, {0, 0, 300, 100}).placed, "7,0 aaaaa | 96,0 b");

    TextProperties stops = mono();
    // "12" is 16 pixels wide and starts at 80, which puts the decimal point on the stop.
    stops.tabs = {{1440, 3}};  // decimal at 96
    EXPECT_EQ(lay("x\t12.50", stops, {0, 0, 300, 100}).placed, "0,0 x | 80,0 12.50");
    // "abc" starts at 96 - 24 = 72. The second tab finds no stop left and falls back to the
    // default interval: the next multiple of 48 after 96 is 144.
    stops.tabs = {{1440, 1}};  // right at 96
    EXPECT_EQ(lay("x\tabc\tz", stops, {0, 0, 300, 100}).placed, "0,0 x | 72,0 abc | 144,0 z");
    stops.tabs = {{1440, 2}};  // centred at 96
    EXPECT_EQ(lay("x\tabcd", stops, {0, 0, 300, 100}).placed, "0,0 x | 80,0 abcd");
    // A negative position counts from the right edge: 300 - 48 = 252, and "cc" starts 16 pixels
    // before that.
    stops.tabs = {{720, 0}, {-720, 1}};  // left at 48, right 48 from the right edge (252)
    EXPECT_EQ(lay("a\tb\tcc", stops, {0, 0, 300, 100}).placed, "0,0 a | 48,0 b | 236,0 cc");
    // "ab..." takes 40 pixels; one more letter would make 48 and touch the stop.
    stops.tabs = {{720, 0}};
    // Text that runs into the stop is cut with "..." to end before it.
    EXPECT_EQ(lay("abcdefgh\tz", stops, {0, 0, 300, 100}).placed, "0,0 ab... | 48,0 z");
    // A stop beyond the column acts at its right edge less one.
    stops.tabs = {{14400, 0}};
    EXPECT_EQ(lay("a\tb", stops, {0, 0, 100, 100}).placed, "0,0 a | 99,0 b");
}

// "99" ends at 99, the right edge less one, so it starts at 83, while the text before it would
// reach 88. Wrapped, "99" stands beside the last line of that text; cut, "aaa bbb..." takes 80
// pixels and stays clear of it.
TEST(TextLayout, WrappingTabsWrapTheTextBeforeThem) {
    TextProperties format = mono();
    format.tabs = {{-1, 1}};  // right at the right edge
    format.flags = TextWrapTabs;
    // "aaa bbb ccc" runs into the right-aligned "99": the words wrap, "99" stays at the right.
    Laid laid = lay("aaa bbb ccc\t99", format, {0, 0, 100, 100});
    EXPECT_EQ(laid.placed, "0,0 aaa bbb | 0,20 ccc | 83,20 99");
    format.flags = 0;  // cut instead
    EXPECT_EQ(lay("aaa bbb ccc\t99", format, {0, 0, 100, 100}).placed, "0,0 aaa bbb... | 83,0 99");
}

TEST(TextLayout, FormattingLinesChangeTheWorkingCopy) {
    TextProperties format = mono();
    TextProperties working;
    // The box is full after "b", but the colour line that follows is still applied and consumed,
    // so the working copy is ready for "c" in the next box.
    Laid laid = lay("a\r\n@bold\r\nb\r\n@textcolor 255 0 0\r\nc", format, {0, 0, 100, 40}, true, false, &working);
    EXPECT_EQ(laid.placed, "0,0 a | 0,20 b");
    ASSERT_EQ(laid.runs.size(), 2u);
    EXPECT_EQ(laid.runs[0].font.weight, 400);
    EXPECT_EQ(laid.runs[1].font.weight, 700);
    EXPECT_EQ(laid.rest, "c");  // the formatting line after the last line end is applied here
    EXPECT_TRUE(working.style & TextBold);
    // Red is in the low byte, so "255 0 0" is 0x0000FF.
    EXPECT_EQ(working.textColor, 0x0000FFu);
    // A later call that resumes keeps the working copy; one that starts afresh does not.
    Laid resumed = lay(laid.rest, format, {0, 0, 100, 40}, true, false, &working, true);
    ASSERT_EQ(resumed.runs.size(), 1u);
    EXPECT_EQ(resumed.runs[0].font.weight, 700);
    EXPECT_EQ(resumed.runs[0].color, 0x0000FFu);
    // The working copy is still bold from the calls before; without "resume" it is set afresh from
    // the base format.
    EXPECT_EQ(lay("c", format, {0, 0, 100, 40}, true, false, &working, false).runs[0].font.weight, 400);
    // "@" inside a line is text.
    EXPECT_EQ(lay("a @bold", format, {0, 0, 100, 40}).placed, "0,0 a @bold");
}

TEST(TextLayout, RulesAndBackground) {
    TextProperties format = mono();
    // A vertical rule is drawn only when its end is known, at the next "vline" or at the bottom of
    // the box, so it is recorded after the text beside it. The horizontal rule takes no height:
    // "d" starts at the same 60. Pen widths are cut to whole pixels, 2pt being 2.67 and drawn as
    // 2. The background is filled before its text, or it would cover it.
    Laid laid = lay("@vline 1pt 0.5in\r\na\r\nb\r\n@vline 1pt 1in\r\nc\r\n@hline 0 2pt\r\n@bgcolor 0 0 255\r\nd",
                    format, {0, 0, 200, 200});
    std::vector<std::string> expected = {
        "text 0,0 \"a\" Mono/-16/400 #000000",
        "text 0,20 \"b\" Mono/-16/400 #000000",
        "line 48,0-48,40 pen 1 #000000",  // the first rules end where the second "vline" stands
        "text 0,40 \"c\" Mono/-16/400 #000000",
        "line 0,60-200,60 pen 2 #000000",
        "fillrect 0,60,200,80 #ff0000",
        "text 0,60 \"d\" Mono/-16/400 #000000",
        "line 96,40-96,200 pen 1 #000000",
    };
    EXPECT_EQ(laid.commands, expected);
}

// Rotation is in tenths of a degree, and the first line starts at the corner that the turn makes
// the top left: bottom left for 900, bottom right for 1800, top right for 2700. There the second
// line lies 20 pixels to the left of the first. For 4500 nothing is laid out and the whole text
// comes back.
TEST(TextLayout, RotatedTextTurnsInTheBox) {
    TextProperties format = mono();
    format.rotation = 900;
    Laid up = lay("ab cd", format, {10, 20, 60, 100});  // 80 high: the lines run up over 80 pixels
    EXPECT_EQ(up.placed, "10,100 ab cd");
    EXPECT_EQ(up.runs[0].font.escapement, 900);
    format.rotation = 1800;
    EXPECT_EQ(lay("ab", format, {10, 20, 60, 100}).placed, "60,100 ab");
    format.rotation = 2700;
    EXPECT_EQ(lay("ab\rcd", format, {10, 20, 60, 100}).placed, "60,20 ab | 40,20 cd");
    format.rotation = 4500;
    EXPECT_EQ(lay("ab", format, {10, 20, 60, 100}).rest, "ab");
}

TEST(TextLayout, AStartingPositionAndTheLineHeight) {
    TextProperties format = mono();
    format.lineSpacing = 450;  // 30 pixels
    RecordingCanvas canvas;
    std::string text = "a\rb\rc";
    // Starting at 35 with lines of 30, "a" and "b" end at 95; "c" would reach 125 and pass the
    // bottom at 100. The position then holds 95, where a further call could go on.
    DevicePoint position{0, 35};
    LayoutRequest request;
    request.text = text.c_str();
    request.base = &format;
    request.draw = true;
    request.rect = {0, 0, 100, 100};
    request.position = &position;
    const char* rest = layoutText(canvas, request);
    EXPECT_STREQ(rest, "c");
    EXPECT_EQ(canvas.loose.texts.size(), 2u);
    EXPECT_EQ(canvas.loose.texts[1].origin, (DevicePoint{0, 65}));
    EXPECT_EQ(position, (DevicePoint{0, 95}));
}

TEST(TextProperties, FontsAndMeasurements) {
    TextProperties format = mono(240);
    format.style = TextBold | TextUnderline;
    format.rotation = 900;
    FontRequest font = createTextFont(96, format);
    // 240 / 1440 of an inch is 16 pixels at 96 per inch and 100 at 600; the height is given as a
    // negative number.
    EXPECT_EQ(font.height, -16);
    EXPECT_EQ(font.weight, 700);
    EXPECT_TRUE(font.underline);
    EXPECT_FALSE(font.italic);
    EXPECT_EQ(font.escapement, 900);
    EXPECT_EQ(createTextFont(600, format).height, -100);

    // At most two decimals are shown and trailing zeros are dropped: 1000 / 1440 = 0.694 gives
    // "0.69in", 1440 / 567 = 2.5397 gives "2.54cm". Zero keeps its unit.
    struct Shown { int unit; int16_t twips; const char* text; } shown[] = {
        {MeasureInches, 1440, "1in"}, {MeasureInches, 720, "0.5in"}, {MeasureInches, 1000, "0.69in"},
        {MeasureCentimetres, 567, "1cm"}, {MeasurePoints, 30, "1.5pt"}, {MeasureCentimetres, 1440, "2.54cm"},
        {MeasureCentimetres, 0, "0cm"}, {MeasureInches, 0, "0in"}, {MeasureInches, -720, "-0.5in"},
    };
    for (const Shown& s : shown)
        EXPECT_EQ(formatMeasure(s.unit, s.twips), s.text);

    test::ScriptedHost host;
    // A number without a unit takes the unit passed in, here centimetres: 2 * 567 = 1134.
    // Fractions of a twip are cut, so 0.33pt, which is 6.6, reads as 6. Blank text is zero and no
    // error.
    struct Read { const char* text; int16_t twips; } reads[] = {
        {"2", 1134}, {"2 in", 2880}, {"1.5in", 2160}, {"10pt", 200}, {"0.33pt", 6}, {"", 0}, {"  ", 0},
        {"2 CM", 1134}, {"-1in", -1439}, {"22.7in", 32688},
    };
    for (const Read& r : reads)
        EXPECT_EQ(readMeasure(r.text, MeasureCentimetres), r.twips) << r.text;
    EXPECT_TRUE(host.messages.empty());
    // The result must fit 16 bits: 22.7in is 32688 and passes above, 23in would be 33120. "inf",
    // "nan" and a number too large to hold count as numbers and are refused by their range, not as
    // unrecognizable.
    struct Refused { const char* text; const char* message; } refused[] = {
        {"2 mm", "Invalid measurement: mm"},
        {"in", "Unrecognizable measurement"},
        {"23in", "Measurement out of range: 23in"},
        {"-58cm", "Measurement out of range: -58cm"},
        {"1e999", "Measurement out of range: 1e999"},
        {"inf", "Measurement out of range: inf"},
        {"nan pt", "Measurement out of range: nan pt"},
    };
    for (const Refused& r : refused) {
        // Cleared for each text, so that the message checked below cannot be one left by the text
        // before.
        host.messages.clear();
        EXPECT_FALSE(readMeasure(r.text, MeasureCentimetres)) << r.text;
        EXPECT_EQ(host.lastText(), r.message);
    }
}

}  // namespace
}  // namespace scrivan
