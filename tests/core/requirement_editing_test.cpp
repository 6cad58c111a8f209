// The requirement editor's forms and commit, the Requirements page's lines and join (a text the
// parser reads back the same), and the clipboard block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/values.h"
#include "item_values_test_support.h"
#include "rules/requirement_editing.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Exercises the path from requirement text to parsed element, through editor fields or list lines,
// and back to text. Most tests start from an element made here and end by comparing the written
// text or by parsing it again. ScriptedHost catches message boxes, so refusals are checked by
// their wording and clean runs by an empty log. A failed parse is reported but the element is
// returned anyway, since ASSERT cannot be used in a function that returns a value.
PrereqElement parsed(std::string_view text, FileInfo* sheet = nullptr) {
    PrereqElement e;
    EXPECT_TRUE(parsePrereq(sheet, text, 0, e)) << text;
    return e;
}

TEST(RequirementEditor, EachElementOpensInItsFormAndWritesItsTextBack) {
    test::ScriptedHost host;
    struct Case {
        const char* text;
        int form;
    };
    // Each text is parsed, matched to its form, spread over the editor fields and committed
    // unchanged; the result must be the same text, character for character. The last case has an
    // escaped semicolon, which must not end the element.
    for (const Case& c : {Case{"$ST > 12", FormExpression}, Case{"Skills:Climbing", FormItem},
                          Case{"Climbing", FormItem}, Case{"Skills:Climbing>=3", FormItemValue},
                          Case{"#2,Skills", FormListCount}, Case{"#2,Skills>1", FormListCountValue},
                          Case{"#2,Skills:Combat", FormCategoryCount},
                          Case{"#2,Skills:Combat=4::Needs two combat skills", FormCategoryCountValue},
                          Case{"#3,2,Skills", FormCategories}, Case{"#3,2,Skills<9", FormCategoriesValue},
                          Case{"Gear:Rope\\;Long", FormItem}}) {
        PrereqElement e = parsed(c.text);
        int form = requirementFormOf(e);
        EXPECT_EQ(form, c.form) << c.text;
        RequirementEditorFields f = requirementEditorFields(e, "");
        if (form != FormExpression && form != FormItem && form != FormItemValue)
            EXPECT_TRUE(requirementOkEnabled(form, f)) << c.text;
        // Commit writes into a copy, so the fields have to carry the whole element through.
        PrereqElement edited = e;
        ASSERT_TRUE(commitRequirementEditor(nullptr, form, f, edited)) << c.text << host.lastText();
        EXPECT_EQ(requirementElementText(edited), c.text);
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(RequirementEditor, EnablesControlsByFormAndOkByTheFilledFields) {
    EXPECT_TRUE(requirementControlEnabled(FormExpression, 102));
    EXPECT_FALSE(requirementControlEnabled(FormExpression, 105));
    EXPECT_TRUE(requirementControlEnabled(FormCategoryCountValue, 111));
    EXPECT_FALSE(requirementControlEnabled(FormCategories, 148));
    // Toggling switches between a form and its variant with a value comparison, which is what
    // enables controls 148 and 149.
    int form = toggledValueForm(FormCategories);
    EXPECT_EQ(form, FormCategoriesValue);
    EXPECT_TRUE(requirementControlEnabled(form, 148) && requirementControlEnabled(form, 149));
    RequirementEditorFields f;
    f.n = "2";
    f.m = "1";
    f.window = "Skills";
    EXPECT_TRUE(requirementOkEnabled(FormCategories, f));
    // The value form needs the comparison and the value text both filled in; either one alone
    // keeps OK disabled.
    EXPECT_FALSE(requirementOkEnabled(form, f)) << "the comparison is not filled";
    f.op = CompareGreater;
    EXPECT_FALSE(requirementOkEnabled(form, f));
    f.valueText = "3";
    EXPECT_TRUE(requirementOkEnabled(form, f));
}

TEST(RequirementEditor, CurrentWindowStoresNoWindow) {
    PrereqElement e = parsed("Skills:Climbing");
    RequirementEditorFields f = requirementEditorFields(e, "Skills");
    // Choosing the current window drops the list name from the element, so "Skills:Climbing"
    // becomes plain "Climbing".
    f.window = std::string(CurrentWindowText);
    ASSERT_TRUE(commitRequirementEditor(nullptr, FormItem, f, e));
    EXPECT_EQ(requirementElementText(e), "Climbing");
}

// Canned answers to the question asked when a value cannot be parsed: false goes back to the
// editor, true accepts the text as typed.
bool answerCancel(std::string_view) { return false; }
bool answerOk(std::string_view) { return true; }

TEST(RequirementEditor, RefusalsKeepTheEditorOpenAndTheElementUnchanged) {
    test::ScriptedHost host;
    test::EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
    PrereqElement e = parsed("#2,Skills>1");
    struct Case {
        RequirementEditorFields fields;
        int form;
        const char* message;
    };
    RequirementEditorFields badN = requirementEditorFields(e, "");
    badN.n = "two";
    // Copied from the bad count and then repaired to "2", so that the count passes and the number
    // of categories is what gets refused.
    RequirementEditorFields badM = badN;
    badM.n = "2";
    badM.m = "-1";
    RequirementEditorFields noOp = requirementEditorFields(e, "");
    // Operator 0 means that no comparison has been chosen.
    noOp.op = 0;
    RequirementEditorFields semicolonMessage = requirementEditorFields(e, "");
    // These characters separate elements, so a message that held one would split the requirement
    // when read back.
    semicolonMessage.message = "one; two";
    for (const Case& c : {Case{badN, FormListCountValue, "Invalid number of items."},
                          Case{badM, FormCategoriesValue, "Invalid number of categories."},
                          Case{noOp, FormListCountValue, "An operator must be specified for the value comparison"},
                          Case{semicolonMessage, FormListCountValue,
                               "A requirement message may not contain \";\", \"|\" or \"~\""}}) {
        // Each case starts from a fresh copy, which must still give the original text after the
        // refusal.
        PrereqElement edited = e;
        EXPECT_FALSE(commitRequirementEditor(sheet.get(), c.form, c.fields, edited));
        EXPECT_EQ(host.lastText(), c.message);
        EXPECT_EQ(requirementElementText(edited), "#2,Skills>1");
    }
    RequirementEditorFields unparsable = requirementEditorFields(e, "");
    unparsable.valueText = "3 +";
    PrereqElement edited = e;
    // Cancel leaves the old value text "1" in place. OK stores "3 +" as typed, but as it has no
    // usable value, the element gets the integer 0.
    EXPECT_FALSE(commitRequirementEditor(sheet.get(), FormListCountValue, unparsable, edited, answerCancel))
        << "Cancel in \"Can't Parse Expression\" keeps the editor open";
    EXPECT_EQ(edited.valueText, "1");
    EXPECT_TRUE(commitRequirementEditor(sheet.get(), FormListCountValue, unparsable, edited, answerOk));
    EXPECT_EQ(edited.valueText, "3 +");
    EXPECT_EQ(edited.value.type, TypeInteger);
    EXPECT_EQ(edited.value.i, 0);
}

TEST(RequirementText, LongElementsAreWrittenWhole) {
    PrereqElement e;
    e.kind = PrereqItemPresent;
    e.text = std::string(400, 'a') + ";" + std::string(100, 'b');
    e.message = std::string(500, 'm');
    std::optional<std::string> text = requirementElementText(e);
    ASSERT_TRUE(text);
    // 400 letters, 2 for the escaped semicolon, 100 letters, 2 for the "::" and 500 for the
    // message make 1004 characters, so nothing may be cut on the way out.
    EXPECT_EQ(text->size(), 400 + 2 + 100 + 2 + 500u);
    PrereqElement back = parsed(*text);
    EXPECT_EQ(back.text, e.text);
    EXPECT_EQ(back.message, e.message);
}

TEST(RequirementText, TextsBeginningLikeACountOrAnExpressionReadBackAsNames) {
    test::ScriptedHost host;
    // The leading backslash makes the parser take # or $ as part of a name. Join has to write it
    // again, or "#1:Sword" would be read as a count and "$Rope" as an expression.
    for (const char* source : {"\\#1:Sword", "\\$Gear:Rope>2", "\\#Sword", "\\$Rope"}) {
        RequirementList list;
        list.load(nullptr, source);
        ASSERT_FALSE(list.parseFailed()) << source;
        std::string text;
        int bad = 0;
        ASSERT_TRUE(list.join(text, bad)) << source;
        RequirementList again;
        again.load(nullptr, text);
        ASSERT_FALSE(again.parseFailed()) << text;
        // An ASSERT, because the first line is accessed just below.
        ASSERT_EQ(again.count(), 1) << text;
        const PrereqElement& first = list.lines()[0].element;
        const PrereqElement& back = again.lines()[0].element;
        EXPECT_EQ(back.kind, first.kind) << text;
        EXPECT_EQ(back.listName, first.listName) << text;
        EXPECT_EQ(back.text, first.text) << text;
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(RequirementText, ANameCutAtItsLimitBeforeAnOperatorKeepsNoTrailingBlanks) {
    test::ScriptedHost host;
    // The run of blanks is long enough for the length limit to cut the name before the trailing x.
    // What is left must be trimmed to "Skills" or "Combat", and the operator after the cut must
    // still be found.
    for (std::string source : {"#1,Skills" + std::string(30, ' ') + "xx<3", "#1,Skills:Combat" + std::string(60, '\t') + "x>1"}) {
        PrereqElement e = parsed(source);
        EXPECT_EQ(e.listName, "Skills") << source;
        EXPECT_TRUE(e.category.empty() || e.category == "Combat") << source;
        std::optional<std::string> text = requirementElementText(e);
        ASSERT_TRUE(text) << source;
        PrereqElement back = parsed(*text);
        EXPECT_EQ(back.listName, e.listName) << *text;
        EXPECT_EQ(back.category, e.category) << *text;
        EXPECT_EQ(back.op, e.op) << *text;
    }
}

TEST(RequirementText, AColonBeforeTheMessageIsRefused) {
    test::ScriptedHost host;
    PrereqElement e = parsed("#2,Skills:Combat::Two");
    // The category now ends in a colon and the message separator follows, giving "Combat:::Two",
    // where the parser would split at the first pair of colons.
    e.category = "Combat:";
    EXPECT_FALSE(requirementElementText(e)) << "it would read back as category Combat, message \":Two\"";
    EXPECT_EQ(host.lastText(), "A requirement text may not contain \"::\"");
    // Without a message no separator is written, so the single colon at the end is unambiguous and
    // allowed.
    e.message.clear();
    EXPECT_EQ(requirementElementText(e), "#2,Skills:Combat:");
}

TEST(RequirementList, JoinsWithTheSeparatorsAndRefusesBadOrders) {
    test::ScriptedHost host;
    RequirementList list;
    list.load(nullptr, "Climbing;!$ST>12|#2,Skills~Fencing::Needs fencing");
    // Four elements plus a line each for OR and THEN make six. The semicolon gets no line of its
    // own, as it is implied between neighbouring elements.
    ASSERT_EQ(list.count(), 6);
    EXPECT_EQ(list.lines()[2].text(), "--- OR ---");
    std::string text;
    int bad = 0;
    ASSERT_TRUE(list.join(text, bad));
    EXPECT_EQ(text, "Climbing;!$ST>12|#2,Skills~Fencing::Needs fencing");
    list.toggleNot(0);
    list.join(text, bad);
    EXPECT_EQ(text, "!Climbing;!$ST>12|#2,Skills~Fencing::Needs fencing");
    // Toggling a second time takes the NOT away again.
    list.toggleNot(0);

    struct Case {
        std::vector<int> separators;  // inserted after these lines, in order
        int32_t kind;
        int badLine;
        const char* message;
    };
    RequirementList two;
    two.load(nullptr, "A;B");
    RequirementList orOr = two;
    // The separator goes after the given line: A, OR, B first, then A, OR, OR, B. The reported bad
    // line is 2, the second OR, and not the one it follows.
    orOr.insertSeparator(0, SeparatorOr);
    orOr.insertSeparator(1, SeparatorOr);
    EXPECT_FALSE(orOr.join(text, bad));
    EXPECT_EQ(bad, 2);
    EXPECT_EQ(host.lastText(), "OR cannot directly follow another OR or THEN");
    RequirementList orThen = two;
    orThen.insertSeparator(0, SeparatorOr);
    orThen.insertSeparator(1, SeparatorThen);
    EXPECT_FALSE(orThen.join(text, bad));
    EXPECT_EQ(host.lastText(), "THEN cannot directly follow an OR or another THEN");
    RequirementList last = two;
    last.insertSeparator(1, SeparatorThen);
    EXPECT_FALSE(last.join(text, bad));
    EXPECT_EQ(host.lastText(), "OR and THEN cannot be last.");
    RequirementList first = two;
    // A separator can be inserted only after a line, so the test puts OR after A and then removes
    // A to leave OR in front.
    first.insertSeparator(0, SeparatorOr);
    first.remove(0);
    EXPECT_FALSE(first.join(text, bad));
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(host.lastText(), "OR and THEN cannot be first.");
    RequirementList none = two;
    none.remove(0);
    none.remove(0);
    // An empty list is a valid result and not an error, so join succeeds with an empty text.
    ASSERT_TRUE(none.join(text, bad));
    EXPECT_EQ(text, "") << "deleting every line removes the requirements";
}

TEST(RequirementList, AFailedParseKeepsTheTextUnlessTheListChanges) {
    test::ScriptedHost host;
    RequirementList list;
    list.load(nullptr, "Climbing;#x,Skills;Fencing");
    EXPECT_TRUE(list.parseFailed());
    // Parsing stops at the malformed count "#x", leaving just Climbing as a line.
    EXPECT_EQ(list.count(), 1);
    std::string text;
    int bad = 0;
    ASSERT_TRUE(list.join(text, bad));
    // While the list is untouched, join returns the loaded text in full, including the part that
    // could not be parsed.
    EXPECT_EQ(text, "Climbing;#x,Skills;Fencing");
    list.toggleNot(0);
    ASSERT_TRUE(list.join(text, bad));
    // After a change the text is rebuilt from the lines, so the malformed element and Fencing
    // after it are gone.
    EXPECT_EQ(text, "!Climbing");
}

TEST(RequirementBlock, CarriesOneWholeElement) {
    for (const char* source : {"!Skills:Climbing>=3::Too weak", "#2,3,Skills<=9", "$ST>12", "Gear:Rope\\;Long"}) {
        PrereqElement e = parsed(source);
        std::string block = encodeRequirementBlock(e);
        std::optional<PrereqElement> back = decodeRequirementBlock(block);
        ASSERT_TRUE(back) << source;
        EXPECT_EQ(requirementElementText(*back), requirementElementText(e));
        // Negation is compared separately from the element text.
        EXPECT_EQ(back->negated(), e.negated());
    }
    PrereqElement s = parsed("Name=\"x\"");
    clearPrereqValue(s);
    // Puts a string value into the element directly, so the block has to carry text as well as
    // numbers.
    ASSERT_TRUE(setTextValue(s.value, "text value"));
    std::optional<PrereqElement> copy = decodeRequirementBlock(encodeRequirementBlock(s));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->value.type, TypeString);
    EXPECT_EQ(textOf(copy->value), "text value");
    // The texts are equal but the pointers must differ; sharing one string would tie the pasted
    // element to the lifetime of the source.
    EXPECT_NE(copy->value.s, s.value.s) << "a pasted string value is its own copy";
}

TEST(RequirementBlock, RefusesDamagedBlocks) {
    std::string good = encodeRequirementBlock(parsed("Skills:Climbing>=3"));
    // Covers an empty block, a header without a line end, a header with no body, a foreign header,
    // and a good block that is one character short or long.
    std::vector<std::string> bad{"", "SCRPrereq1", "SCRPrereq1\n", "other\n1\n", good.substr(0, good.size() - 1),
                                 good + "x"};
    std::string flipped = good;
    // Flipping one bit keeps the length and the header line's form intact in size, so a length
    // check alone would not catch this block.
    flipped[flipped.size() / 2] ^= 1;
    bad.push_back(flipped);
    for (const std::string& block : bad)
        EXPECT_FALSE(decodeRequirementBlock(block)) << block;
}

}  // namespace
}  // namespace scrivan
