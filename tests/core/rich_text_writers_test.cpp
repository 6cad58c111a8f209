// The HTML, RTF and plain-text writers: their exact output on small models, and RTF that the reader
// reads back writing the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "richtext/html_writer.h"
#include "richtext/plain_text_writer.h"
#include "richtext/rtf_converter.h"
#include "richtext/rich_text_model.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace scrivan {
namespace {

// Pins the exact output of the three rich-text writers on small models, so a change to what a
// writer emits has to be matched in the literals here. Models come either from RTF parsed by
// read() or from appendText() calls closed by endParagraph(), with single(), indented() and
// aligned() as shortcuts. The HTML tests come first, then the RTF and plain-text ones, and the
// last tests put one model through several writers. Round-trip tests write a model, read the
// result and write it again, expecting the same bytes. This constant is the opening of the
// expected RTF; its group stays open, so each full expectation ends with its own "}".
const std::string RtfHeader = "{\\rtf\\ansi\\ansicpg1252";

// Uses EXPECT and not ASSERT because a function that returns a value cannot hold a fatal
// assertion; after a failed parse the test goes on with whatever model was built.
RichTextModel read(std::string_view rtf) {
    RichTextModel model;
    EXPECT_EQ(readRtf(rtf, model), RtfOk) << rtf;
    return model;
}

// Sizes are in half-points, so 24 is 12 points. That is also RTF's default size, which is why text
// in size 24 gets no size word or size attribute in the expectations below.
CharFormat format(int font, int size, int bold = 0, int italic = 0, int underline = 0) {
    CharFormat f;
    f.font = font;
    f.size = size;
    f.bold = static_cast<uint8_t>(bold);
    f.italic = static_cast<uint8_t>(italic);
    f.underline = static_cast<uint8_t>(underline);
    return f;
}

// A model of one paragraph in one format.
RichTextModel single(std::string_view text, const CharFormat& character, const ParagraphFormat& paragraph = {}) {
    // The text goes in first and endParagraph() then gives its format to what was appended. No
    // "\r\n" is added, so this is a last paragraph without an end mark: the RTF gets no \par and
    // the HTML no empty paragraph after it.
    RichTextModel m;
    m.appendText(text, character);
    m.endParagraph(paragraph);
    return m;
}

// Indents are in twips, 1440 to the inch, so 720 is half an inch.
ParagraphFormat indented(int32_t leftIndent) {
    ParagraphFormat p;
    p.leftIndent = leftIndent;
    return p;
}

// The other fields keep their defaults, so alignment is the one property the writers have to
// express.
ParagraphFormat aligned(int32_t alignment) {
    ParagraphFormat p;
    p.alignment = alignment;
    return p;
}

TEST(HtmlWriter, ParagraphsIndentsAndAlignment) {
    const CharFormat plain = format(0, 24);
    // A left indent gives one blockquote per 720 twips, rounded up: 720 gives one, 721 and 1440
    // give two, and a negative indent none. Text that ends in \par has an empty paragraph after
    // it, hence the closing "<p></p>". Justified text is written as left-aligned. No line break
    // follows a closing blockquote, so the next paragraph starts on the same line.
    struct Case { RichTextModel model; const char* html; } cases[] = {
        {RichTextModel{}, "<p></p>\r\n"},
        {read("One\\par Two\\par"), "<p>One</p>\r\n<p>Two</p>\r\n<p></p>\r\n"},
        {single("a", plain, indented(1440)), "<blockquote><blockquote><p>a</p>\r\n</blockquote></blockquote>"},
        {single("a", plain, indented(720)), "<blockquote><p>a</p>\r\n</blockquote>"},
        {single("a", plain, indented(721)), "<blockquote><blockquote><p>a</p>\r\n</blockquote></blockquote>"},
        {single("a", plain, indented(-720)), "<p>a</p>\r\n"},
        {single("a", plain, aligned(ParagraphRight)), "<p align=\"right\">a</p>\r\n"},
        {single("a", plain, aligned(ParagraphCentred)), "<p align=\"center\">a</p>\r\n"},
        {single("a", plain, aligned(ParagraphJustified)), "<p align=\"left\">a</p>\r\n"},
        {read("\\par x"), "<p></p>\r\n<p>x</p>\r\n"},  // a paragraph end before any character is kept
        {read("\\li1440 a\\par\\pard b"), "<blockquote><blockquote><p>a</p>\r\n</blockquote></blockquote><p>b</p>\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeHtml(c.model), c.html) << c.html;
}

TEST(HtmlWriter, CharacterFormatsAndFontTags) {
    RichTextModel arial = single("Hi", format(1, 20));
    arial.fonts = {{"Times", 0}, {"Arial", 1}};
    EXPECT_EQ(writeHtml(arial), "<p><font size=\"2\" face=\"Arial\">Hi</font></p>\r\n");

    // Each run shows one rule of the font tag. "c" is in size 22, which falls in HTML size 3 like
    // the default 24, so its tag has a face and no size. 48 is the last value of size 6 and 49 the
    // first of size 7. Font 5 differs from the default and so opens a tag, but there is no face to
    // name, which leaves a bare <font>.
    RichTextModel m;
    m.fonts = {{"Times", 0}, {"Arial", 1}};
    m.appendText("a", format(0, 24, 1));
    m.appendText("b", format(0, 24, 0, 1, 1));
    m.appendText("c", format(1, 22));
    m.appendText("d", format(0, 48));
    m.appendText("e", format(0, 49));
    m.appendText("f", format(5, 24));  // a font the table does not hold
    m.endParagraph({});
    EXPECT_EQ(writeHtml(m), "<p><b>a</b><i><u>b</u></i><font face=\"Arial\">c</font><font size=\"6\">d</font>"
                            "<font size=\"7\">e</font><font>f</font></p>\r\n");

    EXPECT_EQ(writeHtml(read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Serif;}}\\f0 Plain text.\\par}")),
              "<p>Plain text.</p>\r\n<p></p>\r\n");  // no size given: no font tag
}

// Tags close before a paragraph ends and open again inside the next one, innermost first.
TEST(HtmlWriter, TagsNestAndNeverCrossParagraphs) {
    // The nesting order from the outside is b, i, u, font. When an outer format ends, the inner
    // ones close and open again: in the third case </i></b> is followed by a new <i>. In the
    // fourth, underline starting inside a sized run closes the font tag and reopens it within <u>,
    // while the later return to \fs24 closes the font alone. Empty paragraphs get no tags even
    // while bold is on, and \line keeps tags open because it does not end the paragraph.
    struct Case { const char* rtf; const char* html; } cases[] = {
        {"{\\rtf1 Bold {\\b x}\\par}", "<p>Bold <b>x</b></p>\r\n<p></p>\r\n"},
        {"\\b a\\par b\\b0 c", "<p><b>a</b></p>\r\n<p><b>b</b>c</p>\r\n"},
        {"\\b\\i a\\b0 b\\i0 c", "<p><b><i>a</i></b><i>b</i>c</p>\r\n"},
        {"\\i\\fs40 a\\ul b\\fs24 c", "<p><i><font size=\"6\">a</font><u><font size=\"6\">b</font>c</u></i></p>\r\n"},
        {"\\b\\par\\par x", "<p></p>\r\n<p></p>\r\n<p><b>x</b></p>\r\n"},
        {"\\b a\\line b", "<p><b>a<br>\r\nb</b></p>\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeHtml(read(c.rtf)), c.html) << c.rtf;
}

TEST(HtmlWriter, BulletedParagraphsAreListItems) {
    // The \pn group marks its paragraph and those after it until \pard, so "c" is an item without
    // a group of its own. The 720 indent of the items gives no blockquote inside the list. The
    // empty text after the last \par is a plain paragraph, not an item, though no \pard came
    // before it.
    const char* rtf = "a\\par{\\*\\pn\\pnlvlblt}\\li720 b\\par c\\par\\pard d\\par{\\*\\pn\\pnlvlblt}e\\par";
    EXPECT_EQ(writeHtml(read(rtf)), "<p>a</p>\r\n<ul><li>b</li>\r\n<li>c</li>\r\n</ul><p>d</p>\r\n"
                                     "<ul><li>e</li>\r\n</ul><p></p>\r\n");
}

TEST(HtmlWriter, HtmlSizesByHalfPoints) {
    // Each HTML size reaches up to a bound in half-points, and a value just above the bound goes
    // to the next size: 16 is size 1 and 17 is size 2, 36 is size 5 and 37 is size 6. Zero falls
    // in the smallest size and anything past 48 in the largest.
    struct Case { int32_t halfPoints; int size; } cases[] = {
        {0, 1}, {16, 1}, {17, 2}, {20, 2}, {21, 3}, {24, 3}, {28, 4}, {36, 5}, {37, 6}, {48, 6}, {49, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(htmlFontSize(c.halfPoints), c.size) << c.halfPoints;
}

TEST(HtmlWriter, TextEscapesAndFaceNamesInAttributes) {
    // A tab becomes a blank, and "\r", the model's line break within a paragraph, becomes <br>.
    // The fractions and the multiplication sign go as named entities, while the accented letter
    // stays UTF-8.
    EXPECT_EQ(writeHtml(single("a&b<c>d\te\rf \xC2\xBC\xC2\xBD\xC2\xBE\xC3\x97\xC3\xA9", format(0, 24))),
              "<p>a&amp;b&lt;c&gt;d e<br>\r\nf &frac14;&frac12;&frac34;&times;\xC3\xA9</p>\r\n");
    RichTextModel m = single("x", format(1, 24));
    // An unescaped quote in the face name would end the attribute early.
    m.fonts = {{"A&B \"<x>\"", 1}};
    EXPECT_EQ(writeHtml(m), "<p><font face=\"A&amp;B &quot;&lt;x&gt;&quot;\">x</font></p>\r\n");
}

TEST(RtfWriter, HeaderFontTableAndCharacterFormats) {
    // Without fonts there is no font table, and no \deff word either.
    EXPECT_EQ(writeRtf(RichTextModel{}), RtfHeader + "\\plain\\pard\r\n}");

    RichTextModel arial = single("Hi", format(1, 20));
    arial.fonts = {{"Times", 0}, {"Arial", 1}};
    EXPECT_EQ(writeRtf(arial), RtfHeader + "\\deff0\r\n{\\fonttbl\r\n{\\f0\\fnil\\fcharset0 Times;}"
                                           "{\\f1\\fnil\\fcharset0 Arial;}}\r\n\\plain\\pard\\f1\\fs20 Hi\r\n}");

    // Only differences from the run before are written: going from "a" to "b" turns bold off and
    // italic and underline on, in one string of words. The blank after the last word delimits it
    // and is not text.
    RichTextModel m;
    m.appendText("a", format(0, 24, 1));
    m.appendText("b", format(0, 24, 0, 1, 1));
    m.appendText("c", format(0, 24));
    m.endParagraph({});
    EXPECT_EQ(writeRtf(m), RtfHeader + "\\plain\\pard\\b a\\b0\\i\\ul b\\i0\\ul0 c\r\n}");

    RichTextModel face = single("x", format(0, 24));
    // Within the font table ";" ends a name and braces delimit its group, so braces and
    // backslashes in a face need escapes just as they do in text.
    face.fonts = {{"Caf\xC3\xA9 {A}\\", 0}};
    EXPECT_EQ(writeRtf(face), RtfHeader + "\\deff0\r\n{\\fonttbl\r\n{\\f0\\fnil\\fcharset0 Caf\\'E9 \\{A\\}\\\\;}}\r\n"
                                          "\\plain\\pard x\r\n}");
}

TEST(RtfWriter, TextEscapesAndParagraphFormats) {
    // Both characters are in Windows-1252, the page the header declares, so they go as single
    // bytes: the euro sign is 80 there.
    EXPECT_EQ(writeRtf(single("a{b}c\xC3\xA9\xE2\x82\xAC", format(0, 24))),
              RtfHeader + "\\plain\\pard a\\{b\\}c\\'E9\\'80\r\n}");
    EXPECT_EQ(writeRtf(single("a\tb\rc\\d \xCE\xB1\xF0\x9F\x98\x80", format(0, 24))),
              RtfHeader + "\\plain\\pard a\\tab b\\line\r\nc\\\\d \\u945?\\u-10179?\\u-8704?\r\n}");
    // A lone "\n" is a character and not a paragraph end, which is "\r\n" in the model. It has to
    // be escaped, since the reader drops raw line breaks.
    EXPECT_EQ(writeRtf(single("a\nb\x01", format(0, 24))), RtfHeader + "\\plain\\pard a\\'0Ab\\'01\r\n}");

    ParagraphFormat first;
    first.alignment = ParagraphCentred;
    first.firstIndent = -360;
    first.leftIndent = 720;
    first.rightIndent = 100;
    first.keepNext = 1;
    first.spaceAfter = 120;
    first.spaceBefore = 240;
    // tabCount says how many entries of tabs are in use. The stops are written in array order, not
    // sorted, so 100 comes after 4320; a left stop has no word for its kind.
    first.tabCount = 4;
    first.tabs[0] = makeTabStop(1440, TabCentred);
    first.tabs[1] = makeTabStop(2880, TabRight);
    first.tabs[2] = makeTabStop(4320, TabDecimal);
    first.tabs[3] = makeTabStop(100, TabLeft);
    RichTextModel m;
    m.appendText("a\r\n", format(0, 24));
    m.endParagraph(first);
    // The same format again writes no paragraph words, because RTF carries them over \par. The
    // third paragraph differs, so it starts with \pard and then lists just its own properties.
    m.appendText("b\r\n", format(0, 24));
    m.endParagraph(first);
    m.appendText("c", format(0, 24));
    m.endParagraph(aligned(ParagraphJustified));
    EXPECT_EQ(writeRtf(m), RtfHeader + "\\plain\\pard\\qc\\fi-360\\li720\\ri100\\keep\\sa120\\sb240"
                                       "\\tqc\\tx1440\\tqr\\tx2880\\tqdec\\tx4320\\tx100 a\\par\r\nb\\par\r\n"
                                       "\\pard\\qj c\r\n}");
}

TEST(RtfWriter, TheDefaultFontCarriesNoFontWord) {
    RichTextModel m;
    m.fonts = {{"Serif", 0}, {"Sans", 2}};
    m.document.defaultFont = 2;
    m.appendText("a", format(2, 24));
    m.appendText("b", format(0, 24));
    m.endParagraph({});
    std::string rtf = writeRtf(m);
    EXPECT_EQ(rtf, RtfHeader + "\\deff2\r\n{\\fonttbl\r\n{\\f0\\fnil\\fcharset0 Serif;}{\\f2\\fnil\\fcharset0 Sans;}}\r\n"
                               "\\plain\\pard a\\f0 b\r\n}");
    // The first run has no font word, so reading it back as font 2 depends on \deff2 being taken
    // up by \plain.
    RichTextModel again = read(rtf);
    ASSERT_EQ(again.runs.size(), 2u);
    EXPECT_EQ(again.runs[0].format.font, 2);
    EXPECT_EQ(again.runs[1].format.font, 0);
}

TEST(RtfWriter, BulletedParagraphsCarryTheirMark) {
    // The mark goes out twice: as a list in the list table, and as \listtext before each item for
    // readers without lists. The input's symbol byte B7 comes out as 95, the Windows-1252 bullet.
    // "b" repeats its \listtext but not its paragraph words, and \pard takes "c" out of the list.
    RichTextModel m = read("{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2{\\pntxtb\\'B7}}\\li720\\sl360\\slmult1 a\\par b\\par\\pard c");
    EXPECT_EQ(writeRtf(m), RtfHeader + "{\\*\\listtable\r\n{\\list\\listtemplateid1\\listsimple1{\\listlevel\\levelnfc23"
                                       "\\levelnfcn23\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1{\\leveltext\\'01\\'95;}"
                                       "{\\levelnumbers;}\\fi-360\\li720}\\listid1}\r\n}{\\*\\listoverridetable{\\listoverride"
                                       "\\listid1\\listoverridecount0\\ls1}}\r\n\\plain\\pard\\li720\\sl360\\slmult1\\ls1\\ilvl0"
                                       "{\\listtext\\'95\\tab}a\\par\r\n{\\listtext\\'95\\tab}b\\par\r\n\\pard c\r\n}");
}

TEST(PlainTextWriter, BulletedParagraphsStartWithTheirMark) {
    struct Case { const char* rtf; const char* text; } cases[] = {
        {"a\\par b", "a\r\nb"},
        {"{\\*\\pn\\pnlvlblt}a\\par b\\par\\pard c\\par", "\xE2\x80\xA2\ta\r\n\xE2\x80\xA2\tb\r\nc\r\n"},
        {"x\\par{\\*\\pn\\pnlvlblt}y\\par", "x\r\n\xE2\x80\xA2\ty\r\n"},
    };
    for (const Case& c : cases) {
        RtfConverter converter;
        ASSERT_EQ(converter.readRtf(c.rtf), RtfOk);
        EXPECT_EQ(writePlainText(converter.model()), c.text) << c.rtf;
        // Taking the text hands over what the writer gives and leaves plainText() empty
        // afterwards.
        EXPECT_EQ(converter.takePlainText(), c.text) << c.rtf;
        EXPECT_TRUE(converter.plainText().empty());
    }
}

// Colours and numbered lists: each writer gives them in its own form, and the RTF reads back to them.
TEST(RichTextWriters, ColoursAndNumberedParagraphs) {
    // The empty first entry of the colour table is the automatic colour, so \cf1 is red and \cf0
    // goes back. The \pard ends the first list, so "again" counts from 1.
    RichTextModel m = read("{\\colortbl;\\red255\\green0\\blue0;}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}one "
                           "\\cf1 red\\cf0\\par two\\par\\pard plain\\par{\\*\\pn\\pnlvlbody\\pndec}again\\par");
    EXPECT_EQ(writePlainText(m), "1.\tone red\r\n2.\ttwo\r\nplain\r\n1.\tagain\r\n");
    EXPECT_EQ(writeHtml(m), "<ol><li>one <font color=\"#FF0000\">red</font></li>\r\n<li>two</li>\r\n</ol>"
                            "<p>plain</p>\r\n<ol><li>again</li>\r\n</ol><p></p>\r\n");
    std::string rtf = writeRtf(m);
    EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\listtext 2.\\tab}"), std::string::npos) << rtf;
    RichTextModel again = read(rtf);
    EXPECT_EQ(again.text, m.text);
    // The runs are the text before "red", "red" itself, and everything after it. Paragraph entries
    // record changes of format, so the two items of the first list share one entry and three
    // remain.
    ASSERT_EQ(again.runs.size(), 3u);
    EXPECT_EQ(again.runs[1].format.color, 0xFF0000);
    EXPECT_EQ(again.runs[2].format.color, AutomaticColor);
    ASSERT_EQ(again.paragraphs.size(), 3u);
    EXPECT_EQ(again.paragraphs[0].format.bullet, NumberMark);
    EXPECT_EQ(again.paragraphs[1].format.bullet, NoListMark);
    EXPECT_EQ(writeRtf(again), rtf);
}

// Each list numbers its own items from its own start, across a list nested in it; the next list
// starts again. Every writer gives those numbers, and the RTF reads back to the same lists.
TEST(RichTextWriters, ListsKeepTheirStartLevelAndCount) {
    // Items with the same list number count on together, whatever stands between them, and each
    // repeats the start of its list. The "\r\n" has to be appended before endParagraph() so that
    // it belongs to the paragraph being closed.
    auto paragraph = [](RichTextModel& m, std::string_view text, int32_t mark, int32_t list, int32_t level,
                        int32_t start) {
        ParagraphFormat p;
        p.bullet = mark;
        p.list = list;
        p.listLevel = level;
        p.listStart = start;
        m.appendText(text, format(0, 24));
        m.appendPlain("\r\n");
        m.endParagraph(p);
    };
    // As a browser's HTML has it: <ol start="3"> third, fourth <ul> two bullets </ul>, fifth </ol>,
    // then <ol type="a"> alpha, beta </ol>.
    RichTextModel m;
    paragraph(m, "third", NumberMark, 1, 0, 3);
    paragraph(m, "fourth", NumberMark, 1, 0, 3);
    paragraph(m, "inner", BulletMark, 2, 1, 1);
    paragraph(m, "inner bold", BulletMark, 2, 1, 1);
    paragraph(m, "fifth", NumberMark, 1, 0, 3);
    paragraph(m, "alpha", NumberMark, 3, 0, 1);
    paragraph(m, "beta", NumberMark, 3, 0, 1);
    paragraph(m, "after", NoListMark, 0, 0, 1);
    paragraph(m, "seven", NumberMark, 4, 0, 7);
    m.appendText("end", format(0, 24));
    m.endParagraph({});

    // List 1 starts at 3 and goes on to 5 after the nested bullets, since "fifth" carries the same
    // list number. "alpha" follows directly but is in list 3, so it counts from 1. A tab per level
    // goes before the mark of a nested item.
    EXPECT_EQ(writePlainText(m), "3.\tthird\r\n4.\tfourth\r\n\t\xE2\x80\xA2\tinner\r\n\t\xE2\x80\xA2\tinner bold\r\n"
                                 "5.\tfifth\r\n1.\talpha\r\n2.\tbeta\r\nafter\r\n7.\tseven\r\nend");
    // The nested list sits inside the <li> of "fourth", which closes only after </ul>. A start
    // attribute is written only where the start is not 1.
    EXPECT_EQ(writeHtml(m), "<ol start=\"3\"><li>third</li>\r\n<li>fourth<ul><li>inner</li>\r\n<li>inner bold</li>\r\n</ul>"
                            "</li>\r\n<li>fifth</li>\r\n</ol><ol><li>alpha</li>\r\n<li>beta</li>\r\n</ol><p>after</p>\r\n"
                            "<ol start=\"7\"><li>seven</li>\r\n</ol><p>end</p>\r\n");

    // Each list is a list of the table with an override of its own, so a word processor numbers it
    // apart; the numbers also go as text for readers without lists.
    std::string rtf = writeRtf(m);
    // In \leveltext the first byte is the length: 02 stands for two characters, the placeholder 00
    // for the number of level 0 and the point.
    for (const char* part : {"\\levelstartat3{\\leveltext\\'02\\'00.;}", "\\levelstartat7", "\\listid4}",
                             "\\ls4\\ilvl0{\\listtext 7.\\tab}seven", "\\ls2\\ilvl1{\\listtext\\'95\\tab}inner", "{\\listtext 5.\\tab}fifth",
                             "\\ls3\\ilvl0{\\listtext 1.\\tab}alpha"})
        EXPECT_NE(rtf.find(part), std::string::npos) << part << "\n" << rtf;
    RichTextModel again = read(rtf);
    EXPECT_EQ(again.text, m.text);
    EXPECT_EQ(writePlainText(again), writePlainText(m));
    ASSERT_EQ(again.paragraphs.size(), m.paragraphs.size());
    // The formats include the list number, level and start, so this also holds the reader to the
    // same list numbers that the writer was given.
    for (size_t i = 0; i < m.paragraphs.size(); ++i)
        EXPECT_EQ(again.paragraphs[i].format, m.paragraphs[i].format) << i;
    EXPECT_EQ(writeRtf(again), rtf);

    // A list may start at 0 or below: its item numbered 0 is an item like the others.
    RichTextModel low;
    // The second list starts at -1, so its second item is numbered 0 by counting, while "zero"
    // gets 0 as its start. Neither may be taken for an item without a number.
    paragraph(low, "zero", NumberMark, 1, 0, 0);
    paragraph(low, "one", NumberMark, 1, 0, 0);
    paragraph(low, "minus one", NumberMark, 2, 0, -1);
    paragraph(low, "naught", NumberMark, 2, 0, -1);
    const std::string lowText = "0.\tzero\r\n1.\tone\r\n-1.\tminus one\r\n0.\tnaught\r\n";
    EXPECT_EQ(writePlainText(low), lowText);
    EXPECT_EQ(writeHtml(low), "<ol start=\"0\"><li>zero</li>\r\n<li>one</li>\r\n</ol><ol start=\"-1\"><li>minus one</li>\r\n"
                              "<li>naught</li>\r\n</ol><p></p>\r\n");
    std::string lowRtf = writeRtf(low);
    EXPECT_NE(lowRtf.find("\\ls1\\ilvl0{\\listtext 0.\\tab}zero"), std::string::npos) << lowRtf;
    EXPECT_NE(lowRtf.find("{\\listtext 0.\\tab}naught"), std::string::npos) << lowRtf;
    RichTextModel lowAgain = read(lowRtf);
    EXPECT_EQ(writePlainText(lowAgain), lowText);
    ASSERT_EQ(lowAgain.paragraphs.size(), low.paragraphs.size());
    for (size_t i = 0; i < low.paragraphs.size(); ++i)
        EXPECT_EQ(lowAgain.paragraphs[i].format, low.paragraphs[i].format) << i;

    // Stored details of before keep their numbers: each run of numbered paragraphs counts from 1.
    RichTextModel old = read("{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent0{\\pntxta .}}{\\pntext 1.\\tab}a\\par"
                             "{\\pntext 2.\\tab}b\\par\\pard c\\par{\\*\\pn\\pnlvlbody\\pnstart4}d\\par");
    EXPECT_EQ(writePlainText(old), "1.\ta\r\n2.\tb\r\nc\r\n4.\td\r\n");
}

// RTF that the reader read and the writer wrote reads back to the same model and writes the same bytes.
TEST(RtfWriter, WrittenRtfReadsBackToTheSameBytes) {
    const char* inputs[] = {
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Hello \\b world\\b0\\par}",
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Serif;}{\\f1 Sans;}}\\par\\li720\\fi-360\\qj  two  blanks\\tab\\line"
        "\\'e9\\'96\\u945?\\{\\}\\\\\\par\\pard\\keep\\sa60\\i last}",
        "plain \\b bold {\\i bold italic} \\plain\\ul under\\ulnone\\par\\par\\par end",
        "\\b a\\b0\\bin2 \r\nb",  // a run that starts with a paragraph end from raw bytes
        "\\tqr\\tx2000\\tx3000{\\*\\pn\\pnlvlblt} one\\tab two\\par\\pard\\qc\\sl480\\slmult1 three\\par",
    };
    // The inputs are not in the writer's own form, so the bytes are compared between the first and
    // the second writing, not with the input. The text is checked against the input as well, since
    // content lost in the first writing would leave the two writings equal.
    for (const char* input : inputs) {
        std::string written = writeRtf(read(input));
        RichTextModel model = read(written);
        EXPECT_EQ(writeRtf(model), written) << input;
        EXPECT_EQ(model.text, read(input).text) << input;
    }
}

}  // namespace
}  // namespace scrivan
