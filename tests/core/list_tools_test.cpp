// The list tools over a small fixture list: sorting by every key, Search and Change (targets, case,
// regular expressions with groups, Current List Only, Change All), the list summary's counts and
// the Preferences values with their checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "base/registry_settings.h"
#include "base/settings.h"
#include "files/paths.h"
#include "files/preferences.h"
#include "formula/values.h"
#include "rules/list_sort.h"
#include "rules/list_summary.h"
#include "rules/search_change.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

// A list of a data sheet (so changes apply no item effects), built item by item.
class ListToolFixture : public ::testing::Test {
protected:
    ListToolFixture() {
        sheet.kind = FileDataSheet;
        list.sheet = &sheet;
    }
    // Items come from plain new and are released through list.items alone, so an item built with
    // make must also be appended, at the top level or in a sublist that hangs from the list.
    ~ListToolFixture() override { freeItemChain(list.items); }

    static ListItem* make(const char* name, const char* category = "", const char* itemClass = "", float cost = 0,
                          int level = 0) {
        auto* item = new ListItem;
        item->name = name;
        item->category = category;
        item->itemClass = itemClass;
        // Cost and total cost start equal, as nothing here recalculates them; a test that changes
        // the cost can then check that the total followed.
        item->cost = item->totalCost = cost;
        // The level is held twice, as a formula value and as text, and both must be filled from
        // the same number to agree.
        item->level = integerValue(level);
        item->levelText = std::to_string(level);
        return item;
    }
    // Walks the links rather than the items: tail is the address of the pointer to fill, so an
    // empty chain and a filled one take the same path. Without a sublist the item goes to the end
    // of the top level.
    ListItem* append(ListItem* item, ListItem* sublist = nullptr) {
        ListItem** tail = sublist ? &sublist->children : &list.items;
        while (*tail)
            tail = &(*tail)->next;
        *tail = item;
        item->parent = sublist;
        // A nested item gets a parent and no list pointer; a top-level item gets the list pointer
        // and a null parent.
        if (!sublist)
            item->list = &list;
        return item;
    }
    // Builds the sublist without linking it; its children go in later through append's second
    // argument.
    ListItem* sublist(const char* name) {
        ListItem* item = make(name);
        item->kind = ItemSublist;
        return item;
    }
    // Adds at the end, so the options stand in the order of the calls. The returned pointer stays
    // owned by the item.
    static ItemOption* addOption(ListItem* item, const char* name, const char* value, const char* category = "") {
        auto* option = new ItemOption;
        option->name = name;
        option->value = value;
        option->category = category;
        ItemOption** tail = &item->options;
        while (*tail)
            tail = &(*tail)->next;
        *tail = option;
        return option;
    }
    // Reads one level of the chain. A sublist gives its own name and its children are left out, so
    // they need a call of their own on children.
    static std::vector<std::string> names(const ListItem* chain) {
        std::vector<std::string> out;
        for (const ListItem* item = chain; item; item = item->next)
            out.push_back(item->name);
        return out;
    }

    // Declared before the sheet and the list, so it is built first and destroyed last. The tests
    // read the messages shown to the user back from it through lastText.
    ScriptedHost host;
    FileInfo sheet;
    ListWindow list;
};

// ---- sorting

class ListSortTest : public ListToolFixture {
protected:
    // Apart from name, each sort key meets a tie here: two items without a class, two costs of 5,
    // two levels of 2, and "armour" beside "Armour". The tie rule is therefore tested along with
    // the key.
    void SetUp() override {
        append(make("delta", "Weapons", "fighter", 5, 3));
        append(make("Alpha", "", "", 5, 10));
        append(make("charlie", "armour", "Mage", 1, 2));
        append(make("bravo", "Armour", "", 9, 2));
    }
};

// The cases run one after another on the same chain, so each sort starts from the order the last
// one left. That works because names settle the ties and no result depends on the starting order.
// Reversing turns the ties round as well: at cost 5, Alpha then delta becomes delta then Alpha.
TEST_F(ListSortTest, EveryKeyAndDirectionOrdersTheChain) {
    struct Case {
        int key;
        bool reverse;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {SortKeyName, false, {"Alpha", "bravo", "charlie", "delta"}},
        {SortKeyName, true, {"delta", "charlie", "bravo", "Alpha"}},
        // Without a class first, whatever the direction; two without one tie, settled by name.
        {SortKeyClass, false, {"Alpha", "bravo", "delta", "charlie"}},
        {SortKeyClass, true, {"bravo", "Alpha", "charlie", "delta"}},
        // Equal costs go by name.
        {SortKeyCost, false, {"charlie", "Alpha", "delta", "bravo"}},
        {SortKeyCost, true, {"bravo", "delta", "Alpha", "charlie"}},
        {SortKeyLevel, false, {"bravo", "charlie", "delta", "Alpha"}},
        {SortKeyLevel, true, {"Alpha", "delta", "charlie", "bravo"}},
        // "armour" and "Armour" sort together, without case.
        {SortKeyCategory, false, {"Alpha", "bravo", "charlie", "delta"}},
        {SortKeyCategory, true, {"Alpha", "delta", "charlie", "bravo"}},
    };
    for (const Case& c : cases) {
        // Cleared before each sort, so the check at the end of the loop proves that this very sort
        // marked the sheet as modified.
        sheet.flags &= ~SheetModified;
        // The result is the number of items in the chain. The sort also has to update list.items
        // itself, since another item may become the first.
        EXPECT_EQ(sortItems(&sheet, list.items, c.key, c.reverse, true), 4);
        EXPECT_EQ(names(list.items), c.expected) << "key " << c.key << " reverse " << c.reverse;
        // Positions are renumbered from 0 without gaps, following the new order.
        int position = 0;
        for (ListItem* item = list.items; item; item = item->next)
            EXPECT_EQ(item->position, position++);
        EXPECT_TRUE(sheet.flags & SheetModified);
    }
}

// Sorts the children of one sublist and checks the levels around it. The chain above keeps the
// order zed, group, alpha, and the chain below keeps y2 before y1, although sorting by name would
// change both.
TEST_F(ListToolFixture, SortingASublistClosesNothingElseAndKeepsChildOrder) {
    append(make("zed"));
    ListItem* group = append(sublist("group"));
    group->flags |= ItemOpen;
    ListItem* inner = append(sublist("inner"), group);
    inner->flags |= ItemOpen;
    append(make("y2"), inner);
    append(make("y1"), inner);
    append(make("b"), group);
    append(make("a"), group);
    append(make("alpha"));

    // Three are the direct children inner, b and a; y1 and y2 one level down are not counted.
    EXPECT_EQ(sortItems(&sheet, group->children, SortKeyName, false, true), 3);
    EXPECT_EQ(names(group->children), (std::vector<std::string>{"a", "b", "inner"}));
    EXPECT_FALSE(inner->flags & ItemOpen);  // an open sublist of the chain is closed
    EXPECT_TRUE(group->flags & ItemOpen);
    EXPECT_EQ(names(inner->children), (std::vector<std::string>{"y2", "y1"}));
    EXPECT_EQ(names(list.items), (std::vector<std::string>{"zed", "group", "alpha"}));

    // An empty chain is accepted and gives a count of zero.
    ListItem* empty = nullptr;
    EXPECT_EQ(sortItems(&sheet, empty, SortKeyName, false, true), 0);
}

// ---- Search and Change

class SearchTest : public ListToolFixture {
protected:
    // The walk order the tests rely on is sword, axe, rope, sack, shield: rope and sack are inside
    // Bag, between axe and shield. Bag is a sublist and is not itself a find, so matching anything
    // gives five items, not six.
    void SetUp() override {
        state.reset(new SearchState);
        sword = append(make("Long Sword", "Weapons", "fighter", 15, 1));
        addOption(sword, "Edge", "keen");
        axe = append(make("Battle axe", "", "fighter", 10, 2));
        bag = append(sublist("Bag"));
        rope = append(make("Rope", "Gear", "", 1, 1), bag);
        sack = append(make("Sword sack", "Gear", "", 2, 1), bag);
        shield = append(make("Shield", "Armour", "", 10, 1));
    }
    // The caret is the item the walk starts from; null starts at the top of the list. After a
    // successful start, state->item is already set, before the first find.
    bool start(ListItem* caret) { return startSearch(*state, &sheet, &list, caret); }
    // Every find from the start, as "name/field" texts.
    std::vector<std::string> finds() {
        std::vector<std::string> out;
        // A search ends when findNextMatch returns false. The limit of 20 keeps a walk that does
        // not stop from hanging the test, and lies well above the ten finds of the largest case.
        for (int i = 0; i < 20 && findNextMatch(*state); ++i)
            out.push_back(state->item->name + "/" + std::string(searchFields[static_cast<size_t>(state->field)].label));
        return out;
    }

    std::unique_ptr<SearchState> state;
    // These point into the list, which owns the items; they are shortcuts for the tests and must
    // not be deleted.
    ListItem* sword = nullptr;
    ListItem* axe = nullptr;
    ListItem* bag = nullptr;
    ListItem* rope = nullptr;
    ListItem* sack = nullptr;
    ListItem* shield = nullptr;
};

TEST_F(SearchTest, FindsEachTargetFieldWithAndWithoutCase) {
    struct Case {
        // One more than the field's index in searchFields, which leaves 0 to mean all fields.
        // state->field holds the plain index, without the added one.
        int searchField;
        const char* find;
        bool ignoreCase;
        std::vector<std::string> expected;
    };
    // A field is reported once however often the text occurs in it: "keen" and "Battle axe" each
    // hold two "e"s and give one find.
    const Case cases[] = {
        {1 + FieldName, "sword", true, {"Long Sword/Name", "Sword sack/Name"}},
        {1 + FieldName, "sword", false, {}},
        {1 + FieldName, "Sword", false, {"Long Sword/Name", "Sword sack/Name"}},
        {1 + FieldCategory, "gear", true, {"Rope/Category", "Sword sack/Category"}},
        {1 + FieldCost, "10", true, {"Battle axe/Cost", "Shield/Cost"}},
        {1 + FieldOptionValue, "KEEN", true, {"Long Sword/Option Value"}},
        // Every field of every item, options included, in table order.
        {0, "e", true, {"Long Sword/Category", "Long Sword/Class", "Long Sword/Option Name", "Long Sword/Option Value",
                        "Battle axe/Name", "Battle axe/Class", "Rope/Name", "Rope/Category", "Sword sack/Category",
                        "Shield/Name"}},
    };
    for (const Case& c : cases) {
        state->searchField = c.searchField;
        state->findText = c.find;
        state->ignoreCase = c.ignoreCase;
        ASSERT_TRUE(start(nullptr));
        std::vector<std::string> found = finds();
        // The table order puts Class before Category: the expectation names them as found.
        if (c.searchField == 0)
            std::sort(found.begin(), found.end());
        // The table is const, so the expected texts are copied before they can be sorted.
        std::vector<std::string> expected = c.expected;
        if (c.searchField == 0)
            std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.find;
    }
}

// Battle axe is the one plain item without a category. Bag has none either, but a sublist is not
// examined.
TEST_F(SearchTest, EmptyFieldsMatchOnlyAnEmptyFindText) {
    state->searchField = 1 + FieldCategory;
    state->findText = "";
    ASSERT_TRUE(start(nullptr));
    EXPECT_EQ(finds(), (std::vector<std::string>{"Battle axe/Category"}));
    // With this set the find text no longer matters, and items that do have a category are found
    // too. Starting at the last item, the walk has to wrap round to reach the other four.
    state->matchAnything = true;
    ASSERT_TRUE(start(shield));
    EXPECT_EQ(finds().size(), 5u);  // every item, starting with the caret's
}

TEST_F(SearchTest, ReplaceAndTheRegularExpressionGroups) {
    // Index of the notes in the field table. The test holds only while that entry is the one that
    // reads and writes item->notes.
    constexpr int Notes = 12;
    struct Case {
        const char* text;
        const char* find;
        const char* newValue;
        bool ignoreCase;
        bool regex;
        const char* expected;
    };
    // In the second pattern "ab12" gives group 1 "ab" and group 2 "12", so "\2\1\0" becomes "12",
    // "ab" and the whole match "ab12", or "12abab12". In the last case the lone backslash at the
    // end of the new value is dropped, so "x" becomes "z" and the unmatched "y" stays.
    const Case cases[] = {
        {"Sword, SWORD and sword", "sword", "blade", true, false, "blade, blade and blade"},
        {"Sword, SWORD and sword", "sword", "blade", false, false, "Sword, SWORD and blade"},
        // One group and "\1-": each match becomes its group and a dash.
        {"ab12 cd34", "([a-z]+)[0-9]+", "\\1-", false, true, "ab- cd-"},
        {"ab12 cd34", "([a-z]+)([0-9]+)", "\\2\\1\\0", false, true, "12abab12 34cdcd34"},
        // A group that took no part leaves its digit; a backslash before another character gives it.
        {"xy", "(a)?x", "[\\1\\.]", false, true, "[1.]y"},
        {"xy", "x", "z\\", false, true, "zy"},
    };
    for (const Case& c : cases) {
        sword->notes = c.text;
        state->searchField = 1 + Notes;
        state->findText = c.find;
        state->newValue = c.newValue;
        state->ignoreCase = c.ignoreCase;
        state->regularExpressions = c.regex;
        // Comes after the find text, the case choice and the regular expression choice are set,
        // because it takes them from the state. It is called for plain text as well and must
        // succeed there.
        ASSERT_TRUE(compileFindText(*state));
        ASSERT_TRUE(start(sword));
        ASSERT_TRUE(findNextMatch(*state)) << c.find;
        // One call changes all matches within the found field, as the three swords show. Neither
        // an action nor a target is chosen here, so a fresh state has to mean replacing in the
        // field that was found.
        EXPECT_TRUE(applySearchChange(*state));
        EXPECT_EQ(sword->notes, c.expected) << c.find;
    }
}

TEST_F(SearchTest, RefusedChangesKeepTheItem) {
    state->searchField = 1 + FieldName;
    state->findText = "Shield";
    ASSERT_TRUE(start(shield));
    ASSERT_TRUE(findNextMatch(*state));
    // Deleting a name would leave it empty, so it is refused with the same message as replacing
    // the whole name with nothing.
    state->action = ActionDelete;
    EXPECT_FALSE(applySearchChange(*state));
    EXPECT_EQ(host.lastText(), "You cannot replace the item name with an empty string");
    state->action = ActionReplace;
    state->newValue = "";
    // Both refusals show the same text, so the first message is removed; otherwise it could
    // satisfy the second check.
    host.messages.clear();
    EXPECT_FALSE(applySearchChange(*state));
    EXPECT_EQ(host.lastText(), "You cannot replace the item name with an empty string");
    EXPECT_EQ(shield->name, "Shield");
    // A refused change must not mark the sheet as modified.
    EXPECT_FALSE(sheet.flags & SheetModified);

    state->regularExpressions = true;
    // The group is left unclosed, so the pattern cannot compile.
    state->findText = "(a";
    EXPECT_FALSE(compileFindText(*state));
    // rfind with position 0 tests whether the text starts with the prefix. The rest of the message
    // is not compared.
    EXPECT_EQ(host.lastText().rfind("Regular expression error: ", 0), 0u);
}

// The search looks in the name while the change goes to another field, so targetField is set apart
// from searchField. The finds run axe, rope, shield; "Long Sword" and "Sword sack" have no "e".
TEST_F(SearchTest, AddSetAndDeleteOnTextFields) {
    state->searchField = 1 + FieldName;
    state->findText = "e";
    state->targetField = FieldCategory;
    state->action = ActionAdd;
    state->newValue = "Heavy";
    ASSERT_TRUE(start(sword));
    ASSERT_TRUE(findNextMatch(*state));  // Long Sword: no "e"... the first with one
    EXPECT_EQ(state->item, axe);
    EXPECT_TRUE(applySearchChange(*state));
    EXPECT_EQ(axe->category, "Heavy");  // none before: the new value alone
    ASSERT_TRUE(findNextMatch(*state));
    EXPECT_EQ(state->item, rope);
    EXPECT_TRUE(applySearchChange(*state));
    // Adding to a field that already has text joins the two with a semicolon and keeps the old
    // value first.
    EXPECT_EQ(rope->category, "Gear;Heavy");

    // No new find is made: the action and target may change between calls, and the change still
    // goes to the current item, rope.
    state->action = ActionSet;
    state->targetField = FieldCost;
    // A cost is worked out as an expression, so "3*4" is stored as 12, and the total cost is
    // brought up to date with it.
    state->newValue = "3*4";
    EXPECT_TRUE(applySearchChange(*state));
    EXPECT_FLOAT_EQ(rope->cost, 12);
    EXPECT_FLOAT_EQ(rope->totalCost, 12);

    state->action = ActionDelete;
    state->targetField = FieldClass;
    ASSERT_TRUE(findNextMatch(*state));
    // The find is now at the shield, which has no class. One is set first so that the delete has
    // something to remove.
    state->item->itemClass = "x";
    EXPECT_TRUE(applySearchChange(*state));
    EXPECT_EQ(state->item->itemClass, "");
    EXPECT_TRUE(sheet.flags & SheetModified);
}

// With TargetOption the change works on a whole option instead of one text field, using the option
// remembered in state->option. Adding without one is refused with a message.
TEST_F(SearchTest, OptionTargetAddsSetsAndDeletesWholeOptions) {
    state->searchField = 1 + FieldOptionName;
    state->findText = "Edge";
    state->targetField = TargetOption;
    state->action = ActionAdd;
    ASSERT_TRUE(start(sword));
    ASSERT_TRUE(findNextMatch(*state));
    EXPECT_FALSE(applySearchChange(*state));
    EXPECT_EQ(host.lastText(), "You must first create or select an option.");

    ItemOption remembered;
    remembered.name = "Gilded";
    // The state owns its own copy. Add and Set below both use it without setting it again, so
    // applying a change must leave it in place.
    state->option.reset(copyOption(remembered));
    EXPECT_TRUE(applySearchChange(*state));
    ASSERT_TRUE(sword->options && sword->options->next);
    EXPECT_EQ(sword->options->name, "Gilded");  // before the found option
    EXPECT_FALSE(findNextMatch(*state));        // the found one is not found twice

    // A new start is needed because the last search has run out. It finds Edge again, now the
    // second option, and deleting removes just that one.
    ASSERT_TRUE(start(sword));
    ASSERT_TRUE(findNextMatch(*state));
    state->action = ActionDelete;
    EXPECT_TRUE(applySearchChange(*state));
    ASSERT_TRUE(sword->options);
    EXPECT_EQ(sword->options->name, "Gilded");
    EXPECT_EQ(sword->options->next, nullptr);

    // The match is now in the name and not in an option, so Set has no single option to replace.
    // The shield has no options beforehand and ends up with the remembered one.
    state->searchField = 1 + FieldName;
    state->findText = "Shield";
    state->action = ActionSet;
    ASSERT_TRUE(start(shield));
    ASSERT_TRUE(findNextMatch(*state));
    EXPECT_TRUE(applySearchChange(*state));  // not in an option: all replaced by the remembered one
    ASSERT_TRUE(shield->options);
    EXPECT_EQ(shield->options->name, "Gilded");
}

// Change All continues from a match that has already been found, so findNextMatch comes first and
// that match is part of the count. Changed items still match, since anything does; the walk has to
// end after one round for the count to be 5.
TEST_F(SearchTest, ChangeAllCountsEachItemOnceAndStaysInTheCurrentList) {
    state->matchAnything = true;
    state->searchField = 1 + FieldClass;
    state->action = ActionSet;
    state->newValue = "done";
    ASSERT_TRUE(start(sword));
    ASSERT_TRUE(findNextMatch(*state));
    EXPECT_EQ(changeAllMatches(*state), 5);
    for (ListItem* item : {sword, axe, rope, sack, shield})
        EXPECT_EQ(item->itemClass, "done") << item->name;

    state->currentListOnly = true;
    state->newValue = "inner";
    // Starts at the second item of Bag. The count of 2 shows that the walk wraps to rope inside
    // the sublist, while the shield outside keeps "done".
    ASSERT_TRUE(start(sack));
    ASSERT_TRUE(findNextMatch(*state));
    EXPECT_EQ(changeAllMatches(*state), 2);
    EXPECT_EQ(rope->itemClass, "inner");
    EXPECT_EQ(sack->itemClass, "inner");
    EXPECT_EQ(shield->itemClass, "done");

    // Inside a sublist with Current List Only the walk never leaves it.
    state->matchAnything = false;
    state->findText = "Shield";
    state->searchField = 1 + FieldName;
    ASSERT_TRUE(start(rope));
    EXPECT_FALSE(findNextMatch(*state));
    // After a search without a find, the state is back on the item it started from.
    EXPECT_EQ(state->item, rope);
}

TEST_F(SearchTest, TheWalkEntersSublistsAndWrapsToTheStart) {
    state->matchAnything = true;
    state->searchField = 1 + FieldName;
    ASSERT_TRUE(start(bag));  // a sublist at the caret: the first item after it
    EXPECT_EQ(state->item, rope);
    EXPECT_EQ(finds(), (std::vector<std::string>{"Rope/Name", "Sword sack/Name", "Shield/Name", "Long Sword/Name",
                                                 "Battle axe/Name"}));
    ASSERT_TRUE(start(axe));
    // Steps past axe, whose own name would otherwise be the first find. The next item is rope, as
    // the walk goes into Bag.
    skipCurrentItem(*state);
    ASSERT_TRUE(findNextMatch(*state));
    EXPECT_EQ(state->item, rope);

    ListWindow empty;
    // An empty list is refused at the start with a message, so there is no current item to search
    // from.
    EXPECT_FALSE(startSearch(*state, &sheet, &empty, nullptr));
    EXPECT_EQ(host.lastText(), "No items in list to search.");
}

// ---- the list summary

TEST_F(ListToolFixture, SummaryCountsCategoriesAndThePlainItemsInNone) {
    append(make("a", "Weapons;Gear", "", 2));
    append(make("b", "gear", "", 3));
    append(make("c", "", "", 1));
    ListItem* bag = append(sublist("bag"));
    bag->category = "Gear";  // a sublist's own category never counts
    append(make("d", "*hidden", "", 1), bag);
    ListItem* e = append(make("e", "", "", 4), bag);
    addOption(e, "opt", "", "Magic");

    std::optional<ListSummary> summary = summariseList(list.items);
    // Has to stop the test on failure, since the next lines read the optional's value.
    ASSERT_TRUE(summary);
    EXPECT_EQ(summaryLines(*summary),
              (std::vector<std::string>{"2\tGear (5)", "1\tMagic (4)", "1\tWeapons (2)", "2\t(In no category)"}));
    EXPECT_EQ(summaryStatus(*summary), "6 items in 3 categories");

}

TEST_F(ListToolFixture, SummaryOfAListWithoutCategories) {
    append(make("a"));
    append(make("b"));
    std::optional<ListSummary> summary = summariseList(list.items);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summaryLines(*summary), (std::vector<std::string>{"2\t(In no category)"}));
    // The line for items in no category is not itself counted as a category.
    EXPECT_EQ(summaryStatus(*summary), "2 items in 0 categories");
}

// ---- Preferences

TEST(PreferencesTest, DelayIsCutToWholeMillisecondsUpToAMinute) {
    // Seconds become milliseconds, held between 0 and 60000: "75" would be 75000 and is cut to a
    // minute, and "-3" gives 0. Parts of a millisecond are dropped, so "1.2345" gives 1234, and an
    // empty text counts as 0.
    const std::pair<const char*, long> cases[] = {{"75", 60000}, {"2.5", 2500}, {"-3", 0}, {"", 0}, {"1.2345", 1234}};
    for (auto [text, ms] : cases)
        EXPECT_EQ(delayMilliseconds(text), ms) << text;
    EXPECT_EQ(delaySecondsText(2500), "2.5");
    EXPECT_EQ(delaySecondsText(0), "0.0");
}

// The delay's field shows one decimal; left as shown it keeps its milliseconds, and a setting never
// written stays unwritten.
TEST(PreferencesTest, ValuesLeftAsShownStayAsStored) {
    ScriptedHost host;
    MemorySettingsStore store;
    // The settings store is shared by the whole program. The previous one is put back at the end,
    // because this one is a local variable and the pointer to it would outlive it.
    SettingsStore* previous = setSettingsStore(&store);
    // Chosen because it is shown as "2.5": writing the shown text back would store 2500 and lose
    // 50 milliseconds.
    store.write("scrivan", "CopyrightDelay", "2550");
    // Saving the preferences also changes the program's current source directory, so it is
    // remembered here and restored at the end for later tests.
    std::string keptSource = sourceDirectory();
    Preferences before = readPreferences();
    EXPECT_EQ(before.delaySeconds, "2.5");
    // Saving is refused unless this names an existing folder, so one that is sure to be there is
    // used.
    before.sourceDirectory = fs::temp_directory_path().string();
    // The same values are passed as chosen and as before, so nothing counts as changed and the
    // stored delay must stay as it was.
    EXPECT_TRUE(writePreferences(before, before));
    EXPECT_EQ(store.read("scrivan", "CopyrightDelay"), "2550");
    EXPECT_FALSE(store.read("Preferences", "showButtonBar"));
    Preferences chosen = before;
    chosen.delaySeconds = "2.6";
    EXPECT_TRUE(writePreferences(chosen, before));
    EXPECT_EQ(store.read("scrivan", "CopyrightDelay"), "2600");
    setSourceDirectory(keptSource);
    setSettingsStore(previous);
}

TEST(PreferencesTest, TheSourceDirectoryMustBeAnExistingFolderAndTheValuesAreWritten) {
    ScriptedHost host;
    MemorySettingsStore store;
    SettingsStore* previous = setSettingsStore(&store);
    std::string keptSource = sourceDirectory();
    // The process number keeps test runs going on at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("prefs_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "file.txt") << "x";

    Preferences before = readPreferences();
    Preferences chosen = before;
    chosen.showStatusBar = false;
    chosen.delaySeconds = "75";
    chosen.dialogBackground = false;
    // The path exists but is a file, which shows that existing is not enough: it has to be a
    // folder.
    chosen.sourceDirectory = (folder / "file.txt").string();
    EXPECT_FALSE(writePreferences(chosen, before));
    EXPECT_EQ(host.lastText(), "The source directory " + chosen.sourceDirectory + " does not exist.");
    // The directory is checked before anything is written, so a refusal leaves the other changed
    // values unsaved too.
    EXPECT_FALSE(store.read("Preferences", "showStatusBar"));

    chosen.sourceDirectory = folder.string();
    // Set by hand so that the background counts as changed whatever readPreferences returned.
    // Switching it off writes both the colour and the switch itself.
    before.dialogBackground = true;  // switched off in the dialog
    EXPECT_TRUE(writePreferences(chosen, before));
    EXPECT_EQ(store.read("Preferences", "showStatusBar"), "0");
    EXPECT_EQ(store.read("scrivan", "CopyrightDelay"), "60000");
    EXPECT_EQ(store.read("scrivan", "Source Directory"), folder.string());
    EXPECT_EQ(store.read("Preferences", "DlgBGColor"), "12632256");
    EXPECT_EQ(store.read("Preferences", "setDlgBGColor"), "0");
    // The new directory takes effect at once, besides being stored.
    EXPECT_EQ(sourceDirectory(), folder.string());
    EXPECT_FALSE(readPreferences().showStatusBar);

    setSourceDirectory(keptSource);
    setSettingsStore(previous);
    // Removed last, once the source directory no longer points to it.
    fs::remove_all(folder);
}

}  // namespace
}  // namespace scrivan::test
