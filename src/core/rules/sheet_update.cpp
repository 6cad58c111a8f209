// The update of a sheet's items to their master items: finding the master item, taking its
// definition with the player's choices carried over, the read that does it and the save after it.
#include "rules/sheet_update.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/messages.h"
#include "base/text.h"
#include "files/files.h"
#include "files/help_files.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_system_bridge.h"
#include "gamesystem/game_systems.h"
#include "gamesystem/sheet_data_sheets.h"
#include "base/text_utils.h"
#include "formula/expression_compiler.h"
#include "formula/expression_error.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "items/item_values.h"
#include "items/option_values.h"
#include "rules/auto_items.h"
#include "rules/list_item_edit.h"
#include "rules/requirement_eval.h"
#include "rules/requirement_rows.h"
#include "sheet/game_system_records.h"
#include "sheet/item_revision.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_engine.h"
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

// The sheet the running update reads, its report, and the items it changed (those whose automatic
// items changed apart), looked at again once the sheet is read.
FileInfo* updating = nullptr;
SheetUpdateReport* updateReport = nullptr;
// The open sheet the sheet being updated was written from, when it was.
const FileInfo* updatingOpen = nullptr;
struct RevisedItems {
    // The items whose requirements held in the sheet as it was stored, by path.
    std::vector<std::string> metBefore;
    std::vector<ListItem*> changed;
    // The items whose automatic-items text changed, with the text the sheet had.
    std::vector<std::pair<ListItem*, std::string>> newAutoItems;
    // The fill-ins (item, option name) that took the player's typed value under a formula or check
    // the sheet did not have: computed and checked once the sheet is read.
    std::vector<std::pair<ListItem*, std::string>> newFillIns;
    // The data sheets (by tag) that hold the master items of the sheet's items.
    std::vector<int32_t> masterTags;
};
RevisedItems* revisedItems = nullptr;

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

// A value the player gave that the update cannot keep: named in the report and in the item's notes,
// so that the player can give it again.
void noteLostValue(ListItem& item, const std::string& note, std::vector<std::string>& notes) {
    notes.push_back(note);
    if (!item.notes.empty() && item.notes.back() != '\n')
        item.notes += "\r\n";
    item.notes += "Update: " + note.substr(note.find(": ") + 2) + "\r\n";
}

// A text the player typed: the value of an editable plain text option.
bool typedText(const ItemOption& option) {
    return option.kind == OptionText && !(option.flags & OptionNoEdit) && !option.value.empty() &&
           optionValueForm(option.value) == OptionValueForm::Plain;
}

bool amountKind(int32_t kind) {
    return kind == OptionAuxCost || kind == OptionAdjDistLevel || kind == OptionAdjDistCost;
}

// The option's value as the notes show it: a choice by its entry's label, a switch by its state,
// a fill-in by what was typed, any other by its text.
std::string shownValue(const ItemOption& option) {
    switch (optionValueForm(option.value)) {
    case OptionValueForm::Choice:
        return chosenLabel(option);
    case OptionValueForm::Switch:
        return option.value.size() > 2 && option.value[2] == '0' ? "off" : "on";
    case OptionValueForm::FillIn:
        return decodeFillInFields(option.value).typed;
    default:
        return option.value;
    }
}

// What the option's value is, in the words of the notes.
const char* formName(const ItemOption& option) {
    switch (optionValueForm(option.value)) {
    case OptionValueForm::Choice:
        return "choice";
    case OptionValueForm::Switch:
        return "switch";
    case OptionValueForm::FillIn:
        return "fill-in";
    case OptionValueForm::ItemReference:
        return "item reference";
    case OptionValueForm::EvaluatedOnce:
        return "formula";
    case OptionValueForm::Plain:
        break;
    }
    if (amountKind(option.kind))
        return "amount";
    return option.kind == OptionText && !(option.flags & OptionNoEdit) ? "text" : "fixed value";
}

std::string withArticle(std::string_view noun) {
    return (noun.find_first_of("aeiou") == 0 ? "an " : "a ") + std::string(noun);
}

// What the player chose in an option, for an option of another form to take: the value (a choice's
// entry value, a switch's state "0" or "1", a fill-in's value, an amount, a typed text) and how the
// notes show it. Nothing for a value that is the data sheet's own.
struct PlayerValue {
    OptionValueForm form = OptionValueForm::Plain;
    std::string value;
    std::string shown;
};
std::optional<PlayerValue> playerValue(const ItemOption& option) {
    OptionValueForm form = optionValueForm(option.value);
    switch (form) {
    case OptionValueForm::Choice: {
        std::optional<std::vector<ChoiceEntry>> entries = decodeChoiceEntries(option.value);
        int chosen = choiceNumber(option.value);
        if (!entries || chosen < 1 || chosen > static_cast<int>(entries->size()))
            return std::nullopt;
        const ChoiceEntry& entry = (*entries)[static_cast<size_t>(chosen - 1)];
        return PlayerValue{form, entry.value, entry.label.value_or(entry.value)};
    }
    case OptionValueForm::Switch:
        if (option.value.size() < 3)
            return std::nullopt;
        return PlayerValue{form, std::string(1, option.value[2] == '0' ? '0' : '1'), shownValue(option)};
    case OptionValueForm::FillIn: {
        FillInFields fields = decodeFillInFields(option.value);
        if (fields.typed.empty() && fields.value.empty())
            return std::nullopt;
        return PlayerValue{form, fields.value.empty() ? fields.typed : fields.value, fields.typed};
    }
    case OptionValueForm::Plain:
        if ((amountKind(option.kind) && !option.value.empty()) || typedText(option))
            return PlayerValue{form, option.value, option.value};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The option's value as formulas take it (a choice's entry value, a switch's text, a fill-in's
// value), quietly: a malformed value shows as it is stored.
std::string optionValueOf(const ItemOption& option) {
    std::string value;
    ++suppressMessages;
    bool decoded = optionValueForm(option.value) != OptionValueForm::ItemReference &&
                   decodeOptionValue(nullptr, option.kind, option.itemRef, option.value, &value, OptionValueChars,
                                     nullptr, 0) != 0;
    --suppressMessages;
    return decoded ? value : option.value;
}

bool isNumber(const std::string& text) {
    if (text.empty())
        return false;
    char* end = nullptr;
    (void)std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// The master's option of another form takes the player's value where it can hold it: a choice
// selects the entry that shows it or has it as value, a fill-in without an expression or check of
// its own takes it as typed, an amount a number, an editable text any plain text. A switch holds
// only a switch's state, and a value the data sheet fixes holds nothing of the player's.
bool holdValue(ItemOption& into, const PlayerValue& value) {
    // A value computed once when the item is added holds any plain value, as setting it would.
    if (optionValueForm(into.value) == OptionValueForm::EvaluatedOnce) {
        if (optionValueForm(value.value) != OptionValueForm::Plain)
            return false;
        into.value = value.value;
        return true;
    }
    if (value.form == OptionValueForm::Switch)
        return false;
    switch (optionValueForm(into.value)) {
    case OptionValueForm::Choice: {
        std::optional<std::vector<ChoiceEntry>> offered = decodeChoiceEntries(into.value);
        if (!offered)
            return false;
        int found = 0;
        for (int pass = 0; pass < 2 && !found; ++pass)
            for (size_t i = 0; i < offered->size() && !found; ++i) {
                const ChoiceEntry& entry = (*offered)[i];
                if (pass == 0 ? entry.label.value_or(entry.value) == value.shown : entry.value == value.value)
                    found = static_cast<int>(i) + 1;
            }
        if (!found)
            return false;
        into.value = "?:" + std::to_string(found) + into.value.substr(into.value.find(';'));
        return true;
    }
    case OptionValueForm::FillIn: {
        FillInFields fields = decodeFillInFields(into.value);
        if (!fields.expression.empty())
            return false;
        fields.typed = value.value;
        fields.value = value.value;
        std::optional<std::string> encoded = encodeFillInValue(fields);
        if (!encoded)
            return false;
        into.value = *encoded;
        return true;
    }
    case OptionValueForm::Plain:
        if (optionValueForm(value.value) != OptionValueForm::Plain)
            return false;
        if (amountKind(into.kind) && isNumber(value.value)) {
            into.value = value.value;
            return true;
        }
        if (into.kind == OptionText && !(into.flags & OptionNoEdit)) {
            into.value = value.value;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Every item of the sheet's lists and list fields.
template <class Visit>
void forEachSheetItem(FileInfo& sheet, Visit&& visit) {
    auto walk = [&](ListWindow& list) {
        walkItemTree(list.items, [&](ListItem* item) {
            visit(list, item);
            return ItemWalk::Continue;
        });
    };
    for (int i = 0; i < sheet.listCount && i < MaxSheetLists; ++i)
        walk(sheet.lists[static_cast<size_t>(i)]);
    for (int d = 0; d < sheet.dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet.dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                walk(*field->list);
}

// Whether the owner's automatic-items text sets the option's value ("?opt:Name=..."): the value is
// then the owner's, not the option list's.
bool ownerSetsOption(const ListItem& item, std::string_view name) {
    if (item.autoParentId == 0 || !item.sheet)
        return false;
    const ListItem* owner = nullptr;
    forEachSheetItem(*item.sheet, [&](ListWindow&, ListItem* candidate) {
        if (!owner && candidate->autoId == item.autoParentId)
            owner = candidate;
    });
    if (!owner)
        return false;
    std::string_view text = owner->autoItems;
    for (size_t at = 0; at <= text.size();) {
        size_t end = std::min(text.find(';', at), text.size());
        std::string_view part = trimSpaces(text.substr(at, end - at));
        at = end + 1;
        for (std::string_view command : {std::string_view("?opt:"), std::string_view("?dupopt:")}) {
            if (part.size() <= command.size() || !equalsNoCase(part.substr(0, command.size()), command))
                continue;
            std::string_view rest = part.substr(command.size());
            size_t equals = rest.find('=');
            if (equals != std::string_view::npos && equalsNoCase(trimSpaces(rest.substr(0, equals)), name))
                return true;
        }
    }
    return false;
}

// A fill-in whose check (or formula) the sheet's copy did not have is looked at once the sheet is read.
void settleLater(ListItem& item, const ItemOption& fillIn) {
    if (revisedItems)
        revisedItems->newFillIns.emplace_back(&item, fillIn.name);
}

// Carries the player's value of the old option into the master's option of the same name.
void carryValue(ListItem& item, ItemOption& into, const ItemOption& old, const std::string& where,
                std::vector<std::string>& notes) {
    // The qualifier is written by the player in the option's dialog.
    if (!old.qualifier.empty())
        into.qualifier = old.qualifier;
    OptionValueForm offered = optionValueForm(into.value);
    OptionValueForm had = optionValueForm(old.value);
    // A plain value the owner's automatic-items text sets is the owner's (a choice or switch it set
    // is carried below as the player's is).
    if (offered == OptionValueForm::Plain && had == OptionValueForm::Plain && ownerSetsOption(item, old.name)) {
        into.value = old.value;
        return;
    }
    // A value kept on conversion is kept as it is while its form stays; one whose form changes is
    // carried as any other.
    if (old.flags & OptionKeepOld) {
        into.flags |= OptionKeepOld;
        if (offered == had) {
            into.value = old.value;
            return;
        }
    }
    if (offered == OptionValueForm::Choice && had == OptionValueForm::Choice) {
        if (!keepChoice(into, old))
            noteLostValue(item, where + ": the choice \"" + chosenLabel(old) + "\" of " + old.name +
                                    " is no longer offered (it now holds \"" + chosenLabel(into) + "\")",
                          notes);
    } else if (offered == OptionValueForm::Switch && had == OptionValueForm::Switch) {
        if (into.value.size() > 2 && old.value.size() > 2)
            into.value[2] = old.value[2];
    } else if (offered == OptionValueForm::FillIn && had == OptionValueForm::FillIn) {
        FillInFields fields = decodeFillInFields(into.value);
        FillInFields typed = decodeFillInFields(old.value);
        bool renewed = fields.expression != typed.expression || fields.check != typed.check;
        fields.typed = typed.typed;
        fields.value = typed.value;
        if (std::optional<std::string> encoded = encodeFillInValue(fields)) {
            into.value = *encoded;
            if (renewed && (!fields.expression.empty() || !fields.check.empty()))
                settleLater(item, into);
        }
    } else if (offered == OptionValueForm::EvaluatedOnce && had == OptionValueForm::Plain) {
        into.value = old.value;  // the value it was given when the item was added
    } else if (offered == OptionValueForm::Plain && had == OptionValueForm::Plain && amountKind(old.kind) &&
               amountKind(into.kind)) {
        into.value = old.value;  // distributed amounts and auxiliary costs are the player's
    } else if (typedText(old) && into.kind == OptionText && !(into.flags & OptionNoEdit) &&
               offered == OptionValueForm::Plain) {
        // What the player typed stays; a new default it stands against is named.
        if (!into.value.empty() && into.value != old.value)
            notes.push_back(where + ": option " + old.name + " keeps \"" + old.value + "\" (the new default is \"" +
                            into.value + "\")");
        into.value = old.value;
    } else if (std::optional<PlayerValue> chosen = playerValue(old)) {
        // The value changed its form: the new one takes the player's value where it can hold it;
        // one it cannot hold is lost and named, unless the new value shows the same.
        std::string was = formName(old);
        std::string now = formName(into);
        if (holdValue(into, *chosen)) {
            notes.push_back(where + ": option " + old.name + " was " + withArticle(was) + " and is now " +
                            withArticle(now) + ": it keeps \"" + shownValue(into) + "\"");
            if (optionValueForm(into.value) == OptionValueForm::FillIn && !decodeFillInFields(into.value).check.empty())
                settleLater(item, into);
        }
        else if (shownValue(into) != chosen->shown)
            noteLostValue(item, where + ": option " + old.name + " no longer takes the " + was + " \"" +
                                    chosen->shown + "\" (it is now " + withArticle(formName(into)) + " holding \"" +
                                    shownValue(into) + "\")",
                          notes);
    }
    if (!old.itemRef.empty())
        into.itemRef = old.itemRef;
    if (!old.itemRefCategory.empty())
        into.itemRefCategory = old.itemRefCategory;
}

// A copy of the option with every flag it has, at the end of a chain; false when it cannot be made.
bool appendOptionCopy(ItemOption**& tail, const ItemOption& option) {
    ItemOption* copy = copyOption(option);
    if (!copy)
        return false;
    copy->flags = option.flags;
    *tail = copy;
    tail = &copy->next;
    return true;
}

// The master's options with the player's values, then the options the master does not offer
// (added by the player from option lists), kept as they are.
ItemOption* mergedOptions(const ListItem& master, ListItem& item, const std::string& where,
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
            carryValue(item, *match, *old, where, notes);
            continue;
        }
        // One of the game system's option lists is the player's addition: it takes the list's
        // definition as an option of the master item does, with the player's value carried. Any
        // other was offered by the master item once and is no longer: it is kept as it is.
        const OptionListNode* listed = optionLists ? findOptionInList(optionLists, old->name) : nullptr;
        if (!listed) {
            if (appendOptionCopy(tail, *old))
                notes.push_back(where + ": option " + old->name +
                                " is kept, though neither the master item nor the option lists offer it");
            continue;
        }
        ItemOption* fresh = copyOption(*listed);
        if (!fresh) {
            appendOptionCopy(tail, *old);
            continue;
        }
        // What the player set on the option (not printed, not edited, kept on conversion, its
        // qualifier and alias) and the mark of a conversion (bit 1) stay; the rest is the list's.
        constexpr int32_t PlayerFlags = OptionNoPrint | OptionNoEdit | OptionKeepOld | (1 << 1);
        fresh->flags = (listed->flags & ~PlayerFlags) | (old->flags & PlayerFlags);
        size_t noted = notes.size();
        carryValue(item, *fresh, *old, where, notes);
        if ((listed->flags & OptionKeepOld) && optionValueForm(fresh->value) == optionValueForm(old->value))
            fresh->value = old->value;
        for (auto [from, to] : {std::pair{&old->qualifier, &fresh->qualifier}, std::pair{&old->alias, &fresh->alias}})
            if (!from->empty())
                *to = *from;
        // A value the list now gives otherwise is named, unless carrying it has said so already.
        if (std::string now = optionValueOf(*fresh), had = optionValueOf(*old); now != had && notes.size() == noted)
            notes.push_back(where + ": option " + old->name + " now gives \"" + now +
                            "\" as the option list does (it gave \"" + had + "\")");
        *tail = fresh;
        tail = &fresh->next;
    }
    return merged;
}

// Where a master item stands: its data sheet and line.
std::string masterSource(const FileInfo& sheet, const ListItem& master) {
    if (sheet.gameSystem)
        for (const OpenDataSheet* data = sheet.gameSystem->dataSheets; data; data = data->next)
            if (data->dataSheetTag == master.dataSheetTag) {
                if (!master.sourcePlace.empty())
                    return master.sourcePlace + " of " + data->fileName;
                return master.sourceLine > 0 ? formatText("%s, line %d", data->fileName.c_str(), master.sourceLine)
                                             : data->fileName;
            }
    return {};
}

// Whether a name a formula uses has a value on the sheet other than the shared definitions: the
// sheet's own variables (fields, list totals), the game system's, or an item's variable in a list
// of the sheet or a master list.
bool nameGivenElsewhere(const FileInfo& sheet, const std::string& name) {
    if (tableDefines(sheet.symbolTable, name) ||
        (sheet.gameSystem && tableDefines(sheet.gameSystem->sheet.symbolTable, name)))
        return true;
    bool found = false;
    auto look = [&found, &name](ListItem* chain) {
        walkItemTree(chain, [&found, &name](ListItem* item) {
            found = equalsNoCase(item->variableName, name);
            return found ? ItemWalk::Stop : ItemWalk::Continue;
        });
    };
    for (int i = 0; i < sheet.listCount && i < MaxSheetLists && !found; ++i) {
        const ListWindow& list = sheet.lists[static_cast<size_t>(i)];
        found = equalsNoCase(list.totalVariableName.view(), name);
        if (!found)
            look(list.items);
    }
    if (sheet.gameSystem)
        for (MasterList* master = sheet.gameSystem->masterLists; master && !found; master = master->next)
            look(master->items);
    return found;
}

// Why the master item's cost formula cannot be computed, empty when it can: defined as the item's
// binding defines it (compiled and evaluated, the level and every name it does not know being 0),
// with the game system's and the sheet's definitions known, in a table of its own so that the
// sheet's is not touched. A wrong kind of value for an index is left to the sheet's own values.
std::string formulaFault(const FileInfo& sheet, const ListItem& master) {
    const std::string& formula = master.formula;
    if (formula.empty())
        return {};
    SymbolTable* table = newSymbolTable();
    if (!table)
        return {};
    const Definition* chains[] = {sheet.definitions, sheet.gameSystem ? sheet.gameSystem->definitions : nullptr};
    for (const Definition* chain : chains)
        for (const Definition* definition = chain; definition; definition = definition->next) {
            if (findSymbol(table, definition->name))
                continue;
            switch (definition->kind) {
            case DefineVar: defineSheetVariable(table, definition->name, definition->text); break;
            case DefineFunc: defineSheetProcedure(table, definition->name, definition->text); break;
            case DefineArray: defineSheetArray(table, definition->name, definition->text); break;
            default: break;
            }
        }
    std::string text = formula;
    replaceTokenInString(text, "x", "UpdatedLevel");
    ExprError = ErrNone;
    bool defined = defineSheetVariable(table, "UpdatedCost", text) != nullptr;
    int code = ExprError;
    std::string error = defined || code == ErrWrongTypeForIndexing || code == ErrArrayElement
                            ? std::string()
                            : getExpressionError();
    // A name the compiler had to make a placeholder for ("0"): unless the sheet, the game system or
    // an item's variable gives it, the formula prices with a value nobody defines.
    std::vector<std::string> unknown;
    if (defined)
        table->forEach([&unknown](Symbol* symbol) {
            if (symbol->is(SymbolPlaceholder) && !equalsNoCase(symbol->name, "UpdatedLevel"))
                unknown.push_back(symbol->name);
        });
    freeSymbolTable(table);
    std::erase_if(unknown, [&sheet](const std::string& name) { return nameGivenElsewhere(sheet, name); });
    std::string source = masterSource(sheet, master);
    std::string place = source.empty() ? "" : " (" + source + ")";
    if (!unknown.empty()) {
        // The first the formula names.
        std::string folded = foldCase(formula);
        auto at = [&folded](const std::string& name) { return folded.find(foldCase(name)); };
        std::sort(unknown.begin(), unknown.end(),
                  [&at](const std::string& a, const std::string& b) { return at(a) < at(b); });
        return "the cost formula \"" + formula + "\" names " + unknown.front() +
               ", which no loaded data sheet defines" + place;
    }
    if (error.empty())
        return {};
    return "the cost formula \"" + formula + "\" does not compile: " + error + place;
}

template <class Field>
void takeField(Field& field, const Field& master, const char* part, std::vector<std::string>& parts) {
    if (field == master)
        return;
    field = master;
    if (part && (parts.empty() || parts.back() != part))
        parts.emplace_back(part);
}

// The master lists an update looks in, each indexed by name once for the update rather than
// walked for each item of the sheet. Each look-up answers what findItemByOriginal and
// findItemByAnyName would: the first item of the walk that matches.
class MasterIndex {
public:
    const ListItem* byOriginal(MasterList& master, std::string_view name, std::string_view dataSheetId) {
        const Names& names = of(master);
        if (auto found = names.originals.find(std::string(name)); found != names.originals.end())
            for (const ListItem* item : found->second)
                if (item->dataSheetId == dataSheetId)
                    return item;
        return nullptr;
    }
    const ListItem* byAnyName(MasterList& master, std::string_view name) {
        const Names& names = of(master);
        auto found = names.anyName.find(std::string(name));
        return found != names.anyName.end() ? found->second : nullptr;
    }

private:
    using NameMap = std::unordered_map<std::string, const ListItem*, NoCaseHash, NoCaseEqual>;
    struct Names {
        // The plain items by original name (their name when they have none), in walk order.
        std::unordered_map<std::string, std::vector<const ListItem*>, NoCaseHash, NoCaseEqual> originals;
        // The first item (or whole list) of either name.
        NameMap anyName;
    };
    const Names& of(MasterList& master) {
        auto [at, fresh] = lists_.try_emplace(&master);
        if (!fresh)
            return at->second;
        Names& names = at->second;
        walkItemTree(master.items, [&names](ListItem* node) {
            if (!node->isSublist())
                names.originals[node->original.empty() ? node->name : node->original].push_back(node);
            return ItemWalk::Continue;
        });
        walkItemTree(master.items, [&names](ListItem* node) {
            // A sublist is looked into unless it is added as a whole list, which is an item itself.
            bool wholeList = node->isSublist() && (node->flags2 & ItemAddWholeList);
            if (node->isSublist() && !wholeList)
                return ItemWalk::Continue;
            names.anyName.try_emplace(node->original, node);
            names.anyName.try_emplace(node->name, node);
            return node->isSublist() ? ItemWalk::SkipChildren : ItemWalk::Continue;
        });
        return names;
    }
    std::unordered_map<const MasterList*, Names> lists_;
};

// The master item of a sheet item: in the master list its original category names, else the
// list's; by the original name and data-sheet id, then by either name anywhere in the list.
const ListItem* masterItemOf(const FileInfo& sheet, const ListWindow& list, const ListItem& item, MasterIndex& index) {
    std::string_view category = item.originalCategory.empty() ? list.category.view()
                                                              : std::string_view(item.originalCategory);
    MasterList* master = findSheetMasterList(&sheet, category);
    if (!master)
        return nullptr;
    std::string_view id = item.dataSheetId.view();
    const std::string& original = item.original.empty() ? item.name : item.original;
    const ListItem* found = index.byOriginal(*master, original, id);
    if (!found)
        found = index.byAnyName(*master, original);
    if (!found && original != item.name)
        found = index.byAnyName(*master, item.name);
    return found && !found->isSublist() ? found : nullptr;
}

// The master item of a sheet item whose master list the game system no longer has (or holds
// nothing): the item of
// that name in another master list, which the item is then looked up in ("now a Tricks item").
const ListItem* movedMasterItem(const FileInfo& sheet, const ListWindow& list, ListItem& item, const std::string& where,
                                SheetUpdateReport& report, MasterIndex& index) {
    std::string_view category = item.originalCategory.empty() ? list.category.view()
                                                              : std::string_view(item.originalCategory);
    // A master list that a reload emptied stays in the game system without items.
    if (MasterList* own = findSheetMasterList(&sheet, category); !sheet.gameSystem || (own && own->items))
        return nullptr;
    const std::string& original = item.original.empty() ? item.name : item.original;
    for (MasterList* other = sheet.gameSystem->masterLists; other; other = other->next) {
        const ListItem* found = index.byOriginal(*other, original, item.dataSheetId.view());
        if (!found)
            found = index.byAnyName(*other, original);
        if (!found || found->isSublist())
            continue;
        item.originalCategory = other->name.str();
        report.changed.push_back(where + ": now a " + other->name.str() + " item");
        return found;
    }
    return nullptr;
}

std::string itemPath(const ListWindow& list, const ListItem& item) {
    std::string path = item.name;
    for (const ListItem* up = item.parent; up; up = up->parent)
        path = up->name + "/" + path;
    return list.name.str() + ": " + path;
}

void updateList(FileInfo& sheet, ListWindow& list, SheetUpdateReport& report, MasterIndex& index) {
    walkItemTree(list.items, [&](ListItem* item) {
        if (item->isSublist() || (item->flags & ItemGeneric))
            return ItemWalk::Continue;
        std::string where = itemPath(list, *item);
        const ListItem* master = masterItemOf(sheet, list, *item, index);
        if (!master)
            master = movedMasterItem(sheet, list, *item, where, report, index);
        if (!master) {
            report.unmatched.push_back(where);
            return ItemWalk::Continue;
        }
        if (revisedItems)
            revisedItems->masterTags.push_back(master->dataSheetTag);
        // A new cost formula must work before it is taken; one the sheet has already is set as before.
        if (std::string fault = master->formula == item->formula ? std::string() : formulaFault(sheet, *master);
            !fault.empty()) {
            report.failed.push_back(where + ": " + fault);
            return ItemWalk::Continue;  // the item keeps its stored definition
        }
        std::vector<std::string> parts;
        std::string automatic = item->autoItems;
        takeMasterDefinition(*item, *master, parts, report.notes);
        if (!parts.empty()) {
            std::string line = where + ":";
            for (size_t i = 0; i < parts.size(); ++i)
                line += (i ? ", " : " ") + parts[i];
            report.changed.push_back(line);
            if (revisedItems) {
                revisedItems->changed.push_back(item);
                if (std::find(parts.begin(), parts.end(), "automatic items") != parts.end())
                    revisedItems->newAutoItems.emplace_back(item, std::move(automatic));
            }
        }
        if (sheet.kind == FileCharacterSheet)
            if (void (*costs)(FileInfo&, ListItem&) = sheetReadHooks().computeItemCosts)
                costs(sheet, *item);
        return ItemWalk::Continue;
    });
}

const OpenDataSheet* findOpenDataSheetByName(const GameSystem& system, std::string_view name) {
    for (const OpenDataSheet* data = system.dataSheets; data; data = data->next)
        if (equalsNoCase(data->fileName, name))
            return data;
    return nullptr;
}

// The data sheets the sheet names become those its masters and definitions come from: a name whose
// file is no longer in the source directory is dropped, and the loaded data sheets that hold its
// items' master items, the master items of its lists or the game system's definitions in force are
// added, in the order they were loaded. A definition another data sheet's of its name shadows, or a
// master item that stands earlier in its list from another data sheet, gives the sheet nothing: a
// loaded data sheet that gives it nothing else either (no option list) is dropped, as one whose
// items the author moved elsewhere. A name whose file is there and is not loaded stays: nothing
// tells what it holds, and it may be loaded when the sheet opens; while one is so, no name goes.
void takeDataSheets(FileInfo& sheet, const std::vector<int32_t>& masterTags, SheetUpdateReport& report) {
    const GameSystem* system = sheet.gameSystem;
    if (!system || !system->dataSheets)
        return;
    std::unordered_set<int32_t> tags(masterTags.begin(), masterTags.end());
    std::unordered_set<std::string> defined;
    for (const Definition* definition = system->definitions; definition; definition = definition->next)
        if (defined.insert(foldCase(std::string_view(definition->name).substr(0, definition->name.find_first_of("[("))))
                .second)
            tags.insert(definition->dataSheetTag);
    for (int32_t tag : masterListTagsOf(sheet))
        tags.insert(tag);
    auto holdsOptionList = [system](int32_t tag) {
        std::vector<const OptionListNode*> pending{system->optionLists};
        while (!pending.empty()) {
            const OptionListNode* node = pending.back();
            pending.pop_back();
            for (; node; node = node->next) {
                if (!node->isFolder() && node->dataSheetTag == tag)
                    return true;
                if (node->isFolder())
                    pending.push_back(node->children);
            }
        }
        return false;
    };
    auto named = [](const std::vector<std::string>& names, std::string_view name) {
        return std::any_of(names.begin(), names.end(), [name](const std::string& n) { return equalsNoCase(n, name); });
    };
    // A data sheet loaded from elsewhere than the source directory is there where it was loaded from.
    auto present = [system](const std::string& name) {
        if (fileExists(sourceFilePath(name)))
            return true;
        for (const OpenDataSheet* data = system->dataSheets; data; data = data->next)
            if (equalsNoCase(data->fileName, name) && !data->path.empty() && fileExists(data->path))
                return true;
        return false;
    };
    // Only while every data sheet the sheet names and has is loaded is it known what comes from
    // which: with one that did not read, the sheet keeps every name.
    bool allLoaded = true;
    for (const DataFileRef* ref = sheet.dataFiles; ref && allLoaded; ref = ref->next)
        allLoaded = !present(ref->name) || findOpenDataSheetByName(*system, ref->name);
    auto givesNothing = [&](const std::string& name) {
        const OpenDataSheet* data = allLoaded ? findOpenDataSheetByName(*system, name) : nullptr;
        return data && !tags.count(data->dataSheetTag) &&
               !holdsOptionList(data->dataSheetTag);
    };
    std::vector<std::string> before, after;
    for (const DataFileRef* ref = sheet.dataFiles; ref; ref = ref->next) {
        before.push_back(ref->name);
        if (present(ref->name) && !named(after, ref->name) && !givesNothing(ref->name))
            after.push_back(ref->name);
    }
    for (const OpenDataSheet* data = system->dataSheets; data; data = data->next)
        if (tags.count(data->dataSheetTag) && !named(after, data->fileName) &&
            present(data->fileName))
            after.push_back(data->fileName);
    if (after == before)
        return;
    auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : ", ") + name;
        return text.empty() ? std::string("none") : text;
    };
    report.changed.push_back("data sheets: now " + joined(after) + " (it named " + joined(before) + ")");
    freeDataFileRefs(sheet.dataFiles);
    sheet.dataFiles = nullptr;
    for (const std::string& name : after)
        addDataFileRef(sheet, name);
}

// The open sheet's copies of the definitions of data sheets that are out go on in the sheet read
// from it (the save left them out): its formulas are priced as they were.
void carryOutDefinitions(FileInfo& sheet, const FileInfo& open) {
    const GameSystem* system = sheet.gameSystem;
    auto key = [](std::string_view name) { return foldCase(name.substr(0, name.find_first_of("[("))); };
    auto defines = [&key](const Definition* chain, const std::string& wanted) {
        for (; chain; chain = chain->next)
            if (key(chain->name) == wanted)
                return true;
        return false;
    };
    Definition** tail = &sheet.definitions;
    while (*tail)
        tail = &(*tail)->next;
    for (const Definition* copy = open.definitions; copy; copy = copy->next) {
        if (copy->dataSheetTag == 0 || (copy->flags & DefinitionScriptAdded))
            continue;
        bool loaded = false;
        for (const OpenDataSheet* data = system ? system->dataSheets : nullptr; data && !loaded; data = data->next)
            loaded = data->dataSheetTag == copy->dataSheetTag;
        std::string wanted = key(copy->name);
        if (loaded || defines(sheet.definitions, wanted) || (system && defines(system->definitions, wanted)))
            continue;
        auto* carried = new Definition{nullptr, copy->kind, 0, copy->dataSheetTag, copy->name, copy->text, nullptr,
                                       copy->sourceLine};
        switch (carried->kind) {
        case DefineVar: carried->symbol = defineSheetVariable(sheet.symbolTable, carried->name, carried->text); break;
        case DefineFunc: carried->symbol = defineSheetProcedure(sheet.symbolTable, carried->name, carried->text); break;
        case DefineArray: carried->symbol = defineSheetArray(sheet.symbolTable, carried->name, carried->text); break;
        default: break;
        }
        *tail = carried;
        tail = &carried->next;
    }
}

int reviseSheetItems(FileInfo& sheet) {
    if (&sheet != updating || !updateReport)
        return 1;
    // The level of the loaded data sheets, -1 when none is loaded.
    const GameSystem* system = sheet.gameSystem;
    int32_t level = system && system->dataSheets ? system->level : -1;
    if (level >= 0 && sheet.level > level) {
        // The data sheets are older than the sheet: their definitions would take back what a newer
        // version gave it.
        updateReport->stopped.push_back(
            formatText("the sheet is level %d, the loaded data sheets are level %d", sheet.level, level));
        return 1;
    }
    if (level >= 0)
        for (std::string& line : reclaimDataSheetDefinitions(sheet))
            updateReport->changed.push_back(std::move(line));
    if (updatingOpen)
        carryOutDefinitions(sheet, *updatingOpen);
    MasterIndex index;
    for (int i = 0; i < sheet.listCount && i < MaxSheetLists; ++i)
        updateList(sheet, sheet.lists[static_cast<size_t>(i)], *updateReport, index);
    for (int d = 0; d < sheet.dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet.dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                updateList(sheet, *field->list, *updateReport, index);
    if (revisedItems)
        takeDataSheets(sheet, revisedItems->masterTags, *updateReport);
    if (level > sheet.level) {
        updateReport->level = formatText("the sheet's level: now %d, the level of the loaded data sheets (it was %d)",
                                         level, sheet.level);
        sheet.level = level;
    }
    return 1;
}

// The item as the report names it, with the list that holds it; empty when it is no longer there.
std::string liveItemPath(FileInfo& sheet, const ListItem* wanted, ListWindow** holder = nullptr) {
    std::string path;
    forEachSheetItem(sheet, [&](ListWindow& list, ListItem* item) {
        if (item == wanted && path.empty()) {
            path = itemPath(list, *item);
            if (holder)
                *holder = &list;
        }
    });
    return path;
}

// The list of each item of the sheet, gathered in one walk: the lists of many items are found
// without a walk of the sheet for each, while the sheet keeps its items.
class SheetItemLists {
public:
    explicit SheetItemLists(FileInfo& sheet) {
        forEachSheetItem(sheet, [this](ListWindow& list, ListItem* item) { lists_.try_emplace(item, &list); });
    }
    // The item as the report names it, with its list; empty (and the list null) when it is not there.
    std::string path(const ListItem* item, ListWindow** holder) const {
        auto found = lists_.find(item);
        *holder = found != lists_.end() ? found->second : nullptr;
        return *holder ? itemPath(**holder, *item) : std::string();
    }

private:
    std::unordered_map<const ListItem*, ListWindow*> lists_;
};

std::vector<ListItem*> automaticItemsOf(FileInfo& sheet, int32_t id) {
    std::vector<ListItem*> items;
    if (id != 0)
        forEachSheetItem(sheet, [&](ListWindow&, ListItem* item) {
            if (item->autoParentId == id)
                items.push_back(item);
        });
    return items;
}

// Moves the kept item to just before the item made in its stead when both stand in one chain, so
// that the list keeps the order the new text gives.
void takePlace(ListItem* kept, ListItem* made) {
    if (kept->parent != made->parent || kept->list != made->list)
        return;
    ListItem** chain = made->parent ? &made->parent->children : made->list ? &made->list->items : nullptr;
    if (!chain)
        return;
    ListItem** from = chain;
    while (*from && *from != kept)
        from = &(*from)->next;
    if (!*from)
        return;
    *from = kept->next;
    ListItem** to = chain;
    while (*to && *to != made)
        to = &(*to)->next;
    if (!*to) {
        kept->next = *from;  // made is not in the chain: kept goes back where it stood
        *from = kept;
        return;
    }
    kept->next = made;
    *to = kept;
}

// The options the new text gives the item made again (those of "?opt:") that the sheet's copy does
// not have: the copy takes them, as adding the owner now would give them.
void takeNewOptions(FileInfo& sheet, ListItem& kept, const ListItem& made, const std::string& where,
                    SheetUpdateReport& report) {
    ItemOption** tail = &kept.options;
    while (*tail)
        tail = &(*tail)->next;
    std::string names;
    bool revalued = false;
    for (const ItemOption* option = made.options; option; option = option->next) {
        ItemOption* has = kept.options;
        while (has && !equalsNoCase(has->name, option->name))
            has = has->next;
        // A value the owner's new text sets is the owner's: the copy takes it.
        if (has && has->value != option->value && ownerSetsOption(made, option->name)) {
            report.automatic.push_back(where + ": option " + has->name + " now \"" + option->value +
                                       "\" as the new text gives (it was \"" + has->value + "\")");
            has->value = option->value;
            revalued = true;
        }
        if (has)
            continue;
        if (!appendOptionCopy(tail, *option))
            continue;
        names += (names.empty() ? "" : ", ") + option->name;
    }
    if (names.empty()) {
        if (revalued && sheet.kind == FileCharacterSheet)
            if (void (*costs)(FileInfo&, ListItem&) = sheetReadHooks().computeItemCosts)
                costs(sheet, kept);
        return;
    }
    report.automatic.push_back(where + " takes the option" + (names.find(", ") == std::string::npos ? " " : "s ") +
                               names + " the new text gives");
    if (sheet.kind == FileCharacterSheet)
        if (void (*costs)(FileInfo&, ListItem&) = sheetReadHooks().computeItemCosts)
            costs(sheet, kept);
}

// The owner's automatic items follow its new text as adding it would: the text is carried out,
// an item it gives again keeps the one the sheet has (with the player's choices, charged as the new
// text says), the items it no longer gives go.
void followAutomaticItems(FileInfo& sheet, ListWindow& list, ListItem* owner, const std::string& oldText,
                          const std::string& where, SheetUpdateReport& report, std::vector<ListItem*>& added) {
    // added: the items the new text brings, with those they give in turn.
    std::vector<ListItem*> before = automaticItemsOf(sheet, owner->autoId);
    bool cancelled = false;
    int run = 0;
    {
        AutoItemQuestionContext context(sheet.name.str() + ", " + where);
        run = processAutoItems(&sheet, &list, nullptr, owner, owner->autoItems, nullptr, &cancelled);
    }
    if (run < 0 || cancelled) {
        // What the run made goes again, with the items it gave in turn; the owner keeps the text
        // its items follow, so that the next update carries out the new one.
        for (ListItem* made : automaticItemsOf(sheet, owner->autoId)) {
            if (std::find(before.begin(), before.end(), made) != before.end())
                continue;
            ListWindow* madeList = nullptr;
            liveItemPath(sheet, made, &madeList);
            if (madeList) {
                deleteItemWithAutoItems(&sheet, madeList, made);
                computeListTotal(&sheet, madeList);
            }
        }
        owner->autoItems = oldText;
        // The owner's line no longer names its automatic items; an owner with nothing else changed
        // leaves the report's changes (and the sheet is not saved for it).
        for (auto line = report.changed.begin(); line != report.changed.end(); ++line) {
            if (line->rfind(where + ":", 0) != 0)
                continue;
            for (const char* part : {", automatic items", " automatic items,", " automatic items"})
                if (size_t at = line->find(part); at != std::string::npos) {
                    line->erase(at, std::strlen(part));
                    break;
                }
            if (*line == where + ":")
                report.changed.erase(line);
            break;
        }
        report.automatic.push_back(where + (cancelled ? ": the question was cancelled" : ": the new automatic items could "
                                                                                         "not all be added") +
                                   "; its automatic items are left as they were");
        return;
    }
    std::vector<ListItem*> after = automaticItemsOf(sheet, owner->autoId);
    std::vector<bool> kept(before.size(), false);
    for (ListItem* made : after) {
        if (std::find(before.begin(), before.end(), made) != before.end())
            continue;
        ListWindow* madeList = nullptr;
        std::string madePath = liveItemPath(sheet, made, &madeList);
        size_t same = 0;
        while (same < before.size() &&
               (kept[same] || !equalsNoCase(before[same]->name, made->name) || listOfItem(before[same]) != listOfItem(made)))
            ++same;
        if (same < before.size()) {
            kept[same] = true;
            ListItem* old = before[same];
            if ((old->flags ^ made->flags) & ItemNotInTotal) {
                old->flags = (old->flags & ~ItemNotInTotal) | (made->flags & ItemNotInTotal);
                report.automatic.push_back(where + ": " + madePath + (old->flags & ItemNotInTotal ? " is no longer charged"
                                                                                                  : " is now charged"));
            }
            takeNewOptions(sheet, *old, *made, where + ": " + madePath, report);
            if (madeList) {
                ItemPositionBatch positions(&sheet);
                takePlace(old, made);
                deleteItemWithAutoItems(&sheet, madeList, made);
            }
            if (ListWindow* oldList = listOfItem(old))
                computeListTotal(&sheet, oldList);
        } else {
            report.automatic.push_back(where + ": gives " + madePath + " (added)");
            // The item is new to the sheet, and so are the automatic items it gave in turn.
            std::vector<ListItem*> fresh{made};
            for (size_t at = 0; at < fresh.size(); ++at) {
                added.push_back(fresh[at]);
                for (ListItem* given : automaticItemsOf(sheet, fresh[at]->autoId))
                    if (std::find(fresh.begin(), fresh.end(), given) == fresh.end())
                        fresh.push_back(given);
            }
        }
    }
    for (size_t i = 0; i < before.size(); ++i) {
        if (kept[i])
            continue;
        ListWindow* oldList = nullptr;
        std::string oldPath = liveItemPath(sheet, before[i], &oldList);
        if (!oldList)
            continue;
        report.automatic.push_back(where + ": no longer gives " + oldPath + " (deleted)");
        deleteItemWithAutoItems(&sheet, oldList, before[i]);
    }
}

// Each requirement element of the item that does not hold, as a refusal.
void listUnmetRequirements(FileInfo& sheet, ListWindow& list, ListItem* item, const std::string& where,
                           SheetUpdateReport& report) {
    PrereqElement* chain = nullptr;
    unsatisfiedPrereqs(&sheet, &list, item, chain);
    for (const PrereqElement* element = chain; element; element = element->next)
        report.refused.push_back(where + ": requirement: " + describePrereq(&sheet, *element));
    freePrereqChain(chain);
}

// The requirements a changed item no longer meets and a level its new check refuses, each with the
// definition's own message.
void noteRefusals(FileInfo& sheet, ListWindow& list, ListItem* item, const std::string& where,
                  SheetUpdateReport& report) {
    if (!item->checkExpression.empty()) {
        std::string message;
        if (runCheckExpressions(&sheet, item, &item->levelText, &message) == 0)
            report.refused.push_back(where + ": level " + item->levelText + ": " +
                                     (!message.empty()              ? message
                                      : !item->checkMessage.empty() ? item->checkMessage
                                                                    : std::string("The value is not allowed.")));
    }
    if (item->requirements.empty() || (item->flags & ItemCheckOnInsert) ||
        requirementsMet(&sheet, &list, item, false, false))
        return;
    listUnmetRequirements(sheet, list, item, where, report);
}

// The data sheets' definitions the sheet could not make (a function that calls itself): what
// computes with them cannot be priced, so the sheet is not updated.
void noteFailedDefinitions(const FileInfo& sheet, SheetUpdateReport& report) {
    for (const Definition* definition = sheet.definitions; definition; definition = definition->next)
        if (definition->dataSheetTag != 0 && !definition->symbol) {
            std::string source = definitionSource(sheet, *definition);
            report.stopped.push_back("the data sheets' definition " + definition->name + " cannot be made" +
                                     (source.empty() ? "" : " (" + source + ")"));
        }
}

// A fill-in's formula or check with the typed text at "x" (and the value at "c"), evaluated for the
// item quietly; nothing when it cannot be.
std::optional<std::string> evaluatedFillIn(ListItem* item, std::string text, const std::string& typed,
                                           const std::string* value, bool* holds = nullptr) {
    replaceTokenInString(text, "x", typed);
    if (value)
        replaceTokenInString(text, "c", *value);
    TypedValue result;
    ++suppressMessages;
    bool done = substituteOptionRefs(item, text, NoLimit, value ? item : nullptr, true, true) &&
                evaluateItemText(item, nullptr, text, &result) == 0;
    std::string shown = done ? valueToText(result) : std::string();
    if (done && holds)
        *holds = result.type == TypeString ? !shown.empty() : valueToInt(result) != 0;
    --suppressMessages;
    return done ? std::optional<std::string>(shown) : std::nullopt;
}

// The fill-ins that took the player's typed value under a formula or check the sheet did not have:
// the value is computed with the new formula, and one the new check refuses is kept and listed
// with the check's message, as a level a new check refuses is.
void settleFillIns(FileInfo& sheet, const RevisedItems& revised, SheetUpdateReport& report) {
    for (const auto& [item, name] : revised.newFillIns) {
        ListWindow* list = nullptr;
        std::string where = liveItemPath(sheet, item, &list);
        if (!list)
            continue;
        ItemOption* option = item->options;
        while (option && !(equalsNoCase(option->name, name) && optionValueForm(option->value) == OptionValueForm::FillIn))
            option = option->next;
        if (!option)
            continue;
        FillInFields fields = decodeFillInFields(option->value);
        if (!fields.expression.empty())
            if (std::optional<std::string> value = evaluatedFillIn(item, fields.expression, fields.typed, nullptr);
                value && *value != fields.value) {
                FillInFields computed = fields;
                computed.value = *value;
                if (std::optional<std::string> encoded = encodeFillInValue(computed)) {
                    option->value = *encoded;
                    fields = computed;
                    if (sheet.kind == FileCharacterSheet)
                        if (void (*costs)(FileInfo&, ListItem&) = sheetReadHooks().computeItemCosts)
                            costs(sheet, *item);
                    computeListTotal(&sheet, list);
                }
            }
        bool holds = true;
        if (!fields.check.empty() && evaluatedFillIn(item, fields.check, fields.typed, &fields.value, &holds) && !holds)
            report.refused.push_back(where + ": option " + option->name + " " + fields.typed + ": " +
                                     (fields.message.empty() ? std::string("The value is not allowed.") : fields.message));
    }
}

// A category bonus an item's adjustments give ("Skills:Fire+1"), with the item's path.
struct CategoryBonusEntry {
    std::string where;
    std::string entry;
    std::string category;
    bool reaches = false;
    // How the stored sheet's read lists one that reached an item, beside the requirements met.
    std::string key() const { return where + ": bonus " + entry; }
};

// The category bonuses of the sheet's items, each with whether an item of its list is of its
// category; the part taken back on removal ("!") gives none.
std::vector<CategoryBonusEntry> categoryBonuses(FileInfo& sheet) {
    std::vector<CategoryBonusEntry> bonuses;
    forEachSheetItem(sheet, [&](ListWindow& list, ListItem* item) {
        if (item->isSublist() || item->adjustments.empty())
            return;
        std::string_view text = item->adjustments;
        text = text.substr(0, text.find('!'));
        for (size_t start = 0; start < text.size();) {
            size_t end = std::min(text.find(';', start), text.size());
            std::string_view entry = text.substr(start, end - start);
            start = end + 1;
            while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
                entry.remove_prefix(1);
            size_t op = entry.find_first_of("+-*/=");
            std::string_view name = entry.substr(0, op);
            if (!name.empty() && name.front() == '"')
                name = name.substr(1, name.find('"', 1) == std::string_view::npos ? std::string_view::npos
                                                                                    : name.find('"', 1) - 1);
            size_t colon = name.find(':');
            if (op == std::string_view::npos || colon == std::string_view::npos || (entry[op] != '+' && entry[op] != '-'))
                continue;
            CategoryBonusEntry bonus{itemPath(list, *item), std::string(entry), std::string(name.substr(colon + 1))};
            if (ListWindow* target = findList(&sheet, std::string(name.substr(0, colon))))
                walkItemTree(target->items, [&bonus](ListItem* reached) {
                    bonus.reaches = !reached->isSublist() && (equalsNoCase(reached->variableName, bonus.category) ||
                                                               equalsNoCase(reached->original, bonus.category) ||
                                                               itemInCategory(reached, bonus.category));
                    return bonus.reaches ? ItemWalk::Stop : ItemWalk::Continue;
                });
            bonuses.push_back(std::move(bonus));
        }
    });
    return bonuses;
}

// What the new definitions ask of the read sheet: the automatic items, then the refusals.
void followNewDefinitions(FileInfo& sheet, const RevisedItems& revised, SheetUpdateReport& report) {
    noteFailedDefinitions(sheet, report);
    if (!report.failed.empty() || !report.stopped.empty())
        return;
    // Before the automatic items follow their owners' texts, while every item read is still there.
    settleFillIns(sheet, revised, report);
    std::vector<ListItem*> added;
    for (const auto& [owner, oldText] : revised.newAutoItems) {
        ListWindow* list = nullptr;
        std::string where = liveItemPath(sheet, owner, &list);
        if (list)
            followAutomaticItems(sheet, *list, owner, oldText, where, report, added);
    }
    // The checks below leave every item where it is.
    SheetItemLists lists(sheet);
    for (ListItem* item : revised.changed) {
        ListWindow* list = nullptr;
        std::string where = lists.path(item, &list);
        if (list && !item->isSublist())
            noteRefusals(sheet, *list, item, where, report);
    }
    // An item the update added was not checked as it came (automatic items are added unchecked):
    // a requirement of its own that the sheet does not meet is named.
    for (ListItem* item : added) {
        ListWindow* list = nullptr;
        std::string where = lists.path(item, &list);
        if (list && !item->isSublist() && !item->requirements.empty() &&
            !requirementsMet(&sheet, list, item, false, false))
            listUnmetRequirements(sheet, *list, item, where, report);
    }
    // A requirement depends on other items too: one that held before and fails now is named,
    // whichever item's change broke it.
    std::unordered_set<const ListItem*> changed(revised.changed.begin(), revised.changed.end());
    std::unordered_set<std::string> metBefore(revised.metBefore.begin(), revised.metBefore.end());
    forEachSheetItem(sheet, [&](ListWindow& list, ListItem* item) {
        if (item->isSublist() || item->requirements.empty() || (item->flags & ItemCheckOnInsert) ||
            changed.count(item))
            return;
        std::string where = itemPath(list, *item);
        if (!metBefore.count(where) || requirementsMet(&sheet, &list, item, false, false))
            return;
        listUnmetRequirements(sheet, list, item, where, report);
    });
    // A category bonus that reached an item before and reaches none now (the author moved or
    // removed its category) lowers values without a change of the item that gives it.
    for (const CategoryBonusEntry& bonus : categoryBonuses(sheet))
        if (!bonus.reaches && metBefore.count(bonus.key()))
            report.notes.push_back(bonus.where + ": the bonus " + bonus.entry + " reaches no item (no item of category " +
                                   bonus.category + ")");
}

// The items whose requirements hold in the stored sheet, read as it is (quietly: the update's read
// shows what there is to show), and the category bonuses that reach an item there.
std::vector<std::string> requirementsMetIn(const std::vector<uint8_t>& bytes, std::string_view name, int32_t kind) {
    std::vector<std::string> met;
    ++suppressMessages;
    UpdatedSheet stored(new FileInfo, freeSheet);
    bool read = readSheetBytes(*stored, bytes, name, kind) != 0;
    --suppressMessages;
    if (!read)
        return met;
    forEachSheetItem(*stored, [&](ListWindow& list, ListItem* item) {
        if (!item->isSublist() && !item->requirements.empty() && !(item->flags & ItemCheckOnInsert) &&
            requirementsMet(stored.get(), &list, item, false, false))
            met.push_back(itemPath(list, *item));
    });
    for (const CategoryBonusEntry& bonus : categoryBonuses(*stored))
        if (bonus.reaches)
            met.push_back(bonus.key());
    return met;
}

// Makes the reader update the one sheet while it reads it; the hook before is put back after.
class UpdateWhileReading {
public:
    UpdateWhileReading(FileInfo& sheet, SheetUpdateReport& report)
        : previous_(setItemReviser(reviseSheetItems)), previousSheet_(updating), previousReport_(updateReport),
          previousItems_(revisedItems) {
        updating = &sheet;
        updateReport = &report;
        revisedItems = &items_;
    }
    ~UpdateWhileReading() {
        setItemReviser(previous_);
        updating = previousSheet_;
        updateReport = previousReport_;
        revisedItems = previousItems_;
    }
    void setMetBefore(std::vector<std::string> met) { items_.metBefore = std::move(met); }
    // Once the sheet is read: what the new definitions ask of it.
    void finish(FileInfo& sheet, SheetUpdateReport& report) {
        setItemReviser(previous_);
        updating = nullptr;
        followNewDefinitions(sheet, items_, report);
    }
    UpdateWhileReading(const UpdateWhileReading&) = delete;
    UpdateWhileReading& operator=(const UpdateWhileReading&) = delete;

private:
    ItemReviser previous_;
    FileInfo* previousSheet_;
    SheetUpdateReport* previousReport_;
    RevisedItems* previousItems_;
    RevisedItems items_;
};

void takeNotedLoads(DataSheetLoadsNoted& noted, SheetUpdateReport& report) {
    report.loadedDataSheets = std::move(noted.loaded);
    report.unreadDataSheets = std::move(noted.unread);
    report.loadedThrough = std::move(noted.loadedThrough);
}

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
    // An item without levels that is levelled now starts where adding it would.
    if (item.levelText.empty() && !master.levelText.empty() && !itemCostFormula(master).empty())
        takeField(item.levelText, master.levelText, "level", parts);
    // A fixed cost is the definition's unless the player or an automatic item set the item's own.
    if (itemCostFormula(master).empty() && itemCostFormula(item).empty() && !(item.flags & ItemKeepCost))
        takeField(item.cost, master.cost, "cost", parts);
    if (item.size.width != master.size.width || item.size.height != master.size.height) {
        item.size = master.size;
        parts.emplace_back("edit dialog size");
    }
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
    // A name and alias the player never changed are the data sheet's: they follow its renames. One
    // that an earlier version gave (taken by an update or made there) reads as the player's, since
    // the stored item holds nothing that tells them apart: it stays, and the new one is named.
    std::string original = master.original.empty() ? master.name : master.original;
    const std::string& had = item.original.empty() ? item.name : item.original;
    if (item.name == had && item.name != master.name) {
        item.name = master.name;
        parts.push_back("name (now " + master.name + ")");
    } else if (item.name != master.name && master.name != original) {
        notes.push_back(item.name + ": the data sheet now calls it " + master.name + "; the sheet keeps its name");
    }
    if (item.alias.empty() && !master.alias.empty()) {
        item.alias = master.alias;
        parts.emplace_back("alias");
    } else if (!master.alias.empty() && item.alias != master.alias) {
        // The player's alias, or one an earlier version gave: the sheet cannot tell them apart.
        notes.push_back(item.name + ": the data sheet now gives it the alias " + master.alias +
                        "; the sheet keeps its alias " + item.alias);
    }
    item.original = std::move(original);
    item.dataSheetId = master.dataSheetId;
}

UpdatedSheet readUpdatedSheet(std::vector<uint8_t> bytes, std::string_view name, int32_t kind,
                              SheetUpdateReport& report, bool follow, const FileInfo* open) {
    DataSheetLoadsNoted noted;
    std::vector<std::string> met = follow ? requirementsMetIn(bytes, name, kind) : std::vector<std::string>();
    UpdatedSheet sheet(new FileInfo, freeSheet);
    UpdateWhileReading update(*sheet, report);
    update.setMetBefore(std::move(met));
    const FileInfo* previousOpen = std::exchange(updatingOpen, open);
    bool read = readSheetBytes(*sheet, std::move(bytes), name, kind) != 0;
    updatingOpen = previousOpen;
    takeNotedLoads(noted, report);
    if (!read) {
        sheet.reset();
        if (follow) {
            report.sheetUnread = true;
            unloadDataSheetsNoLongerNamed(nullptr, report);
        }
    } else if (follow)
        update.finish(*sheet, report);
    return sheet;
}

bool updateSheetFile(const std::string& path, SheetUpdateReport& report) {
    DataSheetLoadsNoted noted;
    // The wait cursor is raised once for the file: its items raise it one by one inside.
    struct FileBusy {
        FileBusy() { showBusyCursor(true); }
        ~FileBusy() { showBusyCursor(false); }
    } busy;
    std::vector<std::string> met;
    {
        std::ifstream in(locateFile(path), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.bad() && !bytes.empty())
            met = requirementsMetIn(bytes, fileNamePart(path),
                                    equalsNoCase(std::filesystem::path(path).extension().string(), ".cst") ? FileCharacterTemplate : FileCharacterSheet);
    }
    UpdatedSheet sheet(new FileInfo, freeSheet);
    {
        UpdateWhileReading update(*sheet, report);
        update.setMetBefore(std::move(met));
        bool read = readSheetFile(*sheet, locateFile(path)) != 0;
        takeNotedLoads(noted, report);
        if (!read) {
            report.sheetUnread = true;
            unloadDataSheetsNoLongerNamed(nullptr, report);
            return false;
        }
        update.finish(*sheet, report);
    }
    if (!report.saves())
        return true;
    // Saved or not (a file that cannot be replaced is left as it was), the data sheets the read
    // loaded that give the sheet nothing go out again.
    bool saved = saveSheet(*sheet, path);
    unloadDataSheetsNoLongerNamed(sheet.get(), report);
    return saved;
}

void unloadDataSheetsNoLongerNamed(const FileInfo* updated, SheetUpdateReport& report) {
    std::vector<std::string> kept;
    for (std::string& name : report.loadedDataSheets) {
        bool named = false;
        for (const DataFileRef* ref = updated ? updated->dataFiles : nullptr; ref && !named; ref = ref->next)
            named = equalsNoCase(ref->name, name);
        GameSystem* system = nullptr;
        if (!named && findOpenDataSheet(name, &system) && system && unloadDataSheet(system->name.view(), name))
            report.unloadedAgain.push_back(std::move(name));
        else
            kept.push_back(std::move(name));
    }
    report.loadedDataSheets = std::move(kept);
    // A data sheet loaded only because those now out named it goes too, unless the sheet names it.
    auto in = [](const std::vector<std::string>& names, std::string_view name) {
        return std::any_of(names.begin(), names.end(), [name](const std::string& n) { return equalsNoCase(n, name); });
    };
    std::vector<std::string> out = report.unloadedAgain;
    for (bool more = true; more;) {
        more = false;
        for (const auto& [name, namer] : report.loadedThrough) {
            if (in(out, name) || !in(out, namer))
                continue;
            bool held = false;  // by the sheet, or by a data sheet that stays
            for (const DataFileRef* ref = updated ? updated->dataFiles : nullptr; ref && !held; ref = ref->next)
                held = equalsNoCase(ref->name, name);
            for (const auto& [other, by] : report.loadedThrough)
                held = held || (equalsNoCase(other, name) && !in(out, by));
            GameSystem* system = nullptr;
            if (held || !findOpenDataSheet(name, &system) || !system || !unloadDataSheet(system->name.view(), name))
                continue;
            out.push_back(name);
            report.unloadedThrough.emplace_back(name, namer);
            more = true;
        }
    }
}

std::string describeDataSheetLoads(const SheetUpdateReport& report) {
    std::string head;
    // Whether the sheet's names tell what its items and values come from: not with a data sheet
    // unread, nor for a sheet the update left as it was before looking.
    const bool known = report.unreadDataSheets.empty() && report.stopped.empty();
    for (const std::string& name : report.loadedDataSheets)
        head += "Loaded " + name + ", which the sheet names: it stays loaded, since " +
                (known ? "the sheet's items or values come from it.\n" : "the sheet still names it.\n");
    for (const std::string& name : report.unloadedAgain)
        head += report.sheetUnread
                    ? "Unloaded " + name + " again, which the sheet names: it was loaded to read the sheet, which "
                      "could not be read.\n"
                    : "Unloaded " + name + " again, which the sheet named: it was loaded to read the sheet, and none "
                      "of the sheet's items and values come from it.\n";
    for (const auto& [name, namer] : report.unloadedThrough)
        head += "Unloaded " + name + " again, which " + namer + " names: it was loaded with it, and none of the "
                "sheet's items and values come from it.\n";
    for (const std::string& name : report.unreadDataSheets)
        head += "The data sheet " + name + " could not be read: the sheet's items from it have no master item.\n";
    return head;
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
    std::string head = describeDataSheetLoads(report);
    for (const std::string& line : report.stopped)
        text += "Not updated: " + line + " (the sheet is left as it was).\n";
    section("Not updated: a new definition does not compile (the sheet is left as it was):", report.failed);
    std::vector<std::string> changed = report.changed;
    if (!report.level.empty())
        changed.push_back(report.level);
    section(report.failed.empty() ? "Brought up to date:" : "Would be brought up to date:", changed);
    // A sheet left as it was keeps everything: what keeping or noting would have done is not said.
    if (!report.failed.empty() || !report.stopped.empty())
        return head + text;
    section("No master item (kept as it was):", report.unmatched);
    section("Automatic items:", report.automatic);
    section("Not allowed by the new definitions (to mend):", report.refused);
    section("Notes:", report.notes);
    return head + (text.empty() ? std::string("No items changed.\n") : text);
}

}  // namespace scrivan
