// The copy and conversion statements and the data-sheet statements.
#include "script/copy_statements.h"

#include <vector>

#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_values.h"
#include "rules/list_item_edit.h"
#include "script/dialog_fields.h"
#include "script/interpreter.h"
#include "script/item_statements.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/sheet_conversion.h"
#include "script/tokenizer.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// The list and dialog names of copylist and copydialog hold at most this many characters.
constexpr size_t CopyNameChars = 31;
// Bounds the whole comma-separated text of a data-sheet statement, not each name in it.
constexpr size_t DataSheetNamesBytes = 1024;

// A word or string of at most CopyNameChars characters; false after the message.
const char* readCopyName(const char* p, std::string& work, std::string& name, const char* notString) {
    int code = 0;
    p = readToken(p, work, RunBufferBytes, code);
    if (!p)
        return nullptr;
    // utf8Length counts characters, not bytes, so 31 accented letters pass although they take more
    // than 31 bytes. A token of another kind and a name that is too long get the same message, the
    // one the caller passed in.
    if (code != ScWord || utf8Length(work) > CopyNameChars) {
        scriptError("%s", notString);
        return nullptr;
    }
    // The name is copied out because work is a scratch buffer: copylist and copydialog read their
    // second name into the same one.
    name = work;
    return p;
}

// The two formats exist so that an item without a level text does not end in a bare dash: "Sword"
// with level text "2" gives "Unconverted: Sword-2", without one "Unconverted: Sword".
std::string unconvertedName(const ListItem* item) {
    if (item->levelText.empty())
        return formatText(scriptmsg::UnconvertedName, item->name.c_str());
    return formatText(scriptmsg::UnconvertedWithLevel, item->name.c_str(), item->levelText.c_str());
}

// The hook may be unset, as the interface supplies it; then there is nothing to close.
void closeSelectItemWindow() {
    if (auto close = scriptHostHooks().closeSelectItem)
        close();
}

// The names of a data-sheet statement, separated by ",", not substituted.
const char* readDataSheetNames(const char* p, std::vector<std::string>& names) {
    std::string text;
    p = scanStatement(p, text, DataSheetNamesBytes, ";");
    if (!p)
        return nullptr;
    // Running while start <= size lets an empty last piece through to the check below, which drops
    // it. For "a, b" the first turn takes "a" and sets start to 2; the second finds no comma,
    // takes " b", trims it to "b" and stops.
    for (size_t start = 0; start <= text.size();) {
        size_t comma = text.find(',', start);
        // With no comma left, comma - start is still a huge count, so substr takes the rest of the
        // text.
        std::string name = std::string(trimSpaces(std::string_view(text).substr(start, comma - start)));
        // A name whose quotes cannot be stripped, or that is empty, is skipped without a message,
        // and the other names still count.
        if (stripNameQuotes(name) && !name.empty())
            names.push_back(name);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return p;
}

}  // namespace

// Works in two passes: the tree walk only collects the unmarked items, then one entry is added for
// each. The walk is thus over before any list or mark changes. After a failure the entries added
// so far stay, and their items keep their marks.
bool addUnconvertedEntries(ListItem* chain, FileInfo* destination, const ListTarget& target) {
    std::vector<ListItem*> items;
    walkItemTree(chain, [&](ListItem* item) {
        // A sublist gets no entry of its own; the walk goes on into it, and its items are judged
        // one by one.
        if (!item->isSublist() && !(item->flags & ItemConvertedMark))
            items.push_back(item);
        return ItemWalk::Continue;
    });
    for (ListItem* item : items) {
        auto* entry = new ListItem;
        // The new item belongs to the sheet that receives it, not to the one the unconverted item
        // came from.
        entry->sheet = destination;
        entry->name = unconvertedName(item);
        // The list owns the entry once it has been added. On failure it is still owned here and
        // must be discarded.
        if (!addItemToList(destination, target.list, nullptr, entry, nullptr, nullptr, false)) {
            discardItem(entry);
            return false;
        }
        // Marked only after its entry is in the list, so an item whose entry failed still counts
        // as unconverted.
        item->flags |= ItemConvertedMark;
    }
    // When everything was converted already, the sheet is not marked modified and the rows are not
    // refreshed.
    if (!items.empty()) {
        markSheetModified(destination);
        listRowsChanged(target);
    }
    return true;
}

// Copies the item the script currently stands on from the source sheet into the destination list
// named by the next token. Like the other statements here it returns the position after what it
// read, or null to stop the script.
const char* copyItemStatement(ScriptContext& context, const char* p, std::string& work) {
    ScriptRunState& run = runState();
    ListItem* item = run.position.currentItem;
    if (!item) {
        scriptError(scriptmsg::NoCurrentItemForCopyitem);
        return nullptr;
    }
    int code = 0;
    p = readToken(p, work, RunBufferBytes, code);
    if (!p)
        return nullptr;
    ListTarget target;
    if (!findTargetList(context.destination, work, target))
        return nullptr;
    // The target list's category, not its name, picks the master list that the copy works with.
    MasterList* master = findSheetMasterList(context.destination, target.list->category.view());
    if (!master) {
        scriptError(scriptmsg::NoDataSheetList, target.list->category.c_str(), target.list->name.c_str());
        return nullptr;
    }
    // The sublist open in the target list goes along as the place for the copy; copylist passes
    // null there.
    if (!copyItemInto(master, context.destination, target, openSublistOf(target.list), context.source, item, true))
        return nullptr;
    listRowsChanged(target);
    return p;
}

// Reads both names first, source list then destination list, and only then looks them up: the
// first in the source sheet, the second in the destination sheet. The source list's chain is
// handed over from its first item.
const char* copyListStatement(ScriptContext& context, const char* p, std::string& work) {
    std::string from;
    std::string to;
    p = readCopyName(p, work, from, scriptmsg::CopyListString);
    if (p)
        p = readCopyName(p, work, to, scriptmsg::CopyListString);
    if (!p)
        return nullptr;
    ListTarget target;
    // The destination list is looked up first, so when both names are wrong only the message about
    // the new list appears.
    target.list = findList(context.destination, to, &target.field);
    if (!target.list) {
        scriptError(scriptmsg::CopyListNoNew, to.c_str());
        return nullptr;
    }
    ListWindow* source = findList(context.source, from);
    if (!source) {
        scriptError(scriptmsg::CopyListNoOld, from.c_str());
        return nullptr;
    }
    MasterList* master = findSheetMasterList(context.destination, target.list->category.view());
    if (!copyItemChain(master, context.destination, target, nullptr, context.source, source->items))
        return nullptr;
    // Computed after the chain is in, so that the total covers the copied items.
    computeListTotal(context.destination, target.list);
    return p;
}

const char* copyDialogStatement(ScriptContext& context, const char* p, std::string& work) {
    std::string from;
    std::string to;
    p = readCopyName(p, work, from, scriptmsg::CopyDialogString);
    if (p)
        p = readCopyName(p, work, to, scriptmsg::CopyDialogString);
    if (!p)
        return nullptr;
    DialogWindow* source = nullptr;
    if (!findSheetDialog(context.source, from, &source)) {
        scriptError(scriptmsg::CopyDialogNoOld, from.c_str());
        return nullptr;
    }
    // Only the existence of the destination dialog matters here, hence the null: copyNamedDialog
    // takes it by name, but the source dialog by pointer.
    if (!findSheetDialog(context.destination, to, nullptr)) {
        scriptError(scriptmsg::CopyDialogNoNew, to.c_str());
        return nullptr;
    }
    return copyNamedDialog(context.source, context.destination, source, to) ? p : nullptr;
}

const char* copyAllStatement(ScriptContext& context, const char* p) {
    FileInfo* to = context.destination;
    FileInfo* from = context.source;
    // The && chain fixes the order (data, variables, dialogs, lists) and stops at the first
    // failure; parts copied before it are not taken back here. Mind the arguments: these calls
    // take the destination first, copyNamedDialog takes the source first.
    bool copied = copySheetData(to, from) && copyScriptVariables(to, from) && copyAllDialogs(to, from) &&
                  copyAllLists(to, from);
    if (!copied) {
        runState().errorReported = true;
        return nullptr;
    }
    return p;
}

// Carries the notes of the current source item to the item added last, so a statement that adds an
// item has to come before it.
const char* copyNotesStatement(ScriptContext&, const char* p) {
    ScriptRunState& run = runState();
    ListItem* item = run.position.currentItem;
    if (!item) {
        scriptError(scriptmsg::CopyNotesOutside);
        return nullptr;
    }
    if (!run.lastAdded) {
        scriptError(scriptmsg::CopyNotesNoItem);
        return nullptr;
    }
    // Notes the new item already has are kept. That case, and a source item without notes, count
    // as success and leave the sheet unmarked.
    if (!item->notes.empty() && run.lastAdded->notes.empty()) {
        run.lastAdded->notes = item->notes;
        markSheetModified(run.lastAdded->sheet);
    }
    return p;
}

const char* copyOptionStatement(ScriptContext& context, const char* p) {
    ScriptRunState& run = runState();
    // Both are needed, the option and the item that holds it, since copyOptionInto is given the
    // two together.
    ItemOption* option = run.position.currentOption;
    if (!option || !run.position.currentItem) {
        scriptError(scriptmsg::CopyOptionOutside);
        return nullptr;
    }
    ListItem* target = run.lastAdded;
    if (!target) {
        scriptError(scriptmsg::CopyOptionNoItem);
        return nullptr;
    }
    // The copy changes the options the effects stand for: they are taken back first, and the level
    // text applied again puts them back for the new options (new-item flag 0).
    OptionEffectsHold effects(context.destination, target);
    if (!copyOptionInto(context.source, context.destination, run.position.currentItem, target, option, false)) {
        runState().errorReported = true;
        return nullptr;
    }
    markSheetModified(context.destination);
    effects.reapply();
    return p;
}

// Outside a list loop the source sheet's lists are handled at once; inside one only the target
// name is stored. The list is looked up before that choice, so a wrong name fails at this
// statement in both cases.
const char* unconvertedStatement(ScriptContext& context, const char* p, std::string& work) {
    ScriptRunState& run = runState();
    int code = 0;
    p = readToken(p, work, RunBufferBytes, code);
    if (!p)
        return nullptr;
    if (code != ScWord) {
        scriptError(scriptmsg::UnconvertedString);
        return nullptr;
    }
    ListTarget target;
    target.list = findList(context.destination, work, &target.field);
    if (!target.list) {
        scriptError(scriptmsg::UnconvertedNoList, work.c_str());
        return nullptr;
    }
    if (run.listDepth > 0) {
        // One name is held, not a queue: a later unconverted statement in the loop replaces it.
        run.pendingUnconverted = work;
        return p;
    }
    FileInfo* source = context.source;
    for (int l = 0; l < source->listCount && l < MaxSheetLists; ++l)
        if (!addUnconvertedEntries(source->lists[l].items, context.destination, target)) {
            // A false result means an entry could not be added, which is shown as lack of memory.
            // Entries from earlier lists stay.
            showOutOfMemory();
            run.errorReported = true;
            return nullptr;
        }
    return p;
}

// One loop serves three statements: ScDatasheet loads each name, ScPurgeDatasheetItems removes a
// loaded sheet's contents, and any other code unloads the sheet. A failed load ends the script,
// while sheets loaded before it stay loaded.
const char* dataSheetStatement(ScriptContext& context, const char* p, int code) {
    std::vector<std::string> names;
    p = readDataSheetNames(p, names);
    if (!p)
        return nullptr;
    // Closed once the names have been read and before the first data sheet is loaded or dropped.
    closeSelectItemWindow();
    for (const std::string& name : names) {
        if (code == ScDatasheet) {
            if (!ensureDataSheetLoaded(context.destination, name, true)) {
                runState().errorReported = true;
                return nullptr;
            }
            continue;
        }
        GameSystem* system = nullptr;
        // Open sheets are looked up by bare file name, so a path in the script finds them too;
        // loading gets the name as written.
        OpenDataSheet* loaded = findOpenDataSheet(fileNamePart(name), &system);
        // Purging a sheet that is not open is no error; the next name follows.
        if (!loaded || !system)
            continue;
        if (code == ScPurgeDatasheetItems)
            removeDataSheetContents(*system, loaded->dataSheetTag);
        else
            unloadDataSheet(system->name.view(), loaded->fileName);
    }
    return p;
}

}  // namespace scrivan
