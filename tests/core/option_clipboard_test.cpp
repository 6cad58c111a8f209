// Options and option-list nodes as the program's held clipboard copy: one held at a time, the
// same chain for every paste, gone once anything else is put or another program takes the clipboard.
#include <gtest/gtest.h>

#include "base/program_clipboard.h"
#include "items/option_clipboard.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// Makes an option on the heap, with an optional chain behind it. The caller owns it until a copy
// to the clipboard returns 1.
ItemOption* newOption(const char* name, ItemOption* next = nullptr) {
    auto* option = new ItemOption;
    option->name = name;
    option->next = next;
    return option;
}

// Makes a folder with one leaf, so the clipboard holds and frees a small tree and not a lone node.
OptionListNode* newFolder(const char* name) {
    auto* folder = new OptionListNode;
    folder->name = name;
    folder->nodeFlags = OptionNodeFolder;
    auto* leaf = new OptionListNode;
    leaf->name = "Leaf";
    folder->children = leaf;
    return folder;
}

// Puts an in-memory clipboard in place of the current one for each test and catches messages in
// host_.
class OptionClipboard : public ::testing::Test {
protected:
    void SetUp() override { before_ = setClipboardSystem(&system_); }
    void TearDown() override {
        // The held copy goes while system_ is still installed. After that the earlier clipboard
        // must be put back, because system_ ends with the fixture.
        freeClipboardCopy();
        setClipboardSystem(before_);
    }
    ScriptedHost host_;
    MemoryClipboardSystem system_;
    ClipboardSystem* before_ = nullptr;
};

TEST_F(OptionClipboard, EveryPasteReadsTheSameHeldChainUntilItemsAreCut) {
    ItemOption* chain = newOption("Sharp", newOption("Heavy"));
    ASSERT_EQ(copyOptionToClipboard(chain), 1);
    // The same pointer, not an equal copy: the clipboard owns the chain now and the test must not
    // free it.
    EXPECT_EQ(getClipboardOption(), chain);
    EXPECT_EQ(getClipboardOption(), chain) << "pasting twice reads the same chain";
    EXPECT_EQ(getClipboardOptionList(), nullptr);

    // Cutting items puts them: the options go with the put.
    ListItem* item = new ListItem;
    // The put comes with the function that will free the item. The unary plus turns the lambda
    // into a plain function pointer. The option chain is gone after this call, so chain may no
    // longer be followed.
    ASSERT_EQ(putClipboardObject(ClipFormat::Item, item, +[](ListItem* held) { freeItem(held, true); }), 1);
    EXPECT_EQ(getClipboardOption(), nullptr);
    EXPECT_EQ(clipboardOwnerFormat(), ClipFormat::Item);
}

TEST_F(OptionClipboard, AnOptionListNodeIsHeldUntilAnotherProgramTakesTheClipboard) {
    ASSERT_EQ(copyOptionToClipboard(newOption("Sharp")), 1);
    OptionListNode* folder = newFolder("Edges");
    ASSERT_EQ(copyOptionListToClipboard(folder), 1);
    EXPECT_EQ(getClipboardOption(), nullptr) << "the option chain went with the second put";
    EXPECT_EQ(getClipboardOptionList(), folder);
    EXPECT_TRUE(clipboardOffers(ClipFormat::OptionList));

    system_.takenByOtherProgram();
    EXPECT_EQ(getClipboardOptionList(), nullptr);
    EXPECT_EQ(clipboardOwnerFormat(), ClipFormat::None);
}

TEST_F(OptionClipboard, ARefusedOpenLeavesTheCopyWithTheCaller) {
    ItemOption* held = newOption("Held");
    ASSERT_EQ(copyOptionToClipboard(held), 1);
    // Opening fails only from here on, after the first copy is already held.
    system_.setOpenFails(true);
    ItemOption* option = newOption("Sharp");
    OptionListNode* folder = newFolder("Edges");
    EXPECT_EQ(copyOptionToClipboard(option), 0);
    EXPECT_EQ(copyOptionListToClipboard(folder), 0);
    EXPECT_EQ(host_.lastText(), "Can't open clipboard");
    EXPECT_EQ(getClipboardOption(), held);
    // A result of 0 leaves both with the test, which has to free them. The held option still
    // belongs to the clipboard and is let go in TearDown.
    freeOptionList(option);
    freeOptionListNode(folder);
}

}  // namespace
}  // namespace scrivan::test
