// Filter runs and control commands over a small sheet: each substitution form and command with its
// output, its messages and whether the run succeeds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "files/paths.h"
#include "filters/filter_file.h"
#include "filters/filter_pictures.h"
#include "filters/filter_run.h"
#include "filters/filter_sheet.h"
#include "filters/filter_values.h"
#include "formula/builtins.h"
#include "sheet/records.h"
#include "support/scripted_host.h"
#include "filter_test_support.h"

namespace scrivan::test {
namespace {

struct RunCase {
    std::string body;
    std::optional<std::string> output;  // nothing: the run fails
    std::string messages;               // every message shown, "[caption] text\n" each
};
const std::optional<std::string> Fails;

// Filter texts run over the fixture sheet.
class FilterRunTest : public ::testing::Test {
protected:
    // The sheet is read when the fixture is constructed, before this runs. A failed read stops the
    // test here with the last message shown, and whatever the read reported is dropped so that it
    // isn't counted among the messages of a run.
    void SetUp() override {
        ASSERT_TRUE(sheet) << host.lastText();
        host.messages.clear();
    }
    // The blank sheet switch lives outside the fixture, so it is turned off after each test,
    // including one that stopped early.
    void TearDown() override { setBlankSheet(false); }

    // The output of the body after a one-line header, or nothing when the run failed.
    std::optional<std::string> run(const std::string& body, bool dropFormatting = false,
                                   const std::string& header = "@description test\n") {
        // A text that won't load comes back as a "(not loaded)" string, not as nothing. A row that
        // expects Fails therefore can't pass because of a loading error.
        Filter filter;
        if (!loadFilterText(nullptr, header + body, "test.flt", filter, true))
            return "(not loaded) " + host.lastText();
        return runFilter(sheet.get(), filter, dropFormatting);
    }
    std::string messages() const {
        std::string all;
        for (const MessageRequest& m : host.messages)
            all += (m.caption.empty() ? "" : "[" + m.caption + "] ") + m.text + "\n";
        return all;
    }
    // Messages are cleared before each row and not after it, so the last row's messages can still
    // be examined once the table is done. The rows share one sheet, and a mismatch prints the
    // row's body and lets the rest run.
    void check(const std::vector<RunCase>& cases) {
        for (const RunCase& c : cases) {
            host.messages.clear();
            EXPECT_EQ(run(c.body), c.output) << c.body;
            EXPECT_EQ(messages(), c.messages) << c.body;
        }
    }

    ScopedSettings settings;
    // The host is declared before the sheet, so it exists while the sheet is read and outlives it.
    ScriptedHost host;
    EngineSheet sheet = readFilterSheet();
};

std::string error(const std::string& text, int line) {
    return "[Filter Error] " + text + "\r\n\r\nLine: " + std::to_string(line) + " (test.flt)\n";
}

// Gold is 12 in the fixture, so %Gold*2+1% gives 25. A backslash before a line end joins the two
// lines, and an unescaped # drops the rest of its line. An unknown %@nosuch% gives empty text,
// while an unknown field of a known dialog, %@Main.Nope%, ends the run.
TEST_F(FilterRunTest, SubstitutionsConditionalsAndEscapes) {
    // In the short conditional, 0.3 and 0.5 count as false and a text such as Title's counts as
    // true. An @if takes 0.5 as true, so the two forms aren't interchangeable. The last two rows
    // reach different limits: a name of 300 characters overflows the name, and 255 characters
    // followed by an escape overflow the buffer.
    check({
        {"Name: %@Main.CharName%\n", "Name: Ada Lovel\r\n", ""},
        {"%Gold*2+1% %Title% %Rate%\n", "25 Knight 0.3\r\n", ""},
        {"\\%literal\\% 100\\%\\?\n", "%literal% 100%?\r\n", ""},
        {"a\\nb\\\nc\n", "a\r\nbc\r\n", ""},
        {"Hash \\# kept # and a comment\n", "Hash # kept \r\n", ""},
        {"# a comment line\nnext\n", "next\r\n", ""},
        {"%@Main.CharName%|%@Main.Luck%|%@Main.Home%|%@Main.Brave%|%@Main.Wealth%|%@Main.Friends%\n",
         "Ada Lovel|7|South|Brave|24|Bob\r\n", ""},
        {"%@filename%|%@sheettype%|%@charsheetlevel%|%@datecreated%|%@notes%|%@detailsrtf%|%@nosuch%.\n",
         "party.chr|Hero|3|5/6/24|Travels light.||.\r\n", ""},
        {"%@pagenumber% %@blankcharsheet% %@checkrequirements%\n", "0 0 1\r\n", ""},
        {"?Gold>10?rich?poor? ?Rate?yes?no? ?0.5?a?b? ?Title?t?f? ?1?%Gold%\\n?x?\n", "rich no b t 12\r\n\r\n", ""},
        {"?@Skills?has?none? ?@Empty?has?none? ?@notes?n?-? ?@details?d?-? ?@`Main.Brave`?b?-? "
         "?@`Main.CharName`?c?-? ?@sheettype='Hero'?y?n? ?@Skills=3?3?x?\n",
         "has none n - b c y 3\r\n", ""},
        {"", "", ""},
        {"%Gold\n", Fails, error("Missing % in filter", 2)},
        {"?1?a\n", Fails, error("Missing ? in filter conditional.", 2)},
        {"ok\n%1+%\n", Fails, error("Bad expression or missing %: Stack underflow or missing argument\r\n\r\n1+", 3)},
        {"%@Main.Nope%\n", Fails, error("Can't find dialog field Nope in Main", 2)},
        {"%" + std::string(300, 'x') + "%\n", Fails, error("Name overflow in filter", 2)},
        {"%" + std::string(255, 'x') + "\\n%\n", Fails, error("Buffer overflow in filter", 2)},
    });
}

// An error names the filter file and the line the slip stands on in it, whatever comment lines
// stand above the header or among its lines (they go into the body).
TEST_F(FilterRunTest, ErrorsNameTheFilterFileAndItsOwnLine) {
    struct Case {
        std::string above, among;
    };
    for (const Case& c : {Case{"", ""}, Case{"# one\n", ""}, Case{"# a\n# b\n# c\n", ""}, Case{"# a\n", "# among\n"},
                          Case{"", "# x\n# y\n"}}) {
        std::string text = c.above + "@description d\n" + c.among + "@bold\nText\nMore\n@foreech(Skills)\n@endfor\n";
        int line = 1;
        for (size_t at = 0; (at = text.find("\n", at)) < text.find("@foreech"); ++at)
            ++line;
        host.messages.clear();
        // The whole text goes in as the header with an empty body, so run() adds no line of its
        // own and the count above holds.
        EXPECT_EQ(run("", false, text), std::nullopt) << text;
        EXPECT_NE(messages().find("\r\n\r\nLine: " + std::to_string(line) + " (test.flt)\n"), std::string::npos)
            << text << messages();
    }
}

// Only the results of substitutions are translated: in the last case the "<" typed in the line
// stays, while the one inside the value becomes "&lt;". Translation is on from the start, and
// @translate turns it off and on during the run.
TEST_F(FilterRunTest, TranslationsApplyToValuesOnly) {
    const std::string header = "@trans < &lt;\n";
    EXPECT_EQ(run("@translate 0\n%'a<b'%\n@translate true\n%'a<b'%\n@translate false\n%'<'%\n", false, header),
              "a<b\r\na&lt;b\r\n<\r\n");
    EXPECT_EQ(run("x\n@trans < [\n%'<'%\n@trans > ]\n%'<>'%\n"), "x\r\n[\r\n[]\r\n");
    // The first header line of a character applies; a run-time line replaces it for the run.
    EXPECT_EQ(run("%'<'%\n", false, "@trans < first\n@trans < second\n"), "first\r\n");
    EXPECT_EQ(run("%'<'%\n", false, "@trans < &lt;\n"), "&lt;\r\n");
    EXPECT_EQ(run("%'a<b'% <\n", false, "@trans < &lt;\n"), "a&lt;b <\r\n");
}

// The output order differs from the order of writing: the header, then the unnamed destination
// with both its parts, the footer named X, destination Y, and the unnamed footer at the end.
// "@dest y" adds to what "@dest Y" began, so names match without regard to case.
TEST_F(FilterRunTest, SinksJoinInTheirOrder) {
    // A header declared twice keeps what followed the second declaration; destinations keep on.
    check({
        {"@header\nH1\n@dest\nD\n@header\nH2\n@footer X\nF\n@dest Y\nY1\n@dest\nD2\n@footer\nend\n@dest y\nY2\n",
         "H2\r\nD\r\nD2\r\nF\r\nY1\r\nY2\r\nend\r\n", ""},
    });
}

// Lines such as @bold and an indented @font are copied to the output with their indentation, and
// dropping them removes the whole line. The @trans line is carried out as a command and leaves no
// line either way.
TEST_F(FilterRunTest, FormattingLinesGoOnUnlessDropped) {
    std::string body = "Text %Gold%\n@bold\n  @font 'Serif' 10pt\n@trans x y\n";
    EXPECT_EQ(run(body), "Text 12\r\n@bold\r\n  @font 'Serif' 10pt\r\n");
    EXPECT_EQ(run(body, true), "Text 12\r\n");
}

// Typed text stays, so "A  B  none" keeps the spaces around the two emptied values. A list that
// has items counts as empty here, both for the conditional and for @foreach, whose body is
// skipped.
TEST_F(FilterRunTest, BlankSheetEmptiesSubstitutionsAndSheetLists) {
    setBlankSheet(true);
    EXPECT_EQ(run("A %Gold% B %@Main.CharName% ?@Skills?has?none?\n@foreach(Skills)\n%@name%\n@endfor\nend\n"),
              "A  B  none\r\nend\r\n");
}

// A skipped block counts the @if lines inside it, so the inner @endif of the first row doesn't end
// the outer block. A branch that is being run may lack its @endif, but a skipped one must find it,
// or the run fails at the last line.
TEST_F(FilterRunTest, IfElseifElse) {
    check({
        {"@if 0\nA\n@if 1\nNested\n@endif\nA2\n@elseif 1\nB\n@else\nC\n@endif\nD\n", "B\r\nD\r\n", ""},
        {"@if Gold > 10\nyes\n@end\n@if Title\nT\n@else\nF\n@endif\n@if 0.5\nhalf\n@endif\n", "yes\r\nT\r\nhalf\r\n", ""},
        {"@if 1\nA\n@elseif 1\nB\n@else\nC\n@endif\n", "A\r\n", ""},
        {"@if 0\nA\n@elseif 0\nB\n@else\nC\n@endif\n", "C\r\n", ""},
        {"@if 1\nno end\n", "no end\r\n", ""},
        {"@if 1+\n", Fails, error("Bad if conditional in filter: 1+", 2)},
        {"@if 0\n@elseif (\n", Fails, error("Bad if conditional in elseif", 3)},
        {"@if 0\n@if 1\n", Fails, error("Never found @endif", 3)},
    });
}

// The items are walked depth first, a parent before its sublist: Weapons, then Sword and Bow. The
// separator is everything after the first comma, so "(Skills,, )" separates with ", ". Climbing
// gives no output in the second row and so gets no separator. An empty list still needs its
// @endfor, and a nested pair inside it is skipped as a whole.
TEST_F(FilterRunTest, ForeachRunsOverItemsAndSublists) {
    check({
        // The separator follows every item that gave output but the last of the whole tree.
        {"@foreach(Skills,, )\n%@name%\\\n@endfor\n!\n", "Climbing, Riding, Weapons, Sword, Bow!\r\n", ""},
        {"@foreach(Skills,;)\n@if @cost > 2\n%@name%\\\n@endif\n@endfor\n!\n", "Riding;Weapons;Sword;Bow!\r\n", ""},
        {"@foreach(Skills)\n%@sublist%.%@name% \\\n@endfor\n\n", "0.Climbing 0.Riding 1.Weapons 0.Sword 0.Bow \r\n", ""},
        {"@foreach(Empty)\nX\n@foreach(Skills)\nY\n@endfor\nZ\n@endfor\nafter\n", "after\r\n", ""},
        {"@foreach(Main.Friends)\n%@name%\n@endfor\n", Fails, error("Can't find list window Main.Friends", 2)},
        {"@foreach(Friends)\n%@name%\n@endfor\n", "Bob\r\nCy\r\n", ""},
        {"@foreach(Nope)\n", Fails, error("Can't find list window Nope", 2)},
        {"@foreach(*Nope)\n", Fails, error("Can't find data list *Nope", 2)},
        {"@foreach Skills\n", Fails, error("List missing ')'", 2)},
        {"@foreach(Skills,)\n", Fails, error("No delimiter found", 2)},
        {"@foreach(Skills)\nX\n", Fails, error("Never found @endfor", 3)},
        {"@foreach(Empty)\nX\n", Fails, error("Never found @endfor", 3)},
        {"@endfor\n", Fails, error("Bad filter command: endfor", 2)},
    });
}

// Sword shows its own Edge and then the Grip of its parent Weapons, while Bow shows Grip alone.
// The separator here is just ","; the space after it comes from the start of the body line. The
// empty line after @endoptions ends each item's line, since the lines before it end in a
// backslash.
TEST_F(FilterRunTest, OptionsRunOverPrintableAndInheritedOptions) {
    check({
        {"@foreach(Skills)\n%@name%:\\\n@options(,)\n %@optname%=%@optvalue%\\\n@endoptions\n\n@endfor\n",
         "Climbing: Note=steep\r\nRiding:\r\nWeapons: Grip=firm\r\nSword: Edge=keen, Grip=firm\r\nBow: Grip=firm\r\n", ""},
        {"@options\n@endoptions\n", Fails, error("Cannot use @options outside @foreach", 2)},
        {"@foreach(Skills)\n@options\n@options\n@endoptions\n@endoptions\n@endfor\n", Fails,
         error("Cannot nest @options", 4)},
        {"@foreach(Skills)\n@options(x\n@endoptions\n@endfor\n", Fails, error("@options missing ')'", 3)},
        {"@foreach(Skills)\n@options\nX\n", Fails, "@endoptions not found in filter.\n"},
    });
}

// In the second row the @endwhile inside the skipped @if must not end the skipped loop, or the
// @while 1 below it would run without end. Raising Gold from 12 to 13 moves Wealth from 24 to 26,
// so dependent values follow an assignment. Defining Costs a second time changes nothing: element
// 2 is still 5, counted from one.
TEST_F(FilterRunTest, WhileAssignAndArrays) {
    check({
        {"@assign i = 0\n@while i < 3\n%i%\\\n@assign i = i + 1\n@endwhile\n!\n", "012!\r\n", ""},
        {"@while 0\nX\n@if 1\n@endwhile\n@endif\n@while 1\n@endwhile\n@endwhile\nafter\n", "after\r\n", ""},
        {"@while 1\nx\n", Fails, error("Missing endwhile", 3)},
        {"@while 0\nx\n", Fails, error("Missing endwhile", 3)},
        {"@while (\n", Fails, error("Bad while conditional in filter", 2)},
        {"@assign x = 2*3\n%x%\n", "6\r\n", ""},
        {"@assign Gold = Gold + 1\n%Gold% %Wealth%\n", "13 26\r\n", ""},
        {"@assign = 3\n", Fails, error("Variable missing in assign", 2)},
        {"@assign x 3\n", Fails, error("Missing '=' in filter assignment", 2)},
        {"@assign y = (\n", Fails, error("Error setting y to (", 2)},
        {"@array Costs[3] = 4, 5, 6\n@array Costs[2] = 9\n%Costs[2]%\n", "5\r\n", ""},
        {"@array Gold[2]\n", Fails, error("Array Gold is already defined as something else", 2)},
        {"@array Costs = 1\n", Fails, error("Missing '[' in array definition", 2)},
        {"@array Bad[ = 1\n", Fails, error("Error defining array: Bad[", 2)},
    });
}

TEST_F(FilterRunTest, BlocksNestedTooDeeplyEndTheRun) {
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "@if 1\n";
    check({{deep + "x\n", Fails, error("Blocks are nested too deeply in the filter (at most 256).", 258)}});
}

TEST_F(FilterRunTest, FailAndUnknownCommandsStopTheRun) {
    check({
        {"before\n@fail Not for you\nafter\n", Fails, "[Copy Filter Error] Not for you\n"},
        {"@frobnicate now\n", Fails, error("Bad filter command: frobnicate", 2)},
        {"@ odd\n", Fails, error("Bad filter command: ", 2)},
    });
    // The message of the table's last row, an unknown command, is still in the host here.
    EXPECT_EQ(host.messages.back().style, MsgOkCancel);
}

// At the top level or in an @if, an overlong line acts as the end of the text: the run succeeds
// with what it has, and later lines aren't read. A loop can't end that way, so @foreach and @while
// fail, the latter with a second message about its missing end.
TEST_F(FilterRunTest, AnOverlongLineEndsTheRunOrItsBlock) {
    std::string longLine(1030, 'y');
    check({
        {"kept\n" + longLine + "\nnot read\n", "kept\r\n", "[Error] Filter line too long. Maximum line length is 1024.\n"},
        {"@if 1\nA\n" + longLine + "\n@endif\n", "A\r\n", "[Error] Filter line too long. Maximum line length is 1024.\n"},
        {"@foreach(Skills)\n" + longLine + "\n@endfor\n", Fails,
         "[Error] Filter line too long. Maximum line length is 1024.\n"},
        {"@while 1\n" + longLine + "\n@endwhile\n", Fails,
         "[Error] Filter line too long. Maximum line length is 1024.\n" + error("Missing endwhile", 2)},
    });
}

// The loop's condition stays true, so only the host's answer to the 50th poll ends it. Exactly 50
// polls and a single message show that nothing asks again or adds an error of its own after the
// cancel, and the text gathered so far is not returned.
TEST_F(FilterRunTest, ARunawayWhileEndsOnTheCancelPoll) {
    host.cancelOnPoll = 50;
    std::optional<std::string> out = run("@while 1\nx\\\n@endwhile\n");
    EXPECT_FALSE(out);
    EXPECT_EQ(host.cancelPolls, 50);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Filter canceled by user.");
    EXPECT_EQ(host.messages[0].caption, "Filter Canceled");
    EXPECT_EQ(host.messages[0].style, MsgIconWarning);
}

TEST_F(FilterRunTest, LineFeedFiltersGiveTheOutputOfCarriageReturnFilters) {
    std::string lf = "@foreach(Skills,; )\n%@name%\\\n@endfor\n\n@if 1\nA\\nB # note\n@endif\n";
    std::string crlf;
    // Only real line feeds are widened; the "\\n" in the text is a backslash and a letter and
    // stays as it is. The header that run() adds keeps its bare line feed, so the second run reads
    // mixed line ends.
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(run(lf), run(crlf));
    EXPECT_EQ(run(lf), "Climbing; Riding; Weapons; Sword; Bow\r\nA\r\nB \r\n");
    EXPECT_EQ(filterText(sheet.get(), "x\ny\\\nz\n", false, 0), "x\r\nyz\r\n");
}

// One letter gives a number without padding and two pad it: May is "5" or "05". Three month
// letters still give a number, "12". A year of 97 or 99 counts from 1900, as "yyyy" turns 99 into
// 1999, and "yyy" also writes the full year.
TEST_F(FilterRunTest, ShortDatesFollowTheSettingsPattern) {
    struct Case {
        const char* pattern;
        int month, day, year;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, 5, 6, 2024, "5/6/24"},     {"dd.MM.yyyy", 5, 6, 2024, "06.05.2024"},
        {"yyy-m", 5, 6, 2024, "2024-5"},     {nullptr, 1, 2, 97, "1/2/97"},
        {"d-mmm-yyyy", 12, 31, 99, "31-12-1999"},
    };
    for (const Case& c : cases) {
        // The rows share one settings store, so a row without a pattern must remove the one left
        // by the row before it to get the default form.
        if (c.pattern)
            settings.store.write("intl", "sShortDate", c.pattern);
        else
            settings.store.remove("intl", "sShortDate");
        EXPECT_EQ(formatShortDate(c.month, c.day, c.year), c.text) << (c.pattern ? c.pattern : "default");
    }
}

TEST_F(FilterRunTest, WritePictureIntoTheOutputOrAPlainFile) {
    std::string portrait = fixturePortrait();
    std::string hex;
    // The bytes are taken as unsigned: as a signed char, the first byte, 0x89, would widen to a
    // negative int and print as more than two digits.
    for (unsigned char c : portrait)
        hex += formatText("%02x", c);
    EXPECT_EQ(run("@writepicture Main.Portrait, png, hex\n"), hex) << messages();
    EXPECT_EQ(run("@writepicture Main.Portrait, PNG, binary\n"), portrait);

    TempFolder folder;
    setFilterOutputFolder(folder.root().string());
    // The fourth argument is an expression that must give a string, here "face.png". With a file
    // name the picture goes to the file and the command adds nothing to the output.
    EXPECT_EQ(run("@writepicture Main.Portrait, png, binary, concat('face', '.png')\nok\n"), "ok\r\n");
    EXPECT_EQ(fileBytes(folder.root() / "face.png"), portrait);
    setFilterOutputFolder("");

    const std::string unplain = "[Error] Error in writepicture: ../face.png is not a plain file name.\n";
    check({
        {"@writepicture Main.Portrait, png, binary, '../face.png'\n", Fails, unplain},
        {"@writepicture Main.Portrait, png, hex, 'face.hex'\n", Fails,
         "[Error] Error in writepicture: cannot write hex into a file.\n"},
        {"@writepicture Main.Portrait, png, binary, 3\n", Fails, "[Error] File name in writepicture must be a string.\n"},
        {"@writepicture Main.Portrait, jpg, binary\n", Fails,
         "[Error] Error in writepicture: unable to render Main.Portrait.\r\n\r\nConverting a picture to another format "
         "needs the program's imaging services.\n"},
        {"@writepicture Main.Portrait, tiff, binary\n", Fails, "[Error] Error in writepicture: Unknown picture format: tiff.\n"},
        {"@writepicture Main.Portrait, png, text\n", Fails, "[Error] Error in writepicture: Unknown picture type: text.\n"},
        {"@writepicture Main.CharName, png, hex\n", Fails, "[Error] Error in writepicture: Main.CharName is not a picture.\n"},
        {"@writepicture Main.Nope, png, hex\n", Fails, "[Error] Can't find dialog field Main.Nope\n"},
        {"@writepicture Portrait, png\n", Fails, "[Error] Error in writepicture command.\n"},
        {"@writepicture Main.Face, png, hex\n", Fails, "[Error] Error in writepicture: no picture available for Main.Face.\n"},
    });
}

// A filter from elsewhere may write pictures into the output folder and nothing else: a name of
// another kind, or an existing file that holds no picture, is refused and left as it was.
TEST_F(FilterRunTest, WritePictureReplacesOnlyPictures) {
    std::string portrait = fixturePortrait();
    TempFolder folder;
    folder.write("victim.chr", "a sheet");
    folder.write("notes.png", "plain words");
    // The PNG signature is enough for a file to count as a picture; what follows it needn't be
    // valid. The notes.png above has a picture's name but not its content, so it is refused.
    folder.write("old.png", "\x89PNG\r\n\x1a\nold");
    setFilterOutputFolder(folder.root().string());
    check({
        {"@writepicture Main.Portrait, png, binary, 'victim.chr'\n", Fails,
         "[Error] Error in writepicture: victim.chr is not the name of a picture file (.png, .jpg, .jpeg, .gif or "
         ".bmp).\n"},
        {"@writepicture Main.Portrait, png, binary, 'portrait'\n", Fails,
         "[Error] Error in writepicture: portrait is not the name of a picture file (.png, .jpg, .jpeg, .gif or "
         ".bmp).\n"},
        {"@writepicture Main.Portrait, png, binary, 'notes.png'\n", Fails,
         "[Error] Error in writepicture: notes.png is a file that holds no picture; it is not replaced.\n"},
    });
    EXPECT_EQ(fileBytes(folder.root() / "victim.chr"), "a sheet");
    EXPECT_EQ(fileBytes(folder.root() / "notes.png"), "plain words");
    EXPECT_FALSE(std::filesystem::exists(folder.root() / "portrait"));
    EXPECT_EQ(run("@writepicture Main.Portrait, png, binary, 'old.png'\nok\n"), "ok\r\n") << messages();
    EXPECT_EQ(fileBytes(folder.root() / "old.png"), portrait);
    setFilterOutputFolder("");
}

TEST_F(FilterRunTest, WritePictureOfABitmapFieldTakesThePictureItsValueNames) {
    TempFolder folder;
    std::string cross = "\x89PNG\r\n\x1a\ncross";
    folder.write("faces/cross.png", cross);
    // GIF bytes under a .png name: the gif request below succeeds, so the format is judged by the
    // content and not by the extension.
    folder.write("faces/calm.png", std::string("GIF89a-calm"));
    std::string savedSource = sourceDirectory();
    setSourceDirectory(folder.root().string());
    EXPECT_EQ(run("@writepicture Main.Face, png, binary\n"), cross);  // Mood 2: the second name
    EXPECT_EQ(run("@assign Mood = 7\n@writepicture Main.Face, png, binary\n"), cross);  // kept in range
    EXPECT_EQ(run("@assign Mood = 0\n@writepicture Main.Face, gif, binary\n"), "GIF89a-calm");
    setSourceDirectory(savedSource);
}


TEST(FilterPictures, AStoredBitmapIsWrittenAsABitmapFile) {
    // A 1x1 24-bit bitmap: the 40-byte header and one padded row.
    std::vector<uint8_t> dib(44, 0);
    // Header fields are little-endian, and these values fit in their low bytes: header size 40,
    // width 1, height 1, one plane, 24 bits per pixel. The row has 3 bytes padded to 4, hence 44
    // in all; the file header of 14 bytes makes 58, with the pixels at 14 + 40 = 54.
    dib[0] = 40, dib[4] = 1, dib[8] = 1, dib[12] = 1, dib[14] = 24;
    Picture picture;
    picture.raw = dib;
    EXPECT_EQ(storedPictureKind(picture), PictureBmp);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(encodePictureAsStored(picture, PictureBmp, file, error));
    ASSERT_EQ(file.size(), 58u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 2), "BM");
    EXPECT_EQ(file[2], 58);  // the file's size
    EXPECT_EQ(file[10], 54);  // where the pixels begin
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), file.begin() + 14));
    // Nothing is converted on this path, so asking for another format than the stored one fails.
    EXPECT_FALSE(encodePictureAsStored(picture, PicturePng, file, error));
    for (const char* name : {"face.png", "a b.gif", "..x"})
        EXPECT_TRUE(isPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "../x.png", "sub/x.png", "sub\\x.png", "C:x.png", "/tmp/x"})
        EXPECT_FALSE(isPlainFileName(name)) << name;
}

// Takes the place of the file dialog: it checks what filterSheet offers, then puts its choice into
// the same name argument, so the default must be checked before it is overwritten. Returning true
// accepts the choice.
bool chooseSecond(FileInfo*, std::string& name, std::string_view pattern, int titleId, int kind) {
    EXPECT_EQ(pattern, "*.flt");
    EXPECT_EQ(titleId, 261);
    EXPECT_EQ(kind, FileTextFilter);
    EXPECT_EQ(name, "first.flt");  // the sheet's own copy filter is the default
    name = "second.flt";
    return true;
}

TEST_F(FilterRunTest, FilterSheetRunsTheChosenFilterOfTheSourceDirectory) {
    TempFolder folder;
    folder.write("first.flt", "@gamesystem Filter Test\n@clipformat HTML Format\nFirst %@Main.CharName%\n");
    folder.write("second.flt", "@extension .txt\nSecond\n");
    folder.write("other.flt", "@gamesystem Other\nOther\n");
    std::string savedSource = sourceDirectory();
    setSourceDirectory(folder.root().string());
    sheet->filter = "first.flt";

    // One Filter serves all the calls, and after each successful one it holds the header values of
    // the filter that ran: the clipboard format of first.flt, later the extension of second.flt.
    Filter filter;
    std::string named = "other.flt";
    settings.set("AskForFilters", "0");
    EXPECT_EQ(filterSheet(sheet.get(), filter, false, nullptr), "First Ada Lovel\r\n");
    EXPECT_EQ(filter.clipFormat, "HTML Format");  // the header values stay, the body goes
    EXPECT_TRUE(filter.body.empty());
    EXPECT_FALSE(filterSheet(sheet.get(), filter, false, &named));  // another game system
    EXPECT_NE(host.lastText().find("This filter uses the Other game system."), std::string::npos);

    settings.set("AskForFilters", "1");
    EXPECT_FALSE(filterSheet(sheet.get(), filter, false, nullptr));  // no chooser: cancelled
    FilterChoosers previous = setFilterChoosers({chooseSecond, nullptr});
    EXPECT_EQ(filterSheet(sheet.get(), filter, false, nullptr), "Second\r\n");
    EXPECT_EQ(filter.extension, ".txt");
    setFilterChoosers(previous);
    setSourceDirectory(savedSource);
}

// The dice lambda captures nothing, so it hands the inner run's result to the test through this
// variable.
std::optional<std::string> innerRun;

TEST_F(FilterRunTest, RunsDoNotNest) {
    // The dice service stands for any service that would start a filter run inside one.
    BuiltinServices services = builtinServices();
    services.rollDice = [](std::string_view, std::string* result) {
        innerRun = filterText(nullptr, "inner\n", false, 0);
        *result = "outer";
        return true;
    };
    BuiltinServices previous = setBuiltinServices(services);
    // A value is set first so that finding nothing afterwards proves two things: the dice service
    // was called, and its inner run was refused.
    innerRun = "not run";
    EXPECT_EQ(run("%rolldice('1d6')%\n"), "outer\r\n");
    setBuiltinServices(previous);
    EXPECT_FALSE(innerRun);
    // The refusal is reported with the outer filter's name and line, yet the outer run goes on and
    // succeeds.
    EXPECT_EQ(messages(), error("A filter is already running.", 2));
    EXPECT_EQ(filterText(nullptr, "after\n", false, 0), "after\r\n");  // the outer run left nothing behind
}

TEST_F(FilterRunTest, TheDetailsAsStoredAsTextAndAsHtml) {
    const char* filter = "?@details?yes?no?|%@detailstext%|%@detailsrtf%\n%@detailshtml%\n";
    check({{filter, "no||\r\n\r\n", ""}});
    sheet->details = "{\\rtf1 Bold {\\b x}\\par}";
    std::optional<std::string> out = run(filter);
    ASSERT_TRUE(out) << messages();
    // Cuts the output after the raw RTF, at the first "}" directly followed by a line end; the
    // inner "}" is followed by \par and doesn't match. The HTML after it is checked only for the
    // converted words.
    EXPECT_EQ(out->substr(0, out->find("}\r\n") + 3), "yes|Bold x\r\n|{\\rtf1 Bold {\\b x}\\par}\r\n");
    EXPECT_NE(out->find("<p>Bold <b>x"), std::string::npos) << *out;
    sheet->details = "plain words";  // the reader takes text without RTF markup as it is
    check({{"?@details?yes?no?|%@detailstext%|\n", "yes|plain words|\r\n", ""}});
}

}  // namespace
}  // namespace scrivan::test
