// The update of a sheet's items to their master items: finding the master item, taking its
// definition with the player's choices carried over, the read that does it and the save after it.
#include "rules/sheet_update.h"

#include <fstream>
#include <iterator>

#include "base/messages.h"
#include "base/text.h"
#include "files/paths.h"
#include "gamesystem/game_systems.h"
#include "items/option_values.h"
#include "sheet/game_system_records.h"
#include "sheet/item_revision.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"

namespace scrivan {
namespace {

// The flag bits that the data sheet's keywords set; every other bit is the player's or the
// program's own state and stays.
constexpr uint32_t DefinitionFlags = ItemDontMarkAuto | ItemGeneric | (7u << ItemEditDialogShift) | ItemAddAsList |
                                     ItemAutoChargeCost | (ItemRandMask << ItemRandShift) | ItemInheritOpts |
                                     (15u << ItemSortShift) | ItemSetListCost | ItemChildCostsSeparate;
constexpr uint32_t DefinitionFlags2 = ItemAddWholeList | ItemDeleteAuto | ItemNoAutoDup | ItemUseDefVarName |
                                      ItemDefBaseable | ItemNoViolation | ItemDupExpected | ItemSee |
                                      (15u << ItemPriorityShift) | ItemCheckOnInsert;

// The sheet the running update reads, and its report.
FileInfo* updating = nullptr;
SheetUpdateReport* updateReport = nullptr;

bool sameOption(const ItemOption& a, const ItemOption& b) {
    return a.kind == b.kind && a.flags == b.flags && a.name == b.name && a.text == b.text && a.value == b.value &&
           a.checkExpression == b.checkExpression && a.itemRef == b.itemRef && a.itemRefCategory == b.itemRefCategory &&
           a.displayExpression == b.displayExpression && a.alias == b.alias && a.category == b.category &&
           a.qualifier == b.qualifier;
}

bool sameOptions(const ItemOption* a, const ItemOption* b) {
    for (; a && b; a = a->next, b = b->next)
        if (!sameOption(*a, *b))
            return false;
    return !a && !b;
}

// The number of a choice value ("?:N;..."), 0 when it has none.
int choiceNumber(std::string_view value) {
    size_t at = 2;
    while (at < value.size() && value[at] == ' ')
        ++at;
    int number = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9' && number < 100000; ++at)
        number = number * 10 + (value[at] - '0');
    return number;
}

// The master's choice value with the entry the player chose selected: the entry of the same label
// and value, else of the same label, else of the same value. False when the master offers none.
bool keepChoice(ItemOption& into, const ItemOption& old) {
    std::optional<std::vector<ChoiceEntry>> offered = decodeChoiceEntries(into.value);
    std::optional<std::vector<ChoiceEntry>> had = decodeChoiceEntries(old.value);
    int chosen = choiceNumber(old.value);
    if (!offered || !had || chosen < 1 || chosen > static_cast<int>(had->size()))
        return false;
    const ChoiceEntry& entry = (*had)[static_cast<size_t>(chosen - 1)];
    int found = 0;
    for (int pass = 0; pass < 3 && !found; ++pass)
        for (size_t i = 0; i < offered->size() && !found; ++i) {
            const ChoiceEntry& candidate = (*offered)[i];
            bool label = candidate.label == entry.label;
            bool value = candidate.value == entry.value;
            if ((pass == 0 && label && value) || (pass == 1 && label && entry.label) || (pass == 2 && value))
                found = static_cast<int>(i) + 1;
        }
    if (!found)
        return false;
    size_t semicolon = into.value.find(';');
    into.value = "?:" + std::to_string(found) + into.value.substr(semicolon);
    return true;
}

// The label of the entry a choice value selects, for the notes.
std::string chosenLabel(const ItemOption& option) {
    std::optional<std::vector<ChoiceEntry>> entries = decodeChoiceEntries(option.value);
    int chosen = choiceNumber(option.value);
    if (!entries || chosen < 1 || chosen > static_cast<int>(entries->size()))
        return option.value;
    const ChoiceEntry& entry = (*entries)[static_cast<size_t>(chosen - 1)];
    return entry.label.value_or(entry.value);
}

// Carries the player's value of the old option into the master's option of the same name.
void carryValue(ItemOption& into, const ItemOption& old, const std::string& where, std::vector<std::string>& notes) {
    if (old.flags & OptionKeepOld) {
        into.value = old.value;
        into.flags |= OptionKeepOld;
        return;
    }
    OptionValueForm offered = optionValueForm(into.value);
    OptionValueForm had = optionValueForm(old.value);
    if (offered == OptionValueForm::Choice && had == OptionValueForm::Choice) {
        if (!keepChoice(into, old))
            notes.push_back(where + ": the choice \"" + chosenLabel(old) + "\" of " + old.name +
                            " is no longer offered");
    } else if (offered == OptionValueForm::Switch && had == OptionValueForm::Switch) {
        if (into.value.size() > 2 && old.value.size() > 2)
            into.value[2] = old.value[2];
    } else if (offered == OptionValueForm::FillIn && had == OptionValueForm::FillIn) {
        FillInFields fields = decodeFillInFields(into.value);
        FillInFields typed = decodeFillInFields(old.value);
        fields.typed = typed.typed;
        fields.value = typed.value;
        if (std::optional<std::string> encoded = encodeFillInValue(fields))
            into.value = *encoded;
    } else if (offered == OptionValueForm::EvaluatedOnce && had != OptionValueForm::EvaluatedOnce) {
        into.value = old.value;  // the value it was given when the item was added
    } else if (offered == OptionValueForm::Plain && had == OptionValueForm::Plain) {
        // Distributed amounts and auxiliary costs are the player's; a text option the master
        // leaves empty holds what the player wrote.
        bool players = old.kind == OptionAuxCost || old.kind == OptionAdjDistLevel || old.kind == OptionAdjDistCost ||
                       (old.kind == OptionText && into.value.empty());
        if (players)
            into.value = old.value;
    }
    if (!old.itemRef.empty())
        into.itemRef = old.itemRef;
    if (!old.itemRefCategory.empty())
        into.itemRefCategory = old.itemRefCategory;
}

// The master's options with the player's values, then the options the master does not offer
// (added by the player from option lists), kept as they are.
ItemOption* mergedOptions(const ListItem& master, const ListItem& item, const std::string& where,
                          std::vector<std::string>& notes) {
    OptionListNode* optionLists = item.sheet && item.sheet->gameSystem ? item.sheet->gameSystem->optionLists : nullptr;
    ItemOption* merged = copyOptionList(master.options);
    if (master.options && !merged)
        return nullptr;
    ItemOption** tail = &merged;
    while (*tail)
        tail = &(*tail)->next;
    for (const ItemOption* old = item.options; old; old = old->next) {
        int ordinal = 0;
        for (const ItemOption* before = item.options; before != old; before = before->next)
            if (equalsNoCase(before->name, old->name))
                ++ordinal;
        ItemOption* match = nullptr;
        for (ItemOption* offered = merged; offered && !match; offered = offered->next)
            if (equalsNoCase(offered->name, old->name) && ordinal-- == 0)
                match = offered;
        if (match) {
            carryValue(*match, *old, where, notes);
            continue;
        }
        ItemOption* kept = copyOption(*old);
        if (!kept)
            continue;
        kept->flags = old->flags;
        *tail = kept;
        tail = &kept->next;
        // One of the game system's option lists is the player's addition; any other was offered
        // by the master item once and is no longer.
        if (!optionLists || !findOptionInList(optionLists, old->name))
            notes.push_back(where + ": option " + old->name + " is kept, though the master item does not offer it");
    }
    return merged;
}

template <class Field>
void takeField(Field& field, const Field& master, const char* part, std::vector<std::string>& parts) {
    if (field == master)
        return;
    field = master;
    if (part && (parts.empty() || parts.back() != part))
        parts.emplace_back(part);
}

// The master item of a sheet item: in the master list its original category names, else the
// list's; by the original name and data-sheet id, then by either name anywhere in the list.
const ListItem* masterItemOf(const FileInfo& sheet, const ListWindow& list, const ListItem& item) {
    std::string_view category = item.originalCategory.empty() ? list.category.view()
                                                              : std::string_view(item.originalCategory);
    MasterList* master = findSheetMasterList(&sheet, category);
    if (!master)
        return nullptr;
    std::string_view id = item.dataSheetId.view();
    const std::string& original = item.original.empty() ? item.name : item.original;
    const ListItem* found = findItemByOriginal(master->items, original, id);
    if (!found)
        found = findItemByAnyName(master->items, original);
    if (!found && original != item.name)
        found = findItemByAnyName(master->items, item.name);
    return found && !found->isSublist() ? found : nullptr;
}

std::string itemPath(const ListWindow& list, const ListItem& item) {
    std::string path = item.name;
    for (const ListItem* up = item.parent; up; up = up->parent)
        path = up->name + "/" + path;
    return list.name.str() + ": " + path;
}

void updateList(FileInfo& sheet, ListWindow& list, SheetUpdateReport& report) {
    walkItemTree(list.items, [&](ListItem* item) {
        if (item->isSublist() || (item->flags & ItemGeneric))
            return ItemWalk::Continue;
        std::string where = itemPath(list, *item);
        const ListItem* master = masterItemOf(sheet, list, *item);
        if (!master) {
            report.unmatched.push_back(where);
            return ItemWalk::Continue;
        }
        std::vector<std::string> parts;
        takeMasterDefinition(*item, *master, parts, report.notes);
        if (!parts.empty()) {
            std::string line = where + ":";
            for (size_t i = 0; i < parts.size(); ++i)
                line += (i ? ", " : " ") + parts[i];
            report.changed.push_back(line);
        }
        if (sheet.kind == FileCharacterSheet)
            if (void (*costs)(FileInfo&, ListItem&) = sheetReadHooks().computeItemCosts)
                costs(sheet, *item);
        return ItemWalk::Continue;
    });
}

int reviseSheetItems(FileInfo& sheet) {
    if (&sheet != updating || !updateReport)
        return 1;
    for (int i = 0; i < sheet.listCount && i < MaxSheetLists; ++i)
        updateList(sheet, sheet.lists[static_cast<size_t>(i)], *updateReport);
    for (int d = 0; d < sheet.dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet.dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                updateList(sheet, *field->list, *updateReport);
    return 1;
}

// Makes the reader update the one sheet while it reads it; the hook before is put back after.
class UpdateWhileReading {
public:
    UpdateWhileReading(FileInfo& sheet, SheetUpdateReport& report)
        : previous_(setItemReviser(reviseSheetItems)), previousSheet_(updating), previousReport_(updateReport) {
        updating = &sheet;
        updateReport = &report;
    }
    ~UpdateWhileReading() {
        setItemReviser(previous_);
        updating = previousSheet_;
        updateReport = previousReport_;
    }
    UpdateWhileReading(const UpdateWhileReading&) = delete;
    UpdateWhileReading& operator=(const UpdateWhileReading&) = delete;

private:
    ItemReviser previous_;
    FileInfo* previousSheet_;
    SheetUpdateReport* previousReport_;
};

}  // namespace

void takeMasterDefinition(ListItem& item, const ListItem& master, std::vector<std::string>& parts,
                          std::vector<std::string>& notes) {
    takeField(item.formula, master.formula, "formula", parts);
    takeField(item.totalCostFormula, master.totalCostFormula, "total cost formula", parts);
    takeField(item.checkExpression, master.checkExpression, "check", parts);
    takeField(item.checkMessage, master.checkMessage, "check", parts);
    ItemOption* options = mergedOptions(master, item, item.name, notes);
    if (options || !master.options) {
        if (sameOptions(options, item.options)) {
            freeOptionList(options);
        } else {
            freeOptionList(item.options);
            item.options = options;
            parts.emplace_back("options");
        }
    }
    takeField(item.requirements, master.requirements, "requirements", parts);
    takeField(item.autoItems, master.autoItems, "automatic items", parts);
    takeField(item.adjustments, master.adjustments, "adjustments", parts);
    takeField(item.defaultText, master.defaultText, "default", parts);
    takeField(item.defaultFormula, master.defaultFormula, "default", parts);
    takeField(item.defaultBase, master.defaultBase, "default", parts);
    takeField(item.script, master.script, "script", parts);
    takeField(item.format, master.format, "display format", parts);
    takeField(item.shortFormat, master.shortFormat, "display format", parts);
    if (!altFormatsEqual(item.altFormats, master.altFormats)) {
        item.altFormats = master.altFormats;
        parts.emplace_back("display format");
    }
    takeField(item.lookupArray, master.lookupArray, "lookup array", parts);
    takeField(item.itemClass, master.itemClass, "class", parts);
    if (!master.category.empty())
        takeField(item.category, master.category, "categories", parts);
    if (!(item.flags & ItemUniqueVar))
        takeField(item.variableName, master.variableName, "variable name", parts);
    constexpr uint32_t RandomWeight = ItemRandMask << ItemRandShift;
    uint32_t weight = (item.flags & ~RandomWeight) | (master.flags & RandomWeight);
    takeField(item.flags, weight, "random weight", parts);
    uint32_t flags = (item.flags & ~DefinitionFlags) | (master.flags & DefinitionFlags);
    uint32_t flags2 = (item.flags2 & ~DefinitionFlags2) | (master.flags2 & DefinitionFlags2);
    takeField(item.flags, flags, "flags", parts);
    takeField(item.flags2, flags2, "flags", parts);
    item.original = master.original.empty() ? master.name : master.original;
    item.dataSheetId = master.dataSheetId;
}

UpdatedSheet readUpdatedSheet(std::vector<uint8_t> bytes, std::string_view name, int32_t kind,
                              SheetUpdateReport& report) {
    UpdatedSheet sheet(new FileInfo, freeSheet);
    UpdateWhileReading update(*sheet, report);
    if (!readSheetBytes(*sheet, std::move(bytes), name, kind))
        sheet.reset();
    return sheet;
}

bool updateSheetFile(const std::string& path, SheetUpdateReport& report) {
    UpdatedSheet sheet(new FileInfo, freeSheet);
    {
        UpdateWhileReading update(*sheet, report);
        if (!readSheetFile(*sheet, locateFile(path)))
            return false;
    }
    if (report.changed.empty())
        return true;
    return saveSheet(*sheet, path);
}

std::string describeSheetUpdate(const SheetUpdateReport& report) {
    std::string text;
    auto section = [&text](const char* title, const std::vector<std::string>& lines) {
        if (lines.empty())
            return;
        if (!text.empty())
            text += "\n";
        text += title;
        text += "\n";
        for (const std::string& line : lines)
            text += "    " + line + "\n";
    };
    section("Brought up to date:", report.changed);
    section("No master item (kept as it was):", report.unmatched);
    section("Notes:", report.notes);
    return text.empty() ? std::string("No items changed.\n") : text;
}

}  // namespace scrivan
