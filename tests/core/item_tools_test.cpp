// Item tools: copies of items, sublists, options and option-list trees; deep equality; the sort
// comparator; level texts through lookup arrays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text_utils.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Builds items, options and sublist trees by hand and checks how they are copied, compared, sorted
// and turned into level texts. newItem and newOption return raw pointers: the top item goes into
// an ItemPtr, and the rest is reached from it through options, children and next. The copy and
// equality tests start from masterItem or masterSublist, change one side and look at the other.
// The sort test drives a comparator whose sort kind is shared state, and LevelTextTest looks
// levels up against a sheet with its own symbol table.
ListItem* newItem(const std::string& name, int kind = ItemPlain) {
    auto* item = new ListItem;
    item->kind = kind;
    item->name = name;
    return item;
}

ItemOption* newOption(const std::string& name, const std::string& value, int kind = OptionText) {
    auto* option = new ItemOption;
    option->kind = kind;
    option->name = name;
    option->value = value;
    return option;
}

// Options and children hang on an item as raw pointers, so the smart pointer hands the item to
// freeItem instead of using plain delete.
struct ItemDeleter {
    void operator()(ListItem* item) const { freeItem(item, true); }
};
using ItemPtr = std::unique_ptr<ListItem, ItemDeleter>;

// A master item with every kind of field set.
ItemPtr masterItem() {
    ItemPtr item(newItem("Broadsword"));
    item->original = "Sword";
    item->levelText = "12";
    item->category = "Weapons";
    item->itemClass = "Melee";
    item->variableName = "broadsword";
    item->formula = "x*2";
    item->requirements = "ST>10";
    item->cost = 4;
    item->dataSheetTag = 7;
    item->flags = ItemGeneric | ItemInheritOpts;
    item->options = newOption("Edge", "+1", OptionAdd);
    // The bit 1 << 1 is set so that its loss shows: CopiesFieldsAndOwnsItsTexts expects the copy
    // to keep the two named flags and the edit dialog value 3, but not this bit.
    item->options->flags = OptionNoPrint | OptionKeepOld | (3 << OptionEditDialogShift) | (1 << 1);
    // Nonzero, so that the reset to 0 in a copied option can be seen.
    item->options->dataSheetTag = 9;
    item->options->next = newOption("Balance", "?+1;good");
    item->altFormats.append(std::make_unique<AltFormat>("Short", "Name", "%0ln"));
    return item;
}

TEST(CopyItem, CopiesFieldsAndOwnsItsTexts) {
    ItemPtr master = masterItem();
    ItemPtr copy(copyItem(master.get(), "Broadsword"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Broadsword");
    EXPECT_EQ(copy->original, "Sword");
    EXPECT_EQ(copy->levelText, "12");
    EXPECT_EQ(copy->category, "Weapons");
    EXPECT_EQ(copy->formula, "x*2");
    EXPECT_EQ(copy->cost, 4);
    EXPECT_EQ(copy->flags, master->flags);
    ASSERT_EQ(copy->altFormats.count(), 1);
    // Compares addresses, not contents: each item owns its formats through unique pointers, so the
    // copy needs an object of its own.
    EXPECT_NE(copy->altFormats.at(0), master->altFormats.at(0));

    // An assertion that ends the test, because the lines below follow both pointers.
    ASSERT_TRUE(copy->options && copy->options->next);
    EXPECT_NE(copy->options, master->options);
    EXPECT_EQ(copy->options->value, "+1");
    EXPECT_EQ(copy->options->dataSheetTag, 0);
    EXPECT_EQ(copy->options->flags, OptionNoPrint | OptionKeepOld | (3 << OptionEditDialogShift));
    EXPECT_EQ(copy->options->next->value, "?+1;good");

    // Writing to the copy and then reading the master shows that the two options share no text.
    copy->options->value = "+2";
    EXPECT_EQ(master->options->value, "+1");
}

TEST(CopyItem, OriginalNameAndLevelText) {
    ItemPtr master(newItem("Broadsword"));
    master->levelText = "3";
    ItemPtr plain(copyItem(master.get(), "Broadsword"));
    EXPECT_EQ(plain->original, "Broadsword");
    EXPECT_EQ(plain->levelText, "3");

    // With the first copy, the original name could have come from the master or from the argument,
    // as both are Broadsword. Here they differ, and the master's name wins. The level text passed
    // in replaces the master's 3.
    ItemPtr renamed(copyItem(master.get(), "Blade", std::string_view("5")));
    EXPECT_EQ(renamed->name, "Blade");
    EXPECT_EQ(renamed->original, "Broadsword");
    EXPECT_EQ(renamed->levelText, "5");
}

// Sword, then sublist Inner (Dagger, sublist Deep (Needle)), then Axe.
ItemPtr masterSublist() {
    ItemPtr outer(newItem("Arms", ItemSublist));
    outer->flags = ItemOpen | ItemSetListCost;
    outer->lookupArray = "$a;1;";
    outer->variableName = "arms";
    outer->checkMessage = "no";
    outer->checkExpression = "x>0";
    outer->levelText = "2";
    outer->defaultText = "1";
    outer->defaultFormula = "3";
    outer->formula = "x";
    outer->notes = "kept";
    outer->options = newOption("Quality", "fine");
    ListItem* sword = newItem("Sword");
    ListItem* inner = newItem("Inner", ItemSublist);
    ListItem* axe = newItem("Axe");
    ListItem* dagger = newItem("Dagger");
    ListItem* deep = newItem("Deep", ItemSublist);
    ListItem* needle = newItem("Needle");
    // Only a non-null marker that must never be followed. It lets the copy test tell links that
    // were cleared from links that were never set.
    auto* someSymbol = reinterpret_cast<Symbol*>(0x10);
    for (ListItem* child : {sword, inner, axe, dagger, deep, needle}) {
        child->levelVariable = someSymbol;
        child->costVariable = someSymbol;
    }
    outer->children = sword;
    sword->next = inner;
    inner->next = axe;
    inner->children = dagger;
    dagger->next = deep;
    deep->children = needle;
    // These pointers stay right after the return, since moving an ItemPtr does not move the item
    // it owns.
    for (ListItem* child : {sword, inner, axe})
        child->parent = outer.get();
    dagger->parent = inner;
    deep->parent = inner;
    needle->parent = deep;
    return outer;
}

// Follows next only and does not go down into children, so a tree has to be checked level by
// level.
std::vector<std::string> namesOf(const ListItem* chain) {
    std::vector<std::string> names;
    for (; chain; chain = chain->next)
        names.push_back(chain->name);
    return names;
}

TEST(CopySublist, CopiesTheTreeInOrderWithoutSymbolLinks) {
    ItemPtr master = masterSublist();
    // The second argument decides whether the children are copied; with false the copy has none,
    // as the next test shows.
    ItemPtr copy(copySublist(master.get(), true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(namesOf(copy->children), (std::vector<std::string>{"Sword", "Inner", "Axe"}));
    const ListItem* inner = copy->children->next;
    EXPECT_EQ(namesOf(inner->children), (std::vector<std::string>{"Dagger", "Deep"}));
    const ListItem* deep = inner->children->next;
    EXPECT_EQ(namesOf(deep->children), (std::vector<std::string>{"Needle"}));

    // Returning Continue takes the walk through the nested levels as well. It starts at the first
    // child, so the copied top item itself is not covered.
    walkItemTree(copy->children, [&](ListItem* node) {
        EXPECT_EQ(node->levelVariable, nullptr) << node->name;
        EXPECT_EQ(node->costVariable, nullptr) << node->name;
        return ItemWalk::Continue;
    });
    // Names alone would not reveal a copy whose parent pointers still lead into the master's tree.
    for (const ListItem* child = copy->children; child; child = child->next)
        EXPECT_EQ(child->parent, copy.get());
    EXPECT_EQ(deep->children->parent, deep);
    EXPECT_EQ(deep->parent, inner);
    EXPECT_NE(copy->children, master->children);
}

TEST(CopySublist, KeepsOnlyTheSublistTexts) {
    ItemPtr master = masterSublist();
    ItemPtr copy(copySublist(master.get(), false));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->children, nullptr);
    // The master also had ItemOpen, which a copy does not take over.
    EXPECT_EQ(copy->flags, ItemSetListCost);
    EXPECT_EQ(copy->original, "Arms");
    // All six were filled in the master, so an empty text here means it was cleared. The check
    // expression stays even though its message goes.
    for (const std::string* cleared : {&copy->lookupArray, &copy->variableName, &copy->checkMessage,
                                       &copy->levelText, &copy->defaultText, &copy->defaultFormula})
        EXPECT_EQ(*cleared, "");
    EXPECT_EQ(copy->checkExpression, "x>0");
    EXPECT_EQ(copy->formula, "x");
    EXPECT_EQ(copy->notes, "kept");
    ASSERT_TRUE(copy->options);
    EXPECT_NE(copy->options, master->options);
}

TEST(CopySublist, DeepTreesCopyAndFreeInConstantStack) {
    // One nested sublist per level: code that called itself for each level would need 30000 stack
    // frames. Both trees are also freed at this depth when the test ends.
    constexpr int Depth = 30000;
    ItemPtr top(newItem("level 0", ItemSublist));
    ListItem* walk = top.get();
    for (int i = 1; i < Depth; ++i) {
        walk->children = newItem("level " + std::to_string(i), ItemSublist);
        walk->children->parent = walk;
        walk = walk->children;
    }
    // Goes through copyItem on purpose: for a sublist the name argument has no effect, and the
    // copy is still called level 0.
    ItemPtr copy(copyItem(top.get(), "ignored"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "level 0");
    // The top counts as well: 1 plus the 29999 levels added by the loop gives 30000.
    int depth = 0;
    for (const ListItem* node = copy.get(); node; node = node->children)
        ++depth;
    EXPECT_EQ(depth, Depth);
}

TEST(CopyOptionListNode, CopiesFoldersWithTheirChildrenAndAppends) {
    auto* folder = new OptionListNode;
    // Open state and depth 2 are set only to be lost: the copy is expected to carry the folder
    // flag alone.
    folder->nodeFlags = OptionNodeFolder | OptionNodeOpen | (2 << OptionNodeDepthShift);
    folder->name = "Enhancements";
    auto* leaf = new OptionListNode;
    leaf->name = "Accurate";
    leaf->kind = OptionPercent;
    leaf->value = "+10%";
    leaf->dataSheetTag = 4;
    leaf->flags = OptionUseMsg;
    auto* sub = new OptionListNode;
    sub->nodeFlags = OptionNodeFolder;
    sub->name = "Rare";
    sub->children = new OptionListNode;
    sub->children->name = "Blessed";
    folder->children = leaf;
    leaf->next = sub;

    auto* existing = new OptionListNode;
    existing->name = "First";
    // The chain already has a node, so the copy must be linked after it and the head must stay as
    // it is.
    OptionListNode* chain = existing;
    OptionListNode* copy = copyOptionListNode(folder, &chain);
    ASSERT_TRUE(copy);
    EXPECT_EQ(existing->next, copy);
    EXPECT_EQ(copy->nodeFlags, OptionNodeFolder);
    EXPECT_EQ(copy->name, "Enhancements");
    ASSERT_TRUE(copy->children && copy->children->next && copy->children->next->children);
    EXPECT_NE(copy->children, leaf);
    EXPECT_EQ(copy->children->value, "+10%");
    EXPECT_EQ(copy->children->kind, OptionPercent);
    EXPECT_EQ(copy->children->dataSheetTag, 0);
    EXPECT_EQ(copy->children->flags, OptionUseMsg);
    EXPECT_EQ(copy->children->next->children->name, "Blessed");
    // The copy now belongs to the chain and is freed with it. The source folder was never linked
    // in, so it is freed separately with its children.
    freeOptionListNodes(chain);
    freeOptionListNode(folder);
}

TEST(ItemsEqual, CopyOfAMasterDependsOnItsOriginalName) {
    ItemPtr master(newItem("Shield"));
    ItemPtr copy(copyItem(master.get(), "Shield"));
    // The master's original name is empty while the copy's is Shield, and that difference alone
    // makes them unequal. Once the master carries the same original name, a new copy is equal.
    EXPECT_FALSE(itemsEqual(master.get(), copy.get()));
    master->original = "Shield";
    ItemPtr second(copyItem(master.get(), "Shield"));
    EXPECT_TRUE(itemsEqual(master.get(), second.get()));
    // The copy's first option has lost its tag 9 and the 1 << 1 flag, yet the items still count as
    // equal.
    ItemPtr full = masterItem();
    ItemPtr fullCopy(copyItem(full.get(), full->name));
    EXPECT_TRUE(itemsEqual(full.get(), fullCopy.get()));
}

TEST(ItemsEqual, EachDifferenceCounts) {
    // Each change is a lambda without captures, so it converts to a plain function pointer.
    struct Case {
        const char* what;
        void (*change)(ListItem&);
    };
    const Case cases[] = {
        {"kind", [](ListItem& i) { i.kind = ItemSublist; }},
        {"cost", [](ListItem& i) { i.cost = 5; }},
        {"level value", [](ListItem& i) { i.levelValue = 1; }},
        {"generic flag", [](ListItem& i) { i.flags &= ~ItemGeneric; }},
        {"priority", [](ListItem& i) { i.flags2 = withBitField(i.flags2, ItemPriorityShift, 4, 3); }},
        {"dsid", [](ListItem& i) { i.dataSheetId = "ZZ"; }},
        {"size", [](ListItem& i) { i.size.height = 40; }},
        {"notes", [](ListItem& i) { i.notes = "x"; }},
        {"prereq", [](ListItem& i) { i.requirements = "DX>9"; }},
        {"option value", [](ListItem& i) { i.options->value = "+2"; }},
        {"option count", [](ListItem& i) {
             // The rest of the chain is freed and unlinked together, because the item's own
             // deleter walks the options again later.
             freeOptionList(i.options->next);
             i.options->next = nullptr;
         }},
        {"alternate format", [](ListItem& i) { i.altFormats.at(0)->header = "Other"; }},
        {"no alternate formats", [](ListItem& i) { i.altFormats.clear(); }},
    };
    // A new pair for every case keeps changes from adding up. The check for equality before the
    // change ties the later difference to that one change.
    for (const Case& c : cases) {
        ItemPtr a = masterItem();
        ItemPtr b = masterItem();
        ASSERT_TRUE(itemsEqual(a.get(), b.get()));
        c.change(*b);
        EXPECT_FALSE(itemsEqual(a.get(), b.get())) << c.what;
    }
    // Run-time state and the data-sheet tag are not part of an item's definition.
    ItemPtr a = masterItem();
    ItemPtr b = masterItem();
    b->totalCost = 99;
    b->dataSheetTag = 1;
    b->flags2 |= ItemViolation;
    EXPECT_TRUE(itemsEqual(a.get(), b.get()));
}

TEST(ItemsEqual, SublistsIgnoreItemOnlyTexts) {
    // Requirements and automatic items are skipped when both sides are sublists, whereas a script
    // still counts.
    ItemPtr a(newItem("Kit", ItemSublist));
    ItemPtr b(newItem("Kit", ItemSublist));
    b->requirements = "ST>1";
    b->autoItems = "x";
    EXPECT_TRUE(itemsEqual(a.get(), b.get()));
    b->script = "run";
    EXPECT_FALSE(itemsEqual(a.get(), b.get()));
}

TEST(CompareItemsByKind, SortsByEachKind) {
    ItemPtr a(newItem("beta")), b(newItem("Alpha")), c(newItem("gamma"));
    a->cost = 5, b->cost = 5, c->cost = 1;
    // The classes show that case is ignored: by character codes Y would come before x, but the
    // expected order is empty, x, Y.
    a->itemClass = "x", b->itemClass = "Y", c->itemClass = "";
    a->category = "B", b->category = "a", c->category = "b";
    struct Case {
        int kind;
        std::vector<std::string> order;
    };
    // Ties fall back to the name. Alpha and beta both cost 5, and Alpha comes first although beta
    // starts ahead of it. For the categories, B and b count as the same, so beta and gamma follow
    // Alpha in name order.
    const Case cases[] = {
        {SortByName, {"Alpha", "beta", "gamma"}},
        {SortByCost, {"gamma", "Alpha", "beta"}},
        {SortByClass, {"gamma", "beta", "Alpha"}},
        {SortByCategory, {"Alpha", "beta", "gamma"}},
    };
    for (const Case& c2 : cases) {
        std::vector<ListItem*> items{a.get(), b.get(), c.get()};
        // The comparator receives nothing but two elements, so the kind has to be set before the
        // sort starts.
        setItemSortKind(c2.kind);
        shellSort(items.data(), items.size(), sizeof(ListItem*), compareItemsByKind);
        std::vector<std::string> names;
        for (ListItem* item : items)
            names.push_back(item->name);
        EXPECT_EQ(names, c2.order) << "kind " << c2.kind;
    }
    // A number that is no sort kind makes any pair equal, here even beta and Alpha.
    setItemSortKind(9);
    // The sorted elements are themselves pointers, so the comparator expects the address of a
    // ListItem pointer.
    ListItem* pa = a.get();
    ListItem* pb = b.get();
    EXPECT_EQ(compareItemsByKind(&pa, &pb), 0);
    // The kind outlives this test, so it is put back for whatever sorts next in the same process.
    setItemSortKind(SortByName);
}

// Each test sets lookupArray and asks at() for a level. The item points to the fixture's sheet and
// is declared after it, so it is destroyed first. The host collects the messages that a failed
// lookup produces.
class LevelTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        sheet.symbolTable = newSymbolTable();
        item->sheet = &sheet;
    }
    void TearDown() override { freeSymbolTable(sheet.symbolTable); }

    // Sets the level before each lookup, so one item can be asked for several levels in a row. An
    // empty result means that no text was found.
    std::optional<std::string> at(int level) {
        item->level = integerValue(level);
        return getLevelText(item.get());
    }

    test::ScriptedHost host;
    FileInfo sheet;
    ItemPtr item{newItem("Rank")};
};

TEST_F(LevelTextTest, PairsAfterADollar) {
    // The pairs are text first, then level: level 2 reaches High, and level 3 matches nothing.
    item->lookupArray = "$Low;1;High;2;";
    EXPECT_EQ(at(1), "Low");
    EXPECT_EQ(at(2), "High");
    EXPECT_EQ(at(3), std::nullopt);
    // A text with a further dollar sign is evaluated, so 5*4 becomes 20. Levels are expressions
    // too: 1+1 matches level 2. Top has no sign of its own and is returned as written.
    item->lookupArray = "$$5*4;1+1;Top;3";
    EXPECT_EQ(at(2), "20");
    EXPECT_EQ(at(3), "Top");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LevelTextTest, FailingExpressionIsReported) {
    // The broken level 1+ ends the lookup, so High is not returned although its level 2 would
    // match. One message names the failing expression.
    item->lookupArray = "$Low;1+;High;2;";
    EXPECT_EQ(at(2), std::nullopt);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.lastText().find("1+"), std::string::npos);
}

TEST_F(LevelTextTest, ArrayVariablePairs) {
    // The same text and level pairs, now as array elements. The array is declared with brackets,
    // but lookupArray names it without them.
    ASSERT_TRUE(defineArray(sheet.symbolTable, "ranks[]", "'Novice', 1, 'Expert', 2"));
    item->lookupArray = "ranks";
    EXPECT_EQ(at(2), "Expert");
    EXPECT_EQ(at(5), std::nullopt);
    // The last text lacks its level. The whole array is then refused: even level 1, whose pair is
    // complete, gives nothing.
    ASSERT_TRUE(defineArray(sheet.symbolTable, "odd[]", "'Novice', 1, 'Expert'"));
    item->lookupArray = "odd";
    EXPECT_EQ(at(1), std::nullopt);
    // The number 7 stands where a text belongs, and the lookup for level 3 gives nothing although
    // 'Late' has that level.
    ASSERT_TRUE(defineArray(sheet.symbolTable, "broken[]", "'Novice', 1, 7, 2, 'Late', 3"));
    item->lookupArray = "broken";
    EXPECT_EQ(at(3), std::nullopt);
    item->lookupArray = "missing";
    EXPECT_EQ(at(1), std::nullopt);
    // The array ranks gave Expert for level 2 above; without a sheet there is no symbol table in
    // which to find it.
    item->sheet = nullptr;
    item->lookupArray = "ranks";
    EXPECT_EQ(at(2), std::nullopt);
}

}  // namespace
}  // namespace scrivan
