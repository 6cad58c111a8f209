// Operations on items, options and option-list nodes that many subsystems share: copies, deep
// equality, the sort comparator of item lists, the display text of a level, and the tree walk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/game_system_records.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// Run-time bits of ListItem::flags2 that no keyword sets: the value fails its checks, and a level
// has been set successfully.
constexpr uint32_t ItemViolation = 1u << 0;
constexpr uint32_t ItemValueSet = 1u << 1;

// The display text of a lookup-array level holds at most this many characters.
constexpr size_t MaxLevelTextChars = 127;

// ---- walking

// What a visitor of walkItemTree asks for next.
enum class ItemWalk {
    Continue,      // go on, into a sublist's children first
    SkipChildren,  // go on with the next sibling
    Stop,          // end the walk at this node
};

// Visits a chain depth first, a sublist's children before its next sibling, in constant native
// stack. Returns the node at which the visitor stopped, or null.
template <class Visitor>
ListItem* walkItemTree(ListItem* chain, Visitor&& visit) {
    std::vector<ListItem*> resume;
    ListItem* node = chain;
    while (node) {
        ItemWalk step = visit(node);
        if (step == ItemWalk::Stop)
            return node;
        ListItem* next = node->next;
        if (step == ItemWalk::Continue && node->isSublist() && node->children) {
            if (next)
                resume.push_back(next);
            next = node->children;
        }
        if (!next && !resume.empty()) {
            next = resume.back();
            resume.pop_back();
        }
        node = next;
    }
    return nullptr;
}

// ---- copies (each failure of memory shows "Insufficient memory." and gives null unless said)

// A sublist: copySublist with its children. An item: a new record with every field copied by
// value, the level text replaced when one is given, the original name set to the item's original
// name or its name, the name set to the new name, and the options copied. The caller links the
// copy into its chain and binds its variables again.
ListItem* copyItem(const ListItem* item, std::string_view newName,
                   std::optional<std::string_view> newLevelText = std::nullopt);
// A new sublist record without the texts a sublist copy does not keep (lookup array, variable
// name, check message, level text, default, default formula), the open flag cleared, the original
// name set. With children, each child is copied in order (without symbol links, the new sublist as
// parent). A failure of the record's own copies shows "Error copying sublist".
ListItem* copySublist(const ListItem* sublist, bool withChildren);
// A new option with the source's kind, the flags noprint, noedit, keepold, usemsg and editdlg, no
// data-sheet tag, and copies of all texts.
ItemOption* copyOption(const OptionFields& option);
// copyOption of each option in order; null when one fails (nothing is left allocated).
ItemOption* copyOptionList(const ItemOption* chain);
// With options on the source, the target's chain becomes their copy (the target's previous chain
// is not freed: after a by-value copy it is the source's). 1, or 0 when the copy fails.
int copyItemOptions(const ListItem* source, ListItem* target);
// A new node with the source's folder flag: a folder with its name and copies of its subtree, a
// leaf with the fields copyOption copies. Appended to the chain when one is given. Null without a
// message when memory runs out.
OptionListNode* copyOptionListNode(const OptionListNode* node, OptionListNode** chain = nullptr);
// Stores a copy of the text, or the empty text for null. 0 (after "Insufficient memory.") when the
// copy cannot be made.
int dupString(std::string& variable, const char* text);

// ---- comparing

// True when the kinds, the flags and numbers, the texts, the options (kind, name, text, value, in
// order) and the alternate formats are equal.
bool itemsEqual(const ListItem* a, const ListItem* b);
// Same count and, entry by entry, equal names, headers and formats.
bool altFormatsEqual(const AltFormatArray& a, const AltFormatArray& b);

// The program-wide sort kind that compareItemsByKind reads; the sorting code sets it first.
void setItemSortKind(int kind);
int itemSortKind();
// The order of two items by a sort kind: name; cost then name; class then name; category then
// name; any other kind makes all items equal. Texts without case, a missing text as empty.
int compareItemsBy(int kind, const ListItem& a, const ListItem& b);
// The comparator of item-pointer arrays (each argument points at a ListItem*) by the sort kind.
int compareItemsByKind(const void* a, const void* b);

// ---- level text

// The display text of the item's level through its lookup array: pairs after "$" (a display text
// and a value expression, each ended by ";"), or the name of an array variable of the sheet holding
// (display, value) pairs. Nothing when the sheet has no symbol table, the item has no lookup array
// or no pair matches; an expression that fails is reported and gives nothing.
std::optional<std::string> getLevelText(ListItem* item);

}  // namespace scrivan
