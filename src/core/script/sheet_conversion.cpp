// The sheet conversion operations: options, items, chains, lists, dialogs, variables, sheet data.
#include "script/sheet_conversion.h"

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "items/option_application.h"
#include "items/option_values.h"
#include "rules/list_item_edit.h"
#include "script/dialog_fields.h"
#include "script/item_statements.h"
#include "sheet/master_items.h"
#include "script/run_state.h"
#include "script/script_messages.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// The flag bits a converted item takes from its source: default state, not in total, added
// automatically, unique variable; and default-based of the second word.
constexpr uint32_t CarriedFlags = ItemUseDefault | ItemNotInTotal | ItemAutoAdded | ItemUniqueVar;
constexpr uint32_t CarriedFlags2 = ItemDefBased;

// The text is formatted first and then handed on through "%s", so a percent sign in a list, field
// or dialog name isn't read as a second format.
template <typename... Args>
void report(ConversionReport how, const char* format, Args... args) {
    std::string text = formatText(format, args...);
    if (how == ConversionReport::Script)
        scriptError("%s", text.c_str());
    else
        showMessage("%s", text.c_str());
}

// "?@" does not count as special here; matchingOption and takeValue test for it on their own, as a
// destination value that the source value replaces.
bool isSpecial(std::string_view value) {
    return value.starts_with("?:") || value.starts_with("??") || value.starts_with("?+");
}
// Both values of the same special form ("?:", "?+" or "??").
bool sameSpecialForm(std::string_view a, std::string_view b) {
    return isSpecial(a) && isSpecial(b) && a.substr(0, 2) == b.substr(0, 2);
}
// The flag may stand on either side of a copy: matchingOption asks it of both options, and
// carryTexts passes it on to the destination.
bool keepsOld(const ItemOption& option) { return (option.flags & OptionKeepOld) != 0; }

// The same-named option of the destination item that the source option goes to; replace tells
// whether it takes the source value whole.
ItemOption* matchingOption(ListItem* item, const ItemOption& source, int ordinal, bool& replace) {
    // Counts only the same-named options that reach the ordinal test at the end of the loop; text
    // options passed over before it don't count. For a source ordinal of 1 the first such option
    // has seen 0 and is passed, and the second has seen 1 and is returned.
    int seen = 0;
    for (ItemOption* option = item->options; option; option = option->next) {
        if (!equalsNoCase(option->name, source.name))
            continue;
        bool eitherKeepsOld = keepsOld(*option) || keepsOld(source);
        // A text option is matched by its value, not by its position, because an item can hold
        // several plain options of one name that differ just in their text. Two values of the same
        // special form skip this branch and are matched below.
        if (option->kind == OptionText && !sameSpecialForm(source.value, option->value)) {
            // A text that keeps old values is overwritten only while it lacks the converted mark.
            // carryTexts sets the mark, so a second source option of the same name can't overwrite
            // what the first one has just filled in. An empty value is free to take in either
            // case.
            if ((!(option->flags & OptionConvertedMark) && eitherKeepsOld) || option->value.empty()) {
                replace = true;
                return option;
            }
            // With equal texts nothing needs to be written: takeValue then leaves the
            // destination's spelling, so "fire" from the source keeps a destination "Fire". A "?@"
            // value is returned here too, and takeValue replaces it.
            if (option->value.starts_with("?@") || equalsNoCase(option->value, source.value)) {
                replace = false;
                return option;
            }
            // A text with some other value is a different option. If no later option matches
            // either, the null result makes copyOptionInto append a new one.
            continue;
        }
        // When either side keeps old values, the first option that gets here is taken, whatever
        // the source ordinal is.
        if (eitherKeepsOld) {
            replace = true;
            return option;
        }
        if (seen++ == ordinal) {
            replace = false;
            return option;
        }
    }
    return nullptr;
}

// The source option's ordinal among the source item's options of its name.
int ordinalOf(const ListItem* item, const ItemOption* source) {
    // Options of the name before the source are counted, so the first of them has ordinal 0. The
    // source must belong to this item's chain; otherwise the loop runs to the end and the result
    // is the full count of that name.
    int ordinal = 0;
    for (const ItemOption* option = item->options; option && option != source; option = option->next)
        if (equalsNoCase(option->name, source->name))
            ++ordinal;
    return ordinal;
}

// Settles the value of an option that matchingOption found. Special values go through
// convertOptionValue, which leaves the destination as it is when the two forms don't fit together.
// Of the remaining plain values, just the auxiliary cost and the two adjustment distance kinds are
// copied; for other kinds the destination keeps its own value.
void takeValue(FileInfo* sheet, ListItem* item, ItemOption* option, const ItemOption& source, bool replace) {
    if (replace || option->value.starts_with("?@"))
        option->value = source.value;
    else if (isSpecial(source.value))
        convertOptionValue(sheet, item, option, source);
    else if (option->kind == OptionAuxCost || option->kind == OptionAdjDistLevel || option->kind == OptionAdjDistCost)
        option->value = source.value;
}

// Builds the option for a source that has no match on the item. A plain text is copied from the
// source; anything else starts from the destination game system's option list when the name is
// found there, so it has the new template's definition rather than the old one. The result is
// linked at the end of the item's chain, or is null when no copy could be made.
ItemOption* appendedOption(FileInfo* destination, ListItem* item, const ItemOption& source) {
    OptionListNode* tree = destination && destination->gameSystem ? destination->gameSystem->optionLists : nullptr;
    OptionListNode* node = findOptionInList(tree, source.name);
    bool plainText = source.kind == OptionText && !isSpecial(source.value);
    ItemOption* option = (plainText || !node) ? copyOption(source) : copyOption(*node);
    if (!option)
        return nullptr;
    if (!plainText && node) {
        if (isSpecial(source.value))
            convertOptionValue(destination, item, option, source);
        // This comes after the conversion on purpose: an option that keeps old values ends with
        // the source's text exactly, whatever convertOptionValue made of it.
        if (keepsOld(source) || (node->flags & OptionKeepOld))
            option->value = source.value;
    }
    // The keep-old bit is collected from both sides before the next statement clears it. No-print
    // and no-edit follow the source alone, so a bit set just in the option list is dropped.
    int32_t keep = (option->flags | source.flags) & OptionKeepOld;
    option->flags = (option->flags & ~(OptionNoPrint | OptionNoEdit | OptionKeepOld)) |
                    (source.flags & (OptionNoPrint | OptionNoEdit)) | keep;
    ItemOption** tail = &item->options;
    while (*tail)
        tail = &(*tail)->next;
    *tail = option;
    return option;
}

// Empty source texts don't erase what the destination option has from its own template. The
// category is stricter: it is replaced only when the source keeps old values. The mark set at the
// end is what matchingOption looks at to pass over a text option already filled.
void carryTexts(ItemOption* option, const ItemOption& source) {
    for (auto [from, to] : {std::pair{&source.itemRef, &option->itemRef}, std::pair{&source.itemRefCategory,
                            &option->itemRefCategory}, std::pair{&source.qualifier, &option->qualifier},
                            std::pair{&source.alias, &option->alias}})
        if (!from->empty())
            *to = *from;
    if (keepsOld(source) && !source.category.empty())
        option->category = source.category;
    option->flags |= (source.flags & OptionKeepOld) | OptionConvertedMark;
}

// The level text a converted item starts from: the source's level when its variable holds one, in
// the level text's terms (the bonus its effects gave it comes again in the destination).
std::string convertedLevelText(const ListItem* source) {
    // A string level, a missing variable or a computed level of 0 falls through to the source's
    // level text as it was typed.
    if (source->levelVariable && source->level.type != TypeString) {
        double level = levelTextLevel(source);
        if (level != 0)
            return formatNumber(static_cast<float>(level));
    }
    return source->levelText;
}

// Chooses what the new record is made from. An ordinary item is copied from its counterpart in the
// destination, or from the source when there is none, but under the source's name and level. A
// sublist is copied from a counterpart only if that one is flagged to be added as a list;
// otherwise the source sublist is the model. Null means the copy failed, and the caller reports
// it.
ListItem* newCopyFor(FileInfo* destination, MasterList* master, ListItem* source) {
    ListItem* counterpart = findCounterpart(destination, master, source);
    if (source->isSublist()) {
        if (counterpart && (counterpart->flags & ItemAddAsList)) {
            ListItem* copy = copyItem(counterpart, source->name, source->levelText);
            if (copy)
                copy->cost = source->cost;
            return copy;
        }
        return copySublist(source, false);
    }
    ListItem* copy = copyItem(counterpart ? counterpart : source, source->name, convertedLevelText(source));
    // The original category goes along because findCounterpart uses it, when it is set, to choose
    // the master list, so a later conversion of the copy can look in the same category.
    if (copy)
        copy->originalCategory = source->originalCategory;
    return copy;
}

// Puts the character's own data over a copy that came from a template record. The carried flags
// are cleared before they are set, so a bit that is off in the source is turned off in the copy
// too. Notes and alias replace the copy's only when the source has some, and the category just
// fills an empty one.
void carryItemFields(ListItem* copy, const ListItem* source) {
    copy->flags = (copy->flags & ~CarriedFlags) | (source->flags & CarriedFlags);
    copy->flags2 = (copy->flags2 & ~CarriedFlags2) | (source->flags2 & CarriedFlags2);
    copy->autoId = source->autoId;
    copy->autoParentId = source->autoParentId;
    copy->size = source->size;
    copy->levelValue = source->levelValue;
    if (source->flags & ItemUniqueVar)
        copy->variableName = source->variableName;
    if (!source->notes.empty())
        copy->notes = source->notes;
    if (!source->alias.empty())
        copy->alias = source->alias;
    if (copy->category.empty())
        copy->category = source->category;
    // The flag on either record is enough: the source's cost is taken, and the copy carries the
    // flag from then on.
    if ((copy->flags | source->flags) & ItemKeepCost) {
        copy->cost = source->cost;
        copy->flags |= ItemKeepCost;
    }
}

// The run-time state a copy must not share with the record it was made from.
void detachConverted(ListItem* copy, FileInfo* destination) {
    // copyItemInto calls this before it converts options and before the item is added. The links,
    // variables and applied-effects marks still belong to the record copied from; if they stayed,
    // the copy would seem to be in a list already and to have its effects applied.
    copy->sheet = destination;
    copy->next = nullptr;
    copy->list = nullptr;
    copy->parent = nullptr;
    copy->levelVariable = nullptr;
    copy->costVariable = nullptr;
    copy->level = integerValue(0);
    copy->levelString.clear();
    copy->flags &= ~ItemConvertedMark;
    copy->flags2 &= ~(ItemEffectsApplied | ItemValueSet | ItemViolation);
}

// Gives the address of the chain's head rather than the head itself, so a caller reads the first
// item as it is at that moment. Without a parent, target.list must not be null.
ListItem** chainOfTarget(const ListTarget& target, ListItem* parent) {
    return parent ? &parent->children : &target.list->items;
}

// Compares the destination item's name with both names of each source item. For a source "Big
// Sword" whose original is "Sword", a destination item of either name matches. The destination
// item's own original name isn't looked at.
bool namedInChain(const ListItem* chain, const ListItem* item) {
    for (const ListItem* source = chain; source; source = source->next)
        if (equalsNoCase(item->name, source->name) || (!source->original.empty() && equalsNoCase(item->name, source->original)))
            return true;
    return false;
}

// A list of the destination for a copied list field: the same name, with its list box.
bool copyListField(FileInfo* destination, FileInfo* source, const DialogField& field, ConversionReport how) {
    ListWindow* list = field.list;
    // The master list is chosen by the source list's category, unlike in copyAllLists, where a
    // matching destination list decides with its own. The field's list must not be null;
    // copyDialogFields checks that first.
    MasterList* master = findSheetMasterList(destination, list->category.view());
    if (!master) {
        report(how, scriptmsg::NoSelectionList, list->name.c_str());
        return false;
    }
    ListTarget target;
    target.list = findList(destination, list->name.view(), &target.field);
    if (!target.list) {
        report(how, scriptmsg::NoListInNewSheet, list->name.c_str());
        return false;
    }
    if (!copyItemChain(master, destination, target, nullptr, source, list->items))
        return false;
    // The total is computed once, after the whole chain has been copied, because both the
    // deletions and the additions change it.
    computeListTotal(destination, target.list);
    return true;
}

// Copies the fields of one source dialog into the destination dialog called name. List fields are
// handled first and by the list's name, so they need no field name. Other fields without a name,
// or without a partner in the destination, are passed over silently. The first failure ends the
// copy with 0, and the fields before it stay copied.
int copyDialogFields(FileInfo* destination, FileInfo* source, DialogWindow& dialog, const std::string& name,
                     ConversionReport how) {
    for (DialogField* field = dialog.fields; field; field = field->next) {
        if (field->kind == FieldList && field->list) {
            if (!copyListField(destination, source, *field, how))
                return 0;
            continue;
        }
        if (field->name.empty())
            continue;
        DialogWindow* target = nullptr;
        DialogField* into = nullptr;
        int index = 0;
        if (!findNamedDialogField(destination, name, field->name, &target, &index, &into))
            continue;
        if (!copyDlgItem(destination, source, field, target, index, into, how))
            return 0;
        // Setting a value may leave the field flagged as edited. For a plain copy the flag is
        // cleared, so the carried value doesn't count as an edit; a copy made by a script
        // statement leaves the flag as it is.
        if (how == ConversionReport::Plain)
            into->flags &= ~FieldEdited;
    }
    return 1;
}

// True only when the symbol table returned a symbol. Kinds other than array and function are
// defined as plain variables.
bool defineCopiedVariable(SymbolTable* table, const Definition& definition) {
    switch (definition.kind) {
    case DefineArray: return defineArray(table, definition.name, definition.text) != nullptr;
    case DefineFunc: return defineProcedure(table, definition.name, definition.text) != nullptr;
    default: return defineVariable(table, definition.name, definition.text) != nullptr;
    }
}

// Cuts an array size or parameter list off a name: "HP[10]" gives "HP" and "f(x)" gives "f". A
// name without a bracket is returned whole. The result is a view, so the name passed in must
// outlive it.
std::string_view baseName(std::string_view name) { return name.substr(0, name.find_first_of("[(")); }

}  // namespace

// Works from the forms of both values. Choice to choice, switch to switch, choice to switch and
// fill-in to fill-in are handled; with any other pair the destination option stays untouched.
void convertOptionValue(FileInfo* destination, ListItem* item, ItemOption* option, const ItemOption& source) {
    OptionValueForm from = optionValueForm(source.value);
    OptionValueForm to = optionValueForm(option->value);
    // The state character follows the two characters of the form prefix. A value of two characters
    // or fewer gives an empty string, which the switch branches below turn into "1".
    std::string third = source.value.size() > 2 ? source.value.substr(2, 1) : std::string();
    if (from == OptionValueForm::Choice && to == OptionValueForm::Choice) {
        std::string value;
        std::string display;
        // If the source choice can't be decoded, nothing is set and the destination keeps the
        // choice it has.
        if (decodeOptionValue(item, source.kind, source.itemRef, source.value, &value, OptionValueChars, &display,
                              OptionValueChars))
            setOptionValue(destination, item, option, value, display);
    } else if (from == OptionValueForm::Switch && to == OptionValueForm::Switch) {
        // Only a third character of "0" means off; anything else, a missing one included, means
        // on.
        std::string state = third == "0" ? "0" : "1";
        setOptionValue(destination, item, option, state, state);
    } else if (from == OptionValueForm::Choice && to == OptionValueForm::Switch) {
        // Choices count from 1 and switches from 0, so a third character of "1" gives "0" and a
        // "2" gives "1".
        std::string state = third == "1" ? "0" : "1";
        setOptionValue(destination, item, option, state, state);
    } else if (from == OptionValueForm::FillIn && to == OptionValueForm::FillIn) {
        // Takes the typed text between the prefix and the first ";": after the two prefix
        // characters, "Bob;20" gives "Bob". Without a ";" the whole rest is used. The cut at 511
        // bytes doesn't split a UTF-8 character.
        std::string_view rest = std::string_view(source.value).substr(2);
        std::string typed = utf8CutBytes(rest.substr(0, rest.find(';')), 511);
        setOptionValue(destination, item, option, typed, typed);
    }
}

// Finds the option that should take the value, or appends one, then carries the accompanying texts
// and updates the fill-ins that depend on it. The source option must be in sourceItem's chain,
// since its ordinal there can decide the match.
int copyOptionInto(FileInfo*, FileInfo* destination, ListItem* sourceItem, ListItem* item, ItemOption* from,
                   bool reapply) {
    // The guard watches this pointer while the calls below run. It is held, not item, that is
    // tested before the effects are applied again.
    ListItem* held = item;
    ItemSlotGuard guard(held);
    // The effects must come off while the option still has its old value; taken back after the
    // change, they would be computed from the new one and not cancel what was applied.
    if (reapply)
        applyItemAdjustments(destination, listOfItem(item), item, false, item->level, item->totalCost, true);
    bool replace = false;
    ItemOption* option = matchingOption(item, *from, ordinalOf(sourceItem, from), replace);
    if (option) {
        takeValue(destination, item, option, *from, replace);
    } else {
        option = appendedOption(destination, item, *from);
        if (!option) {
            showOutOfMemory();
            return 0;
        }
    }
    carryTexts(option, *from);
    // The source option is marked as well, which records that it has been carried over.
    from->flags |= OptionConvertedMark;
    // This has to follow the new value, since the fill-ins are brought up to date from it. A
    // failure is shown but doesn't return at once, so effects taken back above are still applied
    // again.
    int ok = updateDependentFillIns(destination, item, option);
    if (!ok)
        showOutOfMemory();
    if (reapply && held)
        applyItemAdjustments(destination, listOfItem(item), item, true, item->level, item->totalCost, true);
    return ok;
}

// Searches from the narrowest match to the widest. For a source "Big Sword" with original "Sword"
// it tries "Sword" and then "Big Sword" together with the source's data sheet id, then both names
// again without the id, and last the general master item lookup by name. Null means that the
// destination has no counterpart.
ListItem* findCounterpart(FileInfo* destination, MasterList* master, ListItem* source) {
    if (source->flags & ItemGeneric)
        return source;
    // An original category overrides the list the caller passed. If the destination has no list
    // for it, the result is null; the caller's list isn't tried instead.
    if (!source->originalCategory.empty())
        master = findSheetMasterList(destination, source->originalCategory);
    if (!master)
        return nullptr;
    std::string_view id = source->dataSheetId.view();
    ListItem* found = nullptr;
    if (!source->original.empty())
        found = findItemByOriginal(master->items, source->original, id);
    if (!found)
        found = findItemByOriginal(master->items, source->name, id);
    if (!found && !source->original.empty())
        found = findItemByAnyName(master->items, source->original);
    if (!found)
        found = findItemByAnyName(master->items, source->name);
    if (!found)
        found = findMasterItem(master, source->name);
    return found;
}

// The order matters: the copy is detached, gets its fields and options, and only then enters the
// list, so it is complete when it is added. Until that point a failure discards it here.
// Afterwards it belongs to the list, and a failure among the children returns null while the copy
// stays there.
ListItem* copyItemInto(MasterList* master, FileInfo* destination, const ListTarget& target, ListItem* parent,
                       FileInfo* source, ListItem* sourceItem, bool withChildren) {
    ListItem* copy = newCopyFor(destination, master, sourceItem);
    if (!copy) {
        runState().errorReported = true;
        return nullptr;
    }
    detachConverted(copy, destination);
    carryItemFields(copy, sourceItem);
    // Reapply is false because the copy isn't in a list yet and has no effects applied that would
    // need taking back.
    for (ItemOption* option = sourceItem->options; option; option = option->next)
        if (!copyOptionInto(source, destination, sourceItem, copy, option, false)) {
            discardItem(copy);
            return nullptr;
        }
    if (!addItemToList(destination, target.list, nullptr, copy, parent, nullptr, false)) {
        discardItem(copy);
        runState().errorReported = true;
        return nullptr;
    }
    // Set before the children are copied. Each child goes through this method too and sets it
    // again, so after a sublist with children it names the last item added below it.
    runState().lastAdded = copy;
    markSheetModified(destination);
    ListItem* held = copy;
    ItemSlotGuard guard(held);
    if (copy->isSublist() && withChildren && sourceItem->children &&
        !copyItemChain(master, destination, target, copy, source, sourceItem->children))
        return nullptr;
    // The source is marked only when the item and the requested children have been copied, so a
    // failed copy leaves it unmarked.
    sourceItem->flags |= ItemConvertedMark;
    // Returns the guarded pointer rather than copy, because copying the children may have changed
    // what the guard holds.
    return held;
}

int copyItemChain(MasterList* master, FileInfo* destination, const ListTarget& target, ListItem* parent,
                  FileInfo* source, ListItem* sourceChain) {
    ListItem** chain = chainOfTarget(target, parent);
    // A chain copied onto itself (a same-sheet run) stays as it is: its items would be deleted as
    // the ones it replaces while they are being copied.
    if (sourceChain && *chain == sourceChain)
        return 1;
    // All deletions are done before the first copy is added. In a single loop, a second source
    // item of the same name would delete the copy just made of the first. Destination items that
    // match no source name stay, and an empty source chain deletes nothing.
    for (ListItem* item = *chain; item;) {
        // Read now because deleting the item ends the use of its link.
        ListItem* next = item->next;
        if (namedInChain(sourceChain, item) && !deleteListItem(destination, target.list, item, nullptr, false, false))
            return 0;
        item = next;
    }
    for (ListItem* item = sourceChain; item; item = item->next)
        if (!copyItemInto(master, destination, target, parent, source, item, true))
            return 0;
    listRowsChanged(target);
    return 1;
}

// Each source list goes into the destination list window of its name, else into a dialog's list
// field of that name, else into the first destination list after a message. A failure stops the
// loop, and the lists already copied stay.
int copyAllLists(FileInfo* destination, FileInfo* source) {
    for (int l = 0; l < source->listCount && l < MaxSheetLists; ++l) {
        ListWindow& from = source->lists[l];
        ListTarget target;
        for (int d = 0; d < destination->listCount && d < MaxSheetLists && !target.list; ++d)
            if (equalsNoCase(destination->lists[d].name.view(), from.name.view()))
                target.list = &destination->lists[d];
        // A list found keeps its own category; the first list standing in takes the source's.
        std::string_view category;
        if (target.list) {
            target.list->placement = from.placement;
            category = target.list->category.view();
        } else if ((target.list = findList(destination, from.name.view(), &target.field)) && target.field) {
            // A list inside a dialog takes over just its size; its position stays as the
            // destination dialog has it.
            target.list->placement.width = from.placement.width;
            target.list->placement.height = from.placement.height;
            category = target.list->category.view();
        } else if (destination->listCount <= 0) {
            // Without any list there is nothing to fall back on. The message appears at the first
            // source list that finds no place, so a source without lists still succeeds.
            showMessage("%s", scriptmsg::NoDestinationLists);
            return 0;
        } else {
            target = ListTarget{&destination->lists[0], nullptr};
            showMessage(scriptmsg::AddingToFirstList, from.name.c_str(), target.list->name.c_str());
            category = from.category.view();
        }
        MasterList* master = findSheetMasterList(destination, category);
        if (!copyItemChain(master, destination, target, nullptr, source, from.items))
            return 0;
        computeListTotal(destination, target.list);
    }
    return 1;
}

// Only definitions that a script added are carried; the others belong to the template. An existing
// definition takes the new text, and a missing one is defined in the symbol table and then linked
// at the end of the chain.
int copyScriptVariables(FileInfo* destination, FileInfo* source) {
    for (const Definition* from = source->definitions; from; from = from->next) {
        if (!(from->flags & DefinitionScriptAdded))
            continue;
        Definition* found = nullptr;
        Definition** tail = &destination->definitions;
        // The loop goes on after a match is found, so that without a match tail ends at the last
        // link, where the new definition is attached. Names are compared without their brackets,
        // so "HP[10]" and "HP[20]" are the same variable.
        for (; *tail; tail = &(*tail)->next)
            if (!found && equalsNoCase(baseName((*tail)->name), baseName(from->name)))
                found = *tail;
        if (found) {
            found->flags |= DefinitionScriptAdded;
            if (found->text != from->text)
                found->text = from->text;
            continue;
        }
        auto* definition = new Definition;
        definition->kind = from->kind;
        definition->flags = DefinitionScriptAdded;
        definition->name = from->name;
        definition->text = from->text;
        // The definition is linked only after the table has accepted it. Until then it is owned
        // here, so the failure path frees it. A destination without a symbol table counts as a
        // failure.
        if (!destination->symbolTable || !defineCopiedVariable(destination->symbolTable, *definition)) {
            showMessage(scriptmsg::ScriptVariableDefine, from->name.c_str());
            freeDefinition(definition);
            return 0;
        }
        // The lookup uses the bare name, since the brackets are part of the definition and not of
        // the symbol's name.
        definition->symbol = findSymbol(destination->symbolTable, baseName(definition->name));
        *tail = definition;
        markSheetModified(destination);
    }
    return 1;
}

// Most fields are overwritten even when the source's are empty, but the generation template and
// script are replaced only by non-empty ones. The character generation flag follows the source in
// both directions.
int copySheetData(FileInfo* destination, FileInfo* source) {
    destination->created = source->created;
    destination->printTemplate = source->printTemplate;
    destination->templateName = source->templateName;
    if (!source->generationTemplate.empty())
        destination->generationTemplate = source->generationTemplate;
    if (!source->generationScript.empty())
        destination->generationScript = source->generationScript;
    destination->flags = (destination->flags & ~SheetRunCharGen) | (source->flags & SheetRunCharGen);
    destination->description = source->description;
    destination->copyright = source->copyright;
    // The limit is only ever raised: a source of 3 leaves a destination of 5, and a source of 8
    // makes it 8.
    if (source->maxAttempts > destination->maxAttempts)
        destination->maxAttempts = source->maxAttempts;
    // The source comes first in this call, the other way round from copySheetData's own
    // parameters. Both have the same type, so the compiler wouldn't notice a swap.
    copyDataSheetRefs(source, destination);
    destination->associatedFiles = source->associatedFiles;
    markSheetModified(destination);
    return 1;
}

// Data sheets carry over only between sheets of the same game system, compared without case. A
// reference that the destination already has is skipped, and so is one whose data sheet isn't open
// at the moment, without a message.
void copyDataSheetRefs(FileInfo* source, FileInfo* destination) {
    if (!equalsNoCase(source->gameSystemName.view(), destination->gameSystemName.view()))
        return;
    for (const DataFileRef* ref = source->dataFiles; ref; ref = ref->next) {
        bool named = false;
        for (const DataFileRef* own = destination->dataFiles; own && !named; own = own->next)
            named = equalsNoCase(own->name, ref->name);
        GameSystem* system = nullptr;
        if (!named && findOpenDataSheet(fileNamePart(ref->name), &system))
            ensureDataSheetLoaded(destination, ref->name, true);
    }
}

// The name is that of the destination dialog and may differ from the source dialog's own.
int copyNamedDialog(FileInfo* source, FileInfo* destination, DialogWindow* sourceDialog, const std::string& name) {
    return copyDialogFields(destination, source, *sourceDialog, name, ConversionReport::Script);
}

int copyAllDialogs(FileInfo* destination, FileInfo* source) {
    for (int d = 0; d < source->dialogCount && d < MaxSheetDialogs; ++d) {
        DialogWindow& dialog = source->dialogs[d];
        DialogWindow* target = nullptr;
        if (findSheetDialog(destination, dialog.name.view(), &target) && target)
            target->placement = dialog.placement;
        // Called even when the destination has no dialog of this name: list fields are found by
        // their list's name alone and can still be copied, while the other fields are passed over.
        if (!copyDialogFields(destination, source, dialog, std::string(dialog.name.view()), ConversionReport::Plain))
            return 0;
    }
    return 1;
}

// Turns the source value into text and sets it through setDialogFieldText, so it passes the same
// checks as any other text set there. Both fields must be of the same kind. The dialog may be
// null; the messages then show an empty name.
int copyDlgItem(FileInfo* destination, FileInfo*, DialogField* from, DialogWindow* dialog, int index,
                DialogField* into, ConversionReport how) {
    if (from->kind != into->kind) {
        report(how, scriptmsg::IncompatibleField, into->name.c_str(), dialog ? dialog->name.c_str() : "");
        return 0;
    }
    std::string text;
    switch (from->kind) {
    case FieldCheckbox:
        text = std::to_string(from->checkState);
        break;
    case FieldEditText: case FieldEditVar:
        text = from->text;
        break;
    case FieldComboBox:
        // The selection travels as its label, not its index, because the destination's entries can
        // stand in another order. Without a label at the selection the text is empty.
        text = comboLabelAt(from->comboEntries, from->comboSelection).value_or(std::string());
        break;
    case FieldPicture:
        // A picture is assigned directly instead of going through setDialogFieldText, so the sheet
        // has to be marked as modified here.
        into->picture = from->picture;
        markSheetModified(destination);
        return 1;
    case FieldList:
        // copyDialogFields sends a list field here only when it has no list attached. The message
        // is given, but the result is 1, so the remaining fields are still copied.
        report(how, "%s", scriptmsg::BadCopyDlgItemCase);
        return 1;
    default:
        // Formulas, texts, group boxes, buttons and bitmap displays hold no value of the character.
        return 1;
    }
    // Only a refusal is reported here. Any other result that isn't Set returns 0 with no message
    // from this method.
    switch (setDialogFieldText(destination, dialog, index, into, text)) {
    case FieldSetResult::Set:
        return 1;
    case FieldSetResult::Refused:
        report(how, scriptmsg::DialogFieldSetFailed, dialog ? dialog->name.c_str() : "", into->name.c_str());
        return 0;
    default:
        return 0;
    }
}

}  // namespace scrivan
