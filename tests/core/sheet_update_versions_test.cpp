// A game system in three versions and the characters of its players brought along: a sheet open
// across each reload and updated there, closed files and a template updated twice or once, each
// compared value by value with the same choices made on the last version; and the edges of one
// update: a cancelled question, a sheet newer than the data sheets, a fixed-cost item made levelled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/registry_settings.h"
#include "core/data_sheet_test_support.h"
#include "files/files.h"
#include "format/block_container.h"
#include "items/item_values.h"
#include "rules/sheet_update.h"
#include "script/script_runs.h"
#include "script/script_services.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"

namespace scrivan::test {
namespace {

// Version 1 as the author ships it; the next two change it as the texts below say.
constexpr const char* Gale1 = R"gale("Data Sheet file v. 1"
gamesystem Gale
level 1
version 244
define
	array "Gust[3]" "4, 9, 15"
	func "Tri(n)" "{ return n*(n+1)/2; }"
end
cat "Knacks"
	item "Lucky"
		varname "Luck"
		level "1"
		formula "Gust[x]"
	item "Sworn"
		cost 2
		autoitems "?list:Gear;?charge;Gear:Harness;?setval:Your colour,WingColour,Red,Blue;"
	item "Keen Eye"
		cost 6
	item "Weather Nose"
		cost 5
end
cat "Crafts"
	item "Kiting"
		varname "Kite"
		level "1"
		formula "Tri(x)*2"
end
cat "Gear"
	item "Harness"
		cost 6
	item "Goggles"
		cost 3
end
options
	list "Work"
		add "Painted" "+1"
	end
end
end
)gale";

std::string edited(std::string text, const std::vector<std::pair<std::string, std::string>>& changes) {
    for (const auto& [from, to] : changes) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

// Version 2: a new gust table, and the oath also gives goggles.
std::string gale2() {
    return edited(Gale1, {{"\"Gust[3]\" \"4, 9, 15\"", "\"Gust[4]\" \"3, 8, 14, 21\""},
                          {"Gear:Harness;?setval", "Gear:Harness;Gear:Goggles;?setval"}});
}

// Version 3, level 2: crafts cost squares, the goggles go, the harness comes painted.
std::string gale3() {
    return edited(gale2(), {{"level 1", "level 2"},
                            {"n*(n+1)/2", "n*n"},
                            {"?charge;Gear:Harness;Gear:Goggles;", "?charge;?opt:Painted;Gear:Harness;?zopt;"}});
}

constexpr const char* Blank = R"("Character Sheet file v. 1"
version 244
gamesystem Gale
level 1
datafile "gale.cds" end
list "Knacks"
	catname "Knacks"
	var KnackCost 0
end
list "Crafts"
	catname "Crafts"
	var CraftCost 0
end
list "Gear"
	catname "Gear"
	var GearCost 0
end
end
)";

constexpr const char* Choices = "add Knacks.Lucky = 3;\n"
                                "add Knacks.Sworn;\n"
                                "add Knacks.Keen Eye;\n"
                                "add Crafts.Kiting = 3;\n";

std::vector<FileInfo*> windows;
std::vector<FileInfo*> listWindows() { return windows; }

class SheetUpdateVersions : public DataSheetTest {
protected:
    void SetUp() override {
        DataSheetTest::SetUp();
        installItemValueEngine();
        installScriptServices();
        setOpenSheetLister(listWindows);
    }
    void TearDown() override {
        windows.clear();
        DataSheetTest::TearDown();
    }

    void ship(const std::string& text) {
        writePacked("gale.cds", text);
        ASSERT_EQ(loadDataSheet((dir / "gale.cds").string(), "gale.cds"), 1) << allMessages();
    }
    // A character made with the choices on the version loaded (Blue answers the colour).
    std::string build(const std::string& name, const char* choices = Choices) {
        int32_t level = 1;
        for (GameSystem* system = allGameSystems(); system; system = system->next)
            if (system->name.view() == std::string_view("Gale"))
                level = system->level;
        std::string path = writePacked(name, edited(Blank, {{"level 1", "level " + std::to_string(level)}}));
        auto sheet = loadSheetFile(path);
        EXPECT_NE(sheet, nullptr) << allMessages();
        if (!sheet)
            return path;
        host.queueSetValue(1);
        EXPECT_EQ(runSheetScript(sheet.get(), nullptr, "choices.scp", choices), 1) << allMessages();
        EXPECT_TRUE(saveSheet(*sheet, path)) << allMessages();
        std::filesystem::remove(backupNameOf(path));
        return path;
    }
    // What an open sheet's update does: its stored form read with the items brought up to date,
    // saved in its file when anything changed, and the sheet opened again from the file.
    SheetUpdateReport updateOpen(std::unique_ptr<FileInfo, void (*)(FileInfo*)>& sheet, const std::string& path) {
        SheetUpdateReport report;
        std::optional<std::vector<uint8_t>> bytes = writeSheetBytes(*sheet, sheetSaveForm());
        EXPECT_TRUE(bytes);
        if (!bytes)
            return report;
        UpdatedSheet updated = readUpdatedSheet(std::move(*bytes), sheet->name.str(), sheet->kind, report);
        EXPECT_NE(updated, nullptr) << allMessages();
        if (updated && report.saves())
            EXPECT_TRUE(saveSheet(*updated, path));
        updated.reset();
        windows.clear();
        sheet = loadSheetFile(path);
        EXPECT_NE(sheet, nullptr) << allMessages();
        if (sheet)
            windows = {sheet.get()};
        return report;
    }

    static std::string evaluated(FileInfo& sheet, const char* expression) {
        std::string value;
        return evaluateToText(sheet.symbolTable, expression, value) ? value : std::string("?");
    }
    // Every value the player sees and the file keeps: the level, the totals, the data-sheet
    // values the sheet computes with, each item's name, level, cost, options, charge,
    // automatic owner and alias, and the sheet's own definitions as saved.
    std::string state(FileInfo& sheet) {
        std::string out = "level " + std::to_string(sheet.level) + "\n";
        if (sheet.kind == FileCharacterSheet)
            for (const char* name : {"KnackCost", "CraftCost", "GearCost", "Gust[3]", "Tri(3)", "WingColour"})
                out += std::string(name) + " = " + evaluated(sheet, name) + "\n";
        for (int i = 0; i < sheet.listCount; ++i) {
            ListWindow& list = sheet.lists[static_cast<size_t>(i)];
            for (const ListItem* item = list.items; item; item = item->next) {
                out += list.name.str() + ": " + item->name + " [" + item->original + "] lvl=" + item->levelText +
                       " cost=" + std::to_string(item->cost) + (item->flags & ItemNotInTotal ? " free" : "") +
                       (item->autoParentId ? " auto" : "") + (item->alias.empty() ? "" : " alias=" + item->alias);
                for (const ItemOption* option = item->options; option; option = option->next)
                    out += " " + option->name + "=" + option->value;
                out += "\n";
            }
        }
        std::optional<std::string> payload = writeSheetPayload(sheet, TokenForm::Text);
        size_t define = payload ? payload->find("define") : std::string::npos;
        out += define == std::string::npos ? "no definitions of its own\n"
                                           : payload->substr(define, payload->find("end", define) - define);
        return out;
    }
    std::string stateOf(const std::string& path) {
        auto sheet = loadSheetFile(path);
        return sheet ? state(*sheet) : "unreadable: " + allMessages();
    }
    static std::string text(const SheetUpdateReport& report) { return describeSheetUpdate(report); }
};

TEST_F(SheetUpdateVersions, CharactersTakenThroughThreeVersionsEqualThoseUpdatedOnceAndThoseMadeOnTheLast) {
    ship(Gale1);
    std::string open = build("open.chr");
    std::string twice = build("twice.chr");
    std::string once = build("once.chr");
    std::string tplTwice = build("twice.cst");
    std::string tplOnce = build("once.cst");
    auto window = loadSheetFile(open);
    ASSERT_NE(window, nullptr);
    windows = {window.get()};

    ship(gale2());
    // The open sheet computes with the data sheet read again, and its save leaves the copies to it.
    EXPECT_EQ(evaluated(*window, "Gust[3]"), "14");
    EXPECT_EQ(writeSheetPayload(*window, TokenForm::Text)->find("array"), std::string::npos);
    host.queueSetValue(1);
    SheetUpdateReport report = updateOpen(window, open);
    EXPECT_NE(text(report).find("Knacks: Sworn: gives Gear: Goggles (added)"), std::string::npos) << text(report);
    for (const std::string& path : {twice, tplTwice}) {
        host.queueSetValue(1);
        SheetUpdateReport closed;
        ASSERT_TRUE(updateSheetFile(path, closed)) << allMessages();
    }

    ship(gale3());
    for (const std::string& path : {twice, once, tplTwice, tplOnce}) {
        host.queueSetValue(1);
        SheetUpdateReport closed;
        ASSERT_TRUE(updateSheetFile(path, closed)) << allMessages();
        EXPECT_NE(text(closed).find("the sheet's level: now 2"), std::string::npos) << path << "\n" << text(closed);
        if (path == once)
            EXPECT_NE(text(closed).find("Gear: Harness takes the option Painted the new text gives"), std::string::npos)
                << text(closed);
    }
    host.queueSetValue(1);
    report = updateOpen(window, open);
    EXPECT_TRUE(report.saves()) << text(report);
    host.messages.clear();

    std::string made = build("made.chr");
    std::string madeTemplate = build("made.cst");
    std::string expected = stateOf(made);
    // By hand on version 3: Lucky 3 costs 14, Sworn 2, Keen Eye 6; Kiting 3 is 9*2; the painted
    // harness 7.
    for (const char* value : {"level 2\n", "KnackCost = 22\n", "CraftCost = 18\n", "GearCost = 7\n", "Gust[3] = 14\n",
                              "Tri(3) = 9\n", "WingColour = Blue\n", "Painted=+1", "var WingColour"})
        EXPECT_NE(expected.find(value), std::string::npos) << value << "\n" << expected;
    for (const char* value : {"array", "func"})  // the data sheet's definitions are not the sheet's own
        EXPECT_EQ(expected.find(value), std::string::npos) << value << "\n" << expected;
    EXPECT_EQ(state(*window), expected);
    EXPECT_EQ(stateOf(twice), expected);
    EXPECT_EQ(stateOf(once), expected);
    EXPECT_EQ(stateOf(tplTwice), stateOf(madeTemplate));
    EXPECT_EQ(stateOf(tplOnce), stateOf(madeTemplate));
    EXPECT_TRUE(host.messages.empty()) << allMessages();  // no level warning on opening any of them
}

// Cancel in the question of a changed automatic-items text: what the run made goes again and the
// owner keeps the text its items follow, so the next update asks again.
TEST_F(SheetUpdateVersions, ACancelledQuestionTakesBackTheHalfDoneRunAndTheNextUpdateAsksAgain) {
    ship(Gale1);
    std::string path = build("aeris.chr");
    ship(gale2());
    std::string before = stateOf(path);
    host.setValueRequests.clear();
    SheetUpdateReport cancelled;  // no answer queued: the question is cancelled
    ASSERT_TRUE(updateSheetFile(path, cancelled)) << allMessages();
    EXPECT_NE(text(cancelled).find("Knacks: Sworn: the question was cancelled; its automatic items are left as they "
                                   "were"),
              std::string::npos)
        << text(cancelled);
    EXPECT_TRUE(cancelled.changed.empty()) << text(cancelled);  // nothing else changed: not saved
    EXPECT_FALSE(std::filesystem::exists(backupNameOf(path)));
    ASSERT_EQ(host.setValueRequests.size(), 1u);
    // The question names the sheet and the item and starts on the sheet's answer.
    EXPECT_EQ(host.setValueRequests[0].context, "aeris.chr, Knacks: Sworn");
    EXPECT_EQ(host.setValueRequests[0].initial, 1);
    std::string after = stateOf(path);
    EXPECT_EQ(after.find("Goggles"), std::string::npos) << after;
    EXPECT_EQ(after, before);

    host.queueSetValue(1);
    SheetUpdateReport answered;
    ASSERT_TRUE(updateSheetFile(path, answered)) << allMessages();
    EXPECT_NE(text(answered).find("Knacks: Sworn: gives Gear: Goggles (added)"), std::string::npos) << text(answered);
}

// A sheet made on a newer version is not brought down to older data sheets; one made on an older
// version takes their level, for that alone when nothing else changed.
TEST_F(SheetUpdateVersions, TheLevelComesUpWithTheDataSheetsAndANewerSheetIsNotUpdated) {
    ship(gale3());
    std::string newer = build("eira.chr");
    ship(Gale1);  // no "Level Mismatch": the only data sheet read again gives its own level
    std::string older = build("bram.chr");
    EXPECT_TRUE(host.messages.empty()) << allMessages();
    std::ifstream in(newer, std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), {});
    SheetUpdateReport refused;
    ASSERT_TRUE(updateSheetFile(newer, refused)) << allMessages();
    EXPECT_EQ(text(refused), "Not updated: the sheet is level 2, the loaded data sheets are level 1 (the sheet is "
                             "left as it was).\n");
    std::ifstream again(newer, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), stored);
    EXPECT_TRUE(host.messages.empty()) << allMessages();

    ship(edited(Gale1, {{"level 1", "level 2"}}));
    host.messages.clear();
    EXPECT_NE(stateOf(older), "");  // opened as it is, it points to the update
    ASSERT_EQ(host.messages.size(), 1u) << allMessages();
    EXPECT_NE(host.messages[0].text.find("(1) is less than the level of the game system (2)"), std::string::npos);
    EXPECT_NE(host.messages[0].text.find("Utilities | Update Character Sheets"), std::string::npos);
    host.messages.clear();
    SheetUpdateReport raised;
    ASSERT_TRUE(updateSheetFile(older, raised)) << allMessages();
    EXPECT_EQ(text(raised), "Brought up to date:\n    the sheet's level: now 2, the level of the loaded data sheets "
                            "(it was 1)\n");
    EXPECT_TRUE(raised.changed.empty()) << "no item differs";
    EXPECT_TRUE(std::filesystem::exists(backupNameOf(older)));
    EXPECT_EQ(stateOf(older).rfind("level 2\n", 0), 0u);
    EXPECT_TRUE(host.messages.empty()) << allMessages();  // neither the update nor the opening warns
}

// A fixed-cost item that is levelled now starts at the master's level, as adding it would.
TEST_F(SheetUpdateVersions, AFixedCostItemMadeLevelledTakesTheMastersLevel) {
    ship(Gale1);
    std::string path = build("bram.chr", "add Knacks.Weather Nose;\n");
    ship(edited(Gale1, {{"item \"Weather Nose\"\n\t\tcost 5", "item \"Weather Nose\"\n\t\tlevel \"1\"\n\t\tformula "
                                                               "\"x*5\""}}));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_NE(text(report).find("Knacks: Weather Nose: formula, level"), std::string::npos) << text(report);
    std::string updated = stateOf(path);
    std::string made = stateOf(build("made.chr", "add Knacks.Weather Nose;\n"));
    EXPECT_NE(made.find("Weather Nose [Weather Nose] lvl=1 cost=5"), std::string::npos) << made;
    EXPECT_EQ(updated, made);
}

// Renames reach the sheets whose names the player kept, a list merged into another finds its
// items there, and a name the player gave stays.
TEST_F(SheetUpdateVersions, RenamesAndMovesReachTheItemsWhoseNamesThePlayerKept) {
    std::string withStunts = edited(Gale1, {{"cat \"Gear\"", "cat \"Stunts\"\n\titem \"Loop\"\n\t\tcost 3\nend\ncat \"Gear\""}});
    ship(withStunts);
    std::string path = writePacked("cass.chr", edited(Blank, {{"list \"Gear\"", "list \"Stunts\"\n\tcatname \"Stunts\"\n\tvar "
                                                                               "StuntCost 0\nend\nlist \"Gear\""}}));
    {
        auto sheet = loadSheetFile(path);
        ASSERT_NE(sheet, nullptr) << allMessages();
        ASSERT_EQ(runSheetScript(sheet.get(), nullptr, "c.scp",
                                 "add Knacks.Weather Nose;\nadd Knacks.Keen Eye;\nadd Stunts.Loop;\n"
                                 "add Crafts.Kiting [Kite-Dancing] = 2;\n"),
                  1)
            << allMessages();
        ASSERT_TRUE(saveSheet(*sheet, path));
    }
    // The next version renames two items, gives one an alias and merges Stunts into Tricks.
    ship(edited(Gale1, {{"item \"Weather Nose\"", "item \"Storm Nose\"\n\t\toriginal \"Weather Nose\""},
                        {"item \"Keen Eye\"", "item \"Keen Eye\"\n\t\talias \"Hawk Eye\""},
                        {"item \"Kiting\"", "item \"Kite-Flying\"\n\t\toriginal \"Kiting\""},
                        {"cat \"Crafts\"", "cat \"Tricks\"\n\titem \"Loop\"\n\t\tcost 4\nend\ncat \"Crafts\""}}));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    std::string said = text(report);
    for (const char* line : {"Knacks: Weather Nose: name (now Storm Nose)", "Knacks: Keen Eye: alias",
                             "Stunts: Loop: now a Tricks item", "Stunts: Loop: cost",
                             "Kite-Dancing: the data sheet now calls it Kite-Flying; the sheet keeps its name"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    EXPECT_EQ(said.find("No master item"), std::string::npos) << said;
    std::string after = stateOf(path);
    for (const char* line : {"Knacks: Storm Nose [Weather Nose]", "Crafts: Kite-Dancing [Kiting]", "Stunts: Loop [Loop] lvl= cost=4"})
        EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    auto sheet = loadSheetFile(path);
    ASSERT_NE(sheet, nullptr);
    ListWindow* knacks = findList(sheet.get(), "Knacks");
    ASSERT_NE(knacks, nullptr);
    ASSERT_NE(findItem(knacks->items, "Keen Eye"), nullptr);
    EXPECT_EQ(findItem(knacks->items, "Keen Eye")->alias, "Hawk Eye");
}

// A name and an alias the author changes in two successive versions: a sheet that still holds the
// first version's name takes the last one, as made there; one that took the middle version's (by
// an update or made on it) cannot tell that from a name or alias the player gave, so it keeps it and
// each later update says what the data sheet now gives, as it does for the player's own.
TEST_F(SheetUpdateVersions, ANameOrAliasChangedTwiceIsTakenWhereTheSheetHoldsTheFirstAndNotedElsewhere) {
    auto version = [](const char* name, const char* alias) {
        return edited(Gale1, {{"item \"Weather Nose\"", "item \"" + std::string(name) + "\"\n\t\toriginal \"Weather Nose\""},
                              {"item \"Keen Eye\"", "item \"Keen Eye\"\n\t\talias \"" + std::string(alias) + "\""}});
    };
    auto kept = [](const char* name) { return "add Knacks." + std::string(name) + ";\nadd Knacks.Keen Eye;\n"; };
    const char* own = "add Knacks.Weather Nose [Sniffer];\nadd Knacks.Keen Eye; set $@alias = \"Eagle Eye\";\n";
    ship(Gale1);
    std::string once = build("once.chr", kept("Weather Nose").c_str());
    std::string twice = build("twice.chr", kept("Weather Nose").c_str());
    std::string player = build("player.chr", own);
    ship(version("Storm Nose", "Hawk Eye"));
    std::string middle = build("middle.chr", kept("Storm Nose").c_str());
    for (const std::string& path : {twice, player}) {
        SheetUpdateReport report;
        ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    }
    // Updated, the sheet holds what one made on this version holds.
    EXPECT_EQ(stateOf(twice), stateOf(middle));
    ship(version("Gale Nose", "Falcon Eye"));
    struct Case {
        std::string path;
        const char* name;
        const char* alias;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases = {
        {once, "Gale Nose", "Falcon Eye", {}},
        {twice, "Storm Nose", "Hawk Eye",
         {"Storm Nose: the data sheet now calls it Gale Nose; the sheet keeps its name",
          "Keen Eye: the data sheet now gives it the alias Falcon Eye; the sheet keeps its alias Hawk Eye"}},
        {middle, "Storm Nose", "Hawk Eye",
         {"Storm Nose: the data sheet now calls it Gale Nose; the sheet keeps its name",
          "Keen Eye: the data sheet now gives it the alias Falcon Eye; the sheet keeps its alias Hawk Eye"}},
        {player, "Sniffer", "Eagle Eye",
         {"Sniffer: the data sheet now calls it Gale Nose; the sheet keeps its name",
          "Keen Eye: the data sheet now gives it the alias Falcon Eye; the sheet keeps its alias Eagle Eye"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SheetUpdateReport report;
        ASSERT_TRUE(updateSheetFile(c.path, report)) << allMessages();
        EXPECT_EQ(report.notes, c.notes) << text(report);
        auto sheet = loadSheetFile(c.path);
        ASSERT_NE(sheet, nullptr) << allMessages();
        ListWindow* knacks = findList(sheet.get(), "Knacks");
        ASSERT_NE(knacks, nullptr);
        const ListItem* nose = findItemByAnyName(knacks->items, "Weather Nose");
        const ListItem* eye = findItem(knacks->items, "Keen Eye");
        ASSERT_TRUE(nose && eye) << state(*sheet);
        EXPECT_EQ(nose->name, c.name);
        EXPECT_EQ(eye->alias, c.alias);
    }
    // Taken in one step, the sheet is the one made on the last version.
    EXPECT_EQ(stateOf(once), stateOf(build("made.chr", kept("Gale Nose").c_str())));
}

// A requirement of an item the new version left alone that fails because another item changed is
// named with the refusals.
TEST_F(SheetUpdateVersions, ARequirementAnotherItemsChangeBreaksIsListed) {
    std::string before = edited(Gale1, {{"item \"Keen Eye\"\n\t\tcost 6", "item \"Keen Eye\"\n\t\tcost 6\n\t\tprereq "
                                                                            "\"Crafts:Kiting>=2::Keen Eye needs Kiting 2.\""},
                                        {"\t\tcost 2\n", "\t\tcost 2\n\t\tadj \"Kite+1\"\n"}});
    ship(before);
    std::string path = build("fenn.chr", "add Crafts.Kiting = 1;\nadd Knacks.Sworn;\nadd Knacks.Keen Eye;\n");
    ship(edited(before, {{"\t\tadj \"Kite+1\"\n", ""}}));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_EQ(report.refused, (std::vector<std::string>{"Knacks: Keen Eye: requirement: Keen Eye needs Kiting 2."}))
        << text(report);
}

// A data-sheet function that calls itself: one message for the sheet that names it and its line,
// none for the formulas that call it, and the update leaves the sheet alone.
TEST_F(SheetUpdateVersions, ADataSheetFunctionThatCallsItselfIsNamedOnceAndStopsTheUpdate) {
    ship(Gale1);
    std::string path = build("dell.chr", "add Crafts.Kiting = 2;\n");
    writePacked("gale.cds", edited(Gale1, {{"{ return n*(n+1)/2; }", "{ return Tri(n)*1; }"}}));
    loadDataSheet((dir / "gale.cds").string(), "gale.cds");
    host.messages.clear();
    {
        auto sheet = loadSheetFile(path);
        ASSERT_NE(sheet, nullptr) << allMessages();
    }
    ASSERT_EQ(host.messages.size(), 1u) << allMessages();
    for (const char* part : {"dell.chr", "Tri(n)", "(gale.cds, line 7)"})
        EXPECT_NE(host.messages[0].text.find(part), std::string::npos) << part << "\n" << allMessages();
    std::ifstream in(path, std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), {});
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_EQ(text(report).rfind("Not updated: the data sheets' definition Tri(n) cannot be made (gale.cds, line 7)", 0),
              0u)
        << text(report);
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), stored);
}

}  // namespace
}  // namespace scrivan::test
