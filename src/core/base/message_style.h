// The message style word: buttons, icon and default button, and the button ids a message returns.
#pragma once

namespace scrivan {

enum MessageStyle : int {
    MsgOk = 0x00,
    MsgOkCancel = 0x01,
    MsgYesNoCancel = 0x03,
    MsgYesNo = 0x04,
    MsgButtonMask = 0x0F,

    MsgIconError = 0x10,
    MsgIconQuestion = 0x20,
    MsgIconWarning = 0x30,
    MsgIconInformation = 0x40,
    MsgIconMask = 0xF0,

    MsgDefaultSecond = 0x100,
    MsgDefaultMask = 0xF00,
};

enum MessageResult : int {
    ResultSuppressed = -1,
    ResultOk = 1,
    ResultCancel = 2,
    ResultYes = 6,
    ResultNo = 7,
};

// The id of the Help button of every dialog.
constexpr int HelpButtonId = 99;

// Buttons shown for a style, in row order (at most three, without Help).
struct MessageButtons {
    int ids[3];
    int count;
};

MessageButtons buttonsOf(int style);
// The button that Enter presses: the first shown, or the second when the default bits are set.
int defaultButtonOf(int style);

}  // namespace scrivan
