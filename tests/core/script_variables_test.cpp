// "$" substitution with the "$+" functions, the declarations, and assignments to script variables,
// sheet variables (with the definitions they leave), item levels and dialog fields.
#include <gtest/gtest.h>

#include <string>

#include "base/short_date.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "script/interpreter.h"
#include "script/run_state.h"
#include "script/substitution.h"
#include "script_test_support.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_lookup.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

// Runs small scripts against a sheet loaded anew for each test and checks what they changed in
// variables, definitions, list items and dialog fields. outcome() reduces a run to one string, the
// value of r or the error message. The substitution fixture below adds a symbol table of its own
// and calls substituteExpression directly, without running a script. Within a test the sheet keeps
// its changes from one outcome() call to the next, so the order of the calls matters.
class ScriptVariables : public ::testing::Test, public ScriptTestBase {
protected:
    void SetUp() override {
        sheet = loadScriptSheet();
        ASSERT_NE(sheet, nullptr) << host.lastText();
        // Messages shown while loading must not be mistaken for those of a script.
        host.messages.clear();
    }
    // Script variables outlive a run, so a script that leaves r alone may report an older value;
    // scripts here that should succeed set r themselves. "failed quietly" marks a failure that
    // showed no message.
    std::string outcome(const std::string& text) {
        host.messages.clear();
        if (runText(*sheet, text))
            return scriptVariable(*sheet, "r");
        return host.messages.empty() ? "failed quietly" : lastError();
    }
    // Returns the first definition of that name in the sheet's linked list, or null. The sheet
    // owns it, so the pointer must not outlive the sheet.
    const Definition* definition(const std::string& name) {
        for (const Definition* d = sheet->definitions; d; d = d->next)
            if (d->name == name)
                return d;
        return nullptr;
    }
    EngineSheet sheet;
};

class ScriptSubstitution : public ScriptVariables {
protected:
    void SetUp() override {
        ScriptVariables::SetUp();
        // This table is the fixture's own, not the sheet's script table, so TearDown must free it;
        // that happens while the sheet member is still alive.
        table = newSheetSymbolTable(sheet.get());
        defineVariable(table, "x", "5");
        defineVariable(table, "s", "'say \"hi\"'");
        // The bonuses give the "$*" forms something to tell apart: Wit reads as 12 in all, 1 for
        // the bonus and 11 without it.
        setVariableBonus(sheet->symbolTable, findSymbol(sheet->symbolTable, "Hale"), 2.0f);
        setVariableBonus(sheet->symbolTable, findSymbol(sheet->symbolTable, "Wit"), 1.0f);
        context = ScriptContext{table, sheet.get(), sheet.get()};
    }
    void TearDown() override { freeSheetSymbolTable(table); }
    // Works on a copy, as the substitution rewrites the text in place. The size counts one place
    // beyond the result.
    std::string substituted(std::string text, size_t size = 10000) {
        host.messages.clear();
        if (!substituteExpression(context, text, size))
            return host.messages.empty() ? "failed quietly" : "error: " + lastError();
        return text;
    }
    SymbolTable* table = nullptr;
    ScriptContext context;
};

TEST_F(ScriptSubstitution, DollarFormsAndFunctions) {
    runState().position.line = 12;
    // With this pattern "$+date()" yields just the year, which can be compared with the start of
    // formatToday().
    setShortDatePattern("yyyy");
    // In quotes, the double quotes of a value become pairs of single quotes, so that the value
    // cannot close the string around it. An unknown variable reads as 0, and an unknown form such
    // as "$q" stays as written, but a lone "$" at the end is an error. Function names match in any
    // case, and blanks around a list name are ignored.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"line $#", "line 12"},
        {"$$x + 1", "5 + 1"},
        {"$$s", "say \"hi\""},
        {"\"$$s\"", "\"say ''hi''\""},
        {"$$nothing", "0"},
        {"$*Wit $*&Wit $*~Wit", "12 1 11"},
        {"$*Hale $*&Hale $*~Hale", "2 2 2"},
        {"$@Budget", "100"},
        {"$q $% $", "error: Missing character after $ in expression"},
        {"$q $%", "$q $%"},
        {"$+canceled $+CANCELED", "0 0"},
        {"$+foo", "error: Missing '(' after $+foo"},
        {"$+foo(1)", "error: Unknown function: $+foo"},
        {"$+(1)", "error: Couldn't read function after $+"},
        {"$+listCount(Skills)", "4"},
        {"$+listcount( Gear )", "0"},
        {"$+listCount()", "error: ')' missing after list name in $+listCount"},
        {"$+listCount(Nope)", "error: 'Nope' is not a list name."},
        {"$+inlist(Skills, Lampwright) $+inlist(Skills,Sword)", "1 0"},
        {"$+insourcelist(Skills, Sling)", "1"},
        {"$+inlist(Skills)", "error: ',' missing after list name in $+inlist"},
        {"$+inlist(Skills, )", "error: Item name missing in $+inlist"},
        {"$+selectedIndex(Skills)", "-1"},
        {"$+available(Skills, Sling)", "error: Can't find data sheet list  for Skills."},
        {"$+value(Skills, Sling)", "error: '.' missing after list name in $+value"},
        {"$+inlist(Skills, (a)", "error: Bad arguments for $+inlist"},
        {"$+currentWindow()", "failed quietly"},
        {"$+inlist(Skills, $+listCount(Skills))", "0"},
        {"$n", "error: No current item, $l, $o, $n, $v or $c reference found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substituted(c.text), c.expected) << c.text;
    // Read on either side of the call: a new year may begin meanwhile.
    std::string before = formatToday().substr(0, 4);
    std::string date = substituted("$+date()");
    std::string after = formatToday().substr(0, 4);
    EXPECT_TRUE(date == before || date == after) << date;
    // The fixture does not restore the pattern, so it has to be put back here for later tests.
    setShortDatePattern(std::string(DefaultShortDatePattern));
    // The same name gave 0 in the table above, when the flag was still clear.
    runState().progressCanceled = true;
    EXPECT_EQ(substituted("$+canceled"), "1");
}

// An "@" name is a filter built-in of the table's sheet, with or without a current item; other "@"
// names are the current item's variables.
TEST_F(ScriptSubstitution, AtNamesReachTheFilterBuiltinsFirst) {
    sheet->notes = "Sells cures at the fish market";
    // The sheet's level is 3 and the item's is 2, so the results show which of the two was read.
    sheet->level = 3;
    ListItem* item = findItem(test::found(findList(sheet.get(), "Skills"), "Skills")->items, "Tide Lore");
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[$@@notes]", "[Sells cures at the fish market]"},
        {"$*@NOTES", "Sells cures at the fish market"},
        {"$$@notes", "Sells cures at the fish market"},
        {"$@@charsheetlevel", "3"},
        {"$@@nothing", "0"},
        {"$*@level", "0"},
    };
    // No item is current yet, so "$*@level" falls to 0 while the sheet's notes can already be
    // read.
    for (const Case& c : cases)
        EXPECT_EQ(substituted(c.text), c.expected) << c.text;

    runState().position.currentItem = item;
    // With an item current, "@level" is its 2, yet "@notes" still comes from the sheet.
    EXPECT_EQ(substituted("$*@level $*@notes"), "2 Sells cures at the fish market");
    runState().position.currentItem = nullptr;
}

TEST_F(ScriptSubstitution, ItemFormsAndOverflow) {
    ListItem* item = findItem(test::found(findList(sheet.get(), "Skills"), "Skills")->items, "Tide Lore");
    ASSERT_NE(item, nullptr);
    runState().position.currentItem = item;
    // While the item has no original name, "$o" gives its present name; the next lines set one and
    // get it back.
    EXPECT_EQ(substituted("$n|$o|$l|$c"), "Tide Lore|Tide Lore|2|4");
    item->original = "Old Lore";
    EXPECT_EQ(substituted("$o"), "Old Lore");
    // A current item is not enough for "$v", which needs a current option.
    EXPECT_EQ(substituted("$v"), "error: No current item, $l, $o, $n, $v or $c reference found");
    ItemOption option;
    option.name = "Fine";
    option.kind = OptionText;
    // The number after "?:" picks the second choice, High, so "$v" gives its value 5.
    option.value = "?:2;Low,1;High,5;";
    runState().position.currentOption = &option;
    EXPECT_EQ(substituted("$n=$v"), "Fine=5");
    // The option is a local, so the run state must not keep pointing to it.
    runState().position.currentOption = nullptr;
    runState().position.currentItem = nullptr;

    // The result is never cut: a longer one is refused.
    EXPECT_EQ(substituted("$$x$$x$$x", 3), "error: Expression overflow");
    // The limit holds even when nothing is replaced: four characters need a size of 5. Likewise
    // 555 is refused at size 3 above, while 55 fits below.
    EXPECT_EQ(substituted("abcd", 4), "error: Expression overflow");
    EXPECT_EQ(substituted("$$x$$x", 3), "55");
    std::string longText(200, 'a');
    EXPECT_EQ(substituted(longText + "$$x"), longText + "5");
}

TEST_F(ScriptVariables, SheetVariablesLeaveDefinitions) {
    // Cleared first, so that the check after the run shows that the script set it.
    sheet->flags &= ~SheetModified;
    EXPECT_EQ(outcome("r = 1; $@Budget = 150; $@Fresh = 2.3; $@Both = concat(\"it's \", '\"x\"'); $@Quoted = 'a \"b\"';"),
              "1");
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "150");
    ASSERT_NE(definition("Budget"), nullptr);
    EXPECT_EQ(definition("Budget")->text, "150");
    EXPECT_TRUE(definition("Budget")->flags & DefinitionScriptAdded);
    EXPECT_EQ(definition("Fresh")->text, "2.3");
    EXPECT_EQ(definition("Fresh")->kind, DefineVar);
    // The value holds both kinds of quote, so its double quotes become single ones and the whole
    // is put in double quotes. The value of Quoted has no single quote, so it can stand unchanged
    // inside single quotes.
    EXPECT_EQ(definition("Both")->text, "\"it's 'x'\"");
    EXPECT_EQ(definition("Quoted")->text, "'a \"b\"'");
    EXPECT_TRUE(sheet->flags & SheetModified);

    // Assigning the value a variable already has must not mark the sheet as modified.
    sheet->flags &= ~SheetModified;
    EXPECT_EQ(outcome("r = 2; $@Budget = 150;"), "2");
    EXPECT_FALSE(sheet->flags & SheetModified);

    // A name that belongs to a dialog field or a list cannot be assigned as a sheet variable, and
    // the message says who owns it.
    EXPECT_EQ(outcome("$@Kin = 1;"),
              "The variable 'Kin' cannot be assigned because the dialog 'Main' already defines a variable by that name");
    EXPECT_EQ(outcome("$@SkillTotal = 1;"), "The variable 'SkillTotal' cannot be assigned because the list 'Skills' "
                                             "defines it.");
    EXPECT_EQ(outcome("$@1x = 1;"), "Bad command or illegal symbol for assignment");
    EXPECT_EQ(outcome("2x = 1;"), "Bad command or illegal symbol for assignment");
    EXPECT_EQ(outcome("x = ;"), "Expression missing for assignment");
    EXPECT_EQ(outcome("x = 1 +;"), "Error in assignment expression (may be missing semicolon): 1 +");
}

TEST_F(ScriptVariables, Declarations) {
    EXPECT_EQ(outcome("var v = 3 + 4; r = v;"), "7");
    // v is still there from the run before, and var refuses a name that exists.
    EXPECT_EQ(outcome("var v = 1;"), "Error defining v");
    EXPECT_EQ(outcome("func twice(n) = n * 2; func thrice(n) { return n * 3; } r = twice(4) + thrice(1);"), "11");
    // Declaring an array a second time is accepted but changes nothing: a keeps its two elements,
    // not five.
    EXPECT_EQ(outcome("array a[2] = 7, 8; array a[5]; r = sizeof(a);"), "2");
    EXPECT_EQ(outcome("x = 1; array x[2];"), "Error defining x[2]");
    // Turning a plain variable into an array shows two messages, and outcome() returned the
    // second; the first is checked here.
    EXPECT_EQ(messageTexts().size(), 2u);
    EXPECT_EQ(messageTexts()[0].substr(0, 26), "Redefined x[2] as an array");
    EXPECT_EQ(outcome("var = 1;"), "Error defining (unknown)");
}

TEST_F(ScriptVariables, ItemLevelsAndDialogFields) {
    ListItem* lamp = test::found(findItem(findList(sheet.get(), "Skills")->items, "Lampwright"), "Lampwright");
    // Taken before the run, because the total is expected to follow the level.
    std::string totalBefore = sheetVariable(*sheet, "SkillTotal");
    EXPECT_EQ(outcome("r = 1; Skills.Lampwright = 2 + 3;"), "1");
    EXPECT_EQ(lamp->levelText, "5");
    EXPECT_EQ(sheetVariable(*sheet, "lamp"), "5");
    // The new level must reach what depends on it within the same run: the item's own variable
    // becomes 5 and the list's total rises by 2.
    EXPECT_EQ(std::stoi(sheetVariable(*sheet, "SkillTotal")), std::stoi(totalBefore) + 2);
    // The flag must be clear again once the level has been applied.
    EXPECT_FALSE(lamp->flags & ItemApplyingLevel);
    EXPECT_EQ(outcome("Skills.Nothing = 1;"), "Cannot find Nothing in list Skills");
    EXPECT_EQ(outcome("Skills.Sling = 1; option \"x\";"), "Cannot find option x in data sheet");

    // One run sets a text, a check box and a combo field, then copies a field to another dialog;
    // the later cases build on these values.
    EXPECT_EQ(outcome("r = 1; Main.Name = \"Tamsin\"; Main.Hero = 0; Main.Kin = \"Dwarf\"; Other.Note = $$Main.Name;"),
              "1");
    EXPECT_EQ(getDialogField(sheet.get(), "Main", "Name")->text, "Tamsin");
    EXPECT_EQ(getDialogField(sheet.get(), "Main", "Hero")->checkState, 0);
    EXPECT_EQ(sheetVariable(*sheet, "Hero"), "0");
    // The combo choice is found by its text. The selection is 1 but the variable holds 2, so one
    // cannot stand in for the other.
    EXPECT_EQ(getDialogField(sheet.get(), "Main", "Kin")->comboSelection, 1);
    EXPECT_EQ(sheetVariable(*sheet, "Kin"), "2");
    EXPECT_EQ(getDialogField(sheet.get(), "Other", "Note")->text, "Tamsin");
    // A text that matches no choice is an error, not a new entry.
    EXPECT_EQ(outcome("Main.Kin = \"Orc\";"), "Error setting dialog field Main.Kin");
    // The field name contains a blank, and the whole picture is copied, here three raw bytes.
    EXPECT_EQ(outcome("r = 2; Main.Portrait = $$Other.Other Portrait;"), "2");
    EXPECT_EQ(getDialogField(sheet.get(), "Main", "Portrait")->picture.raw.size(), 3u);
    EXPECT_EQ(outcome("Main.Doubled = 5; r = 3;"), "3");

    EXPECT_EQ(outcome("Main.Name = $$Other.Other Portrait;"), "Assigned picture to non-picture field (Name)");
    // outcome() clears the messages first, so exactly one was shown by this run; its caption is
    // empty, unlike the "Script Error" of the tokenizer's messages.
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "");
    EXPECT_TRUE(runState().errorReported);
    EXPECT_EQ(outcome("x = $$Main.Missing;"), "Main.Missing is not a dialog field");
    EXPECT_EQ(outcome("Main.Name = $$Main;"), "Colon missing in field reference");
    EXPECT_EQ(outcome("Main.Name = $$Main.Missing;"), "Main.Missing is not a dialog field");
    EXPECT_EQ(outcome("Nope.x = 1;"), "Nope.x is not a field in a dialog");
    // The refused assignments above have left the name as it was.
    EXPECT_EQ(outcome("x = $$Main.Name; r = x;"), "Tamsin");
    // "$$t" is replaced first, so the reference becomes "$$Main.Hero", which the first run set to
    // 0.
    EXPECT_EQ(outcome("t = \"Hero\"; x = $$Main.$$t; r = x;"), "0");
}

// Parameters are local to the call. With a = 1, call f(5) sets r to 6 and leaves the caller's a
// alone, so r * 10 + a is 61. The parameter Wit likewise hides the outer one: concat gives 77
// inside, and the outer 3 makes it 773.
TEST_F(ScriptVariables, Subroutines) {
    // return leaves at once, and a subroutine that ends without one yields 0: f(3) returns 3
    // before reaching r, f(1) sets r to 1 and gives 0, so 3 * 10 + 1 + 0 is 31. A subroutine may
    // call one that is defined further down, but not itself, even by way of another. Names match
    // in any case, so F and f collide.
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        {"sub f { return 3; } r = f();", "3"},
        {"sub f() { } r = 5; r = f();", "0"},
        {"sub f(a, b) { return a * 10 + b; } func g(x) = x + 1; r = f((1 + 2), g(3));", "34"},
        {"sub name() { return \"text\"; } r = name();", "text"},
        {"sub f(a) { a = a + 1; r = a; } a = 1; call f(5); r = r * 10 + a;", "61"},
        {"sub f(Wit) { r = concat(Wit, \"$$Wit\"); } Wit = 3; f(7); r = concat(r, Wit);", "773"},
        {"sub f(n) { if (n > 2) return n; endif r = n; } x = f(3); y = f(1); r = x * 10 + r + y;", "31"},
        {"sub outer() { call inner(); return 1; } sub inner() { r = 9; } r = 0; x = outer();", "9"},
        {"sub f() { } call f(1);", "Too many parameters found for f."},
        {"sub f(a) { } call f();", "Incorrect number of parameters in call to f."},
        {"sub F { } sub f { }", "Subroutine f redefined"},
        {"sub f() { call g(); } sub g() { call f(); } call f();", "Recursive subroutine call: f."},
        {"sub f { r = 1;", "Missing } at end of subroutine definition"},
        {"sub f(a) { } call f(1", "Missing ) in subroutine call."},
        {"sub f(a) { } call f(1; r = 2;", "Missing ) in subroutine call."},
        {"sub f(a b) { }", "Expected comma after parameter 1"},
        {"sub f(,) { }", "Illegal parameter name: parameter 1"},
        {"sub (a) { }", "Expected subroutine name"},
        {"sub f r = 1;", "Expected { for subroutine definition."},
        {"call nope();", "Subroutine nope undefined."},
        {"sub f { } call f;", "Missing parameters in call to f."},
        {"sub f(a) { } call f(1 +);", "Error in argument expression: 1 +"},
    };
    for (const Case& c : cases) {
        // Subroutines stay with the sheet, and most cases define f, so on a shared sheet they
        // would fail as redefined. After the swap, fresh holds the old sheet and frees it at the
        // end of the pass.
        EngineSheet fresh = loadScriptSheet();
        sheet.swap(fresh);
        EXPECT_EQ(outcome(c.script), c.expected) << c.script;
    }
}

TEST_F(ScriptVariables, SubroutinesStayWithTheSheetAndErrorsNameTheirFile) {
    EXPECT_EQ(outcome("sub later(a) {\n  return a * 2;\n}\nsub broken() {\n\n  nope;\n}\nr = 1;"), "1");
    // later was defined by the run before, whose text is gone by now.
    EXPECT_EQ(outcome("r = later(21);"), "42");
    EXPECT_EQ(outcome("call broken();"), "Illegal command or '=' expected for assignment");
    EXPECT_NE(host.lastText().find("File: test.scp, line: 6"), std::string::npos) << host.lastText();
    EXPECT_EQ(outcome("sub f() { call g(); } sub g() { call f(); } call f();"), "Recursive subroutine call: f.");
    // The refused recursion must not leave anything behind that stops the next call.
    EXPECT_EQ(outcome("sub h() { return 5; } r = h();"), "5");
}

}  // namespace
}  // namespace scrivan::test
