// Option strings and item variables: values by option kind, lookups by name, prefix and position,
// printable option counts, the "@" variables read by formulas and the nesting of their bracket.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "items/item_variables.h"
#include "items/option_strings.h"
#include "owned_item.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "support/scripted_host.h"
#include "support/tool_run.h"


namespace scrivan {
namespace {

using test::OwnedItem;

// Checks how option strings become typed values, how options are found, and how formulas read an
// item through "@" names. Values are compared as text with their type in front, so an integer 5
// and a text 5 count as different. The fixtures supply one item on a bare sheet, and the item
// variable tests evaluate formulas on that sheet's symbol table. There a begin call opens a
// bracket, setCurrentItem picks the item, and an end call brings back what was active before. The
// last tests run the command line tool on packed sheets and compare its output and exit status.
std::string describe(const TypedValue& v) {
    switch (v.type) {
    case TypeInteger: return "int " + std::to_string(v.i);
    case TypeFloat: return "float " + std::to_string(v.f);
    case TypeString: return "text " + std::string(v.s ? v.s : "");
    default: return "other";
    }
}

// The sheet has nothing but a symbol table, made before and freed after each test. The host
// records the messages that the code under test shows.
class OptionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sheet.symbolTable = newSymbolTable();
        item.sheet = &sheet;
        item.name = "Blade";
    }
    void TearDown() override { freeSymbolTable(sheet.symbolTable); }

    // Gives the typed value as text and, on request, the shown text. On failure the caller's text
    // is left as it was.
    std::string optString(const ItemOption* option, std::string* text = nullptr) {
        TypedValue value;
        std::string shown;
        if (!getOptString(&sheet, &item, option, &shown, 1024, &value))
            return "failed";
        if (text)
            *text = shown;
        return describe(value);
    }

    test::ScriptedHost host;
    FileInfo sheet;
    OwnedItem item;
};

TEST_F(OptionFixture, OptStringByKind) {
    struct Case {
        int kind;
        const char* value;
        const char* text;
        const char* typed;
    };
    // The number after "?:" counts choices from one: "?:2;low,1;high,2+3" takes the second, shown
    // with its label as "high, 2+3" and evaluated to 5. An OptionExp shows its result instead of
    // its formula, so 2*3 appears as 6. Words after a number are passed over in "+3 gold".
    const Case cases[] = {
        {OptionAdj, "?:2;low,1;high,2+3", "high, 2+3", "int 5"},
        {OptionMult, "\xC3\x97*1.5", "\xC3\x97*1.5", "float 1.500000"},
        {OptionFrac, "1/2", "1/2", "float 0.500000"},
        // Whole values beyond the integer range stay floats.
        {OptionMult, "*3000000000", "*3000000000", "float 3000000000.000000"},
        {OptionFrac, "-3000000000", "-3000000000", "float -3000000000.000000"},
        {OptionText, "?:1;Red,r", "Red, r", "text Red, r"},
        {OptionText, "?+1;", "1", "text 1"},
        {OptionAdd, "+3 gold", "+3 gold", "int 3"},
        {OptionPercent, "?:1;ten,+10%", "ten, +10%", "int 10"},
        {OptionExp, "2*3", "6", "int 6"},
        {OptionAuxCost, "'a'", "'a'", "text a"},
    };
    for (const Case& c : cases) {
        ItemOption option;
        option.kind = c.kind;
        option.value = c.value;
        std::string text;
        EXPECT_EQ(optString(&option, &text), c.typed) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
    // None of the rows above may have raised a message; the failures below are counted apart from
    // them.
    EXPECT_TRUE(host.messages.empty());
    // An unhandled kind is reported as an internal error, unlike the broken formula and the null
    // option below, for which only the failure is checked.
    ItemOption odd;
    odd.kind = 7;
    EXPECT_EQ(optString(&odd), "failed");
    EXPECT_EQ(host.lastText(), "Internal Error in getOptString");
    ItemOption bad;
    bad.kind = OptionAdj;
    bad.value = "2+";
    EXPECT_EQ(optString(&bad), "failed");
    EXPECT_EQ(optString(nullptr), "failed");
}

// Both results are read after the second call, so a text value must not sit in a buffer that the
// next call reuses. A null text pointer with size 0 asks for the typed value alone.
TEST_F(OptionFixture, StringValuesOutliveTheNextOnes) {
    ItemOption a, b;
    a.kind = b.kind = OptionText;
    a.value = "first";
    b.value = "second";
    TypedValue first, second;
    ASSERT_TRUE(getOptString(&sheet, &item, &a, nullptr, 0, &first));
    ASSERT_TRUE(getOptString(&sheet, &item, &b, nullptr, 0, &second));
    EXPECT_STREQ(first.s, "first");
    EXPECT_STREQ(second.s, "second");
}

TEST_F(OptionFixture, LookupsByNamePrefixAndPosition) {
    OwnedItem parent;
    parent.kind = ItemSublist;
    // This flag opens the parent's options to lookups on the child; "Keen" exists only there.
    parent.flags = ItemInheritOpts;
    parent.add("Edge", "4");
    parent.add("Keen", "5");
    item.parent = &parent;
    item.add("Brightness", "1");
    item.add("Edge", "2");
    item.add("Bright", "3");
    item.add("Other", "6")->alias = "Edge";

    auto byName = [&](std::string_view name, bool exact) {
        std::string text;
        return getOptionByName(name, &sheet, &item, &text, 64, nullptr, exact) ? text : "none";
    };
    // Case is ignored, and the item's own Edge (2) comes before the parent's (4).
    EXPECT_EQ(byName("edge", true), "2");
    EXPECT_EQ(byName("bright", false), "3");  // an exact name of the same item wins over a prefix
    // "brig" begins both Brightness and Bright; the one added first wins.
    EXPECT_EQ(byName("brig", false), "1");
    EXPECT_EQ(byName("brig", true), "none");
    EXPECT_EQ(byName("KEEN", true), "5");
    EXPECT_EQ(byName("Ke", false), "5");
    EXPECT_EQ(byName("missing", false), "none");

    auto byIndex = [&](std::string_view name, int position) {
        std::string text;
        return getOptionByIndex(name, position, &sheet, &item, &text, 64, nullptr) ? text : "none";
    };
    // Positions count matches by name or alias, first on the item and then on the parent: Edge is
    // 2, Other answers by its alias with 6, and the parent's Edge is 4. A fourth match does not
    // exist.
    EXPECT_EQ(byIndex("Edge", 1), "2");
    EXPECT_EQ(byIndex("Edge", 2), "6");
    EXPECT_EQ(byIndex("Edge", 3), "4");
    EXPECT_EQ(byIndex("Edge", 4), "none");
    // An empty name matches each option, so position 5 is the first one after the item's own four,
    // the parent's Edge. A position below one is taken as the first.
    EXPECT_EQ(byIndex("", 5), "4");
    EXPECT_EQ(byIndex("", -3), "1");
    // The parent is local to this test while the item belongs to the fixture, so the link is cut
    // before the parent is destroyed.
    item.parent = nullptr;
}

// Kept at file level because the reader below is a plain function with no state of its own.
// Without a value the parameter counts as not set.
std::optional<std::string> printInherited;
std::optional<std::string> readParam(FileInfo*, std::string_view name) {
    return name == "PrintInheritedOptions" ? printInherited : std::nullopt;
}

TEST_F(OptionFixture, PrintableOptions) {
    OwnedItem parent;
    parent.flags = ItemInheritOpts;
    parent.add("Inherited", "1");
    item.parent = &parent;
    item.add("Shown", "1");
    item.add("Hidden", "1")->flags = OptionNoPrint;
    item.add("Off", "?+0;x");
    item.add("On", "?+1;x");
    // Shown, On and the parent's Inherited make three. Hidden is left out by its flag, and Off by
    // the 0 after "?+". With the parameter unset, inherited options count, as they do with "1";
    // "0" brings the number down to two.
    EXPECT_EQ(countPrintableOptions(&item, &sheet), 3);
    GameSystemParamReader previous = setGameSystemParamReader(readParam);
    printInherited = "0";
    EXPECT_EQ(countPrintableOptions(&item, &sheet), 2);
    printInherited = "1";
    EXPECT_EQ(countPrintableOptions(&item, &sheet), 3);
    // The reader is shared beyond this fixture, so the earlier one is put back for later tests.
    setGameSystemParamReader(previous);
    item.parent = nullptr;
}

// A resolver installed before the item variables: it knows "@name" and "outer".
int previousResolver(const char* name, TypedValue* value) {
    // Answering "@name" too shows which resolver was asked: 42 comes from here, the item's name
    // from the item variables.
    if (std::string_view(name) == "@name" || std::string_view(name) == "outer") {
        *value = integerValue(42);
        return 1;
    }
    return 0;
}

// Offers two ways to the same variables: eval goes through the formula parser and the table's
// resolver, while variable asks the item directly and so needs no bracket for the item itself.
class ItemVariableTest : public OptionFixture {
protected:
    std::string eval(std::string_view formula) {
        TypedValue result = integerValue(0);
        // The parser returns 0 for success, the reverse of getItemVariable.
        if (parseExp(sheet.symbolTable, formula, &result) != 0)
            return "error";
        return describe(result);
    }
    std::string variable(std::string_view name) {
        TypedValue value;
        return getItemVariable(&item, name, &value) ? describe(value) : "failed";
    }
};

TEST_F(ItemVariableTest, VariablesHaveTheirOwnTypes) {
    OwnedItem parent;
    parent.name = "Arms";
    item.level = integerValue(3);
    item.totalCost = 7.5f;
    item.cost = 2;
    item.original = "Sword";
    // All nine bits of the field are set (0x1FF), and "rand" is expected to read them as -1.
    item.flags = withBitField(ItemGeneric, ItemRandShift, 9, 0x1FF);
    item.autoId = 12;
    item.requirements = "ST>9";
    item.add("Bright", "4");
    struct Case {
        const char* name;
        const char* value;
    };
    // "cost" reads the total cost, 7.5, and "basecost" the item's own cost, 2. A name that is no
    // variable is tried as an option prefix, so "brig" finds Bright. "optname" and "parent" fail
    // here because there is neither a current option nor a parent.
    const Case cases[] = {
        {"level", "int 3"}, {"cost", "float 7.500000"}, {"basecost", "float 2.000000"}, {"name", "text Blade"},
        {"origname", "text Sword"}, {"GENERIC", "int 1"}, {"rand", "int -1"}, {"autoid", "int 12"},
        {"prereq", "text ST>9"}, {"class", "text "}, {"sublist", "int 0"}, {"nchildren", "int 0"},
        {"bonus", "int 0"}, {"basevalue", "int 0"}, {"options", "int 1"}, {"brig", "text 4"},
        {"optname", "failed"}, {"parent", "failed"}, {"nosuch", "failed"}, {"checkrequirements", "int 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(variable(c.name), c.value) << c.name;
    item.parent = &parent;
    EXPECT_EQ(variable("parent"), "text Arms");
    // Without requirements the variable turns from a text into the integer 0, so a formula can
    // test it as a condition.
    item.requirements.clear();
    EXPECT_EQ(variable("prereq"), "int 0");
    item.parent = nullptr;
}

TEST_F(ItemVariableTest, TheCurrentOption) {
    ItemOption* option = item.add("Size", "?:2;Small,1;Large,5", OptionAdj);
    option->qualifier = "q";
    // The option variables read the option given to setCurrentItem, so the bracket must be open
    // even though the item is asked directly.
    beginItemVariables(&sheet, sheet.symbolTable);
    setCurrentItem(&item, option);
    struct Case {
        const char* name;
        const char* value;
    };
    // The second choice, "Large,5", is split into label and value. Its value is available as the
    // text 5 through "optnumbervalue" and as the integer 5 through "optvalue".
    const Case cases[] = {{"optname", "text Size"},       {"optnumbervalue", "text 5"}, {"opttextvalue", "text Large"},
                          {"opttype", "text Adjustment"}, {"optvalue", "int 5"},       {"optqualifier", "text q"},
                          {"option", "text Size (q): Large, 5"}};
    for (const Case& c : cases)
        EXPECT_EQ(variable(c.name), c.value) << c.name;
    endItemVariables();
}

TEST_F(ItemVariableTest, FormulasReadTheCurrentItem) {
    item.level = integerValue(3);
    // Installed before the bracket opens, so that the item variables have a resolver to fall back
    // on and to restore at the end.
    SymbolResolver before = setSymbolResolver(sheet.symbolTable, previousResolver);
    beginItemVariables(&sheet, sheet.symbolTable);
    EXPECT_EQ(eval("@name"), "int 42");  // no current item: the previous resolver answers
    setCurrentItem(&item, nullptr);
    EXPECT_EQ(eval("@level * 2"), "int 6");
    EXPECT_EQ(eval("@name"), "text Blade");
    // A name that the item variables do not know goes on to the earlier resolver: 42 + 1 is 43.
    EXPECT_EQ(eval("outer + 1"), "int 43");
    endItemVariables();
    EXPECT_EQ(eval("@name"), "int 42");
    EXPECT_EQ(itemVariableDepth(), 0);
    setSymbolResolver(sheet.symbolTable, before);
}

// Three brackets are opened, two on one table and one on another. Each end must bring back the
// item of the bracket around it.
TEST_F(ItemVariableTest, BracketsNestAndRestoreTheOuterItem) {
    OwnedItem inner;
    inner.name = "Rule target";
    FileInfo ruleSheet;
    ruleSheet.symbolTable = newSymbolTable();
    SymbolResolver before = setSymbolResolver(sheet.symbolTable, previousResolver);

    beginItemVariables(&sheet, sheet.symbolTable);
    setCurrentItem(&item, nullptr);
    // A rule test inside the walk, on the same table and on another one.
    beginItemVariables(&sheet, sheet.symbolTable);
    setCurrentItem(&inner, nullptr);
    EXPECT_EQ(eval("@name"), "text Rule target");
    // The second bracket on the same table still has to reach the resolver from before the first
    // one.
    EXPECT_EQ(eval("outer"), "int 42");
    beginItemVariables(&ruleSheet, ruleSheet.symbolTable);
    // A new bracket starts without a current item; it does not take over the outer one.
    EXPECT_EQ(currentVariableItem(), nullptr);
    endItemVariables();
    EXPECT_EQ(currentVariableItem(), &inner);
    endItemVariables();
    EXPECT_EQ(currentVariableItem(), &item);
    EXPECT_EQ(eval("@name"), "text Blade");
    endItemVariables();
    endItemVariables();  // unbalanced: nothing happens
    EXPECT_EQ(currentVariableItem(), nullptr);
    EXPECT_EQ(eval("@name"), "int 42");

    setSymbolResolver(sheet.symbolTable, before);
    freeSymbolTable(ruleSheet.symbolTable);
}

#if defined(SCRIVAN_TOOL) && defined(SCRIVAN_FIXTURES) && !defined(_WIN32)
std::string runTool(const std::string& arguments, int* status) { return test::runScrivanTool(arguments, status); }

// Exit status 0 means that the formulas were evaluated, 1 that the sheet or item was not found,
// and 2 that the options do not go together, as with an item but no sheet.
TEST(ToolEvalSheet, FormulasReadTheChosenItem) {
    std::string stored = ::testing::TempDir() + "hero_eval.chr";
    int status = -1;
    runTool("pack '" SCRIVAN_FIXTURES "/options/hero.chr.txt' '" + stored + "'", &status);
    ASSERT_EQ(status, 0);
    // The item is addressed as list/item, and the list name may be shortened and in any case:
    // Equip and equipment both reach Equipment. With no current option, "@optname" reads as zero
    // instead of failing.
    std::string output = runTool("eval --sheet '" + stored +
                                     "' --item Equip/Longsword '@name' '@cost' '@edge + 1' '@note' '@weight' "
                                     "'strength * 2' '@optname'",
                                 &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "text Longsword\nfloat 6.000000\nint 3\ntext sharp; and light\nfloat 3.000000\nint 24\n"
                      "float 0.000000\n");
    EXPECT_EQ(runTool("eval --sheet '" + stored + "' --item equipment/rope '@parent' '@indent'", &status),
              "text Pack\nint 1\n");
    runTool("eval --sheet '" + stored + "' --item Equipment/Axe 1", &status);
    EXPECT_EQ(status, 1);
    runTool("eval --sheet '" + stored + "' --item Longsword 1", &status);
    EXPECT_EQ(status, 1);
    runTool("eval --item Equipment/Rope 1", &status);
    EXPECT_EQ(status, 2);
    runTool("eval --sheet '" + stored + ".missing' 1", &status);
    EXPECT_EQ(status, 1);
    // Levels and costs are those the sheet computes as it opens, not only the stored ones; a formula
    // reads a value of another sheet in the same folder.
    std::string computed = ::testing::TempDir() + "items_eval.chr";
    // The first packed sheet must still be there, in the same folder, because the last formula
    // below reads strength from it by file name alone. Both are removed only at the end.
    runTool("pack '" SCRIVAN_FIXTURES "/items/sample.chr.txt' '" + computed + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(runTool("eval --sheet '" + computed + "' --item Skills/Climbing '@level' '@cost' climb "
                      "'getfilevalue(\"hero_eval.chr\", \"strength * 2\")'",
                      &status),
              "int 13\nfloat 26.000000\nint 13\nint 24\n");
    std::remove(computed.c_str());
    std::remove(stored.c_str());
}

#if defined(SCRIVAN_SAMPLE_DIR)
// With the game system's folder the sheet reads its data sheets, and their definitions count; without
// it a name they define reads as nothing.
TEST(ToolEvalSheet, TheSourceFolderGivesTheDataSheetsDefinitions) {
    // The folder is compiled in. The same formula gives 10 with it as the source and a float zero
    // without, both with a sheet; a source folder alone is refused with status 2.
    const std::string sample = SCRIVAN_SAMPLE_DIR;
    const std::string osric = "'" + sample + "/Examples/Dravik/osric_fenmoor.chr'";
    int status = -1;
    EXPECT_EQ(runTool("eval --source '" + sample + "' --sheet " + osric + " CarryBase", &status), "int 10\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(runTool("eval --sheet " + osric + " CarryBase", &status), "float 0.000000\n");
    runTool("eval --source '" + sample + "' CarryBase", &status);
    EXPECT_EQ(status, 2);
}
#endif
#endif

}  // namespace
}  // namespace scrivan
