// The RTF reader: the model it builds (text, runs, paragraphs, fonts), every property word with its
// default, characters, skipped destinations, and its error codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "richtext/plain_text_writer.h"
#include "richtext/rich_text_model.h"
#include "richtext/rtf_keywords.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace scrivan {
namespace {

RichTextModel read(std::string_view rtf, int expected = RtfOk) {
    RichTextModel model;
    EXPECT_EQ(readRtf(rtf, model), expected) << rtf;
    return model;
}

CharFormat format(int font, int size, int bold = 0, int italic = 0, int underline = 0) {
    CharFormat f;
    f.font = font;
    f.size = size;
    f.bold = static_cast<uint8_t>(bold);
    f.italic = static_cast<uint8_t>(italic);
    f.underline = static_cast<uint8_t>(underline);
    return f;
}

TEST(RtfReader, ReadsTextRunsFontsAndParagraphs) {
    RichTextModel m = read("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Hello \\b world\\b0\\par}");
    EXPECT_EQ(m.text, "Hello world\r\n");
    ASSERT_EQ(m.fonts.size(), 1u);
    EXPECT_EQ(m.fonts[0].face, "Arial");
    EXPECT_EQ(m.fonts[0].number, 0);
    ASSERT_EQ(m.runs.size(), 2u);
    EXPECT_EQ(m.runs[0].start, 0);
    EXPECT_EQ(m.runs[0].format, format(0, 20));
    EXPECT_EQ(m.runs[1].start, 6);
    EXPECT_EQ(m.runs[1].format, format(0, 20, 1));
    ASSERT_EQ(m.paragraphs.size(), 1u);
    EXPECT_EQ(m.paragraphs[0].start, 0);
    EXPECT_TRUE(m.formatted);
}

// The character and paragraph format of the text "x" after the control words.
struct FormatCase {
    const char* words;
    CharFormat character;
    std::function<void(ParagraphFormat&)> paragraph;
};

TEST(RtfReader, PropertyWordsAndTheirDefaults) {
    auto none = [](ParagraphFormat&) {};
    const FormatCase cases[] = {
        {"", format(0, 24), none},  // text before any \fs has the RTF default size
        {"\\b", format(0, 24, 1), none},
        {"\\b\\b0", format(0, 24), none},
        {"\\b7", format(0, 24, 1), none},
        {"\\i", format(0, 24, 0, 1), none},
        {"\\ul", format(0, 24, 0, 0, 1), none},
        {"\\ul\\ulnone", format(0, 24), none},
        {"\\f3\\fs20", format(3, 20), none},
        {"\\fs", format(0, 0), none},
        {"\\deff2", format(2, 24), none},
        {"\\deff2\\f1\\fs30\\b\\plain", format(2, 24), none},
        {"\\li720\\ri360\\fi-360", format(0, 24), [](ParagraphFormat& p) { p.leftIndent = 720, p.rightIndent = 360, p.firstIndent = -360; }},
        {"\\qc5", format(0, 24), [](ParagraphFormat& p) { p.alignment = ParagraphCentred; }},
        {"\\qr", format(0, 24), [](ParagraphFormat& p) { p.alignment = ParagraphRight; }},
        {"\\qj", format(0, 24), [](ParagraphFormat& p) { p.alignment = ParagraphJustified; }},
        {"\\qc\\ql", format(0, 24), none},
        {"\\sa120\\sb240", format(0, 24), [](ParagraphFormat& p) { p.spaceAfter = 120, p.spaceBefore = 240; }},
        {"\\keep0", format(0, 24), [](ParagraphFormat& p) { p.keepNext = 1; }},
        {"\\li720\\keep\\pard", format(0, 24), none},
        {"\\li2147483648", format(0, 24), [](ParagraphFormat& p) { p.leftIndent = INT32_MAX; }},
        {"\\li-9999999999999999999", format(0, 24), [](ParagraphFormat& p) { p.leftIndent = INT32_MIN; }},
        {"{\\b\\li720}", format(0, 24), none},  // a group restores both formats
        {"\\tx720\\tqc\\tx1440\\tqr\\tx2160\\tqdec\\tx2880", format(0, 24), [](ParagraphFormat& p) {
             p.tabCount = 4;
             p.tabs = {makeTabStop(720, TabLeft), makeTabStop(1440, TabCentred), makeTabStop(2160, TabRight),
                       makeTabStop(2880, TabDecimal)};
         }},
        {"\\tqr\\tx-100\\tx50", format(0, 24), [](ParagraphFormat& p) {  // a negative stop is dropped with its kind
             p.tabCount = 1;
             p.tabs[0] = makeTabStop(50, TabLeft);
         }},
        {"\\tx99999999", format(0, 24), [](ParagraphFormat& p) { p.tabCount = 1, p.tabs[0] = TabPositionMask; }},
        {"\\tx100\\pard", format(0, 24), none},
        {"{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}", format(0, 24), [](ParagraphFormat& p) { p.bullet = 1, p.list = 1; }},
        {"{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li720", format(0, 24),
         [](ParagraphFormat& p) { p.bullet = 1, p.list = 1, p.leftIndent = 720; }},
        {"{\\*\\pn\\pnlvlbody\\fi500\\b\\par}", format(0, 24),  // numbered; its other words stay inside
         [](ParagraphFormat& p) { p.bullet = NumberMark, p.list = 1; }},
        {"\\pnlvlblt", format(0, 24), none},
        {"\\sl360\\slmult1", format(0, 24), [](ParagraphFormat& p) { p.lineSpacing = 360; }},
        {"\\sl-240", format(0, 24), none},  // exact spacing: single
        {"\\sl240", format(0, 24), none},
        {"{\\*\\pn\\pnlvlblt}\\pard", format(0, 24), none},
    };
    for (const FormatCase& c : cases) {
        RichTextModel m = read(std::string(c.words) + " x\\par");
        ASSERT_EQ(m.runs.size(), 1u) << c.words;
        EXPECT_EQ(m.runs[0].format, c.character) << c.words;
        ParagraphFormat expected;
        c.paragraph(expected);
        ASSERT_EQ(m.paragraphs.size(), 1u) << c.words;
        EXPECT_EQ(m.paragraphs[0].format, expected) << c.words;
    }
}

TEST(RtfReader, SectionAndDocumentWordsAndTheirDefaults) {
    struct Case { const char* words; std::function<int32_t(const RichTextModel&)> field; int32_t value; } cases[] = {
        {"\\margl", [](const RichTextModel& m) { return m.document.marginLeft; }, 1800},
        {"\\margl100", [](const RichTextModel& m) { return m.document.marginLeft; }, 100},
        {"\\margr", [](const RichTextModel& m) { return m.document.marginRight; }, 1800},
        {"\\margt", [](const RichTextModel& m) { return m.document.marginTop; }, 1440},
        {"\\margb", [](const RichTextModel& m) { return m.document.marginBottom; }, 1440},
        {"\\paperw", [](const RichTextModel& m) { return m.document.paperWidth; }, 12240},
        {"\\paperh", [](const RichTextModel& m) { return m.document.paperHeight; }, 15840},
        {"\\pgnstart9", [](const RichTextModel& m) { return m.document.firstPage; }, 1},
        {"\\facingp0", [](const RichTextModel& m) { return int32_t{m.document.facingPages}; }, 1},
        {"\\landscape", [](const RichTextModel& m) { return int32_t{m.document.landscape}; }, 1},
        {"\\deff4", [](const RichTextModel& m) { return m.document.defaultFont; }, 4},
        {"\\cols", [](const RichTextModel& m) { return m.section.columns; }, 1},
        {"\\cols3", [](const RichTextModel& m) { return m.section.columns; }, 3},
        {"\\pgnx100\\pgny200", [](const RichTextModel& m) { return m.section.pageNumberX + m.section.pageNumberY; }, 300},
        {"\\pgnucrm", [](const RichTextModel& m) { return int32_t{m.section.pageNumberFormat}; }, 1},
        {"\\pgnlcrm", [](const RichTextModel& m) { return int32_t{m.section.pageNumberFormat}; }, 2},
        {"\\pgnucltr", [](const RichTextModel& m) { return int32_t{m.section.pageNumberFormat}; }, 3},
        {"\\pgnlcltr", [](const RichTextModel& m) { return int32_t{m.section.pageNumberFormat}; }, 4},
        {"\\pgnucrm\\pgndec", [](const RichTextModel& m) { return int32_t{m.section.pageNumberFormat}; }, 0},
        {"\\sbkcol", [](const RichTextModel& m) { return int32_t{m.section.sectionBreak}; }, 1},
        {"\\sbkeven", [](const RichTextModel& m) { return int32_t{m.section.sectionBreak}; }, 2},
        {"\\sbkodd", [](const RichTextModel& m) { return int32_t{m.section.sectionBreak}; }, 3},
        {"\\sbkpage3", [](const RichTextModel& m) { return int32_t{m.section.sectionBreak}; }, 4},
        {"{{\\margl5}}", [](const RichTextModel& m) { return m.document.marginLeft; }, 0},  // restored with the group
        {"{\\rtf1\\deff3\\margl5}", [](const RichTextModel& m) { return m.document.defaultFont + m.document.marginLeft; }, 8},  // kept by the document
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.field(read(c.words)), c.value) << c.words;
}

TEST(RtfReader, CharactersAndSkippedDestinations) {
    struct Case { const char* rtf; const char* text; } cases[] = {
        {"\\'e9", "\xC3\xA9"},                     // Windows-1252 bytes become UTF-8
        {"\\'80\\'96", "\xE2\x82\xAC\xE2\x80\x93"},  // euro sign and en dash, which Latin-1 lacks
        {"a\\line b", "a\rb"},
        {"a\\tab b", "a\tb"},
        {"\\ldblquote x\\rdblquote", "\"x\""},
        {"\\{\\}\\\\", "{}\\"},
        {"a\r\nb\n", "ab"},
        {"{\\*\\unknownword text}", ""},
        {"{\\info{\\title X}}", ""},
        {"\\unknownword kept", "kept"},
        {"{\\*\\b x}", "x"},  // "*" before a known word does not skip
        {"{\\colortbl;\\red0\\green0\\blue0;}", ""},
        {"\\bin3 {}\\z", "{}\\z"},
        {"{\\pict\\bin4 }}}}}z", "z"},
        {"\\bin-5 ab", "ab"},  // a negative count counts as 0
        {"\\bin0 ab", "ab"},
        {"\\u945?", "\xCE\xB1"},
        {"\\u233\\'e9x", "\xC3\xA9x"},  // the stand-in after \u is dropped
        {"\\uc0\\u945 x", "\xCE\xB1x"},
        {"\\uc2\\u945 ??x", "\xCE\xB1x"},
        {"\\u-10179?\\u-8704?", "\xF0\x9F\x98\x80"},
        {"a\\'00\\uc0\\u0 b", "ab"},  // a NUL is never text
        {"{\\pntext\\f2\\'B7\\tab}x", "x"},  // a bullet's mark is the paragraph's, not text
        // Control words that stand for characters and breaks.
        {"don\\rquote t \\lquote q\\rquote", "don\xE2\x80\x99t \xE2\x80\x98q\xE2\x80\x99"},
        {"a\\emdash b\\endash c \\bullet  d", "a\xE2\x80\x94" "b\xE2\x80\x93" "c \xE2\x80\xA2 d"},
        {"d\\~e f\\_g soft\\-hyphen", "d\xC2\xA0" "e f\xE2\x80\x91g softhyphen"},
        {"a\\emspace\\enspace\\qmspace b", "a\xE2\x80\x83\xE2\x80\x82\xE2\x80\x85" "b"},
        {"one\\page two\\sect three\\column four", "one\r\ntwo\r\nthree\r\nfour"},
        {"one\\par\\page two\\par\\sect", "one\r\ntwo\r\n"},  // a break after a paragraph end adds none
        // Cells are separated by tabs and a row ends its paragraph; what follows the table is a
        // paragraph of its own.
        {"\\trowd\\cellx1000\\cellx2000 \\intbl A\\cell B\\cell\\row \\trowd\\cellx1000\\cellx2000\\intbl C\\cell "
         "D\\cell\\row\\pard after\\par",
         "A\tB\r\nC\tD\r\nafter\r\n"},
        {"\\intbl A\\cell\\cell C\\cell\\row", "A\t\tC\r\n"},
        {"{\\*\\x A\\cell B\\row}z", "z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.rtf).text, c.text) << c.rtf;
    EXPECT_EQ(read(std::string_view("ab\0cd", 5)).text, "ab");  // the text ends at its NUL
}

// Bytes are characters of the code page in force: the current font's character set or page, else
// the document's. Double-byte pages take a lead byte with the byte after it, escaped or not.
TEST(RtfReader, BytesReadInTheirCodePage) {
    struct Case { const char* rtf; const char* text; } cases[] = {
        // As a rich-edit control on a Polish, a Russian and a Greek system writes them.
        {"{\\rtf1\\ansi\\ansicpg1250\\deff0\\nouicompat\\deflang1045{\\fonttbl{\\f0\\fnil\\fcharset238 Calibri;}}\r\n"
         "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang21 "
         "Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9 ja\\'9f\\'f1, \\'a3\\'f3d\\'9f}",
         "Zażółć gęślą jaźń, Łódź"},
        {"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}}\\f0 "
         "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\'cc\\'ee\\'f1\\'ea\\'e2\\'e0}",
         "Привет, Москва"},
        {"{\\rtf1\\ansi\\ansicpg1253\\deff0{\\fonttbl{\\f0\\fnil\\fcharset161 Calibri;}}\\f0 \\'c5\\'eb\\'eb\\'e7\\'ed\\'e9\\'ea\\'dc}",
         "Ελληνικά"},
        // The document's page alone, a literal byte, and the page of a font in a Western document.
        {"{\\rtf1\\ansi\\ansicpg1251 \\'e4\xE0}", "да"},
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 A;}{\\f1\\fcharset238 B;}{\\f2\\fcharset0 C;}}"
         "\\f0\\'b9{\\f1\\'b9}\\f2\\'b9\\f1\\plain\\'b9}",
         "¹ą¹¹"},
        // The ANSI set is Windows-1252 in a document of another page (as a rich-edit control writes a
        // Western letter its page lacks); a font without a set, or the default set, is in the document's.
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset0 B;}{\\f2\\fcharset1 C;}{\\f3 D;}}"
         "\\f0\\'e9 {\\f1 caf\\'e9} \\f2\\'e9\\f3\\'e9}",
         "й café йй"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset238\\cpg1253 A;}}\\f0\\'e1}", "α"},  // "\\cpg" before the set
        {"{\\rtf1\\mac \\'8e\\'a5}", "é•"},
        {"{\\rtf1\\pc \\'82\\'b0}", "é░"},
        {"{\\rtf1\\ansi\\ansicpg1254 \\'f0\\'fd\\ansicpg1255 \\'e0}", "ğıא"},
        {"{\\rtf1\\ansi\\ansicpg1256 \\'c7}{\\rtf1\\ansicpg1257 \\'e0}{\\rtf1\\ansicpg1258 \\'d0}{\\rtf1\\ansicpg874 \\'a1}", "اąĐก"},
        {"{\\rtf1\\ansi\\ansicpg9999 \\'e9}", "é"},  // a page without a table: Windows-1252
        // Double-byte pages: pairs escaped, a trail byte written as it is or as an escaped backslash.
        {"{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\{}", "日本"},
        {"{\\rtf1\\ansi\\ansicpg932 \\'83\\\\\\'95\\'5c \\'b1}", "ソ表 ｱ"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f1 \\'d6\\'d0\\'ce\\'c4}", "中文"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset129 A;}}\\f1 \\'c7\\'d1\\'b1\\'db}", "한글"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset136 A;}}\\f1 \\'a4\\'a4\\'a4\\'e5}", "中文"},
        // A lead byte without its trail, or with one the page lacks, is one unknown character.
        {"{\\rtf1\\ansicpg932 a\\'93\\par b\\'93}", "a\uFFFD\r\nb\uFFFD"},
        {"{\\rtf1\\ansicpg932 \\'93\\'0a\\'81\\'adx}", "\uFFFD\n\uFFFDx"},
        // The stand-in after "\\u" is the page's two bytes.
        {"{\\rtf1\\ansicpg936\\uc2 \\u20013\\'d6\\'d0x}", "中x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.rtf).text, c.text) << c.rtf;
    // Bytes of a page without a table are read as Windows-1252, which the model says.
    EXPECT_TRUE(read("{\\rtf1\\ansi\\ansicpg866 \\'8f}").guessedCodePage);
    EXPECT_FALSE(read("{\\rtf1\\ansi\\ansicpg866 plain}").guessedCodePage);
    EXPECT_FALSE(read("{\\rtf1\\ansi\\ansicpg1250 \\'b9}").guessedCodePage);
    // So are those of a font whose set stands for such a page.
    for (int charset : {130, 85, 89})
        EXPECT_TRUE(read("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset" + std::to_string(charset) + " A;}}\\f0\\'b9}").guessedCodePage)
            << charset;
    // A font's name is in its own page.
    RichTextModel named = read("{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}x}");
    ASSERT_EQ(named.fonts.size(), 1u);
    EXPECT_EQ(named.fonts[0].face, "宋体");
}

TEST(RtfReader, FontTableEntriesAreGroupsInsideTheTable) {
    RichTextModel m = read("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1{\\*\\panose 02}Times New Roman;}"
                           "{\\f7 Caf\\'e9;}}\\f7 x}");
    ASSERT_EQ(m.fonts.size(), 3u);
    EXPECT_EQ(m.fonts[1].face, "Times New Roman");
    EXPECT_EQ(m.fonts[1].number, 1);
    EXPECT_EQ(m.fonts[2].face, "Caf\xC3\xA9");
    EXPECT_EQ(m.fonts[2].number, 7);
    EXPECT_EQ(m.text, "x");
    EXPECT_EQ(m.runs[0].format.font, 7);
    EXPECT_TRUE(read("{\\fonttbl\\f0 Arial;}").fonts.empty());
}

TEST(RtfReader, ParagraphEntriesRecordFormatChanges) {
    RichTextModel m = read("\\li720 a\\par b\\par\\pard c\\par\\qc d");
    EXPECT_EQ(m.text, "a\r\nb\r\nc\r\nd");
    ASSERT_EQ(m.paragraphs.size(), 3u);
    EXPECT_EQ(m.paragraphs[0].start, 0);
    EXPECT_EQ(m.paragraphs[0].format.leftIndent, 720);
    EXPECT_EQ(m.paragraphs[1].start, 6);
    EXPECT_EQ(m.paragraphs[1].format, ParagraphFormat{});
    EXPECT_EQ(m.paragraphs[2].start, 9);  // the last paragraph ends with the text
    EXPECT_EQ(m.paragraphs[2].format.alignment, ParagraphCentred);

    // The document's closing brace ends its last paragraph in the format given inside the document.
    RichTextModel grouped = read("{\\rtf1 a\\par\\qc b}");
    ASSERT_EQ(grouped.paragraphs.size(), 2u);
    EXPECT_EQ(grouped.paragraphs[1].format.alignment, ParagraphCentred);

    ParagraphCursor cursor(m);
    EXPECT_EQ(cursor.formatAt(10).alignment, ParagraphCentred);
    EXPECT_EQ(cursor.formatAt(4).leftIndent, 720);  // restarts when the offset lies before the last found
    EXPECT_EQ(cursor.formatAt(7).leftIndent, 0);
}

TEST(RtfReader, ColoursAndNumberedParagraphs) {
    RichTextModel m = read("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                           "a\\cf1 b\\cf2 c\\cf0 d\\cf9 e{\\cf1 f}g\\cf1\\plain h");
    EXPECT_EQ(m.text, "abcdefgh");
    std::vector<int32_t> colors;
    for (const TextRun& run : m.runs)
        colors.push_back(run.format.color);
    EXPECT_EQ(colors, (std::vector<int32_t>{AutomaticColor, 0xFF0000, 0x0000FF, AutomaticColor, 0xFF0000,
                                            AutomaticColor}));
    // An entry with components is that colour, even black; one without is the automatic colour.
    EXPECT_EQ(read("{\\colortbl\\red0\\green0\\blue0;;}\\cf0 x").runs[0].format.color, 0x000000);
    EXPECT_EQ(read("{\\colortbl\\red0\\green0\\blue0;;}\\cf1 x").runs[0].format.color, AutomaticColor);

    RichTextModel lists = read("{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}a\\par{\\*\\pn\\pnlvlblt}b\\par\\pard c\\par");
    ASSERT_EQ(lists.paragraphs.size(), 3u);
    EXPECT_EQ(lists.paragraphs[0].format.bullet, NumberMark);
    EXPECT_EQ(lists.paragraphs[1].format.bullet, BulletMark);
    EXPECT_EQ(lists.paragraphs[2].format.bullet, NoListMark);
}

// A word processor's RTF (its tables, special characters, list numbers and colours), read whole.
TEST(RtfReader, WordProcessorDocument) {
    std::ifstream file(std::string(SCRIVAN_FIXTURES) + "/richtext/writer_table.rtf", std::ios::binary);
    std::string rtf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(rtf.empty());
    RichTextModel m = read(rtf);
    const char* expected[] = {
        "Before the table.\r\nCell A1\tCell B1\r\nCell A2\tCell B2\r\nAfter the table.\r\n",
        "nb\xC2\xA0sp, softhyphen, nb\xE2\x80\x91hyphen, don\xE2\x80\x99t",
        "a\xE2\x80\x94" "b\xE2\x80\x93" "c, \xE2\x80\xA2 dot.\r\nSecond page.\r\n",
        "Second page.\r\nnumber one\r\nnumber two\r\n",  // a list of numbers and points: the model's
    };
    for (const char* part : expected)
        EXPECT_NE(m.text.find(part), std::string::npos) << part << "\n" << m.text;
    ParagraphCursor paragraphs(m);
    ParagraphFormat one = paragraphs.formatAt(static_cast<int32_t>(m.text.find("number one")));
    ParagraphFormat two = paragraphs.formatAt(static_cast<int32_t>(m.text.find("number two")));
    EXPECT_EQ(one.bullet, NumberMark);
    EXPECT_EQ(two.bullet, NumberMark);
    EXPECT_EQ(one.list, two.list);
    EXPECT_EQ(one.listStart, 1);
    size_t red = m.text.find("red");
    auto run = std::find_if(m.runs.rbegin(), m.runs.rend(),
                            [&](const TextRun& r) { return static_cast<size_t>(r.start) <= red; });
    ASSERT_NE(run, m.runs.rend());
    EXPECT_EQ(run->format.color, 0xFF0000);
}

// Foot- and endnotes, comments and text boxes follow the text, each from a paragraph of its own
// and starting with its mark, which stands at its place in the text.
TEST(RtfReader, NotesCommentsAndTextBoxesFollowTheText) {
    std::ifstream file(std::string(SCRIVAN_FIXTURES) + "/richtext/notes.rtf", std::ios::binary);
    std::string rtf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(rtf.empty());
    RichTextModel m = read(rtf);
    EXPECT_EQ(m.text, "BODY1: The ranger[1] travels[i] north.\r\n"
                      "BODY2: with a comment[Comment 1] here.\r\n"
                      "BODY3: a text box follows [Text box 1] after box.\r\n"
                      "BODY4: bookmark, hidden: end.\r\n"
                      "[1]\tFOOTNOTE: born in Gdańsk.\r\n"
                      "[i]\tENDNOTE: see the map.\r\n"
                      "[Comment 1] COMMENT: check this.\r\n"
                      "[Text box 1] TEXTBOX: the boxed words\r\n");
    // A note keeps its formats; the text after it, its own.
    ParagraphCursor paragraphs(m);
    size_t note = m.text.find("[1]\t");
    EXPECT_EQ(paragraphs.formatAt(static_cast<int32_t>(note)).leftIndent, 340);
    EXPECT_EQ(paragraphs.formatAt(static_cast<int32_t>(m.text.find("BODY4"))).leftIndent, 0);
    auto run = std::find_if(m.runs.rbegin(), m.runs.rend(),
                            [&](const TextRun& r) { return static_cast<size_t>(r.start) <= note + 4; });
    EXPECT_EQ(run->format.size, 20);

    struct Case { const char* rtf; const char* text; } cases[] = {
        // Notes without a number of their own in them, a comment's own mark, and a text box with the
        // picture drawn for older readers, which is not read twice.
        {"{\\rtf1 A{\\super\\chftn}{\\footnote\\pard\\plain Word note.}B\\par "
         "C{\\*\\atnid JD}{\\*\\atnauthor J}\\chatn{\\*\\annotation{\\*\\atnref 1}\\pard\\plain{\\chatn}Check.}\\par "
         "D{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt Box text\\par}}{\\shprslt\\pard\\pvpara Box text\\par}}E}",
         "A[1]B\r\nC[Comment 1]\r\nD[Text box 1]E\r\n[1] Word note.\r\n[Comment 1] Check.\r\n[Text box 1] Box text\r\n"},
        // The document's numbering styles; an endnote; a note with a mark of its own; an empty note.
        {"{\\rtf1\\ftnnauc\\aftnnrlc a{\\chftn{\\footnote\\chftn  one}}b{\\chftn{\\footnote\\ftnalt\\chftn  two}}"
         "c{\\chftn{\\footnote\\chftn  three}}d{*}{\\footnote * own}e{\\chftn{\\footnote}}}",
         "a[A]b[i]c[B]d*e[C]\r\n[A] one\r\n[i] two\r\n[B] three\r\n* own\r\n[C]"},
        // A shape without text keeps what it gives older readers; text in a skipped part stays skipped.
        {"{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn x}{\\sv 1}}}{\\shprslt b}}c{\\header{\\footnote x}}\\par}", "abc\r\n"},
        // A blank parts a note's number from its text.
        {"{\\rtf1 a{\\chftn{\\footnote\\chftn Tight.}}}", "a[1]\r\n[1] Tight."},
        // A note cut short ends with the text.
        {"{\\rtf1 a{\\chftn{\\footnote\\chftn  cut", "a[1]\r\n[1] cut"},
        // A note whose mark opens a cell: the cells before it are tabs of the text, not of the note.
        {"{\\rtf1\\intbl A\\cell{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Cell note.}B\\cell\\cell"
         "{\\footnote\\pard\\plain Unmarked.}C\\cell\\row}",
         "A\t[1]B\t\tC\r\n[1] Cell note.\r\nUnmarked."},
        // A comment's text that starts with a blank gets no second one after the mark.
        {"{\\rtf1 a\\chatn{\\*\\annotation\\pard\\plain{\\chatn} Check.}}", "a[Comment 1]\r\n[Comment 1] Check."},
    };
    for (const Case& c : cases) {
        RichTextModel model;
        int result = readRtf(c.rtf, model);
        EXPECT_TRUE(result == RtfOk || result == RtfGroupsOpen) << c.rtf;
        EXPECT_EQ(model.text, c.text) << c.rtf;
    }
}

// A word processor's list tables: each list and level numbers from its start; a note's last
// paragraph keeps its list as the document's does; tables met between paragraphs are read too.
TEST(RtfReader, ListTablesNumberTheirParagraphs) {
    const std::string tables =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}}"
        "{\\listlevel\\levelnfc0\\levelstartat7{\\leveltext\\'02\\'01.;}}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    struct Case { std::string rtf; const char* text; } cases[] = {
        {"{\\rtf1" + tables + "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard c\\par\\pard\\ls1 d}",
         "3.\ta\r\n\t7.\tb\r\nc\r\n4.\td"},
        {"{\\rtf1" + tables + "\\pard\\ls1 a{\\chftn{\\footnote\\pard\\plain\\chftn  Steps:\\par\\pard\\ls1\\ilvl1 x\\par"
         "\\pard\\ls1\\ilvl1 y}}\\par}",
         "3.\ta[1]\r\n[1] Steps:\r\n\t7.\tx\r\n\t8.\ty"},
        // Paragraph numbering goes on after a note in one of its items.
        {"{\\rtf1{\\*\\pn\\pnlvlbody\\pndec}a\\par b{\\chftn{\\footnote\\pard\\plain\\chftn  n}}\\par c\\par}",
         "1.\ta\r\n2.\tb[1]\r\n3.\tc\r\n[1] n"},
        {"{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat2{\\leveltext\\'02\\'00.;}}\\listid1}}"
         "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1 a\\par"
         "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat5{\\leveltext\\'02\\'00.;}}\\listid2}}"
         "{\\*\\listoverridetable{\\listoverride\\listid2\\ls2}}\\pard\\ls2 b\\par\\pard\\ls1 c\\par}",
         "2.\ta\r\n5.\tb\r\n3.\tc\r\n"},
        // The number each item's number text shows holds where the tables give another: one list
        // override numbered from 4 and restarted at 1, as a word processor writes them; an item
        // without number text numbers on; text that is not a number changes nothing.
        {"{\\rtf1" + tables + "{\\listtext\\pard\\plain  4.\\tab}\\ls1 a\\par{\\listtext 5.\\tab}\\ls1 b\\par"
         "{\\listtext\\pard\\plain  1.\\tab}\\ls1 c\\par\\pard\\ls1 d\\par{\\listtext 3.\\tab}\\ls1 e\\par"
         "{\\listtext x\\tab}\\ls1 f\\par}",
         "4.\ta\r\n5.\tb\r\n1.\tc\r\n2.\td\r\n3.\te\r\n4.\tf\r\n"},
        // Lists of their own for items that one list shows on (4 in one, 5 in the next), and an
        // inner list shown from 9 that the outer one goes on around.
        {"{\\rtf1" + tables + "{\\*\\listoverridetable{\\listoverride\\listid1\\ls2}}"
         "{\\listtext 4.\\tab}\\ls1 a\\par{\\listtext 5.\\tab}\\ls2 b\\par"
         "{\\listtext 9.\\tab}\\ls2\\ilvl1 x\\par\\pard\\ls2\\ilvl1 y\\par\\pard\\ls2 c\\par}",
         "4.\ta\r\n5.\tb\r\n\t9.\tx\r\n\t10.\ty\r\n6.\tc\r\n"},
        // A note in a shown item leaves the item its number.
        {"{\\rtf1" + tables + "{\\listtext 9.\\tab}\\ls1 a{\\chftn{\\footnote\\pard\\plain\\chftn  n}}\\par\\pard\\ls1 b\\par}",
         "9.\ta[1]\r\n10.\tb\r\n[1] n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writePlainText(read(c.rtf)), c.text) << c.rtf;

    // A word processor's document: "Steps" numbered from 4, with letter and Roman lists inside, and a
    // new list restarted at 1, all in one list of its tables.
    std::ifstream file(std::string(SCRIVAN_FIXTURES) + "/richtext/restarted_lists.rtf", std::ios::binary);
    std::string rtf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(rtf.empty());
    std::string text = writePlainText(read(rtf));
    for (const char* item : {"4.\tStep four", "5.\tStep five", "6.\tStep six", "1.\tOne again", "2.\tTwo again",
                             "III.\tRoman three", "IV.\tRoman four", "C.\tLetter C"})
        EXPECT_NE(text.find(item), std::string::npos) << item << "\n" << text;
}

// Levels the model does not number (letters, Roman numbers, numbers with text around them) for
// which the RTF gives no number text start with the number text the tables make: counted on at
// their level, again after an item above, with the numbers of the levels above (the model's too).
TEST(RtfReader, LevelsWithoutNumberTextGetTheirMarksFromTheTables) {
    const std::string tables =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'00);}}"
        "{\\listlevel\\levelnfc2\\levelstartat1{\\leveltext\\'02\\'01.;}}"
        "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'03(\\'02);}}\\listid1}"
        "{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}"
        "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'04\\'00.\\'01);}}\\listid2}"
        "{\\list{\\listlevel\\levelnfc1\\levelstartat4{\\leveltext\\'02\\'00.;}}\\listid3}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}{\\listoverride\\listid3\\ls3}"
        "{\\listoverride\\listid3\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat9}\\ls4}}";
    const std::string rtf = "{\\rtf1" + tables +
        "\\pard\\ls1 alpha\\par\\pard\\ls1 beta\\par\\pard\\ls1\\ilvl1 sub one\\par\\pard\\ls1\\ilvl1 sub two\\par"
        "\\pard\\ls1\\ilvl2 deep\\par\\pard\\ls1 gamma\\par\\pard\\ls1\\ilvl1 sub again\\par"
        "\\pard\\ls2 one\\par\\pard\\ls2\\ilvl1 x\\par\\pard\\ls2\\ilvl1 y\\par\\pard\\ls2 two\\par\\pard\\ls2\\ilvl1 z\\par"
        "\\pard\\ls3 four\\par{\\listtext V.\\tab}\\pard\\ls3 given\\par\\pard\\ls4 nine\\par}";
    EXPECT_EQ(writePlainText(read(rtf)),
              "a)\talpha\r\nb)\tbeta\r\ni.\tsub one\r\nii.\tsub two\r\n(1)\tdeep\r\nc)\tgamma\r\ni.\tsub again\r\n"
              "1.\tone\r\n1.a)\tx\r\n1.b)\ty\r\n2.\ttwo\r\n2.a)\tz\r\n"
              "IV.\tfour\r\nV.\tgiven\r\nIX.\tnine\r\n");
}

// The pictures of symbol fonts are the characters they show, however they are written: by their
// private-use character in the font or (a word processor's list text) in the text's other font, and
// by their byte; a picture without a character of its own stays as written, and other fonts keep
// their private-use characters.
TEST(RtfReader, SymbolFontsShowTheirCharacters) {
    const std::string fonts =
        "{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\froman\\fcharset2 Symbol;}{\\f6\\fnil wingdings ;}"
        "{\\f7\\fnil Symbol;}}";
    const std::string tables =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u61656 ?;}\\f8\\af6\\fi-360\\li720}"
        "{\\listlevel\\levelnfc23{\\leveltext \\'01\\u61485 ?;}\\f9\\af7\\fi-360\\li1440}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls6}}";
    struct Case { std::string rtf; const char* text; } cases[] = {
        // As a word processor writes the Wingdings and Symbol bullets of a document from another one.
        {"{\\rtf1" + fonts + tables +
             "\\pard\\plain{\\listtext\\pard\\plain \\rtlch\\af6 \\ltrch \\u61656\\'3f\\tab}\\ilvl0\\ls6\\li720\\fi-360 arrow\\par"
             "{\\listtext\\pard\\plain \\rtlch\\af6 \\ltrch \\u61692\\'3f\\tab}\\ilvl0\\ls6 check\\par"
             "{\\listtext\\pard\\plain \\rtlch\\af7 \\ltrch \\u61485\\'3f\\tab}\\ilvl1\\ls6 dash\\par}",
         "\u27A2\tarrow\r\n\u2714\tcheck\r\n\u2212\tdash\r\n"},
        // In the text's own font, by the character and by the byte; Symbol's letters are Greek.
        {"{\\rtf1" + fonts + "{\\f6 \\u61607\\'3f \\'a7 \\'76 \\'71 \\'6c \\'6e}\\par{\\f1 \\'b7 \\u61623\\'3f abg 2\\'b4 3}\\par}",
         "\u25AA \u25AA \u2756 \u2751 \u25CF \u25A0\r\n\u2022 \u2022 \u03B1\u03B2\u03B3 2\u00D7 3\r\n"},
        // A picture without a character here, the other font given but not a symbol font, no font.
        {"{\\rtf1" + fonts + "{\\f6 \\u61473\\'3f}\\par{\\af0 \\u61656\\'3f}\\par\\u61656\\'3f\\par}",
         "\uF021\r\n\uF0D8\r\n\uF0D8\r\n"},
        // The other font ends with its group and with \\plain.
        {"{\\rtf1" + fonts + "{\\af6 x}\\u61656\\'3f\\af6\\plain\\u61656\\'3f\\par}", "x\uF0D8\uF0D8\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writePlainText(read(c.rtf)), c.text) << c.rtf;
    // The characters shown are text in the document's font, no longer the symbol font's pictures:
    // written and read again (a save and an open, a copy and a paste) they stay what they are.
    for (const Case& c : cases) {
        RichTextModel once = read(c.rtf);
        EXPECT_EQ(writePlainText(read(writeRtf(once))), writePlainText(once)) << c.rtf;
    }
}

// Paragraph numbering keeps the numbers a word processor showed: digits and a point are the model's
// numbers (the number text shown holds where it is not the one counted); letters, Roman numbers and
// text around the number stay as the paragraph's text, made from the numbering where none is given.
TEST(RtfReader, ParagraphNumberingKeepsItsNumbers) {
    auto numbering = [](const char* words) { return std::string("{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0") + words + "}"; };
    struct Case { std::string rtf; const char* text; } cases[] = {
        {"{\\pntext\\f0 a)\\tab}" + numbering("\\pnstart1\\pnlcltr{\\pntxta)}") + "\\fi-360\\li720 a item\\par"
         "{\\pntext\\f0 b)\\tab}b item\\par\\pard End\\par",
         "a)\ta item\r\nb)\tb item\r\nEnd\r\n"},
        {"{\\pntext 1)\\tab}" + numbering("\\pnstart1\\pndec{\\pntxta)}") + "one\\par{\\pntext 2)\\tab}two\\par",
         "1)\tone\r\n2)\ttwo\r\n"},
        {"{\\pntext\\f0 c.\\tab}" + numbering("\\pnstart3\\pnlcltr{\\pntxta.}") + "cee\\par{\\pntext\\f0 d.\\tab}dee\\par",
         "c.\tcee\r\nd.\tdee\r\n"},
        {"{\\pntext IV.\\tab}" + numbering("\\pnstart4\\pnucrm{\\pntxta.}") + "four\\par{\\pntext V.\\tab}five\\par",
         "IV.\tfour\r\nV.\tfive\r\n"},
        // No number text: made from the numbering, on over the paragraphs that keep it.
        {numbering("\\pnstart2\\pnucltr{\\pntxta.}") + "B\\par C\\par\\pard x\\par" +
             numbering("\\pnlcrm{\\pntxtb(}{\\pntxta)}") + "i\\par ii\\par",
         "B.\tB\r\nC.\tC\r\nx\r\n(i)\ti\r\n(ii)\tii\r\n"},
        // Digits and a point: the model's numbers, from the start or from the number shown.
        {"{\\pntext 4.\\tab}" + numbering("\\pnstart4\\pndec{\\pntxta.}") + "four\\par{\\pntext 5.\\tab}five\\par"
         "\\pard x\\par{\\pntext 7.\\tab}" + numbering("\\pnstart1\\pndec{\\pntxta.}") + "seven\\par"
         "{\\pntext 8.\\tab}eight\\par",
         "4.\tfour\r\n5.\tfive\r\nx\r\n7.\tseven\r\n8.\teight\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writePlainText(read("{\\rtf1 " + c.rtf + "}")), c.text) << c.rtf;
    // A list the model numbers is a list; one it does not is text.
    RichTextModel digits = read("{\\rtf1 {\\pntext 7.\\tab}" + numbering("\\pnstart1\\pndec{\\pntxta.}") + "a\\par}");
    EXPECT_EQ(digits.text, "a\r\n");
    EXPECT_EQ(digits.paragraphs[0].format.bullet, NumberMark);
    EXPECT_EQ(digits.paragraphs[0].format.listStart, 7);
    RichTextModel letters = read("{\\rtf1 {\\pntext a)\\tab}" + numbering("\\pnlcltr{\\pntxta)}") + "\\li720 a\\par}");
    EXPECT_EQ(letters.text, "a)\ta\r\n");
    EXPECT_EQ(letters.paragraphs[0].format.bullet, NoListMark);
    EXPECT_EQ(letters.paragraphs[0].format.leftIndent, 720);
}

TEST(RtfReader, ErrorCodes) {
    struct Case { std::string rtf; int result; } cases[] = {
        {"{a}}", RtfUnmatchedClose},
        {"{{a}", RtfGroupsOpen},
        {"{\\rtf1 x\\par", RtfGroupsOpen},
        {"\\'g1", RtfBadHexDigit},
        {"x\\", RtfEndInControlWord},
        {"\\li-", RtfEndInControlWord},
        {"{\\rtf1 x\\par}", RtfOk},
        {"x\\par", RtfOk},  // a text may end right after a control word
        {"\\" + std::string(MaxRtfKeywordLetters, 'a') + " x", RtfOk},
        {"\\" + std::string(MaxRtfKeywordLetters + 1, 'a') + " x", RtfControlTooLong},
        {"\\li" + std::string(MaxRtfParameterDigits, '9') + " x", RtfOk},
        {"\\li" + std::string(MaxRtfParameterDigits + 1, '9') + " x", RtfControlTooLong},
        {std::string(MaxRtfGroupDepth, '{') + std::string(MaxRtfGroupDepth, '}'), RtfOk},
        {std::string(MaxRtfGroupDepth + 1, '{'), RtfGroupTooDeep},
    };
    for (const Case& c : cases)
        read(c.rtf, c.result);
    // A text cut short is read to its end, its last paragraph ended.
    RichTextModel cut = read("{\\rtf1 Some details\\par cut {\\b short", RtfGroupsOpen);
    EXPECT_EQ(cut.text, "Some details\r\ncut short");
    ASSERT_EQ(cut.paragraphs.size(), 1u);
    EXPECT_EQ(cut.paragraphStart, static_cast<int32_t>(cut.text.size()));
    EXPECT_EQ(cut.runs.back().format.bold, 1);
}

TEST(RtfKeywords, TableHoldsEachWordOnceWithItsKind) {
    size_t count = 0;
    for (const RtfKeyword& k : rtfKeywords()) {
        EXPECT_EQ(findRtfKeyword(k.word), &k) << k.word;
        ++count;
    }
    // 85 words of the reader, "u", "uc", tab stops, bullets and line spacing; the words that stand for
    // characters, breaks, cells and rows, numbered lists and colours; code pages, notes and shapes,
    // list tables, the kinds of paragraph numbers with the text around them, and the other font.
    EXPECT_EQ(count, 180u);
    EXPECT_EQ(findRtfKeyword("B"), nullptr);  // case matters
    EXPECT_EQ(findRtfKeyword("fonttbl")->index, RtfFontTableDestination);
    EXPECT_EQ(findRtfKeyword("pn")->index, RtfNumberingDestination);
}

TEST(RichTextModel, FontNumbersForFacesReuseWithoutCase) {
    RichTextModel m;
    EXPECT_EQ(m.fontNumberForFace("Arial"), 0);
    m.fonts.push_back({"Times", 5});
    EXPECT_EQ(m.fontNumberForFace("ARIAL"), 0);
    EXPECT_EQ(m.fontNumberForFace("times"), 5);
    EXPECT_EQ(m.fontNumberForFace("Courier"), 6);
}

}  // namespace
}  // namespace scrivan
