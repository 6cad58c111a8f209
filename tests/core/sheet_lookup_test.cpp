// Sheet lookups: lists, dialogs and fields by name; the item finders over nested sublists; display
// names and lines; item fields; counts by comparison and category bonus sums.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formula/symbol_table.h"
#include "formula/values.h"
#include "items/item_fields.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Builds small sheets and item trees by hand and checks what the lookup, display, field and
// counting functions return for them. SheetPtr and ItemTree each own their heap nodes and free
// them at the end of a test, so a chain lent from one to the other must be unlinked first. Items
// that tests create on the stack stay outside those owners. The list line formatter and the filter
// field state are set through process-wide setters that return the previous value, so the code
// that swaps one in puts the old one back afterwards.
ListItem* newItem(const std::string& name, int kind = ItemPlain, int32_t autoId = 0) {
    auto* item = new ListItem;
    item->kind = kind;
    item->name = name;
    item->autoId = autoId;
    return item;
}

// Appends the nodes to a chain (or a sublist's children) and sets their parent.
void append(ListItem*& chain, std::initializer_list<ListItem*> nodes, ListItem* parent = nullptr) {
    // tail holds the address of the link to fill, not a node, so an empty chain and a non-empty
    // one need no separate cases.
    ListItem** tail = &chain;
    // Existing nodes are skipped first, so a second call extends the chain instead of overwriting
    // its head.
    while (*tail)
        tail = &(*tail)->next;
    for (ListItem* node : nodes) {
        // Nodes appended without a parent get null, which marks them as top level.
        node->parent = parent;
        *tail = node;
        tail = &node->next;
    }
}

// Releases what the sheet points to before deleting the sheet itself; the other order would read
// freed memory. The lists, fields and items hung on a sheet by newSheet are released this way.
struct SheetDeleter {
    void operator()(FileInfo* sheet) const {
        releaseSheetResources(*sheet);
        delete sheet;
    }
};
using SheetPtr = std::unique_ptr<FileInfo, SheetDeleter>;

// Lists Advantages, Adventures and Skills; dialog Main with fields Name, Spells (a list field) and
// name (a second field of the same name without case).
SheetPtr newSheet() {
    SheetPtr sheet(new FileInfo);
    sheet->listCount = 3;
    sheet->lists[0].name = "Advantages";
    sheet->lists[1].name = "Adventures";
    sheet->lists[2].name = "Skills";
    sheet->dialogCount = 2;
    sheet->dialogs[0].name = "Main";
    sheet->dialogs[1].name = "Magic";
    auto* nameField = new DialogField;
    nameField->name = "Name";
    auto* listField = new DialogField;
    listField->name = "SpellList";
    listField->kind = FieldList;
    listField->list = new ListWindow;
    listField->list->name = "Spells";
    // Id 77 lies outside the 1 to 9 used by ItemTree, so a search by id can tell the two sources
    // apart when a test combines them.
    listField->list->items = newItem("Light", ItemPlain, 77);
    auto* twin = new DialogField;
    twin->name = "name";
    // The order Name, SpellList, name matters: lookups without case must stop at the first of the
    // two twins, and SpellList must have index 1.
    nameField->next = listField;
    listField->next = twin;
    sheet->dialogs[1].fields = nameField;
    return sheet;
}

TEST(SheetLookup, ListsByPrefixThenListFields) {
    SheetPtr sheet = newSheet();
    // "Adv" fits both Advantages and Adventures, and the lower index wins. A longer prefix is
    // needed to reach the second.
    EXPECT_EQ(findList(sheet.get(), "Adv"), &sheet->lists[0]);
    EXPECT_EQ(findList(sheet.get(), "adventures"), &sheet->lists[1]);
    DialogField* field = nullptr;
    DialogWindow* dialog = nullptr;
    // No sheet list starts with "spe", so the search goes on to list fields in dialogs. It matches
    // the list's own name, Spells, and also hands back the field and dialog that hold it.
    ListWindow* spells = findList(sheet.get(), "spe", &field, &dialog);
    ASSERT_TRUE(spells);
    EXPECT_EQ(spells->name, "Spells");
    EXPECT_EQ(field, sheet->dialogs[1].fields->next);
    EXPECT_EQ(dialog, &sheet->dialogs[1]);
    EXPECT_EQ(findList(sheet.get(), "Traits"), nullptr);
    EXPECT_EQ(findList(nullptr, "Adv"), nullptr);
}

TEST(SheetLookup, DialogsAndFields) {
    SheetPtr sheet = newSheet();
    DialogWindow* dialog = nullptr;
    // "ma" is a prefix of both Main and Magic, so the first dialog is taken. An empty name is a
    // prefix of anything and gives the same result, while "Magical" is longer than any dialog name
    // and fails.
    EXPECT_EQ(findSheetDialog(sheet.get(), "ma", &dialog), 1);
    EXPECT_EQ(dialog, &sheet->dialogs[0]);
    EXPECT_EQ(findSheetDialog(sheet.get(), "", &dialog), 1);
    EXPECT_EQ(dialog, &sheet->dialogs[0]);
    EXPECT_EQ(findSheetDialog(sheet.get(), "Magical"), 0);

    int index = -1;
    DialogField* field = nullptr;
    // The dialog may be shortened to a prefix, but the field is given by its whole name, with case
    // ignored.
    EXPECT_EQ(findNamedDialogField(sheet.get(), "Mag", "SPELLLIST", &dialog, &index, &field), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(field->name, "SpellList");
    EXPECT_EQ(getDialogField(sheet.get(), "Magic", "NAME"), sheet->dialogs[1].fields);
    // "Spell" is only the start of SpellList, and fields are not chosen by prefix here.
    EXPECT_EQ(getDialogField(sheet.get(), "Magic", "Spell"), nullptr);
    EXPECT_EQ(getDialogField(nullptr, "Magic", "Name"), nullptr);
}

// Sword (1); sublist Magic (2): Fireball (3), sublist Deep (4): Ice (5, dsid AB12); whole-list
// sublist Kit (6): Rope (7); Ice (8, dsid CD34, original Frost); Blade (9, original Sword).
struct ItemTree {
    ListItem* chain = nullptr;
    // These are borrowed pointers into the tree for comparing results; ownership runs through
    // chain.
    ListItem *sword, *magic, *fireball, *deep, *deepIce, *kit, *rope, *ice, *blade;

    ItemTree() {
        sword = newItem("Sword", ItemPlain, 1);
        magic = newItem("Magic", ItemSublist, 2);
        fireball = newItem("Fireball", ItemPlain, 3);
        deep = newItem("Deep", ItemSublist, 4);
        deepIce = newItem("Ice", ItemPlain, 5);
        kit = newItem("Kit", ItemSublist, 6);
        rope = newItem("Rope", ItemPlain, 7);
        ice = newItem("Ice", ItemPlain, 8);
        blade = newItem("Blade", ItemPlain, 9);
        deepIce->dataSheetId = "AB12";
        ice->dataSheetId = "CD34";
        ice->original = "Frost";
        ice->variableName = "ice";
        blade->original = "Sword";
        // This flag makes Kit act as one item in name searches, unlike Magic and Deep, which are
        // plain containers.
        kit->flags2 |= ItemAddWholeList;
        append(chain, {sword, magic, kit, ice, blade});
        append(magic->children, {fireball, deep}, magic);
        append(deep->children, {deepIce}, deep);
        append(kit->children, {rope}, kit);
    }
    ~ItemTree() { freeItemChain(chain); }
};

TEST(ItemFinders, ByNameDepthFirstWithWholeListSublists) {
    ItemTree tree;
    // Ice exists twice. Depth-first order enters Magic and then Deep before moving on to the
    // top-level siblings, so the nested one is met first.
    EXPECT_EQ(findItem(tree.chain, "ice"), tree.deepIce);
    EXPECT_EQ(findItem(tree.chain, "Rope"), nullptr);
    // Passing true turns the treatment of a whole-list sublist around: its children are searched
    // and Kit itself no longer matches. By default Kit matches and Rope stays hidden.
    EXPECT_EQ(findItem(tree.chain, "Rope", true), tree.rope);
    EXPECT_EQ(findItem(tree.chain, "kit"), tree.kit);
    EXPECT_EQ(findItem(tree.chain, "Kit", true), nullptr);
    // A plain sublist is searched through but is never itself a result by name.
    EXPECT_EQ(findItem(tree.chain, "Magic"), nullptr);
    EXPECT_EQ(findItem(tree.chain, "Axe"), nullptr);
    EXPECT_EQ(findItem(nullptr, "Ice"), nullptr);
}

TEST(ItemFinders, ByIdDataSheetOriginalAnyNameAndVariable) {
    ItemTree tree;
    // Ids ignore the rules for names: a plain sublist can be returned, and Rope is reached inside
    // Kit without any option.
    EXPECT_EQ(findItemById(tree.chain, 4), tree.deep);
    EXPECT_EQ(findItemById(tree.chain, 7), tree.rope);
    EXPECT_EQ(findItemById(tree.chain, 42), nullptr);

    // Name and data sheet id must both agree, so the earlier Ice with AB12 is passed over.
    EXPECT_EQ(findItemByNameAndDsid(tree.chain, "ICE", "CD34"), tree.ice);
    EXPECT_EQ(findItemByNameAndDsid(tree.chain, "Deep", ""), nullptr);
    EXPECT_EQ(findItemFromDataSheet(tree.chain, "Ice", "CD34"), tree.ice);
    // When no Ice carries the requested data sheet id, the first item with that name is returned
    // instead of null.
    EXPECT_EQ(findItemFromDataSheet(tree.chain, "Ice", "ZZZZ"), tree.deepIce);
    EXPECT_EQ(findItemFromDataSheet(tree.chain, "Ice", ""), tree.deepIce);

    EXPECT_EQ(findItemByOriginal(tree.chain, "frost", "CD34"), tree.ice);
    // An item with an original name is compared by that name alone. The Ice with CD34 counts as
    // Frost here, while the one with AB12 has no original and is compared by its current name.
    EXPECT_EQ(findItemByOriginal(tree.chain, "Ice", "CD34"), nullptr);
    EXPECT_EQ(findItemByOriginal(tree.chain, "Ice", "AB12"), tree.deepIce);
    // Sword by its current name and Blade by its original name both fit; Sword comes first in the
    // chain.
    EXPECT_EQ(findItemByOriginal(tree.chain, "Sword", ""), tree.sword);

    EXPECT_EQ(findItemByAnyName(tree.chain, "Frost"), tree.ice);
    EXPECT_EQ(findItemByAnyName(tree.chain, "Kit"), tree.kit);
    EXPECT_EQ(findItemByAnyName(tree.chain, "Rope"), nullptr);
    EXPECT_EQ(findItemByVarName(tree.chain, "ICE"), tree.ice);
    EXPECT_EQ(findItemByVarName(tree.chain, "fire"), nullptr);

    SheetPtr sheet = newSheet();
    // The sheet only borrows the chain here, since tree frees it in its destructor.
    sheet->lists[2].items = tree.chain;
    EXPECT_EQ(findSheetItemById(sheet.get(), 5), tree.deepIce);
    EXPECT_EQ(findSheetItemById(sheet.get(), 77), sheet->dialogs[1].fields->next->list->items);
    EXPECT_EQ(findSheetItemById(sheet.get(), 1000), nullptr);
    // sheet is destroyed before tree, so the chain must be unlinked now or its nodes would be
    // released twice.
    sheet->lists[2].items = nullptr;
}

TEST(ItemDisplayName, AliasReplacesTheOriginalName) {
    test::ScriptedHost host;
    struct Case {
        const char* name;
        const char* original;
        const char* alias;
        const char* shown;
    };
    // The original is replaced wherever it stands as a whole word, case ignored: "Skill (Skill)"
    // becomes "Art (Art)", but "Skillful" is untouched. With no original the alias replaces the
    // name, and with no alias the name stays.
    const Case cases[] = {
        {"Skill (Sword)", "Skill", "Fencing", "Fencing (Sword)"},
        {"Skill (Skill)", "skill", "Art", "Art (Art)"},
        {"Skillful", "Skill", "Art", "Skillful"},
        {"Skill", "", "Art", "Art"},
        {"Skill", "SKILL", "Art", "Art"},
        {"Skill", "Other", "", "Skill"},
    };
    for (const Case& c : cases) {
        ListItem item;
        item.name = c.name;
        item.original = c.original;
        item.alias = c.alias;
        EXPECT_EQ(itemDisplayName(&item), c.shown) << c.name;
    }
    ListItem item;
    item.name = "Skill (Sword)";
    item.original = "Skill";
    item.alias = "Fencing";
    EXPECT_TRUE(host.messages.empty());
    // A size of 8 leaves room for seven characters and a terminator, so the unreplaced name is cut
    // to "Skill (" and an error is reported.
    EXPECT_EQ(itemDisplayName(&item, 8), "Skill (");
    EXPECT_EQ(host.lastText(), "Error in replaceToken -- temporary string too small");
}

// Installs a filter state for one scope and restores the previous one. Only the address is kept,
// so the state must be declared before the scope and outlive it; later changes to it take effect
// at once.
struct FilterScope {
    explicit FilterScope(const FilterFieldState& state) : previous(setFilterFieldState(&state)) {}
    ~FilterScope() { setFilterFieldState(previous); }
    const FilterFieldState* previous;
};

// Writes the format and the item's name as two columns.
int testFormatter(FileInfo*, GameSystem*, ListItem* item, std::string_view format, int maxColumns, size_t,
                  bool displayNames, std::vector<std::string>& columns) {
    columns = {std::string(format), displayNames ? itemDisplayName(item) : item->name};
    // The return value is the number of columns, or 0 if the caller has no room for two.
    return maxColumns > 1 ? 2 : 0;
}

class ItemFieldTest : public ::testing::Test {
protected:
    // The fields are read as the core has them before its services are installed: without the list
    // line formatter, which other tests install.
    ItemFieldTest() : formatter_(setListLineFormatter(nullptr)) {}
    ~ItemFieldTest() override { setListLineFormatter(formatter_); }

    std::string field(std::string_view name) {
        // The marker text shows whether a failed read left the output alone: "failed:untouched"
        // means that it did.
        std::string text = "untouched";
        return getItemField(&item, name, text) ? text : "failed:" + text;
    }

    ListLineFormatter formatter_;
    test::ScriptedHost host;
    ListItem item;
};

TEST_F(ItemFieldTest, NamesSelectFieldsByLeadingPart) {
    ListItem parent;
    parent.name = "Kit";
    item.name = "Skill (Sword)";
    item.original = "Skill";
    item.alias = "Fencing";
    // Total cost and base cost differ so that "c" giving 7 and "b" giving 2 prove which field was
    // read.
    item.totalCost = 7;
    item.cost = 2;
    // The value 4 is packed into the flags beside ItemGeneric, so "e" must read 4 while "g" still
    // reads 1.
    item.flags = withBitField(ItemGeneric, ItemEditDialogShift, 3, 4);
    item.flags2 = ItemDefBased | ItemViolation;
    item.dataSheetId = "AB12";
    item.level = integerValue(3);
    item.depth = 2;
    // The stored row counts from zero, and the field shows it from one: 4 is read back as "5".
    item.listBoxRow = 4;
    item.parent = &parent;
    item.requirements = "ST>9";
    struct Case {
        const char* name;
        const char* text;
    };
    // Fields sharing first letters are told apart by longer parts: "c" gives 7, "ch" gives 0 and
    // "checkf" gives 1. "bo" succeeds with empty text because the item has no level variable.
    const Case cases[] = {
        {"c", "7"}, {"b", "2"}, {"e", "4"}, {"COST", "7"}, {"l", "3"}, {"bo", ""},
        {"basev", "0"}, {"ind", "2"}, {"i", "failed:untouched"}, {"li", "5"}, {"s", "0"}, {"ch", "0"}, {"checkf", "1"},
        {"g", "1"}, {"ex", "0"}, {"at", "1"}, {"se", "0"}, {"n", "Skill (Sword)"}, {"pa", "Kit"},
        {"pr", "ST>9"}, {"o", "Skill"}, {"dsid", "AB12"}, {"`dsid`", "AB12"}, {"`level", "3"},
        {"a", "1"}, {"al", "Fencing"}, {"options", "0"}, {"exp", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(field(c.name), c.text) << c.name;
    // Whole-name fields are not chosen by a leading part, and a quoted name must be whole.
    EXPECT_EQ(field("ds"), "failed:untouched");
    EXPECT_EQ(field("`c`"), "failed:untouched");
    // Option fields need a current option from the filter state, and none is installed here.
    EXPECT_EQ(field("optname"), "failed:untouched");
    std::string text;
    EXPECT_EQ(getItemField(nullptr, "cost", text), 0);
}

TEST_F(ItemFieldTest, FilterStateGivesAliasesAndTheCurrentOption) {
    item.name = "Skill (Sword)";
    item.original = "Skill";
    item.alias = "Fencing";
    ItemOption option;
    option.name = "Edge";
    option.alias = "Keen";
    option.qualifier = "sharp";
    FilterFieldState state{nullptr, &option, true};
    FilterScope scope(state);
    EXPECT_EQ(field("name"), "Fencing (Sword)");
    EXPECT_EQ(field("optname"), "Keen");
    EXPECT_EQ(field("optq"), "sharp");
    // The scope stays in place; the change is seen through the installed pointer, and the option's
    // own name replaces its alias.
    state.useAliases = false;
    EXPECT_EQ(field("optname"), "Edge");
}

TEST_F(ItemFieldTest, ItemLineThroughTheListFormatter) {
    ListWindow list;
    list.displayFormat = "%0ln";
    ListItem top;
    // The item has no format of its own, so the display format is found through its parent, the
    // top node that points to the list.
    top.kind = ItemSublist;
    top.list = &list;
    item.parent = &top;
    item.name = "Blade";
    // Without a formatter the read fails, even though a format is available.
    EXPECT_EQ(field("format"), "failed:untouched");
    ListLineFormatter previous = setListLineFormatter(testFormatter);
    EXPECT_EQ(field("format"), "%0ln\tBlade");
    // The item's own format takes precedence over the list's. The two columns are joined with a
    // tab.
    item.format = "%3rv";
    EXPECT_EQ(field("item"), "%3rv\tBlade");
    item.format.clear();
    list.displayFormat.clear();
    EXPECT_EQ(itemLineFormat(&item), DefaultItemFormat);
    // With both formats empty, the default depends on whether the item has a cost formula.
    item.formula = "x";
    EXPECT_EQ(itemLineFormat(&item), DefaultCostItemFormat);
    setListLineFormatter(previous);
}

TEST_F(ItemFieldTest, LevelThroughALookupArrayOrDashes) {
    FileInfo sheet;
    // The array pairs a text with a value, so level 1 is shown as "Low". Level 2 has no pair and
    // falls back to dashes.
    item.lookupArray = "$Low;1;";
    item.level = integerValue(1);
    EXPECT_EQ(field("level"), "--");  // no symbol table to evaluate the pairs in
    sheet.symbolTable = newSymbolTable();
    item.sheet = &sheet;
    EXPECT_EQ(field("level"), "Low");
    item.level = integerValue(2);
    EXPECT_EQ(field("level"), "--");
    Symbol* variable = defineVariable(sheet.symbolTable, "rank", "4.5");
    setVariableBonus(sheet.symbolTable, variable, 1.5f);
    item.levelVariable = variable;
    // The bonus 1.5 is written as 1 followed by the UTF-8 half sign. The base value is the
    // variable without its bonus: 4.5 - 1.5 = 3.
    EXPECT_EQ(field("bonus"), "1\xC2\xBD");
    EXPECT_EQ(field("basevalue"), "3.000000");
    // This sheet is a plain local without SheetDeleter, so its symbol table is freed by hand.
    freeSymbolTable(sheet.symbolTable);
}

TEST(CountItems, CountsTheTreeByComparisonAndCategory) {
    test::ScriptedHost host;
    ItemTree tree;
    int nodes = 9;
    // Comparison 0 applies no value test. Sublists count as nodes too, and so does Rope inside
    // Kit.
    EXPECT_EQ(countItems(tree.chain, nullptr, nullptr, 0, 0), nodes);
    // The second argument leaves out that one node but not its children: Ice below Deep is still
    // counted, giving 8.
    EXPECT_EQ(countItems(tree.chain, tree.deep, nullptr, 0, 0), nodes - 1);
    // Items without a cost formula compare their total cost; with one, their level.
    tree.sword->totalCost = 10;
    tree.rope->totalCost = 3;
    tree.fireball->formula = "x";
    tree.fireball->level = integerValue(5);
    tree.fireball->totalCost = 1;
    // The compared values are Sword 10, Fireball 5 (its level, not its cost of 1), Rope 3 and six
    // zeros. So at least 3 gives three items, above 3 gives two, and at most 5 gives eight.
    EXPECT_EQ(countItems(tree.chain, nullptr, nullptr, ValueGreaterOrEqual, 3), 3);
    EXPECT_EQ(countItems(tree.chain, nullptr, nullptr, ValueGreater, 3), 2);
    EXPECT_EQ(countItems(tree.chain, nullptr, nullptr, ValueEqual, 0), 6);
    EXPECT_EQ(countItems(tree.chain, nullptr, nullptr, ValueLess, 1), 6);
    EXPECT_EQ(countItems(tree.chain, nullptr, nullptr, ValueLessOrEqual, 5), 8);

    tree.rope->category = "Gear;Tools";
    auto* option = new ItemOption;
    option->category = "tools";
    tree.ice->options = option;
    // Rope matches through its own category and Ice through its option's. The leading star and the
    // case make no difference.
    EXPECT_EQ(countItems(tree.chain, nullptr, "*Tools", 0, 0), 2);
    EXPECT_EQ(countItems(tree.chain, tree.ice, "Tools", 0, 0), 1);
    EXPECT_TRUE(host.messages.empty());

    // 6 is not a known comparison, so the result is false with a message. The check before this
    // shows that the earlier counts reported nothing.
    EXPECT_FALSE(compareItemvalue(tree.sword, 6, 0));
    EXPECT_EQ(host.lastText(), "error in compareItemvalue");
}

TEST(SumListValues, SumsTheBonusesOfListedCategories) {
    SheetPtr sheet = newSheet();
    auto* a = new CategoryBonus{nullptr, "Melee", 2.5f};
    auto* b = new CategoryBonus{a, "Ranged", 1};
    auto* c = new CategoryBonus{b, "Magic", 4};
    // The bonuses are linked through their first member, so storing the last one created makes all
    // three reachable, in the order Magic, Ranged, Melee.
    sheet->lists[2].categoryBonuses = c;
    // Melee 2.5 and Magic 4 add up to 6.5, and Ranged is left out. The list is found by the prefix
    // "Ski"; an unknown list or category sums to 0.
    EXPECT_FLOAT_EQ(sumListValues(sheet.get(), "Ski", "melee;*Magic"), 6.5f);
    EXPECT_FLOAT_EQ(sumListValues(sheet.get(), "Ski", "Social"), 0);
    EXPECT_FLOAT_EQ(sumListValues(sheet.get(), "Traits", "Melee"), 0);
}

TEST(Categories, EntriesAndOptionCategories) {
    // A star is ignored on either side, in the list entry or in the name sought. Entries must
    // match whole, so "Tool" does not find Tools, and an empty name matches nothing.
    EXPECT_TRUE(inCategoryList("Gear;*Tools;Food", "tools"));
    EXPECT_TRUE(inCategoryList("Gear", "*gear"));
    EXPECT_FALSE(inCategoryList("Gear;Tools", "Tool"));
    EXPECT_FALSE(inCategoryList("", ""));
    ListItem item;
    item.category = "Gear";
    EXPECT_TRUE(itemInCategory(&item, "GEAR"));
    EXPECT_FALSE(itemInCategory(&item, "Food"));
    item.options = new ItemOption;
    item.options->category = "Food;Drink";
    // An item belongs to its own categories and to those of its options.
    EXPECT_TRUE(itemInCategory(&item, "drink"));
    // The item is on the stack and in no chain, so its option list is freed here and the pointer
    // cleared to avoid leaving it dangling.
    freeOptionList(item.options);
    item.options = nullptr;
}

}  // namespace
}  // namespace scrivan
