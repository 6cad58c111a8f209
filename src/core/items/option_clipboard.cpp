// Option chains and option-list nodes as the program's held clipboard copies.
#include "items/option_clipboard.h"

#include "base/program_clipboard.h"
#include "sheet/records.h"

namespace scrivan {

int copyOptionToClipboard(ItemOption* chain) {
    return chain ? putClipboardObject(ClipFormat::Options, chain, freeOptionList) : 0;
}

ItemOption* getClipboardOption() { return heldClipboardObject<ItemOption>(ClipFormat::Options); }

int copyOptionListToClipboard(OptionListNode* node) {
    return node ? putClipboardObject(ClipFormat::OptionList, node, freeOptionListNode) : 0;
}

OptionListNode* getClipboardOptionList() { return heldClipboardObject<OptionListNode>(ClipFormat::OptionList); }

}  // namespace scrivan
