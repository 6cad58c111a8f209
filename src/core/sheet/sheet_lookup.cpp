// Lookups of lists, dialogs, fields and items by name, display names and lines, item counts by
// comparison and category bonus sums, and the handing out of automatic-item ids.
#include "sheet/sheet_lookup.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <unordered_set>

#include "base/messages.h"
#include "base/record_notice.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/values.h"
#include "sheet/item_tools.h"

namespace scrivan {
namespace {

// Entries of a category list are cut to this length before they are compared; the name they are
// compared with is not cut.
constexpr size_t MaxCategoryEntryChars = 127;

// Both pointers are borrowed and null until set. What is set here must stay alive until another
// value replaces it, since the getters and formatters below read it at any later time.
const FilterFieldState* theFilterState = nullptr;
ListLineFormatter theLineFormatter = nullptr;

// Callers use field->list straight after this test, so the kind alone is not enough: a list field
// may have no list yet.
bool isListField(const DialogField* field) { return field->kind == FieldList && field->list; }

bool isWholeList(const ListItem* node) { return node->isSublist() && (node->flags2 & ItemAddWholeList); }

// Walks the tree and stops at the first plain item (not a sublist) that matches.
template <class Match>
ListItem* findPlainItem(ListItem* chain, Match match) {
    // A sublist answers Continue even when it would match, so that its children are still visited.
    return walkItemTree(chain, [&](ListItem* node) {
        return !node->isSublist() && match(*node) ? ItemWalk::Stop : ItemWalk::Continue;
    });
}

}  // namespace

// ---- lists, dialogs and fields

int findSheetDialog(FileInfo* sheet, std::string_view name, DialogWindow** dialog) {
    if (!sheet)
        return 0;
    // The cap keeps the index below MaxSheetDialogs whatever count the sheet carries.
    int count = std::min(sheet->dialogCount, MaxSheetDialogs);
    for (int i = 0; i < count; ++i) {
        // The match is by prefix and the first hit wins: with dialogs "Character" and "Char" in
        // that order, "Char" finds "Character". The order of the dialogs therefore matters to
        // callers.
        if (startsWithNoCase(sheet->dialogs[i].name, name)) {
            if (dialog)
                *dialog = &sheet->dialogs[i];
            return 1;
        }
    }
    return 0;
}

int findNamedDialogField(FileInfo* sheet, std::string_view dialogName, std::string_view fieldName,
                         DialogWindow** dialog, int* index, DialogField** field) {
    // The dialog is held in a local until the field is found too, so a failed search leaves all
    // three outputs as the caller set them.
    DialogWindow* found = nullptr;
    if (!findSheetDialog(sheet, dialogName, &found))
        return 0;
    int position = 0;
    // The position advances together with the candidate, so it counts every field of the chain,
    // not only those with a name.
    for (DialogField* candidate = found->fields; candidate; candidate = candidate->next, ++position) {
        if (equalsNoCase(candidate->name, fieldName)) {
            if (dialog)
                *dialog = found;
            if (index)
                *index = position;
            if (field)
                *field = candidate;
            return 1;
        }
    }
    return 0;
}

DialogField* getDialogField(FileInfo* sheet, std::string_view dialogName, std::string_view fieldName) {
    DialogField* field = nullptr;
    return findNamedDialogField(sheet, dialogName, fieldName, nullptr, nullptr, &field) ? field : nullptr;
}

ListWindow* findList(FileInfo* sheet, std::string_view name, DialogField** field, DialogWindow** dialog) {
    if (!sheet)
        return nullptr;
    int lists = std::min(sheet->listCount, MaxSheetLists);
    // A match here returns without touching field and dialog. A caller that wants to tell a sheet
    // list from a dialog's list must set both to null before the call.
    for (int i = 0; i < lists; ++i)
        if (startsWithNoCase(sheet->lists[i].name, name))
            return &sheet->lists[i];
    int dialogs = std::min(sheet->dialogCount, MaxSheetDialogs);
    for (int d = 0; d < dialogs; ++d) {
        for (DialogField* candidate = sheet->dialogs[d].fields; candidate; candidate = candidate->next) {
            // The list's own name is compared, not the name of the field that holds it.
            if (isListField(candidate) && startsWithNoCase(candidate->list->name, name)) {
                if (field)
                    *field = candidate;
                if (dialog)
                    *dialog = &sheet->dialogs[d];
                return candidate->list;
            }
        }
    }
    return nullptr;
}

bool listHoldsAtLeast(const ListWindow* list, int count) {
    // The count runs down and the loop stops at zero, so a long list costs no more than the count
    // asked for. With 3 asked and 2 items present, 1 is left and the answer is false; a count of 0
    // or less is true even for an empty list.
    for (const ListItem* item = list->items; item && count > 0; item = item->next)
        --count;
    return count <= 0;
}

// ---- items

ListItem* findItem(ListItem* chain, std::string_view name, bool ignoreWholeLists) {
    return walkItemTree(chain, [&](ListItem* node) {
        // With ignoreWholeLists every sublist is entered and none is compared. Without it, only
        // the sublists not marked as whole lists pass through here.
        if (node->isSublist() && (ignoreWholeLists || !isWholeList(node)))
            return ItemWalk::Continue;
        if (equalsNoCase(node->name, name))
            return ItemWalk::Stop;
        // Only a whole list that did not match can be a sublist at this point. Skipping its
        // children keeps an item inside it from being found in its place.
        return node->isSublist() ? ItemWalk::SkipChildren : ItemWalk::Continue;
    });
}

ListItem* findSheetItemById(FileInfo* sheet, int32_t autoId) {
    if (!sheet)
        return nullptr;
    int lists = std::min(sheet->listCount, MaxSheetLists);
    for (int i = 0; i < lists; ++i)
        if (ListItem* found = findItemById(sheet->lists[i].items, autoId))
            return found;
    int dialogs = std::min(sheet->dialogCount, MaxSheetDialogs);
    for (int d = 0; d < dialogs; ++d)
        for (DialogField* field = sheet->dialogs[d].fields; field; field = field->next)
            if (isListField(field))
                if (ListItem* found = findItemById(field->list->items, autoId))
                    return found;
    return nullptr;
}

ListItem* findItemById(ListItem* chain, int32_t autoId) {
    // Sublists are compared like items, because they carry ids of the same series; takeNextAutoId
    // relies on this to see an id as taken.
    return walkItemTree(chain,
                        [&](ListItem* node) { return node->autoId == autoId ? ItemWalk::Stop : ItemWalk::Continue; });
}

namespace {

// The open AddRunLookups' state: its sheet, and what it found of the sheet once asked.
struct RunLookups {
    // Null while no run is in force. The answers below belong to this sheet alone, so each user
    // compares its own sheet with this one first.
    const FileInfo* sheet = nullptr;
    int serial = 0;
    // The ceiling means nothing until this is set, and likewise the names until namesKnown is set.
    bool idsKnown = false;
    int32_t ceiling = 0;
    bool namesKnown = false;
    std::unordered_set<std::string, NoCaseHash, NoCaseEqual> names;
};
RunLookups runLookups;
// Raised before use, so the first run gets 1 and 0 is left to mean a run that never came into
// force.
int lookupRuns = 0;

// Every list's items of the sheet, then every list field's.
template <class Visit>
void visitSheetItems(const FileInfo* sheet, Visit visit) {
    int lists = std::min(sheet->listCount, MaxSheetLists);
    // The comma drops the visitor's result and always continues, so the walk reaches every node,
    // sublists and their children included.
    for (int i = 0; i < lists; ++i)
        walkItemTree(sheet->lists[i].items, [&](ListItem* node) { return visit(*node), ItemWalk::Continue; });
    int dialogs = std::min(sheet->dialogCount, MaxSheetDialogs);
    for (int d = 0; d < dialogs; ++d)
        for (const DialogField* field = sheet->dialogs[d].fields; field; field = field->next)
            if (isListField(field))
                walkItemTree(field->list->items, [&](ListItem* node) { return visit(*node), ItemWalk::Continue; });
}

// Whether an item of the sheet carries the id: without a walk when the open run knows the id is
// above every id of the sheet.
bool autoIdInUse(FileInfo* sheet, int32_t id) {
    // Without a run for this very sheet nothing is known in advance, and the whole sheet is
    // searched.
    if (runLookups.sheet != sheet)
        return findSheetItemById(sheet, id) != nullptr;
    if (!runLookups.idsKnown) {
        int32_t ceiling = 0;
        visitSheetItems(sheet, [&](const ListItem& item) { ceiling = std::max(ceiling, item.autoId); });
        runLookups.ceiling = ceiling;
        runLookups.idsKnown = true;
    }
    // An id at or below the ceiling may still be free, so it needs the search. With ids 3 and 7 in
    // the sheet the ceiling is 7: 8 is free at once, while 5 is looked for and found to be free.
    return id <= runLookups.ceiling && findSheetItemById(sheet, id);
}

}  // namespace

int32_t takeNextAutoId(FileInfo* sheet) {
    if (!sheet)
        return 0;
    // A negative counter counts as 0, so the first id tried is 1.
    int32_t id = std::max(sheet->nextAutoId, 0);
    // The id is raised before it is tested, and after the largest value it goes on at 1, so 0 and
    // negative ids are not handed out. With the counter at 5 and items carrying 6 and 7, the loop
    // tries 6, 7 and 8 and takes 8. The counter is left unchanged until the loop ends, because the
    // loop compares against it to notice a full round.
    do
        id = id == std::numeric_limits<int32_t>::max() ? 1 : id + 1;
    while (autoIdInUse(sheet, id) && id != sheet->nextAutoId);
    sheet->nextAutoId = id;
    // The item that gets this id may be placed later, so the ceiling must already include it;
    // otherwise an id in use could pass as being above every id.
    if (runLookups.sheet == sheet && runLookups.idsKnown)
        runLookups.ceiling = std::max(runLookups.ceiling, id);
    return id;
}

AddRunLookups::AddRunLookups(FileInfo* sheet) {
    // An inner run leaves here with serial_ at 0 and no watch, even when it was opened for another
    // sheet; its destructor then changes nothing.
    if (!sheet || runLookups.sheet)
        return;
    serial_ = ++lookupRuns;
    runLookups = RunLookups{};
    runLookups.sheet = sheet;
    runLookups.serial = serial_;
    // The serial is captured by value so that the watch can clear only the run it was made for,
    // not a later one on a sheet at the same address.
    watch_ = std::make_unique<RecordWatch>([serial = serial_](RecordKind kind, const void* record) {
        if (kind == RecordKind::Sheet && runLookups.serial == serial && record == runLookups.sheet)
            runLookups = RunLookups{};
    });
}

AddRunLookups::~AddRunLookups() {
    // If the watch has already cleared the run, the serials differ and there is nothing left to
    // end. The same test protects a later run from the end of an earlier one.
    if (serial_ != 0 && runLookups.serial == serial_)
        runLookups = RunLookups{};
}

void noteArrivingItem(const FileInfo* sheet, const ListItem* item) {
    // Items must be announced here when they are placed during a run. A name left out would make
    // sheetMayHoldItemNamed answer false for an item that exists.
    if (!item || runLookups.sheet != sheet)
        return;
    // Only what has already been gathered is updated. What is not yet known will be found by the
    // first walk, which sees the items placed by then.
    auto note = [](const ListItem& node) {
        if (runLookups.idsKnown)
            runLookups.ceiling = std::max(runLookups.ceiling, node.autoId);
        if (runLookups.namesKnown)
            runLookups.names.insert(node.name);
    };
    note(*item);
    // The walk starts at the children rather than at the item, since a walk from the item would go
    // on to whatever follows it in its chain.
    if (item->isSublist())
        walkItemTree(item->children, [&](ListItem* node) { return note(*node), ItemWalk::Continue; });
}

bool addRunFollows(const FileInfo* sheet) { return sheet && runLookups.sheet == sheet; }

bool sheetMayHoldItemNamed(const FileInfo* sheet, std::string_view name) {
    // True here means "not known", and the caller must then do the exact search.
    if (!sheet || runLookups.sheet != sheet)
        return true;
    if (!runLookups.namesKnown) {
        // This walk runs once per run; from then on noteArrivingItem keeps the set up to date.
        visitSheetItems(sheet, [](const ListItem& item) { runLookups.names.insert(item.name); });
        runLookups.namesKnown = true;
    }
    return runLookups.names.find(name) != runLookups.names.end();
}

ListItem* findItemFromDataSheet(ListItem* chain, std::string_view name, std::string_view dataSheetId,
                                bool ignoreWholeLists) {
    // The fallback goes by name alone, so it can return an item of another data sheet or of none.
    // It can also return a whole-list sublist, which the first search passes over.
    if (!dataSheetId.empty())
        if (ListItem* found = findItemByNameAndDsid(chain, name, dataSheetId))
            return found;
    return findItem(chain, name, ignoreWholeLists);
}

ListItem* findItemByNameAndDsid(ListItem* chain, std::string_view name, std::string_view dataSheetId) {
    return findPlainItem(chain, [&](const ListItem& item) {
        // The id is compared first and as it stands; only the name ignores case.
        return item.dataSheetId == dataSheetId && equalsNoCase(item.name, name);
    });
}

ListItem* findItemByOriginal(ListItem* chain, std::string_view name, std::string_view dataSheetId) {
    return findPlainItem(chain, [&](const ListItem& item) {
        // An item without an original name is compared by its current name.
        const std::string& original = item.original.empty() ? item.name : item.original;
        return item.dataSheetId == dataSheetId && equalsNoCase(original, name);
    });
}

ListItem* findItemByAnyName(ListItem* chain, std::string_view name) {
    return walkItemTree(chain, [&](ListItem* node) {
        if (node->isSublist() && !isWholeList(node))
            return ItemWalk::Continue;
        // Either name is enough, and the tree order decides between items: an earlier item that
        // matches by name wins over a later one that matches by original.
        if (equalsNoCase(node->original, name) || equalsNoCase(node->name, name))
            return ItemWalk::Stop;
        return node->isSublist() ? ItemWalk::SkipChildren : ItemWalk::Continue;
    });
}

ListItem* findItemByVarName(ListItem* chain, std::string_view variableName) {
    return findPlainItem(chain, [&](const ListItem& item) { return equalsNoCase(item.variableName, variableName); });
}

// ---- item texts and values

const FilterFieldState* setFilterFieldState(const FilterFieldState* state) {
    // The previous state is returned so that the setter can put it back when its run ends.
    const FilterFieldState* previous = theFilterState;
    theFilterState = state;
    return previous;
}

const FilterFieldState* filterFieldState() { return theFilterState; }

std::string itemDisplayName(const ListItem* item, size_t size) {
    if (!item)
        return std::string();
    if (item->alias.empty())
        return copyBounded(item->name, size);
    // With no original name, or one equal to the name, the alias stands for the whole name.
    if (item->original.empty() || equalsNoCase(item->original, item->name))
        return copyBounded(item->alias, size);
    std::string shown = copyBounded(item->name, size);
    // The name differs from the original, so only the original's part is exchanged: original
    // "Sword", name "Sword +1" and alias "Blade" give "Blade +1". If the name is "Axe", nothing is
    // replaced and "Axe" is shown.
    if (replaceToken(shown, size, item->original, item->alias) > 0)
        return shown;
    return copyBounded(item->name, size);
}

ListLineFormatter setListLineFormatter(ListLineFormatter formatter) {
    ListLineFormatter previous = theLineFormatter;
    theLineFormatter = formatter;
    return previous;
}

std::string itemLineFormat(const ListItem* item) {
    if (!item->format.empty())
        return item->format;
    const ListItem* top = item;
    // An item inside nested sublists takes the format of the list that holds the outermost one, so
    // the list pointer is read at the top only. It may be null, in which case a default applies.
    while (top->parent)
        top = top->parent;
    if (top->list && !top->list->displayFormat.empty())
        return top->list->displayFormat;
    return std::string(item->formula.empty() ? DefaultItemFormat : DefaultCostItemFormat);
}

int formatItemLine(ListItem* item, std::string& line, size_t size) {
    // On every return of 0 the caller's line keeps its old text.
    if (!item || !theLineFormatter)
        return 0;
    const FilterFieldState* state = filterFieldState();
    // An item that belongs to no sheet is still formatted, with a null sheet and system handed to
    // the formatter.
    GameSystem* system = item->sheet ? item->sheet->gameSystem : nullptr;
    std::vector<std::string> columns;
    int count = theLineFormatter(item->sheet, system, item, itemLineFormat(item), MaxItemLineColumns,
                                 MaxItemLineColumnChars, state && state->useAliases, columns);
    if (count <= 0)
        return 0;
    std::string joined;
    // The reported count and the vector's size both bound the loop, so a formatter that reports
    // more columns than it filled is not read past its end.
    for (int i = 0; i < count && i < static_cast<int>(columns.size()); ++i) {
        if (i > 0)
            joined += '\t';
        joined += columns[static_cast<size_t>(i)];
    }
    line = copyBounded(joined, size);
    return 1;
}

bool compareItemvalue(const ListItem* item, int op, int32_t value) {
    // A cost formula makes the level the item's value; without one the total cost is compared.
    // Both are brought to a TypedValue so that one comparison serves them.
    TypedValue own = item->formula.empty() ? floatValue(item->totalCost) : item->level;
    int order = compareValues(own, integerValue(value));
    switch (op) {
    case ValueLess: return order < 0;
    case ValueLessOrEqual: return order <= 0;
    case ValueEqual: return order == 0;
    case ValueGreaterOrEqual: return order >= 0;
    case ValueGreater: return order > 0;
    default:
        // countItems calls this function for each node it tests, so an unknown operator there
        // shows the message once per node.
        showMessage("error in compareItemvalue");
        return false;
    }
}

int countItems(ListItem* chain, const ListItem* leaveOut, const char* category, int op, int32_t value) {
    // A null category means no category test at all. An empty one, or a lone "*", is a test that
    // nothing passes, because inCategoryList skips empty entries, and the count is then 0.
    std::string_view wanted = category ? std::string_view(category) : std::string_view();
    if (wanted.starts_with('*'))
        wanted.remove_prefix(1);
    int count = 0;
    walkItemTree(chain, [&](ListItem* node) {
        // Leaving out a sublist leaves out that node only; its children are still counted. The
        // operator is tested first because compareItemvalue does not accept 0.
        if (node != leaveOut && (op == 0 || compareItemvalue(node, op, value)) &&
            (!category || itemInCategory(node, wanted)))
            ++count;
        return ItemWalk::Continue;
    });
    return count;
}

float sumListValues(FileInfo* sheet, std::string_view listName, std::string_view categoryList) {
    ListWindow* list = findList(sheet, listName);
    if (!list)
        return 0;
    float sum = 0;
    // The loop goes over the bonuses, not the entries, so a category listed twice adds its bonus
    // once, while two bonuses of one category both count. For "Arms;Armor" with bonuses Arms 2,
    // Magic 5 and Armor 1.5 the sum is 3.5.
    for (const CategoryBonus* bonus = list->categoryBonuses; bonus; bonus = bonus->next)
        if (inCategoryList(categoryList, bonus->category))
            sum += bonus->bonus;
    return sum;
}

// ---- categories

bool inCategoryList(std::string_view categoryList, std::string_view name) {
    if (name.starts_with('*'))
        name.remove_prefix(1);
    size_t start = 0;
    // In "Arms;*Magic" the first entry spans 0 to 4 and the second 5 to 11; start then becomes 12,
    // past the size of 11, and the loop ends. An empty list makes one pass with an empty entry,
    // which is skipped. Blanks around an entry are part of it.
    while (start <= categoryList.size()) {
        size_t end = categoryList.find(';', start);
        if (end == std::string_view::npos)
            end = categoryList.size();
        std::string_view entry = categoryList.substr(start, end - start);
        if (entry.starts_with('*'))
            entry.remove_prefix(1);
        if (!entry.empty() && equalsNoCase(utf8Cut(entry, MaxCategoryEntryChars), name))
            return true;
        start = end + 1;
    }
    return false;
}

bool itemInCategory(const ListItem* item, std::string_view name) {
    if (!item)
        return false;
    if (inCategoryList(item->category, name))
        return true;
    // The options are searched only after the item's own list has failed, and one match is enough.
    for (const ItemOption* option = item->options; option; option = option->next)
        if (inCategoryList(option->category, name))
            return true;
    return false;
}

const Definition* failedDataSheetDefinition(const FileInfo& sheet, std::string_view text) {
    if (text.empty())
        return nullptr;
    for (const Definition* definition = sheet.definitions; definition; definition = definition->next) {
        // Definitions with no data-sheet tag, and those that have a symbol, are not failures of a
        // data sheet.
        if (definition->dataSheetTag == 0 || definition->symbol)
            continue;
        std::string_view name = definition->name;
        // Only the part before a parameter list, index or blank is searched for: "Bonus(x)" is
        // looked for as "Bonus".
        name = name.substr(0, name.find_first_of("([ "));
        // Every occurrence is tried, since the first may lie inside a longer word. For "Str" in
        // "Strength + Str" the hit at 0 is followed by a letter and rejected; the one at 11 stands
        // alone and counts. The search respects case, and an empty name would be found everywhere,
        // so it is ruled out.
        for (size_t at = text.find(name); !name.empty() && at != std::string_view::npos; at = text.find(name, at + 1)) {
            // The cast is needed because isalnum is undefined for negative values, which bytes of
            // UTF-8 text can have as plain char.
            auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
            bool before = at > 0 && wordChar(text[at - 1]);
            bool after = at + name.size() < text.size() && wordChar(text[at + name.size()]);
            if (!before && !after)
                return definition;
        }
    }
    return nullptr;
}

std::string definitionSource(const FileInfo& sheet, const Definition& definition) {
    // The tag links the definition to its open data sheet. Without a game system, or when no open
    // data sheet has the tag, the result is empty.
    if (sheet.gameSystem)
        for (const OpenDataSheet* data = sheet.gameSystem->dataSheets; data; data = data->next)
            if (data->dataSheetTag == definition.dataSheetTag)
                return definition.sourceLine > 0 ? formatText("%s, line %d", data->fileName.c_str(), definition.sourceLine)
                                                 : data->fileName;
    return {};
}

}  // namespace scrivan
