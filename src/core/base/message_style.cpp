// The buttons a message style shows and the one that Enter presses.
#include "base/message_style.h"

namespace scrivan {

MessageButtons buttonsOf(int style) {
    switch (style & MsgButtonMask) {
    case MsgOkCancel: return {{ResultOk, ResultCancel, 0}, 2};
    case MsgYesNoCancel: return {{ResultYes, ResultNo, ResultCancel}, 3};
    case MsgYesNo: return {{ResultYes, ResultNo, 0}, 2};
    default: return {{ResultOk, 0, 0}, 1};
    }
}

int defaultButtonOf(int style) {
    MessageButtons buttons = buttonsOf(style);
    if ((style & MsgDefaultMask) != 0 && buttons.count > 1)
        return buttons.ids[1];
    return buttons.ids[0];
}

}  // namespace scrivan
