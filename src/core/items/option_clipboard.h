// Options and option lists on the program's clipboard: the copy stays in the program as the held
// copy, the clipboard only announces "SCROptFormat" or "SCROptListFormat".
#pragma once

namespace scrivan {

struct ItemOption;
struct OptionListNode;

// Puts an option chain (one or more options). 1: the clipboard owns the chain and the previous
// held copy is freed; 0 after "Can't open clipboard": the caller keeps the chain.
int copyOptionToClipboard(ItemOption* chain);
// The held option chain while the clipboard offers the options, else null. It stays the
// clipboard's: callers copy what they insert and never free it.
ItemOption* getClipboardOption();

// Puts one option-list node (a folder with its children, or one option), as copyOptionToClipboard.
int copyOptionListToClipboard(OptionListNode* node);
// The held node while the clipboard offers the option list, else null; it stays the clipboard's.
OptionListNode* getClipboardOptionList();

}  // namespace scrivan
