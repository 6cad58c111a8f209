// Filter files: the header commands, the reader's rules on what a filter is, the
// catalogue's header read, and the writer with its round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/registry_settings.h"
#include "base/settings.h"
#include "files/paths.h"
#include "filters/filter_file.h"
#include "filters/filter_header_commands.h"
#include "filters/filter_writer.h"
#include "gamesystem/catalogue.h"
#include "richtext/format_commands.h"
#include "sheet/records.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "support/scripted_host.h"
#include "filter_test_support.h"

namespace scrivan::test {
namespace {

// The fields of a loaded filter that differ from an empty one, one "name=value" per field.
std::string describe(const Filter& f) {
    const PageSetup& p = f.pageSetup;
    const TextProperties& t = p.textProperties;
    std::string out;
    // A zero is left out, so a field set and then cleared looks the same as one never set. That is
    // why "@bolditalic" followed by "@plain" is expected to give an empty text.
    auto field = [&](const char* name, long long value) {
        if (value)
            out += std::string(name) + "=" + std::to_string(value) + " ";
    };
    auto text = [&](const char* name, const std::string& value) {
        if (!value.empty())
            out += std::string(name) + "=" + value + " ";
    };
    text("system", f.gameSystem);
    text("type", f.sheetType);
    // The description and the sort expression are optional values and are printed when present,
    // even if empty, unlike the plain strings around them.
    if (f.description)
        out += "description=" + *f.description + " ";
    text("clip", f.clipFormat);
    text("ext", f.extension);
    if (f.sortExpression)
        out += "sortexp=" + *f.sortExpression + " ";
    field("sortorder", f.sortOrder);
    field("samepage", f.samePage);
    field("landscape", f.landscape);
    // "margins" here is the left margin alone; the other three sides have names of their own.
    field("margins", p.marginLeft), field("right", p.marginRight), field("top", p.marginTop);
    field("bottom", p.marginBottom), field("tabwidth", p.tabWidth);
    field("style", t.style);
    text("face", t.face.str());
    field("size", t.size), field("pitch", t.pitchAndFamily), field("charset", t.charset);
    field("color", t.textColor), field("first", t.firstIndent), field("left", t.leftIndent);
    field("align", t.alignment), field("flags", t.flags), field("columns", t.columns);
    field("spacing", t.columnSpacing), field("deftab", t.defTab);
    field("hmode", t.hlineMode), field("hwidth", t.hlineWidth), field("hlength", t.hlineLength);
    field("bg", t.bgColor), field("bgset", t.bgColorSet), field("need", t.need);
    for (const TabStop& s : t.tabs)
        out += "tab=" + std::to_string(s.kind) + ":" + std::to_string(s.position) + " ";
    for (const VerticalRule& r : t.vlines)
        out += "vline=" + std::to_string(r.width) + ":" + std::to_string(r.position) + " ";
    for (const FilterTrans& tr : f.transList)
        out += "trans=" + encodeUtf8(tr.character) + "|" + tr.replacement + " ";
    // Drops the space that the last field added, so the expected texts need none at the end.
    if (!out.empty())
        out.pop_back();
    return out;
}

// The fixed name "test.flt" turns up in the error messages the tests expect. Without a sheet the
// game system and type are not compared with anything; macros set to false reads the text as
// stored, with $(NAME) left as it is.
bool loadText(const std::string& text, Filter& filter, FileInfo* sheet = nullptr, bool macros = true) {
    return loadFilterText(sheet, text, "test.flt", filter, macros);
}

TEST(FilterHeader, EachCommandSetsItsFields) {
    struct Case {
        const char* header;
        const char* fields;
    };
    // Lengths come out in twentieths of a point: 1in is 1440, 10pt is 200, 1cm is 567. Bold is 1
    // and italic 2, so both give 3. The last two values of @fontinfo are hexadecimal: 22 gives 34
    // and a1 gives 161. Colours put red lowest: 255 0 16 is 255 + 16 * 65536 = 1048831. A count in
    // lines is stored negative, so 3ln is -3. Commands differ when given again with fewer values:
    // @columns 3 keeps the old spacing, while @hline 2 clears width and length, and @tabs replaces
    // the whole list.
    const Case cases[] = {
        {"@bold\n@italic\n", "style=3"},
        {"@bolditalic\n@plain\n", ""},
        {"@font 'Arial' 10pt bi\n", "style=3 face=Arial size=200"},
        {"@font \"Old Face\" 0.5in us\n", "style=12 face=Old Face size=720"},
        {"@bold\n@font 'Serif'\n", "style=1 face=Serif"},  // no size read: the styles stay
        {"@fontinfo 12pt 3 22 a1\n", "style=3 size=240 pitch=34 charset=161"},
        {"@face Sans\n@parinfo 0.25in 2\n@firstindent 1cm\n", "face=Sans first=567 align=2"},
        {"@leftindent 1in\n@deftab 0.5in\n@need 3ln\n", "left=1440 deftab=720 need=-3"},
        {"@columns 2 360\n@columns 3\n", "columns=3 spacing=360"},
        {"@margins 1in 1in 0.5in\n", "margins=1440 right=1440 top=720"},
        {"@tabwidth 10pt\n", "tabwidth=200"},
        {"@textcolor 255 0 16\n", "color=1048831"},
        {"@textcolor 255 0\n", ""},
        {"@bgcolor 1 2 3\n", "bg=197121 bgset=1"},
        {"@bgcolor 1 2 3\n@bgcolor 9\n", "bg=197121"},
        {"@hline 1 20 2in\n@hline 2\n", "hmode=2"},
        {"@tabs 0 1in 1 3in 2\n", "tab=0:1440 tab=1:4320"},
        {"@tabs 0 1in\n@tabs 3 2in\n", "tab=3:2880"},
        {"@vline 20 1in 10 -1in\n", "vline=20:1440 vline=10:-1440"},
        {"@vline 20 1in > x\n@tabs 1 x\n", "tab=1:0 vline=20:1440"},
        {"@wraptab 3\n@wraptab 2\n", ""},
        {"@wraptab 1\n", "flags=1"},
        {"@keepnext\n", ""},
        {"@GameSystem Dravik\n@SHEETTYPE Marcher\n", "system=Dravik type=Marcher"},
        {"@description First\n@description Second one\n", "description=Second one"},
        {"@clipformat HTML Format\n@extension .html\n", "clip=HTML Format ext=.html"},
        {"@sortexp CharName\n@sortorder 1\n@samepage 1\n@landscape\n",
         "sortexp=CharName sortorder=1 samepage=1 landscape=1"},
        {"@trans < &lt;\n@trans \\t \\\\t\n@trans \\  &nbsp;\n@trans a\n", "trans=<|&lt; trans=\t|\\t trans= |&nbsp; trans=a|"},
        {"@trans é=\\u00e9\n", "trans=é|u00e9"},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        Filter filter;
        ASSERT_TRUE(loadText(c.header, filter)) << c.header << host.lastText();
        EXPECT_EQ(describe(filter), c.fields) << c.header;
        // Header commands must not leak into the body, not even those whose values were ignored.
        EXPECT_TRUE(filter.body.empty()) << c.header;
    }
}

TEST(FilterHeader, FontErrorsFailTheLoadExceptAnUnknownStyle) {
    struct Case {
        const char* header;
        bool loads;
        const char* message;
    };
    const Case cases[] = {
        {"@font Arial 10pt\n", false, "Unknown quoting character in @font: A\r\n\r\nLine: 1 (test.flt)"},
        {"@bold\n@font 'Arial 10pt\n", false, "Missing end quote in @font\r\n\r\nLine: 2 (test.flt)"},
        {"@font 'Arial' 10pt bx\n", true, "Unknown font style: x\r\n\r\nLine: 1 (test.flt)"},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        Filter filter;
        EXPECT_EQ(loadText(c.header, filter), c.loads) << c.header;
        ASSERT_EQ(host.messages.size(), 1u) << c.header;
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].caption, "Filter Error");
        EXPECT_EQ(host.messages[0].style, MsgOkCancel);
        // In the second case "@bold" had been read before the error, yet no style is left: a load
        // gives the whole filter or none of it.
        if (!c.loads) {
            EXPECT_EQ(describe(filter), "");  // nothing of a failed load stays
        }
    }
}

TEST(FilterHeader, CommandsWithoutAFilterOrPropertiesChangeNothing) {
    // One set of properties is passed to several calls, so the final style also shows that
    // "@margins" did not touch it.
    TextProperties tp;
    EXPECT_EQ(parseFormatCommand(nullptr, "@margins 1in\r\n", nullptr, &tp), CmdMargins);  // no filter: nothing
    // With nowhere to store a value the command is still recognised and its code returned, so a
    // caller can classify a line without applying it.
    EXPECT_EQ(parseFormatCommand(nullptr, "@bold", nullptr, nullptr), CmdBold);
    EXPECT_EQ(parseFormatCommand(nullptr, "@italic\r\n", nullptr, &tp), CmdItalic);
    EXPECT_EQ(tp.style, TextItalic);
    // "@while" starts like a command but is not one of the header's, which the 0 tells the caller.
    EXPECT_EQ(parseFormatCommand(nullptr, "@while 1", nullptr, &tp), 0);
}

class FilterReading : public ::testing::Test {
protected:
    ScriptedHost host;
};

TEST_F(FilterReading, TheHeaderEndsAtTheFirstOtherLineAndCommentsJoinTheBody) {
    Filter filter;
    // The indented "@italic" is not taken as a command. It ends the header, so the "@plain"
    // further down is body text and cannot undo the bold, and the style stays 1. The two comments
    // from the header come first in the body, in their old order.
    ASSERT_TRUE(loadText("# about\r\n@gamesystem Dravik\r\n# note\r\n@bold\r\n  @italic\r\nText\r\n@plain\r\n",
                         filter));
    EXPECT_EQ(filter.body, "# about\r\n# note\r\n  @italic\r\nText\r\n@plain\r\n");
    EXPECT_EQ(describe(filter), "system=Dravik style=1");
    EXPECT_EQ(filter.headerLines, 3);  // "@gamesystem" and "@bold" stay out of the body
    EXPECT_TRUE(host.messages.empty());

    Filter empty;
    // An empty text and one made of comments alone are both valid filters. Line feeds are turned
    // into CR LF in the body.
    ASSERT_TRUE(loadText("", empty));
    EXPECT_EQ(empty.body, "");
    ASSERT_TRUE(loadText("# only\n  # comments\n", empty));
    EXPECT_EQ(empty.body, "# only\r\n  # comments\r\n");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FilterReading, OnlyCommentsMayStandBeforeTheFirstCommand) {
    // A blank line counts as text here: before the first command, an empty line or one of spaces
    // makes the file as invalid as "Hello" does.
    for (const char* text : {"Hello\r\n@gamesystem Dravik\r\n", "\r\n@bold\r\n", "   \r\n@bold\r\n"}) {
        host.messages.clear();
        Filter filter;
        EXPECT_FALSE(loadText(text, filter)) << text;
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "test.flt is not a print/copy filter file.");
        EXPECT_EQ(host.messages[0].caption, "Error");
        EXPECT_EQ(host.messages[0].style, MsgIconWarning);
    }
}

TEST_F(FilterReading, LineFeedLinesReadAsCarriageReturnLines) {
    std::string crlf = "@gamesystem Dravik\r\n@trans < &lt;\r\nName: %CharName%\r\n@if 1\r\nyes\r\n@endif\r\n";
    std::string lf = "@gamesystem Dravik\n@trans < &lt;\nName: %CharName%\n@if 1\nyes\n@endif\n";
    Filter a, b;
    ASSERT_TRUE(loadText(crlf, a));
    ASSERT_TRUE(loadText(lf, b));
    // Body, fields and rewritten text are compared in turn, because line ends could slip through
    // in one of them alone, for instance at the end of the @trans replacement.
    EXPECT_EQ(a.body, b.body);
    EXPECT_EQ(describe(a), describe(b));
    EXPECT_EQ(formatFilterFile(a), formatFilterFile(b));
}

TEST_F(FilterReading, AnOverlongHeaderLineGoesOnAsALineOfItsOwn) {
    // The first piece of the line is "@face " with 1017 letters, 1023 characters in all, and the
    // remaining 83 letters arrive as the next line. Of the face name itself 31 characters are
    // kept.
    std::string face(1100, 'f');
    Filter filter;
    ASSERT_TRUE(loadText("@face " + face + "\r\n@bold\r\n", filter));
    EXPECT_EQ(filter.pageSetup.textProperties.face.size(), 31u);
    // The rest of the long line is no command: it ends the header and begins the body, still joined
    // to its line end; "@bold" is then a body line.
    EXPECT_EQ(filter.body, std::string(1100 - 1017, 'f') + "\r\n@bold\r\n");
    EXPECT_EQ(filter.pageSetup.textProperties.style, 0);
}

TEST_F(FilterReading, TheSheetsGameSystemAndTypeMustMatch) {
    FileInfo sheet;
    sheet.gameSystemName = "Dravik";
    sheet.sheetType = "Marcher";
    Filter filter;
    // Names are compared without regard to case, so "dravik" suits a Dravik sheet and MARCHER a
    // Marcher one.
    EXPECT_TRUE(loadText("@gamesystem dravik\n@sheettype MARCHER\nx\n", filter, &sheet));
    EXPECT_FALSE(loadText("@gamesystem Other\nx\n", filter, &sheet));
    EXPECT_FALSE(loadText("@sheettype Beast\nx\n", filter, &sheet));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text,
              "This filter uses the Other game system. The character sheet's game system is Dravik.\r\n\r\nLine: 1 "
              "(test.flt)");
    EXPECT_EQ(host.messages[1].text, "This filter is of type Beast. The character sheet's type is Marcher.\r\n\r\nLine: 1 (test.flt)");
    // The first load had put "x" into this same filter. The failed loads after it leave no body,
    // so a caller never goes on with the previous filter's text by mistake.
    EXPECT_TRUE(filter.body.empty());
    EXPECT_TRUE(loadText("@gamesystem Other\nx\n", filter));  // without a sheet: stored as it comes
    EXPECT_EQ(filter.gameSystem, "Other");
}

TEST_F(FilterReading, FilesAreReadWithTheirMacrosOrAsStored) {
    TempFolder folder;
    // The macro is defined above the command that uses it and is used again in the body, so the
    // test covers both places.
    std::string path = folder.write("macro.flt", "$$define GS Dravik\n@gamesystem $(GS)\nHello $(GS)\n");
    Filter expanded, stored;
    ASSERT_TRUE(loadFilter(nullptr, path, expanded, true)) << host.lastText();
    EXPECT_EQ(expanded.gameSystem, "Dravik");
    EXPECT_EQ(expanded.body, "Hello Dravik\r\n");
    // Read as stored, a macro statement stays with the header lines around it.
    ASSERT_TRUE(loadFilter(nullptr, path, stored, false)) << host.lastText();
    EXPECT_EQ(stored.gameSystem, "$(GS)");
    EXPECT_EQ(stored.body, "Hello $(GS)\r\n");
    // Loads into a filter that already holds another one: the new load must replace it and not add
    // to it. Here no definition exists at all, and the unexpanded name is still accepted.
    ASSERT_TRUE(loadFilter(nullptr, folder.write("kept.flt", "@gamesystem $(GS)\nHello $(GS)\n"), stored, false));
    EXPECT_EQ(stored.gameSystem, "$(GS)");
    EXPECT_EQ(stored.body, "Hello $(GS)\r\n");

    host.messages.clear();
    EXPECT_FALSE(loadFilter(nullptr, folder.at("missing.flt"), stored, true));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Can't open filter " + folder.at("missing.flt"));
}

TEST_F(FilterReading, TheCatalogueListsFiltersByTheirHeader) {
    TempFolder folder;
    folder.write("summary.flt", "$$define GS Dravik\n# comment\n@description Plain summary\n@gamesystem $(GS)\nx\n");
    folder.write("other.flt", "@gamesystem Other\n");
    folder.write("none.flt", "@bold\nno names here\n");
    std::string system;
    FileHeader header;
    // The header read expands macros even though it stops short of a full load, so the system
    // comes back as Dravik and not as $(GS).
    EXPECT_TRUE(readFilterHeader(folder.at("summary.flt"), &system, 24, &header));
    EXPECT_EQ(system, "Dravik");
    EXPECT_EQ(header.description, "Plain summary");
    // A filter that names no game system is reported as false, and the caller may pass no header
    // to fill.
    EXPECT_FALSE(readFilterHeader(folder.at("none.flt"), &system, 24, nullptr));

    // The hooks and the source directory are global. sheetReadHooks gives a reference, so saved
    // has to be a copy for the assignment at the end to restore anything.
    SheetReadHooks saved = sheetReadHooks();
    std::string savedSource = sourceDirectory();
    installFilterHooks();
    setSourceDirectory(folder.root().string());
    std::string dravik = "Dravik";
    std::vector<FileListRow> rows = fillFileList(&dravik, "*.flt", FileTextFilter);
    // Of the three files, other.flt names another system and none.flt names none, which leaves one
    // row. The text in a row is the file name; the description is looked up from its entry.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "summary.flt");
    EXPECT_EQ(fileListDescription(rows[0].entry), "Plain summary");
    // The catalogue was built from this test's folder, so it is dropped before the source
    // directory changes back.
    freeCatalog();
    setSourceDirectory(savedSource);
    sheetReadHooks() = saved;
}

// A header that mixes units, uses the combined @font form, and scatters comments and @trans lines
// among the other commands, so that the writer has something to reorder. The header ends at "Body
// line", which makes the closing "@bold" body text that must come out untouched.
const char* const FullFilter =
    "# sample filter\r\n"
    "@gamesystem Dravik\r\n"
    "@description Plain summary\r\n"
    "@sheettype Marcher\r\n"
    "@margins 1in 1in 0.5in 0.5in\r\n"
    "@tabwidth 720\r\n"
    "@columns 2 360\r\n"
    "@font 'Serif' 11pt b\r\n"
    "@parinfo 0.25in 2\r\n"
    "@leftindent 0.5cm\r\n"
    "@deftab 0.5in\r\n"
    "@clipformat HTML Format\r\n"
    "@landscape\r\n"
    "@extension .html\r\n"
    "@sortexp CharName\r\n"
    "@sortorder 1\r\n"
    "@tabs 0 1in 1 3in\r\n"
    "@trans < &lt;\r\n"
    "@trans > &gt;\r\n"
    "@samepage 1\r\n"
    "@trans \\  &nbsp;\r\n"
    "@bgcolor 255 255 200\r\n"
    "@hline 1 20 2in\r\n"
    "@keepnext\r\n"
    "# a comment in the header\r\n"
    "@trans \\\\ \\\\\\\\\r\n"
    "Body line %CharName%\r\n"
    "@bold\r\n";

// Known values are written in a fixed order as plain numbers: 0.25in becomes 360, 0.5cm becomes
// 283, and @font 'Serif' 11pt b splits into @face and a @fontinfo starting 220 1. @hline keeps its
// "2in", so it is carried over as typed. The comments move below the header because they are part
// of the body. @landscape and the @trans lines end in a bare line feed; the comparison is exact,
// so these ends matter.
const char* const FullFilterRewritten =
    "@gamesystem Dravik\r\n"
    "@description Plain summary\r\n"
    "@sheettype Marcher\r\n"
    "@margins 1440 1440 720 720\r\n"
    "@tabwidth 720\r\n"
    "@columns 2 360\r\n"
    "@face Serif\r\n"
    "@fontinfo 220 1 0 0\r\n"
    "@parinfo 360 2\r\n"
    "@leftindent 283\r\n"
    "@deftab 720\r\n"
    "@clipformat HTML Format\r\n"
    "@landscape 1\n"
    "@extension .html\r\n"
    "@sortexp CharName\r\n"
    "@sortorder 1\r\n"
    "@tabs 0 1440 1 4320\r\n"
    "@samepage 1\r\n"
    "@bgcolor 255 255 200\r\n"
    "@hline 1 20 2in\r\n"
    "@keepnext\r\n"
    "@trans < &lt;\n"
    "@trans > &gt;\n"
    "@trans \\  &nbsp;\n"
    "@trans \\\\ \\\\\\\\\n"
    "# sample filter\r\n"
    "# a comment in the header\r\n"
    "Body line %CharName%\r\n"
    "@bold\r\n";

TEST(FilterWriter, TheHeaderIsWrittenInItsOrderAndCarriesWhatItDoesNotMake) {
    ScriptedHost host;
    Filter filter;
    // Read as stored, without expanding macros, since the result is going to be written back.
    ASSERT_TRUE(loadText(FullFilter, filter, nullptr, false)) << host.lastText();
    EXPECT_EQ(formatFilterFile(filter), FullFilterRewritten);

    // Read again, the rewritten file gives the same record and the same text.
    Filter again;
    ASSERT_TRUE(loadText(FullFilterRewritten, again, nullptr, false));
    EXPECT_EQ(describe(again), describe(filter));
    EXPECT_EQ(again.body, filter.body);
    // Writing the reread filter gives the same bytes, so repeated saves do not make the file
    // drift.
    EXPECT_EQ(formatFilterFile(again), FullFilterRewritten);
    EXPECT_TRUE(host.messages.empty());
}

TEST(FilterWriter, OnlyTheValuesThereAreAndMacroLinesAsTheyStand) {
    ScriptedHost host;
    Filter filter;
    // Lines with a macro cannot be turned into numbers at this point, so they have to survive as
    // text. The stored @margins line takes the place of the written one, while the stored
    // @fontinfo follows the written zeros, where it is read last and so takes effect. Empty names
    // such as the game system are left out, but the number lines are written even when they are 0.
    ASSERT_TRUE(loadText("@margins $(M) 1in\n@fontinfo $(SIZE) 0 0 0\n@trans x $(X)\n@need 2ln\nBody $(X)\n", filter,
                         nullptr, false));
    // The replacement is a macro, so this line is carried as text and not stored as a translation;
    // otherwise it would be written twice.
    EXPECT_TRUE(filter.transList.empty());
    EXPECT_EQ(formatFilterFile(filter),
              "@margins $(M) 1in\r\n"
              "@tabwidth 0\r\n"
              "@columns 0 0\r\n"
              "@face \r\n"
              "@fontinfo 0 0 0 0\r\n"
              "@parinfo 0 0\r\n"
              "@leftindent 0\r\n"
              "@deftab 0\r\n"
              "@fontinfo $(SIZE) 0 0 0\r\n"
              "@trans x $(X)\r\n"
              "@need 2ln\r\n"
              "Body $(X)\r\n");
}

// A page setup reads the filter as stored and writes it back: the header below a macro statement
// line is still the header, and the values set in the dialog are the ones read again.
TEST(FilterWriter, AMacroStatementInTheHeaderStaysAboveTheValuesItMayDefine) {
    ScriptedHost host;
    Filter stored;
    ASSERT_TRUE(loadText("@gamesystem Dravik\n$$define SIZE 12pt\n@margins 1in 1in 1in 1in\n@face Arial\nBody\n",
                         stored, nullptr, false));
    EXPECT_EQ(stored.pageSetup.marginLeft, 1440);
    EXPECT_EQ(stored.pageSetup.textProperties.face.str(), "Arial");
    EXPECT_EQ(stored.body, "Body\r\n");
    // Stands for the change made in the dialog. The other three margins keep their 1440.
    stored.pageSetup.marginLeft = 2880;
    std::string rewritten = formatFilterFile(stored);
    // The definition has moved to the very top, above the commands that could use its name; below
    // them it would come too late. Only the start of the text is checked, by searching at position
    // 0.
    EXPECT_EQ(rewritten.rfind("$$define SIZE 12pt\r\n@gamesystem Dravik\r\n@margins 2880 1440 1440 1440\r\n", 0), 0u)
        << rewritten;
    for (bool macros : {true, false}) {
        Filter again;
        ASSERT_TRUE(loadText(rewritten, again, nullptr, macros)) << host.lastText();
        EXPECT_EQ(again.pageSetup.marginLeft, 2880);
        EXPECT_EQ(again.pageSetup.textProperties.face.str(), "Arial");
        EXPECT_EQ(again.body, "Body\r\n");
        // Expanding consumes the $$define line, so only a filter read as stored can reproduce the
        // file exactly.
        if (!macros)
            EXPECT_EQ(formatFilterFile(again), rewritten);
    }
}

// Writing a filter goes through the backup preference, so these tests run on a settings store of
// their own. store_ is declared before previous_ because the constructor hands out its address
// while setting previous_, and the destructor takes it back before store_ is destroyed.
class FilterWriteFile : public ::testing::Test {
protected:
    FilterWriteFile() : previous_(setSettingsStore(&store_)) {}
    ~FilterWriteFile() override { setSettingsStore(previous_); }

    ScriptedHost host;
    TempFolder folder;

private:
    MemorySettingsStore store_;
    SettingsStore* previous_;
};

TEST_F(FilterWriteFile, TheRewriteReplacesTheFileAndKeepsTheOldOne) {
    std::string path = folder.write("summary.flt", FullFilter);
    Filter filter;
    // Loaded as stored, as a rewrite needs; with macros expanded, the definitions would be lost
    // from the file.
    ASSERT_TRUE(loadFilter(nullptr, path, filter, false));
    filter.pageSetup.marginLeft = 100;
    ASSERT_TRUE(writeFilter(path, filter));
    std::string written = fileBytes(path);
    // The 26 characters run up to and including the carriage return, so the check also covers that
    // the line holds four values and no more.
    EXPECT_EQ(written.substr(written.find("@margins"), 26), "@margins 100 1440 720 720\r");
    // The backup must be the original bytes, not the original filter written out again in the new
    // order.
    EXPECT_EQ(fileBytes(folder.at("summary.bak")), FullFilter);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.root()))
        ++entries;
    EXPECT_EQ(entries, 2u);  // no temporary file left
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FilterWriteFile, AFailedRewriteLeavesTheTargetAsItWas) {
    // A folder with something inside takes the target's name, so the final replacement has to fail
    // after the text has been formatted.
    std::filesystem::create_directories(folder.root() / "busy.flt" / "inside");
    Filter filter;
    ASSERT_TRUE(loadText(FullFilter, filter, nullptr, false));
    EXPECT_FALSE(writeFilter(folder.at("busy.flt"), filter));
    // The user has to be told: a false result alone would not show that the changes were not
    // saved.
    EXPECT_FALSE(host.messages.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder.root() / "busy.flt" / "inside"));
}

}  // namespace
}  // namespace scrivan::test
