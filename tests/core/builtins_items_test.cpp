// The built-ins over items, lists and options, evaluated in a sheet for one of its items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formula/builtins.h"
#include "formula/expression.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "item_values_test_support.h"
#include "items/builtins_items.h"
#include "items/item_values.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Evaluates formulas against a small sheet as if they belonged to one of its items, and compares
// the typed result or error code with the expected text. The members are built before the
// constructor body, so the sheet is read first and the item built-ins are installed afterwards,
// before a test evaluates anything. eval finds the item by name, hands it to evaluateForItem and
// puts the type in front of the result. Some tests rewrite options and items of the sheet in
// place; the fixture is built anew for each test, so such edits end with it.
class ItemBuiltins : public ::testing::Test {
protected:
    ItemBuiltins() { installItemBuiltins(); }

    test::ScriptedHost host;
    // The numbers in the tests come from here. The levels are 3, 7, 5 and, inside Pack, 1. Sword
    // and Bow each have an option worth 5 that answers to Cost, Bow through an alias. Rope
    // inherits Owner from Pack, and Song has neither options nor the Combat category.
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
define
  var DX "12"
  var IQ "10"
end
list Skills
  item Sword
    cat Combat
    varname sword
    level "3"
    formula "x * 2"
    opt
      add "Cost" "5"
      text "Note" "sharp"
    end
  item Bow
    cat Combat
    varname bow
    level "7"
    formula "x"
    opt
      begin add "Price" "5"
        alias Cost
      end
    end
  item Song
    cat Lore
    varname song
    level "5"
    formula "x"
    checkexp "x < 9"
  sublist Pack
    inheritopts
    opt
      text "Owner" "me"
    end
    memlist
      item Rope
        varname rope
        level "1"
        opt
          text "Length" "10"
        end
    end
end)"));

    // Evaluates for the item; the result as "type:text" (or "error N").
    std::string eval(const char* itemName, std::string_view formula) {
        // A null name stands for evaluation without a current item, which the last test relies on.
        ListItem* item = itemName ? test::findTestItem(*sheet, itemName) : nullptr;
        TypedValue result = integerValue(0);
        if (evaluateForItem(sheet->symbolTable, item, item, formula, &result) != 0)
            return "error " + std::to_string(ExprError);
        // Whatever is neither a float nor a text is labelled as an integer.
        const char* type = result.type == TypeFloat ? "f:" : (result.type == TypeString ? "s:" : "i:");
        return type + valueToText(result);
    }
};

TEST_F(ItemBuiltins, ListsCountTotalAndFind) {
    struct Case {
        const char* formula;
        const char* expected;
    };
    // In the countitems cases a third argument of 1 counts levels above the given value (only
    // Bow's 7 exceeds 5) and 0 counts equal ones (Song's 5). The 23 of totalitems is cost, not
    // level: Sword 3 * 2 + 5 and Bow 7 + 5. totalitemvalues adds the plain levels 3 + 7 + 5 + 1,
    // so it reaches into Pack, while listentries counts only the four top entries. An unknown list
    // counts as 0 but makes listiteminfo fail.
    for (const Case& c : {Case{"countitems(\"Skills:Combat\", 5, 1, \"level\")", "i:1"},
                          Case{"countitems(\"Skills\", 5, 0, \"level\")", "i:1"},
                          Case{"countitems(\"Nowhere\", 5, 0, \"level\")", "i:0"},
                          Case{"totalitems(\"Skills:Combat\", 0, 1, \"level\")", "f:23"},
                          Case{"totalitemvalues(\"Skills\", \"level\")", "f:16"},
                          Case{"finditemvalue(\"Skills\", \"max\", \"level\")", "i:7"},
                          Case{"finditemvalue(\"Skills\", \"MIN\", \"level\")", "i:1"},
                          Case{"finditemvalue(\"Skills\", \"first\", \"level\")", "i:3"},
                          Case{"listentries(\"Skills\")", "i:4"},
                          Case{"countitems(\"Skills:@Cost=5\", 0, 1, \"level\")", "i:2"},
                          Case{"listiteminfo(\"Skills\", 2, \"@name@\")", "s:Bow"},
                          Case{"listiteminfo(\"Skills\", \"Song\", \"`Note`\")", "i:0"},
                          Case{"listiteminfo(\"Nowhere\", 1, \"x\")", "error -1"}}) {
        EXPECT_EQ(eval("Song", c.formula), c.expected) << c.formula;
    }
}

TEST_F(ItemBuiltins, OptionsOfTheCurrentItem) {
    struct Case {
        const char* item;
        const char* formula;
        const char* expected;
    };
    // With three arguments optvalue names list, item and option; an unknown item name gives 0, but
    // a position past the end is an error. optcount leaves out Rope's inherited Owner, though
    // listoptions and opttextvalue find it. itemcostfunction applies the formula alone, so 4 gives
    // 8 without Sword's option cost of 5. Pack has no checkexp, so the check passes.
    for (const Case& c : {Case{"Sword", "optvalue(\"Cost\")", "i:5"}, Case{"Sword", "optvalue(\"cost\", 1)", "i:5"},
                          Case{"Sword", "optvalue(\"Skills\", \"Bow\", \"Cost\")", "i:5"},
                          Case{"Sword", "optvalue(\"Skills\", \"Nobody\", \"Cost\")", "i:0"},
                          Case{"Sword", "optvalue(\"Skills\", 9, \"Cost\")", "error -1"},
                          Case{"Sword", "optvalue(\"a\", 1, 2, 3)", "error -5"},
                          Case{"Sword", "optpresent(\"Note\")", "i:1"}, Case{"Sword", "optpresent(\"Gone\")", "i:0"},
                          Case{"Sword", "optcount(\"\")", "i:2"}, Case{"Rope", "optcount(\"\")", "i:1"},
                          Case{"Rope", "opttextvalue(\"owner\")", "s:me"},
                          Case{"Rope", "listoptions(\"optname\", \"\", \", \")", "s:Length, Owner"},
                          Case{"Sword", "listoptions(\"optvalue\", \"\", \"/\")", "s:5/sharp"},
                          Case{"Sword", "incategory(\"combat\")", "i:1"}, Case{"Song", "incategory(\"Combat\")", "i:0"},
                          Case{"Sword", "iteminfo(\"(2 + 3)\")", "i:5"}, Case{"Sword", "iteminfo(\"plain text\")", "s:plain text"},
                          Case{"Sword", "iteminfo('\"x\" = \"X\"')", "i:1"}, Case{"Sword", "iteminfo(\"'x' = 'X'\")", "i:1"},
                          Case{"Rope", "parentiteminfo(\"@name@\")", "s:Pack"},
                          Case{"Sword", "itemcostfunction(4)", "i:8"}, Case{"Song", "itemcheckexpression(12)", "i:0"},
                          Case{"Song", "itemcheckexpression(2)", "i:1"}, Case{"Pack", "itemcheckexpression(2)", "i:1"},
                          Case{"Sword", "categorybonus(\"Skills\", \"Combat\")", "f:0"}}) {
        EXPECT_EQ(eval(c.item, c.formula), c.expected) << c.item << ": " << c.formula;
    }
}

// A failure reports its own code and name, not those of an earlier failure that a built-in passed over.
TEST_F(ItemBuiltins, AFailureQuotesItsOwnName) {
    // iteminfo hands back a text it cannot evaluate, so its inner failure stays unseen by the
    // caller.
    EXPECT_EQ(eval("Song", "iteminfo(\"(2 +\")"), "s:(2 +");
    EXPECT_EQ(eval("Song", "iteminfo(\"(2 +\") + listiteminfo(\"Nowhere\", 1, \"x\")"), "error -1");
    EXPECT_EQ(getExpressionError(), "Symbol undefined Nowhere");
    // The missing item was asked for by position and has no name to quote, so the message names
    // the built-in instead.
    EXPECT_EQ(eval("Song", "iteminfo(\"(2 +\") + optvalue(\"Skills\", 9, \"Cost\")"), "error -1");
    EXPECT_EQ(getExpressionError(), "Symbol undefined optvalue");
}

TEST_F(ItemBuiltins, AnOptionThatAsksForItselfFailsInEveryForm) {
    ListItem* sword = test::findTestItem(*sheet, "Sword");
    // Note is the second option of Sword, after Cost.
    ItemOption* note = sword->options->next;
    // As an expression option its value is evaluated when asked for, which makes a self-reference
    // possible.
    note->kind = OptionExp;
    for (const char* self : {"optvalue(\"Note\")", "optvalue(\"Note\", 1)", "optvalue(\"Skills\", \"Sword\", \"Note\")",
                             "optpresent(\"Note\")"}) {
        // The option's value is the same formula that is evaluated from outside, so the first step
        // inside already asks for the option again.
        note->value = self;
        EXPECT_EQ(eval("Sword", self), "error -38") << self;
    }
    // Nested through another option of another item, the evaluation stays bounded.
    ListItem* bow = test::findTestItem(*sheet, "Bow");
    bow->options->kind = OptionExp;
    bow->options->value = "optvalue(\"Skills\", \"Sword\", \"Note\")";
    // Closes a ring: Sword's Note asks for Bow's Cost, which asks for Note.
    note->value = "optvalue(\"Skills\", \"Bow\", \"Cost\")";
    std::string nested = eval("Sword", "optvalue(\"Note\")");
    // Either code will do: the ring may be recognised as such or run into the nesting bound.
    EXPECT_TRUE(nested == "error -38" || nested == "error -9") << nested;
    // A chain of distinct options longer than the nesting bound ends with "Expression too complicated".
    std::vector<std::unique_ptr<ItemOption>> chain;
    // Bow's first option, to which the chain is hooked below.
    ItemOption* last = bow->options;
    for (int i = 0; i < 120; ++i) {
        auto option = std::make_unique<ItemOption>();
        option->kind = OptionExp;
        option->name = "Link" + std::to_string(i);
        // Each link asks for the next one by name, so no option repeats and only the depth can
        // stop the evaluation.
        option->value = "optvalue(\"Link" + std::to_string(i + 1) + "\") + 1";
        chain.push_back(std::move(option));
    }
    // The vector owns the options and next only points at them. Writing i + 1 < size avoids the
    // underflow that size - 1 would have on an empty vector.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->next = chain[i + 1].get();
    ItemOption* rest = last->next;
    last->next = chain.front().get();
    EXPECT_EQ(eval("Bow", "optvalue(\"Link0\")"), "error -9");
    // Must be undone before the test ends: chain is destroyed before the sheet, which would
    // otherwise keep pointers to freed options.
    last->next = rest;
}

TEST_F(ItemBuiltins, EvaluateDefaultTakesTheBestCandidateThatDoesNotLeadBack) {
    ListItem* song = test::findTestItem(*sheet, "Song");
    song->flags2 |= ItemDefBaseable;
    // The first part is the expression, with v standing for each candidate's value. DX gives 12 -
    // 4 = 8 and IQ 10 - 4 = 6, so 8 wins.
    song->defaultText = "v-4;DX;IQ";
    EXPECT_EQ(eval("Song", "evaluatedefault(0)"), "i:8");
    EXPECT_EQ(song->defaultBase, 0) << "DX is a sheet variable, not an item";
    song->defaultText = "v-4;sword;bow";
    // Sword gives 3 - 4 = -1 and Bow 7 - 4 = 3.
    EXPECT_EQ(eval("Song", "evaluatedefault(0)"), "i:3");
    ListItem* bow = test::findTestItem(*sheet, "Bow");
    // A zero id would make the next check meaningless, since 0 in defaultBase means that no item
    // was taken.
    EXPECT_NE(bow->autoId, 0);
    EXPECT_EQ(song->defaultBase, bow->autoId);
    // A known id for Song lets Bow point back to it on the next line.
    song->autoId = 77;
    bow->defaultBase = 77;  // the bow defaults from the song: it may not be the song's default
    EXPECT_EQ(eval("Song", "evaluatedefault(0)"), "i:0") << "the sword's -1 is below the start of 0";
    EXPECT_EQ(song->defaultBase, 0);
    // The number after the category serves as x for its items: Bow gives 7 + 1 = 8, ahead of
    // Sword's 3 + 1 = 4.
    song->defaultText = "v+x;cat:'Combat'1";
    // Bow has to be free of its link to Song again, or it would be passed over and 4 would win.
    bow->defaultBase = 0;
    EXPECT_EQ(eval("Song", "evaluatedefault(0)"), "i:8");
    // The quote around the category is never closed, which is an error and not an empty set of
    // candidates.
    song->defaultText = "v;cat:'Combat";
    EXPECT_EQ(eval("Song", "evaluatedefault(0)"), "error -36");
    // Without a semicolon there is no candidate part at all, and that fails the same way.
    song->defaultText = "no candidates";
    EXPECT_EQ(eval("Song", "evaluatedefault(0)"), "error -36");
}

TEST_F(ItemBuiltins, WithoutACurrentItemTheyGiveNothing) {
    for (const char* formula : {"iteminfo(\"x\")", "optvalue(\"Cost\")", "optcount(\"\")", "evaluatedefault(1)",
                                "itemcostfunction(1)"})
        EXPECT_EQ(eval(nullptr, formula), "i:0") << formula;
    // Where a text is expected, nothing means an empty text and not 0.
    EXPECT_EQ(eval(nullptr, "listoptions(\"optname\", \"\", \",\")"), "s:");
    // One argument is too few here with or without an item; the code is the one a four-argument
    // optvalue gives above.
    EXPECT_EQ(eval(nullptr, "getcategorylist(\"Skills\")"), "error -5");
    EXPECT_EQ(eval(nullptr, "dialogfieldvalue(\"Main\", \"Name\")"), "i:0");
}

}  // namespace
}  // namespace scrivan
