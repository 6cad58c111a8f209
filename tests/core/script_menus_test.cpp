// Script menus: menu definitions in script headers (names, keys, submenus and their faults), the
// scan that numbers every game system's entries and keys, the menu texts and running a command.
#include <gtest/gtest.h>

#include <string>

#include "formula/symbol_table.h"
#include "gamesystem/game_systems.h"
#include "script/run_state.h"
#include "script/script_keywords.h"
#include "script/script_menus.h"
#include "script/tokenizer.h"
#include "script_test_support.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"

namespace scrivan::test {
namespace {

// The fixture holds one loaded sheet and reaches the menu code in two ways. readMenu parses a
// definition straight from a string, while the scan tests write script files, call scanScriptMenus
// and look at the entries hung on the sheet's game system. Those entries belong to game systems
// that outlive a test, so TearDown frees them. A menu got from readMenu hangs on no game system
// and has to be freed by the test itself.
class ScriptMenus : public ::testing::Test, public ScriptTestBase {
protected:
    void SetUp() override {
        sheet = loadScriptSheet();
        ASSERT_NE(sheet, nullptr) << host.lastText();
        // The scripts below are written for the system called Test, and test() dereferences this
        // pointer, so a sheet that names no system is given that one.
        if (!sheet->gameSystem)
            sheet->gameSystem = getGameSystem("Test", allGameSystems());
        ASSERT_NE(sheet->gameSystem, nullptr);
        host.messages.clear();
    }
    void TearDown() override {
        // The default game system is freed separately after the loop. It takes the entries of
        // scripts that name no system, and entries left there would be counted by the next test.
        for (GameSystem* system = allGameSystems(); system; system = system->next)
            freeScriptMenus(*system);
        freeScriptMenus(defaultGameSystem());
    }
    GameSystem& test() { return *sheet->gameSystem; }

    // The menu read from a header holding the definition; null after its message.
    ScriptMenu* readMenu(const std::string& definition) {
        // The parser walks a pointer into this copy, so the copy has to live until the parse
        // returns.
        std::string text = definition;
        const char* p = text.c_str();
        std::string token;
        int code = 0;
        // parseScriptSubmenu expects its first word to be read already: token and code describe
        // menuitem or submenu, and p stands just behind it.
        p = readToken(p, token, 512, code);
        ScriptMenu* menu = nullptr;
        if (!parseScriptSubmenu(p, code, token, 512, &menu))
            return nullptr;
        return menu;
    }

    EngineSheet sheet;
};

TEST_F(ScriptMenus, KeysAndTheirMenuTexts) {
    // Accepted keys come back in one spelling whatever the case, spacing or separator: "Control -
    // Alt + 7" becomes "Alt+Ctrl+7", with Alt ahead of Ctrl. Function keys have the code 111 plus
    // their number, so F5 gives 116 and F12 gives 123. The refused rows cover Shift without Ctrl
    // or Alt, a function key past F12, an unknown modifier, two letters and no key after the plus
    // sign.
    struct Case {
        const char* keys;
        const char* text;  // null: refused as malformed
        uint16_t key;
    } cases[] = {
        {"Ctrl+Shift+R", "Roll Stats\tCtrl+Shift+R", 'R'},
        {"alt+f5", "Roll Stats\tAlt+F5", 116},
        {"Control - Alt + 7", "Roll Stats\tAlt+Ctrl+7", '7'},
        {"ctrl+F12", "Roll Stats\tCtrl+F12", 123},
        {"Shift+K", nullptr, 0},
        {"Ctrl+F13", nullptr, 0},
        {"Ctrl+Meta+K", nullptr, 0},
        {"Ctrl+KK", nullptr, 0},
        {"Ctrl+", nullptr, 0},
    };
    for (const Case& c : cases) {
        // Messages are cleared for each row, so that back() below can't be the complaint about an
        // earlier key.
        host.messages.clear();
        ScriptMenu* menu = readMenu(std::string("menuitem Roll Stats, ") + c.keys + " { x = 1; }");
        if (!c.text) {
            EXPECT_EQ(menu, nullptr) << c.keys;
            ASSERT_FALSE(host.messages.empty()) << c.keys;
            EXPECT_EQ(host.messages.back().caption, "Malformed Key");
            // The message quotes the keypress as it was written, not in the tidied spelling of the
            // menu text.
            EXPECT_NE(host.lastText().find(std::string("The keypress '") + c.keys + "' for menu item Roll Stats"),
                      std::string::npos)
                << host.lastText();
            continue;
        }
        ASSERT_NE(menu, nullptr) << c.keys << ": " << host.lastText();
        EXPECT_EQ(menu->key, c.key) << c.keys;
        EXPECT_EQ(scriptMenuText(*menu), c.text);
        // The script is the text between the braces without its leading blank; the blank before
        // the closing brace stays.
        EXPECT_EQ(menu->script, "x = 1; ");
        freeScriptMenu(menu);
    }
}

TEST_F(ScriptMenus, SubmenusNestAndTheirFaultsAreNamed) {
    // More sits between two items of Dice, so the parser has to come back to the outer level at
    // the inner endsubmenu and still pick up Last. The semicolon after that endsubmenu is
    // optional: the outer one has none.
    ScriptMenu* menu = readMenu(
        "submenu Dice; menuitem Roll { a = \"}\"; } submenu More; menuitem Deep, Alt+D { b = 2; } endsubmenu; "
        "menuitem Last {c=3;} endsubmenu");
    ASSERT_NE(menu, nullptr) << host.lastText();
    EXPECT_EQ(menu->kind, ScriptSubmenuNode);
    EXPECT_EQ(menu->text, "Dice");
    EXPECT_EQ(menu->itemCount, 3);
    // Siblings are chained through next and a submenu's contents hang on children, so Deep is
    // reached through More and is not in the chain of Roll and Last.
    ASSERT_NE(menu->children, nullptr);
    EXPECT_EQ(menu->children->script, "a = \"}\"; ");  // a quoted brace does not end the script
    ASSERT_NE(menu->children->next, nullptr);
    EXPECT_EQ(menu->children->next->text, "More");
    EXPECT_EQ(menu->children->next->children->text, "Deep");
    EXPECT_EQ(menu->children->next->next->text, "Last");
    freeScriptMenu(menu);

    // The third row does contain endsubmenu, but title is no menu command. The parser stops there
    // and reports the end as not found, the same text as for a definition that runs out.
    struct Fault {
        const char* definition;
        const char* caption;
        const char* text;
    } faults[] = {
        {"menuitem Roll { x = 1;", "Malformed Script", "The terminating '}' is missing from the menuitem script."},
        {"submenu Dice; menuitem Roll { x = 1; }", "Missing Command", "The endsubmenu command was never found."},
        {"submenu Dice; title \"x\" endsubmenu", "Missing Command", "The endsubmenu command was never found."},
    };
    for (const Fault& f : faults) {
        host.messages.clear();
        EXPECT_EQ(readMenu(f.definition), nullptr) << f.definition;
        ASSERT_FALSE(host.messages.empty()) << f.definition;
        EXPECT_EQ(host.messages.back().caption, f.caption);
        EXPECT_EQ(host.lastText(), f.text);
    }
}

// Numbers run through the game system's files in order: a_plain.scp has no menu and takes 0 for
// itself, First takes 1 and Second, inside a submenu, takes 2. That makes three commands. The
// command id is 1900 plus the number, so Second's key sends 1902.
TEST_F(ScriptMenus, TheScanNumbersEntriesAndKeysPerGameSystem) {
    writeScript("a_plain.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\ntitle \"Plain run\"\nPlainRan = 1;\n");
    writeScript("b_menu.scp",
                "\"Conversion script v. 1\"\ngamesystem Test Test\n"
                "menuitem First { FirstRan = Shared + 1; }\n"
                "submenu Nested; menuitem Second, Ctrl+Shift+R { SecondRan = 2; } endsubmenu\n"
                "var Shared = 41;\n");
    writeScript("c_other.scp", "\"Conversion script v. 1\"\ngamesystem Test Other\nx = 1;\n");
    writeScript("d_bad.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\nmenuitem Broken, Shift+K { x = 1; }\n");
    scanScriptMenus();

    ScriptMenuEntry* plain = test().scriptMenus;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->title, "Plain run");
    EXPECT_EQ(plain->number, 0);
    ScriptMenuEntry* menu = plain->next;
    ASSERT_NE(menu, nullptr);
    // b_menu.scp has no title line, so its file name stands in as the title.
    EXPECT_EQ(menu->title, "b_menu.scp");
    EXPECT_EQ(menu->next, nullptr) << "a file converting to another game system, or with a bad key, has no entry";
    EXPECT_EQ(test().scriptCommandCount, 3);
    // The search goes down into submenus: number 2 belongs to Second, which lies inside Nested.
    ScriptMenu* second = findScriptMenuItem(menu->menu, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text, "Second");
    EXPECT_EQ(findScriptMenuItem(menu->menu, 1)->text, "First");
    ASSERT_NE(test().accelerators, nullptr);
    ASSERT_EQ(test().accelerators->keys.size(), 1u);
    EXPECT_EQ(test().accelerators->keys[0].command, 1902);
    EXPECT_EQ(test().accelerators->keys[0].flags, ScriptKeyVirtual | ScriptKeyCtrl | ScriptKeyShift);

    // What the scan had to say is dropped here, so that the empty list below speaks for the run of
    // the menu item alone.
    host.messages.clear();
    EXPECT_TRUE(runScriptMenuCommand(sheet.get(), 1901));
    EXPECT_EQ(scriptVariable(*sheet, "FirstRan"), "none") << "a menu item's variables live for its run only";
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    EXPECT_TRUE(runScriptMenuCommand(sheet.get(), 1900));
    // The numbers end at 2, so 1903 is the first id with no command behind it and is refused.
    EXPECT_FALSE(runScriptMenuCommand(sheet.get(), 1903));
}

// A second scan (Unload All Data Sheets scans again) builds the entries anew: each file once, the
// ones without a game system too.
TEST_F(ScriptMenus, ASecondScanListsEachFileOnce) {
    writeScript("nosys.scp", "\"Conversion script v. 1\"\ntitle \"No system\"\nx = 1;\n");
    writeScript("sys.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\ntitle \"With system\"\nx = 1;\n");
    auto count = [](const GameSystem& system) {
        int n = 0;
        for (const ScriptMenuEntry* entry = system.scriptMenus; entry; entry = entry->next)
            ++n;
        return n;
    };
    // Nothing is freed between the two passes, so the scan itself has to drop the old entries. If
    // it appended to them, the counts would be 2 on the second pass.
    for (int scan = 0; scan < 2; ++scan) {
        scanScriptMenus();
        EXPECT_EQ(count(defaultGameSystem()), 1) << "scan " << scan;
        EXPECT_EQ(count(test()), 1) << "scan " << scan;
        EXPECT_EQ(defaultGameSystem().scriptCommandCount, 1);
    }
}

// The command ids of a game system's entries stop before the list-format commands: the files that
// would pass them are left out, with a message.
TEST_F(ScriptMenus, CommandsBeyondTheirRangeAreLeftOut) {
    std::string items;
    // Sixty items in each of two files: the first takes the numbers 0 to 59, and the second would
    // need 60 to 119, past the limit of 100.
    for (int i = 0; i < 60; ++i)
        items += "menuitem Item" + std::to_string(i) + " { x = " + std::to_string(i) + "; }\n";
    writeScript("a_first.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\n" + items);
    writeScript("b_second.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\n" + items);
    writeScript("c_plain.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\nx = 1;\n");
    host.messages.clear();
    scanScriptMenus();
    ASSERT_NE(test().scriptMenus, nullptr);
    // c_plain.scp needs a single number and 60 is still free, yet it is left out too. The scan
    // stops adding at the first file that doesn't fit, and the count stays at 60 with no part of
    // b_second.scp in it.
    EXPECT_EQ(test().scriptMenus->next, nullptr);
    EXPECT_EQ(test().scriptCommandCount, 60);
    // One message covers the file that didn't fit and those after it.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "The Test game system has more script commands than the Data menu holds (100). The "
                               "commands of b_second.scp and of the script files after it are left out.");
}

TEST_F(ScriptMenus, AMenuItemSeesItsFilesVariablesAndChecksTheGameSystems) {
    writeScript("items.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\nvar Base = 41;\n");
    // The file runs ahead of the item's own text, which is how Base is known: 41 + 1 gives the 42
    // written to the sheet.
    ASSERT_TRUE(runScriptMenuItem(sheet.get(), "items.scp", "Raise", "$@Budget = Base + 1;")) << host.lastText();
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "42");

    writeScript("elsewhere.scp", "\"Conversion script v. 1\"\ngamesystem Other Other\n$@Budget = 0;\n");
    // The check comes before any statement: neither the file's 0 nor the item's 1 reaches Budget,
    // which still holds 42 from the run above.
    EXPECT_FALSE(runScriptMenuItem(sheet.get(), "elsewhere.scp", "Raise", "$@Budget = 1;"));
    EXPECT_EQ(host.messages.back().caption, "Game System Mismatch");
    EXPECT_EQ(host.lastText(), "Source game system in script (Other) doesn't match original file (Test)");
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "42");
}

// Subroutines stay known across exec, both twice from start.scp itself and larger from the file it
// includes. Control doesn't come back to start.scp after exec: end.scp sets Budget to larger(3, 8)
// = 8 and the menu item then adds 1. Had the "$@Budget = 0;" after exec run as well, the result
// would be 1 and not 9.
TEST_F(ScriptMenus, AScriptReachedByExecCallsTheSubroutinesDefinedBeforeIt) {
    writeScript("lib.inc", "sub larger(a, b) {\n  if (a > b) return a; endif\n  return b;\n}\n");
    writeScript("start.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\ninclude lib.inc;\n"
                             "sub twice(x) { return x * 2; }\nexec end.scp;\n$@Budget = 0;\n");
    writeScript("end.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\ncall twice(4);\n$@Budget = larger(3, 8);\n");
    ASSERT_TRUE(runScriptMenuItem(sheet.get(), "start.scp", "Review", "$@Budget = $@Budget + 1;")) << host.lastText();
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "9");
}

}  // namespace
}  // namespace scrivan::test
