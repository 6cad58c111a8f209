// The list, options and item blocks and selectitem.
#include "script/list_blocks.h"

#include <algorithm>
#include <optional>

#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/game_systems.h"
#include "items/item_variables.h"
#include "rules/list_item_edit.h"
#include "script/copy_statements.h"
#include "script/dialog_fields.h"
#include "script/interpreter.h"
#include "script/item_statements.h"
#include "sheet/master_items.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/statement_skipper.h"
#include "script/substitution.h"
#include "script/tokenizer.h"
#include "script/variables.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// Names and categories of members hold at most this many characters; the list name of item.
constexpr size_t MemberNameBytes = 256;
// The count covers the text before the comma with its blanks, so a comma at offset 127 still
// passes and one at 128 is refused.
constexpr size_t ItemListNameChars = 127;

// The flag bits a recreated sublist takes from its source: open, don't-mark-auto, auto-charge and
// bits 25 to 31 (inherited options, sort kind, list cost and separate child costs).
constexpr uint32_t RecreatedSublistFlags = ItemOpen | ItemDontMarkAuto | ItemAutoChargeCost | 0xFE000000u;

// A position in the script text with its line, to read a part of a block again.
struct TextMark {
    const char* position = nullptr;
    int line = 0;
};

// The line has to be taken while the run state still stands at p, since the pointer alone doesn't
// tell it.
TextMark markHere(const char* p) { return TextMark{p, runState().position.line}; }
// Pointer and line move together. A jump that set only the pointer would leave the line counter
// off by the text between the two places.
const char* goTo(const TextMark& mark) {
    runState().position.line = mark.line;
    return mark.position;
}

// The names of a member head, read again from the token that began it, up to "~". A ";" first
// reports the format.
const char* readMemberNames(std::vector<std::string>& names, const char* missingTilde) {
    // The caller has already read one token to see that this is a member, and that token is the
    // start of the first name. Reading therefore goes back to it, line included, and takes the
    // text up to a delimiter, so that a name of several words stays whole.
    ScriptRunState& run = runState();
    run.position = run.tokenStart;
    const char* p = run.tokenStart.resume;
    names.clear();
    for (;;) {
        std::string name;
        unsigned char terminator = 0;
        p = scanStatement(p, name, MemberNameBytes, "~,;", &terminator);
        if (!p || !stripNameQuotes(name))
            return nullptr;
        // The statement ended before any "~", so the head isn't complete and no name counts.
        if (terminator == ';') {
            scriptError("%s", missingTilde);
            return nullptr;
        }
        // A "," leads to another round and "~" ends the head: "Sword, Long Bow ~" gives the two
        // names Sword and Long Bow.
        names.push_back(std::string(trimSpaces(name)));
        if (terminator == '~')
            return p;
    }
}

// Reads the "~" that must follow a keyword head.
const char* expectTilde(const char* p, std::string& work, const char* missing) {
    int code = 0;
    // A null from the tokenizer is passed on without a further message; only a token of the wrong
    // kind is reported here.
    p = readToken(p, work, RunBufferBytes, code);
    if (p && code != ScTilde) {
        scriptError("%s", missing);
        return nullptr;
    }
    return p;
}

// Runs a member's statements to its end.
const char* runMember(ScriptContext& context, const char* p, std::string& work) {
    int code = 0;
    // Null means that a statement stopped the run. A code other than ScEnd means that the
    // statements ended elsewhere, so the member was never closed.
    p = runStatementsUntil(context, p, work, {ScEnd}, code);
    if (p && code != ScEnd) {
        scriptError(scriptmsg::MissingEndAfterTilde);
        return nullptr;
    }
    return p;
}

// ---- options

bool optionMatches(const std::vector<std::string>& names, const ItemOption& option) {
    // An empty set of names matches no option.
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equalsNoCase(n, option.name); });
}

// One visit of the options body for the option: the position after endoptions, or null to stop.
const char* visitOption(ScriptContext& context, const TextMark& body, std::string& work, ListItem* item,
                        ItemOption* option) {
    ScriptRunState& run = runState();
    // The body is read from its start for each option, and the first member that matches is the
    // one that runs. A default placed before a named member therefore takes the option first.
    const char* p = goTo(body);
    for (;;) {
        int code = 0;
        p = readToken(p, work, RunBufferBytes, code);
        if (!p)
            return nullptr;
        if (code == ScEndOptions)
            return p;
        if (code == ScEndOfText) {
            scriptError(scriptmsg::MissingEndoptions);
            return nullptr;
        }
        if (code == ScSemicolon)
            continue;
        bool matches = false;
        // The keyword is the whole head here, so only the "~" is left to read. Other heads are
        // read again from their first token.
        if (code == ScDefault) {
            p = expectTilde(p, work, scriptmsg::TildeAfterDefault);
            matches = true;
        } else {
            std::vector<std::string> names;
            p = readMemberNames(names, scriptmsg::TildeAfterMember);
            matches = p && optionMatches(names, *option);
        }
        if (!p)
            return nullptr;
        if (!matches) {
            // The statements of a member that doesn't match are passed over without being run.
            p = skipUntil(p, ScEnd, work);
            if (!p)
                return nullptr;
            continue;
        }
        // The option is set in the run state and through setCurrentItem for the member's
        // statements, and both are cleared before the result is tested, so a failed member doesn't
        // leave it behind either.
        run.position.currentOption = option;
        setCurrentItem(item, option);
        p = runMember(context, p, work);
        run.position.currentOption = nullptr;
        // The item comes from the run state and not from the parameter, which would dangle if the
        // member had deleted the item.
        setCurrentItem(run.position.currentItem, nullptr);
        // The remaining members are skipped as far as endoptions, so at most one member runs for
        // an option.
        return p ? skipStatement(p, ScOptions, work) : nullptr;
    }
}

// The options body (after the keyword) for every option of the item; the position after endoptions.
const char* runOptionsBody(ScriptContext& context, const char* p, std::string& work, ListItem* item) {
    const TextMark body = markHere(p);
    // The guard watches this slot so that it becomes null when the item is deleted. The loop tests
    // it before it touches another option.
    ListItem* held = item;
    ItemSlotGuard guard(held);
    const char* end = nullptr;
    // Options are only ever appended while the body runs, so the walk visits as many as stood when
    // it began. The next option is taken before the member runs: a member that deletes the item
    // frees its options with it, and the walk then ends.
    size_t count = 0;
    // If an item has two options and a member appends a third, the count stays 2 and the third
    // gets no visit.
    for (const ItemOption* option = item->options; option; option = option->next)
        ++count;
    ItemOption* option = item->options;
    for (size_t visited = 0; visited < count && option && held; ++visited) {
        ItemOption* next = option->next;
        end = visitOption(context, body, work, held, option);
        if (!end)
            return nullptr;
        option = next;
    }
    runState().position.currentOption = nullptr;
    // Without an option visited the body is passed over.
    return end ? end : skipStatement(goTo(body), ScOptions, work);
}

// ---- list

// What one visit of a list body remembers and finds.
struct ListVisit {
    // Options and unconverted entries are remembered as the body is read, and reading stops at the
    // matching member. Entries that stand after that member therefore have no effect on the item.
    std::optional<TextMark> options;
    std::string unconverted;
    bool skipped = false;
};

// The run's item pointers that a list block changes for each item, put back as none at its end.
class ListBlockScope {
public:
    // The depth makes listStatement refuse a list block inside this one.
    ListBlockScope() { runState().listDepth = 1; }
    // This runs on every way out of the block, failures included. Until then the destination stays
    // in force from one item to the next, so an entry read for one item still holds for later
    // ones.
    ~ListBlockScope() {
        ScriptRunState& run = runState();
        run.position.currentItem = nullptr;
        run.position.currentOption = nullptr;
        run.openSublist = nullptr;
        run.lastAdded = nullptr;
        run.destinationList = nullptr;
        run.destinationField = nullptr;
        run.destinationMaster = nullptr;
        run.listDepth = 0;
        setCurrentItem(nullptr, nullptr);
    }
    ListBlockScope(const ListBlockScope&) = delete;
    ListBlockScope& operator=(const ListBlockScope&) = delete;
};

// Makes the named list the destination of the block. The three destination fields are set only
// after the list and its master list are both found, so a failure leaves the former destination
// whole and never a mix of two.
bool setDestination(ScriptContext& context, const std::string& name) {
    ScriptRunState& run = runState();
    ListTarget target;
    if (!findTargetList(context.destination, name, target))
        return false;
    MasterList* master = findSheetMasterList(context.destination, target.list->category.view());
    if (!master) {
        scriptError(scriptmsg::NoDataSheetList, target.list->category.c_str(), target.list->name.c_str());
        return false;
    }
    run.destinationList = target.list;
    run.destinationField = target.field;
    run.destinationMaster = master;
    return true;
}

// The word after destination or unconverted.
const char* readEntryName(const char* p, std::string& work, std::string& name, const char* notWord) {
    int code = 0;
    p = readToken(p, work, RunBufferBytes, code);
    // A null notWord lets a token of any kind serve as the name, as destination does; unconverted
    // passes a message and so insists on a word.
    if (p && code != ScWord) {
        if (notWord) {
            scriptError("%s", notWord);
            return nullptr;
        }
    }
    name = work;
    return p;
}

// Tells whether one of the names fits the item. The word "sublist" must be in lower case and fits
// a sublist of any name; other names are compared without regard to case, with the item's name and
// then with its original name.
bool nameMatches(const std::vector<std::string>& names, const ListItem& item) {
    for (const std::string& name : names) {
        if (name == "sublist" && item.isSublist())
            return true;
        // Without the test for an empty original, an empty name in the head would match each item
        // that has no original name.
        if (equalsNoCase(name, item.name) || (!item.original.empty() && equalsNoCase(name, item.original)))
            return true;
    }
    return false;
}

// A category fits when it stands as a whole word within the item's category: Melee fits "Melee
// Weapons" but not "Meleeweapons". Empty entries are passed over.
bool categoryMatches(const std::vector<std::string>& categories, const ListItem& item) {
    return std::any_of(categories.begin(), categories.end(), [&](const std::string& c) {
        return !c.empty() && findWholeWord(item.category, c) != std::string_view::npos;
    });
}

// True when the destination's master list knows the item by its name or, failing that, by its
// original name. Sublists never match, and without a destination nothing does.
bool sameNameMatches(const ListItem& item) {
    const MasterList* master = runState().destinationMaster;
    if (item.isSublist() || !master)
        return false;
    return findMasterItem(master, item.name) || (!item.original.empty() && findMasterItem(master, item.original));
}

// The head of a member after its first token: whether it matches the item, the position after "~".
const char* memberHead(const char* p, std::string& work, int code, const ListItem& item, bool& matches) {
    std::vector<std::string> names;
    switch (code) {
    case ScDefault:
        // A sublist is not taken by default; it needs its name or "sublist" in a head, or its
        // category. Otherwise it goes unmatched and may be made again in the destination.
        matches = !item.isSublist();
        return expectTilde(p, work, scriptmsg::TildeAfterDefault);
    case ScSameName:
        // The comparison needs the destination's master list, so a destination entry has to be in
        // force before this head is read.
        if (!runState().destinationList) {
            scriptError(scriptmsg::SameNameNeedsDestination);
            return nullptr;
        }
        matches = sameNameMatches(item);
        return expectTilde(p, work, scriptmsg::TildeAfterMember);
    default:
        p = readMemberNames(names, scriptmsg::TildeAfterMember);
        matches = p && nameMatches(names, item);
        return p;
    }
}

// Reads the categories up to "~" and tests the item against them. The keyword has been read
// already and isn't part of a name, so reading goes on from p and not from the token's start as in
// readMemberNames.
const char* categoryHead(const char* p, const ListItem& item, bool& matches) {
    std::vector<std::string> categories;
    for (;;) {
        std::string name;
        unsigned char terminator = 0;
        p = scanStatement(p, name, MemberNameBytes, "~,;", &terminator);
        if (!p || !stripNameQuotes(name))
            return nullptr;
        if (terminator == ';') {
            scriptError(scriptmsg::TildeAfterCategory);
            return nullptr;
        }
        categories.push_back(std::string(trimSpaces(name)));
        if (terminator == '~')
            break;
    }
    matches = categoryMatches(categories, item);
    return p;
}

// Runs the matching member for the item, then the remembered options block.
const char* runListMember(ScriptContext& context, const char* p, std::string& work, ListItem* item,
                          const ListVisit& visit) {
    ScriptRunState& run = runState();
    run.position.currentItem = item;
    run.position.currentOption = nullptr;
    // When source and destination are the same sheet, the item itself counts as the last one
    // added. Otherwise there is none until a statement of the member adds one.
    run.lastAdded = run.sameSheet ? item : nullptr;
    setCurrentItem(item, nullptr);
    ListItem* held = item;
    // A statement of the member may delete the item. The slot then turns null, and neither the
    // options block nor the mark below touches freed memory.
    ItemSlotGuard guard(held);
    p = runMember(context, p, work);
    if (!p)
        return nullptr;
    if (visit.options && held) {
        // The options block stands before the member in the text, so the place after the member is
        // kept and restored once the options have run.
        const TextMark after = markHere(p);
        if (!runOptionsBody(context, goTo(*visit.options), work, held))
            return nullptr;
        p = goTo(after);
    }
    setCurrentItem(nullptr, nullptr);
    // The mark tells openForChildren that a member dealt with this item. A sublist without it is
    // made again in the destination.
    if (held)
        held->flags |= ItemConvertedMark;
    run.position.currentItem = nullptr;
    run.position.currentOption = nullptr;
    return p;
}

// One visit of the list body for the item: the position after endlist, or null to stop.
const char* visitListItem(ScriptContext& context, const TextMark& body, std::string& work, ListItem* item,
                          ListVisit& visit) {
    // The body is read from the top for each item, so its entries are met again each time, and the
    // first matching member decides.
    const char* p = goTo(body);
    for (;;) {
        int code = 0;
        p = readToken(p, work, RunBufferBytes, code);
        if (!p)
            return nullptr;
        bool matches = false;
        switch (code) {
        // Getting here means that no member matched. The item stays without the converted mark.
        case ScEndList:
            return p;
        case ScEndOfText:
            scriptError(scriptmsg::MissingEndlist);
            return nullptr;
        case ScSemicolon:
            continue;
        case ScSkip:
            // The visit ends with no member run. For a sublist the flag also keeps openForChildren
            // from making it again in the destination.
            visit.skipped = true;
            return skipListBody(p, work);
        case ScDestination: {
            std::string name;
            p = readEntryName(p, work, name, nullptr);
            // Substitution runs anew at each visit, so the destination can differ from item to
            // item.
            if (!p || !substituteExpression(context, name, RunBufferBytes) || !setDestination(context, name))
                return nullptr;
            continue;
        }
        case ScOptions:
            // The block is only remembered here, since it is not yet known whether a member
            // matches. runListMember runs it after the member.
            visit.options = markHere(p);
            p = skipStatement(p, ScOptions, work);
            if (!p)
                return nullptr;
            continue;
        case ScUnconverted:
            p = readEntryName(p, work, visit.unconverted, scriptmsg::UnconvertedString);
            if (!p)
                return nullptr;
            continue;
        case ScCategory:
            p = categoryHead(p, *item, matches);
            break;
        default:
            p = memberHead(p, work, code, *item, matches);
        }
        if (!p)
            return nullptr;
        if (!matches) {
            p = skipUntil(p, ScEnd, work);
            if (!p)
                return nullptr;
            continue;
        }
        p = runListMember(context, p, work, item, visit);
        // After the one member has run, the rest is skipped so that the visit ends behind endlist
        // like every other.
        return p ? skipListBody(p, work) : nullptr;
    }
}

// An unconverted source sublist made again in the destination list, under the open sublist.
bool recreateSublist(ScriptContext& context, const ListItem* source) {
    ScriptRunState& run = runState();
    // Children and options are not copied. The children get visits of their own, which put them
    // under the new sublist when it is open.
    auto* sublist = new ListItem;
    sublist->kind = ItemSublist;
    sublist->name = source->name;
    sublist->flags = source->flags & RecreatedSublistFlags;
    sublist->cost = source->cost;
    sublist->original = source->original;
    sublist->category = source->category;
    sublist->originalCategory = source->originalCategory;
    sublist->itemClass = source->itemClass;
    sublist->notes = source->notes;
    sublist->alias = source->alias;
    sublist->format = source->format;
    sublist->shortFormat = source->shortFormat;
    // Once added, the sublist belongs to the list. After a failure it is still owned here and has
    // to be discarded.
    if (!addItemToList(context.destination, run.destinationList, nullptr, sublist, run.openSublist, nullptr, false)) {
        discardItem(sublist);
        run.errorReported = true;
        return false;
    }
    markSheetModified(context.destination);
    listRowsChanged(ListTarget{run.destinationList, run.destinationField});
    // Only a sublist with children to come is opened. The caller puts the outer one back after
    // they have been visited.
    if (source->children)
        run.openSublist = sublist;
    return true;
}

// The open sublist for the children of a visited source sublist.
bool openForChildren(ScriptContext& context, ListItem* sublist, const ListVisit& visit) {
    ScriptRunState& run = runState();
    // Within one sheet the source sublist is also the place for what its children's members add,
    // so nothing is made anew.
    if (run.sameSheet) {
        if (sublist->children)
            run.openSublist = sublist;
        return true;
    }
    // The children are still visited in this case, but the open sublist stays the outer one.
    if (visit.skipped || !run.destinationList)
        return true;
    // A member ran for this sublist. If the last thing it added is a sublist, the children go
    // under that one; otherwise the open sublist stays as it was.
    if (sublist->flags & ItemConvertedMark) {
        if (run.lastAdded && run.lastAdded->isSublist() && sublist->children)
            run.openSublist = run.lastAdded;
        return true;
    }
    return recreateSublist(context, sublist);
}

// The level of a walk registered with the run, so that deletions move it on.
class ListWalkLevel {
public:
    // The run holds the address of this object's walk, which is why levels can't be copied and
    // must end in the reverse of the order in which they began.
    explicit ListWalkLevel(ListItem* chain) : walk(chain) { runState().walks.push_back(&walk); }
    ~ListWalkLevel() { runState().walks.pop_back(); }
    ListWalkLevel(const ListWalkLevel&) = delete;
    ListWalkLevel& operator=(const ListWalkLevel&) = delete;
    ForeachWalk walk;
};

// What all levels of one list block share. Each visit, at whatever depth, reads the same body and
// leaves its results here for listStatement.
struct ListWalk {
    ScriptContext& context;
    TextMark body;
    std::string& work;
    std::string unconverted;  // the last unconverted entry read
    TextMark end;             // after endlist, once a visit has read it
};

// Visits the items of a chain in order and, after each sublist, its children by calling itself.
// False means that the whole block has to stop.
bool walkListItems(ListWalk& walk, ListItem* chain) {
    // Each level of sublists counts as a nested block, so the nesting limit also bounds this
    // recursion.
    BlockNesting nesting;
    if (!nesting.entered())
        return false;
    ScriptRunState& run = runState();
    ListWalkLevel level(chain);
    for (size_t index = 0; index < level.walk.items.size(); ++index) {
        // An entry that can't be entered is passed over without ending the walk.
        if (!level.walk.enter(index))
            continue;
        ListItem* item = level.walk.visiting;
        if (pollCancel())
            return false;
        // The item may be gone after the poll, so this test has to come before the pointer is
        // used.
        if (level.walk.visitingGone)
            continue;
        ListVisit visit;
        const char* end = visitListItem(walk.context, walk.body, walk.work, item, visit);
        if (!end)
            return false;
        walk.end = markHere(end);
        // A later visit that read an unconverted entry replaces the earlier one; a visit that read
        // none leaves it in place.
        if (!visit.unconverted.empty())
            walk.unconverted = visit.unconverted;
        // The order of the two tests matters: a member may have deleted the item, and then it must
        // not be asked whether it is a sublist.
        if (!level.walk.visitingGone && item->isSublist()) {
            // The children change the open sublist, so the outer one is kept for the items that
            // follow. The guard covers the case that a child's member deletes it.
            ListItem* outer = run.openSublist;
            ItemSlotGuard outerGuard(outer);
            if (!openForChildren(walk.context, item, visit))
                return false;
            // This may only be cleared now, because openForChildren needs the sublist that the
            // member added.
            run.lastAdded = nullptr;
            if (item->children && !walkListItems(walk, item->children))
                return false;
            run.openSublist = outer;
        }
        run.lastAdded = nullptr;
    }
    return true;
}

// Adds entries for the source's unconverted items to the named list of the destination sheet. A
// missing list gets a script error, and failed entries are treated as lack of memory.
bool reportUnconvertedOf(ScriptContext& context, const std::string& name, ListWindow* source) {
    ListTarget target;
    target.list = findList(context.destination, name, &target.field);
    if (!target.list) {
        scriptError(scriptmsg::UnconvertedNoList, name.c_str());
        return false;
    }
    if (!addUnconvertedEntries(source->items, context.destination, target)) {
        showOutOfMemory();
        runState().errorReported = true;
        return false;
    }
    return true;
}

// ---- item and selectitem

struct ItemReference {
    // The list and the field it belongs to, both filled by one findList call on the destination
    // sheet.
    ListTarget target;
    std::string listName;
    OwnedValue value;
};

// The parenthesised list name and expression of item and selectitem, evaluated.
const char* readItemReference(ScriptContext& context, const char* p, ItemReference& reference) {
    std::string text;
    p = readParenthesized(p, text, RunBufferBytes);
    if (!p || !substituteExpression(context, text, RunBufferBytes))
        return nullptr;
    // Substitution is already done, so the first comma of the resulting text divides it and later
    // commas belong to the expression. "Skills, 1+2" gives the list Skills and the integer 3.
    size_t comma = text.find(',');
    if (comma == std::string::npos || comma > ItemListNameChars) {
        scriptError(scriptmsg::ItemListComma);
        return nullptr;
    }
    reference.listName = std::string(trimSpaces(std::string_view(text).substr(0, comma)));
    reference.target.list = findList(context.destination, reference.listName, &reference.target.field);
    if (!reference.target.list) {
        scriptError(scriptmsg::MissingListWindow, reference.listName.c_str());
        return nullptr;
    }
    std::string expression(trimSpaces(std::string_view(text).substr(comma + 1)));
    TypedValue result;
    if (parseExp(context.table, expression, &result) != 0) {
        scriptError(scriptmsg::ItemExpressionError, expression.c_str());
        return nullptr;
    }
    // A fractional type would be neither a name nor a row number to the callers, so it is turned
    // into an integer before it is kept.
    if (result.type == TypeFloat)
        result = integerValue(floatToInt(result.f));
    if (!copyValue(reference.value.value, result))
        return nullptr;
    return p;
}

// Looks for an ordinary item first and for a sublist only if there is none, so an item takes
// precedence over a sublist of the same name. Null comes with the message.
ListItem* namedItem(const ItemReference& reference) {
    std::string name(textOf(reference.value.value));
    ListItem* item = findItem(reference.target.list->items, name);
    if (!item)
        item = findSublistByName(reference.target.list->items, name);
    if (!item)
        scriptError(scriptmsg::FoundNoItem, name.c_str(), reference.listName.c_str());
    return item;
}

// The item the block works on; null after the message.
ListItem* referencedItem(const ItemReference& reference) {
    const TypedValue& value = reference.value.value;
    if (value.type == TypeString)
        return namedItem(reference);
    if (value.type != TypeInteger) {
        scriptError(scriptmsg::ItemNameKind);
        return nullptr;
    }
    // A number counts rows as the list box shows them, so it needs an open one. A name is searched
    // for in the list itself and doesn't.
    if (!hasListBox(reference.target)) {
        scriptError(scriptmsg::ListNotOpenForIndex, reference.listName.c_str());
        return nullptr;
    }
    std::vector<ListItem*> rows = visibleRows(reference.target.list);
    // Rows count from 1: with five rows, 1 to 5 give rows[0] to rows[4], while 0 and 6 are
    // reported.
    if (value.i < 1 || value.i > static_cast<int32_t>(rows.size())) {
        scriptError(scriptmsg::ListHasNoItem, reference.listName.c_str(), static_cast<int>(value.i));
        return nullptr;
    }
    return rows[static_cast<size_t>(value.i - 1)];
}

// The symbol table's current and context items for an item block, put back at its end.
class ItemBlockScope {
public:
    // Members are set up in the order of their declaration, so the saved items have to be declared
    // before the guards that watch them. If the block deletes a saved item, null is put back
    // instead of a dangling pointer.
    ItemBlockScope(ScriptContext& context, ListItem* item)
        : table_(context.source ? context.source->symbolTable : nullptr),
          current_(table_ ? table_->currentItem : nullptr),
          context_(table_ ? table_->contextItem : nullptr),
          currentGuard_(current_),
          contextGuard_(context_) {
        ScriptRunState& run = runState();
        run.position.currentItem = item;
        run.position.currentOption = nullptr;
        setCurrentItem(item, nullptr);
        if (table_) {
            table_->currentItem = item;
            table_->contextItem = item;
        }
        // Within one sheet the block's item takes the place of the last added one.
        if (context.source == context.destination)
            run.lastAdded = item;
    }
    ~ItemBlockScope() {
        if (table_) {
            table_->currentItem = current_;
            table_->contextItem = context_;
        }
    }
    ItemBlockScope(const ItemBlockScope&) = delete;
    ItemBlockScope& operator=(const ItemBlockScope&) = delete;

private:
    SymbolTable* table_;
    ListItem* current_;
    ListItem* context_;
    ItemSlotGuard currentGuard_;
    ItemSlotGuard contextGuard_;
};

}  // namespace

// A closed sublist is a row itself but hides what is below it: with three plain items in it, it
// gives one row when closed and four when open. A null list gives no rows.
std::vector<ListItem*> visibleRows(ListWindow* list) {
    std::vector<ListItem*> rows;
    if (!list)
        return rows;
    walkItemTree(list->items, [&](ListItem* item) {
        rows.push_back(item);
        return item->isSublist() && !(item->flags & ItemOpen) ? ItemWalk::SkipChildren : ItemWalk::Continue;
    });
    return rows;
}

const char* listStatement(ScriptContext& context, const char* p, std::string& work) {
    ScriptRunState& run = runState();
    // This test must come before the scope is made. The scope's end clears the list state, and a
    // refused inner block would otherwise wipe that of the outer one.
    if (run.listDepth > 0) {
        scriptError(scriptmsg::ListNested);
        return nullptr;
    }
    BlockNesting nesting;
    if (!nesting.entered())
        return nullptr;
    ListBlockScope scope;
    int code = 0;
    p = readToken(p, work, RunBufferBytes, code);
    if (!p)
        return nullptr;
    if (code != ScWord) {
        scriptError(scriptmsg::ListNameString);
        return nullptr;
    }
    // The walk reuses the work buffer for its tokens, so the name gets a copy of its own.
    std::string name = work;
    if (!substituteExpression(context, name, RunBufferBytes))
        return nullptr;
    ListWindow* source = findList(context.source, name);
    if (!source) {
        scriptError(scriptmsg::MissingListWindow, name.c_str());
        return nullptr;
    }
    const TextMark body = markHere(p);
    // A value left from before this block must not count as one of its entries.
    run.pendingUnconverted.clear();
    ListWalk walk{context, body, work, {}, {}};
    if (!walkListItems(walk, source->items))
        return nullptr;
    // Without an item visited the body is passed over.
    if (!walk.end.position) {
        const char* end = skipListBody(goTo(body), work);
        if (!end)
            return nullptr;
        walk.end = markHere(end);
    }
    // An entry read in the body takes precedence over one left pending in the run state during the
    // walk.
    std::string unconverted = !walk.unconverted.empty() ? walk.unconverted : run.pendingUnconverted;
    run.pendingUnconverted.clear();
    // The position goes behind endlist before anything is reported, so the line in the run state
    // is that of the block's end and not of the last statement run.
    const char* end = goTo(walk.end);
    if (!unconverted.empty() && !reportUnconvertedOf(context, unconverted, source))
        return nullptr;
    return end;
}

// Works on the current item that an enclosing block has set, and needs one. Inside a list body
// options doesn't come here but is remembered by visitListItem.
const char* optionsStatement(ScriptContext& context, const char* p, std::string& work) {
    ListItem* item = runState().position.currentItem;
    if (!item) {
        scriptError(scriptmsg::NoCurrentItemForOptions);
        return nullptr;
    }
    BlockNesting nesting;
    if (!nesting.entered())
        return nullptr;
    const char* end = runOptionsBody(context, p, work, item);
    runState().position.currentOption = nullptr;
    return end;
}

const char* itemStatement(ScriptContext& context, const char* p, std::string& work) {
    BlockNesting nesting;
    if (!nesting.entered())
        return nullptr;
    // Taken first, because each token read later moves the token start, and the message for a
    // missing end should name the line where the block began.
    const int startLine = runState().tokenStart.line;
    ItemReference reference;
    p = readItemReference(context, p, reference);
    if (!p)
        return nullptr;
    ListItem* item = referencedItem(reference);
    if (!item)
        return nullptr;
    // Made only once the item is known. Its end restores the table's items on success and on
    // failure alike.
    ItemBlockScope scope(context, item);
    int code = 0;
    p = runStatementsUntil(context, p, work, {ScEndItem}, code);
    if (p && code != ScEndItem) {
        scriptError(scriptmsg::MissingEnditem, startLine);
        return nullptr;
    }
    return p;
}

const char* selectItemStatement(ScriptContext& context, const char* p, std::string&) {
    ItemReference reference;
    p = readItemReference(context, p, reference);
    if (!p)
        return nullptr;
    const TypedValue& value = reference.value.value;
    std::vector<ListItem*> rows = visibleRows(reference.target.list);
    int row = 0;
    if (value.type == TypeString) {
        ListItem* item = namedItem(reference);
        if (!item)
            return nullptr;
        auto found = std::find(rows.begin(), rows.end(), item);
        // An item inside a closed sublist is not among the rows. The search then gives the number
        // of rows, which is limited to the last row below.
        row = static_cast<int>(found - rows.begin());
    } else if (value.type == TypeInteger) {
        row = static_cast<int>(value.i) - 1;
    } else {
        scriptError(scriptmsg::ItemNameKind);
        return nullptr;
    }
    // With nothing shown there is nothing to select, and the statement still succeeds. The test is
    // also needed for the clamp, whose upper bound would be -1 without rows.
    if (rows.empty() || !hasListBox(reference.target))
        return p;
    // A number out of range is not an error here, unlike in item: with four rows, 0 selects the
    // first and 9 the last.
    row = std::clamp(row, 0, static_cast<int>(rows.size()) - 1);
    // The host may have set no hook, and then the selection is left out.
    if (auto select = scriptHostHooks().selectListRow)
        select(reference.target.list, reference.target.field, rows[static_cast<size_t>(row)]);
    return p;
}

}  // namespace scrivan
