// Game systems and loaded data sheets: look-up and registration, start-up loading, replacing,
// unloading and reloading, the refusal while a read runs, shared definitions in open sheets, and
// the sorting of master lists with duplicates.
#include <gtest/gtest.h>

#include "core/data_sheet_test_support.h"
#include "gamesystem/data_sheet_loading.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"

namespace scrivan::test {
namespace {

using GameSystems = DataSheetTest;

// The default record stays outside the list: both calls return the same address and the list
// remains null. Its level is 0, whereas a newly registered system starts at -1.
TEST_F(GameSystems, TheEmptyNameGivesTheDefaultRecordAndRegistrationWritesANameOnce) {
    GameSystem* list = nullptr;
    EXPECT_EQ(getGameSystem("", list), &defaultGameSystem());
    EXPECT_EQ(getGameSystem("", list), &defaultGameSystem());
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(defaultGameSystem().level, 0);

    // The store already holds this name in another case, so registering it must not take the next
    // number.
    store.write("GameSystems", "system0", "Elder Realms");
    registerGameSystem("elder realms");
    EXPECT_FALSE(store.read("GameSystems", "system1").has_value());
    registerGameSystem("Testland");
    // The second spelling finds the existing entry, so "system2" stays free.
    registerGameSystem("TESTLAND");
    EXPECT_EQ(store.read("GameSystems", "system1").value_or(""), "Testland");
    EXPECT_FALSE(store.read("GameSystems", "system2").has_value());
    ASSERT_NE(testland(), nullptr);
    EXPECT_EQ(testland()->level, -1);
    EXPECT_NE(testland()->sheet.symbolTable, nullptr);
    // A new record carries a sheet of its own with a symbol table ready, and that sheet points
    // back to the record.
    EXPECT_EQ(testland()->sheet.gameSystem, testland());
    EXPECT_EQ(findMasterList(testland(), "weapons"), nullptr);
}

// A record holds a name up to a zero byte and cut to its room; looking the same name up again must
// find that record, not make a second one that answers to the same name.
TEST_F(GameSystems, ANameFindsTheRecordItMadeWhateverTheRecordCutFromIt) {
    // A reference to the head of the list, because a look-up that makes a record changes the list.
    GameSystem*& list = allGameSystems();
    GameSystem* plain = getGameSystem("Testland", list);
    // The length is given because a view built from the literal alone would end at the first zero
    // byte. 8 letters, 2 zeros and "junk" make 14.
    EXPECT_EQ(getGameSystem(std::string_view("Testland\0\0junk", 14), list), plain);
    registerGameSystem(std::string_view("TESTLAND\0", 9));
    // The shortened name already has its record, so registering it writes nothing to the store.
    EXPECT_FALSE(store.read("GameSystems", "system0").has_value());
    std::string wide;
    for (int i = 0; i < 23; ++i)
        wide += "\xC3\xA9";  // 23 characters in 46 bytes
    // The second look-up has to compare the name as the record cut it. Comparing all 46 bytes with
    // the shorter stored name would never match and would add a record each time.
    GameSystem* first = getGameSystem(wide, list);
    EXPECT_EQ(getGameSystem(wide, list), first);
    int count = 0;
    for (GameSystem* system = list; system; system = system->next)
        ++count;
    // One record for Testland and one for the long name, although five look-ups and registrations
    // were made.
    EXPECT_EQ(count, 2);

    // A data sheet whose name holds a zero byte loads into that record and unloads from it.
    std::string text = fixtureText("base.mds");
    // 26 counts the whole text including both quotes and the zero byte. It replaces the 19
    // characters of "gamesystem Testland" below.
    std::string_view shadowed("gamesystem \"Testland\0more\"", 26);
    text.replace(text.find("gamesystem Testland"), 19, shadowed);
    writePacked("shadow.mds", text);
    ASSERT_EQ(load("shadow.mds"), 1) << allMessages();
    // The data sheet must hang on the record made at the start, not on a new one for the longer
    // name.
    EXPECT_EQ(findOpenDataSheet("shadow.mds", nullptr), plain->dataSheets);
    EXPECT_EQ(unloadDataSheet("Testland", "shadow.mds"), 1);
}

TEST_F(GameSystems, StartUpLoadsTheListedDataSheetsUpToTheFirstEmptyValue) {
    install("base.mds");
    install("extra.mds");
    install("circle_b.mds");
    store.write("Data Sheets", "datasheet0", "base.mds");
    store.write("Data Sheets", "datasheet1", "extra.mds");
    // The empty value ends the list. The entry after it names an installed file, so only the stop
    // can explain why that one is not loaded.
    store.write("Data Sheets", "datasheet2", "");
    store.write("Data Sheets", "datasheet3", "circle_b.mds");
    loadStartupDataSheets();
    // Loaded data sheets are found by name without regard to case.
    EXPECT_NE(findOpenDataSheet("BASE.MDS", nullptr), nullptr);
    EXPECT_NE(findOpenDataSheet("extra.mds", nullptr), nullptr);
    EXPECT_EQ(findOpenDataSheet("circle_b.mds", nullptr), nullptr);
    ASSERT_NE(findMasterList(testland(), "WEAPONS"), nullptr);
}

TEST_F(GameSystems, ASheetNamingADataSheetInAFolderLoadsItFromTheSourceDirectoryAndRecordsTheName) {
    install("base.mds");
    // The folder in this name is not created; base.mds is installed only in the test's source
    // directory. Loading therefore depends on dropping the folder part.
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Testland\nlevel 3\ndatafile \"old/place/base.mds\" end\nend\n";
    std::vector<uint8_t> bytes = packBlocks(text);
    auto sheet = loadSheetBytes(bytes, "hero.chr");
    ASSERT_NE(sheet, nullptr) << allMessages();
    ASSERT_NE(sheet->dataFiles, nullptr);
    // The sheet records the bare file name, so a later save no longer carries the folder.
    EXPECT_EQ(sheet->dataFiles->name, "base.mds");
    EXPECT_EQ(sheet->dataFiles->next, nullptr);
    EXPECT_NE(findOpenDataSheet("base.mds", nullptr), nullptr);
    // The game system's definitions were defined in the sheet as it was read.
    EXPECT_TRUE(tableDefines(sheet->symbolTable, "Strength"));
}

TEST_F(GameSystems, AMissingDataSheetIsReportedAndNotLoaded) {
    EXPECT_EQ(load("nowhere.cds"), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Data Sheet Not Found");
    EXPECT_EQ(host.messages[0].text, "The data sheet file nowhere.cds cannot be found. It should be located in the "
                                     "directory where the application was installed.");
}

TEST_F(GameSystems, LoadingALoadedDataSheetReplacesItsItems) {
    // The path is kept because the second load goes through the full function, with the same path
    // and name as the file that is already loaded.
    std::string path = install("base.mds");
    ASSERT_EQ(load("base.mds"), 1);
    std::string changed = fixtureText("base.mds");
    // Changing one item name shows both halves of a replacement: the old item must go and the new
    // one must appear.
    changed.replace(changed.find("Dagger"), 6, "Knife");
    writePacked("base.mds", changed);
    ASSERT_EQ(loadDataSheet(path, "base.mds"), 1) << allMessages();
    std::string text = state();
    EXPECT_EQ(text.find("Dagger"), std::string::npos) << text;
    EXPECT_NE(text.find("Knife"), std::string::npos) << text;
    EXPECT_EQ(text.find("Sword"), text.rfind("Sword"));  // one copy, the new one
    // The first and the last occurrence coincide, so the data sheet itself is listed once and not
    // added a second time.
    EXPECT_EQ(text.find("data sheet"), text.rfind("data sheet"));
}

TEST_F(GameSystems, UnloadingLeavesAnotherDataSheetsSublistAndDropsItsOwnEmptyOnes) {
    install("base.mds");
    // Adds an item to Bows and brings further sublists and option lists. Unloading must take out
    // the items and the lists they leave empty, but not what base.mds put there.
    writePacked("more.mds",
                "\"Data Sheet file v. 1\" gamesystem Testland\n"
                "cat Weapons sublist Bows memlist item Recurve cost 9 end sublist Slings memlist item Staff cost 2 end "
                "end\noptions list Hafts text Grip y end list Edges text Serrated z end end\nend\n");
    ASSERT_EQ(load("base.mds"), 1);
    // A text picture of everything loaded, taken before the second data sheet, serves as the
    // expected result after its unload.
    std::string before = state();
    ASSERT_EQ(load("more.mds"), 1) << allMessages();
    EXPECT_NE(state().find("Recurve"), std::string::npos);
    // The unload needs both names to match: a wrong data sheet or a wrong game system gives 0 and
    // removes nothing.
    EXPECT_EQ(unloadDataSheet("Testland", "nowhere.mds"), 0);
    EXPECT_EQ(unloadDataSheet("Elsewhere", "more.mds"), 0);
    ASSERT_EQ(unloadDataSheet("TESTLAND", "MORE.MDS"), 1);
    EXPECT_EQ(state(), before);
}

TEST_F(GameSystems, ReloadingReadsEachDataSheetFromWhereItWasLoaded) {
    install("base.mds");
    // Installed in a subfolder, so a reload that looked for the bare name in the source directory
    // would not find it.
    std::string elsewhere = install("extra.mds", "elsewhere/extra.mds");
    ASSERT_EQ(load("base.mds"), 1);
    ASSERT_EQ(loadDataSheet(elsewhere, "extra.mds"), 1);
    std::string before = state();
    ASSERT_EQ(reloadAllDataSheets(), 1) << allMessages();
    EXPECT_TRUE(host.messages.empty()) << allMessages();
    EXPECT_EQ(state(), before);  // the same contents under new tags, in the same order
    EXPECT_TRUE(defines("Strength"));
    OpenDataSheet* extra = findOpenDataSheet("extra.mds", nullptr);
    ASSERT_NE(extra, nullptr);
    // The path survives the reload, so a further reload can find the file again.
    EXPECT_EQ(extra->path, elsewhere);
}

TEST_F(GameSystems, LoadUnloadAndReloadRefuseWhileADataSheetIsBeingRead) {
    std::string base = install("base.mds");
    install("extra.mds");
    ASSERT_EQ(load("base.mds"), 1);
    setStartupFinished(true);
    std::vector<int> results;
    // The hook runs while a data sheet is being read, which is the only way for the test to get a
    // call in between.
    host.onPendingEvents = [&] {
        // The hook can be called more than once during a read; the first call is enough, and its
        // results must not be overwritten.
        if (!results.empty())
            return;
        // Each entry point must refuse with 0 here. Going ahead would free or change records that
        // the running read still uses.
        results = {loadDataSheet(base, "base.mds"), unloadDataSheet("Testland", "base.mds"), reloadAllDataSheets(),
                   ensureDataSheetLoaded(nullptr, "circle_b.mds", false), freeAllGameSystems() ? 1 : 0};
    };
    host.messages.clear();
    ASSERT_EQ(load("extra.mds"), 1);
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_NE(allMessages().find("A data sheet is being read. Try again when the reading has finished."),
              std::string::npos);
    // The refused calls left base.mds and its items in place, and the read they interrupted
    // finished normally.
    EXPECT_NE(findOpenDataSheet("base.mds", nullptr), nullptr);
    EXPECT_NE(state().find("Shortbow"), std::string::npos);
    // The hook refers to local variables of this test and is removed before they go out of scope.
    // The unload after it shows that the refusal ends with the read.
    host.onPendingEvents = nullptr;
    EXPECT_EQ(unloadDataSheet("Testland", "base.mds"), 1);
}

// Holds plain pointers and owns nothing; the tests keep the sheets alive and must empty this list
// before the sheets are freed.
std::vector<FileInfo*> openSheets;
std::vector<FileInfo*> listOpenSheets() { return openSheets; }

TEST_F(GameSystems, ANewDataSheetsDefinitionsReachTheOpenSheetsOfItsGameSystem) {
    install("base.mds");
    registerGameSystem("Testland");
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Testland\nlevel 3\n"
                       "define var Strength \"14\" end\nend\n";
    auto own = loadSheetBytes(packBlocks(text), "own.chr");
    auto other = loadSheetBytes(packBlocks("\"Character Sheet file v. 1\"\ngamesystem Other\nend\n"), "other.chr");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    openSheets = {own.get(), other.get()};
    // The lister must be in place before the load, since the load uses it to find the sheets that
    // receive the definitions.
    setOpenSheetLister(listOpenSheets);
    ASSERT_EQ(load("base.mds"), 1) << allMessages();
    std::string texts;
    for (Definition* def = own->definitions; def; def = def->next)
        texts += def->name + "=" + def->text + ";";
    // The sheet keeps its own Strength and gets the procedure.
    EXPECT_EQ(texts, "Strength=14;Double(x)=x * 2;");
    EXPECT_TRUE(tableDefines(own->symbolTable, "Double"));
    // The other sheet was in the list too, but it belongs to another game system and so gets
    // nothing.
    EXPECT_EQ(other->definitions, nullptr);
    openSheets.clear();
}

// An open sheet keeps the definitions an unloaded data sheet gave it for its formulas, but they
// stay the data sheet's: a save leaves them out, and the data sheet gives them again once loaded.
TEST_F(GameSystems, ASheetSavedWhileItsDataSheetIsUnloadedLeavesItsDefinitionsToIt) {
    install("base.mds");
    registerGameSystem("Testland");
    auto sheet = loadSheetBytes(packBlocks("\"Character Sheet file v. 1\"\ngamesystem Testland\nend\n"), "own.chr");
    ASSERT_NE(sheet, nullptr);
    openSheets = {sheet.get()};
    // Empties the list on every way out of the test, including a failed ASSERT. Declared after the
    // sheet, it is destroyed before it, so the list never points to a freed sheet.
    struct Closed {
        ~Closed() { openSheets.clear(); }
    } closed;
    setOpenSheetLister(listOpenSheets);
    ASSERT_EQ(load("base.mds"), 1) << allMessages();
    ASSERT_EQ(unloadDataSheet("Testland", "base.mds"), 1);
    // The unload removes the data sheet but not the procedure in the open sheet, where formulas
    // can still use it.
    EXPECT_TRUE(tableDefines(sheet->symbolTable, "Double"));
    auto bytes = writeSheetBytes(*sheet, TokenForm::Text);
    ASSERT_TRUE(bytes);
    // The payload is searched in its text form, where a saved definition would show by name.
    EXPECT_EQ(writeSheetPayload(*sheet, TokenForm::Text)->find("Double"), std::string::npos);

    // Loaded again before the saved sheet is read back, because the saved bytes no longer contain
    // the procedure and only the data sheet can supply it.
    ASSERT_EQ(load("base.mds"), 1) << allMessages();
    auto back = loadSheetBytes(*bytes, "own.chr");
    ASSERT_NE(back, nullptr) << allMessages();
    const Definition* given = back->definitions;
    while (given && given->name != "Double(x)")
        given = given->next;
    ASSERT_NE(given, nullptr);
    // A non-zero tag marks the definition as the data sheet's, so it is not taken for one of the
    // sheet's own.
    EXPECT_NE(given->dataSheetTag, 0);
    EXPECT_TRUE(tableDefines(back->symbolTable, "Double"));
}

// Makes an item on the heap and links it in front of next, so nested calls build a chain in
// reading order. The priority has 4 bits and must be from 0 to 15.
ListItem* newItem(const char* name, int priority, float cost = 0, ListItem* next = nullptr) {
    auto* item = new ListItem;
    item->name = name;
    item->cost = cost;
    item->flags2 = withBitField(0, ItemPriorityShift, 4, static_cast<uint32_t>(priority));
    item->next = next;
    return item;
}

// Writes each item as name/priority@position, so one string shows the order, which duplicates are
// left and the new numbering. An empty chain gives an empty string.
std::string names(const ListItem* chain) {
    std::string out;
    for (; chain; chain = chain->next)
        out += chain->name + "/" + std::to_string(bitField(chain->flags2, ItemPriorityShift, 4)) + "@" +
               std::to_string(chain->position) + " ";
    return out;
}

TEST(ListSorting, ByNameWithDuplicatesKeepsOnlyTheHighestPriorityOfEachName) {
    // Names are compared without case. Of the three pikes only priority 5 survives, while the two
    // axes tie at 3 and both stay, in their original order.
    ListItem* chain = newItem("pike", 2, 0, newItem("Axe", 3, 0, newItem("PIKE", 5, 0, newItem("axe", 3, 0,
                      newItem("Pike", 1, 0, newItem("Bow", 0))))));
    sortListTree(chain, SortByName, true);
    EXPECT_EQ(names(chain), "Axe/3@0 axe/3@1 Bow/0@2 PIKE/5@3 ");
    freeItemChain(chain);
}

TEST(ListSorting, ByCostTiesGoByNameAndSublistsSortByTheirOwnKindWithoutDuplicateRemovalByCost) {
    ListItem* sublist = newItem("Bag", 0, 1);
    sublist->kind = ItemSublist;
    // The sublist carries its own sort kind in its flags, and its children follow that one instead
    // of the kind passed in.
    sublist->flags = withBitField(0, ItemSortShift, 4, SortByName);
    sublist->children = newItem("b", 0, 9, newItem("a", 0, 1));
    // The costs are 5, 5, 2 and 1. Bag and amy come first by cost, and the tie at 5 is settled by
    // name, Amy before Zed.
    ListItem* chain = newItem("Zed", 0, 5, newItem("Amy", 1, 5, newItem("amy", 4, 2, sublist)));
    sortListTree(chain, SortByCost, true);
    // Both spellings of Amy are still there although removal was asked for, because it does not
    // apply when sorting by cost.
    EXPECT_EQ(names(chain), "Bag/0@0 amy/4@1 Amy/1@2 Zed/0@3 ");
    EXPECT_EQ(names(sublist->children), "a/0@0 b/0@1 ");
    // The sort kind is shared state that remains after the call, here with the kind of the sublist
    // and not the one passed in.
    EXPECT_EQ(currentSortKind(), SortByName);
    ListItem* empty = nullptr;
    sortListTree(empty, SortByCategory, true);
    EXPECT_EQ(empty, nullptr);
    freeItemChain(chain);
}

}  // namespace
}  // namespace scrivan::test
