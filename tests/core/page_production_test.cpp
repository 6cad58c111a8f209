// Page production through a template on the recording canvas: which pages are produced, the
// order of background objects, text carried to continuation pages and linked boxes, page numbers,
// the formats texts start from, and the messages of templates that cannot be produced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/print_test_support.h"
#include "print/engine_template_filter.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

using Names = std::vector<std::string>;

// googletest builds a new fixture for each test, so template, filter and messages start afresh.
// Box coordinates run at 10 units to a pixel on the recording canvas: a box 1000 wide and 500 high
// is 100 by 50 pixels and holds two lines of the default text, one 250 high holds a single line.
// The line counts in the tests below rest on this.
class PageProductionTest : public ::testing::Test {
protected:
    // Messages pile up over the printTemplate calls of one test. A test that prints twice clears
    // them in between, or counts on the first run having left none.
    test::ScriptedHost host;
    test::EchoFilter filter;
    // Pages keep the order in which they were added, so pages[0] of the template is the first
    // b.page call of the test.
    test::TemplateBuilder b;
};

TEST_F(PageProductionTest, PagesAreChosenByKindAndExpression) {
    b.textBox(b.page("Cover"), 0, 0, 1000, 500, "cover");
    b.page("Never", PageOptional, "0");
    // The expression is computed, not just compared with "1": 2-1 gives 1, so the page is
    // produced.
    b.textBox(b.page("Shown", PageOptional, "2-1"), 0, 0, 1000, 500, "shown");
    b.page("Broken", PageOptional, "1+");
    // An optional page without an expression is left out silently. The single message expected
    // below belongs to "1+", which costs its own page but does not stop production.
    b.page("NoExpression", PageOptional);
    b.page("Under", PageBackground);
    b.textBox(b.page("Extra", PageContinuation, "1"), 0, 0, 1000, 500, "extra");
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    EXPECT_EQ(printed->pageNames(), (Names{"Cover", "Shown", "Extra"}));
    EXPECT_EQ(printed->pageTexts(), (Names{"cover", "shown", "extra"}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Error parsing optional page expression: 1+");
    EXPECT_EQ(host.messages[0].caption, "Error");
    EXPECT_EQ(filter.page, 0);  // the page number is 0 again after production
}

TEST_F(PageProductionTest, OnlyBackgroundPagesProduceNothing) {
    b.page("Frame", PageBackground);
    b.page("Optional", PageOptional, "0");
    auto printed = test::printTemplate(*b.tmpl, filter);
    EXPECT_FALSE(printed->prepared);
    EXPECT_EQ(host.lastText(), "No pages were produced for printing.");
}

// Page X is the only one produced; Y and Z reach the paper only as its backgrounds. Each rectangle
// has its own position, so the recorded commands show which page an object came from.
TEST_F(PageProductionTest, BackgroundChainsLieUnderThePageFarthestFirst) {
    // The background is named "y" while the page is called "Y": the lookup ignores case.
    b.object(b.page("X", PageNormal, {}, "y"), ObjectRectangle, 30, 30, 40, 40).lineFill.flags = LineFramed;
    b.object(b.page("Y", PageBackground, {}, "Z"), ObjectRectangle, 20, 20, 40, 40).lineFill.flags = LineFramed;
    // Z names X again: the chain stops there, X's objects are not laid twice.
    b.object(b.page("Z", PageBackground, {}, "X"), ObjectRectangle, 10, 10, 40, 40).lineFill.flags = LineFramed;
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    // Z's rectangle at 10 comes out at pixel 1, Y's at 20 at pixel 2 and X's own at 30 at pixel 3.
    // The page's own objects must come last, or a background would paint over them.
    EXPECT_EQ(printed->canvas.pages.at(0).commands,
              (Names{"rect 1,1,4,4 pen 0 #000000 nofill", "rect 2,2,4,4 pen 0 #000000 nofill",
                     "rect 3,3,4,4 pen 0 #000000 nofill"}));
    // The copy shares the template's objects.
    EXPECT_EQ(printed->prepared->pages[0]->objects[2].get(), b.tmpl->pages[0]->objects[0].get());

    // This breaks the second link of the chain: X still finds Y, and the lookup fails on the
    // background that Y names. A missing background at any depth tested here ends production
    // rather than leaving the page bare.
    b.tmpl->pages[1]->background = "Nowhere";
    host.messages.clear();
    EXPECT_FALSE(test::printTemplate(*b.tmpl, filter)->prepared);
    EXPECT_EQ(host.lastText(), "No such page: Nowhere");
}

TEST_F(PageProductionTest, LeftOverTextGoesToContinuationPagesWhileItLasts) {
    TemplatePage& sheet = b.page("Sheet");
    b.textBox(sheet, 0, 0, 1000, 500, "one\rtwo\rthree\rfour\rfive", "skills");
    b.textBox(sheet, 0, 600, 1000, 900, "page #");
    TemplatePage& more = b.page("More", PageContinuation);
    // Tags are matched without regard to case: this box takes the text left over under "skills".
    b.continuationBox(more, 0, 0, 1000, 500, "SKILLS");
    b.textBox(more, 0, 600, 1000, 900, "page #");
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    EXPECT_EQ(printed->pageNames(), (Names{"Sheet", "More", "More"}));
    // Five lines at two to a box give 2, 2 and 1, so the one continuation page of the template is
    // produced twice, with a new page number each time.
    EXPECT_EQ(printed->pageTexts(), (Names{"one|two|page 1", "three|four|page 2", "five|page 3"}));
    EXPECT_TRUE(host.messages.empty());
    const TemplateObject& first = *printed->prepared->pages[0]->objects[0];
    EXPECT_EQ(first.kind, ObjectFilledTextBox);
    // Comparing the masked value with both flags demands that both are set; a plain truth test
    // would pass with either one.
    EXPECT_EQ(first.textFlags & (TextOverflow | TextCarried), TextOverflow | TextCarried);
    // The first page keeps the whole remainder as it stood when its box was full, including the
    // lines that later pages took.
    EXPECT_STREQ(first.restText, "three\rfour\rfive");
    EXPECT_EQ(b.tmpl->pages[0]->objects[0]->kind, ObjectTextBox);  // the template keeps its text box
}

TEST_F(PageProductionTest, TextWithoutAContinuationPageIsLeftAfterOneMessage) {
    b.textBox(b.page("Sheet"), 0, 0, 1000, 500, "one\rtwo\rthree", "skills");
    // This page is no candidate, since its only box has another tag. Losing the rest of a text is
    // reported but is not a failure: the pages made so far are still printed.
    b.continuationBox(b.page("Other", PageContinuation), 0, 0, 1000, 500, "spells");
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    EXPECT_EQ(printed->pageTexts(), (Names{"one|two"}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "No continuation page found for tag: skills");
}

TEST_F(PageProductionTest, AContinuationPageThatTakesNoTextEndsTheLoop) {
    b.textBox(b.page("Sheet"), 0, 0, 1000, 500, "one\rtwo\rthree", "skills");
    b.continuationBox(b.page("Thin", PageContinuation), 500, 0, 500, 500, "skills");  // no width
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    // The thin page is produced once before it is seen to take nothing, hence two pages.
    EXPECT_EQ(printed->prepared->pageCount(), 2);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "No continuation page found for tag: skills");
}

// A continuation page that also starts new text under the tag it continues takes text on every
// pass and leaves the same text over each time: production ends once a page changes nothing.
TEST_F(PageProductionTest, AContinuationPageThatStartsItsOwnTagAgainEndsTheLoop) {
    b.textBox(b.page("Sheet"), 0, 0, 1000, 500, "one\rtwo\rthree", "a");
    TemplatePage& more = b.page("More", PageContinuation);
    b.continuationBox(more, 0, 0, 1000, 500, "a");
    b.textBox(more, 0, 600, 1000, 1100, "x1\rx2\rx3\rx4\rx5", "a");
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    // Only an upper bound is checked; the point is that production ends, not on which pass it
    // notices.
    EXPECT_LE(printed->prepared->pageCount(), 4);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "No continuation page found for tag: a");
}

TEST_F(PageProductionTest, AContinuationPageProducedInOrderIsNotChosenAgain) {
    // The expression puts this page before "Sheet", so it has already been used when the text
    // "three" is left over. It has the right tag, yet the search passes it by.
    b.continuationBox(b.page("Extra", PageContinuation, "1"), 0, 0, 1000, 500, "skills");
    b.textBox(b.page("Sheet"), 0, 0, 1000, 500, "one\rtwo\rthree", "skills");
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    EXPECT_EQ(printed->pageNames(), (Names{"Extra", "Sheet"}));
    EXPECT_EQ(host.lastText(), "No continuation page found for tag: skills");

    // In the search, an expression that does not parse stops production.
    b.tmpl->pages[0]->expression = "(";
    b.tmpl->pages[0]->name = "Other";
    b.continuationBox(b.page("Late", PageContinuation, "1"), 0, 0, 1000, 500, "skills");
    host.messages.clear();
    // The same bad expression weighs differently in two places: on the page visit it gives a
    // message and the page is skipped, in the search for a continuation page it makes the whole
    // production fail.
    EXPECT_FALSE(test::printTemplate(*b.tmpl, filter)->prepared);
    EXPECT_EQ(host.messages.at(0).text, "Error parsing optional page expression: (");
    EXPECT_EQ(host.messages.size(), 2u);  // the page visit's message, then the search's
}

TEST_F(PageProductionTest, TheMostContinuationBoxesWin) {
    TemplatePage& sheet = b.page("Sheet");
    b.textBox(sheet, 0, 0, 1000, 250, "a1\ra2", "a");
    b.textBox(sheet, 0, 300, 1000, 550, "b1\rb2", "b");
    // This page comes first and could take "a2". It loses because "Both" has boxes for two waiting
    // tags, so the number of matching boxes counts before the order of pages.
    b.continuationBox(b.page("OnlyA", PageContinuation), 0, 0, 1000, 250, "a");
    TemplatePage& both = b.page("Both", PageContinuation);
    b.continuationBox(both, 0, 0, 1000, 250, "a");
    b.continuationBox(both, 0, 300, 1000, 550, "b");
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    EXPECT_EQ(printed->pageNames(), (Names{"Sheet", "Both"}));
    EXPECT_EQ(printed->pageTexts(), (Names{"a1|b1", "a2|b2"}));
}

TEST_F(PageProductionTest, LinkedBoxesOnAPageTakeTheTextOnInTurn) {
    TemplatePage& sheet = b.page("Sheet");
    TemplateObject& first = b.textBox(sheet, 0, 0, 1000, 500, "a\rb\rc\rd\re");
    TemplateObject& second = b.continuationBox(sheet, 0, 600, 1000, 1100, {});
    TemplateObject& third = b.continuationBox(sheet, 0, 1200, 1000, 1450, {});
    // Links go by text id and need no tag. The five lines fill the boxes 2, 2 and 1, so texts[2]
    // is "c" at the top of the second box (600 units, pixel 60) and texts[4] is "e" at the top of
    // the third.
    first.nextTextId = second.textId;
    second.nextTextId = third.textId;
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    EXPECT_EQ(printed->pageTexts(), (Names{"a|b|c|d|e"}));
    ASSERT_EQ(printed->canvas.pages[0].texts.size(), 5u);
    EXPECT_EQ(printed->canvas.pages[0].texts[2].origin, (DevicePoint{0, 60}));
    EXPECT_EQ(printed->canvas.pages[0].texts[4].origin, (DevicePoint{0, 120}));

    // Links that run in a circle end.
    third.nextTextId = first.textId;
    EXPECT_TRUE(test::printTemplate(*b.tmpl, filter)->prepared);

    // No box on the page has this id. Unlike a missing continuation page, a broken link makes
    // production fail.
    first.nextTextId = 99;
    host.messages.clear();
    EXPECT_FALSE(test::printTemplate(*b.tmpl, filter)->prepared);
    EXPECT_EQ(host.lastText(), "Unable to find continuation text object");
}

TEST_F(PageProductionTest, ContinuedTextKnowsWhetherItStartsMidParagraph) {
    TemplatePage& sheet = b.page("Sheet");
    TemplateObject& box = b.textBox(sheet, 0, 0, 1000, 250, "aaaa bbbb cccc\r\ndddd", "t");
    // The indent applies to the lines of a paragraph after its first, which makes the paragraph
    // state visible: a page that opens in mid paragraph starts at x 20, one that opens a new
    // paragraph at x 0.
    box.textFormat.leftIndent = 200;  // 20 pixels
    TemplatePage& more = b.page("More", PageContinuation);
    b.continuationBox(more, 0, 0, 1000, 250, "t").textFormat.leftIndent = 200;
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    // One line fits in each box, so the pages hold "aaaa bbbb", "cccc" and "dddd".
    ASSERT_EQ(printed->prepared->pageCount(), 3);
    // "cccc" continues the paragraph of "aaaa bbbb": it starts at the left indent.
    const TemplateObject& middle = *printed->prepared->pages[1]->objects[0];
    EXPECT_TRUE(middle.textFlags & TextMidParagraph);
    EXPECT_EQ(printed->canvas.pages[1].texts.at(0).origin, (DevicePoint{20, 0}));
    // "dddd" begins after a line feed.
    const TemplateObject& last = *printed->prepared->pages[2]->objects[0];
    EXPECT_FALSE(last.textFlags & TextMidParagraph);
    EXPECT_EQ(printed->canvas.pages[2].texts.at(0).origin, (DevicePoint{0, 0}));
}

TEST_F(PageProductionTest, TextsStartFromTheirOwnFormatAndContinueFromTheEnd) {
    // The "@bold" line switches the format and takes up no room: the first box still holds two
    // drawn lines, "a" and "b", and only "c" is carried on.
    b.textBox(b.page("Sheet"), 0, 0, 1000, 500, "a\r\n@bold\r\nb\r\nc", "t");
    b.continuationBox(b.page("More", PageContinuation), 0, 0, 1000, 500, "t");
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    ASSERT_EQ(printed->canvas.pages.size(), 2u);
    const auto& first = printed->canvas.pages[0].texts;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].font.weight, 400);  // measured to the end in bold, drawn from the start
    EXPECT_EQ(first[1].font.weight, 700);
    ASSERT_EQ(printed->canvas.pages[1].texts.size(), 1u);
    EXPECT_EQ(printed->canvas.pages[1].texts[0].font.weight, 700);  // the continuation goes on in bold
    // Drawing a page again gives the same.
    RecordingCanvas again(test::PrintTestResolution, test::PrintTestResolution);
    // If drawing left the format at the end of the text behind in the prepared pages, this second
    // pass would begin "a" in bold and the commands would differ.
    renderPreparedPages(*printed->prepared, again, nullptr, &filter);
    EXPECT_EQ(again.allCommands(), printed->canvas.allCommands());
}

TEST_F(PageProductionTest, TextsRunThroughTheMacrosAndTheFilter) {
    b.tmpl->macros = std::make_shared<MacroStream>();
    setMacroDefine(*b.tmpl->macros, "WHO", "Tamsin");
    b.textBox(b.page("Sheet"), 0, 0, 1000, 500, "$(WHO) #");
    auto printed = test::printTemplate(*b.tmpl, filter);
    ASSERT_TRUE(printed->prepared);
    EXPECT_EQ(printed->pageTexts(), (Names{"Tamsin 1"}));
    // The filter is handed the text with its macros already expanded, and only once, although the
    // text is both measured and drawn.
    EXPECT_EQ(filter.calls, (Names{"Tamsin #"}));
    // The number is set to 0 before the first page, to 1 for that page and back to 0 at the end.
    EXPECT_EQ(filter.pageNumbers, (std::vector<int>{0, 1, 0}));

    // A filter error is the only message.
    filter.failing.insert("Tamsin #");
    EXPECT_FALSE(test::printTemplate(*b.tmpl, filter)->prepared);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "Filter failed on Tamsin #");
}

// A field of a text box that the filter engine refuses names the template, the page and the object
// beside the line of the box's text.
TEST_F(PageProductionTest, AFilterErrorNamesTheTemplatePageAndObject) {
    b.tmpl->path = "/sheets/hearth.prt";
    b.textBox(b.page("Front"), 0, 0, 1000, 500, "fine");
    TemplatePage& back = b.page("Back");
    // The rectangle is here to be counted: objects of every kind are numbered from 1, which makes
    // the text box below object 2.
    b.object(back, ObjectRectangle, 0, 0, 100, 100);
    b.textBox(back, 0, 0, 1000, 500, "ok\n%1+%");
    EngineTemplateFilter engine;
    EXPECT_FALSE(test::printTemplate(*b.tmpl, engine)->prepared);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.lastText().find("\r\n\r\nLine: 2 (hearth.prt, page 2 (Back), object 2)"), std::string::npos)
        << host.lastText();
}

}  // namespace
}  // namespace scrivan
