// Messages: captions by icon, buttons and defaults, suppression and the 255-character cut.
#include <gtest/gtest.h>

#include "base/messages.h"
#include "base/string_table.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

TEST(Messages, ShowMessageUsesStyleZeroAndEmptyCaption) {
    test::ScriptedHost host;
    EXPECT_EQ(showMessage("Item %s has %d points", "Sword", 3), ResultOk);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Item Sword has 3 points");
    EXPECT_EQ(host.messages[0].caption, "");
    EXPECT_EQ(host.messages[0].style, 0);
}

TEST(Messages, CaptionFollowsTheIcon) {
    // Only the error icon (0x10) and the warning icon (0x30) have captions of their own; other
    // icons, or none, share "Message".
    struct Case { int style; const char* caption; } cases[] = {
        {0x10, "Error"}, {0x30, "Warning"}, {0x20, "Message"}, {0x40, "Message"}, {0x00, "Message"},
    };
    for (const Case& c : cases) {
        // A fresh host for each case keeps the count at one and makes messages[0] the message of
        // this case.
        test::ScriptedHost host;
        showMessageId(c.style, StrInsufficientMemory);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].caption, c.caption) << c.style;
        EXPECT_EQ(host.messages[0].text, "Insufficient memory.");
    }
}

// The low digit of the style picks the button row and 0x100 moves the default to the second
// button: 0x124 is Yes/No with No as default. With OK alone there is no second button, so 0x100
// still gives OK.
TEST(Messages, DefaultButtonAndButtonRows) {
    EXPECT_EQ(defaultButtonOf(0x24), ResultYes);
    EXPECT_EQ(defaultButtonOf(0x124), ResultNo);
    EXPECT_EQ(defaultButtonOf(0x223), ResultNo);
    EXPECT_EQ(defaultButtonOf(0x101), ResultCancel);
    EXPECT_EQ(defaultButtonOf(0x100), ResultOk);
    EXPECT_EQ(buttonsOf(3).count, 3);
    EXPECT_EQ(buttonsOf(7).count, 1);  // any other value: OK alone
}

TEST(Messages, SuppressedMessagesReturnMinusOneAndShowNothing) {
    test::ScriptedHost host;
    // The flag is global and outlives the test, so it must return to 0 or later tests would get no
    // messages.
    suppressMessages = 1;
    EXPECT_EQ(showMessage("hidden"), ResultSuppressed);
    EXPECT_EQ(showMessageBox("Caption", 0x24, "hidden"), ResultSuppressed);
    suppressMessages = 0;
    EXPECT_TRUE(host.messages.empty());
}

TEST(Messages, AnswersComeFromTheQueue) {
    test::ScriptedHost host;
    host.queueAnswer(ResultNo);
    EXPECT_EQ(showMessageBox("Unacceptable Value", 0x24, "Keep %d?", 5), ResultNo);
    EXPECT_EQ(host.messages[0].caption, "Unacceptable Value");
}

// The limit counts characters, not bytes: 200 two-byte fractions (400 bytes) pass whole, while 400
// of them are cut to 255, which is 510 bytes. A cut at byte 255 would split a character, since 255
// is odd.
TEST(Messages, PrintfVariantsCutAt255CharactersOnACharacterBoundary) {
    test::ScriptedHost host;
    std::string longText(300, 'x');
    showMessage("%s", longText.c_str());
    EXPECT_EQ(host.lastText().size(), 255u);
    std::string fractions;
    for (int i = 0; i < 200; ++i)
        fractions += "\xC2\xBD";  // ½, two bytes each
    showMessage("%s", fractions.c_str());
    EXPECT_EQ(host.lastText().size(), 200u * 2);
    std::string more = fractions + fractions;
    showMessage("%s", more.c_str());
    EXPECT_EQ(host.lastText().size(), 255u * 2);
    showMessageBox("C", 0, "%s", longText.c_str());
    EXPECT_EQ(host.lastText().size(), 300u);  // the captioned variant has no limit
}

// The help number reaches the host unchanged, and a message without one carries 0. The caption
// still follows the icon when button bits are set in the same style.
TEST(Messages, HelpVariantsCarryTheHelpContext) {
    test::ScriptedHost host;
    showMessageIdHelp(MsgOkCancel | MsgIconWarning, 138, StrRenameTemporaryFile, "a.tmp", "a.chr");
    showMessageBoxHelp("Caption", MsgYesNo, 140, "Keep %s?", "it");
    showMessage("plain");
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].helpContext, 138);
    EXPECT_EQ(host.messages[0].text, "Unable to rename temporary file a.tmp to a.chr.");
    EXPECT_EQ(host.messages[0].caption, "Warning");
    EXPECT_EQ(host.messages[1].helpContext, 140);
    EXPECT_EQ(host.messages[2].helpContext, 0);
}

TEST(Messages, OutOfMemoryIsStringThirtyThreeWithTheErrorStyle) {
    test::ScriptedHost host;
    showOutOfMemory();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Insufficient memory.");
    EXPECT_EQ(host.messages[0].caption, "Error");
    // Only the icon bits are compared, so the button bits of the style are left open here.
    EXPECT_EQ(host.messages[0].style & MsgIconMask, MsgIconError);
}

// The caller gets the same value as for a suppressed message, so the result alone does not tell
// the two apart.
TEST(Messages, AHostThatCannotShowTheDialogGivesMinusOne) {
    test::ScriptedHost host;
    host.queueAnswer(ResultSuppressed);
    EXPECT_EQ(showMessageId(MsgIconError, StrInsufficientMemory), ResultSuppressed);
}

// The first %s takes the version and a second one becomes empty; %% becomes a single percent sign,
// while other specifiers and a lone % at the end stay as written.
TEST(Messages, AboutVersionFillsTheFormatWithStringFiveTwelve) {
    struct Case { std::string format; std::string text; } cases[] = {
        {"Version %s", "Version 2.2.1"},
        {"%s (100%%)", "2.2.1 (100%)"},
        {"%d items, %s", "%d items, 2.2.1"},  // only %s takes the version
        {"%s and %s", "2.2.1 and "},
        {"no version", "no version"},
        {"trailing %", "trailing %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatAboutVersion(c.format), c.text) << c.format;
    std::string longFormat(600, 'v');
    EXPECT_EQ(formatAboutVersion(longFormat).size(), 511u);
    // The limit applies to the filled text, not the format: 509 letters plus the five of "2.2.1"
    // make 514, so the version itself is cut.
    EXPECT_EQ(formatAboutVersion(std::string(509, 'v') + "%s").size(), 511u);
}

}  // namespace
}  // namespace scrivan
