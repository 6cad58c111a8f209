// Lookups of lists, dialogs, fields and items by name, the item field table that filters print,
// item counts by comparison and category bonus sums.
#include "sheet/sheet_lookup.h"

#include <new>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/option_strings.h"
#include "items/option_values.h"
#include "sheet/item_tools.h"

namespace scrivan {
namespace {

constexpr size_t MaxCategoryEntryChars = 127;

const FilterFieldState* theFilterState = nullptr;
ListLineFormatter theLineFormatter = nullptr;

bool isListField(const DialogField* field) { return field->kind == FieldList && field->list; }

bool isWholeList(const ListItem* node) { return node->isSublist() && (node->flags2 & ItemAddWholeList); }

// Walks the tree and stops at the first plain item (not a sublist) that matches.
template <class Match>
ListItem* findPlainItem(ListItem* chain, Match match) {
    return walkItemTree(chain, [&](ListItem* node) {
        return !node->isSublist() && match(*node) ? ItemWalk::Stop : ItemWalk::Continue;
    });
}

// ---- item fields

struct FieldReader {
    std::string_view name;
    bool wholeNameOnly;
    bool (*read)(ListItem& item, std::string& text);
};

bool flagText(bool on, std::string& text) {
    text = on ? "1" : "0";
    return true;
}

bool numberText(long long value, std::string& text) {
    text = formatInteger(value);
    return true;
}

bool copyText(const std::string& source, std::string& text) {
    text = source;
    return true;
}

bool readLevel(ListItem& item, std::string& text) {
    if (item.lookupArray.empty()) {
        text = valueToText(item.level);
        return true;
    }
    std::optional<std::string> shown = getLevelText(&item);
    text = shown ? *shown : "--";
    return true;
}

bool readBonus(ListItem& item, std::string& text) {
    float bonus = 0;
    text = readVariable(item.levelVariable, nullptr, &bonus) ? formatNumber(bonus) : "";
    return true;
}

bool readBaseValue(ListItem& item, std::string& text) {
    TypedValue value;
    float bonus = 0;
    if (!readVariable(item.levelVariable, &value, &bonus))
        text = "0";
    else if (value.type == TypeFloat)
        text = formatFixed(value.f - bonus, 6);
    else
        text = formatInteger(static_cast<long long>(valueToInt(value)) - floatToInt(bonus));
    return true;
}

bool readItemLine(ListItem& item, std::string& text) {
    std::string line;
    if (!formatItemLine(&item, line, MaxItemLineFieldChars + 1))
        return false;
    text = std::move(line);
    return true;
}

bool readName(ListItem& item, std::string& text) {
    const FilterFieldState* state = filterFieldState();
    text = state && state->useAliases ? itemDisplayName(&item) : item.name;
    return true;
}

ItemOption* currentFilterOption() {
    const FilterFieldState* state = filterFieldState();
    return state ? state->option : nullptr;
}

bool readOptionName(ListItem&, std::string& text) {
    const FilterFieldState* state = filterFieldState();
    const ItemOption* option = currentFilterOption();
    if (!option)
        return false;
    text = state->useAliases && !option->alias.empty() ? option->alias : option->name;
    return true;
}

bool readOptionQualifier(ListItem&, std::string& text) {
    const ItemOption* option = currentFilterOption();
    if (!option)
        return false;
    text = option->qualifier;
    return true;
}

FileInfo* filterSheet(const ListItem& item) {
    const FilterFieldState* state = filterFieldState();
    return state && state->sheet ? state->sheet : item.sheet;
}

bool readOptionValue(ListItem& item, std::string& text) {
    ItemOption* option = currentFilterOption();
    return option && getOptString(filterSheet(item), &item, option, &text, OptStringChars, nullptr);
}

bool readOptionTextValue(ListItem& item, std::string& text) {
    ItemOption* option = currentFilterOption();
    return option && decodeOptionValue(&item, option->kind, option->itemRef, option->value, nullptr, 0, &text,
                                       OptionValueChars);
}

bool readOptionLine(ListItem& item, std::string& text) {
    const FilterFieldState* state = filterFieldState();
    ItemOption* option = currentFilterOption();
    return option && formatOptionText(&item, *option, option->value, text, OptionValueChars, state->useAliases);
}

bool readNamedOption(ListItem& item, std::string_view name, std::string& text) {
    return getOptionByName(name, filterSheet(item), &item, &text, OptStringChars, nullptr, true) != 0;
}

int optionCount(const ListItem& item) {
    int count = 0;
    for (const ItemOption* option = item.options; option; option = option->next)
        ++count;
    return count;
}

// In the order in which a leading part of a name selects them.
const FieldReader ItemFields[] = {
    {"cost", false, [](ListItem& i, std::string& t) { return copyText(formatNumber(i.totalCost), t); }},
    {"basecost", false, [](ListItem& i, std::string& t) { return copyText(formatNumber(i.cost), t); }},
    {"format", false, readItemLine},
    {"item", false, readItemLine},
    {"level", false, readLevel},
    {"bonus", false, readBonus},
    {"basevalue", false, readBaseValue},
    {"indent", false, [](ListItem& i, std::string& t) { return numberText(i.depth, t); }},
    {"listindex", false, [](ListItem& i, std::string& t) { return numberText(i.listBoxRow + 1LL, t); }},
    {"sublist", false, [](ListItem& i, std::string& t) { return flagText(i.isSublist(), t); }},
    {"childcost", false, [](ListItem& i, std::string& t) { return copyText(formatNumber(i.childrenTotal), t); }},
    {"checkfailed", false, [](ListItem& i, std::string& t) { return flagText(i.flags2 & ItemViolation, t); }},
    {"editdlg", false,
     [](ListItem& i, std::string& t) { return numberText(bitField(i.flags, ItemEditDialogShift, 3), t); }},
    {"generic", false, [](ListItem& i, std::string& t) { return flagText(i.flags & ItemGeneric, t); }},
    {"excluded", false, [](ListItem& i, std::string& t) { return flagText(i.flags & ItemNotInTotal, t); }},
    {"atdefault", false,
     [](ListItem& i, std::string& t) { return flagText((i.flags & ItemUseDefault) || (i.flags2 & ItemDefBased), t); }},
    {"see", false, [](ListItem& i, std::string& t) { return flagText(i.flags2 & ItemSee, t); }},
    {"name", false, readName},
    {"defaultValue", false, [](ListItem& i, std::string& t) { return copyText(i.defaultText, t); }},
    {"class", false, [](ListItem& i, std::string& t) { return copyText(i.itemClass, t); }},
    {"category", false, [](ListItem& i, std::string& t) { return copyText(i.category, t); }},
    {"varname", false, [](ListItem& i, std::string& t) { return copyText(i.variableName, t); }},
    {"exp", false, [](ListItem& i, std::string& t) { return copyText(i.levelText, t); }},
    {"formula", false, [](ListItem& i, std::string& t) { return copyText(i.formula, t); }},
    {"notes", false, [](ListItem& i, std::string& t) { return copyText(i.notes, t); }},
    {"origname", false, [](ListItem& i, std::string& t) { return copyText(i.original, t); }},
    {"parent", false, [](ListItem& i, std::string& t) { return copyText(i.parent ? i.parent->name : "", t); }},
    {"prereq", false, [](ListItem& i, std::string& t) { return copyText(i.requirements, t); }},
    {"dsid", true, [](ListItem& i, std::string& t) { return copyText(i.dataSheetId.str(), t); }},
    {"optname", true, readOptionName},
    {"optvalue", true, readOptionValue},
    {"opttextvalue", true, readOptionTextValue},
    {"option", true, readOptionLine},
    {"options", true, [](ListItem& i, std::string& t) { return numberText(optionCount(i), t); }},
    {"alias", false, [](ListItem& i, std::string& t) { return copyText(i.alias, t); }},
    {"optqualifier", false, readOptionQualifier},
};

// The field a name selects: a quoted name equals a field name, a plain one begins one.
const FieldReader* selectField(std::string_view name, bool quoted) {
    for (const FieldReader& field : ItemFields) {
        bool whole = equalsNoCase(field.name, name);
        if (whole || (!quoted && !field.wholeNameOnly && startsWithNoCase(field.name, name)))
            return &field;
    }
    return nullptr;
}

// The name inside backquotes: up to the next backquote or the end, at most 62 characters.
std::string quotedFieldName(std::string_view name) {
    std::string_view inner = name.substr(1);
    inner = inner.substr(0, inner.find('`'));
    return utf8Cut(inner, MaxQuotedFieldNameChars);
}

}  // namespace

// ---- lists, dialogs and fields

int findSheetDialog(FileInfo* sheet, std::string_view name, DialogWindow** dialog) {
    if (!sheet)
        return 0;
    int count = std::min(sheet->dialogCount, MaxSheetDialogs);
    for (int i = 0; i < count; ++i) {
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
    DialogWindow* found = nullptr;
    if (!findSheetDialog(sheet, dialogName, &found))
        return 0;
    int position = 0;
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
    for (int i = 0; i < lists; ++i)
        if (startsWithNoCase(sheet->lists[i].name, name))
            return &sheet->lists[i];
    int dialogs = std::min(sheet->dialogCount, MaxSheetDialogs);
    for (int d = 0; d < dialogs; ++d) {
        for (DialogField* candidate = sheet->dialogs[d].fields; candidate; candidate = candidate->next) {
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

// ---- items

ListItem* findItem(ListItem* chain, std::string_view name, bool ignoreWholeLists) {
    return walkItemTree(chain, [&](ListItem* node) {
        if (node->isSublist() && (ignoreWholeLists || !isWholeList(node)))
            return ItemWalk::Continue;
        if (equalsNoCase(node->name, name))
            return ItemWalk::Stop;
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
    return walkItemTree(chain,
                        [&](ListItem* node) { return node->autoId == autoId ? ItemWalk::Stop : ItemWalk::Continue; });
}

ListItem* findItemFromDataSheet(ListItem* chain, std::string_view name, std::string_view dataSheetId,
                                bool ignoreWholeLists) {
    if (!dataSheetId.empty())
        if (ListItem* found = findItemByNameAndDsid(chain, name, dataSheetId))
            return found;
    return findItem(chain, name, ignoreWholeLists);
}

ListItem* findItemByNameAndDsid(ListItem* chain, std::string_view name, std::string_view dataSheetId) {
    return findPlainItem(chain, [&](const ListItem& item) {
        return item.dataSheetId == dataSheetId && equalsNoCase(item.name, name);
    });
}

ListItem* findItemByOriginal(ListItem* chain, std::string_view name, std::string_view dataSheetId) {
    return findPlainItem(chain, [&](const ListItem& item) {
        const std::string& original = item.original.empty() ? item.name : item.original;
        return item.dataSheetId == dataSheetId && equalsNoCase(original, name);
    });
}

ListItem* findItemByAnyName(ListItem* chain, std::string_view name) {
    return walkItemTree(chain, [&](ListItem* node) {
        if (node->isSublist() && !isWholeList(node))
            return ItemWalk::Continue;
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
    if (item->original.empty() || equalsNoCase(item->original, item->name))
        return copyBounded(item->alias, size);
    std::string shown = copyBounded(item->name, size);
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
    while (top->parent)
        top = top->parent;
    if (top->list && !top->list->displayFormat.empty())
        return top->list->displayFormat;
    return std::string(item->formula.empty() ? DefaultItemFormat : DefaultCostItemFormat);
}

int formatItemLine(ListItem* item, std::string& line, size_t size) {
    if (!item || !theLineFormatter)
        return 0;
    const FilterFieldState* state = filterFieldState();
    GameSystem* system = item->sheet ? item->sheet->gameSystem : nullptr;
    std::vector<std::string> columns;
    int count = theLineFormatter(item->sheet, system, item, itemLineFormat(item), MaxItemLineColumns,
                                 MaxItemLineColumnChars, state && state->useAliases, columns);
    if (count <= 0)
        return 0;
    std::string joined;
    for (int i = 0; i < count && i < static_cast<int>(columns.size()); ++i) {
        if (i > 0)
            joined += '\t';
        joined += columns[static_cast<size_t>(i)];
    }
    line = copyBounded(joined, size);
    return 1;
}

int getItemField(ListItem* item, std::string_view name, std::string& text) {
    if (!item)
        return 0;
    bool quoted = name.starts_with('`');
    std::string fieldName = quoted ? quotedFieldName(name) : std::string(name);
    std::string value;
    try {
        const FieldReader* field = selectField(fieldName, quoted);
        bool read = field ? field->read(*item, value) : readNamedOption(*item, fieldName, value);
        if (!read)
            return 0;
        text = std::move(value);
        return 1;
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return 0;
    }
}

bool compareItemvalue(const ListItem* item, int op, int32_t value) {
    TypedValue own = item->formula.empty() ? floatValue(item->totalCost) : item->level;
    int order = compareValues(own, integerValue(value));
    switch (op) {
    case ValueLess: return order < 0;
    case ValueLessOrEqual: return order <= 0;
    case ValueEqual: return order == 0;
    case ValueGreaterOrEqual: return order >= 0;
    case ValueGreater: return order > 0;
    default:
        showMessage("error in compareItemvalue");
        return false;
    }
}

int countItems(ListItem* chain, const ListItem* leaveOut, const char* category, int op, int32_t value) {
    std::string_view wanted = category ? std::string_view(category) : std::string_view();
    if (wanted.starts_with('*'))
        wanted.remove_prefix(1);
    int count = 0;
    walkItemTree(chain, [&](ListItem* node) {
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
    for (const ItemOption* option = item->options; option; option = option->next)
        if (inCategoryList(option->category, name))
            return true;
    return false;
}

}  // namespace scrivan
