// Requirement texts: parsing each element form and separator, escapes, messages, syntax errors and
// comparison values; writing elements back; evaluation of every kind, groups and stages,
// exclusions, unsatisfied elements, list checks, the sheet-wide collection and category tallies.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/registry_settings.h"
#include "base/settings.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "requirements_test_support.h"
#include "rules/requirement_eval.h"
#include "rules/requirement_satisfy.h"
#include "rules/requirements.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

using test::makeItem;
using test::makeSublist;

// ---- parsing

struct ParseCase {
    const char* text;
    // The kind as a number: in the cases below 0 is a "$" expression, 1 an item, 2 a comparison, 3
    // a count in a list, 4 a count in a category and 5 a count of items over a number of
    // categories.
    int kind;
    bool negated;
    // What ended the element: ";" is And, "|" is Or, "~" is Then, and the end of the text is End.
    // An escaped separator is part of the name.
    int separator;
    // The numbers after "#": "#2,3,Skills" gives n 2 and m 3. A number that the form does not have
    // stays 0.
    int n, m;
    // The sheet's own name if the list is found, so "skill" becomes "Skills". A list the sheet
    // lacks, such as "Gear" here, keeps the name as written.
    const char* listName;
    const char* category;
    // Compared with the element's text: the item name without its backslashes or, for kind 0, the
    // expression without its "$". Count forms leave it empty.
    const char* name;
    const char* message;
    // The comparison as a number: 0 none, 1 "<", 2 "<=", 3 "=", 4 ">=" and 5 ">".
    int op;
    // The value as written and not its result: "1+1" stays "1+1", and a string keeps its quotes.
    const char* valueText;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheElement) {
    const ParseCase& c = GetParam();
    test::ScriptedHost host;
    test::TestSheet sheet;
    sheet.addList("Skills");
    PrereqElement element;
    // The result is the position where the next element starts, or nothing after a syntax error.
    // One call reads one element, so the "X" after a separator in the cases is left unread.
    std::optional<size_t> rest = parsePrereq(sheet.get(), c.text, 0, element);
    ASSERT_TRUE(rest) << c.text;
    EXPECT_EQ(element.kind, c.kind);
    EXPECT_EQ(element.negated(), c.negated);
    EXPECT_EQ(element.separator, c.separator);
    EXPECT_EQ(element.n, c.n);
    EXPECT_EQ(element.m, c.m);
    EXPECT_EQ(element.listName, c.listName);
    EXPECT_EQ(element.category, c.category);
    EXPECT_EQ(element.text, c.name);
    EXPECT_EQ(element.message, c.message);
    EXPECT_EQ(element.op, c.op);
    EXPECT_EQ(element.valueText, c.valueText);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

INSTANTIATE_TEST_SUITE_P(
    Elements, ParseTest,
    ::testing::Values(
        ParseCase{"Sword", 1, false, SeparatorEnd, 0, 0, "", "", "Sword", "", 0, ""},
        ParseCase{"!Sword;X", 1, true, SeparatorAnd, 0, 0, "", "", "Sword", "", 0, ""},
        ParseCase{"\\!Sword|X", 1, false, SeparatorOr, 0, 0, "", "", "!Sword", "", 0, ""},
        ParseCase{"Sw\\;or\\|d\\~~X", 1, false, SeparatorThen, 0, 0, "", "", "Sw;or|d~", "", 0, ""},
        ParseCase{"skill:Sword", 1, false, SeparatorEnd, 0, 0, "Skills", "", "Sword", "", 0, ""},
        ParseCase{"Gear:Rope", 1, false, SeparatorEnd, 0, 0, "Gear", "", "Rope", "", 0, ""},
        ParseCase{"Sword >= 3", 2, false, SeparatorEnd, 0, 0, "", "", "Sword", "", 4, "3"},
        ParseCase{"Race=\"Elf\"", 2, false, SeparatorEnd, 0, 0, "", "", "Race", "", 3, "\"Elf\""},
        ParseCase{"Skills:Sword<2", 2, false, SeparatorEnd, 0, 0, "Skills", "", "Sword", "", 1, "2"},
        ParseCase{"Sword>1+1", 2, false, SeparatorEnd, 0, 0, "", "", "Sword", "", 5, "1+1"},
        ParseCase{"Sword<=4", 2, false, SeparatorEnd, 0, 0, "", "", "Sword", "", 2, "4"},
        ParseCase{"$a>1;b", 0, false, SeparatorAnd, 0, 0, "", "", "a>1", "", 0, ""},
        ParseCase{"#2,Skills>=12", 3, false, SeparatorEnd, 2, 0, "Skills", "", "", "", 4, "12"},
        ParseCase{"#2,3,Skills", 5, false, SeparatorEnd, 2, 3, "Skills", "", "", "", 0, ""},
        ParseCase{"#1,Skills:Combat", 4, false, SeparatorEnd, 1, 0, "Skills", "Combat", "", "", 0, ""},
        ParseCase{"!#1,Nowhere:Magic>2", 4, true, SeparatorEnd, 1, 0, "Nowhere", "Magic", "", "", 5, "2"},
        ParseCase{"Sword::You need a sword", 1, false, SeparatorEnd, 0, 0, "", "", "Sword", "You need a sword", 0, ""},
        // The message keeps its backslashes: it is the text as written.
        ParseCase{"Sword::a\\;b::c|X", 1, false, SeparatorOr, 0, 0, "", "", "Sword", "a\\;b::c", 0, ""},
        ParseCase{"Sword::In C:\\Lore\\Swords", 1, false, SeparatorEnd, 0, 0, "", "", "Sword", "In C:\\Lore\\Swords", 0, ""},
        ParseCase{";;Sword", 1, false, SeparatorEnd, 0, 0, "", "", "Sword", "", 0, ""},
        ParseCase{"Sword\\", 1, false, SeparatorEnd, 0, 0, "", "", "Sword", "", 0, ""}));

// Semicolons in front of an element are skipped, so the doubled one makes no empty element between
// A and B. The same element object is used for both calls, which shows that parsing replaces what
// the first call left in it.
TEST(Parse, DoubleSemicolonsJoinAsOne) {
    test::ScriptedHost host;
    std::string text = "A;;B";
    PrereqElement element;
    std::optional<size_t> rest = parsePrereq(nullptr, text, 0, element);
    ASSERT_TRUE(rest);
    EXPECT_EQ(element.text, "A");
    rest = parsePrereq(nullptr, text, *rest, element);
    ASSERT_TRUE(rest);
    EXPECT_EQ(element.text, "B");
    EXPECT_EQ(element.separator, SeparatorEnd);
    EXPECT_EQ(*rest, text.size());
}

TEST(Parse, SyntaxErrorsShowTheTextFromTheFailingElement) {
    // Each pair is a text and the part that the message should quote. In "A;#2,3rd" the first
    // element reads well, so the quote starts at "#2,3rd". In "A|;" the semicolon is skipped and
    // nothing is left to quote.
    const char* cases[][2] = {
        {"A;#2,3rd", "#2,3rd"}, {"#x,Skills", "#x,Skills"}, {"#2", "#2"}, {"#2,3", "#2,3"},
        {"!", "!"},            {"::only a message", "::only a message"}, {"A|;", ""}, {"#,Skills", "#,Skills"},
    };
    for (auto& c : cases) {
        test::ScriptedHost host;
        std::string text = c[0];
        PrereqElement element;
        std::optional<size_t> rest = parsePrereq(nullptr, text, 0, element);
        // Elements are read until one fails. The position has to be tested first, because at the
        // end of the text there is no element left to read.
        while (rest && *rest < text.size())
            rest = parsePrereq(nullptr, text, *rest, element);
        EXPECT_FALSE(rest) << text;
        // One bad element gives one message, even if good elements came before it.
        ASSERT_EQ(host.messages.size(), 1u) << text;
        EXPECT_EQ(host.lastText(), std::string("Syntax error in requirement: ") + c[1]);
    }
}

TEST(Parse, DialogFieldBeforeList) {
    test::ScriptedHost host;
    test::TestSheet sheet;
    ListWindow& attributes = sheet.addList("Attributes");
    PrereqElement element;
    // With no dialog on the sheet, the name in front of the colon can just mean the list.
    ASSERT_TRUE(parsePrereq(sheet.get(), "Attributes:ST>12", 0, element));
    EXPECT_EQ(element.list, &attributes);
    EXPECT_EQ(element.dialogField, nullptr);

    // From here a dialog and a list share the name "Attributes", and the dialog wins if it has a
    // matching field.
    FileInfo* info = sheet.get();
    info->dialogCount = 1;
    info->dialogs[0].name = "Attributes";
    auto* field = new DialogField;
    field->name = "st";
    info->dialogs[0].fields = field;
    // A shortened dialog name is enough, and listName receives the full one. The field "st" is
    // matched without regard to case, while the text keeps the "ST" of the requirement.
    ASSERT_TRUE(parsePrereq(sheet.get(), "Attrib:ST>12", 0, element));
    EXPECT_EQ(element.dialogField, field);
    EXPECT_EQ(element.list, nullptr);
    EXPECT_EQ(element.listName, "Attributes");
    EXPECT_EQ(element.text, "ST");
    EXPECT_EQ(element.kind, PrereqComparison);
}

// The parse still succeeds: the comparison is dropped and the element becomes a plain test for the
// item. "Sorcery>=(3" therefore asks just whether Sorcery is present.
TEST(Parse, AValueThatDoesNotEvaluateIsReportedAndDropped) {
    test::ScriptedHost host;
    PrereqElement element;
    ASSERT_TRUE(parsePrereq(nullptr, "Sorcery>=(3", 0, element));
    EXPECT_EQ(element.kind, PrereqItemPresent);
    EXPECT_EQ(element.text, "Sorcery");
    EXPECT_EQ(element.op, CompareNone);
    ASSERT_EQ(host.messages.size(), 1u);
    // Finding the prefix with rfind at position 0 tests that the message starts with it, since
    // what follows comes from the expression code.
    EXPECT_EQ(host.lastText().rfind("Expression error: ", 0), 0u);
    EXPECT_NE(host.lastText().find("(3)"), std::string::npos);
}

TEST(Parse, LongTextsAreCutToTheirFields) {
    test::ScriptedHost host;
    std::string value = "1";
    // Each round adds two characters, so the value ends at 601 characters and is still a valid sum
    // before it is cut.
    while (value.size() < 600)
        value += "+1";
    PrereqElement element;
    ASSERT_TRUE(parsePrereq(nullptr, "#1," + std::string(100, 'L') + "=" + value, 0, element));
    // A list name holds 31 characters. A longer one is cut and the element still parses, without a
    // syntax error.
    EXPECT_EQ(element.listName, std::string(31, 'L'));
    EXPECT_LE(element.valueText.size(), MaxPrereqTextChars);

    std::string name(700, 'n');
    // The first character takes two bytes in UTF-8, so the name has 701 characters in 702 bytes.
    // The limit counts characters: a cut by bytes would leave one character fewer than the
    // expected number.
    ASSERT_TRUE(parsePrereq(nullptr, "\xC3\xA9" + name + "::" + std::string(700, 'm'), 0, element));
    EXPECT_EQ(utf8Length(element.text), MaxPrereqTextChars);
    EXPECT_EQ(element.message.size(), MaxPrereqTextChars);
}

TEST(Parse, StringValuesAreOwnedByTheElementAndItsCopies) {
    test::ScriptedHost host;
    PrereqElement element;
    ASSERT_TRUE(parsePrereq(nullptr, "Race=\"Elf\"", 0, element));
    ASSERT_EQ(element.value.type, TypeString);
    // The copy needs a string of its own. If both elements shared one, clearing the first would
    // leave the copy with a dangling pointer, and destroying both would free it twice.
    PrereqElement copy(element);
    clearPrereqValue(element);
    // Clearing resets the type as well, so nothing takes the released string for a value.
    EXPECT_EQ(element.value.type, TypeInteger);
    ASSERT_EQ(copy.value.type, TypeString);
    EXPECT_STREQ(copy.value.s, "Elf");
}

TEST(Unescape, CopiesRemoveBackslashes) {
    // A backslash is dropped and the character after it kept, so a doubled one yields a single
    // backslash. One at the very end has nothing to protect and disappears.
    EXPECT_EQ(copyUnescaped("a\\;b\\\\c\\"), "a;b\\c");
    // The count is of characters read and not of characters written: the four read here are "a",
    // the backslash, ";" and "b", which give three. A count beyond the end stops at the end.
    EXPECT_EQ(copyUnescapedCount("a\\;bcd", 4), "a;b");
    EXPECT_EQ(copyUnescapedCount("ab", 10), "ab");
}

TEST(Format, WritesWhatParseReads) {
    test::ScriptedHost host;
    test::TestSheet sheet;
    sheet.addList("Skills");
    // These texts are in the form that the writer produces, so they come back unchanged.
    // Separators inside a name are escaped again, but a message goes out as it is held, because
    // parsing keeps its backslashes.
    const char* texts[] = {"$a>1",          "Sword",           "Skills:Sword",    "Sword>=3",
                           "Skills:Sword<2", "#2,Skills",      "#2,Skills>=12",   "#1,Skills:Combat",
                           "#1,Skills:Combat=1", "#2,3,Skills", "#2,3,Skills>4", "Sword::You need one",
                           "Sw\\;ord::a\\|b", "Sword::In C:\\Lore"};
    for (const char* text : texts) {
        PrereqElement element;
        ASSERT_TRUE(parsePrereq(sheet.get(), text, 0, element)) << text;
        std::string written;
        ASSERT_TRUE(formatPrereq(element, written, 512)) << text;
        EXPECT_EQ(written, text);
    }
    PrereqElement bad;
    // An element built by hand may lack what its kind needs. Writing then fails with a message, as
    // the text could not be read back.
    bad.kind = PrereqListCount;
    std::string written;
    EXPECT_FALSE(formatPrereq(bad, written, 512));
    EXPECT_EQ(host.lastText(), "List name missing");
    bad.kind = PrereqCategoryCount;
    bad.listName = "Skills";
    EXPECT_FALSE(formatPrereq(bad, written, 512));
    EXPECT_EQ(host.lastText(), "Category or list name missing");
    // A message line is a finding to show and has no form in a requirement text.
    bad.kind = PrereqMessageLine;
    EXPECT_FALSE(formatPrereq(bad, written, 512));
    EXPECT_EQ(host.lastText(), "Internal Error in formatPrereq");
}

// A limited output ends before an escaped pair that would not fit: never on a lone backslash, which
// would join the next element to this one.
TEST(Format, ALimitedOutputNeverEndsInHalfAnEscapedPair) {
    test::ScriptedHost host;
    PrereqElement element;
    element.kind = PrereqItemPresent;
    element.text = "abcdefgh;;;;";
    struct Case {
        size_t size;
        const char* written;
    };
    // In full the text takes 16 characters: eight letters and four escaped pairs. The size
    // includes one place beyond the text, so 10 leaves room for nine characters; after the letters
    // one is free, and a pair needs two. Size 11 fits one pair, and 12 leaves a place unused. Size
    // 0 has to give an empty text as well, not wrap round when one is taken off.
    for (const Case& c : {Case{10, "abcdefgh"}, Case{11, "abcdefgh\\;"}, Case{12, "abcdefgh\\;"},
                          Case{9, "abcdefgh"}, Case{1, ""}, Case{0, ""}}) {
        std::string written;
        // Cutting is no failure: the result stays true, and a caller that needs the whole text has
        // to give enough room.
        ASSERT_TRUE(formatPrereq(element, written, c.size)) << c.size;
        EXPECT_EQ(written, c.written) << c.size;
    }
    // A message after the element's text is held as written, so its characters stand alone.
    element.message = "a\\b";
    std::string written;
    // Size 21 leaves 20 characters: 16 for the name, two for "::" and two for the message, which
    // may therefore end in a backslash.
    ASSERT_TRUE(formatPrereq(element, written, 21));
    EXPECT_EQ(written, "abcdefgh\\;\\;\\;\\;::a\\");
}

// ---- evaluation

// Skills: Sword 3, Axe 1 (Combat), Lore 2 (Knowledge;*Hidden), a sublist Magic with Fire 4 (Magic)
// and Ice 1 (Magic;Combat). Gear: Rope.
class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        sword = makeItem("Sword", 3, "Combat");
        axe = makeItem("Axe", 1, "Combat");
        lore = makeItem("Lore", 2, "Knowledge;*Hidden");
        fire = makeItem("Fire", 4, "Magic");
        ice = makeItem("Ice", 1, "Magic;Combat");
        skills = &sheet.addList("Skills", {sword, axe, lore, makeSublist("Magic", {fire, ice})});
        gear = &sheet.addList("Gear", {makeItem("Rope")});
        // The tested item stays outside the lists, so it adds nothing to the counts, and TearDown
        // has to free it.
        tested = makeItem("Tested");
    }
    void TearDown() override { freeItemChain(tested); }

    // Judges the text as if the tested item stood in Skills or in the given list, which is where
    // names without a list are looked up. The last two arguments leave exclusions by other items
    // out and treat the item as being added, so that a check-on-insert flag would not skip the
    // test.
    bool met(const std::string& requirement, ListWindow* list = nullptr) {
        tested->requirements = requirement;
        return requirementsMet(sheet.get(), list ? list : skills, tested, false, true);
    }

    test::ScriptedHost host;
    test::TestSheet sheet;
    ListWindow* skills = nullptr;
    ListWindow* gear = nullptr;
    ListItem *sword, *axe, *lore, *fire, *ice, *tested;
};

// "~" splits a text into stages that must all hold, "|" splits a stage into groups of which one is
// enough, and ";" joins the elements a group needs together. In "Club|Sword~Mace" Sword carries
// the first stage, but Mace fails the second.
TEST_F(EvalTest, EachKindAndSeparator) {
    // Counts take in the items of sublists. "#2,Skills>=3" holds through Sword 3 and Fire 4, and
    // "#3,Skills:Combat" through Sword, Axe and Ice. With two numbers the first is needed in each
    // of as many categories as the second says: "#2,2,Skills" holds because Combat and Magic both
    // have two or more.
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"", true},
        {"Sword", true},
        {"Club", false},
        {"!Club", true},
        {"Fire", true},  // found inside a sublist
        {"Gear:Rope", true},
        {"Rope", false},  // the current list is Skills
        {"Nowhere:Sword", true},  // an unknown list means the current list
        {"Sword>=3", true},
        {"Sword>3", false},
        {"Sword<4", true},
        {"Sword=3", true},
        {"Club>0", false},
        {"$1", true},
        {"$0", false},
        {"$0.5", true},
        {"$\"\"", false},
        {"$\"x\"", true},
        {"#5,Skills", true},  // Sword, Axe, Lore, Magic, Fire, Ice (the sublist counts)
        {"#7,Skills", false},
        {"#2,Skills>=3", true},
        {"#3,Skills>=3", false},
        {"#3,Skills:Combat", true},
        {"#4,Skills:Combat", false},
        {"#1,Skills:Hidden", true},  // counts use the category lists; tallies skip "*" tokens
        {"#1,Nowhere", false},
        {"!#1,Nowhere", true},
        {"#1,Nowhere:Combat", false},
        {"#1,2,Nowhere", false},
        {"#1,2,Skills", true},
        {"#2,2,Skills", true},  // Combat 3, Magic 2
        {"#2,3,Skills", false},
        {"#3,0,Skills", true},  // Combat reaches 3
        {"#4,0,Skills", false},  // M of 0 still needs one category
        {"#1,1,Skills:x", false},  // kind 4 over a missing category
        {"Sword;Axe", true},
        {"Sword;Club", false},
        {"Club|Axe", true},
        {"Club|Mace", false},
        {"Club|Sword~Axe", true},
        {"Club|Sword~Mace", false},
        {"Sword;Club|Lore", true},
        {"Sword;Club|Mace", false},
        {"Sword~Axe~Lore", true},
        {"Sword~Axe~Club", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(met(c.text), c.expected) << c.text;
    // Unknown lists and missing items decide the result quietly. They are no errors, so no message
    // may appear.
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// Nothing follows the last separator, and that nothing must count neither as a group that holds
// nor as a stage that fails. "Club|" would otherwise pass through an empty choice, and "Sword~"
// would fail on an empty stage.
TEST_F(EvalTest, ATrailingSeparatorClosesTheLastGroupAndStage) {
    for (const char* text : {"Club;", "Club|", "Club~", "Sword~Club;", "Sword~Club|"})
        EXPECT_FALSE(met(text)) << text;
    for (const char* text : {"Sword;", "Sword|", "Sword~", "Club|Sword|", "Sword~Axe~"})
        EXPECT_TRUE(met(text)) << text;
}

TEST_F(EvalTest, TheTestedItemIsLeftOutOfCounts) {
    // Combat holds Sword, Axe and Ice, but Axe does not count for its own requirement. That leaves
    // two, so a demand for three fails and one for two holds.
    axe->requirements = "#3,Skills:Combat";
    EXPECT_FALSE(requirementsMet(sheet.get(), skills, axe, false, true));
    axe->requirements = "#2,Skills:Combat";
    EXPECT_TRUE(requirementsMet(sheet.get(), skills, axe, false, true));
}

TEST_F(EvalTest, ASyntaxErrorFailsAndIsShown) {
    // Sword is on the sheet, yet the broken second element makes the whole requirement fail.
    EXPECT_FALSE(met("Sword;#2,3rd"));
    EXPECT_EQ(host.lastText(), "Syntax error in requirement: #2,3rd");
}

TEST_F(EvalTest, CheckOnInsertHoldsUnlessBeingAdded) {
    tested->flags2 |= ItemCheckOnInsert;
    tested->requirements = "Club";
    // Club is missing in both calls. The last argument alone decides: once the item is on the
    // sheet the flag makes its requirement hold unread.
    EXPECT_TRUE(requirementsMet(sheet.get(), skills, tested, false, false));
    EXPECT_FALSE(requirementsMet(sheet.get(), skills, tested, false, true));
}

TEST_F(EvalTest, ExpressionErrorsAreReportedAndFail) {
    EXPECT_FALSE(met("$(1+"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText().rfind("Expression error: ", 0), 0u);
    // An expression that cannot be evaluated counts as not met, and the "!" is applied after that,
    // so the negated form holds.
    EXPECT_TRUE(met("!$(1+"));
}

TEST_F(EvalTest, DialogFields) {
    FileInfo* info = sheet.get();
    info->dialogCount = 1;
    info->dialogs[0].name = "Main";
    auto* combo = new DialogField;
    combo->kind = FieldComboBox;
    combo->name = "Race";
    // The entries are pairs of a label and a value. The selection counts from 0, so 1 means the
    // pair of "Elf" and "2".
    combo->comboEntries = "Dwarf;1;Elf;2;";
    combo->comboSelection = 1;
    auto* strength = new DialogField;
    strength->kind = FieldEditVar;
    strength->name = "ST";
    // An edit field has no value of its own to compare. It is read through its variable, here ST
    // with 12.
    strength->variable = defineVariable(info->symbolTable, "ST", "12");
    auto* loose = new DialogField;
    loose->kind = FieldEditText;
    loose->name = "Free";
    combo->next = strength;
    strength->next = loose;
    info->dialogs[0].fields = combo;

    EXPECT_TRUE(met("Main:Race=\"elf\""));
    EXPECT_TRUE(met("Main:Race<\"elf\""));  // a combo box compares labels only
    EXPECT_FALSE(met("Main:Race=\"Dwarf\""));
    // The number 2 belongs to the selected entry but is not its label, so the comparison fails.
    EXPECT_FALSE(met("Main:Race=2"));
    EXPECT_TRUE(met("Main:ST>=12"));
    EXPECT_FALSE(met("Main:ST>12"));
    EXPECT_FALSE(met("Main:Free=0"));  // no variable
}

TEST_F(EvalTest, ItemValuesUseTheLevelWithACostFormula) {
    sword->formula = "x*2";
    // makeItem gave Sword the value 3. Once the item has a cost formula, comparisons use the
    // level, here 7, in place of that value.
    sword->level = integerValue(7);
    EXPECT_TRUE(met("Sword=7"));
    EXPECT_FALSE(met("Sword=3"));
}

// ---- exclusions

TEST_F(EvalTest, AnItemOnTheSheetExcludesANewOne) {
    ListItem* holder = makeItem("Pacifist");
    holder->requirements = "!#4,Skills:Combat";
    // The holder stands in Gear while the new item goes to Skills: the search for an excluding
    // item covers other lists than the target. From here the holder belongs to the list, while
    // mace and book stay with the test.
    test::appendItems(gear->items, {holder});
    ListItem* mace = makeItem("Mace", 1, "Combat");
    ListItem* book = makeItem("Book", 1, "Knowledge");

    // Skills holds three Combat items: a fourth would make the count reach four.
    EXPECT_EQ(findExcludingItem(sheet.get(), skills, mace), holder);
    // The fourth argument switches the search for excluding items on. Mace has no requirements of
    // its own, so the two calls differ by the exclusion alone.
    EXPECT_FALSE(requirementsMet(sheet.get(), skills, mace, true, true));
    EXPECT_TRUE(requirementsMet(sheet.get(), skills, mace, false, true));
    // Book is of another category and leaves the Combat count at three.
    EXPECT_EQ(findExcludingItem(sheet.get(), skills, book), nullptr);
    EXPECT_EQ(findExcludingItem(sheet.get(), gear, mace), nullptr);  // another list

    // Three items and the new one make four, which stays below five.
    holder->requirements = "!#5,Skills:Combat";
    EXPECT_EQ(findExcludingItem(sheet.get(), skills, mace), nullptr);
    holder->requirements = "!Skills:Mace";
    EXPECT_EQ(findExcludingItem(sheet.get(), skills, mace), holder);
    holder->requirements = "!mace";  // no list named: the new item's list
    EXPECT_EQ(findExcludingItem(sheet.get(), skills, mace), holder);
    holder->requirements = "!Gear:Mace";
    EXPECT_EQ(findExcludingItem(sheet.get(), skills, mace), nullptr);
    // Three Combat items break this limit before Mace arrives. For a category count that makes no
    // difference: a new item of the category is still refused.
    holder->requirements = "!#1,Skills:Combat";
    EXPECT_EQ(findExcludingItem(sheet.get(), skills, mace), holder);
    freeItemChain(mace);
    freeItemChain(book);
}

// The new item is refused if it breaks a group of a stage and no other group of that stage holds.
// In "!Mace;Sword|!Mace;Axe|Lore" Mace breaks two groups, but Lore carries the stage. In
// "!Mace|Club" the other choice does not hold either, so Mace is refused.
TEST_F(EvalTest, AnExclusionStageFailsOnlyWhenNoGroupPassed) {
    ListItem* holder = makeItem("Holder");
    test::appendItems(gear->items, {holder});
    ListItem* mace = makeItem("Mace");
    struct Case {
        const char* text;
        bool allowed;
    } cases[] = {
        {"!Mace", false},
        {"!Mace;Sword|!Mace;Axe|Lore", true},  // two groups broken by Mace, one still holds
        {"!Mace;Sword|!Mace;Axe", false},
        {"!Mace|Club", false},
        {"Club", true},  // already broken: not because of the new item
        {"Sword~!Mace", false},
        {"!Mace;", false},
        {"Sword;#2,3rd", true},  // a syntax error breaks nothing
    };
    for (const Case& c : cases) {
        holder->requirements = c.text;
        // The holder is asked directly, so one text is judged at a time without the search through
        // the lists.
        EXPECT_EQ(requirementsAllowItem(sheet.get(), skills, holder, mace), c.allowed) << c.text;
    }
    freeItemChain(mace);
}

// ---- unsatisfied elements and satisfying

TEST_F(EvalTest, UnsatisfiedElementsInTextOrder) {
    // Elements are gathered one by one, whatever their group or stage comes to. Sword and Axe hold
    // and are left out; Club, Mace and the comparison with Rope remain in the order of the text.
    tested->requirements = "Club;Sword|Mace~Axe;Gear:Rope>2";
    PrereqElement* chain = nullptr;
    EXPECT_EQ(unsatisfiedPrereqs(sheet.get(), skills, tested, chain), 1);
    std::vector<std::string> names;
    for (PrereqElement* e = chain; e; e = e->next)
        names.push_back(e->text);
    EXPECT_EQ(names, (std::vector<std::string>{"Club", "Mace", "Rope"}));
    EXPECT_EQ(chain->separator, SeparatorAnd);
    // The caller owns the chain. Freeing it also sets the pointer to null, so the variable can be
    // used for the next call.
    freePrereqChain(chain);
    EXPECT_EQ(chain, nullptr);

    tested->requirements = "Club;#x";
    // The result is 0 after a syntax error, but the elements gathered before it are still handed
    // over and have to be freed.
    EXPECT_EQ(unsatisfiedPrereqs(sheet.get(), skills, tested, chain), 0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->text, "Club");
    freePrereqChain(chain);
}

TEST(SatisfyAll, StopsTryingAStageOnceAnOrChoiceHolds) {
    test::ScriptedHost host;
    PrereqElement* chain = nullptr;
    std::string text = "A|B~C;D";
    std::vector<std::string> elements;
    // The tail points at the link to fill next, first the chain itself and then the last element's
    // next, so the first element needs no special case.
    PrereqElement** tail = &chain;
    size_t pos = 0;
    while (pos < text.size()) {
        auto* element = new PrereqElement;
        pos = *parsePrereq(nullptr, text, pos, *element);
        *tail = element;
        tail = &element->next;
    }
    std::vector<std::string> tried;
    // The callback stands for the attempt to satisfy an element. It records the order of the
    // attempts and fails for D alone.
    SatisfyAllJudge judge([&](PrereqElement& e) {
        tried.push_back(e.text);
        return e.text != "D";
    });
    WalkResult result = walkPrereqChain(chain, judge);
    // A holds, so its alternative B is not tried. C and D belong to one group and are both needed,
    // so D's failure leaves the second of two stages open.
    EXPECT_EQ(tried, (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(result.stages, 2);
    EXPECT_EQ(result.passedStages, 1);
    EXPECT_FALSE(result.allPassed());

    // The callback still refuses D, so the second walk can pass only because the flag counts the
    // element as satisfied.
    chain->next->next->next->flags |= PrereqSatisfied;  // D
    tried.clear();
    EXPECT_TRUE(walkPrereqChain(chain, judge).allPassed());
    freePrereqChain(chain);
}

// A needs B, and B needs A again, so a search that followed requirements without remembering its
// way would not end. C leads on to Target.
TEST_F(EvalTest, MasterItemsThatRequireEachOtherEnd) {
    ListItem* masters = nullptr;
    ListItem* a = makeItem("A");
    ListItem* b = makeItem("B");
    ListItem* c = makeItem("C");
    a->requirements = "B";
    b->requirements = "A;C";
    c->requirements = "Target";
    test::appendItems(masters, {a, b, c});
    SatisfyChain outer{nullptr, "Elsewhere"};
    // Nothing on the way from A is named "Elsewhere", so the search has to go round the circle,
    // stop and answer no.
    EXPECT_FALSE(candidateNeedsChainItem(sheet.get(), skills, masters, a, &outer));
    // The new link points back to the outer one, as when one item is satisfied for the sake of
    // another. The search reaches Target from A through B and C, and the names match without
    // regard to case.
    SatisfyChain target{&outer, "target"};
    EXPECT_TRUE(candidateNeedsChainItem(sheet.get(), skills, masters, a, &target));
    a->requirements = "A";  // requires itself
    EXPECT_FALSE(candidateNeedsChainItem(sheet.get(), skills, masters, a, &outer));
    freeItemChain(masters);
}

TEST(SetLevel, TheLevelThatSatisfiesAComparison) {
    test::ScriptedHost host;
    struct Case {
        const char* text;
        int level;
        const char* written;
    } cases[] = {{"S<3", 2, "2"}, {"S<=3", 3, "3"}, {"S=3", 3, "3"}, {"S>=3", 3, "3"}, {"S>3", 4, "4"},
                 {"Race=\"Elf\"", 0, "Elf"}};
    for (const Case& c : cases) {
        PrereqElement element;
        ASSERT_TRUE(parsePrereq(nullptr, c.text, 0, element));
        std::string text;
        // Starting from true shows that success clears the flag and does not merely leave it
        // alone.
        bool error = true;
        EXPECT_EQ(setLevel(element, text, 32, &error), c.level) << c.text;
        EXPECT_EQ(text, c.written);
        EXPECT_FALSE(error);
    }
    PrereqElement element;
    // No level or text can be derived from a string that has to be greater than another, so this
    // is reported as a mistake in the requirement.
    ASSERT_TRUE(parsePrereq(nullptr, "Race>\"Elf\"", 0, element));
    std::string text;
    bool error = false;
    setLevel(element, text, 32, &error);
    EXPECT_TRUE(error);
    EXPECT_EQ(host.lastText(), "Only equals allowed in requirements using string values: \"Elf\"");
    EXPECT_EQ(host.messages.back().caption, "Incorrect Requirement");
}

// ---- list checks and the sheet-wide collection

TEST_F(EvalTest, ListCheckMessages) {
    std::optional<std::string> message;
    // The check can refuse and still return 1, so callers have to look at the message: an empty
    // one means that the list passed. A list without an expression passes.
    EXPECT_EQ(checkListExpression(sheet.get(), skills, message), 1);
    EXPECT_FALSE(message);
    skills->checkExpression = "1>2";
    EXPECT_EQ(checkListExpression(sheet.get(), skills, message), 1);
    EXPECT_EQ(message, "Value not allowed.");
    skills->checkMessage = "Too many skills";
    checkListExpression(sheet.get(), skills, message);
    EXPECT_EQ(message, "Too many skills");
    // A message that starts with "$" is evaluated, so the user sees the result 3.
    skills->checkMessage = "$1+2";
    checkListExpression(sheet.get(), skills, message);
    EXPECT_EQ(message, "3");
    // A result other than zero passes, fractions included. The message variable still holds the
    // "3" of the call before and has to be emptied.
    skills->checkExpression = "2.5";
    checkListExpression(sheet.get(), skills, message);
    EXPECT_FALSE(message);
    skills->checkExpression = "nosuch(";
    EXPECT_EQ(checkListExpression(sheet.get(), skills, message), 1);
    EXPECT_FALSE(message);  // an error counts as passing
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(EvalTest, TheCollectionFollowsCheckReq) {
    MemorySettingsStore store;
    // The settings store is shared by the whole program. The test puts in one of its own to
    // control CheckReq and restores the previous one at the end, before the local store goes out
    // of scope.
    SettingsStore* previous = setSettingsStore(&store);
    // The expression is zero, so the list check fails and adds a record without an item.
    skills->checkExpression = "0";
    axe->requirements = "Club";
    ice->requirements = "Mace";
    fire->original = "Flame";
    lore->requirements = "Flame;sword;Gear:Rope";  // met: by original name, without case, in another list
    ASSERT_TRUE(collectUnsatisfiedItems(sheet.get()));
    const auto& records = unsatisfiedRecords();
    // New records go to the front, so the indexes run against the order of the finds: the list
    // message came first, then Axe, then Ice from the sublist.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].item, nullptr);  // oldest: the list message
    EXPECT_EQ(records[2].message, "Value not allowed.");
    EXPECT_EQ(records[1].item, axe);
    EXPECT_EQ(records[0].item, ice);
    EXPECT_EQ(unsatisfiedSheet(), sheet.get());
    // This function uses the same shared records and leaves them empty, so the reference above
    // must not be expected to keep its contents.
    EXPECT_FALSE(allRequirementsMet(sheet.get()));
    EXPECT_TRUE(unsatisfiedRecords().empty());

    // With the setting at 0 the list check is left out, so just Axe and Ice remain. That is also
    // why the last call succeeds although the list's expression is still "0".
    store.write(std::string(setting::PreferencesSection), "CheckReq", "0");
    ASSERT_TRUE(collectUnsatisfiedItems(sheet.get()));
    EXPECT_EQ(unsatisfiedRecords().size(), 2u);
    freeUnsatisfiedRecords();
    axe->requirements.clear();
    ice->requirements.clear();
    EXPECT_TRUE(allRequirementsMet(sheet.get()));
    setSettingsStore(previous);
}

// ---- category tallies

TEST_F(EvalTest, TalliesCountCategoriesOfItemsAndOptions) {
    auto* option = new ItemOption;
    // An option counts under its own category with the value of its item. Knowledge therefore gets
    // two entries with the sum 6, from Lore 2 and Fire 4. Parts that start with "*" are not
    // tallied.
    option->category = "Knowledge;*Secret";
    fire->options = option;
    CategoryTally* tally = nullptr;
    // Ice is passed as the item to leave out, so Magic has Fire alone and Combat just Sword and
    // Axe.
    ASSERT_EQ(tallyCategories(skills->items, tally, ice, CompareNone, 0, nullptr), 1);
    std::vector<std::string> order;
    for (CategoryTally* node = tally; node; node = node->next)
        order.push_back(node->category + "=" + std::to_string(node->count) + "/" +
                        std::to_string(static_cast<int>(node->cost)));
    // Newest first: Combat (Sword, Axe), Knowledge (Lore, Fire's option), Magic (Fire).
    EXPECT_EQ(order, (std::vector<std::string>{"Magic=1/4", "Knowledge=2/6", "Combat=2/4"}));
    freeCategoryTally(tally);

    // The comparison chooses the items before they are tallied: Sword 3 and Fire 4 pass, Lore 2
    // does not. Knowledge remains through Fire's option, which comes after Fire's own category and
    // so stands first.
    ASSERT_EQ(tallyCategories(skills->items, tally, nullptr, CompareGreaterEqual, 3, nullptr), 1);
    order.clear();
    for (CategoryTally* node = tally; node; node = node->next)
        order.push_back(node->category);
    EXPECT_EQ(order, (std::vector<std::string>{"Knowledge", "Magic", "Combat"}));
    freeCategoryTally(tally);
}

TEST_F(EvalTest, TallyArraysAndSortedNames) {
    // The arrays are defined with one element, yet three categories are written and read back
    // below.
    Symbol* names = defineArray(sheet.get()->symbolTable, "names[1]", "0");
    Symbol* counts = defineArray(sheet.get()->symbolTable, "counts[1]", "0");
    ASSERT_NE(names, nullptr);
    ASSERT_NE(counts, nullptr);
    // An unknown list gives 0 categories. The start of a name is enough to find one, as "Ski"
    // shows, and the result is the number of categories. An array that is not wanted may be null.
    EXPECT_EQ(categoryTallyArrays(sheet.get(), "Nowhere", names, nullptr, counts), 0);
    EXPECT_EQ(categoryTallyArrays(sheet.get(), "Ski", names, nullptr, counts), 3);
    // Reads an element through the formula parser, as a sheet would, and turns a string or an
    // integer into text for the comparison.
    auto element = [&](const char* formula) {
        TypedValue result;
        EXPECT_EQ(parseExp(sheet.get()->symbolTable, formula, &result), 0) << formula;
        return result.type == TypeString ? std::string(textOf(result)) : std::to_string(result.i);
    };
    // Formulas index arrays from 1; the tally is newest category first.
    EXPECT_EQ(element("names[1]"), "Magic");
    EXPECT_EQ(element("counts[1]"), "2");
    EXPECT_EQ(element("names[3]"), "Combat");
    EXPECT_EQ(element("counts[3]"), "3");

    // The names already in the vector are kept and the categories sorted in among them without
    // regard to case. "combat" and "Combat" still count as different names, so both remain, and
    // the "*Hidden" part is left out.
    std::vector<std::string> sorted{"Armour", "combat"};
    sortedCategoryNames(skills->items, sorted, nullptr);
    EXPECT_EQ(sorted, (std::vector<std::string>{"Armour", "combat", "Combat", "Knowledge", "Magic"}));
}

}  // namespace
}  // namespace scrivan
