// The held copy of the program's clipboard: one copy at a time, freed when the next put empties the
// clipboard or another program takes it; a refused open keeps the caller's object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_clipboard.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// Names of the released objects, in order. It is global because the release function gets nothing
// but the object.
std::vector<std::string> freed;

struct Tagged {
    std::string name;
};
// The name is copied out before the delete, so the tests can still compare it afterwards. Objects
// given to a put that succeeds must therefore come from new.
void releaseTagged(Tagged* object) {
    freed.push_back(object->name);
    delete object;
}

class ProgramClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous test's TearDown may have released a copy and added its name, so the list
        // starts empty here.
        freed.clear();
        before_ = setClipboardSystem(&system_);
    }
    void TearDown() override {
        // The copy is freed while the test's clipboard is still installed. The earlier system is
        // put back next, before system_ is destroyed, so that no pointer to it remains.
        freeClipboardCopy();
        setClipboardSystem(before_);
    }
    ScriptedHost host_;
    MemoryClipboardSystem system_;
    ClipboardSystem* before_ = nullptr;
};

TEST_F(ProgramClipboard, FormatsKeepTheirRegisteredNames) {
    EXPECT_EQ(clipboardFormatName(ClipFormat::Item), "SCRItemFormat");
    EXPECT_EQ(clipboardFormatName(ClipFormat::OptionList), "SCROptListFormat");
    EXPECT_EQ(clipboardFormatName(ClipFormat::LineMode), "SCRLineMode");
    EXPECT_EQ(clipboardFormatOfName("SCRDlgItemFormat"), ClipFormat::DialogFields);
    // A name that isn't one of the program's own gives None.
    EXPECT_EQ(clipboardFormatOfName("text/plain"), ClipFormat::None);
}

TEST_F(ProgramClipboard, APutFreesThePreviousCopyOfAnyFormat) {
    auto* option = new Tagged{"option"};
    ASSERT_EQ(putClipboardObject(ClipFormat::Options, option, releaseTagged), 1);
    // The held object is the very pointer that was put. Asking for it under another format gives
    // null, which keeps the cast to Tagged from reaching an object of a different type.
    EXPECT_EQ(heldClipboardObject<Tagged>(ClipFormat::Options), option);
    EXPECT_EQ(heldClipboardObject<Tagged>(ClipFormat::Item), nullptr);

    ASSERT_EQ(putClipboardObject(ClipFormat::ItemArray, new Tagged{"items"}, releaseTagged), 1);
    // The formats differ, yet the option is released: there is one held copy in all, not one for
    // each format.
    EXPECT_EQ(freed, std::vector<std::string>{"option"});
    EXPECT_EQ(heldClipboardObject<Tagged>(ClipFormat::Options), nullptr);
    EXPECT_FALSE(clipboardOffers(ClipFormat::Options));
    EXPECT_TRUE(clipboardOffers(ClipFormat::ItemArray));
    EXPECT_EQ(clipboardOwnerFormat(), ClipFormat::ItemArray);
    EXPECT_FALSE(system_.isOpen()) << "every put closes the clipboard again";
}

TEST_F(ProgramClipboard, AnotherProgramTakingTheClipboardFreesTheHeldCopy) {
    ASSERT_EQ(putClipboardObject(ClipFormat::OptionList, new Tagged{"folder"}, releaseTagged), 1);
    // Losing the clipboard releases the copy at once, without waiting for the next put.
    system_.takenByOtherProgram();
    EXPECT_EQ(freed, std::vector<std::string>{"folder"});
    EXPECT_EQ(clipboardOwnerFormat(), ClipFormat::None);
    EXPECT_EQ(heldClipboardCopy(ClipFormat::OptionList), nullptr);
}

TEST_F(ProgramClipboard, ARefusedOpenLeavesTheObjectWithTheCallerAndTheOldCopyHeld) {
    auto* first = new Tagged{"first"};
    ASSERT_EQ(putClipboardObject(ClipFormat::Item, first, releaseTagged), 1);
    system_.setOpenFails(true);
    // This object lives on the stack, so releasing it would delete memory that never came from
    // new. The refused put, which returns 0, must leave it alone.
    Tagged second{"second"};
    EXPECT_EQ(putClipboardObject(ClipFormat::Item, &second, releaseTagged), 0);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, "Can't open clipboard");
    EXPECT_TRUE(freed.empty());
    // The old copy is given up only once the clipboard has been opened, so a failed open loses
    // nothing.
    EXPECT_EQ(heldClipboardObject<Tagged>(ClipFormat::Item), first);
}

TEST_F(ProgramClipboard, TheFrameGoingEmptiesTheProgramsFormats) {
    ASSERT_EQ(putClipboardObject(ClipFormat::OptionList, new Tagged{"folder"}, releaseTagged), 1);
    renderAllClipboardFormats();
    EXPECT_FALSE(clipboardOffers(ClipFormat::OptionList)) << "the option-list format goes too";
    EXPECT_EQ(freed, std::vector<std::string>{"folder"});
}

TEST_F(ProgramClipboard, TheSourceGameSystemIsCut) {
    setClipboardSourceGameSystem(std::string(40, 'g'));
    // Of the 40 characters, 24 are kept.
    EXPECT_EQ(clipboardSourceGameSystem().size(), 24u);
}

}  // namespace
}  // namespace scrivan::test
