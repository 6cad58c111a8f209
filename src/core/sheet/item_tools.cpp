// Copies, equality, sorting and level texts of items, options and option-list nodes. Trees are
// copied with an explicit stack, so any depth copies in constant native stack.
#include "sheet/item_tools.h"

#include <memory>
#include <new>

#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// The option flags a copy keeps; the others are dropped. The shifted 7 covers the three bits of
// the edit-dialog field.
constexpr int32_t CopiedOptionFlags =
    OptionNoPrint | OptionNoEdit | OptionKeepOld | OptionUseMsg | (7 << OptionEditDialogShift);
// Shared by setItemSortKind and compareItemsByKind, whose two-pointer signature has no room for a
// sort kind.
int theSortKind = SortByName;

// The by-value copy with the owned chains cut, so that freeing it never touches the source; a string
// level gets the copy's own text.
ListItem* newRecordCopy(const ListItem& source) {
    // The record copy takes over the source's pointers too, so the owned chains must be cut before
    // anything can free the copy.
    auto* copy = new ListItem(source);
    copy->options = nullptr;
    copy->children = nullptr;
    setItemLevelValue(*copy, source.level);
    return copy;
}

// Keeps the first name through renamed copies: "Sword" with no original, copied as "Sword 2", gets
// the original "Sword", and a copy of that copy gets "Sword" again.
const std::string& originalOrName(const ListItem& item) { return item.original.empty() ? item.name : item.original; }

// The sublist record of copySublist, without children.
ListItem* copySublistRecord(const ListItem& source) {
    // Declared outside the try so that the handler can free a half-filled record.
    ListItem* copy = nullptr;
    try {
        copy = newRecordCopy(source);
        copy->flags &= ~ItemOpen;
        // Swapping with an empty temporary gives up the string's buffer as well, which clear()
        // need not do.
        for (std::string* text : {&copy->lookupArray, &copy->variableName, &copy->checkMessage, &copy->levelText,
                                  &copy->defaultText, &copy->defaultFormula})
            std::string().swap(*text);
        copy->original = originalOrName(source);
        // copyOptionList returns null both for an empty chain and for a failure, so the source is
        // tested first to tell them apart.
        if (source.options && !(copy->options = copyOptionList(source.options))) {
            freeItem(copy, false);
            return nullptr;
        }
        return copy;
    } catch (const std::bad_alloc&) {
        freeItem(copy, false);
        showMessage("Error copying sublist");
        return nullptr;
    }
}

// A child of a sublist copy: no symbol links, the new parent, no chain link.
ListItem* copyChild(const ListItem& child, ListItem* parent) {
    // A sublist gets only its own record here. Calling copyItem for it would copy its whole
    // subtree by recursion, while copyChildren means to reach those children through its stack.
    ListItem* copy = child.isSublist() ? copySublistRecord(child) : copyItem(&child, child.name, child.levelText);
    if (!copy)
        return nullptr;
    // The record copy does not reset these links, so they are set here before the child joins the
    // new tree.
    copy->levelVariable = nullptr;
    copy->costVariable = nullptr;
    copy->parent = parent;
    copy->next = nullptr;
    return copy;
}

// Copies the children of every sublist below the new top record, in order.
bool copyChildren(const ListItem& source, ListItem* top) {
    // One frame per sublist being copied: the next source child, the copied parent, and the link
    // where the next copy goes.
    struct Pending {
        const ListItem* nextSource;
        ListItem* parent;
        ListItem** tail;
    };
    // For children A (holding A1) and B, the loop copies A, pushes a frame for A1, copies it, pops
    // that frame, and then appends B after A.
    std::vector<Pending> stack{{source.children, top, &top->children}};
    while (!stack.empty()) {
        Pending& frame = stack.back();
        const ListItem* child = frame.nextSource;
        if (!child) {
            stack.pop_back();
            continue;
        }
        // The frame must be fully updated before the push_back below, which can move the stack's
        // storage and leave this reference dangling.
        frame.nextSource = child->next;
        ListItem* copy = copyChild(*child, frame.parent);
        // The copies made so far already hang from top, so the caller frees them together with it.
        if (!copy)
            return false;
        *frame.tail = copy;
        frame.tail = &copy->next;
        if (child->isSublist() && child->children)
            stack.push_back({child->children, copy, &copy->children});
    }
    return true;
}

// Only the folder bit survives: the open state and the depth are dropped, so depth() of the copy
// reads 0. The unique_ptr frees the node if copying a text throws.
OptionListNode* copyNodeRecord(const OptionListNode& source) {
    auto node = std::make_unique<OptionListNode>();
    node->nodeFlags = source.nodeFlags & OptionNodeFolder;
    if (source.isFolder()) {
        node->name = source.name;
    } else {
        // Assigns just the OptionFields part, leaving the new node's next and children null.
        static_cast<OptionFields&>(*node) = source;
        node->dataSheetTag = 0;
        node->flags = source.flags & CopiedOptionFlags;
    }
    return node.release();
}

// On an empty chain the loop does not run and the node becomes the head.
void appendNode(OptionListNode** chain, OptionListNode* node) {
    while (*chain)
        chain = &(*chain)->next;
    *chain = node;
}

bool sameText(const std::string& a, const std::string& b) { return a == b; }

// Bits outside the two masks do not count, so a sublist that is open equals the same one closed.
bool sameFlags(const ListItem& a, const ListItem& b) {
    constexpr uint32_t firstWord = ItemUseDefault | ItemNotInTotal | ItemGeneric | ItemAutoAdded | ItemAutoChargeCost |
                                   ItemDontMarkAuto | ItemAddAsList | ItemUniqueVar | ItemInheritOpts |
                                   ItemSetListCost | ItemChildCostsSeparate | ItemKeepCost |
                                   (7u << ItemEditDialogShift) | (ItemRandMask << ItemRandShift);
    constexpr uint32_t secondWord = ItemDefBased | ItemDefBaseable | ItemAddWholeList | ItemSee | ItemNoAutoDup |
                                    (15u << ItemPriorityShift) | ItemDeleteAuto | ItemDupExpected |
                                    ItemNoViolation | ItemCheckOnInsert;
    return (a.flags & firstWord) == (b.flags & firstWord) && (a.flags2 & secondWord) == (b.flags2 & secondWord);
}

// The data sheet and automatic ids count too, so items alike in every text can still differ here.
bool sameNumbers(const ListItem& a, const ListItem& b) {
    return a.levelValue == b.levelValue && a.cost == b.cost && a.dataSheetId == b.dataSheetId &&
           a.autoId == b.autoId && a.autoParentId == b.autoParentId && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

bool sameTexts(const ListItem& a, const ListItem& b) {
    // Member pointers let one loop compare the same field of both items; a new text field must be
    // added here to count in itemsEqual.
    const std::string ListItem::*texts[] = {
        &ListItem::name,         &ListItem::original,      &ListItem::category,        &ListItem::itemClass,
        &ListItem::lookupArray,  &ListItem::format,        &ListItem::shortFormat,     &ListItem::variableName,
        &ListItem::checkExpression, &ListItem::checkMessage, &ListItem::levelText,     &ListItem::defaultText,
        &ListItem::defaultFormula, &ListItem::alias,       &ListItem::notes,           &ListItem::script,
        &ListItem::totalCostFormula, &ListItem::formula};
    for (auto text : texts)
        if (!sameText(a.*text, b.*text))
            return false;
    // For sublists the requirements, automatic items and adjustments are left out of the
    // comparison.
    if (a.isSublist())
        return true;
    return a.requirements == b.requirements && a.autoItems == b.autoItems && a.adjustments == b.adjustments;
}

// Compares pairwise, so the order of the options matters; the lists match only if both end
// together.
bool sameOptions(const ItemOption* a, const ItemOption* b) {
    for (; a && b; a = a->next, b = b->next)
        if (a->kind != b->kind || a->name != b->name || a->text != b->text || a->value != b->value)
            return false;
    return !a && !b;
}

// Order without case; equal texts give 0.
int orderNoCase(const std::string& a, const std::string& b) { return compareNoCaseText(a, b); }

// Reads the next ";"-ended part of a lookup text into part (at most 127 characters kept).
bool nextLookupPart(std::string_view text, size_t& position, std::string& part) {
    if (position >= text.size())
        return false;
    size_t end = copyToken(part, MaxLevelTextChars + 1, text.substr(position), ";");
    // Steps over the ";" as well. After a last part without one, position may pass the end, which
    // the test at the top allows for.
    position += end + 1;
    return true;
}

// Evaluates an expression of the lookup text for the item; false after reporting a failure.
bool evaluateLookup(SymbolTable* table, ListItem* item, const std::string& expression, TypedValue& result) {
    // The result starts as integer 0. evaluateForItem answers 0 for success, unlike the functions
    // here that return 1 for it.
    result = integerValue(0);
    if (evaluateForItem(table, item, item, expression, &result) == 0)
        return true;
    reportExpressionError(expression);
    return false;
}

// Reads display;expression pairs after the leading "$". For "$Low;1;High;2" and level 2, the first
// pair gives 1 and is passed over, the second matches, and the text is "High". A display without
// an expression ends the loop.
std::optional<std::string> levelTextFromPairs(SymbolTable* table, ListItem* item) {
    std::string_view pairs = std::string_view(item->lookupArray).substr(1);
    size_t position = 0;
    std::string display;
    std::string expression;
    while (nextLookupPart(pairs, position, display) && nextLookupPart(pairs, position, expression)) {
        TypedValue value;
        // One failing expression ends the lookup without a text; later pairs are not tried.
        if (!evaluateLookup(table, item, expression, value))
            return std::nullopt;
        if (compareValues(item->level, value) != 0)
            continue;
        // A display that itself starts with "$" is an expression whose value is shown; any other
        // is returned as written.
        if (!display.starts_with('$'))
            return display;
        TypedValue shown;
        if (!evaluateLookup(table, item, display.substr(1), shown))
            return std::nullopt;
        return valueToText(shown, MaxLevelTextChars + 1);
    }
    return std::nullopt;
}

// The array alternates text and level: with "Low", 1, "High", 2 and level 2 the result is "High".
// An odd count cannot be pairs and gives nothing.
std::optional<std::string> levelTextFromArray(SymbolTable* table, ListItem* item) {
    size_t count = 0;
    const TypedValue* elements = findArrayElements(table, item->lookupArray, &count);
    if (!elements || count % 2 != 0)
        return std::nullopt;
    for (size_t i = 0; i + 1 < count; i += 2) {
        // Checked as the pairs are reached, so a non-text entry stops the search only if no
        // earlier pair matched.
        if (elements[i].type != TypeString)
            return std::nullopt;
        if (compareValues(elements[i + 1], item->level) == 0)
            return std::string(textOf(elements[i]));
    }
    return std::nullopt;
}

}  // namespace

// ---- copies

ListItem* copyItem(const ListItem* item, std::string_view newName, std::optional<std::string_view> newLevelText) {
    if (!item)
        return nullptr;
    // A sublist is copied with all its children, and newName and newLevelText are ignored.
    if (item->isSublist())
        return copySublist(item, true);
    ListItem* copy = nullptr;
    try {
        copy = newRecordCopy(*item);
        // Without a new level text the copy keeps the source's; an empty one given explicitly
        // clears it.
        if (newLevelText)
            copy->levelText = *newLevelText;
        copy->original = originalOrName(*item);
        copy->name = newName;
    } catch (const std::bad_alloc&) {
        freeItem(copy, false);
        showOutOfMemory();
        return nullptr;
    }
    // The options chain of the copy is still null here, so freeing it after a failure leaves the
    // source's options alone.
    if (!copyItemOptions(item, copy)) {
        freeItem(copy, false);
        return nullptr;
    }
    return copy;
}

// Without children only the top record and its options are copied. Null means a null sublist or a
// failed copy.
ListItem* copySublist(const ListItem* sublist, bool withChildren) {
    if (!sublist)
        return nullptr;
    ListItem* copy = copySublistRecord(*sublist);
    if (!copy || !withChildren || !sublist->children)
        return copy;
    if (!copyChildren(*sublist, copy)) {
        // Here the children go too, since copyChildren may have linked some before it failed.
        freeItem(copy, true);
        return nullptr;
    }
    return copy;
}

// Takes the shared OptionFields, so a node of the option-list tree can be turned into an item's
// option as well.
ItemOption* copyOption(const OptionFields& option) {
    try {
        auto copy = std::make_unique<ItemOption>();
        static_cast<OptionFields&>(*copy) = option;
        copy->dataSheetTag = 0;
        copy->flags = option.flags & CopiedOptionFlags;
        return copy.release();
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return nullptr;
    }
}

// All or nothing: if one option fails, the copies made before it are freed. The tail link keeps
// the source's order.
ItemOption* copyOptionList(const ItemOption* chain) {
    ItemOption* first = nullptr;
    ItemOption** tail = &first;
    for (; chain; chain = chain->next) {
        ItemOption* copy = copyOption(*chain);
        if (!copy) {
            freeOptionList(first);
            return nullptr;
        }
        *tail = copy;
        tail = &copy->next;
    }
    return first;
}

// Overwrites the target's chain without freeing it, so the target must not own options yet. A
// source without options leaves the target untouched and counts as success.
int copyItemOptions(const ListItem* source, ListItem* target) {
    if (!source->options)
        return 1;
    ItemOption* copies = copyOptionList(source->options);
    if (!copies)
        return 0;
    target->options = copies;
    return 1;
}

// Copies the node with its whole subtree. With a chain given, the copy goes at its end, not in
// name order as insertOptionListNode would place it, and the returned pointer is then the chain's
// node.
OptionListNode* copyOptionListNode(const OptionListNode* node, OptionListNode** chain) {
    if (!node)
        return nullptr;
    struct Pending {
        const OptionListNode* nextSource;
        OptionListNode** tail;
    };
    OptionListNode* top = nullptr;
    try {
        top = copyNodeRecord(*node);
        std::vector<Pending> stack;
        if (node->isFolder())
            stack.push_back({node->children, &top->children});
        while (!stack.empty()) {
            const OptionListNode* child = stack.back().nextSource;
            if (!child) {
                stack.pop_back();
                continue;
            }
            // Advanced before the child's own frame is pushed, so that the walk resumes at the
            // next sibling when that frame is popped.
            stack.back().nextSource = child->next;
            OptionListNode* copy = copyNodeRecord(*child);
            *stack.back().tail = copy;
            stack.back().tail = &copy->next;
            if (child->isFolder())
                stack.push_back({child->children, &copy->children});
        }
    } catch (const std::bad_alloc&) {
        freeOptionListNode(top);
        return nullptr;
    }
    // Linked only once the whole subtree is copied, so a failure leaves the caller's chain as it
    // was.
    if (chain)
        appendNode(chain, top);
    return top;
}

// A null text is stored as an empty string. Returns 1, or 0 after reporting that memory ran out.
int dupString(std::string& variable, const char* text) {
    try {
        variable = text ? text : "";
        return 1;
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return 0;
    }
}

// ---- comparing

bool itemsEqual(const ListItem* a, const ListItem* b) {
    // Two null items are equal; a null and an item are not.
    if (!a || !b)
        return a == b;
    // The children of sublists are not compared at all, so two sublists with different contents
    // can be equal.
    if (a->kind != b->kind || !sameFlags(*a, *b) || !sameNumbers(*a, *b))
        return false;
    if (!sameTexts(*a, *b) || !sameOptions(a->options, b->options))
        return false;
    return a->altFormats.empty() == b->altFormats.empty() && altFormatsEqual(a->altFormats, b->altFormats);
}

bool altFormatsEqual(const AltFormatArray& a, const AltFormatArray& b) {
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        const AltFormat* x = a.at(i);
        const AltFormat* y = b.at(i);
        // Empty slots match only each other, and are skipped before the fields are read.
        if (!x || !y) {
            if (x != y)
                return false;
            continue;
        }
        if (x->name != y->name || x->header != y->header || x->format != y->format)
            return false;
    }
    return true;
}

// Set this before sorting with compareItemsByKind; it stays in force until the next call.
void setItemSortKind(int kind) { theSortKind = kind; }
int itemSortKind() { return theSortKind; }

// Equal costs, classes or categories fall back to the name, so two items of cost 5 are ordered by
// name. An unknown kind returns 0 for every pair.
int compareItemsBy(int kind, const ListItem& a, const ListItem& b) {
    int order = 0;
    switch (kind) {
    case SortByName:
        break;
    case SortByCost:
        order = a.cost < b.cost ? -1 : (b.cost < a.cost ? 1 : 0);
        break;
    case SortByClass:
        order = orderNoCase(a.itemClass, b.itemClass);
        break;
    case SortByCategory:
        order = orderNoCase(a.category, b.category);
        break;
    default:
        return 0;
    }
    return order != 0 ? order : orderNoCase(a.name, b.name);
}

// For sorting an array of item pointers: each argument is the address of an element, hence the
// double indirection.
int compareItemsByKind(const void* a, const void* b) {
    const ListItem* x = *static_cast<const ListItem* const*>(a);
    const ListItem* y = *static_cast<const ListItem* const*>(b);
    return compareItemsBy(theSortKind, *x, *y);
}

// ---- level text

std::optional<std::string> getLevelText(ListItem* item) {
    // Without a sheet, its symbol table or a lookup text there is nothing to evaluate, so no text
    // is returned.
    if (!item || !item->sheet || !item->sheet->symbolTable || item->lookupArray.empty())
        return std::nullopt;
    SymbolTable* table = item->sheet->symbolTable;
    // The first character picks the form: "$" starts pairs written in the text itself, anything
    // else names an array in the sheet's table.
    if (item->lookupArray.starts_with('$'))
        return levelTextFromPairs(table, item);
    return levelTextFromArray(table, item);
}

}  // namespace scrivan
