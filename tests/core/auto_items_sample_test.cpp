// The backgrounds of the sample game system, run headless on the example characters: every
// automatic-item modifier with scripted answers and a fixed seed, their requirements, the rule
// file with every rule kind, and adding then deleting a background leaving every variable as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "auto_items_test_support.h"
#include "base/random.h"
#include "base/text.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_values.h"
#include "rules/list_item_edit.h"
#include "rules/requirement_check.h"
#include "rules/requirement_eval.h"
#include "rules/rules_file.h"
#include "rules/satisfy_requirements.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "support/found.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

// Loads the sample game system, opens an example character and adds backgrounds to it from the
// Advantages master list, then compares the result as text. A test queues its dialog answers on
// the scripted host before calling add, because the dialogs are answered while the item is being
// added. The source directory, the read hooks, the game systems and the random seed are state
// shared by the whole process. SetUp therefore saves what it replaces, and TearDown frees the
// loaded data and puts the saved values back.
const fs::path kSample = SCRIVAN_SAMPLE_DIR;
const char* const kCharacters[] = {"Examples/Dravik/osric_fenmoor.chr", "Examples/Dravik/tamsin_reedwater.chr",
                                   "Examples/Dravik/wenna_ash.chr"};

// Appends the names of a chain to out, with the items of a sublist in parentheses: "Satchel(Rope,
// Tinderbox), Lantern". The look at the last character keeps a comma from following an opening
// parenthesis, since the recursive call continues in the same string. A sublist without items
// shows as its bare name.
void describe(const ListItem* chain, std::string& out) {
    for (const ListItem* item = chain; item; item = item->next) {
        if (!out.empty() && out.back() != '(')
            out += ", ";
        out += item->name;
        if (item->isSublist() && item->children) {
            out += "(";
            describe(item->children, out);
            out += ")";
        }
    }
}

class SampleBackgrounds : public ::testing::Test {
protected:
    // The order matters: the old directory and hooks are saved before they are replaced, and the
    // directory, hooks and settings are in place before the data sheets load. The selection rules
    // come after the data sheets, whose game systems and master lists carry them. The fixed seed
    // makes random picks the same on each run.
    void SetUp() override {
        previousSource_ = sourceDirectory();
        setSourceDirectory(kSample.string());
        savedHooks_ = sheetReadHooks();
        installGameSystemHooks();
        writeSettingsSeed(settings.store, (kSample / "sample.ini").string());
        loadStartupDataSheets();
        loadSelectionRules();
        seedRandom(2024);
    }
    void TearDown() override {
        // The sheet goes first, while the game systems it was read with still exist.
        sheet.reset();
        // The rule maps are reached through the systems, so they must be freed before the systems
        // are.
        for (GameSystem* system = allGameSystems(); system; system = system->next)
            freeRuleMaps(*system);
        freeAllGameSystems();
        sheetReadHooks() = savedHooks_;
        setSourceDirectory(previousSource_);
    }

    // Replaces the fixture's sheet with a newly loaded character and expects the load to raise no
    // message. ListItem and ListWindow pointers taken from the former sheet are invalid
    // afterwards.
    void open(const char* file) {
        // The item value engine's hooks are wanted for this load only; the hooks that SetUp
        // installed come back as soon as it is done.
        SheetReadHooks saved = sheetReadHooks();
        installItemValueEngine();
        auto loaded = loadSheetFile(kSample / file);
        sheetReadHooks() = saved;
        sheet.reset(loaded.release());
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(host.messages.empty()) << host.lastText();
    }
    ListWindow* list(std::string_view name) { return found(findList(sheet.get(), name), "list " + std::string(name)); }
    std::string names(std::string_view name) {
        std::string out;
        describe(list(name)->items, out);
        return out;
    }
    // One line per list in sheet order, so a single string comparison notices an item added, lost
    // or moved in any list.
    std::string allNames() {
        std::string out;
        for (int i = 0; i < sheet->listCount; ++i)
            out += sheet->lists[i].name.str() + ": " + names(sheet->lists[i].name.view()) + "\n";
        return out;
    }
    // Gives the master item itself, not a copy, or null when the sheet has no Advantages master
    // list or the list has no such name.
    ListItem* background(std::string_view name) {
        MasterList* master = findSheetMasterList(sheet.get(), "Advantages");
        return master ? findItem(master->items, name) : nullptr;
    }
    // Adds a copy of the master item, which itself stays as it is for later use. On success the
    // item belongs to the sheet and the pointer is only for looking at it or deleting it through
    // the list. Null means an unknown name or a refused addition.
    ListItem* add(std::string_view name) {
        ListItem* from = background(name);
        if (!from)
            return nullptr;
        ListItem* item = copyItem(from, from->name, from->levelText);
        // The copy must not go in with variables taken over from the master item.
        item->levelVariable = nullptr;
        item->costVariable = nullptr;
        if (!addItemToList(sheet.get(), list("Advantages"), nullptr, item, nullptr, nullptr, true)) {
            // A refused item is in no list, so it is still this function's to free.
            discardItem(item);
            return nullptr;
        }
        return item;
    }

    ScriptedHost host;
    ScopedSettings settings;
    EngineSheet sheet;

private:
    SheetReadHooks savedHooks_;
    std::string previousSource_;
};

TEST_F(SampleBackgrounds, TheRuleFileHoldsEveryKind) {
    GameSystem* dravik = nullptr;
    for (GameSystem* system = allGameSystems(); system; system = system->next)
        if (equalsNoCase(system->name.view(), "Dravik"))
            dravik = system;
    ASSERT_NE(dravik, nullptr);
    std::set<std::string> kinds;
    // Accepts null, since a system or a master list may have no rules. It also checks that every
    // rule starts out switched off.
    auto collect = [&](const RuleMap* map) {
        for (size_t i = 0; map && i < map->size(); ++i) {
            kinds.insert(std::string(map->at(i)->typeName()));
            EXPECT_FALSE(map->at(i)->enabled) << map->at(i)->name;
        }
    };
    // Rules hang in two places, on the game system and on each of its master lists, and the
    // expected kinds are the union of both.
    collect(dravik->rules);
    for (const MasterList* master = dravik->masterLists; master; master = master->next)
        collect(master->rules);
    EXPECT_EQ(kinds, (std::set<std::string>{"Expression", "Suppress Category", "Suppress Item", "Suppress Item Prefix",
                                            "Suppress Datasheet ID", "Rules List"}));

    // "Cheap Gear" reads each master item's cost.
    open(kCharacters[0]);
    MasterList* equipment = findSheetMasterList(sheet.get(), "Equipment");
    ASSERT_TRUE(equipment && equipment->rules);
    SelectionRule* cheap = equipment->rules->lookup("Cheap Gear");
    ASSERT_NE(cheap, nullptr);
    cheap->enabled = true;
    // The active rules are built while the rule is on. Switching it off right after, before any
    // assertion can end the test, leaves the built set working: it still refuses the Reed Cloak
    // below.
    auto rules = buildActiveRules(sheet.get(), "Equipment");
    cheap->enabled = false;
    ASSERT_TRUE(rules);
    for (auto [name, allowed] : {std::pair{"Tinderbox", true}, {"Lantern", true}, {"Reed Cloak", false}}) {
        ListItem* item = findItem(equipment->items, name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(rules->allows(item, nullptr), allowed) << name;
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST_F(SampleBackgrounds, EachBackgroundBringsItsItemsAndTakesThemAway) {
    for (const char* file : kCharacters) {
        SCOPED_TRACE(file);
        open(file);
        // Taken once per character, not per background, so a trace left by one background also
        // fails the checks of those after it.
        std::string variablesBefore = tableSnapshot(sheet->symbolTable);
        std::string listsBefore = allNames();
        for (const char* name : {"Lamplighter's Kit", "Fen Pedlar", "Marsh Wanderer", "Guild Apprentice"}) {
            SCOPED_TRACE(name);
            // Being new for each background, it drops answers that were not used, so they cannot
            // reach the next one's dialogs.
            ScriptedHost answers;  // the answers of this background only
            // Each answer picks the first choice. Three are queued for every background, whether
            // or not it asks that often.
            for (int i = 0; i < 3; ++i)
                answers.queueChosenItems({0});
            ListItem* item = add(name);
            ASSERT_NE(item, nullptr) << answers.lastText();
            EXPECT_TRUE(answers.messages.empty()) << answers.lastText();
            // Without this check a background that added nothing would pass the comparisons after
            // deletion.
            EXPECT_NE(allNames(), listsBefore);
            ASSERT_TRUE(deleteListItem(sheet.get(), list("Advantages"), item, nullptr, true, true));
            EXPECT_EQ(allNames(), listsBefore);
            EXPECT_EQ(tableSnapshot(sheet->symbolTable), variablesBefore);
        }
    }
}

TEST_F(SampleBackgrounds, TheKitsPutTheirItemsWhereTheySay) {
    open(kCharacters[0]);  // Osric: no craft skill, Herb and Tide Lore, no lamp
    std::string equipment = names("Equipment");
    ASSERT_NE(add("Lamplighter's Kit"), nullptr) << host.lastText();
    // New items go to the end of the list, so what follows the old text is exactly what the kit
    // added. It starts with a comma only if the list held something before.
    std::string added = names("Equipment").substr(equipment.size());
    EXPECT_EQ(added, (equipment.empty() ? "" : ", ") + std::string("Lantern, Oil Flask, Tinderbox"));
    ListItem* flask = findItem(list("Equipment")->items, "Oil Flask");
    ASSERT_NE(flask, nullptr);
    // The two items differ on purpose: the flask counts in the total and has an option, while the
    // tinderbox stays out of the total, has no option and gets the category "Issued".
    EXPECT_FALSE(flask->flags & ItemNotInTotal);
    ASSERT_NE(flask->options, nullptr);
    EXPECT_EQ(flask->options->name, "Fine Make");
    ListItem* tinderbox = test::found(findItem(list("Equipment")->items, "Tinderbox"), "Tinderbox");
    EXPECT_TRUE(tinderbox->flags & ItemNotInTotal);
    EXPECT_EQ(tinderbox->options, nullptr);
    EXPECT_NE(tinderbox->category.find("Issued"), std::string::npos);
    EXPECT_NE(names("Skills").find("Lampwright"), std::string::npos);

    ASSERT_NE(add("Fen Pedlar"), nullptr) << host.lastText();
    std::string pedlar = names("Equipment");
    // The kit is still on the sheet here. The satchel must hold its rope and tinderbox as
    // children, with the other tinderbox and the wares beside it on the outer level.
    EXPECT_NE(pedlar.find("Satchel(Rope (10 yards), Tinderbox), Tinderbox, Pedlar's Wares"), std::string::npos)
        << pedlar;
    ListItem* wares = test::found(findItem(list("Equipment")->items, "Pedlar's Wares"), "Pedlar's Wares");
    // The item is listed under a new name, while its original field still holds "Other Gear".
    EXPECT_EQ(wares->original, "Other Gear");

    host.queueChosenItems({0});
    // An empty answer picks nothing, which a dialog for "up to 1 item" accepts. Answers are used
    // in the order queued, so the trade gets the first one.
    host.queueChosenItems({});
    ASSERT_NE(add("Guild Apprentice"), nullptr) << host.lastText();
    // The craft had one choice left (no dialog), the trade two, the tool a dialog of its own.
    ASSERT_EQ(host.chooseRequests.size(), 2u);
    EXPECT_EQ(host.chooseRequests[0].title, "A trade");
    EXPECT_EQ(host.chooseRequests[1].title, "A tool");
    EXPECT_EQ(host.chooseRequests[1].prompt, "Choose up to 1 item. Click an item in the list to choose it.");
    // The selection expression reads each Tool's cost: the rope (2 groats) is not offered.
    EXPECT_EQ(host.chooseRequests[1].choices, (std::vector<std::string>{"Tinderbox"}));
    EXPECT_TRUE(test::found(findItem(list("Skills")->items, "Swimming"), "Swimming")->flags & ItemUseDefault);
}

TEST_F(SampleBackgrounds, TheOathAsksForALoreAndAWord) {
    open(kCharacters[0]);
    // Answers count from 0: 1 picks Tide Lore, the second of the three lores offered, and it
    // returns below as the option's itemRef "TIDE".
    host.queueItemRef(1);
    host.queueSetValue(2);
    ASSERT_NE(add("Oath-Keeper"), nullptr) << host.lastText();
    ASSERT_EQ(host.itemRefRequests.size(), 1u);
    EXPECT_EQ(host.itemRefRequests[0].title, "Which lore do you keep?");
    EXPECT_EQ(host.itemRefRequests[0].items, (std::vector<std::string>{"Herb Lore", "Tide Lore", "Old Script"}));
    ListItem* signs = findItem(list("Skills")->items, "River Signs");
    ASSERT_NE(signs, nullptr);
    ASSERT_NE(signs->options, nullptr);
    EXPECT_EQ(signs->options->name, "Paired Rating");
    EXPECT_EQ(signs->options->itemRef, "TIDE");
    EXPECT_NE(tableSnapshot(sheet->symbolTable).find("Oath kind 7 = Reed"), std::string::npos);
}

// Gives one line per record in the order found, so the comparison covers order as well as content.
// A record without an item concerns the list itself and shows as "(list)".
std::string describe(const std::deque<UnsatisfiedRecord>& records) {
    std::string out;
    for (const UnsatisfiedRecord& r : records)
        out += (r.item ? r.item->name : "(list)") + " in " + r.list->name.str() + " " + r.message + "\n";
    return out;
}

TEST_F(SampleBackgrounds, TheOnePassCheckAgreesOnTheExamples) {
    for (const char* file : kCharacters) {
        SCOPED_TRACE(file);
        open(file);
        // Every background on the sheet, so that their requirements are checked too.
        for (const char* name : {"Lamplighter's Kit", "Fen Pedlar", "Marsh Wanderer"})
            add(name);
        // This fills a record list shared by the program, which is turned into text before it is
        // freed. The text then serves as the expected result for checkAllRequirements, which
        // returns records of its own.
        collectUnsatisfiedItems(sheet.get());
        std::string expected = describe(unsatisfiedRecords());
        freeUnsatisfiedRecords();
        EXPECT_EQ(describe(checkAllRequirements(sheet.get())), expected);
    }
}

TEST_F(SampleBackgrounds, TheirRequirementsReadAndCanBeSatisfied) {
    open(kCharacters[2]);
    for (const char* name : {"Lamplighter's Kit", "Fen Pedlar", "Marsh Wanderer", "Guild Apprentice", "Oath-Keeper"}) {
        SCOPED_TRACE(name);
        ListItem* master = background(name);
        ASSERT_NE(master, nullptr);
        PrereqElement* elements = nullptr;
        // The master item is checked without being added to the sheet. The chain handed back
        // through elements belongs to the caller and is freed in every round.
        EXPECT_EQ(unsatisfiedPrereqs(sheet.get(), list("Advantages"), master, elements), 1);
        freePrereqChain(elements);
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    ListItem* wanderer = add("Marsh Wanderer");
    ASSERT_NE(wanderer, nullptr);
    // The outcome is judged by a separate check of the same item, not by what the satisfying step
    // reports.
    satisfyItemRequirements(sheet.get(), list("Advantages"), nullptr, wanderer, nullptr);
    EXPECT_TRUE(requirementsMet(sheet.get(), list("Advantages"), wanderer, false, false)) << host.lastText();
}

}  // namespace
}  // namespace scrivan::test
