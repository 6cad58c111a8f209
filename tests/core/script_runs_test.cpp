// Script runs and the run state: one run at a time, the clean-up on every way out, the error texts
// with their suffix, the cancel poll, items deleted while a run holds them, conversion runs with
// their game-system check, scriptmode and the unconverted report, script files and load scripts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "items/item_values.h"
#include "rules/list_item_edit.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_runs.h"
#include "script/subroutines.h"
#include "script_test_support.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

// What the interface does each time the run pumps its events, and whether Esc was among them.
std::function<bool()> onPump;
// Read by the progressWindowOpen hook that SetUp installs. It is shared by the tests of this file,
// so TearDown puts it back to false.
bool progressOpen = false;

// The fixture swaps the script host's hooks for ones that call onPump and read progressOpen. A
// test can thus act in the middle of a run, at the moments when the run handles the interface's
// events: press Esc by returning true, delete items or start a second script.
class ScriptRuns : public ::testing::Test, public ScriptTestBase {
protected:
    void SetUp() override {
        sheet = loadScriptSheet();
        ASSERT_NE(sheet, nullptr) << host.lastText();
        host.messages.clear();
        // The hooks are shared by the whole program. They are saved before the first change, which
        // also lets a test set one to null and leave the repair to TearDown.
        savedHooks_ = scriptHostHooks();
        scriptHostHooks().pumpEvents = [] { return onPump ? onPump() : false; };
        scriptHostHooks().progressWindowOpen = [] { return progressOpen; };
    }
    void TearDown() override {
        scriptHostHooks() = savedHooks_;
        // The lambdas put in onPump capture locals of the test body by reference. Those are gone
        // by now, so the function must not stay callable.
        onPump = nullptr;
        progressOpen = false;
    }
    // The run state every idle program has.
    void expectIdle() {
        // userCanceled is not looked at, because it stays set after a cancelled run, as
        // TheCancelPollEndsLoops checks.
        const ScriptRunState& run = runState();
        EXPECT_EQ(run.runCount, 0);
        EXPECT_EQ(run.lastAdded, nullptr);
        EXPECT_EQ(run.position.currentItem, nullptr);
        EXPECT_EQ(run.source, nullptr);
        EXPECT_FALSE(run.sameSheet);
        EXPECT_FALSE(run.returning);
        EXPECT_TRUE(run.walks.empty());
        EXPECT_TRUE(run.itemSlots.empty());
        EXPECT_EQ(getSubroutines(), nullptr);
        EXPECT_FALSE(isScriptRunning());
    }
    // Looked up afresh at each call, since a pointer kept from before would dangle once a test has
    // deleted the item.
    ListItem* skill(const char* name) { return findItem(test::found(findList(sheet.get(), "Skills"), "Skills")->items, name); }

    EngineSheet sheet;

private:
    ScriptHostHooks savedHooks_;
};

TEST_F(ScriptRuns, EveryWayOutCleansUp) {
    // The ways out are, in order: the plain end, an error inside a foreach, exit, a return from
    // the main script, a return out of a foreach in a subroutine that is itself called from a
    // foreach, and a cancel. Those that leave a foreach early are the ones that could leave a walk
    // registered.
    const char* scripts[] = {
        "r = 1;",
        "foreach (Skills) sub s$# { } nope; endforeach",
        "foreach (Skills) exit endforeach",
        "foreach (Skills) return 5; endforeach",
        "sub f() { foreach (Skills) return 1; endforeach } x = f(); foreach (Skills) call f(); endforeach",
        "while (1) endwhile",
    };
    int polls = 0;
    // The endless while is stopped by the 51st poll. The count starts again for each script, so
    // earlier ones don't use up its allowance.
    onPump = [&] { return ++polls > 50; };
    for (const char* script : scripts) {
        polls = 0;
        runText(*sheet, script, skill("Sling"));
        expectIdle();
        // The variables stay with the sheet after the run, also after an error or a cancel;
        // expectIdle has just checked that the run state itself holds nothing.
        EXPECT_NE(sheet->scriptSymbolTable, nullptr);
    }
    // The subroutines defined above are kept by the sheet too, while getSubroutines(), which
    // belongs to the run, is null again.
    EXPECT_NE(sheet->scriptSubroutines, nullptr);
}

TEST_F(ScriptRuns, ErrorTextsCarryFileLineAndItem) {
    runText(*sheet, "\n\nnope;", skill("Sling"));
    EXPECT_EQ(host.lastText(), "Illegal command or '=' expected for assignment\r\n\r\nFile: test.scp, line: 3\r\n"
                               "Current Item: Sling");
    EXPECT_EQ(host.messages.back().caption, "Script Error");
    EXPECT_EQ(host.messages.back().style, MsgOkCancel);

    // scriptError takes its suffix from the shared run state, so it can be tried without a run by
    // filling in the position by hand.
    ScriptRunState& run = runState();
    run.position.fileName = internScriptName("other.scp");
    run.position.line = 7;
    run.lastAdded = skill("Sling");
    scriptError("Found %d", 2);
    EXPECT_EQ(host.lastText(), "Found 2\r\n\r\nFile: other.scp, line: 7\r\nLast Item Added: Sling");
    run.lastAdded = nullptr;
    // A text that is too long is cut in the message, not in the suffix. The suffix takes 28 of the
    // 511 characters, which leaves 483 for the message, and the file and line can still be read.
    scriptError("%s", std::string(600, 'x').c_str());
    EXPECT_EQ(host.lastText().size(), 511u);
    EXPECT_EQ(host.lastText().substr(host.lastText().size() - 28), "\r\n\r\nFile: other.scp, line: 7");
}

TEST_F(ScriptRuns, OneRunAtATime) {
    EngineSheet other = loadScriptSheet();
    int started = -1;
    bool held = false;
    onPump = [&] {
        // started turns from -1 to the call's result at the first poll, so the second run is tried
        // once and a single message is expected.
        if (started < 0) {
            // Asked while the run is going on: the sheet being worked on counts as held, the other
            // one does not.
            held = scriptHoldsSheet(sheet.get()) && !scriptHoldsSheet(other.get());
            started = runSheetScript(other.get(), nullptr, "field.scp", "$@Budget = 1;");
        }
        return false;
    };
    EXPECT_EQ(runText(*sheet, "r = 0; for (i = 0; i < 3; i = i + 1) r = r + 1; endfor"), 1);
    // The refused run returns 0 and leaves the other sheet's Budget at 100, while the first run
    // goes on to its normal end with r at 3.
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(held);
    EXPECT_EQ(scriptVariable(*sheet, "r"), "3");
    EXPECT_EQ(sheetVariable(*other, "Budget"), "100");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Script in Progress");
    EXPECT_EQ(host.messages[0].text, "A script is already in progress.");
    EXPECT_EQ(host.messages[0].style, MsgIconError);
    expectIdle();
}

TEST_F(ScriptRuns, TheCancelPollEndsLoops) {
    int polls = 0;
    // True at the fifth poll and at no other, so polls has to be reset before each run that is
    // meant to be cancelled.
    onPump = [&] { return ++polls == 5; };
    EXPECT_EQ(runText(*sheet, "n = 0; while (1) n = n + 1; endwhile"), 0);
    EXPECT_EQ(lastError(), "Conversion canceled.");
    // The loop polls once in each pass, ahead of the body: four polls let four additions through
    // and the fifth ends the run before another.
    EXPECT_EQ(scriptVariable(*sheet, "n"), "4");
    EXPECT_TRUE(runState().userCanceled);

    // A long run without loops is polled too.
    std::string straight;
    for (int i = 0; i < 2000; ++i)
        straight += "x = 1;\n";
    polls = 0;
    EXPECT_EQ(runText(*sheet, straight), 0);
    EXPECT_EQ(lastError(), "Conversion canceled.");

    // With a progress window open Esc only sets the flag that scripts read.
    polls = 0;
    progressOpen = true;
    host.messages.clear();
    // The same fifth poll sets $+canceled before the condition is tested again, so the body has
    // run four times. The script then leaves its loop by itself, goes on to "r = n" and ends as a
    // success.
    EXPECT_EQ(runText(*sheet, "n = 0; while ($+canceled = 0) n = n + 1; endwhile r = n;"), 1);
    EXPECT_EQ(scriptVariable(*sheet, "r"), "4");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ScriptRuns, WithoutAnEventPumpTheHostsCancelPollEndsLoops) {
    scriptHostHooks().pumpEvents = nullptr;
    // The host's own poll reports the cancel from its third call on. It is consulted here because
    // pumpEvents is null.
    host.cancelFromPoll = 3;
    EXPECT_EQ(runText(*sheet, "n = 0; while (1) n = n + 1; endwhile"), 0);
    EXPECT_LT(host.cancelPolls, 100) << "the run ends soon after the key is held";
    expectIdle();
}

TEST_F(ScriptRuns, ItemsDeletedDuringARunAreCleared) {
    // The interface deletes items while the run handles its events.
    ListWindow* skills = test::found(findList(sheet.get(), "Skills"), "Skills");
    // The lambda holds this vector by reference, so giving it new names further down changes what
    // the same pump deletes.
    std::vector<std::string> doomed = {"Fast Talk", "Sling"};
    int polls = 0;
    onPump = [&] {
        ++polls;
        if (polls == 2)
            for (const std::string& name : doomed)
                deleteListItem(sheet.get(), skills, findItem(skills->items, name), nullptr, false, false);
        return false;
    };
    // The second poll comes before Fast Talk is visited, while Tide Lore is the last visited.
    EXPECT_EQ(runText(*sheet, "r = \"\"; foreach (Skills) r = concat(r, \"$n,\"); endforeach"), 1)
        << host.lastText();
    // Lampwright and Boatwright lie inside Crafts, and the walk goes down to them before it would
    // reach Sling. The deleted Fast Talk was next in line and Sling came last, so neither may be
    // visited through an old pointer.
    EXPECT_EQ(scriptVariable(*sheet, "r"), "Tide Lore,Crafts,Lampwright,Boatwright,");
    expectIdle();

    // The item a run started with is cleared when deleted.
    polls = 0;
    doomed = {"Tide Lore"};
    // Tide Lore is deleted at the second poll, inside the empty loop. "$n" afterwards finds no
    // current item and gives an error, and the suffix, built from the same cleared pointer, has no
    // item line.
    EXPECT_EQ(runText(*sheet, "for (i = 0; i < 3; i = i + 1) endfor x = \"$n\";", skill("Tide Lore")), 0);
    EXPECT_EQ(lastError(), "No current item, $l, $o, $n, $v or $c reference found");
    EXPECT_EQ(host.lastText().find("Current Item"), std::string::npos);
}

TEST_F(ScriptRuns, ForeachDeletionOfTheNextItemSkipsIt) {
    ListWindow* skills = test::found(findList(sheet.get(), "Skills"), "Skills");
    onPump = [&] {
        // The last walk is the innermost foreach. The list is empty while no foreach is running,
        // and back() may not be called then.
        ListItem* visiting = runState().walks.empty() ? nullptr : runState().walks.back()->visiting;
        // The condition undoes itself: once Crafts is gone, Sling follows Fast Talk, so later
        // polls in the same visit delete nothing more.
        if (visiting && visiting->name == "Fast Talk" && visiting->next && visiting->next->name == "Crafts")
            deleteListItem(sheet.get(), skills, visiting->next, nullptr, false, false);
        return false;
    };
    EXPECT_EQ(runText(*sheet, "r = \"\"; foreach (Skills) r = concat(r, \"$n,\"); endforeach"), 1);
    // Crafts takes Lampwright and Boatwright with it, so the walk goes from Fast Talk straight to
    // Sling.
    EXPECT_EQ(scriptVariable(*sheet, "r"), "Tide Lore,Fast Talk,Sling,");
}

TEST_F(ScriptRuns, ConversionRuns) {
    EngineSheet destination = loadScriptSheet();
    writeScript("mismatch.cnv", "\"Conversion script v. 1\" gamesystem Test Other\n");
    // Both sheets use Test, but the script converts to Other, so the run is refused on the
    // destination's side before a statement is run.
    EXPECT_EQ(runConversionScript(sheet.get(), destination.get(), "mismatch.cnv", true, nullptr, 0), 0);
    EXPECT_EQ(lastError(), "You have attempted to convert this Test character sheet to Test using a Test to Other "
                           "conversion script.\r\n\r\nMake sure you select a destination template that uses the Other "
                           "game system, or select another conversion script.");
    expectIdle();

    // "$*" reads the source and "$@" writes the destination. isOnNew is the last argument of the
    // call, here 7, so Budget becomes 100 + 7 = 107 while the source keeps its 100.
    writeScript("copy.cnv", "\"Conversion script v. 1\" gamesystem Test Test\n"
                            "$@Budget = $*Budget + isOnNew; identical = 0;\n");
    // Starts at a value the run doesn't give it, so the 0 below is known to come from the script's
    // own assignment.
    int identical = -1;
    host.messages.clear();
    EXPECT_EQ(runConversionScript(sheet.get(), destination.get(), "copy.cnv", true, &identical, 7), 1);
    EXPECT_EQ(identical, 0);
    EXPECT_EQ(sheetVariable(*destination, "Budget"), "107");
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "100");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "5 item(s) not converted. Added to Skills list.");
    std::string names;
    for (ListItem* item = test::found(findList(destination.get(), "Skills"), "Skills")->items; item; item = item->next)
        names += item->name + "|";
    // The script converts no items, so five of the source are reported and put behind the
    // destination's own four. Crafts has no line of its own in the report, but the two items
    // inside it do, and they are added at the top level.
    EXPECT_EQ(names, "Tide Lore|Fast Talk|Crafts|Sling|Unconverted: Tide Lore-2|Unconverted: Fast Talk-1|"
                     "Unconverted: Lampwright-3|Unconverted: Boatwright-1|Unconverted: Sling-1|");
    EXPECT_EQ(countUnconvertedItems(sheet.get(), false), 0);
    expectIdle();

    // scriptmode makes the destination the source too, and the report stays off.
    EngineSheet fresh = loadScriptSheet();
    writeScript("mode.cnv", "\"Conversion script v. 1\" gamesystem Test Test\nscriptmode\n$@Budget = $*Budget + 1;\n");
    host.messages.clear();
    EXPECT_EQ(runConversionScript(sheet.get(), fresh.get(), "mode.cnv", true, &identical, 0), 1);
    // The variable still held 0 from the run before, so the run itself sets it to 1 when the
    // script doesn't assign identical.
    EXPECT_EQ(identical, 1);
    EXPECT_EQ(sheetVariable(*fresh, "Budget"), "101");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ScriptRuns, ScriptFilesAndLoadScripts) {
    writeScript("quiet.scp", "\"Conversion script v. 1\" gamesystem Test Test\nx = $+currentWindow();\n");
    EXPECT_EQ(runScriptFile(sheet.get(), "quiet.scp", 0), 0);
    EXPECT_EQ(host.lastText(), "Error running script.");
    writeScript("exit.scp", "\"Conversion script v. 1\" gamesystem Test Test\nexit\n");
    host.messages.clear();
    // An exit returns 0 just as the failed run above does. The message tells the two apart: the
    // failure has one and the exit has none.
    EXPECT_EQ(runScriptFile(sheet.get(), "exit.scp", 0), 0);
    EXPECT_TRUE(host.messages.empty());
    writeScript("new.scp", "\"Conversion script v. 1\" gamesystem Test Test\nscriptmode\n$@Budget = isOnNew;\n");
    // The last argument is what the script sees as isOnNew, so Budget becomes 1.
    EXPECT_EQ(runScriptFile(sheet.get(), "new.scp", 1), 1);
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "1");

    sheet->loadScript = "load.scp";
    writeScript("load.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\ntitle \"Load\"\n"
                            "sub greet(n) { return n + 1; }\n$@Budget = greet(41);\n");
    EXPECT_EQ(initSheetScript(sheet.get()), 1) << host.lastText();
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "42");
    // greet was defined by the load script, in a run that is over. This later run finds it because
    // the sheet keeps the subroutines.
    EXPECT_EQ(runText(*sheet, "r = greet(1);"), 1);
    EXPECT_EQ(scriptVariable(*sheet, "r"), "2");

    writeScript("load.scp", "\"Conversion script v. 1\"\ngamesystem Test Test\n\n\n  broken;\n");
    EXPECT_EQ(initSheetScript(sheet.get()), 0);
    // Lines are counted from the top of the file, with the header and the blank lines: broken
    // stands on the fifth.
    EXPECT_NE(host.lastText().find("File: load.scp, line: 5"), std::string::npos) << host.lastText();
    // A load script that fails leaves the sheet with neither variables nor subroutines, unlike an
    // ordinary run that fails, which keeps them.
    EXPECT_EQ(sheet->scriptSymbolTable, nullptr);
    EXPECT_EQ(sheet->scriptSubroutines, nullptr);

    writeScript("load.scp", "\"Conversion script v. 1\"\ngamesystem Test Other\n");
    EXPECT_EQ(initSheetScript(sheet.get()), 0);
    EXPECT_EQ(host.messages.back().caption, "Game System Mismatch");
    EXPECT_EQ(host.lastText(), "Destination game system in script (Other) doesn't match new file (Test)");
    sheet->loadScript.clear();
    // Without a load script there is nothing to run, and that counts as success.
    EXPECT_EQ(initSheetScript(sheet.get()), 1);
    expectIdle();
}

TEST_F(ScriptRuns, ItemScriptsRunThroughTheItemEngine) {
    ListItem* sling = skill("Sling");
    sling->script = "$@Budget = $@Budget + 5; y = \"$n\";";
    EXPECT_EQ(runItemScript(sheet.get(), sling), 1) << host.lastText();
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "105");
    sling->script = "nope;";
    EXPECT_EQ(runItemScript(sheet.get(), sling), 0);
    // An item's script has no file, so the item's name stands in the error text where the file
    // name would be.
    EXPECT_NE(host.lastText().find("File: Sling, line: 1\r\nCurrent Item: Sling"), std::string::npos);

    // The item's values go in at every place however much longer they make the script.
    host.messages.clear();
    // Each c in the script stands for this cost. The last statement comes after 4000 earlier
    // replacements, and y + c = 1234 + 1234 = 2468 shows that the text was neither cut short nor
    // left unreplaced at its end.
    sling->cost = 1234;
    sling->script.clear();
    for (int i = 0; i < 4000; ++i)
        sling->script += "y = c;";
    sling->script += "$@Budget = y + c;";
    EXPECT_EQ(runItemScript(sheet.get(), sling), 1) << host.lastText();
    EXPECT_EQ(sheetVariable(*sheet, "Budget"), "2468");
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

}  // namespace
}  // namespace scrivan::test
