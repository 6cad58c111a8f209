// The statements that build, change and convert sheets, run on the sample game system: a table of
// main paths, errors and edge cases per statement (same-sheet runs on a new sheet of the template,
// conversions from Osric's sheet into it), the conversion operations on their own, and the effects
// invariant over a fixed-seed random run of adds, re-levels, sets and deletes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <cstring>
#include <sstream>
#include <string>

#include "core_services.h"
#include "files/paths.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "items/option_application.h"
#include "items/option_values.h"
#include "rules/list_item_edit.h"
#include "script/item_statements.h"
#include "script/run_state.h"
#include "script/script_runs.h"
#include "script/sheet_conversion.h"
#include "script_test_support.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = SCRIVAN_SAMPLE_DIR;
constexpr const char* Header = "\"Conversion script v. 1\"\ngamesystem Dravik Dravik\ntitle \"Test\"\n";

class ScriptStatements : public ::testing::Test, public ScriptTestBase {
public:
    void SetUp() override {
        savedHooks_ = sheetReadHooks();
        setSourceDirectory(kSample.string());
        installGameSystemHooks();
        installCoreServices();
        destination = open("dravik.cst");
        source = open("Examples/Dravik/osric_fenmoor.chr");
        ASSERT_TRUE(destination && source) << host.lastText();
        host.messages.clear();
    }
    void TearDown() override {
        destination.reset();
        source.reset();
        freeAllGameSystems();
        sheetReadHooks() = savedHooks_;
    }
    EngineSheet open(const char* name) {
        auto loaded = loadSheetFile(kSample / name);
        return EngineSheet(loaded.release());
    }
    // Runs the body (line 4 on) on the template's sheet alone, or from Osric's sheet into it. "ok",
    // or the first line of the last message and its line; a run that went on after a message gives
    // "ok: " and the message.
    std::string run(const std::string& body, bool convert) {
        host.messages.clear();
        std::string path = writeScript("run.scp", std::string(Header) + body + "\n");
        int ok = convert ? runConversionScript(source.get(), destination.get(), path, false, nullptr, 0)
                         : runScriptFile(destination.get(), path, 0);
        if (host.messages.empty())
            return ok ? "ok" : "failed quietly";
        std::string text = host.lastText();
        size_t line = text.find(", line: ");
        std::string where = line == std::string::npos ? "" : " @" + text.substr(line + 8, text.find_first_not_of("0123456789", line + 8) - line - 8);
        return ok ? "ok: " + lastError() : lastError() + where;
    }
    // A sheet variable, the lines of the variables' dump that begin with a "value." text, or the dump
    // lines of the destination that begin with the text after "dump:".
    std::string probe(const std::string& what) {
        bool value = what.starts_with("value.");
        if (!value && !what.starts_with("dump:"))
            return sheetVariable(*destination, what);
        std::istringstream dump(value ? dumpVariableValues(destination->symbolTable) : dumpSheet(*destination));
        std::string out;
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with(value ? what : what.substr(5)))
                out += line + "\n";
        return out;
    }

    EngineSheet destination;
    EngineSheet source;

private:
    SheetReadHooks savedHooks_;
};

struct Case {
    const char* body;
    bool convert;
    const char* outcome;
    const char* probe;
    const char* expected;
};

void runCases(ScriptStatements& test, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        test.TearDown();
        test.SetUp();
        EXPECT_EQ(test.run(c.body, c.convert), c.outcome) << c.body;
        if (c.probe)
            EXPECT_EQ(test.probe(c.probe), c.expected) << c.body;
    }
}

TEST_F(ScriptStatements, AddAndOption) {
    runCases(*this, {
        {"add Advantages.Fog-Sight;", false, "ok", "AdvCost", "10"},
        {"add Advantages.Lucky Streak = 2;", false, "ok", "Fortune", "3"},
        // A value refused and accepted stays as accepted.
        {"add Advantages.Lucky Streak = 4.5;", false, "ok: Lucky Streak has 1 to 3 levels.",
         "dump:list[0].item[0].level", "list[0].item[0].level: \"4½\"\n"},
        // Adds one after another: the list's total once they are all in.
        {"add Advantages.Fog-Sight; add Advantages.Lucky Streak; add Advantages.Fog-Sight [Again];", false, "ok",
         "AdvCost", "26"},
        {"add Fog-Sight;", false, "Period missing between list and item names @4", nullptr, nullptr},
        {"add Nolist.Fog-Sight;", false, "'Nolist' is not a list name. @4", nullptr, nullptr},
        {"add Advantages.Fog [Sight;", false, "Missing ']' in new name @4", nullptr, nullptr},
        {"add Spells.Kindle; add Spells.Fogwalk; add Spells.Whisper Flame; add Spells.Still Water;\n"
         "add Spells.Lantern Ward; add Spells.Kindle [Second]; add Spells.Fogwalk [Third];",
         false, "The script attempted to add too many items to the list 'Spells'. The limit is 6. @5", "dump:list[3].item[6]",
         ""},
        // OK on the message goes on with an empty item of that name.
        {"add Advantages.No Such Gift; $@r = $+inlist(Advantages, No Such Gift);", false,
         "ok: Can't find 'No Such Gift' in list Advantages.", "r", "1"},
        {"add Disadvantages.Fear of Deep Water; option Severity = \"Crippling\";", false, "ok", "DisCost", "-15"},
        {"option Severity;", false, "No current item for option @4", nullptr, nullptr},
        {"add Spells.Kindle; option Nonesuch;", false, "Cannot find option Nonesuch in data sheet @4", nullptr, nullptr},
        // A distributed adjustment set by option moves the other share.
        {"add Advantages.Trained Reflexes = 3; option Quick Hands = 2;", false, "ok", "value.KNK:", "value.KNK: 10 bonus 2\n"},
        {"add Advantages.Trained Reflexes = 3; option Quick Hands = 2;", false, "ok", "value.MTL:", "value.MTL: 10 bonus 1\n"},
        // A bracketed name always adds a new copy of the option.
        {"add Spells.Kindle = 1; option Reach [Reach Again];", false, "ok", "dump:list[3].item[0].option[1].name",
         "list[3].item[0].option[1].name: \"Reach Again\"\n"},
        // In a conversion two statements of one name set the first and then a second option.
        {"list Spells \"Kindle\" ~ add Spells.Kindle = 1; option Reach = 2; option Reach = 3; end endlist", true, "ok",
         "dump:list[3].item[0].option[1].name", "list[3].item[0].option[1].name: \"Reach\"\n"},
        {"add Equipment.Boat-Hook; option Guild Mark = 1;", false, "ok", "GearCost", "5"},
    });
}

// One statement shows a faulty adjustment text once, however often it sets the item.
TEST_F(ScriptStatements, AFaultyAdjustmentIsShownOncePerStatement) {
    ListItem* master = findItem(findSheetMasterList(destination.get(), "Advantages")->items, "Fog-Sight");
    ASSERT_TRUE(master);
    master->adjustments = "KNK+1;KNK+(;KNK+1";
    struct Case {
        const char* body;
        size_t shown;  // one for each statement that sets the item
    };
    for (const Case& c : {Case{"add Advantages.Fog-Sight;", 1}, Case{"add Advantages.Fog-Sight; set $@level = 2;", 2},
                          Case{"add Advantages.Fog-Sight = 2; foreach (Advantages) set level = 3; endforeach", 2}}) {
        SCOPED_TRACE(c.body);
        std::string path = writeScript("run.scp", std::string(Header) + c.body + "\n");
        host.messages.clear();
        runScriptFile(destination.get(), path, 0);
        EXPECT_EQ(messageTexts(), std::vector<std::string>(c.shown, "Error in adjustment expression (()"));
        for (ListItem* item = destination->lists[0].items; item;) {
            ListItem* next = item->next;
            test::deleteItem(*destination, item);
            item = next;
        }
    }
}

TEST_F(ScriptStatements, SetExcludeDeleteSublistsAndSort) {
    runCases(*this, {
        {"set level = 2;", false, "Set may be used only within list or foreach @4", nullptr, nullptr},
        {"set $@level = 2;", false, "Set $@ may be used only after adding item. @4", nullptr, nullptr},
        {"add Advantages.Lucky Streak; set level;", false, "Missing '=' in set @4", nullptr, nullptr},
        {"add Advantages.Lucky Streak; set $@level = ;", false, "Expression missing for set @4", nullptr, nullptr},
        {"add Advantages.Lucky Streak; set $@level = 3;", false, "ok", "AdvCost", "18"},
        {"add Advantages.Fog-Sight; set $@cost = 4;", false, "ok", "AdvCost", "4"},
        {"add Advantages.Fog-Sight; set $@notes = 5; $@r = 1;", false, "ok", "r", "1"},
        {"add Advantages.Fog-Sight; set $@bogus = 1; $@r = 2;", false, "ok: Unknown value in set: $@bogus", "r", "2"},
        {"add Advantages.Fog-Sight; foreach (Advantages) set $*name = \"Mist-Sight\"; endforeach", false, "ok",
         "dump:list[0].item[0].name", "list[0].item[0].name: \"Mist-Sight\"\n"},
        {"set constcost = 1;", false, "ok", "dump:sheet.flags2", "sheet.flags2: 0x00000002\n"},
        {"add Equipment.Lantern; exclude;", false, "ok", "GearCost", "0"},
        {"add Advantages.Fog-Sight; deleteitem;", false, "ok", "AdvCost", "0"},
        {"deleteitem;", false, "No item to delete @4", nullptr, nullptr},
        // Deleting the visited item of a foreach goes on with the next one.
        {"add Skills.Tide Lore = 1; add Skills.Haggling = 1; add Skills.Sling = 1; n = 0;\n"
         "foreach (Skills) n = n + 1; deleteitem; endforeach $@r = n;",
         false, "ok", "r", "3"},
        {"opensublist Equipment;", false, "Missing sublist name in opensublist @4", nullptr, nullptr},
        {"closesublist Equipment.;", false, "Sublist name missing in opensublist @4", nullptr, nullptr},
        {"opensublist Nolist.Satchel;", false, "'Nolist' is not a list name. @4", nullptr, nullptr},
        {"add Equipment.Satchel; opensublist Equipment.Satchel;", false, "ok", nullptr, nullptr},
        {"add Skills.Tide Lore = 1; add Skills.Haggling = 1; add Skills.Sling = 1; sortlist Skills;", false, "ok",
         "dump:list[2].item[2].name", "list[2].item[2].name: \"Tide Lore\"\n"},
        {"add Skills.Haggling = 1; add Skills.Lampwright = 1; sortlist Skills, cost, reverse;", false, "ok",
         "dump:list[2].item[0].name", "list[2].item[0].name: \"Lampwright\"\n"},
        {"sortlist Skills, weight;", false, "Unknown sort order for sortlist: weight @4", nullptr, nullptr},
        {"sortlist Skills, name, sideways;", false, "Unknown sort direction: sideways @4", nullptr, nullptr},
        {"sortlist Nolist;", false, "Can't find list 'Nolist' in new character sheet @4", nullptr, nullptr},
    });
}

TEST_F(ScriptStatements, ListOptionsAndItemBlocks) {
    runCases(*this, {
        {"list Nolist endlist", true, "Can't find list window Nolist @4", nullptr, nullptr},
        {"list Skills \"Tide Lore\" ~ list Skills endlist end endlist", true, "List nested inside list @4", nullptr, nullptr},
        {"list Advantages \"Keen Memory\"; ~ end endlist", true, "'~' expected after list member @4", nullptr, nullptr},
        {"list Advantages category Gift; ~ end endlist", true, "'~' expected after category @4", nullptr, nullptr},
        {"list Advantages default end endlist", true, "'~' required after default member @4", nullptr, nullptr},
        {"list Advantages samename ~ end endlist", true, "destination required for use of samename @4", nullptr, nullptr},
        {"list Advantages destination Advantages samename ~ copyitem Advantages; end endlist", true, "ok", "AdvCost",
         "31"},
        // "Lore" as a whole word of the category text: Fast Talk (Social) stays out. Without Osric's
        // Reed-Witch Blood the ranks cost in full: Tide Lore 3 x 2, Old Script 2 x 4 (Herb Lore is free).
        {"list Skills destination Skills category Lore ~ copyitem Skills; end endlist", true, "ok", "SkillCost", "8"},
        // Only the first of two matching members runs.
        {"list Disadvantages destination Disadvantages default ~ copyitem Disadvantages; end\n"
         "default ~ copyitem Disadvantages; end endlist",
         true, "ok", "DisCost", "-17"},
        // An unmatched source sublist is made again once, and its children go under it.
        {"list Equipment destination Equipment default ~ copyitem Equipment; end endlist", true, "ok",
         "dump:list[4].item[1].child[1].name", "list[4].item[1].child[1].name: \"Tinderbox\"\n"},
        {"list Equipment destination Equipment default ~ copyitem Equipment; end endlist", true, "ok", "GearCost", "20"},
        // skip as the last entry keeps the unmatched sublist from being made again.
        {"list Equipment destination Equipment \"Quarterstaff\" ~ copyitem Equipment; end skip endlist", true, "ok",
         "GearCost", "2"},
        {"list Spells destination Spells default ~ add $n = $l; options \"Reach\" ~ copyoption; end endoptions end endlist",
         true, "ok", "dump:list[3].item[0].option[0].value", "list[3].item[0].option[0].value: \"?:2;Touch,1;Near,1 1/2;Far,2\"\n"},
        {"options default ~ end endoptions", false, "No current item for options @4", nullptr, nullptr},
        {"add Advantages.Fog-Sight; item (Advantages, \"Fog-Sight\") $@r = \"$n\"; enditem", false, "ok", "r",
         "Fog-Sight"},
        {"add Advantages.Lucky Streak; item (Advantages, \"Lucky Streak\") set level = 3; enditem", false, "ok",
         "AdvCost", "18"},
        {"item (Skills, 1) enditem", false, "List Skills is not open and list index specified for item. @4", nullptr,
         nullptr},
        {"item (Skills \"x\") enditem", false, "Missing comma after list name in item @4", nullptr, nullptr},
        {"item (Skills, \"Nope\") enditem", false, "Found no item Nope in list Skills @4", nullptr, nullptr},
        {"add Advantages.Fog-Sight;\nitem (Advantages, \"Fog-Sight\") $@r = 1;", false,
         "Missing enditem (item started on line 5) @6", nullptr, nullptr},
        {"selectitem (Skills, 3);", false, "ok", nullptr, nullptr},
    });
}

TEST_F(ScriptStatements, CopyAndConversionStatements) {
    runCases(*this, {
        {"copyitem Advantages;", true, "No current item for copyitem @4", nullptr, nullptr},
        {"copylist Advantages Nolist;", true, "copyList: can't find new list 'Nolist' @4", nullptr, nullptr},
        {"copylist Nolist Advantages;", true, "copyList: can't find old list 'Nolist' @4", nullptr, nullptr},
        {"copylist Advantages;", true, "String expected for copyList @4", nullptr, nullptr},
        // Copying a list twice replaces the first copies.
        {"copylist Advantages Advantages; copylist Advantages Advantages;", true, "ok", "AdvCost", "31"},
        {"copydialog Nope \"Lantern Sheet\";", true,
         "copyDialog: dialog 'Nope' doesn't exist in original character sheet. @4", nullptr, nullptr},
        {"copydialog \"Lantern Sheet\" Nope;", true, "copyDialog: dialog 'Nope' doesn't exist in new character sheet. @4",
         nullptr, nullptr},
        // The attribute list field comes along with the scores Osric bought; his advantages' raises stay
        // behind.
        {"copydialog \"Lantern Sheet\" \"Lantern Sheet\";", true, "ok", "AttrCost", "32"},
        {"copynotes;", true, "copynotes found outside list command @4", nullptr, nullptr},
        {"list Advantages \"Keen Memory\" ~ copynotes; end endlist", true,
         "copynotes -- no item added to copy notes to. @4", nullptr, nullptr},
        {"list Advantages \"Lucky Streak\", \"Trained Reflexes\" ~ add Advantages.Lucky Streak; copynotes; end endlist",
         true, "ok", "dump:list[0].item[0].notes", "list[0].item[0].notes: \"Each level adds one to Fortune.\"\n"},
        {"copyoption;", true, "copyoption found outside options command @4", nullptr, nullptr},
        {"unconverted Nolist;", true, "Can't find list Nolist in new character sheet @4", nullptr, nullptr},
        {"unconverted 7;", true, "Can't find list 7 in new character sheet @4", nullptr, nullptr},
        // Outside a list block every source list is reported, once.
        {"unconverted Advantages; unconverted Advantages; $@r = $+listCount(Advantages);", true, "ok", "r", "17"},
        {"list Equipment unconverted Equipment \"Quarterstaff\" ~ end endlist $@r = $+listCount(Equipment);", true, "ok",
         "r", "3"},
        {"copyall", true, "ok", "Spent", "79"},
        {"copyall", true, "ok", "Coins", "5"},
        // A list copied onto itself in a same-sheet run stays as it is.
        {"add Skills.Tide Lore = 2; copylist Skills Skills; copyall $@r = $+listCount(Skills);", false, "ok", "r", "1"},
        {"purgedatasheet nothere.cds; purgedatasheetitems nothere.cds; $@r = 1;", true, "ok", "r", "1"},
        {"Lantern Sheet.Portrait = \"nofile.png\";", false, "The file nofile.png does not exist. Cannot assign picture. @4",
         nullptr, nullptr},
        {"Lantern Sheet.Portrait = \"Pictures/Dravik/aura_dim.png\";", false, "ok", nullptr, nullptr},
    });
}

TEST_F(ScriptStatements, OptionsCarriedAcrossKinds) {
    ListItem item;
    item.sheet = destination.get();
    ItemOption choice;
    choice.kind = OptionText;
    choice.name = "Mark";
    choice.value = "?:1;On,1;Off,0";
    ItemOption onOff;
    onOff.kind = OptionText;
    onOff.name = "Mark";
    onOff.value = "?+1;marked";
    // A choice whose selection is 1 turns an on/off option off.
    convertOptionValue(destination.get(), &item, &onOff, choice);
    EXPECT_EQ(onOff.value, "?+0;marked");
    choice.value = "?:2;On,1;Off,0";
    convertOptionValue(destination.get(), &item, &onOff, choice);
    EXPECT_EQ(onOff.value, "?+1;marked");

    // keepold overwrites a differing value; two same-named options go to the first and second.
    ListItem from;
    ListItem to;
    to.sheet = destination.get();
    auto option = [](const char* name, const char* value, int32_t flags) {
        auto* o = new ItemOption;
        o->kind = OptionAdd;
        o->name = name;
        o->value = value;
        o->flags = flags;
        return o;
    };
    from.options = option("Extra", "+3", OptionKeepOld);
    to.options = option("Extra", "+1", 0);
    EXPECT_EQ(copyOptionInto(source.get(), destination.get(), &from, &to, from.options, false), 1);
    EXPECT_EQ(to.options->value, "+3");
    from.options->flags = 0;
    from.options->next = option("Extra", "+7", 0);
    to.options->value = "+1";
    to.options->flags = 0;
    to.options->next = option("Extra", "+2", 0);
    copyOptionInto(source.get(), destination.get(), &from, &to, from.options->next, false);
    EXPECT_EQ(to.options->value, "+1");
    EXPECT_EQ(to.options->next->value, "+2");
    freeOptionList(from.options);
    freeOptionList(to.options);
    from.options = to.options = nullptr;
}

// A walk visits the items that stood when it began, each once, whatever its body adds, moves,
// deletes or frees (the master items of a purged data sheet among them).
TEST_F(ScriptStatements, WalksSurviveWhatTheirBodiesDo) {
    runCases(*this, {
        {"add Skills.Tide Lore = 1; add Skills.Haggling = 1; n = 0;\n"
         "foreach (Skills) n = n + 1; sortlist Skills, name, reverse; endforeach $@r = n;",
         false, "ok", "r", "2"},
        {"add Skills.Tide Lore = 1; add Skills.Haggling = 1; n = 0;\n"
         "foreach (Skills) n = n + 1; copyitem Skills; endforeach $@r = n * 10 + $+listCount(Skills);",
         false, "ok", "r", "24"},
        // A member that deletes the item ends the walk over its options (freed with it).
        {"add Spells.Kindle = 1; option Reach [Reach Again];\n"
         "foreach (Spells) options default ~ deleteitem; end endoptions endforeach $@r = $+listCount(Spells);",
         false, "ok", "r", "0"},
        {"add Spells.Kindle = 1; option Reach [Reach Again]; n = 0;\n"
         "foreach (Spells) options default ~ n = n + 1; option Reach [Once More]; end endoptions endforeach $@r = n;",
         false, "ok", "r", "2"},
        {"add Spells.Kindle = 1; option Reach [Reach Again];\n"
         "list Spells default ~ options default ~ deleteitem; end endoptions end endlist $@r = $+listCount(Spells);",
         false, "ok", "r", "0"},
        // Purging the data sheet frees the master items the walk stands on: the walk goes on with
        // the items of the other data sheet (dravik_gear.cds), which stay.
        {"r = \"\"; foreach (*Skills) r = concat(r, \"$n,\"); purgedatasheetitems dravik.mds; endforeach $@r = r;",
         false, "ok", "r", "Combat Skills,Common Skills,Swimming,Lore Skills,River Signs,"},
        {"r = \"\"; foreach (*Skills) r = concat(r, \"$n,\"); purgedatasheet dravik.mds; endforeach $@r = r;",
         false, "ok", "r", "Combat Skills,Common Skills,Swimming,Lore Skills,River Signs,"},
        {"foreach (*Skills) purgedatasheet dravik.mds; $@r = \"$n\"; endforeach", false,
         "No current item, $l, $o, $n, $v or $c reference found @4", nullptr, nullptr},
    });
}

// add into a list other than the one whose sublist a list block holds open goes to that list; an
// item without a level of its own takes the add's value as its cost.
TEST_F(ScriptStatements, AddPlacesAndPricesTheItem) {
    runCases(*this, {
        {"add Advantages.Fog-Sight = 7;", false, "ok", "AdvCost", "7"},
        {"add Advantages.Fog-Sight = 7;", false, "ok", "dump:list[0].item[0].level", "list[0].item[0].level: \"\"\n"},
        {"add Advantages.Fog-Sight = 7; option Extra Cost = 2;", false, "ok", "AdvCost", "9"},
    });
}

// On Osric's sheet, whose Equipment holds the Oilskin Pack sublist: the items added to Skills from
// inside the open sublist go to Skills (the one walk visits each Equipment entry once).
TEST_F(ScriptStatements, AddToAnotherListFromAnOpenSublist) {
    auto counts = [&] {
        int skills = 0;
        for (ListItem* item = test::found(findList(source.get(), "Skills"), "Skills")->items; item; item = item->next)
            ++skills;
        std::string dump = dumpSheet(*source);
        size_t swimming = 0;
        for (size_t at = dump.find("list[4].item"); at != std::string::npos; at = dump.find("list[4].item", at + 1))
            if (dump.compare(dump.find(": ", at) + 2, 10, "\"Swimming\"") == 0)
                ++swimming;
        return std::to_string(skills) + " " + std::to_string(swimming);
    };
    std::string before = counts();
    EXPECT_EQ(runText(*source, "list Equipment \"Oil Flask\" ~ add Skills.Swimming; end endlist"), 1) << host.lastText();
    EXPECT_EQ(counts(), std::to_string(std::stoi(before) + 1) + " 0");
    EXPECT_EQ(runText(*source, "n = 0; list Equipment default ~ n = n + 1; copyitem Skills; add Skills.Swimming; end endlist\n"
                               "warn \"$$n $+listCount(Equipment)\";"),
              1)
        << host.lastText();
    EXPECT_EQ(counts().substr(counts().find(' ')), " 0");
}

TEST_F(ScriptStatements, SetMarksTheSheetModified) {
    for (const char* body : {"foreach (Advantages) set name = \"Renamed\"; endforeach",
                             "foreach (Skills) set level = 3; endforeach", "foreach (Skills) set cost = 9; endforeach",
                             "item (Skills, \"Herb Lore\") set default = 1; enditem"}) {
        source->flags &= ~SheetModified;
        EXPECT_EQ(runText(*source, body), 1) << body << ": " << host.lastText();
        EXPECT_TRUE(source->flags & SheetModified) << body;
    }
    source->flags &= ~SheetModified;
    EXPECT_EQ(runText(*source, "foreach (Skills) set bogus = 1; endforeach"), 1);
    EXPECT_FALSE(source->flags & SheetModified);
}

// A combo box assigned from a combo box takes the source's selection, labels and values differing.
TEST_F(ScriptStatements, ComboBoxFromComboBox) {
    runCases(*this, {
        {"Lantern Sheet.Homeland = $$Lantern Sheet.Homeland;", true, "ok", "dump:dialog[0].field[6].selection",
         "dialog[0].field[6].selection: 2\n"},
    });
}

TEST_F(ScriptStatements, ADialogFieldOfAnotherKindStopsTheCopy) {
    DialogField* edit = getDialogField(source.get(), "Lantern Sheet", "CharName");
    DialogField* check = getDialogField(destination.get(), "Lantern Sheet", "Sworn");
    ASSERT_TRUE(edit && check);
    EXPECT_EQ(copyDlgItem(destination.get(), source.get(), edit, &destination->dialogs[0], 0, check,
                          ConversionReport::Plain),
              0);
    EXPECT_EQ(host.lastText(),
              "Old and new character sheets are not compatible: the type of 'Sworn' in dialog 'Lantern Sheet' is "
              "different.");
}

// ---- the effects invariant

struct PoolItem {
    const char* list;
    const char* name;
    int maxLevel;        // 0: no level
    const char* option;  // an option set on add, or null
    const char* value;
};
constexpr PoolItem Pool[] = {
    {"Advantages", "Fog-Sight", 0, nullptr, nullptr},
    {"Advantages", "Lucky Streak", 3, nullptr, nullptr},
    {"Advantages", "Stout Frame", 0, nullptr, nullptr},
    {"Advantages", "Trained Reflexes", 4, nullptr, nullptr},
    {"Advantages", "Patron", 0, "Patron", "\"Harbour Reeve\""},
    {"Disadvantages", "Debt", 5, nullptr, nullptr},
    {"Disadvantages", "Short Temper", 0, nullptr, nullptr},
    {"Disadvantages", "Fear of Deep Water", 0, "Severity", "\"Crippling\""},
    {"Skills", "Tide Lore", 6, nullptr, nullptr},
    {"Skills", "Haggling", 6, nullptr, nullptr},
    {"Spells", "Kindle", 3, "Reach", "\"Far\""},
    {"Equipment", "Oil Flask", 4, nullptr, nullptr},
    {"Equipment", "Reed Cloak", 0, "Fine Make", nullptr},
};

const char* const Totals[] = {"AdvCost", "DisCost", "SkillCost", "SpellCost", "GearCost", "Spent", "Unspent", "Hale",
                              "Composure", "Fortune", "Load", "Coins", "KNK", "MTL"};

std::string totalsOf(FileInfo& sheet) {
    std::string out;
    for (const char* name : Totals)
        out += std::string(name) + "=" + sheetVariable(sheet, name) + "\n";
    return out;
}

// The same items added one by one through the item engine, without statements.
void buildThroughCore(FileInfo& sheet, const std::map<int, int>& present) {
    for (auto [index, level] : present) {
        const PoolItem& entry = Pool[index];
        ListWindow* list = test::found(findList(&sheet, entry.list), entry.list);
        MasterList* master = findSheetMasterList(&sheet, list->category.view());
        ListItem* pattern = test::found(findItem(master->items, entry.name), entry.name);
        ListItem* item = copyItem(pattern, entry.name, pattern->levelText);
        item->levelVariable = item->costVariable = nullptr;
        item->next = nullptr;
        ASSERT_EQ(addItemToList(&sheet, list, nullptr, item, nullptr, nullptr, true), 1);
        if (entry.option) {
            applyItemAdjustments(&sheet, list, item, false, item->level, item->totalCost, true);
            ItemOption* option = findItemOption(item, entry.option);
            if (!option) {
                option = copyOption(*findOptionInList(sheet.gameSystem->optionLists, entry.option));
                ItemOption** tail = &item->options;
                while (*tail)
                    tail = &(*tail)->next;
                *tail = option;
            }
            if (entry.value) {
                std::string label = std::string(entry.value).substr(1, std::strlen(entry.value) - 2);
                setOptionValue(&sheet, item, option, label, label);
            }
            setItemLevel(&sheet, list, item, item->levelText, false, false);
        }
        if (level > 0)
            ASSERT_EQ(setItemLevelText(&sheet, list, item, std::to_string(level), true, false), 1);
    }
}

TEST_F(ScriptStatements, EffectsComeBackToTheBaselineAndTotalsMatchTheCore) {
    const std::string baseline = variableSnapshot(destination->symbolTable);
    std::mt19937 random(20240517);
    std::map<int, int> present;  // pool index -> level (0: none)
    auto statement = [&](const std::string& body) { ASSERT_EQ(run(body, false), "ok") << body; };
    for (int step = 0; step < 120; ++step) {
        int index = static_cast<int>(random() % std::size(Pool));
        const PoolItem& entry = Pool[index];
        std::string where = std::string("item (") + entry.list + ", \"" + entry.name + "\") ";
        auto found = present.find(index);
        int choice = static_cast<int>(random() % 3);
        if (found == present.end()) {
            int level = entry.maxLevel ? 1 + static_cast<int>(random() % entry.maxLevel) : 0;
            std::string body = std::string("add ") + entry.list + "." + entry.name;
            body += level ? " = " + std::to_string(level) + ";" : ";";
            if (entry.option)
                body += std::string(" option ") + entry.option + (entry.value ? std::string(" = ") + entry.value : "") + ";";
            statement(body);
            present[index] = level;
        } else if (choice == 0 && entry.maxLevel) {
            int level = 1 + static_cast<int>(random() % entry.maxLevel);
            statement(where + "set level = " + std::to_string(level) + "; enditem");
            found->second = level;
        } else if (choice == 1 && entry.maxLevel) {
            int level = 1 + static_cast<int>(random() % entry.maxLevel);
            statement(std::string(entry.list) + "." + entry.name + " = " + std::to_string(level) + ";");
            found->second = level;
        } else {
            statement(where + "deleteitem; enditem");
            present.erase(found);
        }
    }
    ASSERT_FALSE(present.empty());
    const std::string scripted = totalsOf(*destination);
    {
        EngineSheet built = open("dravik.cst");
        buildThroughCore(*built, present);
        EXPECT_EQ(totalsOf(*built), scripted);
    }
    for (auto [index, level] : present)
        statement(std::string("item (") + Pool[index].list + ", \"" + Pool[index].name + "\") deleteitem; enditem");
    EXPECT_EQ(variableSnapshot(destination->symbolTable), baseline);
}

// Every value the sheet shows: each item's level, cost and total cost, each list's total and every
// variable of the sheet.
std::string shownValues(FileInfo& sheet) {
    std::string out;
    for (int i = 0; i < sheet.listCount; ++i) {
        ListWindow& list = sheet.lists[i];
        walkItemTree(list.items, [&](ListItem* item) {
            out += std::string(list.name.view()) + ": " + item->name + " level " + valueToText(item->level) +
                   " cost " + std::to_string(item->cost) + " total " + std::to_string(item->totalCost) + "\n";
            return ItemWalk::Continue;
        });
        out += std::string(list.name.view()) + " total " + std::to_string(list.total) + "\n";
    }
    return out + dumpVariableValues(sheet.symbolTable);
}

TEST_F(ScriptStatements, SetStatementsGiveTheValuesTheSavedSheetReopensWith) {
    // Each set of a field an item's values, or other items' values, come from; the sheet saved and
    // read again shows the same values.
    const char* Bodies[] = {
        "add Equipment.Lantern; set $@cost = 40;",
        "add Skills.Swimming = 1; add Advantages.Reed-Witch Blood; item (Skills, \"Swimming\") set name = \"Tide Lore\"; enditem",
        "add Advantages.Reed-Witch Blood; add Skills.Herb Lore = 1; set $@name = \"Boat Handling\";",
        "add Advantages.Lucky Streak = 2; set $@varname = \"Lucky\";",
        "add Advantages.Lucky Streak = 2; set $@level = 3;",
        "add Advantages.Lucky Streak = 2; set $@cost = 40;",
        "add Skills.Swimming = 2; set $@cost = 9;",
        "add Skills.Swimming = 2; set $@origname = \"Herb Lore\";",
        // A category bonus reaches the items whose variable or original name is the category's.
        "add Advantages.Reed-Witch Blood; add Skills.Swimming = 1; set $@origname = \"Lore\";",
        "add Advantages.Reed-Witch Blood; add Skills.Swimming = 1; set $@varname = \"Lore\";",
        "add Skills.Swimming = 1; set $@origname = \"Lore\"; add Advantages.Reed-Witch Blood; "
        "item (Skills, \"Swimming\") set origname = \"Swimming\"; enditem",
        "add Skills.Swimming = 1; add Skills.Swimming = 2; set $@uniquevar = 1;",
        "add Skills.Swimming = 1; set $@uniquevar = 1; add Skills.Swimming = 2;",
        "add Skills.Swimming = 1; set $@alias = \"Lore\"; set $@notes = \"Lore\"; set $@default = 1;",
        // The option statements change what the items' effects come from.
        "add Advantages.Trained Reflexes = 3; option Quick Hands = 2;",
        "add Advantages.Trained Reflexes = 3; item (Advantages, \"Trained Reflexes\") option Steady Nerve = 2; enditem",
        "add Disadvantages.Fear of Deep Water; option Severity = \"Crippling\";",
        "add Equipment.Reed Cloak; option Fine Make; add Equipment.Oil Flask = 3; option Fine Make;",
        "add Advantages.Patron; option Patron = \"Harbour Reeve\"; "
        "item (Advantages, \"Patron\") option Patron = \"Ferry Guild\"; enditem",
    };
    for (const char* body : Bodies) {
        SCOPED_TRACE(body);
        TearDown();
        SetUp();
        ASSERT_EQ(run(body, false), "ok");
        std::string path = (folder() / "saved.chr").string();
        ASSERT_TRUE(saveSheet(*destination, path));
        EngineSheet again = EngineSheet(loadSheetFile(path).release());
        ASSERT_TRUE(again);
        EXPECT_EQ(shownValues(*destination), shownValues(*again));
    }
}

TEST_F(ScriptStatements, ARunOfAddsGivesEveryOwnerOfAutomaticItemsAnIdNoOtherItemHas) {
    // The first owner's id (1) is set to the one the sheet's counter hands out next; the run of adds
    // after it passes over that id, and over the ids of the owners it adds itself.
    ASSERT_EQ(run("add Advantages.Lantern-Sworn [A]; set $@autoID = 2; add Advantages.Lantern-Sworn [B]; "
                  "add Advantages.Lantern-Sworn [C]; add Advantages.Reed-Witch Blood [D]; add Advantages.Lantern-Sworn [E];",
                  false),
              "ok");
    std::map<int32_t, std::string> owners;
    int automatic = 0;
    for (int i = 0; i < destination->listCount; ++i)
        walkItemTree(destination->lists[i].items, [&](ListItem* item) {
            if (item->autoId != 0)
                EXPECT_TRUE(owners.emplace(item->autoId, item->name).second) << item->name << " " << item->autoId;
            automatic += item->autoParentId != 0;
            return ItemWalk::Continue;
        });
    EXPECT_EQ(owners.size(), 5u);
    EXPECT_EQ(automatic, 9);
    for (const auto& [id, name] : owners)
        EXPECT_EQ(findSheetItemById(destination.get(), id)->name, name);
}

}  // namespace
}  // namespace scrivan::test
