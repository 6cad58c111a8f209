// The interactive statements run headless on the sample template with answers given in advance:
// dialogs of every control kind and their values back in the variables, the match box rules, the
// progress window, getfilename, dieroller, notes, error and warn, openwindow and the
// requirement statements.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "base/random.h"
#include "core_services.h"
#include "media/dice.h"
#include "files/paths.h"
#include "formula/symbol_table.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "script/dialog_answers.h"
#include "script/interaction_statements.h"
#include "script/match_controls.h"
#include "script/run_state.h"
#include "script/script_dialog.h"
#include "script/script_interaction.h"
#include "script/script_keywords.h"
#include "script/script_runs.h"
#include "script/subroutines.h"
#include "formula/value_conversion.h"
#include "script_test_support.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = SCRIVAN_SAMPLE_DIR;
constexpr const char* Header = "\"Conversion script v. 1\"\ngamesystem Dravik Dravik\ntitle \"Test\"\n";

// Answers dialogs and pauses from queues, and records what the windows were asked.
class AnsweredInteraction final : public ScriptInteraction {
public:
    // The dialog is described before the answer is applied, so shownDialogs holds the starting
    // values. Each queued answer serves one dialog; with the queue empty the dialog is answered
    // "ok".
    int runDialog(ScriptDialog& dialog) override {
        shownDialogs.push_back(describeScriptDialog(dialog));
        treeRows.clear();
        for (const ScriptControl& control : dialog.controls)
            if (control.kind == ScTreeList)
                for (const auto& row : control.rows)
                    treeRows += row.text + "@" + std::to_string(row.depth) + (row.hasChildren ? "+ " : " ");
        std::string answer = dialogAnswers.empty() ? "ok" : dialogAnswers.front();
        if (!dialogAnswers.empty())
            dialogAnswers.pop_front();
        return answerScriptDialog(dialog, answer);
    }
    // Returning false plays a window that cannot be created, which makes showprogress stop the
    // run.
    bool showProgress(const UserProgress& progress) override {
        shownProgress = progress.title + "|" + progress.text;
        return progressCanBeMade;
    }
    // The value returned here is what the script later reads as $+canceled.
    bool pauseProgress(const UserProgress&) override {
        ++pauses;
        return cancelPause;
    }
    void closeProgress() override { ++progressCloses; }
    void notesChanged(FileInfo*) override { ++notesChanges; }
    WindowAnswer openDialogWindow(FileInfo* sheet, int index) override {
        opened.push_back(sheet->dialogs[static_cast<size_t>(index)].name.str());
        return WindowAnswer::Done;
    }
    WindowAnswer showRequirements(FileInfo*, ListWindow*, ListItem* item) override {
        opened.push_back("requirements of " + item->name);
        return requirementAnswer;
    }
    WindowAnswer openListWindow(FileInfo*, ListWindow* list) override {
        opened.push_back("list " + list->name.str());
        return WindowAnswer::Done;
    }
    // Recorded with another word than openListWindow uses, so a test can tell a window that had to
    // be open already from one that the statement opens itself.
    WindowAnswer raiseListWindow(FileInfo*, ListWindow* list) override {
        opened.push_back("raised " + list->name.str());
        return listWindowOpen ? WindowAnswer::Done : WindowAnswer::NotAvailable;
    }

    std::deque<std::string> dialogAnswers;
    std::vector<std::string> shownDialogs;
    std::vector<std::string> opened;
    std::string treeRows;  // the rows of the last dialog's tree lists: text@depth, "+" for a parent
    std::string shownProgress;
    bool progressCanBeMade = true;
    bool cancelPause = false;
    int pauses = 0;
    int progressCloses = 0;
    int notesChanges = 0;
    WindowAnswer requirementAnswer = WindowAnswer::Done;
    bool listWindowOpen = true;
};

class ScriptInteractionTest : public ::testing::Test, public ScriptTestBase {
public:
    void SetUp() override {
        savedHooks_ = sheetReadHooks();
        setSourceDirectory(kSample.string());
        installGameSystemHooks();
        installCoreServices();
        // EngineSheet takes over the pointer that release() gives up, so the sheet is freed by
        // sheet.reset() in TearDown.
        sheet = EngineSheet(loadSheetFile(kSample / "dravik.cst").release());
        ASSERT_TRUE(sheet) << host.lastText();
        // The interaction is a member of this fixture, so the pointer set here must be replaced
        // before the fixture is destroyed.
        previous_ = setScriptInteraction(&interaction);
        // Messages from loading the template would otherwise be mixed with those of the first
        // script.
        host.messages.clear();
    }
    void TearDown() override {
        closeUserProgress();
        setScriptInteraction(previous_);
        sheet.reset();
        freeAllGameSystems();
        sheetReadHooks() = savedHooks_;
    }
    // Runs the body on the sheet with a fresh menu table kept for probing: "ok", or the first line
    // of the last message ("ok: " before it when the run went on).
    std::string run(const std::string& body) {
        host.messages.clear();
        if (table_)
            freeSymbolTable(table_);
        // Cleared right after freeing, so that variable() answers "none" and the destructor frees
        // nothing twice if the run leaves no table behind.
        table_ = nullptr;
        ScriptSubroutine* chain = nullptr;
        int ok = runMenuScript(sheet.get(), "test.scp", body, chain, table_);
        // Subroutines are released after every run; only the symbol table outlives it.
        freeSubroutines(chain);
        if (host.messages.empty())
            return ok ? "ok" : "failed quietly";
        return ok ? "ok: " + lastError() : lastError();
    }
    // Gives "none" for a name the run never defined, which also shows that a statement was not
    // reached. Arrays come back as one text in brackets, such as [14,12,10].
    std::string variable(const std::string& name) {
        Symbol* symbol = table_ ? findSymbol(table_, name) : nullptr;
        if (!symbol)
            return "none";
        if (symbol->kind == KindArray) {
            std::string out;
            for (const TypedValue& element : symbol->elements)
                out += (out.empty() ? "" : ",") + valueToText(element);
            return "[" + out + "]";
        }
        TypedValue value;
        getVariableValue(symbol, &value);
        return valueToText(value);
    }
    // The last run's table is still held when a test ends, and TearDown does not free it.
    ~ScriptInteractionTest() override {
        if (table_)
            freeSymbolTable(table_);
    }

    EngineSheet sheet;
    AnsweredInteraction interaction;

private:
    SheetReadHooks savedHooks_;
    ScriptInteraction* previous_ = nullptr;
    // Owned by the fixture from one run() to the next; run() and the destructor are the two places
    // that free it.
    SymbolTable* table_ = nullptr;
};

// One dialog with each control kind, shared by two tests. The variable town is deliberately not
// declared, and chosen starts with a single element, so the dialog has to create the one and
// lengthen the other.
constexpr const char* EveryControl =
    "var name = \"Ann\"; var strong = 1; var pick = 2; var race = \"El\"; var count = 0; var tree = \"A1\";\n"
    "array chosen[1] = \"Bow\"; array names[3] = \"Ann\", \"\", \"Cid\"; array vals[3] = 10, 12, 14;\n"
    "dialog result, \"Make $$name\";\n"
    " text \"Choose well\";\n"
    " edittext name, \"Name:\";\n"
    " checkbox strong, \"Strong\";\n"
    " number count, \"Count:\";\n"
    " combobox pick, \"Pick:\", One, 1, Two, 2;\n"
    " dropdown race, \"Race:\", Dwarf, Elf;\n"
    " editcombo town, \"Town:\", Ash, Oak;\n"
    " listbox chosen, \"Skills:\", Axe, Bow, Cat;\n"
    " treelist tree, \"Tree:\", A, {, A1, A2, }, B;\n"
    " matchbox names, vals, \"Match:\";\n"
    " matchlist \"Candidates\", Zed, Bob;\n"
    " keyword \"Making\";\n"
    " button 7, \"Seven\";\n"
    " defbutton 1, \"Done\";\n"
    "end\n";

TEST_F(ScriptInteractionTest, EveryControlShowsItsVariableAndWritesTheAnswerBack) {
    // An answer starts with the button to press, followed by variable=value pairs. "|" separates
    // several picks of a listbox, and "n0,v2" presses name row 0 and then value row 2 of the match
    // box.
    interaction.dialogAnswers = {"Done;name=Bob;strong=0;count=2+3;pick=One;race=Dwarf;town=Elm;chosen=Axe|Cat;"
                                 "tree=A2;names=n0,v2;Candidates=Bob"};
    ASSERT_EQ(run(EveryControl), "ok");
    ASSERT_EQ(interaction.shownDialogs.size(), 1u);
    // The starting values are matched to entries in different ways: pick holds 2 and shows the
    // label Two, while race holds just "El" and still selects Elf. The undeclared town shows as
    // empty.
    EXPECT_EQ(interaction.shownDialogs[0],
              "text Choose well; edittext Name: [name=Ann]; checkbox Strong [strong=1]; number Count: [count=0]; "
              "combobox Pick: [pick=Two]; dropdown Race: [race=Elf]; editcombo Town: [town=]; listbox Skills: "
              "[chosen=Bow]; treelist Tree: [tree=A1]; matchbox Match: [names=Ann:10,:12,Cid:14]; matchlist "
              "Candidates; keyword Making; button Seven; button Done");
    EXPECT_EQ(variable("result"), "1");
    EXPECT_EQ(variable("name"), "Bob");
    EXPECT_EQ(variable("strong"), "0");
    // A number control accepts an expression, so 2+3 is stored as its result.
    EXPECT_EQ(variable("count"), "5");
    // A combobox stores the value paired with the label, here 1 for One, whereas the dropdown
    // below stores the label itself.
    EXPECT_EQ(variable("pick"), "1");
    EXPECT_EQ(variable("race"), "Dwarf");
    EXPECT_EQ(variable("town"), "Elm");
    // Two picks turn the one-element array into one of two elements, in the order of the list.
    EXPECT_EQ(variable("chosen"), "[Axe,Cat]");
    EXPECT_EQ(variable("tree"), "A2");
    // Ann's value exchanged with Cid's; Bob chosen into the empty second name.
    EXPECT_EQ(variable("names"), "[Ann,Bob,Cid]");
    EXPECT_EQ(variable("vals"), "[14,12,10]");
}

// "{" makes the entry before it a parent; a second "{" in a row goes no deeper, and its "}" then
// changes nothing.
TEST_F(ScriptInteractionTest, TreeListEntriesNestOneLevelPerParent) {
    struct Case {
        const char* entries;
        const char* rows;
    };
    // In the first case the inner "}" matches the ignored "{", so A2 stays at depth 1 beside A1.
    // In the third, the "{" after a "}" belongs to the latest entry, A1, and puts A11 at depth 2.
    // In the last, braces before any entry do nothing, and A is marked as a parent although no
    // child follows.
    for (const Case& c : {Case{"A, {, {, A1, }, A2, }, B", "A@0+ A1@1 A2@1 B@0 "},
                          Case{"A, {, A1, {, A11, }, }, B", "A@0+ A1@1+ A11@2 B@0 "},
                          Case{"A, {, A1, }, {, A11, }, B", "A@0+ A1@1+ A11@2 B@0 "},
                          Case{"{, }, }, A, {, {", "A@0+ "}}) {
        ASSERT_EQ(run(std::string("var t = \"A\"; dialog d, \"T\"; treelist t, \"Tree:\", ") + c.entries + ";\nend\n"), "ok")
            << c.entries;
        // treeRows is cleared for each dialog, so it holds the rows of this case alone.
        EXPECT_EQ(interaction.treeRows, c.rows) << c.entries;
    }
}

TEST_F(ScriptInteractionTest, ButtonsCancelAndValueFaults) {
    struct Case {
        const char* answer;
        const char* outcome;
        const char* result;
        const char* count;
    };
    // A button other than the default one still accepts the values: Seven stores count=4 and gives
    // 7. Cancel gives 0 and leaves count at 0 although the answer contained 4. The illegal value
    // ends the same way as a cancel, but the run goes on after its message, hence "ok: " in front.
    for (const Case& c : {Case{"Seven;count=4", "ok", "7", "4"}, Case{"cancel;count=4", "ok", "0", "0"},
                          Case{"ok;count=abc", "ok: Illegal numerical value: abc", "0", "0"}}) {
        // Assigning the whole queue drops anything left over, so each run has exactly one answer.
        interaction.dialogAnswers = {c.answer};
        EXPECT_EQ(run(EveryControl), c.outcome) << c.answer;
        EXPECT_EQ(variable("result"), c.result) << c.answer;
        EXPECT_EQ(variable("count"), c.count) << c.answer;
    }
    // The illegal number was reported (the dialog stayed open; the answer then cancelled it).
    interaction.dialogAnswers = {"ok;count=abc"};
    run(EveryControl);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.front().text, "Illegal numerical value: abc");
}

TEST_F(ScriptInteractionTest, DialogFaultsStopTheRun) {
    struct Case {
        const char* body;
        const char* outcome;
    };
    // The expected outcomes have no "ok: " in front, so each of these stops the run, unlike the
    // illegal number typed by a user. The first fails because combobox entries come in pairs of
    // label and number, and x1 is no number. The last lacks the closing end, so the script text
    // runs out inside the dialog.
    for (const Case& c : {
             Case{"dialog d, \"T\"; combobox v, \"L\", One, x1;\nend\n", "Value for combobox entry One must be number"},
             Case{"dialog d, \"T\"; listbox v, \"L\", $$missing;\nend\n",
                  "The variable named missing is not defined but is referenced in a list."},
             Case{"dialog d, \"T\"; matchlist \"L\", A;\nend\n", "Matchlist requires a matchbox in the same dialog."},
             Case{"dialog d, \"T\"; matchbox a b, \"L\";\nend\n", "Comma missing in command."},
             Case{"dialog d, \"T\"; slider v, \"L\";\nend\n", "Unknown token found in dialog: slider"},
             Case{"dialog d, \"T\"; text \"L\";\n", "Premature end of script"},
         }) {
        EXPECT_EQ(run(c.body), c.outcome) << c.body;
        EXPECT_TRUE(runState().errorReported) << c.body;
    }
}

TEST_F(ScriptInteractionTest, MatchBoxRules) {
    // Arrays of different lengths: the message, an empty box, and the dialog goes on.
    EXPECT_EQ(run("array a[2] = 1, 2; array b[1] = 1; dialog d, \"T\"; matchbox a, b, \"L\";\nend\n"),
              "ok: Matchbox requires two arrays of identical length.");

    // From here the models are used directly. The arrays live in a table of the test's own, which
    // has to exist as long as the box works on them.
    SymbolTable* table = newSymbolTable();
    Symbol* names = defineArray(table, "names[3]", "\"Ann\", \"Bob\", \"Cid\"");
    Symbol* values = defineArray(table, "vals[3]", "10, 12, 14");
    ASSERT_TRUE(names && values);
    MatchBoxModel box;
    ASSERT_TRUE(box.setArrays(names, values));
    // The flag tells the columns apart, true for names and false for values. Bob in row 1 is
    // marked, then value row 2 is pressed, so 12 and 14 change places and the mark is gone.
    box.press(1, true);
    box.release(1, true);
    box.press(2, false);
    box.release(2, false);
    EXPECT_EQ(box.valueText(1), "14");
    EXPECT_EQ(box.valueText(2), "12");
    EXPECT_EQ(box.markedName(), -1);
    // A value marked and a release elsewhere clears the mark.
    box.press(0, false);
    // Press on value row 0 and release on row 1: the mark needs both on the same row.
    box.release(1, false);
    EXPECT_EQ(box.markedValue(), -1);
    // The matchlist fills the marked name and takes the old one back, sorted.
    MatchListModel list(&box);
    // Added as Y, X but kept sorted, so row 0 is X when it is pressed below.
    list.add("Y");
    list.add("X");
    box.press(0, true);
    box.release(0, true);
    list.press(0);
    EXPECT_TRUE(list.release(0));
    EXPECT_EQ(box.nameText(0), "X");
    EXPECT_EQ(list.rowCount(), 2);
    // X left the list and Ann entered it, so there are still two rows, now Ann and Y.
    EXPECT_EQ(list.row(0), "Ann");
    // The box writes straight into the script's array; no separate step copies the names back.
    EXPECT_EQ(valueToText(names->elements[0]), "X");
    // No empty name and none marked: the list says so and keeps its rows.
    list.press(1);
    EXPECT_FALSE(list.release(1));
    EXPECT_EQ(list.rowCount(), 2);
    freeSymbolTable(table);
}

TEST_F(ScriptInteractionTest, ProgressWindowStatements) {
    interaction.cancelPause = true;
    // Each append adds a line after CR LF. The pause reports a cancel, and that is what $+canceled
    // gives the script as 1; the run itself goes on.
    ASSERT_EQ(run("showprogress \"Working\", \"Start\"; appendprogress \"two\"; appendprogress \"three\";\n"
                  "pauseprogress; var c = 0; c = $+canceled;"),
              "ok");
    EXPECT_EQ(interaction.shownProgress, "Working|Start\r\ntwo\r\nthree");
    EXPECT_EQ(interaction.pauses, 1);
    EXPECT_EQ(variable("c"), "1");
    // closeprogress leaves the window; a dialog closes it.
    interaction.cancelPause = false;
    // A progress window outlives run(), so it is closed here; otherwise "first" would be added
    // below the three earlier lines.
    closeUserProgress();
    // appendprogress works without showprogress and starts a text of its own. closeprogress only
    // changes the title to Done, and with no pause in this run $+canceled is 0.
    ASSERT_EQ(run("appendprogress \"first\"; closeprogress \"Done\"; var c = 0; c = $+canceled;"), "ok");
    EXPECT_EQ(interaction.shownProgress, "Done|first");
    EXPECT_TRUE(userProgress().open);
    EXPECT_EQ(variable("c"), "0");
    int closes = interaction.progressCloses;
    run("dialog d, \"T\"; text \"x\";\nend\n");
    EXPECT_FALSE(userProgress().open);
    EXPECT_EQ(interaction.progressCloses, closes + 1);
    // A whole-file run closes its window at its end, as a conversion does.
    std::string path = writeScript("progress.scp", "\"Conversion script v. 1\"\ngamesystem Dravik Dravik\n"
                                                   "showprogress \"Working\", \"start\";\n");
    ASSERT_EQ(runScriptFile(sheet.get(), path, 0), 1) << host.lastText();
    EXPECT_FALSE(userProgress().open);
    // A window that cannot be made stops showprogress.
    interaction.progressCanBeMade = false;
    EXPECT_EQ(run("showprogress \"T\";"), "Unable to create progress window ");
}

TEST_F(ScriptInteractionTest, GetFileNameKeepsPathsInsideTheSourceFolderRelative) {
    const std::string inside = (kSample / "Scripts" / "dravik_build.scp").string();
    // A sibling whose path begins with the same characters as the sample folder. Comparing the
    // text alone would take it for a path inside, so it must come back whole.
    const std::string beside = kSample.string() + "2/other.scp";
    struct Case {
        std::string chosen;
        const char* stored;
    };
    // A null stored value means the chosen path is kept unchanged. With an empty choice nothing is
    // queued, the file dialog gives no path and the variable becomes 0.
    for (const Case& c : {Case{inside, "Scripts/dravik_build.scp"}, Case{beside, nullptr}, Case{"", "0"}}) {
        if (!c.chosen.empty()) {
            FileChoice choice;
            choice.paths.push_back(c.chosen);
            host.queueFileChoice(choice);
        }
        ASSERT_EQ(run("var f = \"x.scp\"; getfilename f, \"Pick\", \"Scripts|*.scp|All|*\";"), "ok");
        EXPECT_EQ(variable("f"), c.stored ? c.stored : c.chosen);
        const FileDialogRequest& request = host.fileDialogs.back();
        EXPECT_EQ(request.title, "Pick");
        // The pattern text is read in pairs of label and pattern, so its four parts give two
        // filters.
        ASSERT_EQ(request.filters.size(), 2u);
        EXPECT_EQ(request.filters[0].patterns, "*.scp");
        // The variable's old value, x.scp, is offered as the starting name, completed with the
        // source folder.
        EXPECT_EQ(request.fileName, (kSample / "x.scp").string());
    }
    EXPECT_EQ(run("getfilename f \"Pick\";"), "Missing ',' for getfilename after variable name.");
    EXPECT_EQ(run("getfilename f, \"Pick\", 3;"), "File pattern for getfilename must be string.");
}

TEST_F(ScriptInteractionTest, MessagesNotesAndDice) {
    // The answers are used in order: 1 to the first warning lets the script go on, 2 to the second
    // stops it. Both messages are shown, but the variable after is never created.
    host.queueAnswer(1);
    host.queueAnswer(2);
    EXPECT_EQ(run("warn \"a\"; warn \"b\"; var after = 1;"), "b");
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].caption, "Warning");
    EXPECT_EQ(variable("after"), "none");
    EXPECT_EQ(run("error \"Broken\"; var after = 1;"), "Broken");
    EXPECT_EQ(host.messages.back().caption, "Error");
    EXPECT_TRUE(runState().errorReported);

    // Cleared first, so that the flag found below can only come from the notes statement.
    sheet->flags &= ~SheetModified;
    ASSERT_EQ(run("notes \"Kept notes\";"), "ok");
    EXPECT_EQ(sheet->notes, "Kept notes");
    EXPECT_TRUE(sheet->flags & SheetModified);
    EXPECT_EQ(interaction.notesChanges, 1);

    // A roll: the same as the dice give from the same seed (the generator is shared by every test).
    seedRandom(11);
    std::string expected;
    ASSERT_TRUE(rollDice("2d1", &expected));
    // Seeding again puts the generator back to where it stood for the direct roll. The expected
    // text is taken from rollDice, not written out, so the test does not depend on how a roll is
    // worded.
    seedRandom(11);
    ASSERT_EQ(run("dieroller \"3\", n; dieroller \"2d1\", m;"), "ok");
    EXPECT_EQ(variable("n"), "3");
    EXPECT_EQ(variable("m"), expected);
}

TEST_F(ScriptInteractionTest, WindowsAndRequirements) {
    // Takes the name from the sheet, so the sample template needs at least two dialogs.
    const std::string dialogName = sheet->dialogs[1].name.str();
    ASSERT_EQ(run("openwindow \"" + dialogName + "\";"), "ok");
    EXPECT_EQ(interaction.opened.back(), dialogName);
    EXPECT_EQ(run("openwindow \"Nowhere\";"), "No window named Nowhere found for openwindow");
    EXPECT_EQ(run("edititem v;"), "No item to edit");
    EXPECT_EQ(run("checkallreq;"), "Unable to read variable name for checkAllReq");
    ASSERT_EQ(run("checkallreq all; showallreq;"), "The requirement check is not available in this program yet.");
    // The run ended with a message, yet the variable already holds its value: statements completed
    // before a stop keep their effect.
    EXPECT_EQ(variable("all"), "1");
    EXPECT_EQ(run("checkreq \"Nowhere\", \"Axe\", v;"), "Unable to find a list named Nowhere for the checkreq command.");
}

TEST_F(ScriptInteractionTest, ItemWindowsNeedTheListWindowOpen) {
    // edititem and addautoitems work in the open list window of the item's list: with it closed the
    // run stops, and nothing is opened.
    interaction.listWindowOpen = false;
    // Both statements need a current item, which the add in front of them provides. The only entry
    // recorded is the attempt to raise the window, so the refusal comes before any dialog is
    // opened.
    for (const char* statement : {"edititem ok;", "addautoitems \"Skills:Herb Lore\", ok;"}) {
        SCOPED_TRACE(statement);
        interaction.opened.clear();
        EXPECT_EQ(run(std::string("add Skills.Swimming = 2; ") + statement), "Parent window not open.");
        EXPECT_EQ(interaction.opened, (std::vector<std::string>{"raised Skills"}));
    }
    // insertitem opens the window that shows the list.
    interaction.opened.clear();
    // The outcome is ignored here; what counts is that the list window is opened and not merely
    // raised.
    run("insertitem Skills;");
    EXPECT_EQ(interaction.opened, (std::vector<std::string>{"list Skills"}));
    // With the window open, the edit goes on to its dialog.
    interaction.listWindowOpen = true;
    // Checks only that the refusal is gone; how the edit itself ends is left open.
    EXPECT_NE(run("add Skills.Swimming = 2; edititem ok;"), "Parent window not open.");
}

}  // namespace
}  // namespace scrivan::test
