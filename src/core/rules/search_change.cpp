// Search and Change: the walk, the matching and the changes at a find.
#include "rules/search_change.h"

#include <climits>
#include <optional>
#include <vector>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "formula/expression.h"
#include "formula/dependencies.h"
#include "formula/expression_error.h"
#include "items/item_values.h"
#include "rules/batched_reads.h"
#include "rules/list_item_edit.h"
#include "files/help_files.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/records.h"
#include "sheet/sheet_state.h"

namespace scrivan {

// Finds text in the items of a list and changes fields at the finds. startSearch puts the state on
// an item, compileFindText readies the pattern, findNextMatch moves the state to the next find and
// applySearchChange works on that find, so they are called in that order; changeAllMatches repeats
// the last two. A field number is an index into this table, and itemText and optionText rely on
// the same order, so an entry cannot be moved alone. The state's position is an index into the
// places that placesOf lays out for an item, and it must be corrected when options move.
const std::array<SearchField, SearchFieldCount> searchFields = {{
    {130, "Name"},
    {150, "Value"},
    {149, "Cost"},
    {131, "Class"},
    {132, "Format"},
    {133, "Selection Format"},
    {134, "Variable Name"},
    {135, "Cost Expression"},
    {136, "Check Expression"},
    {155, "Check Message"},
    {137, "Category"},
    {154, "Original Name"},
    {156, "Notes"},
    {138, "Adjustment"},
    {139, "Automatic Items"},
    {141, "Total Cost Formula"},
    {146, "Default Formula"},
    {147, "Default Value"},
    {148, "Requirements"},
    {151, "Option Name"},
    {152, "Option Value"},
    {153, "Option Expression"},
}};

void OptionDeleter::operator()(ItemOption* option) const { freeOption(option); }

namespace {

constexpr const char* NameRefused = "You cannot replace the item name with an empty string";

bool isOptionField(int field) { return field >= FieldOptionName && field <= FieldOptionExpression; }

// The item's own text of a field that is not the cost or an option's.
std::string* itemText(ListItem& item, int field) {
    // Field 2, the cost, is a number with no string to point at, and the option fields live in
    // ItemOption. Both give null here, so the cost has to be handled before this is called.
    switch (field) {
    case 0: return &item.name;
    case 1: return &item.levelText;
    case 3: return &item.itemClass;
    case 4: return &item.format;
    case 5: return &item.shortFormat;
    case 6: return &item.variableName;
    case 7: return &item.formula;
    case 8: return &item.checkExpression;
    case 9: return &item.checkMessage;
    case 10: return &item.category;
    case 11: return &item.original;
    case 12: return &item.notes;
    case 13: return &item.adjustments;
    case 14: return &item.autoItems;
    case 15: return &item.totalCostFormula;
    case 16: return &item.defaultFormula;
    case 17: return &item.defaultText;
    case 18: return &item.requirements;
    default: return nullptr;
    }
}

std::string* optionText(ItemOption& option, int field) {
    switch (field) {
    case FieldOptionName: return &option.name;
    case FieldOptionValue: return &option.value;
    case FieldOptionExpression: return &option.text;
    default: return nullptr;
    }
}

// The places a search looks at in one item, in order: a field, and the option for option fields.
struct Place {
    int field;
    ItemOption* option;
};

std::vector<Place> placesOf(const SearchState& state, ListItem& item) {
    std::vector<Place> places;
    // searchField is 0 for a search of everything and otherwise the field number plus one: 7 looks
    // only at field 6, the variable name.
    int only = state.searchField - 1;
    if (only >= 0 && !isOptionField(only)) {
        places.push_back({only, nullptr});
        return places;
    }
    if (only < 0)
        for (int f = 0; f < FieldOptionName; ++f)
            places.push_back({f, nullptr});
    for (ItemOption* option = item.options; option; option = option->next) {
        if (only >= 0) {
            places.push_back({only, option});
            continue;
        }
        for (int f = FieldOptionName; f <= FieldOptionExpression; ++f)
            places.push_back({f, option});
    }
    return places;
}

// The number of places each option takes in placesOf, and where the options begin.
int placesPerOption(const SearchState& state) { return state.searchField == 0 ? 3 : 1; }
// Both numbers must follow the layout of placesOf. Counting options from 0, the Value of option 2
// stands at 19 + 2 * 3 + 1 = 26 in a search of everything, and at 2 in a search of that field
// alone.
int firstOptionPlace(const SearchState& state) { return state.searchField == 0 ? FieldOptionName : 0; }

// Compares addresses without reading wanted, so it also tells whether a remembered option is still
// in the item: -1 means that it is not.
int optionIndex(const ListItem& item, const ItemOption* wanted) {
    int index = 0;
    for (const ItemOption* option = item.options; option; option = option->next, ++index)
        if (option == wanted)
            return index;
    return -1;
}

// The first match at or after the byte from: its start and length in bytes.
std::optional<std::pair<size_t, size_t>> matchIn(const SearchState& state, std::string_view text, size_t from) {
    // Takes the whole text, even an empty one, and pays no heed to from. A loop that moves from
    // forward would not end by this, so applyToField keeps such searches out of replaceMatches.
    if (state.matchAnything)
        return std::pair<size_t, size_t>{0, text.size()};
    if (text.empty() || state.findText.empty()) {
        if (text.empty() && state.findText.empty() && from == 0)
            return std::pair<size_t, size_t>{0, 0};
        return std::nullopt;
    }
    if (state.regularExpressions && state.regex) {
        // The pattern counts characters while callers count bytes. The byte from becomes the first
        // character that starts at or after it, and the match is turned back into bytes through
        // the offsets, which need an entry for the end of the text as well.
        builtins::CharText chars = builtins::toCharText(text);
        size_t fromChar = 0;
        while (fromChar < chars.chars.size() && chars.offsets[fromChar] < from)
            ++fromChar;
        std::optional<PatternMatch> match = state.regex->search(chars.chars, fromChar);
        if (!match)
            return std::nullopt;
        return std::pair<size_t, size_t>{chars.offsets[match->start],
                                         chars.offsets[match->end] - chars.offsets[match->start]};
    }
    if (state.ignoreCase) {
        size_t at = findNoCaseText(text, state.findText, from);
        if (at == std::string_view::npos)
            return std::nullopt;
        // The length is measured in the text itself, as the matched part can differ in bytes from
        // the find text when case is ignored.
        return std::pair<size_t, size_t>{at, matchNoCaseAt(text, at, state.findText)};
    }
    size_t at = text.find(state.findText, from);
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::pair<size_t, size_t>{at, state.findText.size()};
}

// The new value with "\0" to "\9" replaced by the parts of the match that starts at start.
std::string expandReplacement(const SearchState& state, std::string_view text, const builtins::CharText& chars,
                              size_t start) {
    std::optional<RegexGroups> groups = state.regex->matchGroups(chars.chars, start);
    std::string out;
    const std::string& value = state.newValue;
    // With a match of (a)(b) on "ab", the new value "\2-\1" gives "b-a". A backslash before a
    // character that is no digit gives that character, so a doubled backslash writes one.
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (++i >= value.size())
            break;  // a final lone backslash is dropped
        char c = value[i];
        if (c >= '0' && c <= '9' && groups) {
            const PatternMatch& span = groups->spans[static_cast<size_t>(c - '0')];
            if (span.start != NoGroup && span.end != NoGroup && span.end >= span.start) {
                size_t from = chars.offsets[span.start];
                out.append(text.substr(from, chars.offsets[span.end] - from));
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Step 2 and 5 of a change: the item's effects are taken back before it changes and applied again
// from its value text after.
void removeEffects(SearchState& state, ListItem& item) {
    // Must run before the item is touched: the effects are taken back at the level and total cost
    // they stand at, which the change may overwrite.
    item.flags |= ItemApplyingLevel;
    applyItemAdjustments(state.sheet, state.list, &item, false, item.level, item.totalCost, true);
    item.flags &= ~ItemApplyingLevel;
}

void applyEffects(SearchState& state, ListItem& item, bool levelChanged) {
    item.flags |= ItemApplyingLevel;
    std::string text = item.levelText;
    // A new level text is the level that a recalculation or a cost change snaps from, as one typed is.
    bool set = setItemLevel(state.sheet, state.list, &item, text, true, false);
    BatchedReads::settle(item);
    if (set && levelChanged && !(item.flags & ItemUseDefault))
        item.levelValue = static_cast<float>(levelTextLevel(&item));
    item.flags &= ~ItemApplyingLevel;
}

// Stores a field's new text; false when it was refused.
bool storeText(SearchState& state, ListItem& item, ItemOption* option, int field, const std::string& text) {
    // Refusals come before anything is written, so a false result leaves the item's fields as they
    // were.
    if (field == FieldName && text.empty()) {
        showMessageBox(captionForStyle(MsgIconWarning), MsgIconWarning, "%s", NameRefused);
        return false;
    }
    if (field == FieldCost) {
        TypedValue value;
        if (parseExp(nullptr, text, &value) != 0) {
            reportExpressionError(text);
            return false;
        }
        if (value.type == TypeInteger)
            item.cost = static_cast<float>(value.i);
        else if (value.type == TypeFloat)
            item.cost = value.f;
        else
            return false;
        item.totalCost = item.cost;
    } else {
        std::string* target = option ? optionText(*option, field) : itemText(item, field);
        if (!target)
            return false;
        *target = text;
    }
    markModified(state.sheet, 1);
    return true;
}

bool currentText(const SearchState& state, const ListItem& item, int field, std::string& text) {
    return searchFieldText(item, isOptionField(field) ? state.currentOption : nullptr, field, text);
}

// Replace, Add, Set and Delete on a text field.
bool applyToField(SearchState& state, ListItem& item, int target) {
    ItemOption* option = isOptionField(target) ? state.currentOption : nullptr;
    std::string old;
    currentText(state, item, target, old);
    switch (state.action) {
    case ActionReplace: {
        // replaceMatches stops at a match of length 0, so an empty field found by an empty find
        // text would stay empty there. That case, and a search that matches anything, take the new
        // value whole.
        bool whole = state.matchAnything || (old.empty() && state.findText.empty());
        return storeText(state, item, option, target, whole ? state.newValue : replaceMatches(state, old));
    }
    case ActionAdd:
        // These three fields hold lists parted by semicolons: adding "B" to "A" gives "A;B", and
        // to an empty field just "B". In the other fields Add stores the new value as Set does.
        if (target == FieldCategory || target == FieldAdjustment || target == FieldAutomaticItems)
            return storeText(state, item, option, target, old.empty() ? state.newValue : old + ";" + state.newValue);
        return storeText(state, item, option, target, state.newValue);
    case ActionSet: return storeText(state, item, option, target, state.newValue);
    case ActionDelete:
        if (target == FieldName) {
            showMessageBox(captionForStyle(MsgIconWarning), MsgIconWarning, "%s", NameRefused);
            return false;
        }
        if (target == FieldOptionName) {
            showMessage("Can't delete the option name.");
            return false;
        }
        return storeText(state, item, option, target, std::string());
    default: return false;
    }
}

// Null stands for the first option as well as for one that is not in the item, so this cannot
// serve as a membership test; optionIndex can. Callers take null to mean the head of the chain.
ItemOption* optionBefore(ListItem& item, ItemOption* wanted) {
    ItemOption* previous = nullptr;
    for (ItemOption* option = item.options; option; previous = option, option = option->next)
        if (option == wanted)
            return previous;
    return nullptr;
}

// Pointers into the chain die with it, so the caller must also reset currentOption.
void removeAllOptions(ListItem& item) {
    freeOptionList(item.options);
    item.options = nullptr;
}

// The place of the last find once the options moved: on the found option, now at index, or just
// before the option now at index (the found one was deleted).
void placeAtOption(SearchState& state, int index, bool beforeIt) {
    // Take a search of everything with a find on the Value of option 1, at 23. Inserting a copy
    // before it makes it option 2, and 19 + 2 * 3 + 1 = 26, so the next search starts at 27.
    // Deleting it instead gives 22 - 1 = 21, and the next search starts at 22, the first place of
    // the option that moved up.
    int first = firstOptionPlace(state) + index * placesPerOption(state);
    int within = state.searchField == 0 ? state.field - FieldOptionName : 0;
    state.position = beforeIt ? first - 1 : first + within;
}

// Add, Set and Delete of whole options (target "Option").
bool applyToOptions(SearchState& state, ListItem& item) {
    // A find on an option field works on that one option. A find on one of the item's own fields
    // works on the chain as a whole: Add appends to it, while Set and Delete drop what is there.
    bool inOption = isOptionField(state.field) && state.currentOption;
    if (state.action != ActionDelete && !state.option) {
        showMessage("You must first create or select an option.");
        return false;
    }
    if (state.action == ActionReplace)
        return false;
    if (inOption && state.action != ActionSet && optionIndex(item, state.currentOption) < 0) {
        showMessage("Could not find option %s in item %s", state.currentOption->name.c_str(), item.name.c_str());
        return false;
    }
    if (state.action == ActionAdd) {
        ItemOption* copy = copyOption(*state.option);
        if (!copy) {
            showOutOfMemory();
            return false;
        }
        if (inOption) {
            ItemOption* previous = optionBefore(item, state.currentOption);
            // The copy goes before the found option and the place moves along with the found one,
            // so the search goes on behind both and does not come upon the copy.
            copy->next = state.currentOption;
            (previous ? previous->next : item.options) = copy;
            placeAtOption(state, optionIndex(item, state.currentOption), false);
        } else {
            ItemOption** end = &item.options;
            while (*end)
                end = &(*end)->next;
            *end = copy;
        }
    } else if (state.action == ActionSet) {
        ItemOption* copy = copyOption(*state.option);
        if (!copy) {
            showOutOfMemory();
            return false;
        }
        if (inOption) {
            ItemOption* previous = optionBefore(item, state.currentOption);
            // The old option's link is read before the option is freed. The copy takes over the
            // same index, so the position needs no change, but currentOption must move to it.
            copy->next = state.currentOption->next;
            (previous ? previous->next : item.options) = copy;
            freeOption(state.currentOption);
            state.currentOption = copy;
        } else {
            removeAllOptions(item);
            item.options = copy;
            state.currentOption = nullptr;
        }
    } else {
        if (inOption) {
            int index = optionIndex(item, state.currentOption);
            ItemOption* previous = optionBefore(item, state.currentOption);
            // The link is kept before the option is freed. currentOption moves to a neighbour so
            // that it does not point at freed memory, and becomes null when this was the item's
            // last option.
            ItemOption* next = state.currentOption->next;
            (previous ? previous->next : item.options) = next;
            freeOption(state.currentOption);
            state.currentOption = previous ? previous : next;
            placeAtOption(state, index, true);
        } else {
            removeAllOptions(item);
            state.currentOption = nullptr;
        }
    }
    markModified(state.sheet, 1);
    return true;
}

// The walk's bound counted once while it lives (see nextSearchItem).
struct WalkBound {
    SearchState& state;
    int previous;
    explicit WalkBound(SearchState& s) : state(s), previous(s.walkBound) {
        // A bound set further out is kept, so findNextMatch inside changeAllMatches does not count
        // the list again; the destructor puts back the value found here.
        if (state.walkBound <= 0 && state.list)
            state.walkBound = countItems(state.list->items, nullptr, nullptr, 0, 0) + 1;
    }
    ~WalkBound() { state.walkBound = previous; }
    WalkBound(const WalkBound&) = delete;
    WalkBound& operator=(const WalkBound&) = delete;
};

}  // namespace

SearchState& searchState() {
    static SearchState state;
    return state;
}

void freeSearchState() {
    SearchState& state = searchState();
    state.option.reset();
    state.regex.reset();
}

void reportRegexpError(std::string_view message) {
    std::string text(message);
    showMessageBox(captionForStyle(MsgIconWarning), MsgIconWarning, "Regular expression error: %s", text.c_str());
}

// Walks the list as a ring: past the last item it goes on at the first, and it gives null on
// coming back to start. The step limit ends the walk when start is not on its way, for example
// because it lies in another sublist.
ListItem* nextSearchItem(const SearchState& state, ListItem* item, ListItem* start) {
    if (!item || !state.list)
        return nullptr;
    int limit = state.walkBound > 0 ? state.walkBound : countItems(state.list->items, nullptr, nullptr, 0, 0) + 1;
    ListItem* entry = item;
    for (int step = 0; step < limit; ++step) {
        if (state.currentListOnly) {
            entry = entry->next ? entry->next : (entry->parent ? entry->parent->children : state.list->items);
        } else if (entry->isSublist() && entry->children) {
            entry = entry->children;
        } else {
            // Climbs until an item with a next one is found. With A, S holding B and C, then D: C
            // has none, so S leads on to D; D has neither next nor parent and wraps to A.
            ListItem* up = entry;
            while (up && !up->next)
                up = up->parent;
            entry = up ? up->next : state.list->items;
        }
        // start is tested before sublists are passed over, because startSearch may give a sublist
        // as start.
        if (!entry || entry == start)
            return nullptr;
        if (!entry->isSublist())
            return entry;
    }
    return nullptr;
}

bool startSearch(SearchState& state, FileInfo* sheet, ListWindow* list, ListItem* caret) {
    state.sheet = sheet;
    state.list = list;
    ListItem* item = caret ? caret : (list ? list->items : nullptr);
    if (item && item->isSublist()) {
        ListItem* next = nextSearchItem(state, item, item);
        // Among siblings that are all sublists there is nothing to search, so the limit to the
        // current list is lifted in the state and the walk may go inside them.
        if (!next && state.currentListOnly) {
            state.currentListOnly = false;
            next = nextSearchItem(state, item, item);
        }
        item = next;
    }
    state.item = state.startItem = item;
    state.field = -1;
    state.position = -1;
    state.currentOption = nullptr;
    state.found = false;
    if (!item) {
        showMessageBox(captionForStyle(MsgIconInformation), MsgIconInformation, "No items in list to search.");
        return false;
    }
    return true;
}

bool compileFindText(SearchState& state) {
    // The old pattern goes first, so after a failed compile there is none. A caller must not
    // search after false, as matchIn would then take the find text literally.
    state.regex.reset();
    if (!state.regularExpressions || state.matchAnything)
        return true;
    auto regex = std::make_unique<EighthEditionRegex>();
    std::string error;
    if (!regex->compile(builtins::toChars(state.findText), &error)) {
        reportRegexpError(error);
        return false;
    }
    state.regex = std::move(regex);
    return true;
}

bool findNextMatch(SearchState& state) {
    ListItem* item = state.item;
    if (!item)
        return false;
    // One count of the list for the whole seek, however many items it passes.
    WalkBound bound(state);
    // Only the item the state stands on is searched from behind the last place; the items after it
    // are searched from place 0. A place is one find, however many matches its text holds.
    int after = state.position;
    for (;;) {
        std::vector<Place> places = placesOf(state, *item);
        for (int i = after + 1; i < static_cast<int>(places.size()); ++i) {
            std::string text;
            if (!searchFieldText(*item, places[static_cast<size_t>(i)].option, places[static_cast<size_t>(i)].field, text))
                continue;
            if (matchIn(state, text, 0)) {
                state.item = item;
                state.field = places[static_cast<size_t>(i)].field;
                state.currentOption = places[static_cast<size_t>(i)].option;
                state.position = i;
                state.found = true;
                return true;
            }
        }
        // Once the round is over without a find, the state goes back to the start item, before its
        // first place, so another call can go round the list again.
        ListItem* next = nextSearchItem(state, item, state.startItem);
        if (!next) {
            state.item = state.startItem;
            state.field = -1;
            state.position = -1;
            state.currentOption = nullptr;
            state.found = false;
            return false;
        }
        item = next;
        after = -1;
    }
}

// Lies past the places of an item, so the next search goes on at the item after it. It is one less
// than INT_MAX because findNextMatch adds 1, which must not overflow.
void skipCurrentItem(SearchState& state) { state.position = INT_MAX - 1; }

bool searchFieldText(const ListItem& item, const ItemOption* option, int field, std::string& text) {
    if (isOptionField(field)) {
        if (!option)
            return false;
        text = *optionText(const_cast<ItemOption&>(*option), field);
        return true;
    }
    if (field == FieldCost) {
        text = formatNumber(item.cost);
        return true;
    }
    const std::string* own = itemText(const_cast<ListItem&>(item), field);
    if (!own)
        return false;
    text = *own;
    return true;
}

std::string foundFieldText(const SearchState& state) {
    std::string text;
    if (state.item && state.found)
        searchFieldText(*state.item, state.currentOption, state.field, text);
    return text;
}

std::string replaceMatches(const SearchState& state, std::string_view text) {
    std::string out;
    size_t pos = 0;
    if (state.regularExpressions && state.regex) {
        builtins::CharText chars = builtins::toCharText(text);
        size_t at = 0;
        while (at <= chars.chars.size()) {
            std::optional<PatternMatch> match = state.regex->search(chars.chars, at);
            // An empty match would leave at where it is and the loop would not end, so it stops
            // the replacing; the rest of the text is copied unchanged.
            if (!match || match->end == match->start)
                break;
            out.append(text.substr(chars.offsets[at], chars.offsets[match->start] - chars.offsets[at]));
            out += expandReplacement(state, text, chars, match->start);
            at = match->end;
        }
        out.append(text.substr(chars.offsets[std::min(at, chars.chars.size())]));
        return out;
    }
    // The search goes on behind the matched part and does not look at the text put in, so
    // replacing "a" by "aa" in "cat" gives "caat" and ends.
    while (pos <= text.size()) {
        std::optional<std::pair<size_t, size_t>> match = matchIn(state, text, pos);
        if (!match || match->second == 0)
            break;
        out.append(text.substr(pos, match->first - pos));
        out += state.newValue;
        pos = match->first + match->second;
    }
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

bool applySearchChange(SearchState& state) {
    if (!state.item || !state.found) {
        showMessage("No current item");
        return false;
    }
    ListItem& item = *state.item;
    int target = state.targetField == TargetSameField ? state.field : state.targetField;
    // Changing an option field needs the option of the find, so it is refused when the find lies
    // on one of the item's own fields.
    if (target != TargetOption && (target < 0 || target >= SearchFieldCount ||
                                   (isOptionField(target) && !state.currentOption))) {
        showMessage("Unable to obtain address for field %d", target >= 0 && target < SearchFieldCount
                                                                  ? searchFields[static_cast<size_t>(target)].id
                                                                  : target);
        return false;
    }
    bool dataSheet = state.sheet && state.sheet->kind == FileDataSheet;
    // A new variable name binds the item anew under it, as a sheet read back binds it; the name it
    // gives up passes to the next item that wants it.
    bool rebinds = !dataSheet && target == FieldVariableName && item.levelVariable;
    std::string heldName = rebinds ? itemVariableBindingName(item) : std::string();
    if (!dataSheet)
        removeEffects(state, item);
    // Nothing may return between taking the effects back and applying them again: after a refused
    // change the item must get its effects back too.
    bool changed = target == TargetOption ? applyToOptions(state, item) : applyToField(state, item, target);
    if (rebinds && changed)
        releaseItemSymbols(state.sheet, &item);
    if (!dataSheet)
        applyEffects(state, item, changed && target == FieldValue);
    if (rebinds && changed)
        settleVariableName(state.sheet, heldName);
    redrawItem(&item);
    return changed;
}

int changeAllMatches(SearchState& state, const std::function<bool(int)>& keepGoing) {
    // A walk kept to one list does not meet a start item that lies in another, so the round is
    // measured from the current find.
    if (state.currentListOnly && state.item)
        state.startItem = state.item;
    int count = 0;
    showBusyCursor(true);
    {
        // The list is counted once for the whole walk, not at every step of it.
        WalkBound bound(state);
        // The lists' totals and the scans for referring items once for the command, not once per
        // change; what an item's formulas may read is brought up to date before it is set.
        ListTotalsBatch totals;
        // The variables the items' effects move have their dependants recomputed once, at the end
        // (before the totals are taken), not at each change.
        DependantsLater dependants;
        // Objects are destroyed in reverse order of declaration: first this one, then the
        // dependants are recomputed, then the totals are taken. Moving a declaration changes that
        // order.
        BatchedReads reads(state.sheet);
        auto change = [&] {
            if (state.item)
                reads.before(*state.item, state.newValue);
            return applySearchChange(state);
        };
        bool going = change();
        // The first change is made at the present find, so findNextMatch must have succeeded
        // before; otherwise the count is 0. A refused change or a false from keepGoing ends the
        // run, and the changes already made stay.
        while (going) {
            ++count;
            if (keepGoing && !keepGoing(count))
                break;
            if (!findNextMatch(state))
                break;
            going = change();
        }
    }
    // Stands after the block so that the work done when the batches end still runs under the busy
    // cursor.
    showBusyCursor(false);
    return count;
}

}  // namespace scrivan
