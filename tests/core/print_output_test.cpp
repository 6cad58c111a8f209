// Printing around the template pages on the recording canvas: a filter's output laid onto pages
// and printed by range, the data-sheet listing, the Print dialog's ranges, ".plst" lists of
// auxiliary documents, and the checks of a template against a sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/message_style.h"
#include "base/numbers.h"
#include "files/paths.h"
#include "print/auxiliary_files.h"
#include "print/data_sheet_listing.h"
#include "print/filter_pages.h"
#include "print/recording_canvas.h"
#include "print/template_for_printing.h"
#include "sheet/sheet_records.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

// 144 pixels per inch, a page of 2 by 1 inches with no margins: characters of a 200-twip font are
// 10 pixels wide and lines 25 pixels apart, so a page holds 28 characters a line and 5 lines.
PrinterMetrics smallPage() {
    PrinterMetrics metrics;
    metrics.logPixelsX = metrics.logPixelsY = 144;
    // At 10 pixels a character, 288 pixels hold 28 whole characters; at 25 pixels a line, 144
    // pixels hold five whole lines, and the 19 pixels left over take no sixth. The page breaks
    // expected below depend on these two numbers.
    metrics.physicalWidth = metrics.printableWidth = 288;
    metrics.physicalHeight = metrics.printableHeight = 144;
    return metrics;
}

// Only the font is set. The margins stay as PageSetup gives them, and the five lines a page in
// these tests rely on those taking no room.
PageSetup monoSetup() {
    PageSetup setup;
    setup.textProperties.face = "Mono";
    setup.textProperties.size = 200;
    return setup;
}

std::string lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

TEST(FilterPages, CountsPagesAndPrintsARangeNumberedByPosition) {
    PageSetup setup = monoSetup();
    std::string text = lines(12);
    FilterTextPages pages(text, setup, marginPageRect(smallPage(), setup));
    RecordingCanvas canvas(144, 144);
    // Twelve lines split as 5 + 5 + 2. Counting must neither use up the text nor leave pages on
    // the canvas, because the same pages object and canvas are used for the printing below.
    EXPECT_EQ(pages.countPages(canvas), 3);

    std::vector<int> asked;
    // The lambda captures nothing and reaches its vector through the context pointer. Returning
    // true lets the page be printed.
    auto onPage = [](void* context, int page) {
        static_cast<std::vector<int>*>(context)->push_back(page);
        return true;
    };
    EXPECT_EQ(printFilterPages(canvas, pages, {2, 3}, onPage, &asked), 2);
    EXPECT_EQ(asked, (std::vector<int>{2, 3}));
    ASSERT_EQ(canvas.pages.size(), 2u);
    EXPECT_EQ(canvas.pageText(0), "line 6|line 7|line 8|line 9|line 10");
    EXPECT_EQ(canvas.pageText(1), "line 11|line 12");
}

TEST(FilterPages, StopsWhenToldAndOnAPageThatTakesNothing) {
    PageSetup setup = monoSetup();
    std::string text = lines(12);
    FilterTextPages pages(text, setup, marginPageRect(smallPage(), setup));
    RecordingCanvas canvas(144, 144);
    int calls = 0;
    // The counter is raised before the comparison: the first call gives 1 < 2 and goes on, the
    // second gives 2 < 2 and stops. One recorded page then shows that the callback is asked before
    // a page is begun.
    auto cancelSecond = [](void* context, int) { return ++*static_cast<int*>(context) < 2; };
    EXPECT_EQ(printFilterPages(canvas, pages, {1, AllPages}, cancelSecond, &calls), 1);
    EXPECT_EQ(canvas.pages.size(), 1u);

    // Margins that leave no room: the text ends instead of giving page after empty page.
    PageSetup wide = monoSetup();
    // 1440 twips are one inch, or 144 pixels here, so the two side margins use up the whole width:
    // 288 - 144 - 144 = 0.
    wide.marginLeft = wide.marginRight = 1440;
    FilterTextPages none(text, wide, marginPageRect(smallPage(), wide));
    EXPECT_EQ(none.countPages(canvas), 1);
    RecordingCanvas once(144, 144);
    // A null callback prints without asking. The range has no real end, so only the page that
    // takes no text can stop the loop.
    EXPECT_EQ(printFilterPages(once, none, {1, AllPages}, nullptr, nullptr), 1);
    // None of the twelve lines fitted, yet no text counts as left; otherwise a caller looping
    // until the text is used up would not finish.
    EXPECT_FALSE(none.textLeft());
    // An empty output previews as one blank page.
    std::string empty;
    FilterTextPages blank(empty, setup, marginPageRect(smallPage(), setup));
    EXPECT_EQ(blank.countPages(canvas), 1);
    EXPECT_TRUE(blank.drawPage(canvas, 1));
}

TEST(PageRanges, ReadAsPrintingReadsThem) {
    // With no range chosen, the numbers 4 and 9 are ignored. When one end is missing, the other
    // stands for both, so a missing start with 3 means page 3 alone and not pages 1 to 3. A start
    // of 0 is raised to 1.
    struct Case {
        bool chosen;
        int from, to;
        PageRange expected;
    } cases[] = {
        {false, 4, 9, {1, AllPages}}, {true, 2, 3, {2, 3}},         {true, NoPageLimit, 3, {3, 3}},
        {true, 5, NoPageLimit, {5, 5}}, {true, 0, 4, {1, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(correctPageRange(c.chosen, c.from, c.to), c.expected) << c.from << ".." << c.to;
    // The optional fourth argument is the last page to use in place of AllPages when no range is
    // chosen.
    EXPECT_EQ(correctPageRange(false, 0, 0, 5), (PageRange{1, 5}));
}

// The sheet's first list holds the sublist with the knife inside it, and the rope after the
// sublist at the same level. The records are fixture members linked by plain pointers, not heap
// records.
class DataSheetListing : public ::testing::Test {
protected:
    void SetUp() override {
        sheet_.name = "gear.cds";
        sheet_.title = "Gear";
        sheet_.copyright = "Free";
        sheet_.gameSystemName = "Dravik";
        sheet_.listCount = 1;
        sublist_.kind = ItemSublist;
        sublist_.name = "Tools";
        sublist_.children = &knife_;
        sublist_.next = &rope_;
        knife_.name = "Knife";
        knife_.cost = 2;
        // The two costs are equal for the knife, while the rope has cost 0 and a total of 3.5, so
        // each item takes a different branch of the cost text.
        knife_.totalCost = 2;
        knife_.category = "Blades";
        rope_.name = "Rope";
        rope_.cost = 0;
        rope_.totalCost = 3.5f;
        option_.name = "Length";
        option_.value = "10";
        option_.text = "yards";
        rope_.options = &option_;
        sheet_.lists[0].items = &sublist_;
    }
    // Members are destroyed in reverse order, so sheet_ goes last, after the items. Its list is
    // emptied first so that it doesn't hold pointers to items that are already gone.
    void TearDown() override { sheet_.lists[0].items = nullptr; }
    FileInfo sheet_;
    ListItem sublist_, knife_, rope_;
    ItemOption option_;
};

TEST_F(DataSheetListing, HeaderThenOneParagraphPerItem) {
    std::vector<std::string> blocks = dataSheetListingBlocks(sheet_);
    // One header block and three items, with a sublist's children listed before its next
    // neighbour. The rope stands at the top level and still gets a tab, so the tab tells items
    // from sublists and isn't a sign of depth.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0], "Datasheet: gear.cds\r\nTitle: Gear\r\nCopyright: Free\r\nGame System: Dravik\r\n");
    EXPECT_EQ(blocks[1], "Tools\r\n");
    // Cost equal to total cost: only the cost.
    EXPECT_EQ(blocks[2], "\tKnife; Category: Blades; Cost: 2\r\n");
    // Cost 0: only the total cost.
    EXPECT_EQ(blocks[3], "\tRope; Total Cost: " + formatNumber(3.5f) + "; Options: Length: 10 (yards)\r\n");
    sheet_.help = "gear.hlp";
    // The help line appears only when a help file is set; the exact comparison of the header above
    // would fail on an empty one.
    EXPECT_NE(dataSheetListingBlocks(sheet_)[0].find("Help File: gear.hlp\r\n"), std::string::npos);
}

TEST_F(DataSheetListing, ParagraphsFlowOntoNewPages) {
    std::string longName;
    // Forty words of four letters and a space. A 28-character line takes at most five of them,
    // since five need 24 characters and a sixth would make 29, so the name alone needs at least
    // eight lines, more than one page holds.
    for (int i = 0; i < 40; ++i)
        longName += "xxxx ";
    knife_.name = longName;
    RecordingCanvas canvas(144, 144);
    std::vector<int> pages;
    auto onPage = [](void* context, int page) {
        static_cast<std::vector<int>*>(context)->push_back(page);
        return true;
    };
    // The result 0 means that the whole listing was printed.
    ASSERT_EQ(printDataSheetListing(canvas, sheet_, smallPage(), monoSetup(), onPage, &pages), 0);
    // Four header lines and the sublist fill page 1; the knife's paragraph of eight lines fills
    // page 2 and goes on at the top of page 3; the rope's paragraph wraps from there onto page 4,
    // which goes on with it at its top: no blank line.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(canvas.pages.size(), 4u);
    EXPECT_EQ(canvas.pages[0].texts.size(), 5u);
    EXPECT_EQ(canvas.pages[2].texts.front().origin.y, 0) << canvas.pageText(2);
    // rfind with position 0 looks at the start of the text only, so a result of 0 means "begins
    // with".
    EXPECT_EQ(canvas.pages[2].texts.front().text.rfind("xxxx", 0), 0u) << canvas.pageText(2);
    EXPECT_EQ(canvas.pages[2].texts.back().text.rfind("Rope", 0), 0u) << canvas.pageText(2);
    // These 27 characters just fit a 28-character line, so the rest of the rope's paragraph is a
    // single text.
    EXPECT_EQ(canvas.pageText(3), "Options: Length: 10 (yards)");
    EXPECT_EQ(canvas.pages[3].texts.front().origin.y, 0);
}

class AuxiliaryLists : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("scrivan_plst_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Binary mode writes the line ends exactly as the test gives them on any platform.
    void write(const char* name, const std::string& text) { std::ofstream(folder_ / name, std::ios::binary) << text; }
    fs::path folder_;
};

TEST_F(AuxiliaryLists, EveryListAddsItsInformationAndDocumentsInNameOrder) {
    // b.plst is written before a.plst, so the expected order can't come from the order of
    // creation.
    write("b.plst", "[Files]\nrules.pdf: Rules\n");
    // The doubled backslashes put a backslash and an n into the file, which the reader turns into
    // CR LF, and two backslashes, which become one. Spaces around the colon and the trailing "#
    // main" are dropped, and the section [Other] adds nothing.
    write("a.plst",
          "# made up\n[Info]\nNote: first\\nsecond \\\\ end\nplain line\n[Files]\nmanual.html : The Manual  # main\n"
          "no colon here\n/etc/passwd: Absolute\n..\\up.txt: Up\nsetup.EXE: Installer\nrun.sh: Script\n"
          "[Other]\nx: y\n");
    write("c.txt", "[Files]\nnot.pdf: Not a list\n");
    AuxiliaryFiles files = readAuxiliaryLists(folder_.string());
    EXPECT_EQ(files.info, "Note: first\r\nsecond \\ end\r\nplain line\r\n");
    ASSERT_EQ(files.documents.size(), 3u);
    EXPECT_EQ(files.documents[0].file, "manual.html");
    EXPECT_EQ(files.documents[0].shown, "The Manual");
    EXPECT_EQ(files.documents[1].file, "");
    // A line without a colon is kept as shown text with an empty file name.
    EXPECT_EQ(files.documents[1].shown, "no colon here");
    EXPECT_EQ(files.documents[2].file, "rules.pdf");
    // Refused entries keep the order of their list and name the list they came from.
    EXPECT_EQ(files.refused, (std::vector<std::string>{"a.plst: /etc/passwd", "a.plst: ..\\up.txt",
                                                       "a.plst: setup.EXE", "a.plst: run.sh"}));
}

TEST(DocumentNames, OnlyRelativeDocumentsPass) {
    // Two dots inside a name, as in "notes..txt", are not a parent folder. The empty name passes
    // because entries without a file have one.
    for (const char* safe : {"manual.pdf", "Manuals/guide.html", "notes..txt", "a\\b.txt", ""})
        EXPECT_TRUE(isSafeDocumentName(safe)) << safe;
    // Refused are a leading slash or backslash, a drive letter, a ".." step even in mid-path, and
    // program or shortcut endings in any case. In "dir.v2/run.cmd" the ending that counts is the
    // last one.
    for (const char* unsafe : {"/abs.pdf", "\\abs.pdf", "C:\\x.pdf", "../x.pdf", "a/../../x.pdf", "tool.Bat",
                               "start.lnk", "go.desktop", "dir.v2/run.cmd"})
        EXPECT_FALSE(isSafeDocumentName(unsafe)) << unsafe;
}

class TemplateChecks : public ::testing::Test {
protected:
    void SetUp() override {
        sheet_.gameSystemName = "Dravik";
        sheet_.sheetType = "Marcher";
        sheet_.level = 1;
        // Spelled in lower case on purpose: game systems and types must match without regard to
        // case.
        tmpl_.gameSystem = "dravik";
        tmpl_.level = 1;
    }
    ScriptedHost host_;
    FileInfo sheet_;
    PrintTemplate tmpl_;
};

TEST_F(TemplateChecks, GameSystemTypeAndLevelDecide) {
    EXPECT_TRUE(checkTemplateForSheet(sheet_, tmpl_));  // no type: any type of its game system
    tmpl_.sheetType = "marcher";
    EXPECT_TRUE(checkTemplateForSheet(sheet_, tmpl_));
    EXPECT_TRUE(host_.messages.empty());

    tmpl_.sheetType = "Boatman";
    EXPECT_FALSE(checkTemplateForSheet(sheet_, tmpl_));
    EXPECT_EQ(host_.messages.back().caption, "Character Sheet Type Mismatch");
    // A sheet without a type doesn't satisfy a template that asks for one.
    sheet_.sheetType = "";
    EXPECT_FALSE(checkTemplateForSheet(sheet_, tmpl_));
    EXPECT_EQ(host_.messages.back().text,
              "The type of the character sheet must be 'Boatman' to be used with this print template.");
    // Cleared so that the checks below get as far as the level.
    tmpl_.sheetType = "";

    tmpl_.level = 0;
    // The answer has to be queued before the call, because the question is asked inside it.
    host_.queueAnswer(ResultNo);
    size_t before = host_.messages.size();
    EXPECT_FALSE(checkTemplateForSheet(sheet_, tmpl_));
    ASSERT_EQ(host_.messages.size(), before + 1);  // No: nothing further is shown
    EXPECT_EQ(host_.messages.back().text.rfind("The level of the character sheet (1) is different from that of "
                                               "the print template (0).",
                                               0),
              0u);
    host_.queueAnswer(ResultYes);
    EXPECT_TRUE(checkTemplateForSheet(sheet_, tmpl_));

    // The levels still differ here, 1 against 0, yet the last message is the one about the game
    // system.
    tmpl_.gameSystem = "Other";
    EXPECT_FALSE(checkTemplateForSheet(sheet_, tmpl_));
    EXPECT_EQ(host_.messages.back().text, "The game system for the character sheet (Dravik) is different from the "
                                          "game system for the selected print template (Other)");
}

TEST_F(TemplateChecks, AMissingIncludeFileIsNamedAndTheTemplateStaysUsable) {
    std::string previous = sourceDirectory();
    setSourceDirectory(fs::temp_directory_path().string());
    tmpl_.includeFile = "no_such_include.inc";
    readTemplateInclude(tmpl_);
    // The source directory is shared by the whole process. It is put back before the first ASSERT,
    // which would leave the test early on failure.
    setSourceDirectory(previous);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, "Cannot open include file no_such_include.inc");
    EXPECT_EQ(host_.messages[0].caption, "Error");
    EXPECT_FALSE(tmpl_.macros);
}

}  // namespace
}  // namespace scrivan::test
