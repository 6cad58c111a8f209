// The item property sheet's page codecs, flag table, string lists and alternate-format check, and
// the option-list outline.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "items/item_properties.h"
#include "items/option_outline.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Takes the page fields through a read, then several writes, reusing one `f`, so each write also
// carries whatever the earlier steps left in the other fields.
TEST(BasicPage, ReadAndWriteEveryFieldAndRefuseBadPips) {
    test::ScriptedHost host;
    ListItem item;
    item.name = "Sword";
    item.cost = 4;
    // All nine bits set read back as -1, so the pips field is signed. Of the values tried, 255 and
    // -1 are accepted, while 256 and -2 are refused.
    item.flags = withBitField(0, ItemRandShift, 9, 0x1FF);  // -1
    BasicPageFields f = readBasicPage(item);
    EXPECT_EQ(f.randomPips, "-1");
    EXPECT_EQ(f.cost, "4");
    struct Case {
        const char* pips;
        int stored;
        bool refused;
    };
    for (const Case& c : {Case{"255", 255, false}, Case{"-1", -1, false}, Case{"256", -1, true},
                          Case{"-2", -1, true}, Case{"x", -1, true}}) {
        host.messages.clear();
        ListItem target;
        // Presetting -1 gives the refused cases a known stored value: after "256", "-2" or "x" the
        // field must still read -1, while "255" must replace it.
        target.flags = withBitField(0, ItemRandShift, 9, 0x1FF);
        f.randomPips = c.pips;
        writeBasicPage(f, target, true);
        EXPECT_EQ(readBasicPage(target).randomPips, std::to_string(c.stored)) << c.pips;
        EXPECT_EQ(!host.messages.empty(), c.refused) << c.pips;
        if (c.refused)
            EXPECT_EQ(host.messages.back().caption, "Bad Rand Pips Value");
    }
    // The loop leaves "x" in the pips, so a valid number is needed before the remaining fields are
    // written. The cost is evaluated as an expression, 2 * 3.5 = 7, and also becomes the total
    // cost of this fresh item. The data sheet id keeps only its first four characters.
    f.randomPips = "3";
    f.priority = "17";
    f.cost = "2 * 3.5";
    f.editType = 3;
    f.dataSheetId = "ABCDEF";
    f.original = "Blade";
    f.name = "Long Sword";
    ListItem target;
    writeBasicPage(f, target, false);
    EXPECT_EQ(bitField(target.flags2, ItemPriorityShift, 4), 1u) << "the low four bits of 17";
    EXPECT_EQ(target.cost, 7);
    EXPECT_EQ(target.totalCost, 7);
    EXPECT_EQ(bitField(target.flags, ItemEditDialogShift, 3), 3u);
    EXPECT_EQ(target.dataSheetId.view(), "ABCD");
    EXPECT_EQ(target.original, "") << "the original name field is disabled";
    EXPECT_EQ(target.name, "Long Sword");
    EXPECT_EQ(editTypeNames().size(), 5u);
    // An unfinished expression has no value, so the cost set just before, 9, must survive the
    // write.
    f.cost = "2 +";
    target.cost = 9;
    writeBasicPage(f, target, true);
    EXPECT_EQ(target.cost, 9) << "a bad cost stays";
}

// Runs every table entry against words of mixed set and clear bits. Flipping the shown state,
// instead of always switching it on, guarantees a change whichever state the entry starts in.
TEST(FlagsPage, EachBoxSetsOnlyItsBit) {
    for (const ItemFlagEntry& entry : itemFlagTable()) {
        ListItem item;
        item.flags = 0x5A5A5A5A;
        item.flags2 = 0x00A5A5A5;
        ListItem before = item;
        bool shown = itemFlagShown(item, entry);
        setItemFlag(item, entry, !shown);
        EXPECT_NE(itemFlagShown(item, entry), shown) << entry.label;
        // XOR with the copy leaves exactly the bits that changed. The first check demands the
        // entry's bit and no other across both words; the second demands that the other word is
        // untouched, which the combined value alone could not show. Word 1 means `flags`,
        // otherwise `flags2`.
        uint32_t diff1 = item.flags ^ before.flags, diff2 = item.flags2 ^ before.flags2;
        EXPECT_EQ(diff1 | diff2, entry.bit) << entry.label;
        EXPECT_EQ(entry.word == 1 ? diff2 : diff1, 0u) << entry.label;
    }
    EXPECT_EQ(itemFlagTable().size(), 21u);
}

TEST(StringListPages, DropEmptyPartsAndJoinWithOneSeparator) {
    EXPECT_EQ(splitStringList("a;;b;"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(joinStringList({"a", "", "b"}), "a;b");
    EXPECT_EQ(joinStringList({}), "");
    test::ScriptedHost host;
    EXPECT_FALSE(stringListEntryAllowed("x;y"));
    EXPECT_EQ(host.lastText(), "An entry may not contain \";\"");
    ListItem item;
    // The page text comes back as a reference into the item, so assigning to it changes the
    // category directly.
    stringListText(item, StringListPage::Categories) = "Combat";
    EXPECT_EQ(item.category, "Combat");
}

// Index -1 stands for a new format, and an index from 0 up for the entry being edited, which may
// keep its own name. Thus "SHORT" passes at index 1, where "Short" already stands, but "short" at
// index 0 clashes with it. An empty name clashes here because entry 0 already has one. A null
// caption marks an accepted case.
TEST(AltFormats, TheOkCheckRefusesEmptyReservedAndDuplicateNames) {
    AltFormatArray formats;
    formats.append(std::make_unique<AltFormat>("", "h", "f"));
    formats.append(std::make_unique<AltFormat>("Short", "", "%n"));
    struct Case {
        int index;
        const char* name;
        const char* format;
        const char* caption;
    };
    for (const Case& c : {Case{-1, "x", "", "Format Required"}, Case{-1, "default", "f", "Name Not Allowed"},
                          Case{-1, "DEFAULT", "f", "Name Not Allowed"}, Case{-1, "", "f", "Duplicate Name"},
                          Case{0, "short", "f", "Duplicate Name"}, Case{1, "SHORT", "f", nullptr},
                          Case{-1, "Long", "f", nullptr}}) {
        test::ScriptedHost host;
        EXPECT_EQ(validateAltFormat(formats, c.index, c.name, c.format), c.caption == nullptr) << c.name;
        if (c.caption)
            EXPECT_EQ(host.messages.back().caption, c.caption) << c.name;
    }
    AltFormat f("Short", "", "%n");
    // The result tells whether anything changed: storing identical texts gives false, a new header
    // gives true.
    EXPECT_FALSE(storeAltFormat(f, "Short", "", "%n"));
    EXPECT_TRUE(storeAltFormat(f, "Short", "H", "%n"));
    EXPECT_EQ(f.header, "H");
    EXPECT_EQ(altFormatLabel(*formats.at(0)), "(Default)");
}

// ---- the outline

OptionListNode* folder(const char* name, std::vector<OptionListNode*> children) {
    auto* node = new OptionListNode;
    node->nodeFlags = OptionNodeFolder;
    node->name = name;
    for (OptionListNode* child : children)
        insertOptionListNode(node->children, child);
    return node;
}

OptionListNode* option(const char* name, int32_t kind, const char* value) {
    auto* node = new OptionListNode;
    node->name = name;
    node->kind = kind;
    node->value = value;
    return node;
}

// Owns the sample nodes and frees them at the end of the test. In name order the top lines are
// Magic, Sturdy, Sword and Swordsmanship, numbered 0 to 3 while all folders are closed. Tests
// declare the tree before the outline, so the outline is destroyed first.
struct Tree {
    OptionListNode* root = nullptr;
    Tree() {
        insertOptionListNode(root, folder("Sword", {option("Keen", OptionAdd, "?:1;a, 1"), option("Heavy", OptionMult, "2")}));
        insertOptionListNode(root, folder("Swordsmanship", {option("Sharp", OptionAdj, "1")}));
        insertOptionListNode(root, folder("Magic", {folder("Fire", {option("Flame", OptionText, "?+1;hot")})}));
        // Depths are set once everything is linked, because a folder's children are built before
        // its own place in the tree exists.
        insertOptionListNode(root, option("Sturdy", OptionAdd, "1"));
        for (OptionListNode* n = root; n; n = n->next)
            setNodeDepth(n, 0);
    }
    ~Tree() { freeOptionListNodes(root); }
};

// Renders the visible lines with one dot per level, so a single comparison checks order, nesting
// and which folders are open.
std::vector<std::string> names(const OptionOutline& outline) {
    std::vector<std::string> out;
    for (OptionListNode* n : outline.lines())
        out.push_back(std::string(n->depth(), '.') + n->name);
    return out;
}

TEST(OptionOutline, OpensTheFolderThatFitsTheItem) {
    Tree tree;
    OptionOutline outline(&tree.root);
    ListItem item;
    item.name = "Sword of Fire";
    int line = outline.openFor(item);
    EXPECT_EQ(outline.at(line)->name, "Sword");
    EXPECT_EQ(names(outline), (std::vector<std::string>{"Magic", "Sturdy", "Sword", ".Heavy", ".Keen", "Swordsmanship"}));
    outline.reset();
    item.name = "Swo";  // shorter than every folder name
    item.category = "Spell;Firebolt";
    EXPECT_EQ(outline.openFor(item), 0);
    EXPECT_EQ(outline.count(), 4);
    item.original = "Fireball";
    EXPECT_EQ(outline.at(outline.openFor(item))->name, "Fire") << "nested folders open on the way";
    EXPECT_EQ(outline.count(), 6);
}

// The first-letter search compares whole characters without case, in any script the case folding
// covers, and a letter beyond the first plane.
TEST(OptionOutline, FindsANameByAFirstLetterOfAnyScript) {
    OptionListNode* root = nullptr;
    // The literal after "\xC5\xBB" is split because the "e" that follows would otherwise be read
    // as another hex digit. Plain and accented letters stand side by side, so "z" must find
    // "Zwierz" and not the name with the dotted letter, and "e" must find "Ende".
    for (const char* name : {"Zwierz", "\xC5\xBB" "eglarz", "\xC3\x89lan", "\xD0\xA9\xD0\xB8\xD1\x82", "Ende",
                             "\xE1\xBC\x88\xCE\xB8\xCE\xB7\xCE\xBD\xE1\xBE\xB6", "\xF0\x9D\x92\x9C" "x"})
        insertOptionListNode(root, option(name, OptionText, "?+1;x"));
    for (OptionListNode* n = root; n; n = n->next)
        setNodeDepth(n, 0);
    {
        OptionOutline outline(&root);
        struct Case { char32_t typed; const char* found; } cases[] = {
            {U'z', "Zwierz"}, {U'\u017C', "\xC5\xBB" "eglarz"}, {U'\u017B', "\xC5\xBB" "eglarz"},
            {U'\u00E9', "\xC3\x89lan"}, {U'\u0449', "\xD0\xA9\xD0\xB8\xD1\x82"}, {U'e', "Ende"},
            {U'\u1F00', "\xE1\xBC\x88\xCE\xB8\xCE\xB7\xCE\xBD\xE1\xBE\xB6"}, {U'\U0001D49C', "\xF0\x9D\x92\x9C" "x"},
        };
        for (const Case& c : cases) {
            int line = outline.findByLetter(-1, c.typed);
            ASSERT_GE(line, 0);
            EXPECT_EQ(outline.at(line)->name, c.found) << static_cast<uint32_t>(c.typed);
        }
        // With no other line of the letter the search stays where it is.
        int zwierz = outline.findByLetter(-1, U'z');
        EXPECT_EQ(outline.findByLetter(zwierz, U'Z'), zwierz);
        EXPECT_EQ(outline.findByLetter(zwierz, U'\u0142'), zwierz);  // no name begins with it
    }
    freeOptionListNodes(root);
}

TEST(OptionOutline, TogglesFoldersAndCyclesByLetter) {
    Tree tree;
    OptionOutline outline(&tree.root);
    EXPECT_TRUE(outline.toggle(0));  // Magic
    EXPECT_TRUE(outline.toggle(1));  // Fire
    EXPECT_EQ(outline.count(), 6);
    EXPECT_TRUE(outline.toggle(0));
    EXPECT_EQ(outline.count(), 4) << "closing removes every deeper line";
    // The first child of Magic is Fire. Closing the outer folder must clear the inner one's open
    // flag too, not merely hide its lines.
    EXPECT_FALSE(tree.root->children->nodeFlags & OptionNodeOpen);
    EXPECT_EQ(outline.findByLetter(-1, 's'), 1);
    EXPECT_EQ(outline.findByLetter(1, 'S'), 2);
    // The search starts after the given line, so from Swordsmanship at 3 it passes the end and
    // meets Sturdy at 1.
    EXPECT_EQ(outline.findByLetter(3, 's'), 1) << "wraps";
    EXPECT_EQ(outline.findByLetter(0, 'm'), 0) << "no other line: stays";
    // These nodes never join the tree, so they need owners of their own.
    std::unique_ptr<OptionListNode> keen(option("Keen", OptionAdd, "?:1;a, 1"));
    std::unique_ptr<OptionListNode> flame(option("Flame", OptionText, "?+1;hot"));
    // The line text drops everything up to the semicolon in "?:1;a, 1", while the short text of
    // "?+1;hot" loses just its first two characters.
    EXPECT_EQ(outlineLineText(*keen), "Keen: a, 1");
    EXPECT_EQ(optionShortText(*flame), "Flame: 1;hot");
}

TEST(OptionOutline, EditingKeepsChainsInNameOrder) {
    test::ScriptedHost host;
    Tree tree;
    OptionOutline outline(&tree.root);
    outline.toggle(2);  // Sword open: Magic, Sturdy, Sword, Heavy, Keen, Swordsmanship
    int at = outline.addNode(3, option("Balanced", OptionAdd, "1"));
    EXPECT_EQ(at, 3);
    EXPECT_EQ(outline.at(at)->depth(), 1);
    EXPECT_EQ(names(outline)[3], ".Balanced");
    int top = outline.addNode(1, folder("Armour", {}));
    EXPECT_EQ(top, 0);
    outline.at(4)->name = "Zweihander";  // renamed Balanced
    int moved = outline.reinsertNode(4);
    EXPECT_EQ(names(outline)[moved], ".Zweihander");
    EXPECT_EQ(names(outline)[moved - 1], ".Keen");
    EXPECT_TRUE(outline.removeNode(3));  // Sword, with its open children
    EXPECT_EQ(names(outline), (std::vector<std::string>{"Armour", "Magic", "Sturdy", "Swordsmanship"}));
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

}  // namespace
}  // namespace scrivan
