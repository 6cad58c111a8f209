// Fraction and multiplier option values in the cost engine's notation ("1 1/2", "+½", "×2")
// read as the same numbers wherever the option look-ups and references read them.
#include <gtest/gtest.h>

#include <string>

#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "item_values_test_support.h"
#include "items/builtins_items.h"
#include "items/item_values.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Loads a one-item sheet whose options hold a choice list, a signed fraction and a multiplier, and
// checks the item's total cost first. The look-up functions and backquote references then run
// against that same item, so both halves read the same option texts. Each result is compared with
// its type in front.
TEST(OptionFractionValues, LookUpsAndReferencesReadWhatTheCostEngineReads) {
    installItemBuiltins();
    test::ScriptedHost host;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(R"(
list Spells
  item Kindle
    varname kindle
    level "2"
    formula "x * 3"
    opt
      mult Reach "?:2;Touch,1;Near,1 1/2;Far,2"
      frac Practised "+½"
      mult Heirloom "×2"
    end
end)"));
    ASSERT_TRUE(sheet) << host.lastText();
    ListItem* kindle = test::findTestItem(*sheet, "Kindle");
    ASSERT_NE(kindle, nullptr);
    // 6 × 1.5 (Near) × 1.5 (+½) × 2
    EXPECT_FLOAT_EQ(kindle->totalCost, 27);
    auto eval = [&](std::string_view formula) {
        TypedValue result = integerValue(0);
        // A failed evaluation becomes a text starting with "error", which matches none of the
        // expected results, so the comparison below reports it.
        if (evaluateForItem(sheet->symbolTable, kindle, kindle, formula, &result) != 0)
            return "error " + std::to_string(ExprError);
        // The prefix keeps a number apart from a text that prints alike.
        const char* type = result.type == TypeFloat ? "f:" : (result.type == TypeString ? "s:" : "i:");
        return type + valueToText(result);
    };
    struct Case {
        const char* formula;
        const char* expected;
    };
    // The Reach reference gives 1½ × 2 = 3 and stays a float, while "×2" is read as an integer, so
    // Heirloom + 1 is "i:3".
    for (const Case& c : {Case{"optcount(\"Reach\")", "i:1"}, Case{"optpresent(\"Reach\")", "i:1"},
                          Case{"optvalue(\"Reach\")", "f:1½"}, Case{"opttextvalue(\"Reach\")", "s:Near"},
                          Case{"iteminfo(\"`Reach` * 2\")", "f:3"}, Case{"optvalue(\"Practised\")", "f:½"},
                          Case{"iteminfo(\"`Practised` + 2\")", "f:2½"},
                          Case{"optvalue(\"Heirloom\")", "i:2"}, Case{"iteminfo(\"`Heirloom` + 1\")", "i:3"}}) {
        EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

}  // namespace
}  // namespace scrivan
