// Item trees in a list box held in memory: filling with open sublists and filters, opening and
// closing sublists, type-ahead, the sorted fill and the rows brought in line after the tree changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/list_box.h"
#include "rules/list_view.h"
#include "rules/selection_rules.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {
namespace {

// A small tree built from one text: "A, G(B, H(C), D), E" (a name followed by "(" is a sublist; a
// "*" after the name opens it).
class Tree {
public:
    explicit Tree(const std::string& text) {
        size_t pos = 0;
        chain = parse(text, pos, nullptr, 0);
    }
    ~Tree() { freeItemChain(chain); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    ListItem* find(const std::string& name) {
        for (ListItem* item : all)
            if (item->name == name)
                return item;
        return nullptr;
    }
    ListItem* chain = nullptr;
    std::vector<ListItem*> all;

private:
    ListItem* parse(const std::string& text, size_t& pos, ListItem* parent, int depth) {
        ListItem* first = nullptr;
        ListItem** tail = &first;
        while (pos < text.size() && text[pos] != ')') {
            while (text[pos] == ' ' || text[pos] == ',')
                ++pos;
            auto* item = new ListItem;
            all.push_back(item);
            while (pos < text.size() && std::string(" ,()*").find(text[pos]) == std::string::npos)
                item->name += text[pos++];
            item->parent = parent;
            item->depth = depth;
            if (pos < text.size() && text[pos] == '*') {
                item->flags |= ItemOpen;
                ++pos;
            }
            if (pos < text.size() && text[pos] == '(') {
                item->kind = ItemSublist;
                ++pos;
                item->children = parse(text, pos, item, depth + 1);
                ++pos;
            }
            *tail = item;
            tail = &item->next;
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == ','))
                ++pos;
        }
        return first;
    }
};

std::string rows(const ListBox& box) {
    std::string out;
    for (int row = 0; row < box.count(); ++row) {
        ListItem* item = rowItem(box, row);
        if (!out.empty())
            out += " ";
        out += item->name;
        if (item->listBoxRow != row)
            out += "#" + std::to_string(item->listBoxRow);  // a row the item does not remember
    }
    return out;
}

TEST(ListView, FillsOpenSublistsAndTogglesThemAtAnyDepth) {
    Tree tree("A, G*(B, H*(C, K), D), E");
    MemoryListBox box;
    ASSERT_TRUE(fillListBox(box, tree.chain, nullptr, {}));
    EXPECT_EQ(rows(box), "A G B H C K D E");
    EXPECT_EQ(box.curSel(), 0);
    // Closing G removes its grandchildren too, and H no longer stands open.
    box.setCurSel(6);  // D
    toggleSublist(box, 1, tree.find("G"));
    EXPECT_EQ(rows(box), "A G E");
    EXPECT_EQ(tree.find("C")->listBoxRow, -1);
    EXPECT_FALSE(tree.find("H")->flags & ItemOpen);
    EXPECT_EQ(box.curSel(), 1);
    toggleSublist(box, 1, tree.find("G"));
    EXPECT_EQ(rows(box), "A G B H D E");
    toggleSublist(box, 3, tree.find("H"));
    EXPECT_EQ(rows(box), "A G B H C K D E");
    // A closed sublist without children still changes its flag.
    Tree empty("S()");
    MemoryListBox one;
    fillListBox(one, empty.chain, nullptr, {});
    toggleSublist(one, 0, empty.chain);
    EXPECT_TRUE(empty.chain->flags & ItemOpen);
    EXPECT_EQ(one.redraws(0), 1);
}

TEST(ListView, TypeAheadExtendsTheBufferAndRestartsWithTheCharacterAlone) {
    Tree tree("Abacus, Alder, Abbot, Xylem, abyss, Xenia");
    MemoryListBox box;
    fillListBox(box, tree.chain, nullptr, {});
    std::string buffer;
    EXPECT_EQ(typeAhead(box, "a", buffer), 1);  // after the current row: Alder
    EXPECT_EQ(typeAhead(box, "b", buffer), 2);  // Abbot
    EXPECT_EQ(buffer, "ab");
    EXPECT_EQ(typeAhead(box, "Y", buffer), 4);  // abyss, without case
    EXPECT_EQ(typeAhead(box, "x", buffer), 5);  // no "abyx": the next x, Xenia
    EXPECT_EQ(buffer, "x");
    EXPECT_EQ(typeAhead(box, "q", buffer), -1);
    EXPECT_EQ(box.curSel(), 5);
    // The buffer holds at most 15 characters.
    std::string full(15, 'a');
    typeAhead(box, "b", full);
    EXPECT_EQ(full.size(), 1u);
}

TEST(ListView, RowsFollowTheTreeAndKeepTheCurrentItem) {
    Tree tree("A, G*(B, D), E");
    MemoryListBox box;
    fillListBox(box, tree.chain, nullptr, {});
    box.setCurSel(4);  // E
    // An item inserted into the sublist, another deleted at the top.
    ListItem* c = new ListItem;
    c->name = "C";
    c->parent = tree.find("G");
    c->next = tree.find("D");
    tree.find("B")->next = c;
    tree.all.push_back(c);
    ListItem* a = tree.chain;
    tree.chain = a->next;
    a->next = nullptr;
    freeItemChain(a);
    tree.all.erase(tree.all.begin());
    syncListBox(box, tree.chain);
    EXPECT_EQ(rows(box), "G B C D E");
    EXPECT_EQ(box.curSel(), 4);
    // Only the changed rows were touched: E kept its row object (no redraw counted either way).
    EXPECT_EQ(box.count(), 5);
    tree.find("G")->flags &= ~ItemOpen;
    syncListBox(box, tree.chain);
    EXPECT_EQ(rows(box), "G E");
    EXPECT_EQ(tree.find("C")->listBoxRow, -1);
}

TEST(ListView, SortedFillMergesEqualItemsAndSearchesClosedSublists) {
    Tree tree("Rope, Pack(Rope, Lamp, Inner(Rope, Awl)), Cord");
    MemoryListBox box;
    fillListBoxSorted(box, tree.chain, nullptr, {});
    EXPECT_EQ(rows(box), "Awl Cord Lamp Rope");
}

TEST(ListView, ACategoryFiltersPlainItemsAndKeepsEverySublist) {
    Tree tree("Knife, Tools*(Awl, Hooks(Gaff)), Cloak");
    tree.find("Awl")->category = "Tool";
    tree.find("Gaff")->category = "Tool;Weapon";
    tree.find("Knife")->category = "Weapon";
    MemoryListBox box;
    fillListBox(box, tree.chain, nullptr, "Weapon");
    EXPECT_EQ(rows(box), "Knife Tools Hooks");
    EXPECT_TRUE(hasAllowedChild(tree.find("Tools"), nullptr, nullptr, "Weapon"));
    EXPECT_FALSE(hasAllowedChild(tree.find("Tools"), nullptr, nullptr, "Cloth"));
}


// A sublist bought whole is an item wherever it is chosen: with a rule set applied (one that hides
// only an item elsewhere), an empty whole-list sublist stays, and so does the sublist that holds
// it; a sublist that is really empty goes, as does one whose only item the rules hide.
TEST(ListView, WholeListSublistsCountAsItemsUnderTheRules) {
    Tree tree("Gear(Rope), Containers*(Satchel(), Pack(Flint)), Hollow*(Empty()), Hidden(Fog), Fog");
    for (const char* whole : {"Satchel", "Pack"})
        tree.find(whole)->flags2 |= ItemAddWholeList;
    SuppressItemRule fog;
    fog.enabled = true;
    fog.setValue("Fog");
    ActiveRuleSet rules(nullptr);
    rules.add(&fog);
    MemoryListBox box;
    fillListBox(box, tree.chain, &rules, {});
    EXPECT_EQ(rows(box), "Gear Containers Satchel Pack");
    EXPECT_TRUE(hasAllowedChild(tree.find("Containers"), nullptr, &rules, {}));
    EXPECT_FALSE(hasAllowedChild(tree.find("Hidden"), nullptr, &rules, {}));
    // A category still chooses among the items, a whole-list sublist among them.
    tree.find("Satchel")->category = "Container";
    EXPECT_TRUE(hasAllowedChild(tree.find("Containers"), nullptr, &rules, "Container"));
    EXPECT_FALSE(hasAllowedChild(tree.find("Gear"), nullptr, &rules, "Container"));
}

}  // namespace
}  // namespace scrivan::test
