// Option values: each value form decoded, written back and stepped; option and property
// references substituted, self-references refused; Expression options; option display lines;
// predefined options found in an option-list tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/text_utils.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "items/item_costs.h"
#include "items/item_values.h"
#include "items/option_values.h"
#include "owned_item.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Checks how option texts become values, from decoding a single form up to whole display lines,
// checks and formulas. A text's first characters choose its form, and references are replaced by
// the texts or values they name before anything is evaluated. Most calls return 1 or 0, write
// their result through a pointer and take a limit on its length, and many tests check that a
// failed call leaves the caller's text as it was. Problems reach the scripted host as messages, so
// the tests also look at which messages were sent, or that none were. Tests that need items share
// a fixture holding two linked items on one sheet.
const std::string Half = "\xC2\xBD";
const std::string Quarter = "\xC2\xBC";
const std::string ThreeQuarters = "\xC2\xBE";

using test::OwnedItem;

// The -1 defaults differ from what decoding reports, since even a plain value counts as choice 1
// of 1. A field that was not written therefore shows up in the comparison.
struct DecodedValue {
    int result = 0;
    std::string value, display;
    int selected = -1, count = -1;
};

// One size limits both the value and the display text. The kind is fixed to OptionText and the
// item reference is empty, so the result depends on the text, the item and the size.
DecodedValue decode(std::string_view text, ListItem* item = nullptr, size_t size = OptionValueChars) {
    DecodedValue d;
    d.result = decodeOptionValue(item, OptionText, "", text, &d.value, size, &d.display, size, &d.selected, &d.count);
    return d;
}

TEST(DecodeOptionValue, EveryForm) {
    test::ScriptedHost host;
    struct Case {
        const char* text;
        const char* value;
        const char* display;
        int selected, count;
    };
    // In a choice the value follows the last comma, so "a,b,c" shows "a,b" and is worth "c".
    // Spaces around the count, label and value are dropped, and an empty last choice still counts:
    // "?:3;a;b;" has three. A switch without text is worth its own 1 or 0, and one with text gives
    // that text even when off. A fill-in uses its second field as the value and falls back to the
    // typed one when that is empty.
    const Case cases[] = {
        {"?:2;Small,1;Large,5", "5", "Large", 2, 2},
        {"?: 1 ;plain", "plain", "plain", 1, 1},
        {"?:1;  Fine,  3;x", "3", "Fine", 1, 2},
        {"?:1;a,b,c", "c", "a,b", 1, 1},
        {"?:3;a;b;", "", "", 3, 3},
        {"?+1;", "1", "1", 1, 1},
        {"?+0;", "0", "0", 1, 1},
        {"?+0;kept", "kept", "kept", 1, 1},
        {"?+1;a;b", "a;b", "a;b", 1, 1},
        {"??typed;;x*2;x>0;no", "typed", "typed", 1, 1},
        {"??12;24;x*2", "24", "12", 1, 1},
        {"??abc", "abc", "abc", 1, 1},
        {"?@1+2", "?@1+2", "?@1+2", 1, 1},
        {"12", "12", "12", 1, 1},
        {"", "", "", 1, 1},
        {"?x", "?x", "?x", 1, 1},
    };
    for (const Case& c : cases) {
        DecodedValue d = decode(c.text);
        EXPECT_EQ(d.result, 1) << c.text;
        EXPECT_EQ(d.value, c.value) << c.text;
        EXPECT_EQ(d.display, c.display) << c.text;
        EXPECT_EQ(d.selected, c.selected) << c.text;
        EXPECT_EQ(d.count, c.count) << c.text;
    }
    EXPECT_TRUE(host.messages.empty());
    // The limit counts one place more than the characters kept, so a size of 3 cuts "Large" to two
    // characters.
    EXPECT_EQ(decode("?:2;Small,1;Large,5", nullptr, 3).display, "La");
}

TEST(DecodeOptionValue, MalformedValuesAreReported) {
    test::ScriptedHost host;
    OwnedItem item;
    item.name = "Armor";
    struct Case {
        const char* text;
        ListItem* item;
        const char* message;
    };
    // A count too large for an integer is reported as too few choices and not as a bad count. The
    // item's name is added in brackets when there is an item, so the same text is tried with and
    // without one.
    const Case cases[] = {
        {"?:", nullptr, "Missing or bad count in ?: option"},
        {"?:0;a", &item, "Missing or bad count in ?: option (Armor)"},
        {"?:x;a", nullptr, "Missing or bad count in ?: option"},
        {"?:2 a;b", nullptr, "Missing ';' after number in ?: option"},
        {"?:3;a;b", nullptr, "Not enough parameters for ?: option"},
        {"?:3;a;b", &item, "Not enough parameters for ?: option (Armor)"},
        {"?:99999999999999999999;a", nullptr, "Not enough parameters for ?: option"},
        {"?+1", nullptr, "Missing parameter for ?+ option."},
    };
    for (const Case& c : cases) {
        // Clearing first makes sure that lastText belongs to this case and not to the one before.
        host.messages.clear();
        std::string value = "before";
        EXPECT_EQ(decodeOptionValue(c.item, OptionText, "", c.text, &value, 512, nullptr, 0), 0) << c.text;
        // A failed decode must not touch the caller's value.
        EXPECT_EQ(value, "before");
        EXPECT_EQ(host.lastText(), c.message) << c.text;
    }
}

// Puts two items on one list, Longsword first and Shield after it, both pointing at the same sheet
// and list so that one can find the other by variable name. The tests mostly evaluate for Shield
// and use Longsword as the item referred to. The different total costs, 7 and 3, show which of the
// two was read.
class ListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sheet.symbolTable = newSymbolTable();
        list.items = &target;
        target.next = &item;
        for (ListItem* i : {static_cast<ListItem*>(&target), static_cast<ListItem*>(&item)}) {
            i->sheet = &sheet;
            i->list = &list;
        }
        target.name = "Longsword";
        target.variableName = "sword";
        target.totalCost = 7;
        item.name = "Shield";
        item.totalCost = 3;
    }
    // The items are members of the fixture, so the links between them are cut before the members
    // are destroyed. The symbol table was made in SetUp and is freed here.
    void TearDown() override {
        target.next = nullptr;
        list.items = nullptr;
        freeSymbolTable(sheet.symbolTable);
    }

    test::ScriptedHost host;
    FileInfo sheet;
    ListWindow list;
    OwnedItem target;
    OwnedItem item;
};

TEST_F(ListFixture, ItemReferencesReadTheOtherItem) {
    std::string value, display;
    // The name is matched without regard to case. Longsword's total cost is 7 and its base cost
    // was not set, so the formula is 7*2 + 0 = 14, and the display shows the name of the item
    // referred to.
    ASSERT_EQ(decodeOptionValue(&item, OptionText, "SWORD", "?!@c@*2 + @bc@", &value, 512, &display, 512), 1);
    EXPECT_EQ(value, "14");
    EXPECT_EQ(display, "Longsword");
    // With no item named, the reference reads as 0 and the call still succeeds: 0+1 is 1, and the
    // display is "--".
    ASSERT_EQ(evalItemRefOption(&item, "", "@c@+1", &value, 512, &display, 512), 1);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(display, "--");
    ASSERT_EQ(evalItemRefOption(&item, "sword", "5 + @c", &value, 512, &display, 512), 1);
    EXPECT_EQ(value, "5");  // an open "@" puts 0 and ends the copy: "5 + 0"
    // Without an item to start from there is nothing to look up, so the text comes back unchanged
    // and the call still returns 1.
    ASSERT_EQ(evalItemRefOption(nullptr, "sword", "@c@*2", &value, 512, &display, 512), 1);
    EXPECT_EQ(value, "@c@*2");
    // The reference is replaced, but the formula then ends in an operator. This is the one call in
    // the test that fails, and it accounts for the single message.
    EXPECT_EQ(evalItemRefOption(&item, "sword", "@c@ +", &value, 512, &display, 512), 0);
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(ListFixture, PropertiesAndFields) {
    item.add("Edge", "+1", OptionAdd);
    item.add("Keen", "+1/2", OptionFrac);
    item.level = integerValue(4);
    item.cost = 2;
    item.flags2 |= ItemDefBased;
    item.notes = "heavy";
    struct Case {
        const char* name;
        const char* value;
    };
    // The fraction option's "+1/2" is read as ½ under "fm" and as 1 + ½ under "m". "C" finds the
    // total cost of 3 although the other names are in lower case, while "bc" gives the base cost
    // of 2.
    const Case cases[] = {{"v", "4"}, {"C", "3"}, {"bc", "2"}, {"a", "1"}, {"ao", "1"}, {"so", "0"},
                          {"fm", "\xC2\xBD"}, {"m", "1\xC2\xBD"}, {"mo", "1"}, {"p", "0"}, {"d", "0"},
                          {"nc", "0"}, {"name", "Shield"}, {"exc", "0"}, {"bod", "1"}, {"notes", "heavy"}};
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(itemPropertyValue(&item, c.name, out), 1) << c.name;
        EXPECT_EQ(out, c.value) << c.name;
    }
    // An unknown name and a missing item both return 0 and leave the output text alone.
    std::string out = "kept";
    EXPECT_EQ(itemPropertyValue(&item, "nothing", out), 0);
    EXPECT_EQ(itemPropertyValue(nullptr, "v", out), 0);
    EXPECT_EQ(out, "kept");
}

TEST_F(ListFixture, BackquoteReferences) {
    item.add("Size", "3");
    item.add("Bonus", "x + 2");
    item.add("Off", "?+0;5");
    item.add("Pick", "?:2;a,1;b,2");
    ItemOption* aliased = item.add("Weight", "9");
    aliased->alias = "Heft";
    target.add("Size", "8");
    struct Case {
        const char* text;
        const char* result;
        bool parenthesise;
    };
    // A compound value goes in with brackets, so "x + 2" becomes "(x + 2)", while a bare number
    // stays bare. A leading "~" or a false parenthesise leaves the brackets out, and "!" reads
    // from the other item, so 8 - 3 takes its 8 from Longsword. An option that is missing or
    // switched off counts as 0. "##" joins its neighbours, which makes 9 and 0 into 90, and an
    // alias is found like a name.
    const Case cases[] = {
        {"`size`*2 + `Bonus` + `off` + `missing` + `pick`", "3*2 + (x + 2) + 0 + 0 + 2", true},
        {"`~Bonus`*2", "x + 2*2", true},
        {"`Bonus`*2", "x + 2*2", false},
        {"`!size` - `size`", "8 - 3", true},
        {"`heft`##0", "90", true},
        {"no references", "no references", true},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(substituteOptionRefs(&item, text, 512, &target, c.parenthesise, false), 1) << c.text;
        EXPECT_EQ(text, c.result);
    }
    std::string open = "`size";
    EXPECT_EQ(substituteOptionRefs(&item, open, 512, nullptr, true, false), 0);
    EXPECT_EQ(open, "`size");
    // The result would be "333", which does not fit a limit of 3 because the limit counts one
    // place more than the text. The call fails without a message.
    std::string tooLong = "`size``size``size`";
    EXPECT_EQ(substituteOptionRefs(&item, tooLong, 3, nullptr, true, false), 0);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ListFixture, ReferencesExpandPassByPassAndThroughParents) {
    OwnedItem parent;
    parent.kind = ItemSublist;
    parent.flags = ItemInheritOpts;
    parent.add("C", "5");
    item.parent = &parent;
    item.add("A", "`B`+1");
    item.add("B", "`C`*2");
    // The text grows pass by pass: `A` becomes (`B`+1), then ((`C`*2)+1), and `C` is found on the
    // parent because that one carries ItemInheritOpts. Once the flag is cleared the same reference
    // counts as 0.
    std::string text = "`A`";
    EXPECT_EQ(substituteOptionRefs(&item, text, 512, nullptr, true, false), 1);
    EXPECT_EQ(text, "((5*2)+1)");
    parent.flags = 0;
    text = "`A`";
    EXPECT_EQ(substituteOptionRefs(&item, text, 512, nullptr, true, false), 1);
    EXPECT_EQ(text, "((0*2)+1)");
    // The parent is local to this test while the item outlives it, so the link is taken off before
    // the parent is destroyed.
    item.parent = nullptr;
}

TEST_F(ListFixture, PropertyReferencesOutsideQuotes) {
    // References inside either kind of quotes stay as written. Outside them, "@c@" reads Shield's
    // total cost of 3, and "@!name@" reads the name of the second item passed in, Longsword.
    std::string text = "@c@ + '@c@' + \"@name@\" + @!name@";
    EXPECT_EQ(substituteOptionRefs(&item, text, 512, &target, true, true), 1);
    EXPECT_EQ(text, "3 + '@c@' + \"@name@\" + Longsword");
    // An unclosed quote, an unclosed "@" and an unknown property each fail the whole substitution.
    // That is stricter than an item reference, where an open "@" counts as 0.
    for (const char* bad : {"'open", "@c", "@unknownproperty@"}) {
        std::string failing = bad;
        EXPECT_EQ(substituteOptionRefs(&item, failing, 512, nullptr, true, true), 0) << bad;
        EXPECT_EQ(failing, bad);
    }
}

TEST_F(ListFixture, SelfReferencesEndWithAMessageNamingTheOption) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> options;
        const char* text;
        std::vector<std::string> cycle;  // the message names one of them
    };
    // In the last case Start leads into the loop between A and B but is not part of it, so a
    // message naming Start fails the test. For a longer loop either member may be named, depending
    // on where it is noticed.
    const Case cases[] = {
        {{{"Loop", "`Loop`"}}, "`loop`", {"Loop"}},
        {{{"Grow", "`Grow`+1"}}, "x + `grow`", {"Grow"}},
        {{{"A", "`B`"}, {"B", "(`A`)"}}, "`A`", {"A", "B"}},
        {{{"Start", "`A`"}, {"A", "`B`"}, {"B", "`A`"}}, "`Start`", {"A", "B"}},
    };
    for (const Case& c : cases) {
        OwnedItem own;
        own.name = "Cursed";
        own.sheet = &sheet;
        for (const auto& [name, value] : c.options)
            own.add(name, value);
        host.messages.clear();
        std::string text = c.text;
        EXPECT_EQ(substituteOptionRefs(&own, text, 4096, nullptr, true, false), 0) << c.text;
        // One message is expected for each loop, however many options it runs through.
        ASSERT_EQ(host.messages.size(), 1u) << c.text;
        bool named = false;
        for (const std::string& name : c.cycle)
            named = named || host.lastText() == "Option " + name + " of Cursed refers to itself";
        EXPECT_TRUE(named) << c.text << ": " << host.lastText();
        EXPECT_EQ(text.find('`') != std::string::npos, true) << text;
    }
    // An Expression option that reaches itself, directly or through another option.
    item.add("Calc", "`Calc`+1", OptionExp);
    // Ring is an Expression option and Back is a plain one, so this loop crosses from evaluating a
    // result to putting in a text and back. The first message is the one checked, since the steps
    // around it may add their own.
    item.add("Ring", "`Back`", OptionExp);
    item.add("Back", "`Ring`");
    for (const char* text : {"`Calc`", "`Ring`"}) {
        host.messages.clear();
        std::string formula = text;
        EXPECT_EQ(substituteOptionRefs(&item, formula, 512, nullptr, true, true), 0);
        ASSERT_FALSE(host.messages.empty()) << text;
        EXPECT_TRUE(host.messages.front().text.ends_with("of Shield refers to itself")) << host.messages.front().text;
    }
}

TEST_F(ListFixture, CyclesThroughPropertiesAndItemReferencesEnd) {
    // Shield's option reads Longsword's field "x", whose option reads Shield's field "y" back.
    item.variableName = "shield";
    // Each option names its item through itemRef and reads one field of it, so the loop runs from
    // Shield to Longsword and back without a backquote reference.
    ItemOption* there = item.add("y", "?!@x@ + 1");
    there->itemRef = "sword";
    ItemOption* back = target.add("x", "?!@y@ + 1");
    back->itemRef = "shield";
    std::string value;
    EXPECT_EQ(decodeOptionValue(&item, OptionText, there->itemRef, there->value, &value, 512, nullptr, 0), 0);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_TRUE(host.messages.front().text.ends_with("refers to itself")) << host.messages.front().text;

    // An Expression option that reads itself as a field of its item.
    host.messages.clear();
    item.add("Loop", "@Loop@ + 1", OptionExp);
    std::string text;
    EXPECT_EQ(evalExpressionOption(&item, "@Loop@ + 1", &text, 512, nullptr), 0);
    ASSERT_FALSE(host.messages.empty());
    // evalExpressionOption is given the text and not the option it came from, so the message
    // quotes the text where others give an option name.
    EXPECT_EQ(host.messages.front().text, "The option value @Loop@ + 1 of Shield refers to itself");
}

TEST_F(ListFixture, ExpressionOptions) {
    item.level = integerValue(4);
    item.add("Rate", "2");
    std::string text;
    TypedValue value;
    // The total cost of 3 times the level of 4, plus Rate's 2, gives 14. Whole numbers throughout
    // keep the result an integer.
    ASSERT_EQ(evalExpressionOption(&item, "c*x + `rate`", &text, 512, &value), 1);
    EXPECT_EQ(text, "14");
    EXPECT_EQ(value.type, TypeInteger);
    EXPECT_EQ(evalExpressionOption(&item, "c*", &text, 512, &value), 0);
    EXPECT_EQ(host.messages.size(), 1u);
    // Without a sheet the same formula gives "0" and still counts as a success.
    item.sheet = nullptr;
    ASSERT_EQ(evalExpressionOption(&item, "c*x", &text, 512, &value), 1);
    EXPECT_EQ(text, "0");
    item.sheet = &sheet;
}

TEST_F(ListFixture, OptionDisplayLines) {
    struct Case {
        int kind;
        const char* value;
        const char* formula;
        const char* display;
        int editKind;
        const char* line;
    };
    // A choice shows its label and then its value, and a file path with edit kind 1 shows just its
    // last part. A malformed choice appears as written, while an Expression that cannot be worked
    // out shows "(Error!)", so a line comes back in each case. In a display expression l, o and t
    // are replaced by the name, the value and the display text, which turns 'l=o/t' into
    // "Opt=5/Large". The cost formula x*3 takes the option's value 2 as x and adds "(cost 6)".
    const Case cases[] = {
        {OptionAdj, "?:2;Small,1;Large,5", "", "", 0, "Opt: Large, 5"},
        {OptionText, "plain", "", "", 0, "Opt: plain"},
        {OptionText, "", "", "", 0, "Opt"},
        {OptionText, "C:\\pics\\face.png", "", "", 1, "Opt: face.png"},
        {OptionAdd, "+2", "", "", 0, "Opt: +2"},
        {OptionText, "?:0;a", "", "", 0, "Opt: ?:0;a"},
        {OptionAdj, "?:2;Small,1;Large,5", "", "'l=o/t'", 0, "Opt=5/Large"},
        {OptionExp, "1+2", "", "", 0, "Opt: 3"},
        {OptionExp, "1+", "", "", 0, "Opt: (Error!)"},
        {OptionExp, "1+2", "", "'l: t'", 0, "Opt: 3"},
        {OptionAuxCost, "2", "x*3", "", 0, "Opt: 2 (cost 6)"},
    };
    for (const Case& c : cases) {
        ItemOption option;
        option.name = "Opt";
        option.kind = c.kind;
        option.text = c.formula;
        option.displayExpression = c.display;
        // The edit kind shares the flags word with other bits, so it has to be shifted into its
        // place.
        option.flags = c.editKind << OptionEditDialogShift;
        std::string line;
        EXPECT_EQ(formatOptionText(&item, option, c.value, line, 512, false), 1) << c.value;
        EXPECT_EQ(line, c.line) << c.value;
    }
    ItemOption option;
    option.name = "Opt";
    option.alias = "Alias";
    option.qualifier = "q";
    option.kind = OptionText;
    std::string line;
    ASSERT_EQ(formatOptionText(&item, option, "v", line, 512, true), 1);
    // The alias stands in for the name, and the qualifier follows it in brackets.
    EXPECT_EQ(line, "Alias (q): v");
    // The formatter does not accept this kind, so it reports an internal error, returns 0 and
    // leaves the line as it was.
    option.kind = 5;
    host.messages.clear();
    line = "kept";
    EXPECT_EQ(formatOptionText(&item, option, "v", line, 512, true), 0);
    EXPECT_EQ(host.lastText(), "Internal Error");
    EXPECT_EQ(line, "kept");
}

// The words put into a display expression are texts: labels and texts of several words, with either
// quote or both, go in as they are, inside a quoted string or outside one, and are not looked at again.
TEST_F(ListFixture, DisplayExpressionsTakeTheirWordsAsTexts) {
    struct Case {
        const char* name;
        const char* value;
        const char* display;
        const char* line;
    };
    const char* patron = "concat(l, concat(': ', t))";
    // The label "l o t q" is made of the letters that a display expression replaces, so a second
    // pass over text already put in would garble it. The hall's apostrophe and the quoted "Quay"
    // would end a string early if they went in as bare characters. A number still acts as a
    // number: with a value of 5, "o * 2" gives 10.
    const Case cases[] = {
        {"Patron", "?:1;Ferry Guild,10;Harbour Reeve,15", patron, "Patron: Ferry Guild"},
        {"Patron", "?:2;Ferry Guild,10;Lamplighters' Hall,15", patron, "Patron: Lamplighters' Hall"},
        {"Old Patron", "?:1;The \"Quay\" of Lamplighters' Hall,5", patron, "Old Patron: The \"Quay\" of Lamplighters' Hall"},
        {"Patron", "?:1;l o t q,5", patron, "Patron: l o t q"},
        {"Patron", "?:1;Lamplighters' Hall,5", "'l (o): t'", "Patron (5): Lamplighters' Hall"},
        {"Patron", "?:1;Ferry Guild,5", "o * 2", "10"},
        {"Patron", "Ferry Guild", "concat(t, \"!\")", "Ferry Guild!"},
    };
    for (const Case& c : cases) {
        ItemOption option;
        option.name = c.name;
        option.kind = OptionAdj;
        option.displayExpression = c.display;
        std::string line;
        host.messages.clear();
        EXPECT_EQ(formatOptionText(&item, option, c.value, line, 512, false), 1) << c.value;
        EXPECT_EQ(line, c.line) << c.value;
        EXPECT_TRUE(host.messages.empty()) << host.lastText();
    }
    ItemOption result;
    result.name = "Hall's Due";
    result.kind = OptionExp;
    result.displayExpression = "concat(l, concat(' = ', o))";
    std::string line;
    // Here the text with the apostrophe is the result of an Expression and not part of the option
    // value, so evaluated results need the same care as labels.
    EXPECT_EQ(formatOptionText(&item, result, "concat('Lamplighters', \"' Hall\")", line, 512, false), 1);
    EXPECT_EQ(line, "Hall's Due = Lamplighters' Hall");
}

// Adds whole terms until the text has at least the given size, so the formula is never cut in the
// middle of a term and may end slightly longer. The terms used add zero and leave the value
// unchanged.
std::string padded(std::string formula, const char* term, size_t size) {
    while (formula.size() < size)
        formula += term;
    return formula;
}

// Expression options, display expressions, auxiliary-cost lines, item references and option checks
// are worked out on whole texts however long they grow: a formula longer than the text it was once
// copied into, one that outgrows it as values go in, and references, properties, decoded values and
// results longer than it.
TEST_F(ListFixture, LongOptionTextsAreWorkedOutWhole) {
    item.level = floatValue(2.25f);
    // The closing " + 1" shows whether the end of the text was reached: read whole it gives 2, cut
    // short it gives 1 or an error.
    item.defaultText = padded("1", " + 0", 600) + " + 1";
    target.level = floatValue(2.25f);
    item.add("Pad", padded("1", " + 0", 300));
    item.add("Big", "'" + padded("1", " + 0", 600) + " + 1'", OptionExp);
    struct Case {
        std::string expression;
        std::string result;
    };
    // The padded cases reach 3*4 + 1 = 13 and the level 2¼. `Pad` + `Pad` is short as written and
    // grows to over 600 characters once both values are in. `Big` yields a long text that is used
    // as a formula in turn, and "@d@" brings in the item's long default text.
    for (const Case& c : {Case{padded("c*4", " + 0", 600) + " + 1", "13"},
                          Case{padded("x", " + 0*x", 480), "2" + Quarter},
                          Case{"`Pad` + `Pad`", "2"},
                          Case{"`Big`*1", "2"},
                          Case{"@d@", "2"}}) {
        std::string text;
        EXPECT_EQ(evalExpressionOption(&item, c.expression, &text, 512, nullptr), 1) << c.expression;
        EXPECT_EQ(text, c.result) << c.expression;
    }
    std::string value, display;
    // Each "@v@" is replaced by Longsword's level of 2.25, which is longer than the reference, so
    // the text keeps growing while values go in. The sum is 2¼ + 1 = 3¼.
    EXPECT_EQ(evalItemRefOption(&item, "sword", padded("@v@", " + 0*@v@", 480) + " + 1", &value, 512, &display, 512), 1);
    EXPECT_EQ(value, "3" + Quarter);

    struct LineCase {
        int kind;
        const char* value;
        std::string formula;
        std::string display;
        std::string line;
    };
    // The values are written with many decimals so that each one put in for o or x makes the
    // expression longer than it was.
    for (const LineCase& c : {LineCase{OptionAdd, "2.2500000000", "", padded("o*1", " + 0*o", 480), "2" + Quarter},
                              LineCase{OptionExp, "`Big`", "", padded("o", " + 0*o", 480), "2"},
                              LineCase{OptionAuxCost, "3.0000000000", padded("x*2", " + 0*x", 480), "",
                                       "Opt: 3.0000000000 (cost 6)"}}) {
        ItemOption option;
        option.name = "Opt";
        option.kind = c.kind;
        option.text = c.formula;
        option.displayExpression = c.display;
        std::string line;
        EXPECT_EQ(formatOptionText(&item, option, c.value, line, 512, false), 1) << c.value;
        EXPECT_EQ(line, c.line) << c.value;
    }

    // An option check of a long option value: the value goes in whole.
    item.checkExpression = "1";
    // The limit works out to 9 + 10 = 19, with the 10 at the very end. 12 passes and 20 does not;
    // if the value were cut short the limit would be 9 and 12 would be refused as well.
    item.add("Limit", padded("9", " + 0", 600) + " + 10")->checkExpression = "x < o;Too many";
    std::string twelve = "12", twenty = "20";
    EXPECT_EQ(runCheckExpressions(&sheet, &item, &twelve, nullptr), 1);
    EXPECT_EQ(runCheckExpressions(&sheet, &item, &twenty, nullptr), 0);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// References that double at every step stop at the longest text a substitution builds: out of memory,
// nothing evaluated, instead of exhausting it.
TEST_F(ListFixture, ReferencesThatExpandWithoutEndRunOutOfRoom) {
    // Each option names the next one twice, so `A0` would end as 2^24 copies of "1", over 16
    // million.
    for (int i = 0; i < 24; ++i)
        item.add("A" + std::to_string(i), "`A" + std::to_string(i + 1) + "`+`A" + std::to_string(i + 1) + "`");
    item.add("A24", "1");
    std::string text = "`A0`";
    EXPECT_EQ(substituteOptionRefs(&item, text, NoLimit, nullptr, true, true), 0);
    EXPECT_EQ(host.lastText(), "Insufficient memory.");
    EXPECT_LT(text.size(), MaxSubstitutedChars);
    host.messages.clear();
    std::string result = "kept";
    EXPECT_EQ(evalExpressionOption(&item, "`A0`", &result, 512, nullptr), 0);
    EXPECT_EQ(result, "kept");
    EXPECT_EQ(host.lastText(), "Insufficient memory.");
    // Within the room asked for, a text that does not fit fails quietly, as before.
    host.messages.clear();
    // From A10 there are 14 doublings, giving 16384 copies, far more than the 512 characters asked
    // for.
    text = "`A10`";
    EXPECT_EQ(substituteOptionRefs(&item, text, 512, nullptr, true, true), 0);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    text = "`A20`";
    EXPECT_EQ(substituteOptionRefs(&item, text, NoLimit, nullptr, true, true), 1);
    // Four doublings lead from A20 to A24, so 16 ones remain. No other digits are left once the
    // references have been replaced.
    EXPECT_EQ(std::count(text.begin(), text.end(), '1'), 16) << text;
}

TEST(ValueForms, ChoicesWriteBackWhatTheyDecode) {
    test::ScriptedHost host;
    // The last text has an entry with an empty label, ",2", which must not come back as a plain
    // "2". ChoiceEntry therefore keeps an empty label apart from no label.
    for (const char* text : {"?:2;Small,1;Large,5", "?:1;plain;other", "?:3;a,b,1;c;,2"}) {
        std::optional<std::vector<ChoiceEntry>> entries = decodeChoiceEntries(text);
        ASSERT_TRUE(entries) << text;
        DecodedValue original = decode(text);
        std::optional<std::string> written = encodeChoiceValue(original.selected, *entries);
        ASSERT_TRUE(written) << text;
        EXPECT_EQ(*written, text);
    }
    std::vector<ChoiceEntry> entries{{"Light", "1"}, {"Heavy; slow", "3"}};
    EXPECT_EQ(encodeChoiceValue(2, {{std::nullopt, "a"}, {"", "b"}}), "?:2;a;,b");
    // The label with a semicolon is not the selected one, but each entry is written out, so a
    // single bad one refuses the whole list.
    EXPECT_FALSE(encodeChoiceValue(1, entries));
    EXPECT_TRUE(host.lastText().starts_with("A choice cannot hold"));
    // None of these would decode to what was put in. "Light" with "1,5" would be read as the label
    // "Light,1" worth 5, "1,5" without a label would gain the label "1", outer spaces would be
    // dropped, and "1;2" would become two choices.
    for (const ChoiceEntry& bad : {ChoiceEntry{"Light", "1,5"}, ChoiceEntry{std::nullopt, "1,5"}, ChoiceEntry{"", " 1"},
                                   ChoiceEntry{" Light", "1"}, ChoiceEntry{"Light", "1;2"}}) {
        host.messages.clear();
        EXPECT_FALSE(encodeChoiceValue(1, {bad})) << bad.value;
        EXPECT_EQ(host.messages.size(), 1u);
    }
    EXPECT_FALSE(encodeChoiceValue(3, entries));
    // A label may hold commas: the value follows the last one.
    std::optional<std::string> labelled = encodeChoiceValue(1, {{"Big, heavy", "4"}});
    ASSERT_TRUE(labelled);
    EXPECT_EQ(decode(*labelled).display, "Big, heavy");
    EXPECT_EQ(decode(*labelled).value, "4");
}

TEST(ValueForms, SwitchesFillInsAndPlainValues) {
    test::ScriptedHost host;
    std::string on = encodeSwitchValue(true, "a;b,c");
    // A switch holds one text after its first semicolon, so later semicolons and commas belong to
    // the value.
    EXPECT_EQ(decode(on).value, "a;b,c");
    EXPECT_FALSE(isSwitchedOff(on));
    EXPECT_TRUE(isSwitchedOff(encodeSwitchValue(false, "")));

    // The message is the last of the five fields, so it may hold semicolons. In the fields before
    // it a semicolon would shift the ones that follow, which is why the typed "1;2" is refused
    // below.
    FillInFields fields{"12", "24", "x*2", "x>0", "too low; try again"};
    std::optional<std::string> fillIn = encodeFillInValue(fields);
    ASSERT_TRUE(fillIn);
    EXPECT_EQ(decode(*fillIn).value, "24");
    EXPECT_EQ(decode(*fillIn).display, "12");
    FillInFields back = decodeFillInFields(*fillIn);
    EXPECT_EQ(back.message, "too low; try again");
    EXPECT_EQ(back.check, "x>0");
    fields.typed = "1;2";
    EXPECT_FALSE(encodeFillInValue(fields));
    EXPECT_EQ(host.lastText(), "A fill-in field cannot hold \";\": 1;2");

    EXPECT_EQ(encodePlainValue("a;b"), "a;b");
    // A plain text that starts like another form would be decoded as that form when read back.
    EXPECT_FALSE(encodePlainValue("?:1;x"));
    EXPECT_EQ(host.lastText(), "A plain value cannot begin with \"?:\"");
    EXPECT_EQ(optionValueForm("?@x"), OptionValueForm::EvaluatedOnce);
    EXPECT_EQ(optionValueForm("?!x"), OptionValueForm::ItemReference);
}

TEST(ValueForms, Stepping) {
    test::ScriptedHost host;
    struct Case {
        int kind;
        int step;
        std::string text;
        std::string stepped;
    };
    // One step on a fraction option is a quarter, so +1½ becomes +1¾, and a plain "1/2" gains its
    // sign. In longer texts just the number changes, and "x+5" less 10 turns its sign to give
    // "x-5". Choices wrap round at both ends and a switch flips. An item reference comes back
    // unchanged, and a fill-in without a formula moves its typed text and its value together.
    const Case cases[] = {
        {OptionFrac, 1, "+1" + Half, "+1" + ThreeQuarters},
        {OptionFrac, -1, "+" + Quarter, "+0"},
        {OptionFrac, -1, "-" + Quarter, "-" + Half},
        {OptionFrac, 3, "+1", "+2"},
        {OptionFrac, 1, "1/2", "+" + ThreeQuarters},
        {OptionAdd, 1, "+3", "+4"},
        {OptionAdd, -5, "+3", "-2"},
        {OptionPercent, 1, "+10%", "+11%"},
        {OptionPercent, 1, "x +10%", "x +11%"},
        {OptionAdj, 1, "5", "6"},
        {OptionAdj, -10, "x+5", "x-5"},
        {OptionAdj, 2, "level 2.5 extra", "level 4" + Half + " extra"},
        {OptionText, 1, "?:2;a;b", "?:1;a;b"},
        {OptionText, -1, "?:1;a;b", "?:2;a;b"},
        {OptionText, 1, "?+1;x", "?+0;x"},
        {OptionText, 1, "?+0;x", "?+1;x"},
        {OptionText, 1, "?!@c@", "?!@c@"},
        {OptionText, 1, "??5;5;;;", "??6;6;;;"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> stepped = stepOptionValue(c.kind, c.step, c.text);
        ASSERT_TRUE(stepped) << c.text;
        EXPECT_EQ(*stepped, c.stepped) << c.text;
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(stepOptionValue(OptionText, 1, "none"));
    EXPECT_EQ(host.messages.back().caption, "Cannot Increment Value");
    // A fraction without a denominator cannot be read, so there is nothing to step.
    EXPECT_FALSE(stepOptionValue(OptionFrac, 1, "1/"));
    EXPECT_EQ(host.lastText(), "Can't change value: 1/");
    // Here the value comes from a formula on the typed text, and the step is refused where the
    // fill-in without a formula was allowed.
    EXPECT_FALSE(stepOptionValue(OptionText, 1, "??5;10;x*2;;"));
    EXPECT_EQ(host.lastText(), "Can't change value: ??5;10;x*2;;");
}

TEST_F(ListFixture, HostileValueTextsNeverBreakAnything) {
    item.add("A", "`A`");
    item.add("Long", std::string(5000, '`'));
    // Covers unclosed marks, empty references, a count just past the 32-bit range, broken UTF-8
    // and long runs of separators. The text with a zero byte needs its explicit length of 8,
    // because otherwise the string would end at that byte.
    std::vector<std::string> texts = {
        "?:", "?:1", "?:1;", "?: ;", "??", "??;", "?!", "?!@", "?!@@", "?+", "?+;", "?@", "`", "``", "`!~`",
        "`!", "@", "@@", "@!@", "'", "\"", "##", "?:2147483648;a", "?:1;\xC2", "\xFF\xFE`a", "1/",
        std::string("?:1;a\0b", 8), std::string(10000, ';'), "?:1;" + std::string(10000, ','),
        std::string(3000, '@'), "-\xC2\xBD/", "\xC2\xBD\xC2\xBD\xC2\xBD", "`Long`", "?!`A`",
    };
    // Results and messages are ignored here. What counts is that each call returns and that values
    // and lines stay within their limits.
    for (const std::string& text : texts) {
        std::string value, display;
        int selected = 0, count = 0;
        decodeOptionValue(&item, OptionAdj, "sword", text, &value, 64, &display, 64, &selected, &count);
        EXPECT_LE(value.size(), 64u);
        std::string formula = text;
        substituteOptionRefs(&item, formula, 512, &target, true, true);
        // The same text serves as value, formula and display expression at once, so each reader in
        // the formatter meets it.
        for (int kind : {OptionFrac, OptionMult, OptionAdd, OptionText, OptionExp, OptionAuxCost}) {
            stepOptionValue(kind, 1, text);
            ItemOption option;
            option.kind = kind;
            option.text = text;
            option.displayExpression = text;
            std::string line;
            formatOptionText(&item, option, text, line, 128, false);
            EXPECT_LE(line.size(), 128u);
        }
        parseFraction(text);
        decodeChoiceEntries(text);
        decodeFillInFields(text);
    }
}

// Builds a folder Armor holding Light, with Padded inside it, and Heavy, followed by an empty
// folder Blessed and a second Heavy at top level.
TEST(OptionListTree, FindsOptionsInFoldersInChainOrder) {
    auto node = [](const char* name, bool folder = false) {
        auto* n = new OptionListNode;
        n->name = name;
        n->nodeFlags = folder ? OptionNodeFolder : 0;
        return n;
    };
    OptionListNode* armor = node("Armor", true);
    OptionListNode* light = node("Light", true);
    OptionListNode* padded = node("Padded");
    OptionListNode* heavy = node("Heavy");
    OptionListNode* topHeavy = node("Heavy");
    OptionListNode* folderNamed = node("Blessed", true);
    light->children = padded;
    armor->children = light;
    light->next = heavy;
    armor->next = folderNamed;
    folderNamed->next = topHeavy;
    EXPECT_EQ(findOptionInList(armor, "padded"), padded);
    // The search goes into a folder before moving on to the next node, so the Heavy inside Armor
    // is found ahead of the top-level one. Case is ignored.
    EXPECT_EQ(findOptionInList(armor, "HEAVY"), heavy);
    // Folder names do not match, even when no option has the same name.
    EXPECT_EQ(findOptionInList(armor, "Blessed"), nullptr);
    EXPECT_EQ(findOptionInList(armor, "Light"), nullptr);
    EXPECT_EQ(findOptionInList(nullptr, "Heavy"), nullptr);
    // Each node hangs from armor through its next or children links, so this one call frees the
    // whole tree.
    freeOptionListNodes(armor);
}

}  // namespace
}  // namespace scrivan
