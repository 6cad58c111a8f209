// The option-list editor's operations: new folders and options, edits that keep name order, cut,
// copy, paste and delete of whole subtrees, the messages of each failure and the button rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/option_editing.h"
#include "items/option_list_editing.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Builds small option trees by hand and drives the list editor over them by line number, the way a
// selection in the shown outline would. Each operation returns the line to select next, and the
// tests compare that line, the visible outline, the sheet's modified flag and the host's messages.
// The editor works on the caller's tree through a pointer to its head, so the head may change or
// become null while it runs. Most tests keep the editor in an inner block, because its end still
// touches the nodes and must come before they are freed.
OptionListNode* folder(const char* name, std::vector<OptionListNode*> children) {
    auto* node = new OptionListNode;
    node->nodeFlags = OptionNodeFolder;
    node->name = name;
    for (OptionListNode* child : children)
        insertOptionListNode(node->children, child);
    return node;
}

// The node starts without the folder flag, so it counts as an option. Its depth is left for the
// tree's owner to set once it is in place.
OptionListNode* option(const char* name, const char* value) {
    auto* node = new OptionListNode;
    node->name = name;
    node->kind = OptionAdd;
    node->value = value;
    return node;
}

// Armour, Weapons [Axe, Sword [Heavy, Keen]], all closed, depths set.
struct Fixture {
    test::ScriptedHost host;
    FileInfo sheet;
    OptionListNode* tree = nullptr;
    Fixture() {
        insertOptionListNode(tree, folder("Weapons", {option("Axe", "1"),
                                                      folder("Sword", {option("Keen", "1"), option("Heavy", "2")})}));
        insertOptionListNode(tree, option("Armour", "3"));
        for (OptionListNode* n = tree; n; n = n->next)
            setNodeDepth(n, 0);
    }
    // Frees through the current head, since the editor may have put another node first or emptied
    // the tree.
    ~Fixture() { freeOptionListNodes(tree); }
};

// Writes one text per visible line, with a dot for each level of depth and a slash after a folder.
// The children of a closed folder have no line, so "..Heavy" appears just when both Weapons and
// Sword are open.
std::vector<std::string> shown(const OptionListEditing& editing) {
    std::vector<std::string> out;
    for (const OptionListNode* n : editing.outline().lines())
        out.push_back(std::string(n->depth(), '.') + n->name + (n->isFolder() ? "/" : ""));
    return out;
}

// Builds what the option dialog would hand over. A folder passes no value, so the default is
// empty.
OptionEditBuffer buffer(int32_t kind, const char* name, const char* value = "") {
    OptionEditBuffer b;
    b.kind = kind;
    b.name = name;
    b.value = value;
    return b;
}

TEST(OptionListEditing, NewPutsFoldersAndOptionsInNameOrderWhereTheSelectionSays) {
    struct Case {
        const char* what;
        std::vector<int> open;  // lines toggled open first, in order
        int line;
        OptionEditBuffer made;
        int expectedLine;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"next to a top-level option", {}, 0, buffer(OptionFolderKind, "Shields"), 1,
         {"Armour", "Shields/", "Weapons/"}},
        {"into an open folder", {1}, 1, buffer(OptionAdd, "Bow", "2"), 3,
         {"Armour", "Weapons/", ".Axe", ".Bow", ".Sword/"}},
        {"next to a child, past an open sibling's lines", {1, 3}, 2, buffer(OptionText, "Whip", "x"), 6,
         {"Armour", "Weapons/", ".Axe", ".Sword/", "..Heavy", "..Keen", ".Whip"}},
        {"next to a closed folder: beside it, not into it", {}, 1, buffer(OptionAdd, "Bolt", "1"), 1,
         {"Armour", "Bolt", "Weapons/"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        {
            OptionListEditing editing(&f.sheet, &f.tree);
            // Each number counts lines as they stand after the toggles before it, so the order of
            // the list matters.
            for (int line : c.open)
                editing.outline().toggle(line);
            EXPECT_EQ(editing.addFromBuffer(c.line, c.made), c.expectedLine) << c.what;
            EXPECT_EQ(shown(editing), c.expected) << c.what;
            EXPECT_TRUE(f.sheet.flags & SheetModified) << c.what;
        }
        EXPECT_TRUE(f.host.messages.empty()) << c.what << ": " << f.host.lastText();
    }
}

TEST(OptionListEditing, NewWithoutSelectionOnlyIntoAnEmptyTreeAndFoldersGetNoOptionFields) {
    test::ScriptedHost host;
    FileInfo sheet;
    OptionListNode* tree = nullptr;
    {
        OptionListEditing editing(&sheet, &tree);
        EXPECT_EQ(editing.addFromBuffer(-1, buffer(OptionFolderKind, "Gear")), 0);
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(tree->isFolder());
        EXPECT_EQ(tree->kind, 0);
        EXPECT_TRUE(host.messages.empty());
        // The first add has already marked the sheet as modified, so the flag is cleared to show
        // that the refused add leaves it alone.
        sheet.flags = 0;
        EXPECT_EQ(editing.addFromBuffer(-1, buffer(OptionAdd, "Loose", "1")), -1);
        EXPECT_EQ(host.lastText(), "Internal error");
        EXPECT_FALSE(sheet.flags & SheetModified) << "nothing added, nothing changed";
        EXPECT_EQ(editing.outline().count(), 1);
    }
    freeOptionListNodes(tree);
}

TEST(OptionListEditing, EditRenamesFoldersAndReplacesOptionsKeepingNameOrder) {
    Fixture f;
    {
        OptionListEditing editing(&f.sheet, &f.tree);
        editing.outline().toggle(1);  // Armour, Weapons, Axe, Sword
        OptionEditBuffer folderBuffer = editing.editBuffer(1);
        EXPECT_EQ(folderBuffer.kind, OptionFolderKind);
        EXPECT_EQ(folderBuffer.name, "Weapons");
        folderBuffer.name = "Ammo";
        EXPECT_EQ(editing.applyEdit(1, folderBuffer), 0) << "renamed before Armour, closed on the way";
        EXPECT_EQ(shown(editing), (std::vector<std::string>{"Ammo/", "Armour"}));
        editing.outline().toggle(0);  // Ammo, Axe, Sword, Armour
        OptionEditBuffer axe = editing.editBuffer(1);
        EXPECT_EQ(axe.kind, OptionAdd);
        EXPECT_EQ(axe.value, "1");
        axe.name = "Zweihander";
        axe.value = "4";
        int line = editing.applyEdit(1, axe);
        EXPECT_EQ(shown(editing), (std::vector<std::string>{"Ammo/", ".Sword/", ".Zweihander", "Armour"}));
        ASSERT_EQ(line, 2);
        EXPECT_EQ(editing.outline().at(line)->value, "4");
        EXPECT_EQ(editing.outline().at(line)->depth(), 1);
        EXPECT_TRUE(f.sheet.flags & SheetModified);
    }
    EXPECT_TRUE(f.host.messages.empty()) << f.host.lastText();
}

TEST(OptionListEditing, CutCopyPasteAndDeleteMoveWholeSubtrees) {
    Fixture f;
    OptionListNode* held = nullptr;
    // Plays the clipboard. It takes ownership of the node it is given and frees the one it held
    // before, so each copy replaces the last; the first call frees a null pointer.
    auto hold = [&](OptionListNode* node) {
        freeOptionListNodes(held);
        held = node;
        return true;
    };
    {
        OptionListEditing editing(&f.sheet, &f.tree);
        editing.outline().toggle(1);
        editing.outline().toggle(3);  // Armour, Weapons, Axe, Sword, Heavy, Keen
        EXPECT_EQ(editing.copyToClipboard(3, false, hold), 3);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->children->name, "Heavy") << "a folder is copied with its children";
        EXPECT_EQ(editing.outline().count(), 6) << "Copy leaves the tree";
        EXPECT_FALSE(f.sheet.flags & SheetModified);

        // Pasting at Armour puts Sword at top level, between Armour and Weapons. The tree must get
        // nodes of its own here, because held is freed by the next call of hold while the pasted
        // folder is still shown.
        EXPECT_EQ(editing.paste(0, held), 1);
        EXPECT_EQ(shown(editing), (std::vector<std::string>{"Armour", "Sword/", "Weapons/", ".Axe", ".Sword/",
                                                            "..Heavy", "..Keen"}));
        editing.outline().toggle(1);
        EXPECT_EQ(shown(editing)[2], ".Heavy") << "the pasted copy's children take their new depth";
        EXPECT_TRUE(f.sheet.flags & SheetModified);

        EXPECT_EQ(editing.copyToClipboard(6, true, hold), 5) << "Cut of Sword selects the new last line";
        EXPECT_EQ(shown(editing), (std::vector<std::string>{"Armour", "Sword/", ".Heavy", ".Keen", "Weapons/",
                                                            ".Axe"}));
        EXPECT_EQ(editing.remove(5), 4) << "Delete of the last line selects the new last";
        EXPECT_EQ(editing.remove(1), 1);
        EXPECT_EQ(editing.remove(1), 0);
        EXPECT_EQ(editing.remove(0), -1) << "nothing left";
        EXPECT_EQ(f.tree, nullptr);
    }
    EXPECT_TRUE(f.host.messages.empty()) << f.host.lastText();
    // The last node handed to hold still belongs to the test.
    freeOptionListNodes(held);
}

TEST(OptionListEditing, ClipboardFailuresAreReportedAndChangeNothing) {
    Fixture f;
    {
        OptionListEditing editing(&f.sheet, &f.tree);
        // The callback owns the node even when it reports failure, so it has to free it before
        // returning false.
        auto refuse = [](OptionListNode* node) {
            freeOptionListNodes(node);
            return false;
        };
        EXPECT_EQ(editing.copyToClipboard(1, true, refuse), 1);
        EXPECT_EQ(f.host.lastText(), "Can't put option on clipboard");
        EXPECT_EQ(editing.outline().count(), 2) << "a Cut that could not copy deletes nothing";
        // A null node stands for a clipboard that gave nothing. The selection stays on the line it
        // was on.
        EXPECT_EQ(editing.paste(0, nullptr), 0);
        EXPECT_EQ(f.host.lastText(), "Unable to obtain option from clipboard");
        EXPECT_FALSE(f.sheet.flags & SheetModified);
    }
}

TEST(OptionListEditing, ButtonsFollowTheLinesAndTheClipboard) {
    struct Case {
        int lines;
        bool clipboard;
        bool others, paste;
    };
    // No lines with a filled clipboard shows that Paste needs no selected line, and three lines
    // with an empty clipboard show that the other four buttons do not depend on the clipboard.
    for (Case c : {Case{0, false, false, false}, Case{0, true, false, true}, Case{3, false, true, false}}) {
        OptionListButtons b = optionListButtons(c.lines, c.clipboard);
        EXPECT_EQ(b.edit, c.others);
        EXPECT_EQ(b.cut, c.others);
        EXPECT_EQ(b.copy, c.others);
        EXPECT_EQ(b.remove, c.others);
        EXPECT_EQ(b.paste, c.paste);
    }
}

TEST(OptionListEditing, EndingTheEditorClosesEveryFolderShown) {
    Fixture f;
    {
        OptionListEditing editing(&f.sheet, &f.tree);
        editing.outline().toggle(1);
        editing.outline().toggle(3);
    }
    // The nodes are reached through the tree, since the editor is already gone. Armour is the
    // head, so Weapons is next, and Sword follows Axe among its children.
    OptionListNode* weapons = f.tree->next;
    EXPECT_FALSE(weapons->nodeFlags & OptionNodeOpen);
    EXPECT_FALSE(weapons->children->next->nodeFlags & OptionNodeOpen);
}

}  // namespace
}  // namespace scrivan
