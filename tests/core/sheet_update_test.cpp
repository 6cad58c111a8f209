// Updating a sheet's items to the master items of the loaded data sheets: a sheet saved against an
// old definition (one that no longer compiles among them) reads with the new one and keeps the
// player's choices; an item without a master item is reported and kept; the file is saved with
// its backup, and a sheet already up to date is left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/registry_settings.h"
#include "core/data_sheet_test_support.h"
#include "files/files.h"
#include "gamesystem/data_sheet_list.h"
#include "items/item_values.h"
#include "rules/sheet_update.h"
#include "script/script_runs.h"
#include "script/script_services.h"
#include "sheet/records.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

// Today's data sheet: Herblore costs twice its level, offers three focuses and asks for Tracking.
constexpr const char* DataSheet = R"("Data Sheet file v. 1"
gamesystem Updland
level 1
version 244
cat "Skills"
	item "Herblore"
		varname "HERB"
		level "1"
		formula "x*2"
		checkexp "x>=1 and x<=5"
		notes "Knowing the marsh plants."
		opt
			text "Focus" "?:1;Roots,1;Leaves,2;Bark,3"
			text "Named" "??;;;;"
			percent "Guild Mark" "?+0;+50%"
		end
		prereq "Skills:Tracking"
	item "Tracking"
		varname "TRK"
		level "1"
		formula "x*3"
end
options
	list "Extras"
		text "Practised" "yes"
	end
end
end
)";

// A character saved when Herblore's formula was written without its closing parenthesis: the
// player renamed it, raised it to 3, chose Leaves, named it, switched the guild mark on, wrote a
// note, added an option of the option lists and one of their own; Mystery comes from no data sheet.
constexpr const char* Sheet = R"("Character Sheet file v. 1"
version 244
gamesystem Updland
level 1
datafile "updland.cds" end
list "Skills"
	catname "Skills"
	var SkillCost 0
	item "Herb-Craft"
		original "Herblore"
		varname "HERB"
		level "3"
		cost 0
		formula "x*(2"
		checkexp "x>=1 and x<=3"
		notes "Learnt from Gran."
		opt
			text "Focus" "?:2;Roots,1;Leaves,2"
			text "Named" "??Old Willow;Old Willow;;;"
			percent "Guild Mark" "?+1;+50%"
			text "Jotting" "written by the player"
			text "Practised" "yes"
		end
	item "Mystery"
		cost 4
end
end
)";

class SheetUpdate : public DataSheetTest {
protected:
    void SetUp() override {
        DataSheetTest::SetUp();
        installItemValueEngine();
        writePacked("updland.cds", DataSheet);
        sheetPath = writePacked("hero.chr", Sheet);
    }

    static const ListItem* item(FileInfo& sheet, const char* name) {
        ListWindow* list = test::found(findList(&sheet, "Skills"), "Skills");
        return list ? findItem(list->items, name) : nullptr;
    }
    static std::string options(const ListItem& item) {
        std::string out;
        for (const ItemOption* option = item.options; option; option = option->next)
            out += option->name + "=" + option->value + "|";
        return out;
    }

    std::string sheetPath;
};

TEST_F(SheetUpdate, ASheetStuckOnABrokenDefinitionReadsWithTheNewOneAndKeepsTheChoices) {
    // As stored, the sheet opens with its Herblore item kept as it was and one message: its
    // formula does not compile.
    {
        auto stuck = loadSheetFile(sheetPath);
        ASSERT_NE(stuck, nullptr) << allMessages();
        ASSERT_NE(item(*stuck, "Herb-Craft"), nullptr);
        EXPECT_EQ(item(*stuck, "Herb-Craft")->formula, "x*(2");
        EXPECT_NE(allMessages().find("Unable to set list item 'Herb-Craft' for list 'Skills'"), std::string::npos)
            << allMessages();
    }
    host.messages.clear();

    SheetUpdateReport report;
    std::ifstream in(sheetPath, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UpdatedSheet sheet = readUpdatedSheet(bytes, "hero.chr", FileCharacterSheet, report);
    ASSERT_NE(sheet, nullptr) << allMessages();
    EXPECT_TRUE(host.messages.empty()) << allMessages();

    const ListItem* herb = item(*sheet, "Herb-Craft");
    ASSERT_NE(herb, nullptr);
    EXPECT_EQ(herb->formula, "x*2");
    EXPECT_EQ(herb->checkExpression, "x>=1 and x<=5");
    EXPECT_EQ(herb->requirements, "Skills:Tracking");
    EXPECT_EQ(herb->levelText, "3");
    EXPECT_EQ(herb->cost, 6);
    EXPECT_EQ(herb->notes, "Learnt from Gran.");
    EXPECT_EQ(herb->original, "Herblore");
    EXPECT_EQ(options(*herb), "Focus=?:2;Roots,1;Leaves,2;Bark,3|Named=??Old Willow;Old Willow;;;|"
                              "Guild Mark=?+1;+50%|Jotting=written by the player|Practised=yes|");
    ASSERT_NE(item(*sheet, "Mystery"), nullptr);
    EXPECT_EQ(item(*sheet, "Mystery")->cost, 4);

    EXPECT_EQ(report.changed,
              (std::vector<std::string>{"Skills: Herb-Craft: formula, check, options, requirements"}));
    EXPECT_EQ(report.unmatched, (std::vector<std::string>{"Skills: Mystery"}));
    EXPECT_EQ(report.refused, (std::vector<std::string>{"Skills: Herb-Craft: requirement: Skills: Tracking"}));
    EXPECT_EQ(report.notes, (std::vector<std::string>{
                                "Herb-Craft: option Jotting is kept, though neither the master item nor the "
                                "option lists offer it"}));
}

// A master item may stand inside a sublist of its master list, also one added as a whole list: it
// is found by its original name there, before an item of that name elsewhere that another data
// sheet gave.
TEST_F(SheetUpdate, AMasterItemInsideAWholeListIsFoundByItsOriginalName) {
    std::string text = DataSheet;
    text.insert(text.find("end\noptions"), "\tsublist \"Kits\"\n\t\taddwholelist\n\t\tcost 2\n"
                                          "\t\titem \"Snare\"\n\t\t\tvarname \"SNR\"\n\t\t\tlevel \"1\"\n"
                                          "\t\t\tformula \"x*4\"\n\t\tend\n");
    writePacked("updland.cds", text.c_str());
    std::string sheetText = Sheet;
    sheetText.insert(sheetText.find("\titem \"Mystery\""),
                     "\titem \"Snare\"\n\t\tvarname \"SNR\"\n\t\tlevel \"2\"\n\t\tformula \"x\"\n");
    std::string path = writePacked("trapper.chr", sheetText.c_str());
    SheetUpdateReport report;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UpdatedSheet sheet = readUpdatedSheet(bytes, "trapper.chr", FileCharacterSheet, report);
    ASSERT_NE(sheet, nullptr) << allMessages();
    const ListItem* snare = item(*sheet, "Snare");
    ASSERT_NE(snare, nullptr);
    EXPECT_EQ(snare->formula, "x*4");
    EXPECT_EQ(snare->cost, 8);
    EXPECT_NE(std::find(report.changed.begin(), report.changed.end(), "Skills: Snare: formula"), report.changed.end())
        << describeSheetUpdate(report);
    EXPECT_EQ(report.unmatched, (std::vector<std::string>{"Skills: Mystery"}));
}

TEST_F(SheetUpdate, AChoiceTheMasterNoLongerOffersIsNotedAndTheMastersDefaultStands) {
    std::string text = DataSheet;
    text.replace(text.find("Leaves,2;"), 9, "");
    writePacked("updland.cds", text);
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(sheetPath, report)) << allMessages();
    auto sheet = loadSheetFile(sheetPath);
    ASSERT_NE(sheet, nullptr) << allMessages();
    EXPECT_EQ(options(*item(*sheet, "Herb-Craft")).substr(0, 26), "Focus=?:1;Roots,1;Bark,3|N");
    ASSERT_FALSE(report.notes.empty());
    EXPECT_EQ(report.notes[0], "Herb-Craft: the choice \"Leaves\" of Focus is no longer offered (it now holds "
                               "\"Roots\")");
}

TEST_F(SheetUpdate, TheFileIsSavedWithItsBackupAndASecondUpdateChangesNothing) {
    SheetUpdateReport first;
    ASSERT_TRUE(updateSheetFile(sheetPath, first)) << allMessages();
    EXPECT_EQ(first.changed.size(), 1u);
    std::string backup = backupNameOf(sheetPath);
    ASSERT_TRUE(std::filesystem::exists(backup));
    {
        auto before = loadSheetFile(backup);  // the backup is the file as it was
        ASSERT_NE(before, nullptr) << allMessages();
        EXPECT_EQ(item(*before, "Herb-Craft")->formula, "x*(2");
    }
    host.messages.clear();

    auto reopened = loadSheetFile(sheetPath);
    ASSERT_NE(reopened, nullptr) << allMessages();
    EXPECT_EQ(item(*reopened, "Herb-Craft")->formula, "x*2");
    EXPECT_EQ(item(*reopened, "Herb-Craft")->cost, 6);
    reopened.reset();

    std::filesystem::remove(backup);
    auto written = std::filesystem::last_write_time(sheetPath);
    SheetUpdateReport second;
    ASSERT_TRUE(updateSheetFile(sheetPath, second)) << allMessages();
    EXPECT_TRUE(second.changed.empty());
    EXPECT_EQ(second.unmatched, (std::vector<std::string>{"Skills: Mystery"}));
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_EQ(std::filesystem::last_write_time(sheetPath), written);
    EXPECT_EQ(describeSheetUpdate(second), "No master item (kept as it was):\n    Skills: Mystery\n"
                                           "\nNotes:\n    Herb-Craft: option Jotting is kept, though neither the "
                                           "master item nor the option lists offer it\n");
}

// A sheet the update leaves as it was (a new cost formula that does not compile, a data-sheet
// function that cannot be made) is told why, and nothing of what keeping or noting would have done.
TEST_F(SheetUpdate, ASheetLeftAsItWasGetsOnlyWhyInItsReport) {
    struct Case {
        const char* from;
        const char* to;
        const char* opening;
    };
    const Case cases[] = {
        {"formula \"x*2\"", "formula \"x*(4\"", "Not updated: a new definition does not compile"},
        {"version 244\n", "version 244\ndefine\n\tfunc \"Loop(n)\" \"{ return Loop(n)+1; }\"\nend\n",
         "Not updated: the data sheets' definition Loop(n) cannot be made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = DataSheet;
        writePacked("updland.cds", text.replace(text.find(c.from), std::strlen(c.from), c.to));
        loadDataSheet((dir / "updland.cds").string(), "updland.cds");
        SheetUpdateReport report;
        ASSERT_TRUE(updateSheetFile(sheetPath, report)) << allMessages();
        std::string described = describeSheetUpdate(report);
        EXPECT_EQ(described.rfind(c.opening, 0), 0u) << described;
        EXPECT_EQ(described.find("No master item"), std::string::npos) << described;
        EXPECT_EQ(described.find("Notes:"), std::string::npos) << described;
        EXPECT_FALSE(std::filesystem::exists(backupNameOf(sheetPath)));
        host.messages.clear();
    }
}

TEST_F(SheetUpdate, TheStartUpListIsWrittenInOrderAndAShorterListLeavesNoOldNamesBehind) {
    ASSERT_TRUE(writeStartupDataSheets({"a.mds", "b.cds", "c.cds"}));
    EXPECT_EQ(startupDataSheets(), (std::vector<std::string>{"a.mds", "b.cds", "c.cds"}));
    ASSERT_TRUE(writeStartupDataSheets({"c.cds"}));
    EXPECT_EQ(startupDataSheets(), (std::vector<std::string>{"c.cds"}));
    ASSERT_TRUE(writeStartupDataSheets({"c.cds", "d.cds"}));
    EXPECT_EQ(startupDataSheets(), (std::vector<std::string>{"c.cds", "d.cds"}));

    // The listing: the data sheets of the folder, which are loaded and into what, and the
    // start-up names, a missing one among them.
    ASSERT_TRUE(writeStartupDataSheets({"gone.cds", "updland.cds"}));
    writePacked("other.mds", "\"Data Sheet file v. 1\" gamesystem Elsewhere title \"Other things\" end\n");
    ASSERT_EQ(load("updland.cds"), 1);
    std::string rows;
    for (const DataSheetListing& row : listDataSheets())
        rows += row.fileName + " " + row.gameSystem + " " + (row.loaded ? "loaded" : "-") + " " +
                std::to_string(row.startup) + (row.exists ? "" : " missing") + " " + row.description + "\n";
    EXPECT_EQ(rows, "other.mds Elsewhere - -1 Other things\nupdland.cds Updland loaded 1 \ngone.cds  - 0 missing \n");
}

// Version 1 of a game system as its author ships it; each case below changes one part of one
// definition for version 2.
constexpr const char* Hearth = R"("Data Sheet file v. 1"
gamesystem Hearth
level 1
version 244
cat "Talents"
	item "Guild Seal"
		cost 5
		class "Seal"
		cat "Standing"
		size 200 100
	item "Oathbound"
		cost 6
		opt
			text "Oath" ""
			percent "Mark" "?+0;+50%"
		end
	item "Forgeborn"
		cost 10
		autoitems "?list:Kit;?charge;Kit:Hammer;Kit:Rope;"
	item "Iron Lungs"
		varname "LUNG"
		level "1"
		formula "x*4"
		checkexp "x>=1 and x<=3"
		default "1"
end
cat "Kit"
	item "Hammer"
		cost 3
	item "Tongs"
		cost 2
	item "Rope"
		cost 1
end
end
)";

constexpr const char* HearthSheet = R"("Character Sheet file v. 1"
version 244
gamesystem Hearth
level 1
datafile "hearth.cds" end
list "Talents"
	catname "Talents"
	var TalentCost 0
end
list "Kit"
	catname "Kit"
	var KitCost 0
end
end
)";

// The player's choices, made the same way on either version.
constexpr const char* Choices = "add Talents.Guild Seal;\n"
                                "add Talents.Oathbound;\n"
                                "option Oath = \"To guard the Ash Gate\";\n"
                                "add Talents.Forgeborn;\n"
                                "add Talents.Iron Lungs = 2;\n";

class SheetUpdateFollows : public DataSheetTest {
protected:
    void SetUp() override {
        DataSheetTest::SetUp();
        installItemValueEngine();
        installScriptServices();
    }

    // A character made with the choices on the data sheet as it is now, saved under the name.
    std::string build(const std::string& name, const std::string& choices = Choices) {
        std::string path = writePacked(name, HearthSheet);
        auto sheet = loadSheetFile(path);
        EXPECT_NE(sheet, nullptr) << allMessages();
        if (!sheet)
            return path;
        EXPECT_EQ(runSheetScript(sheet.get(), nullptr, "choices.scp", choices), 1) << allMessages();
        EXPECT_TRUE(saveSheet(*sheet, path)) << allMessages();
        std::filesystem::remove(backupNameOf(path));
        return path;
    }
    void ship(const std::string& text) {
        writePacked("hearth.cds", text);
        ASSERT_EQ(loadDataSheet((dir / "hearth.cds").string(), "hearth.cds"), 1) << allMessages();
    }
    static std::string version2(std::string text, const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }
    // The dump without the moment the sheet was made.
    std::string dumpOf(const std::string& path) {
        auto sheet = loadSheetFile(path);
        if (!sheet)
            return "unreadable: " + allMessages();
        std::string dump = dumpSheet(*sheet);
        size_t created = dump.find("info.created: ");
        return created == std::string::npos ? dump : dump.erase(created, dump.find('\n', created) - created);
    }
    static ListItem* itemOf(FileInfo& sheet, const char* list, const char* name) {
        ListWindow* found = findList(&sheet, list);
        return found ? findItem(found->items, name) : nullptr;
    }
};

// An update takes every part of a definition its master item holds: the updated character equals
// one made with the same choices on the new version, whichever part the author changed.
TEST_F(SheetUpdateFollows, AnUpdatedSheetEqualsOneMadeOnTheNewVersionWhicheverPartChanged) {
    struct Case {
        const char* part;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"cost", "cost 5", "cost 6"},
        {"formula", "formula \"x*4\"", "formula \"x*5\""},
        {"check", "x>=1 and x<=3", "x>=1 and x<=4"},
        {"class", "class \"Seal\"", "class \"Token\""},
        {"categories", "cat \"Standing\"", "cat \"Rank\""},
        {"edit dialog size", "size 200 100", "size 240 120"},
        {"flags", "class \"Seal\"", "class \"Seal\"\n\t\tnoviolation"},
        {"default", "default \"1\"", "default \"2\""},
        {"options", "+50%", "+60%"},
        {"automatic items", "Kit:Hammer;", "Kit:Tongs;"},
        {"automatic items", "?charge;", "?nocharge;"},
        {"requirements", "default \"1\"", "default \"1\"\n\t\tprereq \"Talents:Guild Seal\""},
        {"", "text \"Oath\" \"\"", "text \"Oath\" \"none\""},  // the typed oath stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        ship(Hearth);
        std::string updated = build("updated.chr");
        ship(version2(Hearth, c.from, c.to));
        SheetUpdateReport report;
        ASSERT_TRUE(updateSheetFile(updated, report)) << allMessages();
        EXPECT_TRUE(report.failed.empty());
        std::string lines;
        for (const std::string& line : report.changed)
            lines += line + "\n";
        if (*c.part)
            EXPECT_NE(lines.find(std::string(": ") + c.part), std::string::npos) << lines;
        else
            EXPECT_TRUE(report.changed.empty()) << lines;
        std::string made = build("made.chr");
        EXPECT_EQ(dumpOf(updated), dumpOf(made));
        EXPECT_TRUE(host.messages.empty()) << allMessages();
        host.messages.clear();
    }
}

TEST_F(SheetUpdateFollows, TheReportNamesTheAutomaticItemsThatWentAndCameAndTheOathKeptAgainstANewDefault) {
    ship(Hearth);
    std::string path = build("brenna.chr");
    ship(version2(version2(Hearth, "Kit:Hammer;", "Kit:Tongs;"), "text \"Oath\" \"\"", "text \"Oath\" \"none\""));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_EQ(report.automatic, (std::vector<std::string>{"Talents: Forgeborn: gives Kit: Tongs (added)",
                                                          "Talents: Forgeborn: no longer gives Kit: Hammer (deleted)"}));
    EXPECT_EQ(report.notes, (std::vector<std::string>{
                                "Oathbound: option Oath keeps \"To guard the Ash Gate\" (the new default is \"none\")"}));
    auto sheet = loadSheetFile(path);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(itemOf(*sheet, "Kit", "Hammer"), nullptr);
    ASSERT_NE(itemOf(*sheet, "Kit", "Tongs"), nullptr);
    EXPECT_EQ(itemOf(*sheet, "Kit", "Tongs")->autoParentId, itemOf(*sheet, "Talents", "Forgeborn")->autoId);
    EXPECT_NE(itemOf(*sheet, "Kit", "Rope"), nullptr);
}

TEST_F(SheetUpdateFollows, ATypedTextTheNewOptionCannotTakeIsNamedInTheReportAndTheItemsNotes) {
    ship(Hearth);
    std::string path = build("brenna.chr");
    ship(version2(Hearth, "text \"Oath\" \"\"", "text \"Oath\" \"?:1;Ash,1;Iron,2\""));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    const std::string note = "Oathbound: option Oath no longer takes the text \"To guard the Ash Gate\" (it is now a "
                             "choice holding \"Ash\")";
    EXPECT_EQ(report.notes, (std::vector<std::string>{note}));
    auto sheet = loadSheetFile(path);
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(itemOf(*sheet, "Talents", "Oathbound")->notes.find("option Oath no longer takes the text \"To guard "
                                                                 "the Ash Gate\""),
              std::string::npos)
        << itemOf(*sheet, "Talents", "Oathbound")->notes;
}

// Hearth with one more talent whose option has the given definition.
std::string withCharm(const std::string& option) {
    std::string text = Hearth;
    const std::string talents = "cat \"Talents\"\n";
    return text.insert(text.find(talents) + talents.size(),
                       "\titem \"Charm\"\n\t\tcost 2\n\t\topt\n\t\t\t" + option + "\n\t\tend\n");
}

// An option whose value changes its form (choice, switch, fill-in, amount, typed text, a value the
// data sheet fixes): the new form takes the player's value where it can hold it, and the sheet
// then equals one made with the same choice on the new version; a value it cannot hold is named
// in the report and in the item's notes.
TEST_F(SheetUpdateFollows, AValueThatChangesItsFormIsCarriedWhereTheNewFormHoldsItAndNamedWhereNot) {
    const std::string choice = "text \"Pick\" \"?:1;Still,Silence;Brine,Salt;Tide,Return\"";
    const std::string text = "text \"Pick\" \"\"";
    const std::string fillIn = "text \"Pick\" \"??;;;;\"";
    const std::string computed = "text \"Pick\" \"??;;x*2;;\"";
    const std::string toggle = "percent \"Pick\" \"?+0;+50%\"";
    const std::string amount = "adjdistlevel \"Pick\" \"LUNG+x\" \"0\"";
    const std::string fixed = "add \"Pick\" \"+1\"";
    const std::string once = "text \"Pick\" \"?@2+3\"";
    const std::string checked = "text \"Pick\" \"??;;;x<=3;At most 3\"";
    auto kept = [](const std::string& option) {  // the value is kept on conversion
        return "begin " + option + "\n\t\t\t\tkeepold\n\t\t\tend";
    };
    struct Case {
        std::string from, to, value;
        const char* note;  // empty: carried
    };
    const Case cases[] = {
        {choice, text, "Salt", ""},
        {text, choice, "Salt", ""},
        {text, choice, "Brine", ""},
        {choice, fillIn, "Salt", ""},
        {fillIn, text, "Gannet", ""},
        {amount, text, "2", ""},
        {text, amount, "3", ""},
        {fillIn, choice, "Return", ""},
        {choice, once, "Salt", ""},
        {toggle, once, "1", ""},
        {fillIn, once, "Gannet", ""},
        {text, checked, "2", ""},
        {kept(choice), kept(text), "Salt", ""},
        {kept(text), kept(choice), "Brine", ""},
        {text, choice, "Gold", "no longer takes the text \"Gold\" (it is now a choice holding \"Still\")"},
        {choice, toggle, "Salt", "no longer takes the choice \"Brine\" (it is now a switch holding \"off\")"},
        {toggle, text, "1", "no longer takes the switch \"on\" (it is now a text holding \"\")"},
        {toggle, choice, "1", "no longer takes the switch \"on\" (it is now a choice holding \"Still\")"},
        {text, amount, "lots", "no longer takes the text \"lots\" (it is now an amount holding \"0\")"},
        {choice, fixed, "Salt", "no longer takes the choice \"Brine\" (it is now a fixed value holding \"+1\")"},
        {text, computed, "4", "no longer takes the text \"4\" (it is now a fill-in holding \"\")"},
        {amount, toggle, "2", "no longer takes the amount \"2\" (it is now a switch holding \"off\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to + " with " + c.value);
        const std::string choices = "add Talents.Charm;\noption Pick = \"" + c.value + "\";\n";
        ship(withCharm(c.from));
        std::string updated = build("updated.chr", choices);
        ship(withCharm(c.to));
        SheetUpdateReport report;
        ASSERT_TRUE(updateSheetFile(updated, report)) << allMessages();
        EXPECT_EQ(report.changed, (std::vector<std::string>{"Talents: Charm: options"}));
        if (!*c.note) {
            EXPECT_EQ(dumpOf(updated), dumpOf(build("made.chr", choices)));
            ASSERT_EQ(report.notes.size(), 1u);
            EXPECT_NE(report.notes[0].find(": it keeps "), std::string::npos) << report.notes[0];
        } else {
            const std::string note = std::string("option Pick ") + c.note;
            EXPECT_EQ(report.notes, (std::vector<std::string>{"Charm: " + note}));
            auto sheet = loadSheetFile(updated);
            ASSERT_NE(sheet, nullptr) << allMessages();
            ListItem* charm = itemOf(*sheet, "Talents", "Charm");
            ASSERT_NE(charm, nullptr);
            EXPECT_EQ(charm->notes, "Update: " + note + "\r\n");
            std::string dumped = dumpOf(build("made.chr", "add Talents.Charm;\n"));
            EXPECT_NE(dumped.find(charm->options->value), std::string::npos) << charm->options->value;
        }
        EXPECT_TRUE(host.messages.empty()) << allMessages();
        host.messages.clear();
    }
}

// An option the player took from an option list follows the list's new definition as an option of
// the master item does: the value the list gives changes (named in the report), a switch keeps the
// state the player set.
TEST_F(SheetUpdateFollows, AnOptionTakenFromAnOptionListFollowsTheListAndTheChangeIsNamed) {
    auto finish = [](const char* etched, const char* gilt) {
        const std::string rope = "\titem \"Rope\"\n\t\tcost 1\nend\n";
        return version2(Hearth, rope,
                        rope + "options\n\tlist \"Finish\"\n\t\tadd \"Etched\" \"" + etched +
                            "\"\n\t\tpercent \"Gilt\" \"?+0;" + gilt + "\"\n\tend\nend\n");
    };
    const std::string choices = "add Kit.Hammer;\noption Etched;\noption Gilt = \"1\";\n";
    ship(finish("+1", "+50%"));
    std::string updated = build("updated.chr", choices);
    ship(finish("+2", "+60%"));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(updated, report)) << allMessages();
    EXPECT_EQ(report.changed, (std::vector<std::string>{"Kit: Hammer: options"}));
    EXPECT_EQ(report.notes, (std::vector<std::string>{
                                "Hammer: option Etched now gives \"+2\" as the option list does (it gave \"+1\")",
                                "Hammer: option Gilt now gives \"+60%\" as the option list does (it gave \"+50%\")"}));
    EXPECT_EQ(dumpOf(updated), dumpOf(build("made.chr", choices)));

    SheetUpdateReport again;
    ASSERT_TRUE(updateSheetFile(updated, again)) << allMessages();
    EXPECT_EQ(describeSheetUpdate(again), "No items changed.\n");

    // The list no longer holds Etched: the option stays with its value, and the note says where it
    // is no longer offered.
    ship(version2(finish("+2", "+60%"), "\t\tadd \"Etched\" \"+2\"\n", ""));
    SheetUpdateReport dropped;
    ASSERT_TRUE(updateSheetFile(updated, dropped)) << allMessages();
    EXPECT_EQ(dropped.notes, (std::vector<std::string>{"Hammer: option Etched is kept, though neither the master "
                                                       "item nor the option lists offer it"}));
    auto sheet = loadSheetFile(updated);
    ASSERT_NE(sheet, nullptr) << allMessages();
    EXPECT_EQ(itemOf(*sheet, "Kit", "Hammer")->options->value, "+2");
}

// The qualifier the player writes on an option in the item's option dialog is the player's: it stays
// when the option's definition changes.
TEST_F(SheetUpdateFollows, AnOptionsQualifierThePlayerWroteStaysWhenTheOptionChanges) {
    struct Case {
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"text \"Pick\" \"\"", "text \"Pick\" \"none\""},
        {"text \"Pick\" \"?:1;Still,Silence;Brine,Salt\"", "text \"Pick\" \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        ship(withCharm(c.from));
        std::string path = build("updated.chr", "add Talents.Charm;\noption Pick = \"Salt\";\n");
        {
            auto sheet = loadSheetFile(path);
            ASSERT_NE(sheet, nullptr) << allMessages();
            itemOf(*sheet, "Talents", "Charm")->options->qualifier = "of the drowned bell";
            ASSERT_TRUE(saveSheet(*sheet, path)) << allMessages();
        }
        ship(withCharm(c.to));
        SheetUpdateReport report;
        ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
        auto sheet = loadSheetFile(path);
        ASSERT_NE(sheet, nullptr) << allMessages();
        EXPECT_EQ(itemOf(*sheet, "Talents", "Charm")->options->qualifier, "of the drowned bell");
        EXPECT_EQ(itemOf(*sheet, "Talents", "Charm")->options->value, "Salt");
        host.messages.clear();
    }
}

// A fill-in the new version gives another formula or check computes the player's typed value with
// the new formula, as a fill-in typed on the new version does, and a value its new check refuses is
// kept and listed with the check's message.
TEST_F(SheetUpdateFollows, AFillInTakesItsNewFormulaAndItsNewCheckIsAsked) {
    struct Case {
        const char* from;
        const char* to;
        const char* typed;
        const char* refused;  // empty: the check holds
    };
    const Case cases[] = {
        {"??;;x*2;;", "??;;x*3;;", "4", ""},
        {"??;;;;", "??;;x+1;;", "4", ""},
        {"??;;;;", "??;;;x<=3;At most 3", "5", "Talents: Charm: option Pick 5: At most 3"},
        {"??;;x*2;;", "??;;x*3;c<=9;At most 9", "4", "Talents: Charm: option Pick 4: At most 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        const std::string choices = std::string("add Talents.Charm;\noption Pick = \"") + c.typed + "\";\n";
        ship(withCharm(std::string("text \"Pick\" \"") + c.from + "\""));
        std::string updated = build("updated.chr", choices);
        ship(withCharm(std::string("text \"Pick\" \"") + c.to + "\""));
        SheetUpdateReport report;
        ASSERT_TRUE(updateSheetFile(updated, report)) << allMessages();
        EXPECT_TRUE(host.messages.empty()) << allMessages();  // nothing is asked
        EXPECT_EQ(report.changed, (std::vector<std::string>{"Talents: Charm: options"}));
        EXPECT_EQ(report.refused, *c.refused ? std::vector<std::string>{c.refused} : std::vector<std::string>{});
        auto sheet = loadSheetFile(updated);
        ASSERT_NE(sheet, nullptr) << allMessages();
        std::string made = build("made.chr", choices);
        host.messages.clear();  // the script's own refusal of the checked value
        auto fresh = loadSheetFile(made);
        ASSERT_NE(fresh, nullptr) << allMessages();
        EXPECT_EQ(itemOf(*sheet, "Talents", "Charm")->options->value, itemOf(*fresh, "Talents", "Charm")->options->value);
        host.messages.clear();
    }
}

// An option the owner's automatic-items text sets ("?opt:Etched=3") holds the owner's value, not the
// option list's: an update that changes nothing of it leaves it as a new character has it, and a
// new value the owner's text gives reaches the items it gives again.
TEST_F(SheetUpdateFollows, AnOptionValueTheOwnersTextSetsIsKeptAgainstTheOptionListAndFollowsTheText) {
    auto kit = [](const char* etched, const char* tongs) {
        const std::string rope = "\titem \"Rope\"\n\t\tcost 1\nend\n";
        std::string text = version2(version2(Hearth, "?charge;", std::string("?charge;?opt:Etched=") + etched + ";"),
                                    rope, rope + "options\n\tlist \"Finish\"\n\t\tadd \"Etched\" \"+1\"\n\tend\nend\n");
        return version2(text, "\titem \"Tongs\"\n\t\tcost 2\n", std::string("\titem \"Tongs\"\n\t\tcost ") + tongs + "\n");
    };
    const std::string choices = "add Talents.Forgeborn;\n";
    ship(kit("3", "2"));
    std::string updated = build("updated.chr", choices);
    ship(kit("3", "3"));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(updated, report)) << allMessages();
    EXPECT_EQ(describeSheetUpdate(report), "No items changed.\n");
    EXPECT_EQ(dumpOf(updated), dumpOf(build("made.chr", choices)));

    ship(kit("4", "3"));
    SheetUpdateReport next;
    ASSERT_TRUE(updateSheetFile(updated, next)) << allMessages();
    EXPECT_EQ(next.automatic, (std::vector<std::string>{
                                  "Talents: Forgeborn: Kit: Hammer: option Etched now \"4\" as the new text gives (it was \"3\")",
                                  "Talents: Forgeborn: Kit: Rope: option Etched now \"4\" as the new text gives (it was \"3\")"}));
    EXPECT_EQ(dumpOf(updated), dumpOf(build("made.chr", choices)));

    // The same for an option the master item offers itself, when the master item changes.
    auto heft = [](const char* hammer) {
        std::string text = version2(Hearth, "Kit:Hammer;", "?opt:Heft=5;Kit:Hammer;?zopt;");
        return version2(text, "\titem \"Hammer\"\n\t\tcost 3\n",
                        std::string("\titem \"Hammer\"\n\t\tcost ") + hammer + "\n\t\topt\n\t\t\tadd \"Heft\" \"+1\"\n\t\tend\n");
    };
    ship(heft("3"));
    std::string owned = build("owned.chr", choices);
    ship(heft("4"));
    SheetUpdateReport own;
    ASSERT_TRUE(updateSheetFile(owned, own)) << allMessages();
    EXPECT_EQ(own.changed, (std::vector<std::string>{"Kit: Hammer: cost"}));
    EXPECT_EQ(dumpOf(owned), dumpOf(build("made.chr", choices)));
}

// An automatic item the update adds is checked as the items it changes are: its own requirement
// that the sheet does not meet is listed.
TEST_F(SheetUpdateFollows, ANewAutomaticItemWhoseRequirementFailsIsListed) {
    ship(Hearth);
    std::string path = build("mave.chr");
    ship(version2(version2(Hearth, "Kit:Rope;", "Kit:Rope;Kit:Tongs;"),
                  "\titem \"Tongs\"\n\t\tcost 2\n",
                  "\titem \"Tongs\"\n\t\tcost 2\n\t\tprereq \"Talents:Iron Lungs>=3::Tongs need Iron Lungs 3.\"\n"));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_EQ(report.automatic, (std::vector<std::string>{"Talents: Forgeborn: gives Kit: Tongs (added)"}));
    EXPECT_EQ(report.refused, (std::vector<std::string>{"Kit: Tongs: requirement: Tongs need Iron Lungs 3."}));
}

TEST_F(SheetUpdateFollows, ARequirementNowFailedAndALevelTheNewCheckRefusesAreListedWithTheirMessages) {
    ship(Hearth);
    std::string path = build("ysolde.chr");
    std::string next = version2(Hearth, "x>=1 and x<=3\"", "x>=1 and x<=1\"\n\t\tcheckmsg \"One rank at most.\"");
    next = version2(next, "default \"1\"", "default \"1\"\n\t\tprereq \"Kit:Tongs::Iron Lungs needs Tongs.\"");
    ship(next);
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_EQ(report.refused, (std::vector<std::string>{"Talents: Iron Lungs: level 2: One rank at most.",
                                                        "Talents: Iron Lungs: requirement: Iron Lungs needs Tongs."}));
    EXPECT_NE(describeSheetUpdate(report).find("Not allowed by the new definitions (to mend):\n    Talents: Iron Lungs: "
                                               "level 2: One rank at most.\n"),
              std::string::npos);
}

TEST_F(SheetUpdateFollows, ADefinitionThatDoesNotCompileLeavesTheSheetAsItWasAndNamesTheDataSheetLine) {
    ship(Hearth);
    std::string path = build("ysolde.chr");
    std::ifstream before(path, std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(before)), {});
    ship(version2(version2(Hearth, "formula \"x*4\"", "formula \"x*4+\""), "cost 5", "cost 6"));
    host.messages.clear();
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_TRUE(host.messages.empty()) << allMessages();  // no box naming the character file
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].rfind("Talents: Iron Lungs: the cost formula \"x*4+\" does not compile: ", 0), 0u)
        << report.failed[0];
    EXPECT_NE(report.failed[0].find("(hearth.cds, line 20)"), std::string::npos) << report.failed[0];
    EXPECT_EQ(describeSheetUpdate(report).rfind("Not updated: ", 0), 0u) << describeSheetUpdate(report);
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), stored);
    EXPECT_FALSE(std::filesystem::exists(backupNameOf(path)));
}

}  // namespace
}  // namespace scrivan::test
